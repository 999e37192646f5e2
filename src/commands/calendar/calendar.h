#pragma once
// The financial calendar: the dated money events the books already hold
// (cheques, installments, expenses, incomes, open invoice balances, manual
// debts, sales and purchases), derived on each call and never stored, and the
// user's own reminders beside them. Dates are texts compared as texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/rows.h"
#include "records/text_rows.h"
#include "records/valid_text.h"

namespace orv::calendar {

struct FinancialEvent {
  std::string id;
  std::string event_date;
  std::string title;
  std::optional<std::string> description;
  std::string event_type;
  std::string color;
  std::optional<std::int64_t> amount;
  std::optional<std::string> contact_name;
  std::optional<std::string> status;
};

struct CalendarReminderInput {
  std::string event_date;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> event_type;
  std::optional<std::string> color;
  std::optional<bool> is_completed;
};

struct CalendarReminder {
  std::int64_t id = 0;
  std::string event_date;
  std::string title;
  std::optional<std::string> description;
  std::string event_type;
  std::string color;
  bool is_completed = false;
  std::string created_at;
  std::string updated_at;
};

// A number in Persian digits, held in place (the events write one or two a
// row, and a text of their own for each cost more than the row's other
// work): grouped, in groups of three separated by ASCII commas with the sign
// straight before the first digit, -1234567 gives "-۱,۲۳۴,۵۶۷"; ungrouped,
// "-۱۲۳۴۵۶۷".
class PersianNumber {
 public:
  explicit PersianNumber(std::int64_t n, bool grouped = true);
  std::string_view view() const { return {text_ + start_, sizeof text_ - start_}; }
  // The same text as a well-formed one: it is made of two-byte digits, ASCII
  // commas and an ASCII sign.
  rec::ValidText valid() const { return rec::ValidText::built(view()); }

 private:
  // 19 digits of two bytes, 6 commas and a sign.
  char text_[48];
  std::uint8_t start_ = 0;
};

// Written into the reply by day as each kind's statement steps.
Result<rec::TextRows<FinancialEvent>> get_financial_events(db::Connection& db, std::string start, std::string end);

}  // namespace orv::calendar

ORV_RECORD(orv::calendar::FinancialEvent, "FinancialEvent", field("id", &orv::calendar::FinancialEvent::id),
           field("event_date", &orv::calendar::FinancialEvent::event_date),
           field("title", &orv::calendar::FinancialEvent::title),
           field("description", &orv::calendar::FinancialEvent::description),
           field("event_type", &orv::calendar::FinancialEvent::event_type),
           field("color", &orv::calendar::FinancialEvent::color),
           field("amount", &orv::calendar::FinancialEvent::amount),
           field("contact_name", &orv::calendar::FinancialEvent::contact_name),
           field("status", &orv::calendar::FinancialEvent::status));

ORV_RECORD(orv::calendar::CalendarReminderInput, "CalendarReminderInput",
           field("event_date", &orv::calendar::CalendarReminderInput::event_date),
           field("title", &orv::calendar::CalendarReminderInput::title),
           field("description", &orv::calendar::CalendarReminderInput::description),
           field("event_type", &orv::calendar::CalendarReminderInput::event_type),
           field("color", &orv::calendar::CalendarReminderInput::color),
           field("is_completed", &orv::calendar::CalendarReminderInput::is_completed));

ORV_RECORD(orv::calendar::CalendarReminder, "CalendarReminder", field("id", &orv::calendar::CalendarReminder::id),
           field("event_date", &orv::calendar::CalendarReminder::event_date),
           field("title", &orv::calendar::CalendarReminder::title),
           field("description", &orv::calendar::CalendarReminder::description),
           field("event_type", &orv::calendar::CalendarReminder::event_type),
           field("color", &orv::calendar::CalendarReminder::color),
           field("is_completed", &orv::calendar::CalendarReminder::is_completed),
           field("created_at", &orv::calendar::CalendarReminder::created_at),
           field("updated_at", &orv::calendar::CalendarReminder::updated_at));
