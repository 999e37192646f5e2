/*
 * Drives the income and expense commands through one TestApp and reads back what they left in its
 * database. A test builds a request with income() or expense(), sends it with add_income() or
 * add_expense(), then compares ledger_rows() and balances() with values made by row() and
 * expect_balances(). SetUp stores the account and category ids that the builders and the
 * expectations share, so these work only after it has run. state() is the wider check, a dump of
 * the tables compared before and after a command that must change nothing.
 */
#pragma once
// An administrator signed in, the file's default cash box and a second (bank)
// account, one income and one expense category, and readers of the ledger
// rows and balances the income and expense commands change.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ledger/ledger.h"
#include "support/admin.h"
#include "support/ledger_invariant.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv::test {

class CashflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sign_in_admin(t);
    {
      auto g = t.db();
      // Asking with no account id yields the default account; the insert runs only when that
      // fails, so the fixture works whether or not the database already has one.
      auto found = ledger::resolve_account_id(g.conn(), std::nullopt);
      cash = found.ok() ? found.value()
                        : g->insert(
                              "INSERT INTO financial_accounts (name, account_type, is_default) VALUES ('صندوق', "
                              "'cash', 1)");
      bank = g->insert("INSERT INTO financial_accounts (name, account_type, is_default) VALUES ('بانک', 'bank', 0)");
    }
    income_category = t.ok("add_income_category", {{"category", {{"name", "فروش خدمات"}}}}).get<std::int64_t>();
    expense_category = t.ok("add_expense_category", {{"category", {{"name", "اجاره"}}}}).get<std::int64_t>();
  }

  json income(std::int64_t amount, json over = json::object()) const {
    json r = {{"income_date", "2024-03-01"}, {"category_id", income_category}, {"amount", amount}};
    // Keys in over replace the defaults or add to them. A null value is sent as JSON null and does
    // not remove the key.
    for (auto it = over.begin(); it != over.end(); ++it) r[it.key()] = it.value();
    return r;
  }
  json expense(std::int64_t amount, json over = json::object()) const {
    // A day later than the income's date, so a row() expected for an expense must pass its date.
    json r = {{"expense_date", "2024-03-02"}, {"category_id", expense_category}, {"amount", amount}};
    for (auto it = over.begin(); it != over.end(); ++it) r[it.key()] = it.value();
    return r;
  }
  std::int64_t add_income(const json& r) { return t.ok("add_income", {{"income", r}}).get<std::int64_t>(); }
  std::int64_t add_expense(const json& r) { return t.ok("add_expense", {{"expense", r}}).get<std::int64_t>(); }

  // Every ledger row as "account amount direction source id date description".
  std::vector<std::string> ledger_rows() {
    auto g = t.db();
    // In SQLite a NULL joined with || makes the whole text NULL, hence the COALESCE on the
    // description. Ordering by id shows rows in the order they were written.
    auto s = g->prepare(
        "SELECT account_id || ' ' || amount || ' ' || direction || ' ' || source_type || ' ' || source_id || ' ' || "
        "entry_date || ' ' || COALESCE(description, '-') FROM account_ledger_entries ORDER BY id");
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
  std::string row(std::int64_t account, std::int64_t amount, std::string_view direction, std::string_view source,
                  std::int64_t id, std::string_view date = "2024-03-01", std::string_view description = "-") {
    // Must match the layout of ledger_rows(): row(2, -350, "out", "expense", 1, "2024-03-02")
    // gives "2 -350 out expense 1 2024-03-02 -".
    return std::to_string(account) + " " + std::to_string(amount) + " " + std::string(direction) + " " +
           std::string(source) + " " + std::to_string(id) + " " + std::string(date) + " " + std::string(description);
  }
  std::map<std::int64_t, std::int64_t> balances() {
    auto g = t.db();
    return account_balances(g.conn());
  }
  std::map<std::int64_t, std::int64_t> expect_balances(std::int64_t in_cash, std::int64_t in_bank) {
    // Both accounts are listed even at 0, because the maps are compared whole.
    return {{cash, in_cash}, {bank, in_bank}};
  }
  std::string text_of(const std::string& sql) {
    auto g = t.db();
    return g->one_text(sql).value_or("<none>");
  }
  // Every row an income or expense command may touch.
  std::string state() {
    auto g = t.db();
    return dump_tables(g.conn(), {"incomes", "expenses", "income_categories", "expense_categories",
                                  "account_ledger_entries", "financial_accounts"});
  }

  TestApp t;
  std::int64_t cash = 0, bank = 0, income_category = 0, expense_category = 0;
};

}  // namespace orv::test
