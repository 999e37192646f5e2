// The ledger of a money account with the names derived from the record behind
// each row, and the total of the active accounts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "commands/ledger/ledger.h"
#include "commands/money/money_rows.h"
#include "support/admin.h"
#include "support/test_app.h"
#include "table/command.h"

namespace orv {
namespace {

using test::money::Doc;
using test::money::Manual;
using test::money::Pay;

class AccountLedgerList : public ::testing::Test {
 protected:
  AccountLedgerList() {
    test::sign_in_admin(t);
    auto g = t.db();
    g->exec("DELETE FROM financial_accounts");
    test::money::MoneyRows w(g.conn());
    main = w.account("صندوق");
    bank = w.account("بانک ملت");
    ledger::add_account_ledger_entry(g.conn(), {.account_id = main,
                                                .entry_date = "2024-01-01",
                                                .amount = 10000,
                                                .direction = ledger::in,
                                                .source_type = ledger::source::opening,
                                                .description = "موجودی اولیه"})
        .take();
    customer = w.contact("آرش");
    std::int64_t f12 = w.document({.contact = customer, .payable = 900, .invoice_number = "F-12"});
    std::int64_t f15 = w.document({.contact = customer, .payable = 900, .invoice_number = "F-15"});
    receipt = w.manual({.contact = customer,
                        .amount = 600,
                        .remaining = 0,
                        .date = "2024-03-05",
                        .status = "settled",
                        .account = main});
    for (auto [doc, amount] : {std::pair{f12, 200}, std::pair{f15, 300}, std::pair{f12, 100}})
      w.payment({.document = doc, .amount = amount, .date = "2024-03-05", .manual_payment = receipt});
    paid = w.payment({.document = f15, .amount = 50, .date = "2024-03-05", .account = main});
    debt = w.debt({.contact_name = "همسایه", .amount = 400, .remaining = 400, .issue_date = "2024-03-05"});
    w.debt_entry(debt, ledger::source::manual_debt_opening, ledger::out, main, 400, "2024-03-05");
    std::int64_t category = g->insert("INSERT INTO income_categories (name) VALUES ('سود بانکی')");
    income = g->insert(
        "INSERT INTO incomes (category_id, amount, income_date, account_id) VALUES (?1, 70, '2024-03-06', ?2)",
        category, main);
    ledger::add_account_ledger_entry(g.conn(), {.account_id = main,
                                                .entry_date = "2024-03-06",
                                                .amount = 70,
                                                .direction = ledger::in,
                                                .source_type = ledger::source::income,
                                                .source_id = income})
        .take();
  }

  test::TestApp t;
  std::int64_t main = 0, bank = 0, customer = 0, receipt = 0, paid = 0, debt = 0, income = 0;
};

TEST_F(AccountLedgerList, NamesWhoEachRowCameFromNewestFirst) {
  t.ok("transfer_between_accounts", {{"transfer",
                                      {{"source_account_id", main},
                                       {"destination_account_id", bank},
                                       {"amount", 300},
                                       {"transfer_date", "2024-03-06"}}}});
  json rows = t.ok("get_account_ledger", {{"accountId", main}});
  // [source_type, amount, counterparty name, linked invoices], newest first
  // and, on one day, the latest row first.
  std::vector<std::tuple<std::string, std::int64_t, json, json>> got;
  for (const auto& r : rows)
    got.emplace_back(r["source_type"], r["amount"], r["counterparty_account_name"], r["linked_invoice_numbers"]);
  std::vector<std::tuple<std::string, std::int64_t, json, json>> want{
      {"transfer", -300, "بانک ملت", nullptr},          {"income", 70, "سود بانکی", nullptr},
      {"manual_debt_opening", -400, "همسایه", nullptr}, {"document_payment", 50, "آرش", nullptr},
      {"manual_payment", 600, "آرش", "F-12,F-15"},      {"opening", 10000, nullptr, nullptr}};
  EXPECT_EQ(got, want);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].size(), 12u);

  json other = t.ok("get_account_ledger", {{"accountId", bank}});
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0]["amount"], 300);
  EXPECT_EQ(other[0]["counterparty_account_name"], "صندوق");
}

TEST_F(AccountLedgerList, RefusesAnAccountThatIsGoneOrInactive) {
  {
    auto g = t.db();
    g->run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", bank);
  }
  EXPECT_EQ(t.fails("get_account_ledger", {{"accountId", bank}}), "حساب یافت نشد");
  EXPECT_EQ(t.fails("get_account_ledger", {{"accountId", 9999}}), "حساب یافت نشد");
  auto bad = test::remote(t.app, "get_account_ledger", {{"accountId", main}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("Invalid param (account_id): ", 0), 0u) << bad.error();
  auto ok = test::remote(t.app, "get_account_ledger", {{"account_id", main}});
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok.value().size(), 5u);
}

TEST_F(AccountLedgerList, SummaryTotalsTheActiveAccounts) {
  // main: 10000 + 600 + 50 - 400 + 70 = 10320; bank 0.
  EXPECT_EQ(t.ok("get_accounts_summary"), json::array({10320, 2}));
  {
    auto g = t.db();
    g->run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", main);
  }
  EXPECT_EQ(t.ok("get_accounts_summary"), json::array({0, 1}));
  test::TestApp bare;
  test::sign_in_admin(bare);
  {
    auto g = bare.db();
    g->exec("DELETE FROM financial_accounts");
  }
  EXPECT_EQ(bare.ok("get_accounts_summary"), json::array({0, 0}));
}

// With the statistics ANALYZE leaves (any tool, or a later PRAGMA optimize,
// may write them), the listing still reads the ledger once and finds each
// linked row through an index: a table of many rows scanned inside the loop
// over the ledger rows makes the listing quadratic.
TEST_F(AccountLedgerList, PlanScansNothingPerRowAfterAnalyze) {
  {
    auto g = t.db();
    db::Tx tx(g.conn());
    // Many documents whose payments came from no manual payment, and a few
    // receipts, each with a linked payment and its ledger row: the shape that
    // makes the manual-payment index look unselective.
    g->run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO documents (type, document_type, invoice_kind, contact_id, date, invoice_number, payable_amount, "
        "status, payment_status) SELECT 'sale', 'sale', 'invoice', ?1, '2024-04-01', 'G-' || i, 100, 'confirmed', "
        "'paid' FROM n",
        customer);
    g->run(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status, account_id) "
        "SELECT id, '2024-04-01', 100, 'cash', 'completed', ?1 FROM documents WHERE invoice_number LIKE 'G-%'",
        main);
    g->run(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "payment_method, status, account_id) SELECT ?1, 'receive_from_customer', 100, 0, '2024-04-02', 'cash', "
        "'settled', ?2 FROM n",
        customer, main);
    g->run(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status, "
        "manual_payment_id) SELECT (SELECT MIN(id) FROM documents) + m.id, '2024-04-02', 100, 'cash', 'completed', "
        "m.id FROM contact_manual_payments m WHERE m.payment_date = '2024-04-02'");
    g->run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "SELECT ?1, payment_date, amount, 'in', 'manual_payment', id FROM contact_manual_payments "
        "WHERE payment_date = '2024-04-02'",
        main);
    g->run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "SELECT ?1, payment_date, payment_amount, 'in', 'document_payment', id FROM document_payments "
        "WHERE manual_payment_id IS NULL AND payment_date = '2024-04-01'",
        main);
    g->run(
        "UPDATE financial_accounts SET balance = (SELECT SUM(amount) FROM account_ledger_entries "
        "WHERE account_id = ?1) WHERE id = ?1",
        main);
    tx.commit();
    g->exec("ANALYZE");
    ASSERT_TRUE(g->exists("SELECT 1 FROM sqlite_stat1 WHERE idx = 'idx_document_payments_manual_payment'"));
  }

  std::vector<std::string> statements;
  {
    // Run under the test's own hold, which the command never ends early, so
    // that its statements run on the traced connection (a listing the page
    // calls may read on a second connection of the same file, whose plans
    // come from the same statistics).
    auto held = t.db();
    sqlite3* raw = held->raw();
    sqlite3_trace_v2(
        raw, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
          auto* st = static_cast<sqlite3_stmt*>(p);
          if (char* sql = sqlite3_expanded_sql(st)) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
            sqlite3_free(sql);
          }
          return 0;
        },
        &statements);
    Invoke inv;
    inv.name = "get_account_ledger";
    inv.args = {{"accountId", main}};
    auto reply = find_command(inv.name)->run_local(t.app, inv, &held);
    sqlite3_trace_v2(raw, 0, nullptr, nullptr);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_GT(json::parse(reply.value()).size(), 3000u);
  }

  // Each alias of the statement names its table; a scan inside the loop is a
  // fault wherever the table holds more than a handful of rows.
  auto g = t.db();
  int listings = 0;
  const std::regex alias(R"((?:FROM|JOIN)\s+(\w+)\s+(\w+))");
  for (const auto& sql : statements) {
    if (sql.find("FROM account_ledger_entries e") == std::string::npos) continue;
    ++listings;
    std::map<std::string, std::string> table_of;
    for (std::sregex_iterator m(sql.begin(), sql.end(), alias), end; m != end; ++m) table_of[(*m)[2]] = (*m)[1];
    auto plan = g->prepare("EXPLAIN QUERY PLAN " + sql);
    std::vector<std::string> scans;
    while (plan.step()) {
      std::string detail = plan.text(3);
      if (detail.rfind("SCAN ", 0) != 0) continue;
      std::string name = detail.substr(5, detail.find(' ', 5) - 5);
      if (name == "e") continue;  // the ledger itself, read once in the outer loop
      ASSERT_TRUE(table_of.count(name)) << detail;
      if (g->one_i64("SELECT COUNT(*) FROM " + table_of[name]).value_or(0) > 100) scans.push_back(detail);
    }
    EXPECT_TRUE(scans.empty()) << sql << "\n" << ::testing::PrintToString(scans);
  }
  EXPECT_EQ(listings, 1);
}

}  // namespace
}  // namespace orv
