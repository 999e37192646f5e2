#include "commands/calendar/calendar.h"

#include <algorithm>
#include <map>

#include "access_control/access.h"
#include "db/record_row.h"
#include "db/typed_read.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::calendar {

namespace {

namespace t = db::typed;

namespace texts {
inline constexpr std::string_view cheque_received = "سررسید چک دریافتی #";
inline constexpr std::string_view cheque_issued = "سررسید چک پرداختی #";
inline constexpr std::string_view bank = "بانک: ";
inline constexpr std::string_view installment = "قسط ";
inline constexpr std::string_view dash = " — ";
inline constexpr std::string_view invoice = "فاکتور";
inline constexpr std::string_view invoice_hash = "فاکتور #";
inline constexpr std::string_view installment_amount = "مبلغ قسط: ";
inline constexpr std::string_view remaining = " — باقیمانده: ";
inline constexpr std::string_view expense = "هزینه: ";
inline constexpr std::string_view income = "درآمد: ";
inline constexpr std::string_view miscellaneous = "متفرقه";
inline constexpr std::string_view receivable = "طلب فاکتور";
inline constexpr std::string_view payable = "بدهی فاکتور";
inline constexpr std::string_view balance = "مانده: ";
inline constexpr std::string_view manual_receivable = "طلب دستی";
inline constexpr std::string_view manual_payable = "بدهی دستی";
inline constexpr std::string_view sale = "فروش فاکتور ";
inline constexpr std::string_view sale_return = "برگشت فروش ";
inline constexpr std::string_view purchase = "خرید فاکتور ";
inline constexpr std::string_view purchase_return = "برگشت خرید ";
}  // namespace texts

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

db::Stmt range_query(db::Connection& db, const std::string& sql, const std::string& start, const std::string& end) {
  auto s = db.prepare(sql);
  s.bind(1, start);
  s.bind(2, end);
  return s;
}

void cheques(db::Connection& db, std::vector<FinancialEvent>& out, const std::string& start, const std::string& end,
             bool received) {
  auto s = range_query(
      db,
      std::string("SELECT id, due_date, cheque_number, bank_name, amount, ") +
          (received ? "contact_name, status FROM cheques_received" : "payee_name, status FROM cheques_issued") +
          " WHERE due_date >= ?1 AND due_date <= ?2 AND status NOT IN ('cashed', 'cancelled', "
          "'returned') ORDER BY due_date ASC",
      start, end);
  while (s.step()) {
    FinancialEvent e;
    e.id = (received ? "cheque_recv_" : "cheque_iss_") + std::to_string(t::i64(s, 0));
    e.event_date = t::text(s, 1);
    e.title = cat({received ? texts::cheque_received : texts::cheque_issued, t::text(s, 2)});
    e.description = cat({texts::bank, t::text(s, 3)});
    e.event_type = received ? "cheque_received" : "cheque_issued";
    e.color = received ? "#52c41a" : "#ff4d4f";
    e.amount = t::i64(s, 4);
    e.contact_name = t::text(s, 5);
    e.status = t::text(s, 6);
    out.push_back(std::move(e));
  }
}

void installments(db::Connection& db, std::vector<FinancialEvent>& out, const std::string& start,
                  const std::string& end) {
  auto s = range_query(db,
                       "SELECT i.id, i.due_date, i.installment_number, i.amount, i.status, i.remaining_amount, "
                       "d.invoice_number, c.name FROM installments i JOIN documents d ON d.id = i.document_id "
                       "LEFT JOIN contacts c ON c.id = d.contact_id WHERE i.due_date >= ?1 AND i.due_date <= ?2 "
                       "AND i.status != 'paid' ORDER BY i.due_date ASC",
                       start, end);
  while (s.step()) {
    FinancialEvent e;
    e.id = "installment_" + std::to_string(t::i64(s, 0));
    e.event_date = t::text(s, 1);
    auto number = t::opt_text(s, 6);
    std::string label = number ? cat({texts::invoice_hash, *number}) : std::string(texts::invoice);
    e.title = cat({texts::installment, to_persian_digits(std::to_string(t::i64(s, 2))), texts::dash, label});
    std::int64_t left = t::i64(s, 5);
    e.description = cat({texts::installment_amount, format_amount_persian(t::i64(s, 3)), texts::remaining,
                         format_amount_persian(left)});
    e.event_type = "installment";
    e.color = "#faad14";
    e.amount = left;
    e.contact_name = t::opt_text(s, 7);
    e.status = t::text(s, 4);
    out.push_back(std::move(e));
  }
}

// An expense or income whose payment status is NULL is listed with no status
// rather than failing the whole month.
void expenses_or_incomes(db::Connection& db, std::vector<FinancialEvent>& out, const std::string& start,
                         const std::string& end, bool expense) {
  auto s = range_query(db,
                       expense ? "SELECT e.id, e.expense_date, e.description, e.total_amount, e.payment_status, "
                                 "ec.name FROM expenses e LEFT JOIN expense_categories ec ON ec.id = e.category_id "
                                 "WHERE e.expense_date >= ?1 AND e.expense_date <= ?2 ORDER BY e.expense_date ASC"
                               : "SELECT i.id, i.income_date, i.description, i.total_amount, i.payment_status, "
                                 "ic.name FROM incomes i LEFT JOIN income_categories ic ON ic.id = i.category_id "
                                 "WHERE i.income_date >= ?1 AND i.income_date <= ?2 ORDER BY i.income_date ASC",
                       start, end);
  while (s.step()) {
    FinancialEvent e;
    e.id = (expense ? "expense_" : "income_") + std::to_string(t::i64(s, 0));
    e.event_date = t::text(s, 1);
    auto category = t::opt_text(s, 5);
    e.title = cat({expense ? texts::expense : texts::income, category ? *category : texts::miscellaneous});
    e.description = t::opt_text(s, 2);
    e.event_type = expense ? "expense" : "income";
    e.color = expense ? "#eb2f96" : "#13c2c2";
    e.amount = t::i64(s, 3);
    e.status = t::opt_text(s, 4);
    out.push_back(std::move(e));
  }
}

constexpr std::string_view kNotProforma = "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'";

std::string effective_type(std::string_view fallback) {
  return std::string("COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), '") +
         std::string(fallback) + "')";
}

// Open balances by due date. A NULL payable amount counts as 0, so such a
// document has no balance instead of failing the month.
void open_balances(db::Connection& db, std::vector<FinancialEvent>& out, const std::string& start,
                   const std::string& end, bool receivable) {
  std::string type = effective_type(receivable ? "sale" : "purchase");
  auto s = range_query(
      db,
      "SELECT d.id, d.due_date, d.invoice_number, COALESCE(d.payable_amount, 0), "
      "COALESCE(d.payment_status, 'unpaid'), c.name, "
      "COALESCE((SELECT SUM(dp.payment_amount) FROM document_payments dp WHERE dp.document_id = d.id), 0) "
      "FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id WHERE " +
          type + (receivable ? " IN ('sale', 'return_purchase')" : " IN ('purchase', 'return_sale')") + " AND " +
          std::string(kNotProforma) +
          " AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') AND d.due_date IS NOT NULL AND "
          "TRIM(d.due_date) != '' AND d.due_date >= ?1 AND d.due_date <= ?2 ORDER BY d.due_date ASC",
      start, end);
  while (s.step()) {
    std::int64_t balance = t::i64(s, 3) - t::i64(s, 6);
    if (balance <= 0) continue;
    FinancialEvent e;
    e.id = (receivable ? "receivable_" : "payable_") + std::to_string(t::i64(s, 0));
    e.event_date = t::text(s, 1);
    auto number = t::opt_text(s, 2);
    auto head = receivable ? texts::receivable : texts::payable;
    e.title = number ? cat({head, " #", *number}) : std::string(head);
    e.description = cat({texts::balance, format_amount_persian(balance)});
    e.event_type = receivable ? "receivable" : "payable";
    e.color = receivable ? "#fa8c16" : "#f5222d";
    e.amount = balance;
    e.contact_name = t::opt_text(s, 5);
    e.status = t::text(s, 4);
    out.push_back(std::move(e));
  }
}

void manual_debts(db::Connection& db, std::vector<FinancialEvent>& out, const std::string& start,
                  const std::string& end) {
  auto s = range_query(db,
                       "SELECT id, debt_type, due_date, contact_name, description, remaining_amount FROM "
                       "manual_debts WHERE status = 'active' AND remaining_amount > 0 AND due_date IS NOT NULL AND "
                       "TRIM(due_date) != '' AND due_date >= ?1 AND due_date <= ?2 ORDER BY due_date ASC",
                       start, end);
  while (s.step()) {
    bool receivable = t::text(s, 1) == "receivable";
    FinancialEvent e;
    e.event_type = receivable ? "manual_receivable" : "manual_payable";
    e.id = e.event_type + "_" + std::to_string(t::i64(s, 0));
    e.event_date = t::text(s, 2);
    e.title = receivable ? texts::manual_receivable : texts::manual_payable;
    e.color = receivable ? "#fa8c16" : "#f5222d";
    auto name = t::opt_text(s, 3);
    std::int64_t left = t::i64(s, 5);
    e.description =
        (name ? cat({*name, texts::dash}) : std::string()) + cat({texts::balance}) + format_amount_persian(left);
    e.amount = left;
    e.contact_name = name;
    e.status = "active";
    out.push_back(std::move(e));
  }
}

// Sales (with sale returns) or purchases (with purchase returns) on their
// issue dates, paid or not; cancelled ones are left out.
void issued_documents(db::Connection& db, std::vector<FinancialEvent>& out, const std::string& start,
                      const std::string& end, bool sale) {
  std::string type = effective_type(sale ? "sale" : "purchase");
  auto s = range_query(db,
                       "SELECT d.id, d.date, d.invoice_number, COALESCE(d.payable_amount, 0), "
                       "COALESCE(d.payment_status, 'unpaid'), " +
                           type +
                           ", c.name FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id WHERE d.date >= "
                           "?1 AND d.date <= ?2 AND " +
                           type + (sale ? " IN ('sale', 'return_sale')" : " IN ('purchase', 'return_purchase')") +
                           " AND " + std::string(kNotProforma) +
                           " AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') != 'cancelled' "
                           "ORDER BY d.date ASC, d.id DESC",
                       start, end);
  while (s.step()) {
    std::int64_t id = t::i64(s, 0);
    auto number = t::opt_text(s, 2);
    std::string label = "#" + (number ? *number : std::to_string(id));
    bool is_return = t::text(s, 5) == (sale ? "return_sale" : "return_purchase");
    FinancialEvent e;
    e.id = (sale ? "sale_" : "purchase_") + std::to_string(id);
    e.event_date = t::text(s, 1);
    e.title = cat(
        {sale ? (is_return ? texts::sale_return : texts::sale) : (is_return ? texts::purchase_return : texts::purchase),
         label});
    e.event_type = sale ? "sale" : "purchase";
    e.color = sale ? "#1677ff" : "#722ed1";
    e.amount = t::i64(s, 3);
    e.contact_name = t::opt_text(s, 6);
    e.status = t::text(s, 4);
    out.push_back(std::move(e));
  }
}

}  // namespace

std::string to_persian_digits(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      // U+06F0 + digit, as UTF-8: 0xDB 0xB0..0xB9.
      out += static_cast<char>(0xDB);
      out += static_cast<char>(0xB0 + (ch - '0'));
    } else {
      out += ch;
    }
  }
  return out;
}

std::string format_amount_persian(std::int64_t amount) {
  // The magnitude as unsigned, so that the lowest value has one too.
  std::uint64_t mag = amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string digits = std::to_string(mag);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return to_persian_digits((amount < 0 ? "-" : "") + grouped);
}

// The kinds are gathered in a fixed order and sorted stably by day, so the
// events of one day keep that order. Each user gets only the kinds whose
// read is open to them (the reminders beside them are everyone's own
// calendar, and are not money); a kind nobody may see is not even queried.
Result<std::vector<FinancialEvent>> get_financial_events(db::Connection& db, std::string start, std::string end) {
  const auto user = session::current_session_user();
  std::map<std::string, bool, std::less<>> seen;
  auto may = [&](std::string_view kind) {
    auto it = seen.find(kind);
    if (it == seen.end()) it = seen.emplace(std::string(kind), access::may_see_event_kind(db, user, kind)).first;
    return it->second;
  };
  std::vector<FinancialEvent> out;
  if (may("cheque_received")) cheques(db, out, start, end, true);
  if (may("cheque_issued")) cheques(db, out, start, end, false);
  if (may("installment")) installments(db, out, start, end);
  if (may("expense")) expenses_or_incomes(db, out, start, end, true);
  if (may("income")) expenses_or_incomes(db, out, start, end, false);
  if (may("receivable")) open_balances(db, out, start, end, true);
  if (may("payable")) open_balances(db, out, start, end, false);
  if (may("manual_receivable") || may("manual_payable")) manual_debts(db, out, start, end);
  if (may("sale")) issued_documents(db, out, start, end, true);
  if (may("purchase")) issued_documents(db, out, start, end, false);
  std::erase_if(out, [&](const FinancialEvent& e) { return !may(e.event_type); });
  std::stable_sort(out.begin(), out.end(),
                   [](const FinancialEvent& a, const FinancialEvent& b) { return a.event_date < b.event_date; });
  return out;
}

namespace {

std::string_view or_default(const std::optional<std::string>& v, std::string_view fallback) {
  return v ? std::string_view(*v) : fallback;
}

Result<std::int64_t> add_calendar_reminder(db::Connection& db, CalendarReminderInput r) {
  return db.insert(
      "INSERT INTO calendar_reminders (event_date, title, description, event_type, color, is_completed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      r.event_date, r.title, r.description, or_default(r.event_type, "reminder"), or_default(r.color, "#1677ff"),
      r.is_completed.value_or(false));
}

Result<std::vector<CalendarReminder>> get_calendar_reminders(db::Connection& db, std::string start, std::string end) {
  auto s = range_query(db,
                       "SELECT id, event_date, title, description, event_type, color, is_completed, created_at, "
                       "updated_at FROM calendar_reminders WHERE event_date >= ?1 AND event_date <= ?2 "
                       "ORDER BY event_date ASC, id DESC",
                       start, end);
  return db::read_records<CalendarReminder>(s);
}

// The whole reminder is replaced: what the record leaves out takes its default.
Result<void> update_calendar_reminder(db::Connection& db, std::int64_t id, CalendarReminderInput r) {
  db.run(
      "UPDATE calendar_reminders SET event_date = ?1, title = ?2, description = ?3, event_type = ?4, color = ?5, "
      "is_completed = ?6, updated_at = CURRENT_TIMESTAMP WHERE id = ?7",
      r.event_date, r.title, r.description, or_default(r.event_type, "reminder"), or_default(r.color, "#1677ff"),
      r.is_completed.value_or(false), id);
  return ok();
}

Result<void> delete_calendar_reminder(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM calendar_reminders WHERE id = ?1", id);
  return ok();
}

// Sets the flag given; it never inverts the stored one.
Result<void> toggle_calendar_reminder(db::Connection& db, std::int64_t id, bool done) {
  db.run("UPDATE calendar_reminders SET is_completed = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", done, id);
  return ok();
}

const Registration reg{
    command("get_financial_events", Runs::inline_, get_financial_events, arg<std::string>("startDate"),
            arg<std::string>("endDate")),
    command("get_calendar_reminders", Runs::inline_, get_calendar_reminders, arg<std::string>("startDate"),
            arg<std::string>("endDate")),
    command("add_calendar_reminder", Runs::inline_, add_calendar_reminder, arg<CalendarReminderInput>("reminder")),
    command("update_calendar_reminder", Runs::inline_, update_calendar_reminder, arg<std::int64_t>("id"),
            arg<CalendarReminderInput>("reminder")),
    command("delete_calendar_reminder", Runs::inline_, delete_calendar_reminder, arg<std::int64_t>("id")),
    command("toggle_calendar_reminder", Runs::inline_, toggle_calendar_reminder, arg<std::int64_t>("id"),
            arg<bool>("isCompleted")),
};

}  // namespace

}  // namespace orv::calendar
