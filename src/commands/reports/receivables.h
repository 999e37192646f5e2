#pragma once
// What is still open between the business and its parties, line by line:
// invoices with what their payments left of the payable amount, cheques not
// yet settled, and active manual debts, each aged against today's UTC date.
// A party that is both customer and supplier has its open invoices set off
// against each other, so that only the net difference stays on the side
// where it is owed. Nothing here writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/rows.h"
#include "records/text_rows.h"
#include "records/valid_text.h"

namespace orv {

// One line of the receivables or the payables list. The pair (source_type,
// id) names the line: an invoice and a cheque may share an id.
struct ReceivableItem {
  std::int64_t id = 0;
  std::string source_type;  // "invoice", "cheque" or "manual"
  std::optional<std::int64_t> document_id;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::optional<std::string> invoice_number;
  std::optional<std::string> description;
  std::int64_t total_amount = 0;
  std::int64_t paid_amount = 0;
  std::int64_t remaining_amount = 0;
  std::string date;
  std::optional<std::string> due_date;
  std::string payment_status;
  std::int64_t days_overdue = 0;
  std::string aging_bucket;
};

struct ReceivablesSummary {
  std::int64_t total_receivables = 0;
  std::int64_t total_payables = 0;
  std::int64_t overdue_receivables = 0;
  std::int64_t overdue_payables = 0;
  std::int64_t current_receivables = 0;
  std::int64_t current_payables = 0;
  std::int64_t receivables_count = 0;
  std::int64_t payables_count = 0;
  std::int64_t overdue_receivables_count = 0;
  std::int64_t overdue_payables_count = 0;
  std::int64_t cheques_received_count = 0;
  std::int64_t cheques_issued_count = 0;
  std::int64_t manual_receivables_count = 0;
  std::int64_t manual_payables_count = 0;
};

}  // namespace orv

ORV_RECORD(
    orv::ReceivableItem, "ReceivableItem", field("id", &orv::ReceivableItem::id),
    field("source_type", &orv::ReceivableItem::source_type), field("document_id", &orv::ReceivableItem::document_id),
    field("contact_id", &orv::ReceivableItem::contact_id), field("contact_name", &orv::ReceivableItem::contact_name),
    field("invoice_number", &orv::ReceivableItem::invoice_number),
    field("description", &orv::ReceivableItem::description), field("total_amount", &orv::ReceivableItem::total_amount),
    field("paid_amount", &orv::ReceivableItem::paid_amount),
    field("remaining_amount", &orv::ReceivableItem::remaining_amount), field("date", &orv::ReceivableItem::date),
    field("due_date", &orv::ReceivableItem::due_date), field("payment_status", &orv::ReceivableItem::payment_status),
    field("days_overdue", &orv::ReceivableItem::days_overdue),
    field("aging_bucket", &orv::ReceivableItem::aging_bucket));

ORV_RECORD(orv::ReceivablesSummary, "ReceivablesSummary",
           field("total_receivables", &orv::ReceivablesSummary::total_receivables),
           field("total_payables", &orv::ReceivablesSummary::total_payables),
           field("overdue_receivables", &orv::ReceivablesSummary::overdue_receivables),
           field("overdue_payables", &orv::ReceivablesSummary::overdue_payables),
           field("current_receivables", &orv::ReceivablesSummary::current_receivables),
           field("current_payables", &orv::ReceivablesSummary::current_payables),
           field("receivables_count", &orv::ReceivablesSummary::receivables_count),
           field("payables_count", &orv::ReceivablesSummary::payables_count),
           field("overdue_receivables_count", &orv::ReceivablesSummary::overdue_receivables_count),
           field("overdue_payables_count", &orv::ReceivablesSummary::overdue_payables_count),
           field("cheques_received_count", &orv::ReceivablesSummary::cheques_received_count),
           field("cheques_issued_count", &orv::ReceivablesSummary::cheques_issued_count),
           field("manual_receivables_count", &orv::ReceivablesSummary::manual_receivables_count),
           field("manual_payables_count", &orv::ReceivablesSummary::manual_payables_count));

namespace orv::receivables {

namespace texts {
inline constexpr rec::ValidText received_cheque_prefix = "چک دریافتی - بانک: ";
inline constexpr rec::ValidText issued_cheque_prefix = "چک پرداختی - بانک: ";
}  // namespace texts

// Days past due and the bucket ("current", "1-30", "31-60", "61-90", "90+")
// of a line due on `due_date` (YYYY-MM-DD, nothing after the day) with the
// given status, on the UTC day `today` (days since 1970-01-01). A settled
// line ("paid", "cashed"), a missing or unreadable date, or one not yet past
// is "current" with 0 days.
std::pair<std::int64_t, std::string> aging_bucket(const std::optional<std::string>& due_date, std::string_view status,
                                                  std::int64_t today);
// Today's date in UTC as days since 1970-01-01, from the program's clock.
std::int64_t utc_today_days();

// The two lists, written into the reply a line at a time: the invoice lines
// once every open document has been read and set off, the cheques and the
// manual debts as their statements step. A failing statement or a column of
// the wrong kind throws its database text. The summary adds up the lines of
// both lists, built the same way, without keeping their texts.
Result<rec::TextRows<ReceivableItem>> get_receivables(db::Connection& db);
Result<rec::TextRows<ReceivableItem>> get_payables(db::Connection& db);
Result<ReceivablesSummary> get_receivables_summary(db::Connection& db);

}  // namespace orv::receivables
