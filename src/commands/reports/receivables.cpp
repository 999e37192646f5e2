#include "commands/reports/receivables.h"

#include <chrono>
#include <ctime>
#include <unordered_map>

#include "core/clock.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::receivables {

namespace {

// What differs between the two lists. The SQL texts are fixed per side, so
// nothing a caller gives ever reaches the statement text.
struct Side {
  const char* invoices_sql;  // ?1, ?2 the listed types; ?3 the type a blank document takes
  const char* listed[2];
  const char* assumed_type;
  const char* opposite[2];
  const char* cheques_sql;
  std::string_view cheque_prefix;
  const char* debt_type;
};

// Open documents of the listed types: effective type from the trimmed
// document_type, else the trimmed older type, else the side's assumption;
// pre-invoices left out; open by payment_status as stored (NULL is unpaid).
// Every payment row counts, whatever its method or status.
#define ORV_OPEN_DOCUMENT                                                \
  "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' " \
  "AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial')"

constexpr const char* kInvoicesSql =
    "SELECT d.id, d.contact_id, c.name, d.invoice_number, d.payable_amount, d.date, d.due_date, "
    "COALESCE(d.payment_status, 'unpaid'), "
    "COALESCE((SELECT SUM(p.payment_amount) FROM document_payments p WHERE p.document_id = d.id), 0) "
    "FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id "
    "WHERE COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), ?3) IN (?1, ?2) "
    "AND " ORV_OPEN_DOCUMENT " ORDER BY d.due_date";

// In the set-off a document of no type counts as a sale on both sides.
constexpr const char* kOppositeSql =
    "SELECT d.contact_id, SUM(d.payable_amount - "
    "COALESCE((SELECT SUM(p.payment_amount) FROM document_payments p WHERE p.document_id = d.id), 0)) "
    "FROM documents d WHERE d.contact_id IS NOT NULL "
    "AND COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') IN (?1, ?2) "
    "AND " ORV_OPEN_DOCUMENT " GROUP BY d.contact_id";

// Blank leaves of a cheque book ("unused", amount 0) are no payable: the
// cheque screens leave them out too.
const Side kReceivable{kInvoicesSql,
                       {"sale", "return_purchase"},
                       "sale",
                       {"purchase", "return_sale"},
                       "SELECT id, contact_id, contact_name, cheque_number, bank_name, amount, issue_date, due_date, "
                       "status FROM cheques_received "
                       "WHERE status NOT IN ('cashed', 'cancelled', 'returned', 'transferred') ORDER BY due_date",
                       texts::received_cheque_prefix,
                       "receivable"};
const Side kPayable{kInvoicesSql,
                    {"purchase", "return_sale"},
                    "purchase",
                    {"sale", "return_purchase"},
                    "SELECT id, contact_id, payee_name, cheque_number, bank_name, amount, issue_date, due_date, "
                    "status FROM cheques_issued "
                    "WHERE status NOT IN ('cashed', 'cancelled', 'returned', 'unused') ORDER BY due_date",
                    texts::issued_cheque_prefix,
                    "payable"};

// A YYYY-MM-DD date as days since 1970-01-01; none for anything else,
// including a valid date followed by a time.
std::optional<std::int64_t> day_number(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto digits = [&](std::size_t from, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                  std::chrono::day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

void age(ReceivableItem& item, std::int64_t today) {
  auto [days, bucket] = aging_bucket(item.due_date, item.payment_status, today);
  item.days_overdue = days;
  item.aging_bucket = std::move(bucket);
}

std::vector<ReceivableItem> build_side(db::Connection& db, const Side& side) {
  const std::int64_t today = utc_today_days();
  std::vector<ReceivableItem> out;

  // 1. Invoice lines, due first first.
  {
    auto s = db.prepare(side.invoices_sql);
    s.bind_all(side.listed[0], side.listed[1], side.assumed_type);
    while (s.step()) {
      ReceivableItem it;
      it.id = db::typed::i64(s, 0);
      it.source_type = "invoice";
      it.document_id = it.id;
      it.contact_id = db::typed::opt_i64(s, 1);
      it.contact_name = db::typed::opt_text(s, 2);
      it.invoice_number = db::typed::opt_text(s, 3);
      it.total_amount = db::typed::i64(s, 4);
      it.date = db::typed::text(s, 5);
      it.due_date = db::typed::opt_text(s, 6);
      it.payment_status = db::typed::text(s, 7);
      std::int64_t paid = db::typed::i64(s, 8);
      it.paid_amount = paid;
      it.remaining_amount = it.total_amount - paid;
      if (it.remaining_amount <= 0) continue;
      out.push_back(std::move(it));
    }
  }

  // 2. and 3. What the same party has open the other way is set off against
  // these lines in their order, so the invoices due first absorb it first.
  std::unordered_map<std::int64_t, std::int64_t> opposite;
  {
    auto s = db.prepare(kOppositeSql);
    s.bind_all(side.opposite[0], side.opposite[1]);
    while (s.step()) {
      std::int64_t contact = db::typed::i64(s, 0);
      std::int64_t sum = db::typed::i64(s, 1);
      if (sum > 0) opposite.emplace(contact, sum);
    }
  }
  if (!opposite.empty()) {
    std::vector<ReceivableItem> kept;
    kept.reserve(out.size());
    for (auto& it : out) {
      if (it.contact_id) {
        auto b = opposite.find(*it.contact_id);
        if (b != opposite.end() && b->second > 0) {
          std::int64_t applied = std::min(b->second, it.remaining_amount);
          it.remaining_amount -= applied;
          it.paid_amount += applied;
          b->second -= applied;
        }
      }
      if (it.remaining_amount > 0) kept.push_back(std::move(it));
    }
    out = std::move(kept);
  }

  // 4. Cheques not yet settled, whatever their amount.
  {
    auto s = db.prepare(side.cheques_sql);
    while (s.step()) {
      ReceivableItem it;
      it.id = db::typed::i64(s, 0);
      it.source_type = "cheque";
      it.contact_id = db::typed::opt_i64(s, 1);
      it.contact_name = db::typed::text(s, 2);
      it.invoice_number = db::typed::text(s, 3);
      it.description = std::string(side.cheque_prefix) + db::typed::text(s, 4);
      it.total_amount = db::typed::i64(s, 5);
      it.remaining_amount = it.total_amount;
      it.date = db::typed::text(s, 6);
      it.due_date = db::typed::text(s, 7);
      it.payment_status = db::typed::text(s, 8);
      out.push_back(std::move(it));
    }
  }

  // 5. Active manual debts with something left.
  {
    auto s = db.prepare(
        "SELECT id, contact_id, contact_name, amount, remaining_amount, issue_date, due_date, description, status "
        "FROM manual_debts WHERE debt_type = ?1 AND status = 'active' ORDER BY due_date");
    s.bind(1, side.debt_type);
    while (s.step()) {
      ReceivableItem it;
      it.id = db::typed::i64(s, 0);
      it.source_type = "manual";
      it.contact_id = db::typed::opt_i64(s, 1);
      it.contact_name = db::typed::opt_text(s, 2);
      it.total_amount = db::typed::i64(s, 3);
      it.remaining_amount = db::typed::i64(s, 4);
      it.date = db::typed::text(s, 5);
      it.due_date = db::typed::opt_text(s, 6);
      it.description = db::typed::opt_text(s, 7);
      it.payment_status = db::typed::text(s, 8);
      if (it.remaining_amount <= 0) continue;
      it.paid_amount = it.total_amount - it.remaining_amount;
      out.push_back(std::move(it));
    }
  }

  for (auto& it : out) age(it, today);
  return out;
}

}  // namespace

std::int64_t utc_today_days() {
  std::time_t now = clock::now();
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::chrono::year_month_day ymd{std::chrono::year(utc.tm_year + 1900),
                                  std::chrono::month(static_cast<unsigned>(utc.tm_mon + 1)),
                                  std::chrono::day(static_cast<unsigned>(utc.tm_mday))};
  return std::chrono::sys_days(ymd).time_since_epoch().count();
}

std::pair<std::int64_t, std::string> aging_bucket(const std::optional<std::string>& due_date, std::string_view status,
                                                  std::int64_t today) {
  if (status == "paid" || status == "cashed" || !due_date) return {0, "current"};
  auto due = day_number(*due_date);
  if (!due) return {0, "current"};
  std::int64_t d = today - *due;
  if (d <= 0) return {0, "current"};
  if (d <= 30) return {d, "1-30"};
  if (d <= 60) return {d, "31-60"};
  if (d <= 90) return {d, "61-90"};
  return {d, "90+"};
}

std::vector<ReceivableItem> build_receivables(db::Connection& db) { return build_side(db, kReceivable); }
std::vector<ReceivableItem> build_payables(db::Connection& db) { return build_side(db, kPayable); }

Result<std::vector<ReceivableItem>> get_receivables(db::Connection& db) { return build_receivables(db); }
Result<std::vector<ReceivableItem>> get_payables(db::Connection& db) { return build_payables(db); }

// Adds up the same two lists the list commands answer, after their set-off,
// so the summary always agrees with lists built at the same moment.
Result<ReceivablesSummary> get_receivables_summary(db::Connection& db) {
  auto rec = build_receivables(db);
  auto pay = build_payables(db);
  ReceivablesSummary s;
  auto add = [](const std::vector<ReceivableItem>& lines, std::int64_t& total, std::int64_t& overdue,
                std::int64_t& current, std::int64_t& count, std::int64_t& overdue_count, std::int64_t& cheques,
                std::int64_t& manual) {
    for (const auto& l : lines) {
      total += l.remaining_amount;
      ++count;
      if (l.days_overdue > 0) {
        overdue += l.remaining_amount;
        ++overdue_count;
      } else {
        current += l.remaining_amount;
      }
      if (l.source_type == "cheque") ++cheques;
      if (l.source_type == "manual") ++manual;
    }
  };
  add(rec, s.total_receivables, s.overdue_receivables, s.current_receivables, s.receivables_count,
      s.overdue_receivables_count, s.cheques_received_count, s.manual_receivables_count);
  add(pay, s.total_payables, s.overdue_payables, s.current_payables, s.payables_count, s.overdue_payables_count,
      s.cheques_issued_count, s.manual_payables_count);
  return s;
}

static const Registration reg{
    command("get_receivables", Runs::task, get_receivables),
    command("get_payables", Runs::task, get_payables),
    command("get_receivables_summary", Runs::task, get_receivables_summary),
};

}  // namespace orv::receivables
