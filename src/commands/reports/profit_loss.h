#pragma once
// Profit and loss over an optional period, from what the books hold:
// confirmed sale invoices and their returns (revenue, and the cost stored on
// each item when it left stock), expenses and other incomes that are not
// cancelled. One line per month (Gregorian and Persian), per category and per
// product. Only the period's rows are read. Nothing here writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::profit_loss {

// Each bound is compared as text with the stored dates; blank is no bound.
struct ProfitLossFilters {
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
};

struct ProfitLossSummary {
  std::int64_t revenue = 0;
  std::int64_t sales_returns = 0;
  std::int64_t net_revenue = 0;
  std::int64_t cogs = 0;
  std::int64_t gross_profit = 0;
  std::int64_t operating_expenses = 0;
  std::int64_t other_income = 0;
  std::int64_t net_profit = 0;
};

struct MonthlyProfitLoss {
  std::string month;
  std::int64_t net_revenue = 0;
  std::int64_t cogs = 0;
  std::int64_t gross_profit = 0;
  std::int64_t operating_expenses = 0;
  std::int64_t other_income = 0;
  std::int64_t net_profit = 0;
};

// The same figures for a month of the Persian calendar ("1405/09"), the
// months the page shows; a day that is not a calendar date falls under "".
struct PersianMonthlyProfitLoss {
  std::string persian_month;
  std::int64_t net_revenue = 0;
  std::int64_t cogs = 0;
  std::int64_t gross_profit = 0;
  std::int64_t operating_expenses = 0;
  std::int64_t other_income = 0;
  std::int64_t net_profit = 0;
};

struct CategoryTotal {
  std::string kind;  // "expense" or "income"
  std::string category;
  std::int64_t total = 0;
};

struct ProductProfit {
  std::int64_t product_id = 0;
  std::string code;
  std::string name;
  double quantity = 0;
  std::int64_t revenue = 0;
  std::int64_t cost = 0;
  std::int64_t profit = 0;
  double margin_percent = 0;
};

struct ProfitLossReport {
  ProfitLossSummary summary;
  std::vector<MonthlyProfitLoss> monthly;  // by Gregorian month ("2026-11")
  std::vector<PersianMonthlyProfitLoss> persian_monthly;
  std::vector<CategoryTotal> categories;
  std::vector<ProductProfit> products;
  // The period's sale lines that came in from an older program's file with
  // no cost: their months show the whole sale as profit, and the page says so.
  std::int64_t imported_lines_without_cost = 0;
};

namespace texts {
inline constexpr std::string_view amounts_too_large = "مبالغ گزارش سود و زیان از بیشترین مقدار قابل نمایش بیشتر است";
}  // namespace texts

// A real cost as whole money: halves away from zero, beyond the 64-bit range
// the nearest limit, NaN 0.
std::int64_t round_cost(double cost);

Result<ProfitLossReport> get_profit_loss_report(db::Connection& db, ProfitLossFilters filters);

}  // namespace orv::profit_loss

#define ORV_PL_FIELD(T, name) field(#name, &orv::profit_loss::T::name)

ORV_RECORD(orv::profit_loss::ProfitLossFilters, "ProfitLossFilters", ORV_PL_FIELD(ProfitLossFilters, from_date),
           ORV_PL_FIELD(ProfitLossFilters, to_date));
ORV_RECORD(orv::profit_loss::ProfitLossSummary, "ProfitLossSummary", ORV_PL_FIELD(ProfitLossSummary, revenue),
           ORV_PL_FIELD(ProfitLossSummary, sales_returns), ORV_PL_FIELD(ProfitLossSummary, net_revenue),
           ORV_PL_FIELD(ProfitLossSummary, cogs), ORV_PL_FIELD(ProfitLossSummary, gross_profit),
           ORV_PL_FIELD(ProfitLossSummary, operating_expenses), ORV_PL_FIELD(ProfitLossSummary, other_income),
           ORV_PL_FIELD(ProfitLossSummary, net_profit));
ORV_RECORD(orv::profit_loss::MonthlyProfitLoss, "MonthlyProfitLoss", ORV_PL_FIELD(MonthlyProfitLoss, month),
           ORV_PL_FIELD(MonthlyProfitLoss, net_revenue), ORV_PL_FIELD(MonthlyProfitLoss, cogs),
           ORV_PL_FIELD(MonthlyProfitLoss, gross_profit), ORV_PL_FIELD(MonthlyProfitLoss, operating_expenses),
           ORV_PL_FIELD(MonthlyProfitLoss, other_income), ORV_PL_FIELD(MonthlyProfitLoss, net_profit));
ORV_RECORD(orv::profit_loss::PersianMonthlyProfitLoss, "PersianMonthlyProfitLoss",
           ORV_PL_FIELD(PersianMonthlyProfitLoss, persian_month), ORV_PL_FIELD(PersianMonthlyProfitLoss, net_revenue),
           ORV_PL_FIELD(PersianMonthlyProfitLoss, cogs), ORV_PL_FIELD(PersianMonthlyProfitLoss, gross_profit),
           ORV_PL_FIELD(PersianMonthlyProfitLoss, operating_expenses),
           ORV_PL_FIELD(PersianMonthlyProfitLoss, other_income), ORV_PL_FIELD(PersianMonthlyProfitLoss, net_profit));
ORV_RECORD(orv::profit_loss::CategoryTotal, "CategoryTotal", ORV_PL_FIELD(CategoryTotal, kind),
           ORV_PL_FIELD(CategoryTotal, category), ORV_PL_FIELD(CategoryTotal, total));
ORV_RECORD(orv::profit_loss::ProductProfit, "ProductProfit", ORV_PL_FIELD(ProductProfit, product_id),
           ORV_PL_FIELD(ProductProfit, code), ORV_PL_FIELD(ProductProfit, name), ORV_PL_FIELD(ProductProfit, quantity),
           ORV_PL_FIELD(ProductProfit, revenue), ORV_PL_FIELD(ProductProfit, cost), ORV_PL_FIELD(ProductProfit, profit),
           ORV_PL_FIELD(ProductProfit, margin_percent));
ORV_RECORD(orv::profit_loss::ProfitLossReport, "ProfitLossReport", ORV_PL_FIELD(ProfitLossReport, summary),
           ORV_PL_FIELD(ProfitLossReport, monthly), ORV_PL_FIELD(ProfitLossReport, persian_monthly),
           ORV_PL_FIELD(ProfitLossReport, categories), ORV_PL_FIELD(ProfitLossReport, products),
           ORV_PL_FIELD(ProfitLossReport, imported_lines_without_cost));

#undef ORV_PL_FIELD
