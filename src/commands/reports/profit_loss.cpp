#include "commands/reports/profit_loss.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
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
constexpr const char* kDocType = "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')";
constexpr const char* kCounted =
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

// One walk over the period's counted sale and return items, the documents
// leading (by date when there is a bound) and each one's items read from the
// index that holds their figures. The day, the product and the type are
// summed here as the rows arrive, rather than grouped and sorted three times
// in SQL; a document's own columns come as stored and are read once per
// document, since an expression on them would be worked out again for each of
// its items. line_total is the second column, as the readers' texts name it.
std::string items_sql(bool from, bool to) {
  return std::string(
             "SELECT d.id, di.line_total, d.date, d.document_type, d.type, di.product_id, di.quantity, di.unit_cost "
             "FROM documents d CROSS JOIN document_items di ON di.document_id = d.id WHERE ") +
         kDocType + " IN ('sale', 'return_sale') AND " + kCounted + period("d.date", from, to);
}

// The effective type the query above selected on, worked out as it does
// (its value is a text for every row it lets through).
bool is_sale(const db::Stmt& s, int document_type, int type) {
  for (int col : {document_type, type}) {
    if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) continue;
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.raw(), col));
    std::string_view v(p, static_cast<std::size_t>(sqlite3_column_bytes(s.raw(), col)));
    // SQL's TRIM: spaces only.
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    if (!v.empty()) return v == "sale";
  }
  return true;
}

// Only the fixed pairs of tables and date columns below reach this text. The
// records lead, found by their date, each finding its category; led by the
// few categories, every record of each would be read for a month.
std::string cashflow_by_day_sql(std::string_view table, std::string_view category_table, std::string_view date,
                                bool from, bool to) {
  const std::string col = "t." + std::string(date);
  return "SELECT substr(" + col + ", 1, 10) AS day, c.name AS category, COALESCE(SUM(t.total_amount), 0) FROM " +
         std::string(table) + " t CROSS JOIN " + std::string(category_table) +
         " c ON t.category_id = c.id WHERE COALESCE(NULLIF(TRIM(t.payment_status), ''), 'paid') != 'cancelled'" +
         period(col, from, to) + " GROUP BY day, category";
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

// A value that SUM would skip (NULL) adds nothing; any other kind is read
// strictly, so a real amount fails with the reader's text.
std::int64_t amount_or_zero(const db::Stmt& s, int col) {
  return sqlite3_column_type(s.raw(), col) == SQLITE_NULL ? 0 : t::i64(s, col);
}
double real_or_zero(const db::Stmt& s, int col) {
  return sqlite3_column_type(s.raw(), col) == SQLITE_NULL ? 0 : sqlite3_column_double(s.raw(), col);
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
    std::map<std::int64_t, Gathered> products;
    ProfitLossReport report;

    {
      auto s = db.prepare(items_sql(from.has_value(), to.has_value()));
      bind_bounds(s, from, to);
      // A document's items follow one another, and the documents arrive by
      // date, so a day's rows do too.
      Gathered* day = nullptr;
      std::string day_key;
      std::optional<std::int64_t> document;
      bool sale = true;
      while (s.step()) {
        const std::int64_t id = s.i64(0);
        if (id != document) {
          document = id;
          sale = is_sale(s, 3, 4);
          std::string_view key;
          if (sqlite3_column_type(s.raw(), 2) != SQLITE_NULL) key = t::text_view(s, 2).substr(0, 10);
          if (!day || key != day_key) {
            day_key.assign(key);
            day = &days[day_key];
          }
        }
        const std::int64_t revenue = amount_or_zero(s, 1);
        const double quantity = real_or_zero(s, 6);
        const double cost = quantity * real_or_zero(s, 7);
        Gathered* product = nullptr;
        if (sqlite3_column_type(s.raw(), 5) != SQLITE_NULL) product = &products[t::i64(s, 5)];
        if (sale) {
          day->sold = add(day->sold, revenue);
          day->sold_cost += cost;
          report.summary.revenue = add(report.summary.revenue, revenue);
        } else {
          day->returned = add(day->returned, revenue);
          day->returned_cost += cost;
          report.summary.sales_returns = add(report.summary.sales_returns, revenue);
        }
        if (product) {
          auto& p = *product;
          (sale ? p.sold : p.returned) = add(sale ? p.sold : p.returned, revenue);
          (sale ? p.sold_cost : p.returned_cost) += cost;
          (sale ? p.sold_quantity : p.returned_quantity) += quantity;
        }
      }
    }

    std::map<std::pair<std::string, std::string>, std::int64_t> categories;
    struct Source {
      std::string_view kind, table, category_table, date;
      std::int64_t Gathered::*figure;
    };
    for (const Source& src : {Source{"expense", "expenses", "expense_categories", "expense_date", &Gathered::expenses},
                              Source{"income", "incomes", "income_categories", "income_date", &Gathered::incomes}}) {
      auto s =
          db.prepare(cashflow_by_day_sql(src.table, src.category_table, src.date, from.has_value(), to.has_value()));
      bind_bounds(s, from, to);
      while (s.step()) {
        auto& d = days[sqlite3_column_type(s.raw(), 0) == SQLITE_NULL ? std::string() : t::text(s, 0)];
        std::string category = t::text(s, 1);
        std::int64_t total = t::i64(s, 2);
        d.*src.figure = add(d.*src.figure, total);
        auto& c = categories[{std::string(src.kind), std::move(category)}];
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
    // name and gives no line. Only the ids the period sold are looked up.
    if (!products.empty()) {
      std::vector<std::pair<double, ProductProfit>> lines;
      auto s = db.prepare("SELECT id, code, name FROM products WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
      s.bind(1, products.begin()->first);
      s.bind(2, products.rbegin()->first);
      while (s.step()) {
        auto it = products.find(t::i64(s, 0));
        if (it == products.end()) continue;
        const Gathered& g = it->second;
        ProductProfit p{.product_id = it->first, .code = t::text(s, 1), .name = t::text(s, 2)};
        p.quantity = g.sold_quantity - g.returned_quantity;
        p.revenue = sub(g.sold, g.returned);
        if (p.quantity == 0 && p.revenue == 0) continue;
        const double cost = g.sold_cost - g.returned_cost;
        p.cost = round_cost(cost);
        p.profit = sub(p.revenue, p.cost);
        p.margin_percent = p.revenue != 0 ? static_cast<double>(p.profit) / static_cast<double>(p.revenue) * 100 : 0;
        lines.emplace_back(static_cast<double>(p.revenue) - cost, std::move(p));
      }
      std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (auto& l : lines) report.products.push_back(std::move(l.second));
    }
    return report;
  });
}

namespace {

const Registration reg{
    command("get_profit_loss_report", Runs::inline_, get_profit_loss_report, arg<ProfitLossFilters>("filters")),
};

}  // namespace

}  // namespace orv::profit_loss
