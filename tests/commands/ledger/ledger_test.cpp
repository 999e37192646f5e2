// The ledger functions every money movement is written through: the sign and
// balance rules, removal by source, the choice of account, and keeping a
// document payment's movement in line with its amount.
#include <gtest/gtest.h>

#include "commands/ledger/ledger.h"
#include "support/ledger_invariant.h"
#include "support/test_app.h"

namespace orv {
namespace {

using ledger::NewEntry;

// The ledger functions run here against a real database with accounts, documents and payments
// inserted by hand, so a test decides exactly which rows exist before the call. Money goes in
// through book(), which uses the ledger itself, and the results are read back with plain queries
// and balance().
class LedgerTest : public ::testing::Test {
 protected:
  LedgerTest() : g(t.db()), c(g.conn()) {
    // The fresh file's own cash box would take part in the default rules.
    c.exec("DELETE FROM financial_accounts");
  }

  // Returns the id of the new account. Several tests rely on the order of creation, because the
  // default rule falls back to the lowest active id.
  std::int64_t account(const std::string& name, bool is_default = false, bool active = true) {
    return c.insert(
        "INSERT INTO financial_accounts (name, account_type, is_default, is_active) VALUES (?1, 'bank', ?2, ?3)", name,
        is_default, active);
  }
  // Goes through the ledger rather than a plain insert, so the account's balance moves along with
  // the row. Calls that leave out the source share income 1, so a test that removes by source has
  // to name its own ids.
  void book(std::int64_t acc, std::string_view dir, std::int64_t amount, std::string_view kind = ledger::source::income,
            std::optional<std::int64_t> source = 1) {
    ledger::add_account_ledger_entry(c, entry(acc, dir, amount, kind, source)).take();
  }
  // Builds the entry without writing it, so a test can pass it to the ledger and look at the
  // refusal. The amount is given without a sign; the direction decides that.
  static NewEntry entry(std::int64_t acc, std::string_view dir, std::int64_t amount, std::string_view kind,
                        std::optional<std::int64_t> source) {
    return {.account_id = acc,
            .entry_date = "2024-03-01",
            .amount = amount,
            .direction = dir,
            .source_type = kind,
            .source_id = source,
            .counterparty_account_id = std::nullopt,
            .description = std::nullopt};
  }
  std::int64_t rows() { return *c.one_i64("SELECT COUNT(*) FROM account_ledger_entries"); }
  std::int64_t balance(std::int64_t acc) { return test::account_balance(c, acc); }
  // The parameters come in the opposite order to the columns of the insert: `type` is bound to ?1
  // and `document_type` to ?2. Swapping them at a call would turn the fallback test around.
  std::int64_t document(std::string_view document_type, std::string_view type) {
    return c.insert("INSERT INTO documents (type, document_type, date) VALUES (?1, ?2, '2024-03-01')", type,
                    document_type);
  }
  // Writes the payment row alone, with no ledger entry, so a test can choose whether the sync
  // finds a row to change or has to book one. The date differs from the document's 2024-03-01,
  // which lets an assertion tell which of the two was used.
  std::int64_t payment(std::int64_t doc, std::int64_t amount, std::string_view method,
                       std::optional<std::int64_t> acc) {
    return c.insert(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, account_id, "
        "description) VALUES (?1, '2024-02-10', ?2, ?3, ?4, 'پرداخت')",
        doc, amount, method, acc);
  }

  // The order of these three members matters: they are built from top to bottom, the guard from
  // the app and the connection from the guard. They are destroyed in reverse, so the guard goes
  // before the app it came from.
  test::TestApp t;
  db::DbState::Guard g;
  db::Connection& c;
};

TEST_F(LedgerTest, EntrySignFollowsDirectionAndMovesBalance) {
  std::int64_t a = account("A");
  book(a, "in", 2000);
  book(a, "out", 500);
  book(a, "refund", 300);  // any word but "out" keeps the amount as given
  auto s = c.prepare(
      "SELECT direction, amount, source_type, source_id, entry_date FROM account_ledger_entries "
      "WHERE account_id = ?1 ORDER BY id");
  s.bind(1, a);
  std::vector<std::pair<std::string, std::int64_t>> got;
  while (s.step()) {
    got.emplace_back(s.text(0), s.i64(1));
    EXPECT_EQ(s.text(2), "income");
    EXPECT_EQ(s.i64(3), 1);
    EXPECT_EQ(s.text(4), "2024-03-01");
  }
  // The sign is kept in the stored amount while the direction stays as it was given. The balance
  // is the plain sum of the rows: 2000 - 500 + 300 = 1800.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int64_t>>{{"in", 2000}, {"out", -500}, {"refund", 300}}));
  EXPECT_EQ(balance(a), 1800);
  EXPECT_TRUE(test::ledger_balances_match(c));
}

TEST_F(LedgerTest, RefusedEntryWritesNothing) {
  std::int64_t a = account("A");
  book(a, "in", 700);
  // Zero is the edge of the rule. A negative amount is refused as well, not read as money going
  // out, since the sign comes from the direction.
  for (std::int64_t amount : {0, -5}) {
    auto r = ledger::add_account_ledger_entry(c, entry(a, "in", amount, "income", 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "مبلغ تراکنش باید بیشتر از صفر باشد");
  }
  // An account that does not exist is refused by the database, balance untouched.
  auto r = ledger::add_account_ledger_entry(c, entry(a + 100, "in", 5, "income", 1));
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error().find("FOREIGN KEY"), std::string::npos) << r.error();
  // What is left is the opening entry of 700: neither the two refused amounts nor the unknown
  // account added a row or moved the balance.
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(balance(a), 700);
}

TEST_F(LedgerTest, RemovalBySourceGivesEveryRowBack) {
  std::int64_t a = account("A"), b = account("B");
  // Income 9 is there to survive. The transfer is two rows under one source, out of A and into B,
  // which leaves A at 700 and B at 300; one removal has to reverse both, back to 1000 and 0.
  book(a, "in", 1000, "income", 9);
  book(a, "out", 300, ledger::source::transfer, 5);
  book(b, "in", 300, ledger::source::transfer, 5);
  ledger::remove_account_ledger_entries(c, ledger::source::transfer, 5).take();
  EXPECT_EQ(balance(a), 1000);
  EXPECT_EQ(balance(b), 0);
  EXPECT_EQ(rows(), 1);
  // A source without rows is no error and changes nothing.
  ledger::remove_account_ledger_entries(c, ledger::source::transfer, 6).take();
  // Income 9 is still booked at this point, so a matching kind is not enough to remove a row: the
  // id has to match too.
  ledger::remove_account_ledger_entries(c, ledger::source::income, 10).take();
  EXPECT_EQ(rows(), 1);
  EXPECT_TRUE(test::ledger_balances_match(c));
}

TEST_F(LedgerTest, ChequeRowsAreSeparatedByDirection) {
  // Received cheque 7 and issued cheque 7 are different cheques.
  std::int64_t a = account("A"), b = account("B");
  // Gives B money of its own, so that the cheque takes it to 4100 and its removal has to bring it
  // back to exactly 5000.
  book(b, "in", 5000, "income", 1);
  book(a, "in", 400, ledger::source::cheque_cashed, 7);
  book(b, "out", 900, ledger::source::cheque_cashed, 7);
  // Both rows carry the source cheque_cashed 7, and without the direction argument the removal
  // would take A's 400 as well. With `out` it takes B's row and leaves the received cheque booked.
  ledger::remove_account_ledger_entries(c, ledger::source::cheque_cashed, 7, ledger::out).take();
  EXPECT_EQ(balance(a), 400);
  EXPECT_EQ(balance(b), 5000);
  EXPECT_EQ(*c.one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'cheque_cashed'"), 1);
}

TEST_F(LedgerTest, ResolveAccountRules) {
  auto resolve = [&](std::optional<std::int64_t> id) { return ledger::resolve_account_id(c, id); };
  EXPECT_EQ(resolve(std::nullopt).error(), "هیچ حساب فعالی تعریف نشده است");

  // This account has the lowest id of all, so the later fallback to the lowest active id also
  // shows that inactive accounts are left out of that search.
  std::int64_t inactive = account("old", false, false);
  EXPECT_EQ(resolve(std::nullopt).error(), "هیچ حساب فعالی تعریف نشده است");
  // Created before the flagged account, so the default flag and the lowest id give different
  // answers and the flag is seen to win.
  std::int64_t first = account("first");
  std::int64_t chosen = account("chosen", true);
  EXPECT_EQ(*resolve(std::nullopt), chosen);
  EXPECT_EQ(*resolve(first), first);
  // A named account must be active; there is no fallback to the default.
  EXPECT_EQ(resolve(inactive).error(), "حساب یافت نشد");
  // An id that does not exist gives the same message as an inactive account; a caller can't tell
  // the two apart by the text.
  EXPECT_EQ(resolve(chosen + 50).error(), "حساب یافت نشد");
  // A default flag on an inactive account is passed over for the lowest active id.
  c.run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", chosen);
  EXPECT_EQ(*resolve(std::nullopt), first);
  EXPECT_FALSE(ledger::ensure_active_account(c, chosen).ok());
  EXPECT_TRUE(ledger::ensure_active_account(c, first).ok());
}

TEST_F(LedgerTest, DocumentTypeFallsBackToOlderColumnThenSale) {
  EXPECT_EQ(*ledger::read_document_type(c, document("", "purchase")), "purchase");
  // When both columns hold a value, document_type wins over type, and it is returned trimmed.
  EXPECT_EQ(*ledger::read_document_type(c, document(" return_sale ", "sale")), "return_sale");
  EXPECT_EQ(*ledger::read_document_type(c, document("  ", " ")), "sale");
  EXPECT_EQ(ledger::read_document_type(c, 9999).error(), "فاکتور یافت نشد");
  // Money goes out for what is bought and for what a customer brings back; the other two types
  // bring money in.
  EXPECT_EQ(ledger::document_payment_direction("purchase"), "out");
  EXPECT_EQ(ledger::document_payment_direction("return_sale"), "out");
  EXPECT_EQ(ledger::document_payment_direction("return_purchase"), "in");
  EXPECT_EQ(ledger::document_payment_direction("sale"), "in");
}

TEST_F(LedgerTest, SyncReamountsAnExistingRow) {
  std::int64_t a = account("A", true);
  book(a, "in", 5000, "income", 1);
  struct Case {
    std::string_view type;
    // Both cases start from a balance of 5000. The sale goes to 6000 and then 5600, the purchase
    // to 4000 and then 4400, so the same cut of 400 moves the balance in opposite directions.
    std::int64_t booked, new_amount, row_after, balance_after;
  };
  // Sale money comes in, purchase money goes out; the balance moves by the difference.
  for (Case k : {Case{"sale", 1000, 600, 600, 5600}, Case{"purchase", 1000, 600, -600, 4400}}) {
    SCOPED_TRACE(k.type);
    std::int64_t p = payment(document(k.type, k.type), k.booked, "cash", a);
    ledger::book_document_payment_ledger_entry(c, p, a, k.type, "2024-02-10", k.booked, std::nullopt).take();
    // The call passes neither a type nor a direction, so the sign has to come from what is already
    // stored for the payment.
    ledger::sync_document_payment_ledger_entry(c, p, k.new_amount).take();
    EXPECT_EQ(*c.one_i64("SELECT amount FROM account_ledger_entries WHERE source_type = 'document_payment' AND "
                         "source_id = ?1",
                         p),
              k.row_after);
    EXPECT_EQ(balance(a), k.balance_after);
    // The same amount again changes nothing; 0 removes the row and restores the balance.
    ledger::sync_document_payment_ledger_entry(c, p, k.new_amount).take();
    EXPECT_EQ(balance(a), k.balance_after);
    ledger::sync_document_payment_ledger_entry(c, p, 0).take();
    EXPECT_FALSE(
        c.exists("SELECT 1 FROM account_ledger_entries WHERE source_type = 'document_payment' AND "
                 "source_id = ?1",
                 p));
    // Returning to 5000 is also what the next case needs, as its expected balances count from
    // there.
    EXPECT_EQ(balance(a), 5000);
  }
  EXPECT_TRUE(test::ledger_consistent(c));
}

TEST_F(LedgerTest, SyncBooksAMissingRowOnTheDefaultAccount) {
  // Has a lower id than the default account, so picking the first active one would fail the test.
  account("other");
  std::int64_t def = account("default", true);
  // The payment has no account and its row says 800, while the sync is asked for 750. The entry
  // takes the amount from the call, and the account it settles on is written back to the payment.
  std::int64_t p = payment(document("sale", "sale"), 800, "cash", std::nullopt);
  ledger::sync_document_payment_ledger_entry(c, p, 750).take();
  EXPECT_EQ(*c.one_i64("SELECT account_id FROM document_payments WHERE id = ?1", p), def);
  auto s = c.prepare(
      "SELECT account_id, amount, direction, entry_date, description FROM account_ledger_entries "
      "WHERE source_type = 'document_payment' AND source_id = ?1");
  s.bind(1, p);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.i64(0), def);
  EXPECT_EQ(s.i64(1), 750);
  EXPECT_EQ(s.text(2), "in");
  EXPECT_EQ(s.text(3), "2024-02-10");
  EXPECT_EQ(s.text(4), "پرداخت");
  EXPECT_EQ(balance(def), 750);
}

TEST_F(LedgerTest, SyncLeavesChequesAloneAndNeedsThePayment) {
  std::int64_t a = account("A", true);
  // The label has spaces around it, so the cheque has to be recognised after trimming. A default
  // account exists, which means the missing row is due to the method and not to a lack of
  // accounts.
  std::int64_t p = payment(document("sale", "sale"), 800, " چک ", a);
  ledger::sync_document_payment_ledger_entry(c, p, 800).take();
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(ledger::sync_document_payment_ledger_entry(c, p + 1, 100).error(), "پرداخت یافت نشد");
}

TEST_F(LedgerTest, ManualPaymentBooking) {
  std::int64_t def = account("default", true);
  std::int64_t other = account("other");
  std::int64_t contact = c.insert("INSERT INTO contacts (name) VALUES ('مشتری')");
  auto manual = [&](std::string_view type) {
    return c.insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, "
        "payment_date) VALUES (?1, ?2, 500, 500, '2024-03-01')",
        contact, type);
  };
  // Gives no value while the payment's account column is still NULL.
  auto stored_account = [&](std::int64_t id) {
    return c.one_i64("SELECT account_id FROM contact_manual_payments WHERE id = ?1", id);
  };

  // A cheque or nothing to move books nothing and names no account.
  std::int64_t cheque = manual("receive_from_customer");
  ledger::book_manual_payment_ledger_entry(c, cheque, "receive_from_customer", "چک", std::nullopt, "2024-03-01", 500,
                                           std::nullopt)
      .take();
  ledger::book_manual_payment_ledger_entry(c, cheque, "receive_from_customer", "cash", std::nullopt, "2024-03-01", 0,
                                           std::nullopt)
      .take();
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(stored_account(cheque).has_value());

  std::int64_t in = manual("receive_from_customer");
  ledger::book_manual_payment_ledger_entry(c, in, "receive_from_customer", "cash", std::nullopt, "2024-03-01", 500,
                                           std::string("دریافت"))
      .take();
  EXPECT_EQ(stored_account(in), def);
  std::int64_t outgoing = manual("pay_to_customer");
  // The row was inserted with 500 but 200 is booked: the movement follows the amount of the call,
  // and pay_to_customer makes it negative.
  ledger::book_manual_payment_ledger_entry(c, outgoing, "pay_to_customer", "card", other, "2024-03-01", 200,
                                           std::nullopt)
      .take();
  EXPECT_EQ(stored_account(outgoing), other);
  EXPECT_EQ(balance(def), 500);
  EXPECT_EQ(balance(other), -200);

  // A named inactive account is refused before anything is written.
  c.run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", other);
  std::int64_t refused = manual("pay_to_customer");
  EXPECT_EQ(ledger::book_manual_payment_ledger_entry(c, refused, "pay_to_customer", "cash", other, "2024-03-01", 50,
                                                     std::nullopt)
                .error(),
            "حساب یافت نشد");
  EXPECT_FALSE(stored_account(refused).has_value());
  // The two rows are the accepted receipt and the accepted outgoing payment; the refused one added
  // none.
  EXPECT_EQ(rows(), 2);
}

TEST_F(LedgerTest, ManualDebtPaymentDirection) {
  std::int64_t a = account("A");
  // Paying a payable takes 400 out and collecting a receivable brings 100 in, which gives -300. An
  // account may go below zero. The test creates no debt payments 3 and 4; the ids just name the
  // source.
  ledger::book_manual_debt_payment_ledger_entry(c, 3, "payable", a, "2024-03-01", 400, std::nullopt).take();
  ledger::book_manual_debt_payment_ledger_entry(c, 4, "receivable", a, "2024-03-01", 100, std::nullopt).take();
  EXPECT_EQ(balance(a), -300);
  EXPECT_EQ(*c.one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'manual_debt_payment'"), 2);
}

TEST(LedgerText, TrimOptionalText) {
  using ledger::trim_optional_text;
  EXPECT_EQ(trim_optional_text(std::nullopt), std::nullopt);
  // Text of nothing but white space counts as absent, so callers get one form of "no text" instead
  // of two.
  EXPECT_EQ(trim_optional_text(std::string(" \t\n ")), std::nullopt);
  // Unicode spaces at the ends are trimmed as well, while the double space between the words is
  // kept.
  EXPECT_EQ(trim_optional_text(std::string("\u00a0 two  words \u2003")), "two  words");
  EXPECT_EQ(trim_optional_text(std::string("یادداشت")), "یادداشت");
}

}  // namespace
}  // namespace orv
