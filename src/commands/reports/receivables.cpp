#include "commands/reports/receivables.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <unordered_map>

#include "commands/ledger/paid_by_document.h"
#include "core/clock.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::receivables {

namespace {

// What differs between the two lists. The SQL texts are fixed, so nothing a
// caller gives ever reaches a statement text.
struct Side {
  const char* listed[2];
  const char* assumed_type;  // the type a document of blank type takes in its own list
  const char* opposite[2];
  const char* cheques_sql;
  std::string_view cheque_prefix;
  const char* debt_type;
};

// The documents that can still be owed, in id order: pre-invoices, drafts and
// cancelled documents owe nothing; open by payment_status as stored (NULL is
// unpaid). The type is the trimmed document_type, else the trimmed older
// type, else NULL (each side then reads it its own way). Every payment row
// counts towards what is paid, whatever its method or status.
constexpr const char* kOpenDocumentsSql =
    "SELECT d.id, d.contact_id, c.name, d.invoice_number, d.payable_amount, d.date, d.due_date, "
    "COALESCE(d.payment_status, 'unpaid'), COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), '')) "
    "FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id "
    "WHERE COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
    "AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') "
    "AND COALESCE(TRIM(d.status), '') NOT IN ('draft', 'cancelled') ORDER BY d.id";

namespace col {
enum { id, contact, contact_name, number, payable, date, due, payment_status, type };
}

// Blank leaves of a cheque book ("unused", amount 0) are no payable: the
// cheque screens leave them out too.
const Side kReceivable{{"sale", "return_purchase"},
                       "sale",
                       {"purchase", "return_sale"},
                       "SELECT id, contact_id, contact_name, cheque_number, bank_name, amount, issue_date, due_date, "
                       "status FROM cheques_received "
                       "WHERE status NOT IN ('cashed', 'cancelled', 'returned', 'transferred') ORDER BY due_date",
                       texts::received_cheque_prefix,
                       "receivable"};
const Side kPayable{{"purchase", "return_sale"},
                    "purchase",
                    {"sale", "return_purchase"},
                    "SELECT id, contact_id, payee_name, cheque_number, bank_name, amount, issue_date, due_date, "
                    "status FROM cheques_issued "
                    "WHERE status NOT IN ('cashed', 'cancelled', 'returned', 'unused') ORDER BY due_date",
                    texts::issued_cheque_prefix,
                    "payable"};

bool one_of(std::string_view t, const char* const (&set)[2]) { return t == set[0] || t == set[1]; }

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

// One list while it is built: its invoice lines, and what each party has
// open the other way.
struct Building {
  const Side& side;
  // Only the figures the summary adds up are kept; the texts of each line
  // are still read, so a line the lists cannot read fails the summary too.
  bool figures_only = false;
  std::vector<ReceivableItem> out;
  std::unordered_map<std::int64_t, std::int64_t> opposite;
};

// A text of the line, kept only when the lists are built.
void text_into(const db::Stmt& s, int col, bool keep, std::string& out) {
  if (keep)
    db::typed::text_into(s, col, out);
  else
    (void)db::typed::text_view(s, col);
}
void opt_text_into(const db::Stmt& s, int col, bool keep, std::optional<std::string>& out) {
  if (keep)
    db::typed::opt_text_into(s, col, out);
  else
    (void)db::typed::opt_text_view(s, col);
}

// 1. Invoice lines, and 2. what each party has open the other way, for one
// list or both from one walk over the open documents. In the set-off a
// document of no type counts as a sale on both sides.
void read_open_documents(db::Connection& db, Building* a, Building* b) {
  auto s = db.prepare(kOpenDocumentsSql);
  ledger::PaidByDocument payments(db, ledger::PaidByDocument::Which::all);
  while (s.step()) {
    auto eff = db::typed::opt_text_view(s, col::type);
    std::int64_t id = 0, paid = 0;
    bool read = false;
    for (Building* l : {a, b}) {
      if (!l) continue;
      const Side& side = l->side;
      std::string_view own = eff ? *eff : std::string_view(side.assumed_type);
      std::string_view as_opposite = eff ? *eff : std::string_view("sale");
      bool listed = one_of(own, side.listed);
      bool other = one_of(as_opposite, side.opposite) && !s.is_null(col::contact);
      if (!listed && !other) continue;
      if (!read) {
        id = db::typed::i64(s, col::id);
        paid = payments.paid(id);
        read = true;
      }
      if (other) {
        std::int64_t contact = db::typed::i64(s, col::contact);
        if (!s.is_null(col::payable)) l->opposite[contact] += db::typed::i64(s, col::payable) - paid;
      }
      if (!listed) continue;
      ReceivableItem it;
      it.id = id;
      it.total_amount = db::typed::i64(s, col::payable);
      it.paid_amount = paid;
      it.remaining_amount = it.total_amount - paid;
      if (it.remaining_amount <= 0) continue;
      it.source_type = "invoice";
      it.document_id = it.id;
      const bool keep = !l->figures_only;
      it.contact_id = db::typed::opt_i64(s, col::contact);
      opt_text_into(s, col::contact_name, keep, it.contact_name);
      opt_text_into(s, col::number, keep, it.invoice_number);
      text_into(s, col::date, keep, it.date);
      it.due_date = db::typed::opt_text(s, col::due);
      it.payment_status = db::typed::text(s, col::payment_status);
      l->out.push_back(std::move(it));
    }
  }
}

// Sets the invoices off, then adds the cheques and manual debts, and ages
// every line.
std::vector<ReceivableItem> finish(db::Connection& db, Building& l) {
  const std::int64_t today = utc_today_days();
  const Side& side = l.side;
  std::vector<ReceivableItem>& out = l.out;
  std::unordered_map<std::int64_t, std::int64_t>& opposite = l.opposite;

  // Due first first (no due date before any), documents of one due date in
  // the order they were written. The lines are sorted by their place, and
  // each then moved once.
  {
    std::vector<std::uint32_t> order(out.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return out[a].due_date < out[b].due_date; });
    std::vector<ReceivableItem> sorted;
    sorted.reserve(out.size());
    for (auto i : order) sorted.push_back(std::move(out[i]));
    out = std::move(sorted);
  }

  // 3. What the same party has open the other way is set off against these
  // lines in their order, so the invoices due first absorb it first.
  std::erase_if(opposite, [](const auto& kv) { return kv.second <= 0; });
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
      const bool keep = !l.figures_only;
      it.contact_name.emplace();
      text_into(s, 2, keep, *it.contact_name);
      it.invoice_number.emplace();
      text_into(s, 3, keep, *it.invoice_number);
      if (keep)
        it.description = std::string(side.cheque_prefix) + db::typed::text(s, 4);
      else
        (void)db::typed::text_view(s, 4);
      it.total_amount = db::typed::i64(s, 5);
      it.remaining_amount = it.total_amount;
      text_into(s, 6, keep, it.date);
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
      const bool keep = !l.figures_only;
      it.contact_id = db::typed::opt_i64(s, 1);
      opt_text_into(s, 2, keep, it.contact_name);
      it.total_amount = db::typed::i64(s, 3);
      it.remaining_amount = db::typed::i64(s, 4);
      text_into(s, 5, keep, it.date);
      it.due_date = db::typed::opt_text(s, 6);
      opt_text_into(s, 7, keep, it.description);
      it.payment_status = db::typed::text(s, 8);
      if (it.remaining_amount <= 0) continue;
      it.paid_amount = it.total_amount - it.remaining_amount;
      out.push_back(std::move(it));
    }
  }

  for (auto& it : out) age(it, today);
  return std::move(out);
}

std::vector<ReceivableItem> build_side(db::Connection& db, const Side& side) {
  Building l{side, false, {}, {}};
  read_open_documents(db, &l, nullptr);
  return finish(db, l);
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
  Building r{kReceivable, true, {}, {}}, p{kPayable, true, {}, {}};
  read_open_documents(db, &r, &p);
  auto rec = finish(db, r);
  auto pay = finish(db, p);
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
