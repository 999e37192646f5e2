/*
 * Builds the calendar's list of money events for a span of days and keeps its reminders.
 * get_financial_events asks which kinds the session's user may see and adds a row source to a
 * merger for those allowed; a source steps a range query bound to the two dates and turns a row
 * into an event. The merger relies on sources that come in date order, so the ORDER BY in their
 * statements must stay. Reminders take a separate path, as plain statements over
 * calendar_reminders. The registrations at the end tie both to their command names.
 */
#include "commands/calendar/calendar.h"

#include <charconv>
#include <map>
#include <memory>

#include "access_control/access.h"
#include "db/record_text.h"
#include "db/typed_read.h"
#include "local_session/current_user.h"
#include "records/compact_rows.h"
#include "records/merged_rows.h"
#include "table/command.h"

namespace orv::calendar {

namespace {

namespace t = db::typed;

namespace texts {
inline constexpr rec::ValidText cheque_received = "سررسید چک دریافتی #";
inline constexpr rec::ValidText cheque_issued = "سررسید چک پرداختی #";
inline constexpr rec::ValidText bank = "بانک: ";
inline constexpr rec::ValidText installment = "قسط ";
inline constexpr rec::ValidText dash = " — ";
inline constexpr rec::ValidText invoice = "فاکتور";
inline constexpr rec::ValidText invoice_hash = "فاکتور #";
inline constexpr rec::ValidText installment_amount = "مبلغ قسط: ";
inline constexpr rec::ValidText remaining = " — باقیمانده: ";
inline constexpr rec::ValidText expense = "هزینه: ";
inline constexpr rec::ValidText income = "درآمد: ";
inline constexpr rec::ValidText miscellaneous = "متفرقه";
inline constexpr rec::ValidText receivable = "طلب فاکتور";
inline constexpr rec::ValidText payable = "بدهی فاکتور";
inline constexpr rec::ValidText balance = "مانده: ";
inline constexpr rec::ValidText manual_receivable = "طلب دستی";
inline constexpr rec::ValidText manual_payable = "بدهی دستی";
inline constexpr rec::ValidText sale = "فروش فاکتور ";
inline constexpr rec::ValidText sale_return = "برگشت فروش ";
inline constexpr rec::ValidText purchase = "خرید فاکتور ";
inline constexpr rec::ValidText purchase_return = "برگشت خرید ";
}  // namespace texts

// The SQL must use ?1 for the first day and ?2 for the last; the callers compare with >= and <=,
// so both ends are included. As texts, "1403/10/01" sorts before "1403/9/01", so stored dates and
// bounds need one zero-padded form with the year first.
db::Stmt range_query(db::Connection& db, const std::string& sql, const std::string& start, const std::string& end) {
  auto s = db.prepare(sql);
  s.bind(1, start);
  s.bind(2, end);
  return s;
}

// The events of each kind come from a statement that reads them by day;
// the kinds are merged into one list by day as it is written, each kind's
// next event held as a row of slots with its texts in a block of its own.
// Every text is kept as well formed (rec::ValidText), so that a packed
// reader's cells take it without reading it through again: the stored ones
// come through the strict reads, which refuse any other, and the rest are
// the program's own literals, Persian digits and ASCII ids.
using Events = rec::CompactRows<FinancialEvent>;
using Row = Events::Row;
using E = FinancialEvent;
using Merged = rec::MergedRows<FinancialEvent, &FinancialEvent::event_date>;
using Statement = std::shared_ptr<db::Stmt>;

// The decimal digits of an integer: ASCII, and so well formed.
class Digits {
 public:
  // The longest value, the lowest 64-bit integer, takes 20 characters with its sign, so
  // std::to_chars cannot run out of the 24 bytes. It writes no terminating null, which is why the
  // length is kept: 42 gives size_ 2.
  explicit Digits(std::int64_t n)
      : size_(static_cast<std::size_t>(std::to_chars(text_, text_ + sizeof text_, n).ptr - text_)) {}
  // The text points into this object and must be used while the object lives. In id_text the
  // temporary lasts until join_valid has returned.
  rec::ValidText valid() const { return rec::ValidText::built({text_, size_}); }

 private:
  char text_[24];
  std::size_t size_;
};

// "<prefix><id>"
rec::TextSpan id_text(Events& out, rec::ValidText prefix, std::int64_t id) {
  // The prefix keeps ids from different tables apart in the merged list: row 5 of cheques_received
  // becomes "cheque_recv_5" and row 5 of cheques_issued "cheque_iss_5".
  return out.join_valid({prefix, Digits(id).valid()});
}

// `received` picks the table, the party's column and the fixed texts, while the column positions
// stay the same, so one reader serves both directions. A cheque with a NULL status is left out
// too, since NOT IN yields NULL for it and WHERE keeps only true rows.
void cheques(Merged& m, db::Connection& db, const std::string& start, const std::string& end, bool received) {
  // Shared so that the reader returned below keeps the statement alive after this function has
  // returned.
  Statement s = std::make_shared<db::Stmt>(range_query(
      db,
      std::string("SELECT id, due_date, cheque_number, bank_name, amount, ") +
          (received ? "contact_name, status FROM cheques_received" : "payee_name, status FROM cheques_issued") +
          " WHERE due_date >= ?1 AND due_date <= ?2 AND status NOT IN ('cashed', 'cancelled', "
          "'returned') ORDER BY due_date ASC",
      start, end));
  // The outer function keeps the texts common to all rows once and hands their spans to the
  // reader. It captures by reference and so must be called within add, while the reader captures
  // by value because it runs after these parameters are gone.
  m.add([&](Events& out) {
    const rec::TextSpan type = out.keep(received ? rec::ValidText("cheque_received") : rec::ValidText("cheque_issued"));
    const rec::TextSpan color = out.keep(received ? rec::ValidText("#52c41a") : rec::ValidText("#ff4d4f"));
    return [s, type, color, received](Events& out, Row& e) {
      if (!s->step()) return false;
      e.set<&E::id>(
          id_text(out, received ? rec::ValidText("cheque_recv_") : rec::ValidText("cheque_iss_"), t::i64(*s, 0)));
      // A column's text is lent by the statement only until its next step, so it is copied into
      // `out` before the reader returns.
      e.set<&E::event_date>(out.keep(t::valid_text_view(*s, 1)));
      e.set<&E::title>(
          out.join_valid({received ? texts::cheque_received : texts::cheque_issued, t::valid_text_view(*s, 2)}));
      e.set<&E::description>(out.join_valid({texts::bank, t::valid_text_view(*s, 3)}));
      e.set<&E::event_type>(type);
      e.set<&E::color>(color);
      e.set<&E::amount>(t::i64(*s, 4));
      e.set<&E::contact_name>(out.keep(t::valid_text_view(*s, 5)));
      e.set<&E::status>(out.keep(t::valid_text_view(*s, 6)));
      return true;
    };
  });
}

// The join to documents is an inner one, so an installment without its document is dropped, while
// a document without a contact still gives an event with no contact name. An installment whose
// status is NULL is dropped as well, because NULL != 'paid' is not true.
void installments(Merged& m, db::Connection& db, const std::string& start, const std::string& end) {
  Statement s = std::make_shared<db::Stmt>(
      range_query(db,
                  "SELECT i.id, i.due_date, i.installment_number, i.amount, i.status, i.remaining_amount, "
                  "d.invoice_number, c.name FROM installments i JOIN documents d ON d.id = i.document_id "
                  "LEFT JOIN contacts c ON c.id = d.contact_id WHERE i.due_date >= ?1 AND i.due_date <= ?2 "
                  "AND i.status != 'paid' ORDER BY i.due_date ASC",
                  start, end));
  m.add([&](Events& out) {
    const rec::TextSpan type = out.keep(rec::ValidText("installment")), color = out.keep(rec::ValidText("#faad14"));
    return [s, type, color](Events& out, Row& e) {
      if (!s->step()) return false;
      e.set<&E::id>(id_text(out, "installment_", t::i64(*s, 0)));
      e.set<&E::event_date>(out.keep(t::valid_text_view(*s, 1)));
      auto number = t::opt_valid_text_view(*s, 6);
      // Ungrouped, since this is an ordinal and not a sum: 1200 reads ۱۲۰۰, where grouping would
      // give ۱,۲۰۰.
      const PersianNumber n(t::i64(*s, 2), false);
      e.set<&E::title>(number
                           ? out.join_valid({texts::installment, n.valid(), texts::dash, texts::invoice_hash, *number})
                           : out.join_valid({texts::installment, n.valid(), texts::dash, texts::invoice}));
      // The event's amount is what remains, not the full installment; the description carries
      // both. For an installment of 5,000,000 with 2,000,000 left the amount is 2,000,000.
      std::int64_t left = t::i64(*s, 5);
      e.set<&E::description>(out.join_valid({texts::installment_amount, PersianNumber(t::i64(*s, 3)).valid(),
                                             texts::remaining, PersianNumber(left).valid()}));
      e.set<&E::event_type>(type);
      e.set<&E::color>(color);
      e.set<&E::amount>(left);
      e.set<&E::contact_name>(out.keep(t::opt_valid_text_view(*s, 7)));
      e.set<&E::status>(out.keep(t::valid_text_view(*s, 4)));
      return true;
    };
  });
}

// An expense or income whose payment status is NULL is listed with no status
// rather than failing the whole month.
void expenses_or_incomes(Merged& m, db::Connection& db, const std::string& start, const std::string& end,
                         bool expense) {
  // Payment status is not filtered on, so settled records are listed too. Both statements put the
  // same values at the same positions for the one reader; changing one column list means changing
  // the other and the reader's indexes.
  Statement s = std::make_shared<db::Stmt>(
      range_query(db,
                  expense ? "SELECT e.id, e.expense_date, e.description, e.total_amount, e.payment_status, "
                            "ec.name FROM expenses e LEFT JOIN expense_categories ec ON ec.id = e.category_id "
                            "WHERE e.expense_date >= ?1 AND e.expense_date <= ?2 ORDER BY e.expense_date ASC"
                          : "SELECT i.id, i.income_date, i.description, i.total_amount, i.payment_status, "
                            "ic.name FROM incomes i LEFT JOIN income_categories ic ON ic.id = i.category_id "
                            "WHERE i.income_date >= ?1 AND i.income_date <= ?2 ORDER BY i.income_date ASC",
                  start, end));
  m.add([&](Events& out) {
    const rec::TextSpan type = out.keep(expense ? rec::ValidText("expense") : rec::ValidText("income"));
    const rec::TextSpan color = out.keep(expense ? rec::ValidText("#eb2f96") : rec::ValidText("#13c2c2"));
    return [s, type, color, expense](Events& out, Row& e) {
      if (!s->step()) return false;
      e.set<&E::id>(id_text(out, expense ? rec::ValidText("expense_") : rec::ValidText("income_"), t::i64(*s, 0)));
      e.set<&E::event_date>(out.keep(t::valid_text_view(*s, 1)));
      // The left join gives NULL both when the record names no category and when the category's
      // row is gone; the title then uses the miscellaneous label.
      auto category = t::opt_valid_text_view(*s, 5);
      e.set<&E::title>(
          out.join_valid({expense ? texts::expense : texts::income, category ? *category : texts::miscellaneous}));
      e.set<&E::description>(out.keep(t::opt_valid_text_view(*s, 2)));
      e.set<&E::event_type>(type);
      e.set<&E::color>(color);
      e.set<&E::amount>(t::i64(*s, 3));
      e.set<&E::status>(out.keep(t::opt_valid_text_view(*s, 4)));
      return true;
    };
  });
}

// A missing or blank kind counts as an ordinary invoice: '  ' is trimmed to '', NULLIF makes that
// NULL and COALESCE makes it 'invoice', which passes. A bare comparison would drop documents whose
// kind is NULL. The query must alias documents as d.
constexpr std::string_view kNotProforma = "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'";

// Gives the SQL expression for a document's type: document_type unless blank, else type, else the
// fallback. With document_type '' and type 'return_sale' it yields 'return_sale'. The fallback is
// written between quotes without escaping, so it has to be a fixed word, as it is in both callers.
std::string effective_type(std::string_view fallback) {
  return std::string("COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), '") +
         std::string(fallback) + "')";
}

// Open balances by due date. A NULL payable amount counts as 0, so such a
// document has no balance instead of failing the month.
void open_balances(Merged& m, db::Connection& db, const std::string& start, const std::string& end, bool receivable) {
  // Money for a return flows against its own trade: a purchase return is owed back by the
  // supplier, so it is receivable along with sales, and a sale return is payable along with
  // purchases. issued_documents groups returns by trade instead.
  std::string type = effective_type(receivable ? "sale" : "purchase");
  Statement s = std::make_shared<db::Stmt>(range_query(
      db,
      "SELECT d.id, d.due_date, d.invoice_number, COALESCE(d.payable_amount, 0), "
      "COALESCE(d.payment_status, 'unpaid'), c.name, "
      "COALESCE((SELECT SUM(dp.payment_amount) FROM document_payments dp WHERE dp.document_id = d.id), 0) "
      "FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id WHERE " +
          type + (receivable ? " IN ('sale', 'return_purchase')" : " IN ('purchase', 'return_sale')") + " AND " +
          std::string(kNotProforma) +
          " AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') AND d.due_date IS NOT NULL AND "
          "TRIM(d.due_date) != '' AND d.due_date >= ?1 AND d.due_date <= ?2 ORDER BY d.due_date ASC",
      start, end));
  m.add([&](Events& out) {
    const rec::TextSpan kind = out.keep(receivable ? rec::ValidText("receivable") : rec::ValidText("payable"));
    const rec::TextSpan color = out.keep(receivable ? rec::ValidText("#fa8c16") : rec::ValidText("#f5222d"));
    return [s, kind, color, receivable](Events& out, Row& e) {
      // A row with no open balance is passed over inside the loop, since returning false would end
      // the whole kind. Payments are summed from document_payments: 900,000 payable with 300,000
      // paid gives 600,000, while 900,000 paid gives 0 and no event even if the status still says
      // 'partial'. The check comes before the first text is kept, so a skipped row leaves nothing
      // in `out`.
      while (s->step()) {
        std::int64_t balance = t::i64(*s, 3) - t::i64(*s, 6);
        if (balance <= 0) continue;
        e.set<&E::id>(
            id_text(out, receivable ? rec::ValidText("receivable_") : rec::ValidText("payable_"), t::i64(*s, 0)));
        e.set<&E::event_date>(out.keep(t::valid_text_view(*s, 1)));
        auto number = t::opt_valid_text_view(*s, 2);
        auto head = receivable ? texts::receivable : texts::payable;
        e.set<&E::title>(number ? out.join_valid({head, " #", *number}) : out.keep(head));
        e.set<&E::description>(out.join_valid({texts::balance, PersianNumber(balance).valid()}));
        e.set<&E::event_type>(kind);
        e.set<&E::color>(color);
        e.set<&E::amount>(balance);
        e.set<&E::contact_name>(out.keep(t::opt_valid_text_view(*s, 5)));
        e.set<&E::status>(out.keep(t::valid_text_view(*s, 4)));
        return true;
      }
      return false;
    };
  });
}

// Both kinds come from one statement; `receivables` and `payables` say
// which of them to list.
void manual_debts(Merged& m, db::Connection& db, const std::string& start, const std::string& end, bool receivables,
                  bool payables) {
  Statement s = std::make_shared<db::Stmt>(
      range_query(db,
                  "SELECT id, debt_type, due_date, contact_name, description, remaining_amount FROM "
                  "manual_debts WHERE status = 'active' AND remaining_amount > 0 AND due_date IS NOT NULL AND "
                  "TRIM(due_date) != '' AND due_date >= ?1 AND due_date <= ?2 ORDER BY due_date ASC",
                  start, end));
  m.add([&](Events& out) {
    // The direction changes from row to row, so the texts for both are kept up front and a row
    // picks its spans. The reader copies this struct of spans, not the texts.
    struct Fixed {
      rec::TextSpan receivable_kind, payable_kind, receivable_color, payable_color, receivable_title, payable_title,
          active;
    };
    const Fixed f{out.keep(rec::ValidText("manual_receivable")),
                  out.keep(rec::ValidText("manual_payable")),
                  out.keep(rec::ValidText("#fa8c16")),
                  out.keep(rec::ValidText("#f5222d")),
                  out.keep(texts::manual_receivable),
                  out.keep(texts::manual_payable),
                  out.keep(rec::ValidText("active"))};
    return [s, f, receivables, payables](Events& out, Row& e) {
      while (s->step()) {
        // Any debt_type other than "receivable" is treated as payable. The text is only compared
        // and not kept, so it does not need the validating read.
        bool receivable = t::text_view(*s, 1) == "receivable";
        if (!(receivable ? receivables : payables)) continue;
        e.set<&E::event_type>(receivable ? f.receivable_kind : f.payable_kind);
        e.set<&E::id>(id_text(
            out, receivable ? rec::ValidText("manual_receivable_") : rec::ValidText("manual_payable_"), t::i64(*s, 0)));
        e.set<&E::event_date>(out.keep(t::valid_text_view(*s, 2)));
        e.set<&E::title>(receivable ? f.receivable_title : f.payable_title);
        e.set<&E::color>(receivable ? f.receivable_color : f.payable_color);
        auto name = t::opt_valid_text_view(*s, 3);
        std::int64_t left = t::i64(*s, 5);
        const PersianNumber amount(left);
        e.set<&E::description>(name ? out.join_valid({*name, texts::dash, texts::balance, amount.valid()})
                                    : out.join_valid({texts::balance, amount.valid()}));
        e.set<&E::amount>(left);
        e.set<&E::contact_name>(out.keep(name));
        // Fixed, as the statement lets through only rows with this status.
        e.set<&E::status>(f.active);
        return true;
      }
      return false;
    };
  });
}

// Sales (with sale returns) or purchases (with purchase returns) on their
// issue dates, paid or not; cancelled ones are left out.
void issued_documents(Merged& m, db::Connection& db, const std::string& start, const std::string& end, bool sale) {
  // The same expression is both selected and filtered on, so the reader sees the type the filter
  // matched, with the fallback applied, and can tell a return from it.
  std::string type = effective_type(sale ? "sale" : "purchase");
  Statement s = std::make_shared<db::Stmt>(
      range_query(db,
                  "SELECT d.id, d.date, d.invoice_number, COALESCE(d.payable_amount, 0), "
                  "COALESCE(d.payment_status, 'unpaid'), " +
                      type +
                      ", c.name FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id WHERE d.date >= "
                      "?1 AND d.date <= ?2 AND " +
                      type + (sale ? " IN ('sale', 'return_sale')" : " IN ('purchase', 'return_purchase')") + " AND " +
                      std::string(kNotProforma) +
                      " AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') != 'cancelled' "
                      "ORDER BY d.date ASC, d.id DESC",
                  start, end));
  m.add([&](Events& out) {
    const rec::TextSpan kind = out.keep(sale ? rec::ValidText("sale") : rec::ValidText("purchase"));
    const rec::TextSpan color = out.keep(sale ? rec::ValidText("#1677ff") : rec::ValidText("#722ed1"));
    return [s, kind, color, sale](Events& out, Row& e) {
      if (!s->step()) return false;
      std::int64_t id = t::i64(*s, 0);
      auto number = t::opt_valid_text_view(*s, 2);
      // The filter admits two types, so what is not the return is the plain document. Only the
      // title shows the difference: id prefix, event type and colour are shared, and the amount is
      // passed on as stored, without turning its sign.
      bool is_return = t::text_view(*s, 5) == (sale ? "return_sale" : "return_purchase");
      const rec::ValidText head = sale ? (is_return ? texts::sale_return : texts::sale)
                                       : (is_return ? texts::purchase_return : texts::purchase);
      e.set<&E::id>(id_text(out, sale ? rec::ValidText("sale_") : rec::ValidText("purchase_"), id));
      e.set<&E::event_date>(out.keep(t::valid_text_view(*s, 1)));
      // An unnumbered document is named by its row id: 42 gives a title ending in "#42".
      e.set<&E::title>(number ? out.join_valid({head, "#", *number}) : out.join_valid({head, "#", Digits(id).valid()}));
      e.set<&E::event_type>(kind);
      e.set<&E::color>(color);
      e.set<&E::amount>(t::i64(*s, 3));
      e.set<&E::contact_name>(out.keep(t::opt_valid_text_view(*s, 6)));
      e.set<&E::status>(out.keep(t::valid_text_view(*s, 4)));
      return true;
    };
  });
}

}  // namespace

PersianNumber::PersianNumber(std::int64_t n, bool grouped) {
  // The magnitude as unsigned, so that the lowest value has one too.
  std::uint64_t mag = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  // Written from the end: two bytes a digit, a comma before each group of
  // three that has digits in front of it.
  char* at = text_ + sizeof text_;
  int digits = 0;
  // Runs at least once, so 0 gives one digit and not an empty text.
  do {
    // The text grows backwards, so the comma goes in before the digit that stands in front of it.
    // For 1234, the digits 4, 3 and 2 are written, then with `digits` at 3 the comma and the 1,
    // giving ۱,۲۳۴. The bytes are reversed too: in UTF-8 these digits are 0xDB followed by 0xB0 to
    // 0xB9, so the second byte is stored first.
    if (grouped && digits > 0 && digits % 3 == 0) *--at = ',';
    *--at = static_cast<char>(0xB0 + mag % 10);
    *--at = static_cast<char>(0xDB);
    mag /= 10;
    ++digits;
  } while (mag != 0);
  if (n < 0) *--at = '-';
  // The text always ends at the buffer's end, so its start is enough to find it: 1234 takes 4 × 2
  // + 1 = 9 bytes, and start_ is 48 - 9 = 39.
  start_ = static_cast<std::uint8_t>(at - text_);
}

// The kinds are merged by day in a fixed order, so the events of one day
// keep that order (each kind's statement reads its rows by day already).
// Each user gets only the kinds whose read is open to them (the reminders
// beside them are everyone's own calendar, and are not money); a kind nobody
// may see is not even queried.
Result<rec::TextRows<FinancialEvent>> get_financial_events(db::Connection& db, std::string start, std::string end) {
  const auto user = session::current_session_user();
  // Remembers the answers for this call, so a kind asked about twice, as the manual debts can be,
  // is looked up once. std::less<> lets find take the string_view without building a string.
  std::map<std::string, bool, std::less<>> seen;
  auto may = [&](std::string_view kind) {
    auto it = seen.find(kind);
    if (it == seen.end()) it = seen.emplace(std::string(kind), access::may_see_event_kind(db, user, kind)).first;
    return it->second;
  };
  // The order of the calls below decides how events of one day are listed: a cheque due that day
  // stands before a sale issued on it.
  Merged m(rec::TextOrder::ascending);
  if (may("cheque_received")) cheques(m, db, start, end, true);
  if (may("cheque_issued")) cheques(m, db, start, end, false);
  if (may("installment")) installments(m, db, start, end);
  if (may("expense")) expenses_or_incomes(m, db, start, end, true);
  if (may("income")) expenses_or_incomes(m, db, start, end, false);
  if (may("receivable")) open_balances(m, db, start, end, true);
  if (may("payable")) open_balances(m, db, start, end, false);
  // The statement runs if either direction is allowed; the two flags then make the reader skip the
  // one that is not.
  if (may("manual_receivable") || may("manual_payable"))
    manual_debts(m, db, start, end, may("manual_receivable"), may("manual_payable"));
  if (may("sale")) issued_documents(m, db, start, end, true);
  if (may("purchase")) issued_documents(m, db, start, end, false);
  return std::move(m).rows();
}

namespace {

// Only an absent value takes the fallback; an empty text that was given is kept as it is. The view
// points into `v`, so `v` has to outlive its use.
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

// Written into the reply straight from its rows.
Result<rec::TextRows<CalendarReminder>> get_calendar_reminders(db::Connection& db, std::string start, std::string end) {
  return db::record_text_rows<CalendarReminder>(
      range_query(db,
                  "SELECT id, event_date, title, description, event_type, color, is_completed, created_at, "
                  "updated_at FROM calendar_reminders WHERE event_date >= ?1 AND event_date <= ?2 "
                  "ORDER BY event_date ASC, id DESC",
                  start, end),
      0);
}

// The whole reminder is replaced: what the record leaves out takes its default.
Result<void> update_calendar_reminder(db::Connection& db, std::int64_t id, CalendarReminderInput r) {
  // A change of title alone must send the rest as well: leaving out is_completed marks a finished
  // reminder as not completed, and leaving out description clears it. An id that matches no row
  // still returns ok, since the number of changed rows is not looked at.
  db.run(
      "UPDATE calendar_reminders SET event_date = ?1, title = ?2, description = ?3, event_type = ?4, color = ?5, "
      "is_completed = ?6, updated_at = CURRENT_TIMESTAMP WHERE id = ?7",
      r.event_date, r.title, r.description, or_default(r.event_type, "reminder"), or_default(r.color, "#1677ff"),
      r.is_completed.value_or(false), id);
  return ok();
}

Result<void> delete_calendar_reminder(db::Connection& db, std::int64_t id) {
  // An unknown id is not an error here either, so deleting the same reminder twice succeeds both
  // times.
  db.run("DELETE FROM calendar_reminders WHERE id = ?1", id);
  return ok();
}

// Sets the flag given; it never inverts the stored one.
Result<void> toggle_calendar_reminder(db::Connection& db, std::int64_t id, bool done) {
  // Repeating a call with the same flag leaves is_completed as it was and only renews updated_at.
  db.run("UPDATE calendar_reminders SET is_completed = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2", done, id);
  return ok();
}

// The args stand in the order of the handler's parameters after `db`. Their texts are the names
// callers send and need not match the C++ ones: "isCompleted" fills `done`.
const Registration calendar_commands{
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
