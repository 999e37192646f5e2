// Transfers between money accounts and their cancellation: one transfer row
// and two ledger rows, written together or not at all.
#include <gtest/gtest.h>

#include "support/admin.h"
#include "support/ledger_invariant.h"
#include "support/test_app.h"

namespace orv {
namespace {

// gtest builds a new fixture for each test, so each one starts with a source account opened at
// 1000 and a destination opened at 200, and the balances expected below are worked out from those
// two figures.
class TransferTest : public ::testing::Test {
 protected:
  TransferTest() {
    test::sign_in_admin(t);
    source = account("مبدأ", 1000);
    destination = account("مقصد", 200);
  }

  // Opens the account through the command, not by SQL, and returns the id that the command replies
  // with.
  std::int64_t account(std::string_view name, std::int64_t opening) {
    return t.ok("add_financial_account", {{"account", {{"name", name}, {"initial_balance", opening}}}})
        .get<std::int64_t>();
  }
  // Amount and date are taken as json so that a case can pass a value of whatever type it needs. A
  // null description leaves the key out of the object altogether, so most tests here also exercise
  // a transfer with no description field.
  static json transfer(std::int64_t from, std::int64_t to, json amount, json date, json description = nullptr) {
    json tr = {
        {"source_account_id", from}, {"destination_account_id", to}, {"amount", amount}, {"transfer_date", date}};
    if (!description.is_null()) tr["description"] = description;
    return tr;
  }
  // MAX over an empty table is NULL, which becomes 0 here. Call it straight after the transfer
  // under test, because the next transfer changes the answer.
  std::int64_t last_transfer() { return t.db()->one_i64("SELECT MAX(id) FROM account_transfers").value_or(0); }
  std::int64_t balance(std::int64_t id) { return test::account_balance(*t.db(), id); }
  // Everything a refused command must leave as it was.
  std::tuple<std::map<std::int64_t, std::int64_t>, std::int64_t, std::int64_t> state() {
    auto g = t.db();
    // COUNT(*) yields a row even on an empty table, so both results are dereferenced without a
    // check. Comparing the tuples covers the balance of each account as well as the number of
    // transfer and ledger rows.
    return {test::account_balances(*g), *g->one_i64("SELECT COUNT(*) FROM account_transfers"),
            *g->one_i64("SELECT COUNT(*) FROM account_ledger_entries")};
  }
  // The two ledger rows of a transfer: account, amount, direction, counterparty, description, date.
  json entries(std::int64_t transfer_id) {
    // Starts as an array because a default json value is null. The cancellation test compares the
    // result for a removed transfer with an empty array, and null would not equal it.
    json out = json::array();
    auto g = t.db();
    // The id order puts the outgoing row first, as the tests expect. Filtering on source_type
    // matters because source_id alone could also match a ledger row that came from something else.
    auto s = g->prepare(
        "SELECT account_id, amount, direction, counterparty_account_id, description, entry_date "
        "FROM account_ledger_entries WHERE source_type = 'transfer' AND source_id = ?1 ORDER BY id");
    s.bind(1, transfer_id);
    while (s.step()) out.push_back({s.i64(0), s.i64(1), s.text(2), s.i64(3), s.text(4), s.text(5)});
    return out;
  }

  test::TestApp t;
  std::int64_t source = 0, destination = 0;
};

TEST_F(TransferTest, MovesTheWholeBalanceWithTwoRows) {
  // The amount equals the opening balance, the largest that may be moved; 1001 is refused in the
  // next test. The date is sent with spaces around it and must be stored without them.
  EXPECT_TRUE(t.ok("transfer_between_accounts", {{"transfer", transfer(source, destination, 1000, "  2024-05-01 ")}})
                  .is_null());
  std::int64_t id = last_transfer();
  {
    // The inner block ends this handle and its statement before entries() and balance() take their
    // own.
    auto g = t.db();
    auto s = g->prepare(
        "SELECT source_account_id, destination_account_id, amount, transfer_date, description "
        "FROM account_transfers WHERE id = ?1");
    s.bind(1, id);
    // Stops the test when the row is missing, since the column reads below need a current row.
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.i64(0), source);
    EXPECT_EQ(s.i64(1), destination);
    EXPECT_EQ(s.i64(2), 1000);
    EXPECT_EQ(s.text(3), "2024-05-01");
    EXPECT_TRUE(s.is_null(4));  // the default text stands only on the ledger rows
  }
  // The ids are known only at run time, so they are spliced between raw string pieces. Ledger
  // amounts are signed: the source row holds -1000 and the destination row 1000, and each names
  // the other account as its counterparty.
  EXPECT_EQ(entries(id),
            json::parse(R"([
    [)" + std::to_string(source) +
                        R"(, -1000, "out", )" + std::to_string(destination) +
                        R"(, "انتقال بین حسابها", "2024-05-01"],
    [)" + std::to_string(destination) +
                        R"(, 1000, "in", )" + std::to_string(source) + R"(, "انتقال بین حسابها", "2024-05-01"]])"));
  EXPECT_EQ(balance(source), 0);
  // 200 + 1000 = 1200, while the source falls to exactly 0.
  EXPECT_EQ(balance(destination), 1200);
  EXPECT_TRUE(test::ledger_consistent(*t.db()));
}

TEST_F(TransferTest, RefusalsChangeNothing) {
  std::int64_t inactive = account("بسته", 0);
  // The account is opened normally and then switched off by SQL. A closed account, on either side
  // of the transfer, gives the same message as an id that does not exist.
  t.db()->run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", inactive);
  struct Case {
    json transfer;
    std::string_view error;
  };
  // The first rows break several rules at once, so the reported error shows which check comes
  // first. The row from source to source also has amount 0 and a blank date, yet only the
  // identical accounts are reported; the next one has a blank date and amount 0 and reports the
  // date. 1001 is one more than the source holds.
  const Case cases[] = {
      // The rules on the input report in this order.
      {transfer(source, source, 0, "  "), "حساب مبدأ و مقصد نمیتوانند یکسان باشند"},
      {transfer(source, destination, 0, " \t"), "تاریخ انتقال الزامی است"},
      {transfer(source, destination, 0, "2024-05-01"), "مبلغ انتقال باید بیشتر از صفر باشد"},
      {transfer(source, destination, -10, "2024-05-01"), "مبلغ انتقال باید بیشتر از صفر باشد"},
      {transfer(source, destination, 1001, "2024-05-01"), "موجودی حساب مبدأ کافی نیست"},
      {transfer(source, inactive, 10, "2024-05-01"), "حساب یافت نشد"},
      {transfer(inactive, destination, 10, "2024-05-01"), "حساب یافت نشد"},
      {transfer(source + 100, destination, 10, "2024-05-01"), "حساب یافت نشد"},
  };
  // Taken once before the loop, so a change made by one refused case would show in that case and
  // in those after it.
  auto before = state();
  for (const auto& c : cases) {
    // Prints the payload with a failure, which tells the table rows apart.
    SCOPED_TRACE(c.transfer.dump());
    EXPECT_EQ(t.fails("transfer_between_accounts", {{"transfer", c.transfer}}), c.error);
    EXPECT_EQ(state(), before);
  }
}

TEST_F(TransferTest, DescriptionIsTrimmedOrDefaulted) {
  // Only the ends are trimmed, including the newline; the two spaces between the words must
  // survive.
  t.ok("transfer_between_accounts", {{"transfer", transfer(source, destination, 100, "2024-05-01", "  دو  کلمه \n")}});
  std::int64_t described = last_transfer();
  EXPECT_EQ(t.db()->one_text("SELECT description FROM account_transfers WHERE id = ?1", described), "دو  کلمه");
  // Index 4 is the description in the column order of entries().
  for (const auto& e : entries(described)) EXPECT_EQ(e[4], "دو  کلمه");

  t.ok("transfer_between_accounts", {{"transfer", transfer(source, destination, 100, "2024-05-01", "   ")}});
  std::int64_t blank = last_transfer();
  // A blank description is stored as NULL on the transfer, while both ledger rows get the default
  // text.
  EXPECT_FALSE(t.db()->one_text("SELECT description FROM account_transfers WHERE id = ?1", blank).has_value());
  for (const auto& e : entries(blank)) EXPECT_EQ(e[4], "انتقال بین حسابها");
}

TEST_F(TransferTest, FailureOfTheSecondRowLeavesNothing) {
  // The trigger lets the transfer row and the outgoing ledger row through and refuses the incoming
  // one. RAISE(ABORT) undoes only the statement that failed, so the earlier rows disappear only if
  // the command rolls back its whole transaction.
  t.db()->exec(
      "CREATE TRIGGER refuse_incoming BEFORE INSERT ON account_ledger_entries "
      "WHEN NEW.source_type = 'transfer' AND NEW.direction = 'in' BEGIN SELECT RAISE(ABORT, 'disk is tired'); END");
  auto before = state();
  // The database's own message reaches the caller unchanged.
  EXPECT_EQ(t.fails("transfer_between_accounts", {{"transfer", transfer(source, destination, 400, "2024-05-01")}}),
            "disk is tired");
  EXPECT_EQ(state(), before);
  t.db()->exec("DROP TRIGGER refuse_incoming");
  // The connection is usable again and the transfer now goes through.
  t.ok("transfer_between_accounts", {{"transfer", transfer(source, destination, 400, "2024-05-01")}});
  // 1000 - 400 = 600: the refused attempt took nothing, and only the second one counts.
  EXPECT_EQ(balance(source), 600);
}

TEST_F(TransferTest, CancellationRestoresEveryBalance) {
  auto before = test::account_balances(*t.db());
  t.ok("transfer_between_accounts", {{"transfer", transfer(source, destination, 500, "2024-05-01")}});
  std::int64_t id = last_transfer();
  EXPECT_TRUE(t.ok("cancel_account_transfer", {{"transferId", id}}).is_null());
  EXPECT_EQ(test::account_balances(*t.db()), before);
  // Cancelling deletes the transfer and both of its ledger rows; it does not add reversing
  // entries.
  EXPECT_EQ(entries(id), json::array());
  EXPECT_FALSE(t.db()->exists("SELECT 1 FROM account_transfers WHERE id = ?1", id));

  // The second cancellation of the same id finds nothing and changes nothing.
  auto after = state();
  EXPECT_EQ(t.fails("cancel_account_transfer", {{"transferId", id}}), "انتقال یافت نشد یا قبلاً لغو شده");
  EXPECT_EQ(state(), after);
  EXPECT_TRUE(test::ledger_consistent(*t.db()));
}

TEST_F(TransferTest, CancellationMayTakeTheDestinationBelowZero) {
  std::int64_t third = account("سوم", 0);
  t.ok("transfer_between_accounts", {{"transfer", transfer(source, destination, 500, "2024-05-01")}});
  std::int64_t first = last_transfer();
  // The destination spends most of it: 700 → 100.
  t.ok("transfer_between_accounts", {{"transfer", transfer(destination, third, 600, "2024-05-02")}});
  EXPECT_EQ(balance(destination), 100);
  t.ok("cancel_account_transfer", {{"transferId", first}});
  // Making a transfer checks the funds, but cancelling one does not. The destination went 200 +
  // 500 = 700, then 700 - 600 = 100, and taking back the 500 leaves -400.
  EXPECT_EQ(balance(destination), -400);
  EXPECT_EQ(balance(source), 1000);
  // Only the first transfer is cancelled, so the third account keeps what the second one brought
  // it.
  EXPECT_EQ(balance(third), 600);
  EXPECT_TRUE(test::ledger_consistent(*t.db()));
}

TEST_F(TransferTest, RemotePayloads) {
  // Runs a command by its remote entry point and parses the reply, so that both the value and the
  // error text can be checked. The name must be a registered command, since the lookup result is
  // dereferenced directly.
  auto remote = [&](std::string_view name, json payload) {
    return orv::test::parsed(find_command(name)->run_remote(t.app, payload));
  };

  // The record's fields at the top level, as an array, or under `transfer`.
  ASSERT_TRUE(remote("transfer_between_accounts", transfer(source, destination, 100, "2024-05-01")).ok());
  // An array is read by position, and the null fills the place of the description.
  ASSERT_TRUE(remote("transfer_between_accounts", json::array({source, destination, 50, "2024-05-01", nullptr})).ok());
  ASSERT_TRUE(
      remote("transfer_between_accounts", {{"transfer", transfer(source, destination, 25, "2024-05-01")}}).ok());
  // 1000 - 100 - 50 - 25 = 825, so each of the three payload shapes moved its money.
  EXPECT_EQ(balance(source), 825);

  auto before = state();
  // An array needs all five elements, even when the description is null, whereas an object may
  // omit that field.
  EXPECT_EQ(remote("transfer_between_accounts", json::array({source, destination, 50, "2024-05-01"})).error(),
            "Invalid parameters: invalid length 4, expected struct AccountTransferInput with 5 elements");
  // Field names inside the record must be in snake case; the camel case keys are not matched, and
  // the first missing field is reported.
  EXPECT_EQ(remote("transfer_between_accounts", {{"sourceAccountId", source},
                                                 {"destinationAccountId", destination},
                                                 {"amount", 5},
                                                 {"transferDate", "2024-05-01"}})
                .error(),
            "Invalid parameters: missing field `source_account_id`");
  EXPECT_EQ(remote("transfer_between_accounts", transfer(source, source, 5, "2024-05-01")).error(),
            "حساب مبدأ و مقصد نمیتوانند یکسان باشند");
  // A missing key is read as null, so the error speaks of a wrong type and not of a missing
  // parameter.
  EXPECT_EQ(remote("cancel_account_transfer", json::object()).error(),
            "Invalid param (transfer_id): invalid type: null, expected i64");
  // A floating point number is refused even when its value is whole.
  EXPECT_EQ(remote("cancel_account_transfer", {{"transfer_id", 1.0}}).error(),
            "Invalid param (transfer_id): invalid type: floating point `1.0`, expected i64");
  EXPECT_EQ(state(), before);

  // The refusals added no rows, so this is the transfer of 25, and cancelling it gives 825 + 25 =
  // 850.
  std::int64_t id = last_transfer();
  auto cancelled = remote("cancel_account_transfer", {{"transfer_id", id}});
  ASSERT_TRUE(cancelled.ok()) << cancelled.error();
  EXPECT_TRUE(cancelled.value().is_null());
  EXPECT_EQ(balance(source), 850);
}

TEST_F(TransferTest, PageArgumentsAreRequired) {
  // Page calls name this argument transferId, while remote calls use transfer_id.
  EXPECT_EQ(t.fails("cancel_account_transfer", json::object()),
            "invalid args `transferId` for command `cancel_account_transfer`: command cancel_account_transfer missing "
            "required key transferId");
  // Both amount and transfer_date are missing, and the error names amount, the first of them.
  EXPECT_EQ(t.fails("transfer_between_accounts",
                    {{"transfer", {{"source_account_id", source}, {"destination_account_id", destination}}}}),
            "invalid args `transfer` for command `transfer_between_accounts`: missing field `amount`");
}

}  // namespace
}  // namespace orv
