#include "commands/reports/profit_loss.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/calendar.h"
#include "core/trim.h"
#include "db/checked_sum.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::profit_loss {

namespace {

namespace t = db::typed;

// A document's effective type, status and invoice kind: its trimmed
// document_type, else its trimmed older type, else a sale; a blank status is
// confirmed and a blank kind an invoice.
constexpr std::string_view kDocType = "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')";
constexpr std::string_view kCounted =
    "COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed' AND "
    "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'";

// The period as conditions on one date column, only for the bounds given, so
// that the column's index finds the period's rows instead of every row being
// read and compared.
std::string period(std::string_view column, bool from, bool to) {
  std::string out;
  if (from) out += " AND " + std::string(column) + " >= ?1";
  if (to) out += " AND " + std::string(column) + " <= ?2";
  return out;
}

// One aggregate pass over the period's counted sale and return items, the
// documents leading (by date when there is a bound) and each one's items read
// from the index that holds their figures. Each row goes to the walk below,
// which sums the day, the product and the type as the rows arrive, rather
// than SQL grouping and sorting them three times or handing every row out. A
// document's own columns come as stored and are read once per document.
// SQLite takes both as terminated strings and keeps the pointer's type by address.
constexpr const char* kWalkFunction = "orv_profit_loss_walk";
constexpr const char* kWalkPointer = "orv_profit_loss_walk";

// Whether a document counts is asked of kCountedFunction, once per document
// and before its items are read: the same test as kDocType and kCounted, made
// on the stored texts without the copies SQL's TRIM and NULLIF make of each.
constexpr const char* kCountedFunction = "orv_profit_loss_counted";

std::string items_sql(bool from, bool to) {
  return std::string("SELECT ") + std::string(kWalkFunction) +
         "(?3, d.id, di.line_total, d.date, d.document_type, d.type, di.product_id, di.quantity, di.unit_cost) "
         "FROM documents d CROSS JOIN document_items di ON di.document_id = d.id WHERE " +
         std::string(kCountedFunction) + "(d.document_type, d.type, d.status, d.invoice_kind)" +
         period("d.date", from, to);
}

// The walk's arguments after its pointer, by position.
enum Arg { kId, kLineTotal, kDate, kDocumentType, kType, kProductId, kQuantity, kUnitCost };
constexpr std::string_view kArgNames[] = {"id",   "line_total", "date",     "document_type",
                                          "type", "product_id", "quantity", "unit_cost"};

// An integer read strictly, as the column readers read one: NULL (which SUM
// would skip) is none, any other kind fails with the readers' text.
std::optional<std::int64_t> integer_arg(sqlite3_value** v, Arg a) {
  const int type = sqlite3_value_type(v[a]);
  if (type == SQLITE_NULL) return std::nullopt;
  if (type != SQLITE_INTEGER)
    fail(std::string("Invalid column type ") + db::typed::kind_name(type) + " at index: " + std::to_string(a) +
         ", name: " + std::string(kArgNames[a]));
  return sqlite3_value_int64(v[a]);
}
double real_arg(sqlite3_value** v, Arg a) {
  return sqlite3_value_type(v[a]) == SQLITE_NULL ? 0 : sqlite3_value_double(v[a]);
}
std::optional<std::string_view> text_arg(sqlite3_value** v, Arg a) {
  if (sqlite3_value_type(v[a]) == SQLITE_NULL) return std::nullopt;
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v[a]));
  return std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v[a])));
}

// A stored value as SQL's TRIM gives it: the text of any kind (a number's
// digits, a blob's bytes) without its leading and trailing spaces (only
// spaces); none for NULL.
std::optional<std::string_view> trimmed_value(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  std::string_view x(p ? p : "", p ? static_cast<std::size_t>(sqlite3_value_bytes(v)) : 0);
  while (!x.empty() && x.front() == ' ') x.remove_prefix(1);
  while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
  return x;
}

// COALESCE(NULLIF(TRIM(a), ''), NULLIF(TRIM(b), ''), ..., fallback).
std::string_view first_filled(std::initializer_list<sqlite3_value*> values, std::string_view fallback) {
  for (sqlite3_value* v : values)
    if (auto t = trimmed_value(v); t && !t->empty()) return *t;
  return fallback;
}

// The effective type the query selected on, worked out as it does.
bool is_sale(sqlite3_value** v) { return first_filled({v[kDocumentType], v[kType]}, "sale") == "sale"; }

// kDocType IN ('sale', 'return_sale') AND kCounted, of a document's
// document_type, type, status and invoice_kind.
void counted_step(sqlite3_context* ctx, int, sqlite3_value** v) {
  const std::string_view type = first_filled({v[0], v[1]}, "sale");
  const bool counted = (type == "sale" || type == "return_sale") && first_filled({v[2]}, "confirmed") == "confirmed" &&
                       first_filled({v[3]}, "invoice") != "proforma";
  sqlite3_result_int(ctx, counted ? 1 : 0);
}

// Only the fixed pairs of tables and date columns below reach this text. The
// records lead, found by their date, each finding its category; led by the
// few categories, every record of each would be read for a month. Each
// record comes as it is stored and is summed by its day and category here
// (cashflow_by_day), where grouping them in SQL sorted them first and
// copied each one's status to trim it.
std::string cashflow_rows_sql(std::string_view table, std::string_view category_table, std::string_view date, bool from,
                              bool to) {
  const std::string col = "t." + std::string(date);
  const std::string bounds = period(col, from, to);
  return "SELECT " + col + " AS day, c.name AS category, t.total_amount AS total, t.payment_status FROM " +
         std::string(table) + " t CROSS JOIN " + std::string(category_table) + " c ON t.category_id = c.id" +
         (bounds.empty() ? std::string() : " WHERE" + bounds.substr(4));
}

// The first `n` characters of a UTF-8 text, as SQL's substr counts them.
std::string_view first_characters(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  for (; at < s.size(); ++at)
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80 && n-- == 0) break;
  return s.substr(0, at);
}

std::int64_t add(std::int64_t a, std::int64_t b) { return db::checked_add(a, b, texts::amounts_too_large); }
std::int64_t sub(std::int64_t a, std::int64_t b) { return db::checked_sub(a, b, texts::amounts_too_large); }

std::optional<std::string> bound(const std::optional<std::string>& b) {
  if (!b) return std::nullopt;
  std::string v = text::trimmed(*b);
  if (v.empty()) return std::nullopt;
  return v;
}

void bind_bounds(db::Stmt& s, const std::optional<std::string>& from, const std::optional<std::string>& to) {
  if (from) s.bind(1, *from);
  if (to) s.bind(2, *to);
}

// The period's counted sale lines without a cost whose document an import
// wrote (its import_meta row). Only a file that holds an imported document
// reads them; the documents lead as in the walk, each finding its import
// row through the narrow index of imported documents.
std::int64_t imported_lines_without_cost(db::Connection& db, const std::optional<std::string>& from,
                                         const std::optional<std::string>& to) {
  if (!db.exists("SELECT 1 FROM import_meta WHERE local_table = 'documents' LIMIT 1")) return 0;
  auto s = db.prepare(std::string("SELECT COUNT(*) FROM documents d CROSS JOIN document_items di "
                                  "ON di.document_id = d.id WHERE ") +
                      std::string(kDocType) + " = 'sale' AND " + std::string(kCounted) +
                      period("d.date", from.has_value(), to.has_value()) +
                      " AND COALESCE(di.unit_cost, 0) = 0 AND EXISTS (SELECT 1 FROM import_meta m "
                      "WHERE m.local_table = 'documents' AND m.local_id = d.id)");
  bind_bounds(s, from, to);
  return s.step() ? s.i64(0) : 0;
}

// What one day (or one product) gathers, sales and returns apart; costs stay
// real until their month's or product's total is rounded once.
struct Gathered {
  std::int64_t sold = 0, returned = 0;
  double sold_cost = 0, returned_cost = 0;
  double sold_quantity = 0, returned_quantity = 0;
  std::int64_t expenses = 0, incomes = 0;
};

// A month's line, built from its days.
struct MonthSums {
  std::int64_t sold = 0, returned = 0, expenses = 0, incomes = 0;
  double sold_cost = 0, returned_cost = 0;
  void take(const Gathered& g) {
    sold = add(sold, g.sold);
    returned = add(returned, g.returned);
    sold_cost += g.sold_cost;
    returned_cost += g.returned_cost;
    expenses = add(expenses, g.expenses);
    incomes = add(incomes, g.incomes);
  }
};

template <class Line>
Line month_line(const MonthSums& m) {
  Line l;
  l.net_revenue = sub(m.sold, m.returned);
  l.cogs = sub(round_cost(m.sold_cost), round_cost(m.returned_cost));
  l.gross_profit = sub(l.net_revenue, l.cogs);
  l.operating_expenses = m.expenses;
  l.other_income = m.incomes;
  l.net_profit = sub(add(l.gross_profit, l.other_income), l.operating_expenses);
  return l;
}

std::string persian_month_of(std::string_view day) {
  if (auto d = calendar::parse(day))
    if (auto m = calendar::persian_month(*d)) return *m;
  return "";
}

// What the aggregate pass hands each item to. A failure inside is kept and
// raised once the pass is over, since nothing may be thrown through SQLite.
struct Walk {
  Walk(std::map<std::string, Gathered>& d, std::unordered_map<std::int64_t, Gathered>& p, ProfitLossSummary& s)
      : days(d), products(p), summary(s) {}
  std::map<std::string, Gathered>& days;
  std::unordered_map<std::int64_t, Gathered>& products;
  ProfitLossSummary& summary;
  Gathered* day = nullptr;
  std::string day_key;
  std::optional<std::int64_t> document;
  bool sale = true;
  std::optional<std::string> failure;

  void row(sqlite3_value** v) {
    // A document's items follow one another, and the documents arrive by
    // date, so a day's rows do too.
    const auto id = integer_arg(v, kId);
    if (!day || id != document) {
      document = id;
      sale = is_sale(v);
      std::string_view key = text_arg(v, kDate).value_or(std::string_view()).substr(0, 10);
      if (!day || key != day_key) {
        day_key.assign(key);
        day = &days[day_key];
      }
    }
    const std::int64_t revenue = integer_arg(v, kLineTotal).value_or(0);
    const double quantity = real_arg(v, kQuantity);
    const double cost = quantity * real_arg(v, kUnitCost);
    const auto product_id = integer_arg(v, kProductId);
    if (sale) {
      day->sold = add(day->sold, revenue);
      day->sold_cost += cost;
      summary.revenue = add(summary.revenue, revenue);
    } else {
      day->returned = add(day->returned, revenue);
      day->returned_cost += cost;
      summary.sales_returns = add(summary.sales_returns, revenue);
    }
    if (product_id) {
      auto& p = products[*product_id];
      (sale ? p.sold : p.returned) = add(sale ? p.sold : p.returned, revenue);
      (sale ? p.sold_cost : p.returned_cost) += cost;
      (sale ? p.sold_quantity : p.returned_quantity) += quantity;
    }
  }
};

void walk_step(sqlite3_context*, int, sqlite3_value** v) {
  // Without its pointer (a statement replayed as text) the walk sums nothing.
  auto* w = static_cast<Walk*>(sqlite3_value_pointer(v[0], kWalkPointer));
  if (!w || w->failure) return;
  try {
    w->row(v + 1);
  } catch (const std::exception& e) {
    w->failure = e.what();
  }
}

void walk_final(sqlite3_context* ctx) { sqlite3_result_null(ctx); }

// Registered once on each connection, for direct use in statements only (no
// trigger or view of a file can call them).
void ensure_walk_function(db::Connection& db) {
  sqlite3_stmt* probe = nullptr;
  const std::string sql = std::string("SELECT ") + std::string(kWalkFunction) +
                          "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), " + std::string(kCountedFunction) +
                          "(NULL, NULL, NULL, NULL)";
  const int rc = sqlite3_prepare_v2(db.raw(), sql.c_str(), -1, &probe, nullptr);
  sqlite3_finalize(probe);
  if (rc == SQLITE_OK) return;
  if (sqlite3_create_function_v2(db.raw(), kWalkFunction, 9, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                                 walk_step, walk_final, nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(db.raw(), kCountedFunction, 4, SQLITE_UTF8 | SQLITE_DIRECTONLY | SQLITE_DETERMINISTIC,
                                 nullptr, counted_step, nullptr, nullptr, nullptr) != SQLITE_OK)
    db::throw_db_error(db.raw());
}

}  // namespace

std::int64_t round_cost(double cost) {
  if (std::isnan(cost)) return 0;
  double r = std::round(cost);
  // 2^63 is the first value past the range; -2^63 itself still fits.
  if (r >= 0x1p63) return INT64_MAX;
  if (r < -0x1p63) return INT64_MIN;
  return static_cast<std::int64_t>(r);
}

Result<ProfitLossReport> get_profit_loss_report(db::Connection& db, ProfitLossFilters filters) {
  return db::with_sums_checked(texts::amounts_too_large, [&]() -> Result<ProfitLossReport> {
    const auto from = bound(filters.from_date), to = bound(filters.to_date);
    std::map<std::string, Gathered> days;
    // Met in the items' order; put in id order once the walk is over.
    std::unordered_map<std::int64_t, Gathered> products;
    ProfitLossReport report;

    {
      ensure_walk_function(db);
      Walk walk(days, products, report.summary);
      auto s = db.prepare(items_sql(from.has_value(), to.has_value()));
      bind_bounds(s, from, to);
      s.bind_pointer(3, &walk, kWalkPointer);
      while (s.step()) {
      }
      // The walk is let go before it ends. A statement takes a new value only
      // once it is reset, so it is reset first.
      s.reset();
      s.bind(3, std::nullopt);
      if (walk.failure) fail(*walk.failure);
    }

    std::map<std::pair<std::string, std::string>, std::int64_t> categories;
    struct Source {
      std::string_view kind, table, category_table, date;
      std::int64_t Gathered::*figure;
    };
    for (const Source& src : {Source{"expense", "expenses", "expense_categories", "expense_date", &Gathered::expenses},
                              Source{"income", "incomes", "income_categories", "income_date", &Gathered::incomes}}) {
      auto s = db.prepare(cashflow_rows_sql(src.table, src.category_table, src.date, from.has_value(), to.has_value()));
      bind_bounds(s, from, to);
      std::pair<std::string, std::string> key{std::string(src.kind), std::string()};
      while (s.step()) {
        // Not cancelled: its trimmed status, blank for paid.
        if (first_filled({sqlite3_column_value(s.raw(), 3)}, "paid") == "cancelled") continue;
        // Its day: the date's first ten characters, of a number's digits
        // too; none for no date. A blob is refused as the text read refuses it.
        std::string_view day;
        if (sqlite3_column_type(s.raw(), 0) == SQLITE_BLOB) (void)t::text(s, 0);
        if (const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.raw(), 0)))
          day = first_characters(std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s.raw(), 0))), 10);
        auto& d = days[std::string(day)];
        key.second = t::text(s, 1);
        // No total (which the table does not hold) counts as SUM counts it.
        const std::int64_t total = s.is_null(2) ? 0 : t::i64(s, 2);
        d.*src.figure = add(d.*src.figure, total);
        auto& c = categories[key];
        c = add(c, total);
      }
    }

    // Months of both calendars from the same days.
    std::map<std::string, MonthSums> months, persian_months;
    for (const auto& [key, g] : days) {
      months[key.substr(0, 7)].take(g);
      persian_months[persian_month_of(key)].take(g);
    }
    auto& sum = report.summary;
    for (const auto& [key, m] : months) {
      auto line = month_line<MonthlyProfitLoss>(m);
      line.month = key;
      sum.net_revenue = add(sum.net_revenue, line.net_revenue);
      sum.cogs = add(sum.cogs, line.cogs);
      sum.gross_profit = add(sum.gross_profit, line.gross_profit);
      sum.operating_expenses = add(sum.operating_expenses, line.operating_expenses);
      sum.other_income = add(sum.other_income, line.other_income);
      sum.net_profit = add(sum.net_profit, line.net_profit);
      report.monthly.push_back(std::move(line));
    }
    for (const auto& [key, m] : persian_months) {
      auto line = month_line<PersianMonthlyProfitLoss>(m);
      line.persian_month = key;
      report.persian_monthly.push_back(std::move(line));
    }
    for (auto& [key, total] : categories) report.categories.push_back({key.first, key.second, total});
    std::stable_sort(report.categories.begin(), report.categories.end(),
                     [](const CategoryTotal& a, const CategoryTotal& b) { return a.total > b.total; });

    // Each product netted and named: an item whose product is gone finds no
    // name and gives no line. Only the ids the period sold are looked up,
    // the products and the sums both in id order. The lines are put in order
    // of their profit by their places, not moved about themselves.
    if (!products.empty()) {
      std::vector<std::pair<std::int64_t, const Gathered*>> sold;
      sold.reserve(products.size());
      for (const auto& [id, g] : products) sold.emplace_back(id, &g);
      std::sort(sold.begin(), sold.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<ProductProfit> lines;
      std::vector<std::pair<double, std::size_t>> by_profit;
      lines.reserve(sold.size());
      by_profit.reserve(sold.size());
      auto s = db.prepare("SELECT id, code, name FROM products WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
      s.bind(1, sold.front().first);
      s.bind(2, sold.back().first);
      auto it = sold.begin();
      while (it != sold.end() && s.step()) {
        const std::int64_t id = t::i64(s, 0);
        while (it != sold.end() && it->first < id) ++it;
        if (it == sold.end() || it->first != id) continue;
        const Gathered& g = *it->second;
        ProductProfit p{.product_id = it->first, .code = t::text(s, 1), .name = t::text(s, 2)};
        p.quantity = g.sold_quantity - g.returned_quantity;
        p.revenue = sub(g.sold, g.returned);
        if (p.quantity == 0 && p.revenue == 0) continue;
        const double cost = g.sold_cost - g.returned_cost;
        p.cost = round_cost(cost);
        p.profit = sub(p.revenue, p.cost);
        p.margin_percent = p.revenue != 0 ? static_cast<double>(p.profit) / static_cast<double>(p.revenue) * 100 : 0;
        by_profit.emplace_back(static_cast<double>(p.revenue) - cost, lines.size());
        lines.push_back(std::move(p));
      }
      std::stable_sort(by_profit.begin(), by_profit.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      report.products.reserve(by_profit.size());
      for (const auto& [profit, at] : by_profit) report.products.push_back(std::move(lines[at]));
    }
    report.imported_lines_without_cost = imported_lines_without_cost(db, from, to);
    return report;
  });
}

namespace {

const Registration profit_loss_commands{
    command("get_profit_loss_report", Runs::inline_, get_profit_loss_report, arg<ProfitLossFilters>("filters")),
};

}  // namespace

}  // namespace orv::profit_loss
