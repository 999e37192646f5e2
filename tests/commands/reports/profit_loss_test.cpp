// Profit and loss on a small set of documents, incomes and expenses worked
// out by hand: which documents count, costs rounded once per month and per
// product, categories of equal total, bounds compared as text, and the
// conversions and sums that would leave the 64-bit range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "commands/reports/profit_loss.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace pl = profit_loss;

class ProfitLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    sign_in_admin(t);
    auto g = t.db();
    auto& c = g.conn();
    pen = c.insert("INSERT INTO products (code, name) VALUES ('A1', 'قلم')");
    book = c.insert("INSERT INTO products (code, name) VALUES ('B2', 'دفتر')");
    gone = c.insert("INSERT INTO products (code, name) VALUES ('C3', 'حذف‌شده')");
    ink = c.insert("INSERT INTO products (code, name) VALUES ('D4', 'جوهر')");
    auto doc = [&](std::string_view date, std::string_view type, std::string_view document_type,
                   std::string_view status, std::string_view kind) {
      return c.insert(
          "INSERT INTO documents (date, type, document_type, status, invoice_kind) VALUES (?1, ?2, ?3, ?4, ?5)", date,
          type, document_type, status, kind);
    };
    auto item = [&](std::int64_t d, std::int64_t product, double qty, std::int64_t unit_cost, std::int64_t total) {
      c.run(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, ?3, ?4, ?5)",
          d, product, qty, unit_cost, total);
    };
    // January: a sale whose cost is 18.5, and a return of 3.5.
    auto d1 = doc("2024-01-10", "sale", "sale", "confirmed", "invoice");
    item(d1, pen, 1.5, 7, 30);
    item(d1, book, 2, 4, 20);
    item(doc("2024-01-20", "sale", " return_sale ", "confirmed", "invoice"), pen, 0.5, 7, 10);
    // February: a document with every effective value blank counts as a sale;
    // a pre-invoice, a draft, a cancelled sale and a purchase do not.
    item(doc("2024-02-05", " ", "", "", ""), book, 1, 4, 15);
    item(doc("2024-02-06", "sale", "sale", "confirmed", "proforma"), pen, 10, 7, 1000);
    item(doc("2024-02-07", "sale", "sale", "draft", "invoice"), pen, 10, 7, 1000);
    item(doc("2024-02-07", "sale", "sale", "cancelled", "invoice"), pen, 10, 7, 1000);
    item(doc("2024-02-08", "purchase", "purchase", "confirmed", "invoice"), pen, 100, 7, 5000);
    item(doc("2024-02-10", "sale", "sale", "confirmed", "invoice"), gone, 1, 2, 9);
    // March: the last day, with a cost of 6.5.
    auto d9 = doc("2024-03-31", "sale", "sale", "confirmed", "invoice");
    item(d9, book, 1, 4, 12);
    item(d9, ink, 0.5, 5, 6);
    c.exec("PRAGMA foreign_keys = OFF");
    c.run("DELETE FROM products WHERE id = ?1", gone);

    auto category = [&](std::string_view table, std::string_view name) {
      return c.insert("INSERT INTO " + std::string(table) + " (name) VALUES (?1)", name);
    };
    auto rent = category("expense_categories", "اجاره");
    auto power = category("expense_categories", "برق");
    auto interest = category("income_categories", "سود بانکی");
    auto spend = [&](std::string_view date, std::int64_t cat, std::int64_t total, std::string_view status) {
      c.run(
          "INSERT INTO expenses (expense_date, category_id, amount, total_amount, payment_status) VALUES (?1, ?2, ?3, "
          "?3, ?4)",
          date, cat, total, status);
    };
    auto earn = [&](std::string_view date, std::int64_t cat, std::int64_t total, std::string_view status) {
      c.run(
          "INSERT INTO incomes (income_date, category_id, amount, total_amount, payment_status) VALUES (?1, ?2, ?3, ?3, "
          "?4)",
          date, cat, total, status);
    };
    spend("2024-01-15", rent, 300, "paid");
    spend("2024-02-15", power, 100, " cancelled ");
    spend("2024-02-16", power, 100, "Cancelled");
    spend("2024-03-01", rent, 200, "pending");
    spend("2024-01-01", 999, 7777, "paid");  // its category is gone
    earn("2024-02-20", interest, 100, "pending");
    earn("2024-01-25", interest, 50, "cancelled");
    c.exec("PRAGMA foreign_keys = ON");
  }

  json report(json filters = json::object()) { return t.ok("get_profit_loss_report", {{"filters", filters}}); }
  static json month(std::string_view m, int net_revenue, int cogs, int opex, int other) {
    int gross = net_revenue - cogs;
    return {{"month", m},
            {"net_revenue", net_revenue},
            {"cogs", cogs},
            {"gross_profit", gross},
            {"operating_expenses", opex},
            {"other_income", other},
            {"net_profit", gross + other - opex}};
  }
  static json product(std::int64_t id, std::string_view code, std::string_view name, double qty, int revenue,
                      int cost) {
    int profit = revenue - cost;
    return {{"product_id", id},   {"code", code},
            {"name", name},       {"quantity", qty},
            {"revenue", revenue}, {"cost", cost},
            {"profit", profit},   {"margin_percent", revenue ? static_cast<double>(profit) / revenue * 100 : 0.0}};
  }
  static json category(std::string_view kind, std::string_view name, int total) {
    return {{"kind", kind}, {"category", name}, {"total", total}};
  }

  TestApp t;
  std::int64_t pen = 0, book = 0, gone = 0, ink = 0;
};

TEST_F(ProfitLoss, TheWholePeriodMatchesTheFiguresWorkedOutByHand) {
  json r = report();
  EXPECT_EQ(r["monthly"], json::array({month("2024-01", 40, 19 - 4, 300, 0), month("2024-02", 24, 6, 100, 100),
                                       month("2024-03", 18, 7, 200, 0)}));
  EXPECT_EQ(r["summary"], json({{"revenue", 92},
                                {"sales_returns", 10},
                                {"net_revenue", 82},
                                {"cogs", 28},
                                {"gross_profit", 54},
                                {"operating_expenses", 600},
                                {"other_income", 100},
                                {"net_profit", -446}}));
  EXPECT_EQ(r["categories"], json::array({category("expense", "اجاره", 500), category("expense", "برق", 100),
                                          category("income", "سود بانکی", 100)}));
  // By profit before rounding: 31, 13, then 3.5 (whose cost 2.5 rounds to 3).
  EXPECT_EQ(r["products"], json::array({product(book, "B2", "دفتر", 4, 47, 16), product(pen, "A1", "قلم", 1, 20, 7),
                                        product(ink, "D4", "جوهر", 0.5, 6, 3)}));
  // The page gets the fields in their declared order.
  std::string text = t.call("get_profit_loss_report", {{"filters", json::object()}}).text;
  EXPECT_EQ(text.find("{\"summary\":{\"revenue\":92,\"sales_returns\":10,"), 0u) << text;
  EXPECT_NE(text.find("\"quantity\":4.0,"), std::string::npos) << text;

  // The server answers the same report, for filters under their key or as
  // the whole payload.
  EXPECT_EQ(remote(t.app, "get_profit_loss_report", {{"filters", json::object()}}).value(), r);
  EXPECT_EQ(remote(t.app, "get_profit_loss_report", {{"to_date", " 2024-03-31 "}}).value(), r);
}

TEST_F(ProfitLoss, BoundsAreTrimmedInclusiveAndComparedAsText) {
  // A seven-character upper bound stops before that month's first day; as a
  // lower bound it takes the whole month.
  json feb = report({{"from_date", "2024-02"}, {"to_date", " 2024-03 "}});
  EXPECT_EQ(feb["monthly"], json::array({month("2024-02", 24, 6, 100, 100)}));
  EXPECT_EQ(feb["categories"], json::array({category("expense", "برق", 100), category("income", "سود بانکی", 100)}));
  EXPECT_EQ(feb["products"], json::array({product(book, "B2", "دفتر", 1, 15, 4)}));

  // One day holding only the return: negative figures, its cost of -3.5
  // rounded away from zero.
  json day = report(json::array({"2024-01-20", "2024-01-20"}));
  EXPECT_EQ(day["monthly"], json::array({month("2024-01", -10, -4, 0, 0)}));
  EXPECT_EQ(day["summary"]["revenue"], 0);
  EXPECT_EQ(day["summary"]["sales_returns"], 10);
  EXPECT_EQ(day["products"], json::array({product(pen, "A1", "قلم", -0.5, -10, -4)}));
  EXPECT_EQ(day["products"][0]["margin_percent"], 60.0);

  EXPECT_EQ(report({{"from_date", "  "}, {"to_date", ""}}), report());
  json none = report({{"from_date", "2030-01-01"}});
  EXPECT_EQ(none["monthly"], json::array());
  EXPECT_EQ(none["categories"], json::array());
  EXPECT_EQ(none["products"], json::array());
  EXPECT_EQ(none["summary"]["net_profit"], 0);
}

TEST_F(ProfitLoss, AProductSoldAndReturnedInFullIsLeftOutAndOneGivenAwayKept) {
  {
    auto g = t.db();
    auto& c = g.conn();
    auto s = c.insert("INSERT INTO documents (date, type) VALUES ('2024-04-01', 'sale')");
    auto ret = c.insert(
        "INSERT INTO documents (date, type, document_type) VALUES ('2024-04-02', 'return_sale', 'return_sale')");
    c.run(
        "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, 2, 3, 40)",
        s, ink);
    c.run(
        "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, 2, 3, 40)",
        ret, ink);
    c.run(
        "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, 3, 0, 0)",
        s, pen);
  }
  json april = report({{"from_date", "2024-04"}});
  EXPECT_EQ(april["products"], json::array({product(pen, "A1", "قلم", 3, 0, 0)}));
  EXPECT_EQ(april["products"][0]["margin_percent"], 0.0);
}

// Which documents count is decided on their stored texts as SQL's TRIM,
// NULLIF and COALESCE would decide it: only spaces are trimmed, a blank or
// missing value takes its default, the type falls back to the older column,
// and the words are compared exactly. Each document's one line has its own
// power of two, so the revenue and returns show which ones counted.
TEST_F(ProfitLoss, DocumentsCountByTheirStoredTextsAsTheRuleReadsThem) {
  struct Case {
    std::optional<std::string> document_type, type, status, kind;
    const char* counts;  // "sale", "return" or nothing
  };
  const std::optional<std::string> none;
  const Case cases[] = {
      {none, none, none, none, "sale"},
      {"", "  ", "", "", "sale"},
      {"  ", "return_sale", none, none, "return"},
      {none, " return_sale", "confirmed", "invoice", "return"},
      {"sale", "return_sale", none, none, "sale"},
      {"\tsale", "sale", none, none, nullptr},
      {"Sale", none, none, none, nullptr},
      {"purchase", "sale", none, none, nullptr},
      {"sale", none, " confirmed ", none, "sale"},
      {"sale", none, "Confirmed", none, nullptr},
      {"sale", none, "confirmed\n", none, nullptr},
      {"sale", none, "draft", none, nullptr},
      {"sale", none, none, " proforma ", nullptr},
      {"sale", none, none, "PROFORMA", "sale"},
      {"sale", none, none, "\tproforma", "sale"},
      {"5", none, none, none, nullptr},
  };
  std::int64_t sold = 0, returned = 0, line = 1;
  {
    auto g = t.db();
    auto& c = g.conn();
    for (const auto& k : cases) {
      auto d = c.insert(
          // The older type column holds no NULL: none there is stored blank.
          "INSERT INTO documents (date, document_type, type, status, invoice_kind) VALUES ('2027-03-03', ?1, "
          "COALESCE(?2, ''), ?3, ?4)",
          k.document_type, k.type, k.status, k.kind);
      c.run(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, 1, 0, ?3)",
          d, pen, line);
      if (k.counts) (std::string_view(k.counts) == "sale" ? sold : returned) += line;
      line *= 2;
    }
    // A number stored as the type is read as its digits, as TRIM reads it.
    c.run("UPDATE documents SET document_type = 5 WHERE document_type = '5'");
  }
  json march = report({{"from_date", "2027-03-01"}});
  EXPECT_EQ(march["summary"]["revenue"], sold);
  EXPECT_EQ(march["summary"]["sales_returns"], returned);
}

// Incomes and expenses are summed by the day their date's first ten
// characters name (a time after it counts for that day), by their month in
// both calendars and by category; a record of 0 still names its category
// and month, and the status is read trimmed (none is paid).
TEST_F(ProfitLoss, IncomesAndExpensesAreSummedByTheirDayAndCategory) {
  {
    auto g = t.db();
    auto& c = g.conn();
    auto rent = c.insert("INSERT INTO expense_categories (name) VALUES ('کرایه')");
    auto gift = c.insert("INSERT INTO income_categories (name) VALUES ('هدیه')");
    auto spend = [&](std::string_view date, std::optional<std::int64_t> total, std::optional<std::string> status) {
      c.run(
          "INSERT INTO expenses (expense_date, category_id, amount, total_amount, payment_status) VALUES (?1, ?2, 1, "
          "?3, ?4)",
          date, rent, total, status);
    };
    spend("2028-05-10 09:30", 40, "paid");
    spend("2028-05-10", 2, std::nullopt);
    spend("2028-05-11T23:59:59", 100, "  cancelled  ");
    spend("2028-05-31 23:00", 7, "");
    c.run("INSERT INTO incomes (income_date, category_id, amount, total_amount) VALUES ('2028-06-02', ?1, 1, 0)", gift);
  }
  json r = report({{"from_date", "2028"}});
  EXPECT_EQ(r["monthly"], json::array({month("2028-05", 0, 0, 49, 0), month("2028-06", 0, 0, 0, 0)}));
  EXPECT_EQ(r["categories"], json::array({category("expense", "کرایه", 49), category("income", "هدیه", 0)}));
  // 31 May falls in the Persian month that began on 21 May (1407/03); the
  // days before it in the one before.
  std::vector<std::pair<std::string, std::int64_t>> persian;
  for (const auto& m : r["persian_monthly"])
    persian.emplace_back(m["persian_month"].get<std::string>(), m["operating_expenses"].get<std::int64_t>());
  EXPECT_EQ(persian, (std::vector<std::pair<std::string, std::int64_t>>{{"1407/02", 42}, {"1407/03", 7}}));
}

// The lines an import brought without a cost are counted for the period,
// as the import marks its documents: only counted sales, only lines of no
// cost, only documents with an import row; a line the user entered at no
// cost is no imported one.
TEST_F(ProfitLoss, ImportedSaleLinesWithoutCostAreCountedForThePeriod) {
  EXPECT_EQ(report()["imported_lines_without_cost"], 0);
  {
    auto g = t.db();
    auto& c = g.conn();
    auto doc = [&](std::string_view date, std::string_view type, std::string_view status, std::string_view kind,
                   bool imported) {
      auto id = c.insert(
          "INSERT INTO documents (date, type, document_type, status, invoice_kind) VALUES (?1, ?2, ?2, "
          "?3, ?4)",
          date, type, status, kind);
      if (imported)
        c.run(
            "INSERT INTO import_meta (source_kind, legacy_table, legacy_id, local_table, local_id) VALUES "
            "('qx_invoice_sql_v1', 'invoices', ?1, 'documents', ?1)",
            id);
      return id;
    };
    auto item = [&](std::int64_t d, std::optional<std::int64_t> unit_cost) {
      c.run(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, 1, "
          "?3, 50)",
          d, pen, unit_cost);
    };
    auto may = doc("2024-05-03", "sale", "confirmed", "invoice", true);
    item(may, 0);
    item(may, std::nullopt);
    item(may, 9);  // a cost given later is a cost
    item(doc("2024-06-01", "sale", "", "", true), 0);
    item(doc("2024-05-04", "sale", "draft", "invoice", true), 0);
    item(doc("2024-05-05", "sale", "confirmed", "proforma", true), 0);
    item(doc("2024-05-06", "return_sale", "confirmed", "invoice", true), 0);
    item(doc("2024-05-07", "purchase", "confirmed", "invoice", true), 0);
    item(doc("2024-05-08", "sale", "confirmed", "invoice", false), 0);
    // An import row of another table under the same id marks no document.
    auto other = doc("2024-05-09", "sale", "confirmed", "invoice", false);
    item(other, 0);
    c.run(
        "INSERT INTO import_meta (source_kind, legacy_table, legacy_id, local_table, local_id) VALUES "
        "('qx_invoice_sql_v1', 'customers', 'k', 'contacts', ?1)",
        other);
  }
  struct Case {
    json filters;
    int lines;
  } cases[] = {
      {json::object(), 3},
      {{{"from_date", "2024-05"}, {"to_date", "2024-05-31"}}, 2},
      {{{"from_date", "2024-06-01"}}, 1},
      {{{"to_date", "2024-04-30"}}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report(c.filters)["imported_lines_without_cost"], c.lines) << c.filters.dump();
    EXPECT_EQ(remote(t.app, "get_profit_loss_report", {{"filters", c.filters}}).value()["imported_lines_without_cost"],
              c.lines)
        << c.filters.dump();
  }
}

TEST_F(ProfitLoss, CostsBeyondTheRangeSaturateAndSumsThatOverflowAreRefused) {
  const auto max = std::numeric_limits<std::int64_t>::max(), min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    double cost;
    std::int64_t rounded;
  };
  const Case cases[] = {{10.5, 11},     {-10.5, -11},  {2.4999, 2},       {0x1p63, max},   {1e300, max},
                        {-0x1p63, min}, {-1e300, min}, {std::nan(""), 0}, {INFINITY, max}, {-INFINITY, min}};
  for (const auto& c : cases) EXPECT_EQ(pl::round_cost(c.cost), c.rounded) << c.cost;

  // Each month's sum fits; their total does not.
  {
    auto g = t.db();
    auto cat = g->insert("INSERT INTO income_categories (name) VALUES ('بزرگ')");
    for (std::string_view date : {"2025-01-01", "2025-02-01"})
      g->run("INSERT INTO incomes (income_date, category_id, amount, total_amount) VALUES (?1, ?2, ?3, ?3)", date, cat,
             std::int64_t{1} << 62);
  }
  EXPECT_EQ(t.fails("get_profit_loss_report", {{"filters", {{"from_date", "2025"}}}}),
            std::string(pl::texts::amounts_too_large));
  // A huge real cost saturates at the limit; one more unit of cost in the
  // next month takes the total past it.
  {
    auto g = t.db();
    auto jan = g->insert("INSERT INTO documents (date, type) VALUES ('2026-01-01', 'sale')");
    auto feb = g->insert("INSERT INTO documents (date, type) VALUES ('2026-02-01', 'sale')");
    std::string_view sql =
        "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, ?3, 1, 5)";
    g->run(sql, jan, pen, 1e300);
    g->run(sql, feb, book, 1.0);
  }
  EXPECT_EQ(t.fails("get_profit_loss_report", {{"filters", {{"from_date", "2026"}}}}),
            std::string(pl::texts::amounts_too_large));
}

TEST_F(ProfitLoss, ARealLineTotalFailsTheReportWithTheReadersText) {
  {
    auto g = t.db();
    g->run("UPDATE document_items SET line_total = 2.5 WHERE product_id = ?1", ink);
  }
  EXPECT_NE(
      t.fails("get_profit_loss_report", {{"filters", json::object()}}).find("Invalid column type Real at index: 1"),
      std::string::npos);
}

}  // namespace
}  // namespace orv::test
