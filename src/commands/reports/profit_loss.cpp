#include "commands/reports/profit_loss.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "core/trim.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::profit_loss {

namespace {

namespace t = db::typed;

// A document's effective type, status and invoice kind: its trimmed
// document_type, else its trimmed older type, else a sale; a blank status is
// confirmed and a blank kind an invoice.
constexpr const char* kDocuments =
    "(SELECT id, date, COALESCE(NULLIF(TRIM(document_type), ''), NULLIF(TRIM(type), ''), 'sale') AS doctype, "
    "COALESCE(NULLIF(TRIM(status), ''), 'confirmed') AS docstatus, "
    "COALESCE(NULLIF(TRIM(invoice_kind), ''), 'invoice') AS dockind FROM documents) d";

// The documents are walked first, each one's items read from the index that
// holds their figures; grouping by product or month then sorts only what
// counts.
std::string items_of_documents() {
  return std::string(" FROM ") + kDocuments + " CROSS JOIN document_items di ON di.document_id = d.id";
}

constexpr const char* kCounted =
    "d.docstatus = 'confirmed' AND d.dockind != 'proforma' AND (?1 IS NULL OR d.date >= ?1) AND "
    "(?2 IS NULL OR d.date <= ?2)";

// Each document's items are summed as they are read (in the documents'
// order, so without sorting), and only those sums are grouped by month.
std::string items_by_month_sql() {
  return std::string(
             "SELECT month, COALESCE(SUM(revenue), 0), COALESCE(SUM(cost), 0) FROM (SELECT substr(d.date, 1, 7) AS "
             "month, SUM(di.line_total) AS revenue, SUM(di.quantity * COALESCE(di.unit_cost, 0)) AS cost") +
         items_of_documents() + " WHERE d.doctype = ?3 AND " + kCounted +
         " GROUP BY d.id) GROUP BY month ORDER BY month";
}

// Only the fixed pairs of tables and date columns below reach this text.
std::string cashflow_by_month_sql(std::string_view table, std::string_view category_table, std::string_view date) {
  const std::string col = "t." + std::string(date);
  return "SELECT substr(" + col + ", 1, 7) AS month, c.name AS category, COALESCE(SUM(t.total_amount), 0) FROM " +
         std::string(table) + " t JOIN " + std::string(category_table) +
         " c ON t.category_id = c.id WHERE COALESCE(NULLIF(TRIM(t.payment_status), ''), 'paid') != 'cancelled' AND "
         "(?1 IS NULL OR " +
         col + " >= ?1) AND (?2 IS NULL OR " + col + " <= ?2) GROUP BY month, category ORDER BY month";
}

// Summed per product and type while the documents are walked (so that each
// item's type is worked out once), then netted per product and named: an item
// whose product is gone finds no name and gives no line.
std::string products_sql() {
  return std::string(
             "SELECT p.id, p.code, p.name, x.net_quantity, x.net_revenue, x.net_cost FROM (SELECT product_id, "
             "SUM(CASE WHEN doctype = 'sale' THEN quantity ELSE -quantity END) AS net_quantity, "
             "SUM(CASE WHEN doctype = 'sale' THEN revenue ELSE -revenue END) AS net_revenue, "
             "SUM(CASE WHEN doctype = 'sale' THEN cost ELSE -cost END) AS net_cost FROM (SELECT di.product_id AS "
             "product_id, d.doctype AS doctype, COALESCE(SUM(di.quantity), 0) AS quantity, "
             "COALESCE(SUM(di.line_total), 0) AS revenue, COALESCE(SUM(di.quantity * COALESCE(di.unit_cost, 0)), 0) "
             "AS cost") +
         items_of_documents() + " WHERE d.doctype IN ('sale', 'return_sale') AND " + kCounted +
         " GROUP BY di.product_id, d.doctype) GROUP BY product_id) x JOIN products p ON p.id = x.product_id "
         "WHERE x.net_quantity != 0 OR x.net_revenue != 0 ORDER BY (x.net_revenue - x.net_cost) DESC";
}

std::int64_t add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) fail(std::string(texts::amounts_too_large));
  return r;
}
std::int64_t sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) fail(std::string(texts::amounts_too_large));
  return r;
}

std::optional<std::string> bound(const std::optional<std::string>& b) {
  if (!b) return std::nullopt;
  std::string v = text::trimmed(*b);
  if (v.empty()) return std::nullopt;
  return v;
}

void bind_bounds(db::Stmt& s, const std::optional<std::string>& from, const std::optional<std::string>& to) {
  s.bind(1, from);
  s.bind(2, to);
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
  const auto from = bound(filters.from_date), to = bound(filters.to_date);
  std::map<std::string, MonthlyProfitLoss> months;
  auto month = [&](std::string key) -> MonthlyProfitLoss& {
    auto it = months.find(key);
    if (it == months.end()) it = months.emplace(key, MonthlyProfitLoss{.month = key}).first;
    return it->second;
  };
  ProfitLossReport report;

  for (std::string_view type : {"sale", "return_sale"}) {
    const bool sale = type == "sale";
    auto s = db.prepare(items_by_month_sql());
    bind_bounds(s, from, to);
    s.bind(3, type);
    while (s.step()) {
      auto& m = month(t::text(s, 0));
      std::int64_t revenue = t::i64(s, 1);
      std::int64_t cost = round_cost(t::f64(s, 2));
      if (sale) {
        m.net_revenue = add(m.net_revenue, revenue);
        m.cogs = add(m.cogs, cost);
        report.summary.revenue = add(report.summary.revenue, revenue);
      } else {
        m.net_revenue = sub(m.net_revenue, revenue);
        m.cogs = sub(m.cogs, cost);
        report.summary.sales_returns = add(report.summary.sales_returns, revenue);
      }
    }
  }

  std::map<std::pair<std::string, std::string>, std::int64_t> categories;
  struct Source {
    std::string_view kind, table, category_table, date;
    std::int64_t MonthlyProfitLoss::*figure;
  };
  for (const Source& src :
       {Source{"expense", "expenses", "expense_categories", "expense_date", &MonthlyProfitLoss::operating_expenses},
        Source{"income", "incomes", "income_categories", "income_date", &MonthlyProfitLoss::other_income}}) {
    auto s = db.prepare(cashflow_by_month_sql(src.table, src.category_table, src.date));
    bind_bounds(s, from, to);
    while (s.step()) {
      auto& m = month(t::text(s, 0));
      std::string category = t::text(s, 1);
      std::int64_t total = t::i64(s, 2);
      m.*src.figure = add(m.*src.figure, total);
      auto& c = categories[{std::string(src.kind), std::move(category)}];
      c = add(c, total);
    }
  }

  {
    auto s = db.prepare(products_sql());
    bind_bounds(s, from, to);
    while (s.step()) {
      ProductProfit p{.product_id = t::i64(s, 0), .code = t::text(s, 1), .name = t::text(s, 2)};
      p.quantity = t::f64(s, 3);
      p.revenue = t::i64(s, 4);
      p.cost = round_cost(t::f64(s, 5));
      p.profit = sub(p.revenue, p.cost);
      p.margin_percent = p.revenue != 0 ? static_cast<double>(p.profit) / static_cast<double>(p.revenue) * 100 : 0;
      report.products.push_back(std::move(p));
    }
  }

  auto& sum = report.summary;
  for (auto& [key, m] : months) {
    m.gross_profit = sub(m.net_revenue, m.cogs);
    m.net_profit = sub(add(m.gross_profit, m.other_income), m.operating_expenses);
    sum.net_revenue = add(sum.net_revenue, m.net_revenue);
    sum.cogs = add(sum.cogs, m.cogs);
    sum.gross_profit = add(sum.gross_profit, m.gross_profit);
    sum.operating_expenses = add(sum.operating_expenses, m.operating_expenses);
    sum.other_income = add(sum.other_income, m.other_income);
    sum.net_profit = add(sum.net_profit, m.net_profit);
    report.monthly.push_back(std::move(m));
  }
  for (auto& [key, total] : categories) report.categories.push_back({key.first, key.second, total});
  std::stable_sort(report.categories.begin(), report.categories.end(),
                   [](const CategoryTotal& a, const CategoryTotal& b) { return a.total > b.total; });
  return report;
}

namespace {

const Registration reg{
    command("get_profit_loss_report", Runs::inline_, get_profit_loss_report, arg<ProfitLossFilters>("filters")),
};

}  // namespace

}  // namespace orv::profit_loss
