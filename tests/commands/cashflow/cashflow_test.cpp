// Incomes and expenses and the money they move: a hand-worked walk over two
// accounts, the canonical statuses and methods, the refusals that leave
// everything as it was, and a delete that fails half way.
#include <gtest/gtest.h>

#include "commands/cashflow/cashflow.h"
#include "commands/cashflow/cashflow_fixture.h"

namespace orv::test {
namespace {

namespace ct = cashflow::texts;

// The steps share one database and build on each other, so their order matters: each expected
// balance is the one before plus the movement just made. Ledger amounts carry their sign, positive
// for "in" and negative for "out".
TEST_F(CashflowTest, EachStepLeavesTheLedgerRowsAndBalancesWorkedOutByHand) {
  ASSERT_EQ(balances(), expect_balances(0, 0));

  // A total below the amount is raised to it; no account given: the default.
  std::int64_t i1 = add_income(income(1000, {{"income_date", " 2024-03-01 "}, {"total_amount", 900}}));
  // The row holds 1000, not the 900 sent as total, and its date has lost the blanks around it.
  EXPECT_EQ(ledger_rows(), (std::vector<std::string>{row(cash, 1000, "in", "income", i1)}));
  EXPECT_EQ(balances(), expect_balances(1000, 0));

  // An expense paid from the bank, its total above its amount.
  std::int64_t e1 =
      add_expense(expense(300, {{"total_amount", 350}, {"account_id", bank}, {"description", " اجاره اسفند "}}));
  // The ledger takes the total of 350, not the amount of 300, and negates it because money leaves.
  // The description reaches the row trimmed.
  EXPECT_EQ(ledger_rows(),
            (std::vector<std::string>{row(cash, 1000, "in", "income", i1),
                                      row(bank, -350, "out", "expense", e1, "2024-03-02", "اجاره اسفند")}));
  // The bank goes below zero; an expense larger than the balance of its account is accepted.
  EXPECT_EQ(balances(), expect_balances(1000, -350));

  // Pending: no money moves, the account given stays on the record.
  std::int64_t i2 = add_income(income(500, {{"payment_status", "در انتظار"}, {"account_id", bank}}));
  EXPECT_EQ(ledger_rows().size(), 2u);
  EXPECT_EQ(balances(), expect_balances(1000, -350));

  // New amount and account: the cash row goes, a bank row comes.
  auto update_income = [&](std::int64_t id, json r) {
    // An update without a number is refused, so the stored one is read back and sent along. r is
    // taken by value, which leaves the caller's record as it was.
    r["income_number"] = text_of("SELECT income_number FROM incomes WHERE id = " + std::to_string(id));
    t.ok("update_income", {{"id", id}, {"income", r}});
  };
  update_income(i1, income(1200, {{"account_id", bank}}));
  // The income's row now comes after the expense's although the income was added first: the update
  // wrote a new row with a higher id and did not edit the old one.
  EXPECT_EQ(ledger_rows(), (std::vector<std::string>{row(bank, -350, "out", "expense", e1, "2024-03-02", "اجاره اسفند"),
                                                     row(bank, 1200, "in", "income", i1)}));
  // Cash is 1000 - 1000 = 0 and bank is -350 + 1200 = 850.
  EXPECT_EQ(balances(), expect_balances(0, 850));

  // Cancelled: the row goes and the balance comes back.
  update_income(i1, income(1200, {{"account_id", bank}, {"payment_status", "لغو"}}));
  EXPECT_EQ(ledger_rows().size(), 1u);
  // 850 - 1200 = -350, which leaves the expense alone in the bank.
  EXPECT_EQ(balances(), expect_balances(0, -350));
  // The record still names the bank although no ledger row belongs to it any more.
  EXPECT_EQ(text_of("SELECT payment_status || ' ' || account_id FROM incomes WHERE id = " + std::to_string(i1)),
            "cancelled " + std::to_string(bank));

  // Received again, with no account: a new row on the default account.
  update_income(i1, income(1200));
  // The request names neither status nor account, and the update does not fall back on the stored
  // "cancelled" and bank: it takes the same defaults as a new income.
  EXPECT_EQ(balances(), expect_balances(1200, -350));

  // The expense turns to cheque: its row goes.
  json e = expense(300, {{"total_amount", 350}, {"account_id", bank}, {"payment_method", "چک"}});
  // No WHERE is needed while the table holds a single expense.
  e["expense_number"] = text_of("SELECT expense_number FROM expenses");
  t.ok("update_expense", {{"id", e1}, {"expense", e}});
  // -350 + 350 = 0 in the bank; cash is untouched.
  EXPECT_EQ(balances(), expect_balances(1200, 0));
  EXPECT_EQ(text_of("SELECT payment_method || ' ' || account_id FROM expenses"), "cheque " + std::to_string(bank));

  // The pending income is received into the bank.
  update_income(i2, income(500, {{"account_id", bank}}));
  // The row of i1 comes first because it was written again before i2 got its first one.
  EXPECT_EQ(ledger_rows(),
            (std::vector<std::string>{row(cash, 1200, "in", "income", i1), row(bank, 500, "in", "income", i2)}));
  EXPECT_EQ(balances(), expect_balances(1200, 500));

  // The list carries the account that each record's money moved.
  json list = t.ok("get_incomes");
  // Both incomes carry the date 2024-03-01, so the order between them is decided by the id, the
  // later one first.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], i2);
  EXPECT_EQ(list[0]["account_id"], bank);
  // The last update of i1 gave no account, yet the list answers the cash box that its money went
  // to.
  EXPECT_EQ(list[1]["account_id"], cash);

  t.ok("delete_income", {{"id", i1}});
  // The expense has had no ledger row since it turned to cheque, so only its record goes and the
  // bank stays at 500.
  t.ok("delete_expense", {{"id", e1}});
  EXPECT_EQ(ledger_rows(), (std::vector<std::string>{row(bank, 500, "in", "income", i2)}));
  EXPECT_EQ(balances(), expect_balances(0, 500));
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM incomes"), "1");
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM expenses"), "0");

  json health = t.ok("check_accounting_health");
  // The whole report is printed on failure, since the count alone would not tell which check
  // complained.
  EXPECT_EQ(health["errors"], 0) << health.dump();
}

// Each case adds one record of 10 and looks at two things: the status and method as stored, and
// whether a ledger row was written for it.
TEST_F(CashflowTest, StatusesAndMethodsAreStoredInTheirCanonicalForm) {
  struct Case {
    bool is_income;
    // Kept as json so that a case can send null, which is treated like a field that was not given.
    json status, method;
    std::string_view stored;  // "status method"
    // Whether money moves: false for pending, cancelled and cheque, true for the other cases,
    // credit included.
    bool moves;
  };
  // A status that is not recognised is not refused but becomes the settled one. "Cancelled" with a
  // capital is stored as "received" because case matters, and "received" on an expense becomes
  // "paid". Blanks around a known word are dropped before it is matched.
  const Case cases[] = {
      {true, nullptr, nullptr, "received cash", true},      {true, "paid", nullptr, "received cash", true},
      {true, "Cancelled", nullptr, "received cash", true},  {true, "", "card", "received card", true},
      {true, " لغو ", nullptr, "cancelled cash", false},    {true, "cancelled", nullptr, "cancelled cash", false},
      {true, "pending", nullptr, "pending cash", false},    {true, "در انتظار", nullptr, "pending cash", false},
      {true, nullptr, "چک", "received cheque", false},      {true, nullptr, "credit", "received credit", true},
      {false, nullptr, nullptr, "paid cash", true},         {false, "received", "other", "paid other", true},
      {false, "در انتظار", nullptr, "pending cash", false}, {false, nullptr, "چک", "paid cheque", false},
  };
  for (const auto& c : cases) {
    json over = {{"payment_status", c.status}, {"payment_method", c.method}};
    std::int64_t id = c.is_income ? add_income(income(10, over)) : add_expense(expense(10, over));
    const std::string table = c.is_income ? "incomes" : "expenses";
    const std::string source = c.is_income ? "income" : "expense";
    SCOPED_TRACE(table + " " + c.status.dump() + " " + c.method.dump());
    // The records of earlier cases stay in the table, so the query goes by id.
    EXPECT_EQ(
        text_of("SELECT payment_status || ' ' || payment_method FROM " + table + " WHERE id = " + std::to_string(id)),
        c.stored);
    // An income and an expense can have the same id, so the source type is needed to tell their
    // rows apart.
    EXPECT_EQ(text_of("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = '" + source +
                      "' AND source_id = " + std::to_string(id)),
              c.moves ? "1" : "0");
  }
}

TEST_F(CashflowTest, TextsAreStoredTrimmedAndANumberIsTakenWhenNoneIsGiven) {
  // The tax of 3 is stored beside the amount and not added to it: with no total given, the total
  // is the amount, 10.
  std::int64_t given = add_income(income(
      10,
      {{"income_number", "  دستی-7  "}, {"customer_phone", "0912"}, {"reference_number", "   "}, {"tax_amount", 3}}));
  std::int64_t blank = add_income(income(10, {{"income_number", "  "}}));
  std::int64_t none = add_expense(expense(10));
  // The blank reference number is stored as NULL, which without COALESCE would turn the whole
  // joined text into NULL.
  EXPECT_EQ(text_of("SELECT income_number || '|' || customer_phone || '|' || COALESCE(reference_number, 'NULL') || '|' "
                    "|| tax_amount || '|' || total_amount FROM incomes WHERE id = " +
                    std::to_string(given)),
            "دستی-7|0912|NULL|3|10");
  // A blank number counts as none given. The hand-written number of the first income lacks the
  // INC- prefix, so the counter still starts at 1.
  EXPECT_EQ(text_of("SELECT income_number FROM incomes WHERE id = " + std::to_string(blank)), "INC-000001");
  // Expenses count on their own, and a tax that is not given is stored as 0.
  EXPECT_EQ(text_of("SELECT expense_number || ' ' || tax_amount FROM expenses WHERE id = " + std::to_string(none)),
            "EXP-000001 0");
}

TEST_F(CashflowTest, RefusalsAnswerTheirTextsAndChangeNothing) {
  // The record that the update cases aim at and the duplicate number collides with.
  std::int64_t received = add_income(income(700, {{"income_number", "INC-000009"}, {"account_id", bank}}));
  std::int64_t inactive = 0;
  {
    auto g = t.db();
    inactive = g->insert("INSERT INTO financial_accounts (name, account_type, is_active) VALUES ('بسته', 'bank', 0)");
  }
  // Complete except that its number is taken. As an add it fails on the number; as an update of id
  // 999 it fails because there is no such income.
  json numbered = income(800, {{"income_number", "INC-000009"}});
  struct Case {
    std::string_view name;
    std::string_view command;
    json args;
    std::string text;
  };
  // Some cases also fix the order of the checks. An update lacking both date and number answers
  // with the date. A blank expense number is reported for id 1 although no expense exists, so it
  // is checked before the record is looked up. The missing account is sent with a pending expense,
  // which moves no money, and there the answer is the broken reference, not the ledger's text for
  // an account it cannot use.
  const Case cases[] = {
      {"blank income date",
       "add_income",
       {{"income", income(5, {{"income_date", "  "}})}},
       std::string(ct::income_date_required)},
      {"blank expense date",
       "add_expense",
       {{"expense", expense(5, {{"expense_date", ""}})}},
       std::string(ct::expense_date_required)},
      {"zero amount", "add_expense", {{"expense", expense(0)}}, std::string(ct::amount_not_positive)},
      {"negative amount", "add_income", {{"income", income(-5)}}, std::string(ct::amount_not_positive)},
      {"update without number",
       "update_income",
       {{"id", received}, {"income", income(5)}},
       std::string(ct::income_number_required)},
      {"update with a blank number",
       "update_expense",
       {{"id", 1}, {"expense", expense(5, {{"expense_number", " "}})}},
       std::string(ct::expense_number_required)},
      {"update without date or number",
       "update_income",
       {{"id", received}, {"income", income(5, {{"income_date", " "}})}},
       std::string(ct::income_date_required)},
      {"blank category name",
       "add_income_category",
       {{"category", {{"name", "  "}}}},
       std::string(ct::category_name_required)},
      {"unknown income", "update_income", {{"id", 999}, {"income", numbered}}, std::string(ct::income_not_found)},
      {"unknown expense", "delete_expense", {{"id", 999}}, std::string(ct::expense_not_found)},
      {"unknown income deleted", "delete_income", {{"id", -1}}, std::string(ct::income_not_found)},
      {"inactive account",
       "add_income",
       {{"income", income(5, {{"account_id", inactive}})}},
       std::string(ledger::texts::account_not_found)},
      {"update onto an inactive account",
       "update_income",
       {{"id", received}, {"income", income(900, {{"income_number", "INC-000009"}, {"account_id", inactive}})}},
       std::string(ledger::texts::account_not_found)},
      {"missing account",
       "add_expense",
       {{"expense", expense(5, {{"account_id", 999}, {"payment_status", "pending"}})}},
       std::string(detail::texts::reference_broken)},
      {"missing category",
       "add_income",
       {{"income", income(5, {{"category_id", 999}})}},
       std::string(detail::texts::reference_broken)},
      {"duplicate number", "add_income", {{"income", numbered}}, std::string(detail::texts::income_number_taken)},
      {"duplicate category",
       "add_expense_category",
       {{"category", {{"name", " اجاره "}}}},
       std::string(detail::texts::category_name_taken)},
  };
  // Taken after the inactive account was added, so that setup is part of the state to be kept.
  const std::string before = state();
  const auto money = balances();
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails(std::string(c.command), c.args), c.text) << c.name;
    // Compared after each case and not once at the end, so a failure names the case that wrote
    // something.
    EXPECT_EQ(state(), before) << c.name;
  }
  EXPECT_EQ(balances(), money);

  // The same name is free among the other kind's categories.
  t.ok("add_income_category", {{"category", {{"name", "اجاره"}}}});
}

TEST_F(CashflowTest, WithNoActiveAccountAMovingRecordIsRefusedAndAPendingOneStored) {
  {
    auto g = t.db();
    // Switches off the cash box and the bank alike, so there is no default to fall back on.
    g->run("UPDATE financial_accounts SET is_active = 0");
  }
  EXPECT_EQ(t.fails("add_income", {{"income", income(5)}}), std::string(ledger::texts::no_active_account));
  // The income itself is not kept either: a record whose money cannot be placed is refused whole.
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM incomes"), "0");
  // The bank is inactive here, but a pending income only records the account and moves nothing, so
  // it is accepted.
  add_income(income(5, {{"payment_status", "pending"}, {"account_id", bank}}));
  EXPECT_EQ(text_of("SELECT account_id FROM incomes"), std::to_string(bank));
}

TEST_F(CashflowTest, ADeleteThatFailsKeepsTheRecordItsRowAndItsBalance) {
  std::int64_t id = add_expense(expense(400, {{"account_id", bank}}));
  {
    auto g = t.db();
    // ABORT undoes only the statement that raised it. Whatever the command had already done to the
    // ledger comes back only if the command rolls back as a whole, which is what the dump below
    // checks.
    g->exec("CREATE TRIGGER keep_expenses BEFORE DELETE ON expenses BEGIN SELECT RAISE(ABORT, 'kept'); END");
  }
  const std::string before = state();
  // The trigger's own message reaches the caller unchanged.
  EXPECT_EQ(t.fails("delete_expense", {{"id", id}}), "kept");
  EXPECT_EQ(state(), before);
  EXPECT_EQ(balances(), expect_balances(0, -400));
}

// The newest date comes first and, within one date, the record added last: b from February, then c
// before a, both from 5 January.
TEST_F(CashflowTest, ListsShowRecordsWithTheirCategoryLatestFirst) {
  std::int64_t a = add_income(income(10, {{"income_date", "2024-01-05"}}));
  std::int64_t b = add_income(income(20, {{"income_date", "2024-02-01"}}));
  std::int64_t c = add_income(income(30, {{"income_date", "2024-01-05"}, {"reference_number", "R1"}}));
  {
    // A record whose category is gone stays in its table but out of the list.
    auto g = t.db();
    // Category 77 does not exist, so the insert would be refused with foreign keys enforced. The
    // setting belongs to the connection and must be switched on again for what follows.
    g->exec("PRAGMA foreign_keys = OFF");
    // Its date is the latest of all, so it would stand first if it were listed.
    g->run(
        "INSERT INTO incomes (income_number, income_date, category_id, amount, total_amount, payment_status) "
        "VALUES ('INC-900', '2025-01-01', 77, 5, 5, 'pending')");
    g->exec("PRAGMA foreign_keys = ON");
  }
  json list = t.ok("get_incomes");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], b);
  EXPECT_EQ(list[1]["id"], c);
  EXPECT_EQ(list[2]["id"], a);
  json first = list[1];
  EXPECT_EQ(first["category_name"], "فروش خدمات");
  EXPECT_EQ(first["reference_number"], "R1");
  EXPECT_EQ(first["customer_name"], nullptr);
  EXPECT_EQ(first["account_id"], cash);
  // Searched in the raw text because parsing into json would sort the keys. Position 1, right
  // after the bracket, means that id is written first.
  EXPECT_EQ(t.call("get_incomes").text.find("{\"id\":"), 1u);
  EXPECT_NE(t.call("get_incomes").text.find("\"notes\":null,\"created_at\":"), std::string::npos);
  // With no expenses the reply is an empty array, not null.
  EXPECT_EQ(t.ok("get_expenses"), json::array());

  {
    auto g = t.db();
    // The list needs a text here, so one such row fails the whole list and is not skipped.
    g->run("UPDATE incomes SET income_number = NULL WHERE id = ?1", a);
  }
  EXPECT_EQ(t.fails("get_incomes"), "Invalid column type Null at index: 1, name: income_number");
}

TEST_F(CashflowTest, CategoriesAreListedByNameInByteOrder) {
  // Names are compared by their UTF-8 bytes: "Z" (5A) comes before "a" (61) and "s" (73), and
  // Latin letters before Persian ones. Alef (D8 A7) precedes beh (D8 A8), which puts the fixture's
  // own category fourth.
  for (std::string_view name : {"بیمه", "abc", "Zeta"}) t.ok("add_expense_category", {{"category", {{"name", name}}}});
  t.ok("add_expense_category", {{"category", {{"name", "second"}, {"description", "   "}}}});
  {
    auto g = t.db();
    // Only 0 reads as inactive; NULL and 2 both read as active. An inactive category stays in the
    // list.
    g->run("UPDATE expense_categories SET is_active = 0 WHERE name = 'abc'");
    g->run("UPDATE expense_categories SET is_active = NULL WHERE name = 'Zeta'");
    g->run("UPDATE expense_categories SET is_active = 2 WHERE name = 'بیمه'");
  }
  json list = t.ok("get_expense_categories");
  std::vector<std::string> names;
  for (const auto& c : list) names.push_back(c["name"].get<std::string>() + (c["is_active"] ? "+" : "-"));
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta+", "abc-", "second+", "اجاره+", "بیمه+"}));
  // Index 2 is "second", whose blank description was stored as NULL.
  EXPECT_EQ(list[2]["description"], nullptr);
}

TEST_F(CashflowTest, WritingCommandsAskForASignInBeforeTheirArgumentsAreRead) {
  // Signs the desktop user out again after SetUp.
  session::set_desktop_user(std::nullopt);
  // The empty arguments would fail as well, so getting the sign-in text shows which check comes
  // first.
  EXPECT_EQ(t.fails("add_income", json::object()), "لطفاً ابتدا وارد شوید");
  EXPECT_EQ(t.fails("delete_expense", json::object()), "لطفاً ابتدا وارد شوید");
}

}  // namespace
}  // namespace orv::test
