// Deleting one ledger row, plain or complete, for every kind of record a row
// can stand for, and deleting a money account; each refusal leaves every row
// as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "commands/accounts/account_ledger_delete.h"
#include "commands/documents/installments_fixture.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/contact_money_fixture.h"
#include "commands/money/money_rows.h"
#include "support/table_dump.h"

namespace orv::test {
namespace {

namespace lt = ledger::texts;

// Deletes ledger rows and accounts through the commands and checks what happens to the record
// behind each row. A test makes a record, finds its row with entry_of, calls remove in the plain
// or the complete form, then compares balances and stored rows. The plain form usually takes back
// the money and keeps the record, while the complete form undoes the record too; transfers,
// cheques and opening rows have their own rules. Tests share the cash box and customer of the base
// fixture, plus the bank account made here. Database guards are kept in short scopes, so none is
// held while a command runs.
class LedgerDelete : public ContactMoneyTest {
 protected:
  void SetUp() override {
    ContactMoneyTest::SetUp();
    // The starting balance gives this account a ledger row of its kind 'opening', which later
    // tests use as a row that cannot be deleted and as a movement that blocks deleting the
    // account.
    bank =
        t.ok("add_financial_account", {{"account", {{"name", "بانک"}, {"initial_balance", 5000}}}}).get<std::int64_t>();
    // Taken after the command above has returned, since the guard holds the database lock until
    // SetUp ends.
    auto g = t.db();
    category = g->insert("INSERT INTO income_categories (name) VALUES ('سود')");
    expense_category = g->insert("INSERT INTO expense_categories (name) VALUES ('اجاره')");
  }

  // The one ledger row of a source (the direction tells cheque rows apart).
  std::int64_t entry_of(const std::string& kind, std::int64_t source,
                        std::optional<std::string_view> direction = std::nullopt) {
    // A source id is unique only within its kind, so both are matched. A transfer has two rows
    // under one id, and a received and an issued cheque can share an id, which is when the
    // direction is needed. With no match the answer is -1, an id no row has, so a following remove
    // is refused and its assertion fails.
    auto g = t.db();
    std::string sql = "SELECT id FROM account_ledger_entries WHERE source_type = ?1 AND source_id = ?2";
    if (direction) sql += " AND direction = '" + std::string(*direction) + "'";
    return g->one_i64(sql + " ORDER BY id LIMIT 1", kind, source).value_or(-1);
  }
  // Counts rows in both directions, so zero for a transfer means that both halves are gone.
  std::int64_t rows_of(const std::string& kind, std::int64_t source) {
    return value("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = '" + kind + "' AND source_id = ?1",
                 source);
  }
  std::int64_t bank_balance() {
    auto g = t.db();
    return account_balance(g.conn(), bank);
  }
  // An income or expense of `amount` with its money on the cash box.
  std::int64_t income(std::int64_t amount) {
    auto g = t.db();
    // Written straight into the table, so the ledger row has to be added by hand below. The amount
    // is bound to both amount columns, which leaves no difference between net and total.
    std::int64_t id = g->insert(
        "INSERT INTO incomes (income_date, category_id, amount, total_amount, account_id) "
        "VALUES ('2024-03-01', ?1, ?2, ?2, ?3)",
        category, amount, account);
    // The kind and source_id link this row to the income; the deletion finds the record through
    // them. Account and amount must match the income, or the balance checks would measure
    // something else.
    ledger::add_account_ledger_entry(g.conn(), {.account_id = account,
                                                .entry_date = "2024-03-01",
                                                .amount = amount,
                                                .direction = ledger::in,
                                                .source_type = ledger::source::income,
                                                .source_id = id})
        .take();
    return id;
  }
  std::int64_t expense(std::int64_t amount) {
    auto g = t.db();
    std::int64_t id = g->insert(
        "INSERT INTO expenses (expense_date, category_id, amount, total_amount, account_id) "
        "VALUES ('2024-03-01', ?1, ?2, ?2, ?3)",
        expense_category, amount, account);
    // The direction is out, so making an expense lowers the balance and deleting its row raises it
    // again.
    ledger::add_account_ledger_entry(g.conn(), {.account_id = account,
                                                .entry_date = "2024-03-01",
                                                .amount = amount,
                                                .direction = ledger::out,
                                                .source_type = ledger::source::expense,
                                                .source_id = id})
        .take();
    return id;
  }
  std::int64_t scalar(const std::string& sql) {
    auto g = t.db();
    return g->one_i64(sql).value_or(-1);
  }
  // Returns the whole reply instead of insisting on success, because some tests compare the text
  // of a refusal.
  Reply remove(std::int64_t entry, bool cascade) {
    return t.call("delete_account_ledger_entry", {{"entryId", entry}, {"cascade", cascade}});
  }
  // Everything a ledger deletion may touch.
  std::string everything() {
    std::string out = money_state();  // takes the lock itself, so before the dump below takes it
    // Rows are sorted by id so that two dumps of unchanged tables are equal as text. A table that
    // a ledger deletion starts to change has to be added here or in money_state, or the refusal
    // tests will not notice it.
    return out + test::dump_queries(*t.db(), {"SELECT * FROM incomes ORDER BY id", "SELECT * FROM expenses ORDER BY id",
                                              "SELECT * FROM account_transfers ORDER BY id",
                                              "SELECT * FROM financial_accounts ORDER BY id"});
  }

  std::int64_t bank = 0, category = 0, expense_category = 0;
};

TEST_F(LedgerDelete, IncomesAndExpensesLoseTheirAccountOrGoWithTheRow) {
  struct Case {
    std::string_view name;
    bool is_income;
    bool cascade;
  };
  const Case cases[] = {{"income-plain", true, false},
                        {"income-complete", true, true},
                        {"expense-plain", false, false},
                        {"expense-complete", false, true}};
  for (const auto& c : cases) {
    // Read before the record is made, so making and deleting must cancel out: an income adds 700
    // and its deletion takes 700 away, an expense does the reverse with 300.
    const std::int64_t before = balance();
    const std::int64_t id = c.is_income ? income(700) : expense(300);
    const std::string kind = c.is_income ? "income" : "expense";
    const std::string table = c.is_income ? "incomes" : "expenses";
    ASSERT_TRUE(remove(entry_of(kind, id), c.cascade).ok) << c.name;
    EXPECT_EQ(rows_of(kind, id), 0) << c.name;
    EXPECT_EQ(balance(), before) << c.name;
    // The complete form removes the record and the plain form keeps it. The check below adds that
    // the kept record no longer names an account, since its money is not on one any more.
    EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE id = ?1", id), c.cascade ? 0 : 1) << c.name;
    if (!c.cascade) {
      EXPECT_EQ(value("SELECT COUNT(*) FROM " + table + " WHERE id = ?1 AND account_id IS NULL", id), 1) << c.name;
    }
  }
}

// A transfer is one out row on the bank and one in row on the cash box. Removing just one of them
// would change the total of the two accounts, so even the plain form takes both and the transfer
// record.
TEST_F(LedgerDelete, EitherRowOfATransferTakesTheWholeTransfer) {
  for (std::string_view direction : {"out", "in"}) {
    for (bool cascade : {false, true}) {
      const std::int64_t cash_before = balance(), bank_before = bank_balance();
      t.ok("transfer_between_accounts", {{"transfer",
                                          {{"source_account_id", bank},
                                           {"destination_account_id", account},
                                           {"amount", 1200},
                                           {"transfer_date", "2024-03-02"}}}});
      // The newest id belongs to the transfer just made, because each round deletes its own.
      const std::int64_t transfer = scalar("SELECT MAX(id) FROM account_transfers");
      ASSERT_TRUE(remove(entry_of("transfer", transfer, direction), cascade).ok) << direction << cascade;
      EXPECT_EQ(rows_of("transfer", transfer), 0) << direction << cascade;
      EXPECT_EQ(value("SELECT COUNT(*) FROM account_transfers WHERE id = ?1", transfer), 0) << direction << cascade;
      // Both accounts are compared, as 1200 must return to the bank and leave the cash box
      // whichever row was named.
      EXPECT_EQ(balance(), cash_before) << direction << cascade;
      EXPECT_EQ(bank_balance(), bank_before) << direction << cascade;
    }
  }
}

TEST_F(LedgerDelete, ADocumentPaymentKeepsPayingOrIsTakenOffTheInvoice) {
  // Plain: the payment still pays the invoice but names no account.
  std::int64_t sale = invoice("sale", 1000);
  t.ok("add_document_payment", {{"documentId", sale}, {"payment", money(400)}});
  std::int64_t paid = value("SELECT MAX(id) FROM document_payments WHERE document_id = ?1", sale);
  std::int64_t before = balance();
  ASSERT_TRUE(remove(entry_of("document_payment", paid), false).ok);
  // The 400 leaves the cash box, yet the invoice still owes 1000 - 400 = 600: the plain form
  // touches the money and not the debt.
  EXPECT_EQ(balance(), before - 400);
  EXPECT_EQ(doc_remaining(sale), 600);
  EXPECT_EQ(value("SELECT COUNT(*) FROM document_payments WHERE id = ?1 AND account_id IS NULL", paid), 1);

  // Complete: the payment goes and the invoice owes it again; a purchase's
  // payment gives its money back to the account.
  std::int64_t purchase = invoice("purchase", 800);
  t.ok("add_document_payment", {{"documentId", purchase}, {"payment", money(800)}});
  std::int64_t out = value("SELECT MAX(id) FROM document_payments WHERE document_id = ?1", purchase);
  // Read again after the purchase was paid, so the 800 that went out is already missing from it
  // and must come back in full.
  before = balance();
  ASSERT_TRUE(remove(entry_of("document_payment", out), true).ok);
  EXPECT_EQ(balance(), before + 800);
  EXPECT_EQ(doc_remaining(purchase), 800);
  // The status is stored on the document, so the deletion has to work it out again along with the
  // remaining amount.
  EXPECT_EQ(word("SELECT payment_status FROM documents WHERE id = ?1", purchase), "unpaid");
  EXPECT_EQ(value("SELECT COUNT(*) FROM document_payments WHERE id = ?1", out), 0);
}

TEST_F(LedgerDelete, ACompleteDeletionGivesAPaymentTakenFromAReceiptBackToIt) {
  std::int64_t sale = invoice("sale", 1000), other = invoice("sale", 200);
  std::int64_t receipt_id = 0, paid = 0;
  {
    auto g = t.db();
    money::MoneyRows w(g.conn());
    // 100 of the 600 is still free because the two payments below use 300 and 200. The rows are
    // written directly, so these figures must be kept in step by hand.
    receipt_id = w.manual({.contact = customer, .amount = 600, .remaining = 100, .date = "2024-02-01"});
    paid = w.payment({.document = sale, .amount = 300, .manual_payment = receipt_id, .account = account});
    // Given no account, unlike the payment above, so it has no ledger row until one is booked
    // further down.
    w.payment({.document = other, .amount = 200, .manual_payment = receipt_id});
    // The payments were written without the command, so each invoice has to be settled explicitly
    // before its remaining amount counts them.
    payment_settlement::settle_document_payments(g.conn(), sale);
    payment_settlement::settle_document_payments(g.conn(), other);
  }
  ASSERT_EQ(doc_remaining(sale), 700);
  ASSERT_TRUE(remove(entry_of("document_payment", paid), true).ok);
  EXPECT_EQ(doc_remaining(sale), 1000);
  EXPECT_EQ(doc_remaining(other), 0);
  // The free 100 plus the returned 300. The other invoice still uses 200, so the receipt stays
  // active.
  EXPECT_EQ(mp_remaining(receipt_id), 400);
  EXPECT_EQ(mp_status(receipt_id), "active");
  EXPECT_EQ(value("SELECT COUNT(*) FROM document_payments WHERE id = ?1", paid), 0);

  // Once nothing of the receipt stays used, it is cancelled.
  std::int64_t last = value("SELECT id FROM document_payments WHERE document_id = ?1", other);
  {
    auto g = t.db();
    // The deletion starts from a ledger row, so this payment needs one before it can be removed
    // that way.
    ledger::book_document_payment_ledger_entry(g.conn(), last, account, "sale", "2024-02-01", 200, std::nullopt).take();
  }
  ASSERT_TRUE(remove(entry_of("document_payment", last), true).ok);
  EXPECT_EQ(mp_status(receipt_id), "cancelled");
}

// An installment's paid and remaining amounts, its status and its payments.
struct Inst {
  std::int64_t paid, remaining;
  std::string status;
  std::int64_t payments;
  // Lets one EXPECT_EQ compare all four values together, so a status that disagrees with its
  // amounts cannot slip through.
  bool operator==(const Inst&) const = default;
};
// GoogleTest finds this by the argument's namespace and prints the fields; without it a failed
// comparison would show raw bytes.
void PrintTo(const Inst& i, std::ostream* os) {
  *os << "{" << i.paid << ", " << i.remaining << ", " << i.status << ", " << i.payments << "}";
}

// The row of an installment's payment: plainly deleted, the payment still pays
// the installment; completely deleted, the installment is unpaid again, as
// cancelling its payment makes it, and the sale owes it again.
TEST_F(LedgerDelete, AnInstallmentsPaymentGoesWithItsPaidMark) {
  // Stays in force until the test ends. With the real date the installments would be past due, and
  // overdue handling could get into the expected statuses.
  PinnedDay today("2024-01-20");  // before every due date
  std::int64_t sale = invoice("sale", 120000);
  // With no down payment and no profit, 120000 over two installments is 60000 each.
  json plan = t.ok("create_installment_plan", {{"documentId", sale},
                                               {"plan",
                                                {{"down_payment", 0},
                                                 {"profit_percentage", 0},
                                                 {"number_of_installments", 2},
                                                 {"installment_period", "monthly"},
                                                 {"start_date", "2024-02-01"}}}});
  std::int64_t first = plan["installments"][0]["id"], second = plan["installments"][1]["id"];
  // Paying an installment also writes a document payment that carries the installment's id. The
  // newest one is the payment just made, and its id is what the ledger row names as its source.
  auto pay = [&](std::int64_t installment, std::int64_t amount) {
    t.ok("pay_installment",
         {{"installmentId", installment},
          {"payment", {{"payment_amount", amount}, {"payment_date", "2024-01-20"}, {"payment_method", "cash"}}}});
    return value("SELECT MAX(id) FROM document_payments WHERE installment_id = ?1", installment);
  };
  auto inst = [&](std::int64_t id) {
    return Inst{value("SELECT paid_amount FROM installments WHERE id = ?1", id),
                value("SELECT remaining_amount FROM installments WHERE id = ?1", id),
                word("SELECT status FROM installments WHERE id = ?1", id),
                value("SELECT COUNT(*) FROM document_payments WHERE installment_id = ?1", id)};
  };
  auto sale_paid = [&] { return value("SELECT paid_amount FROM installment_sales WHERE document_id = ?1", sale); };

  std::int64_t whole = pay(first, 60000);
  std::int64_t part = pay(second, 20000);
  ASSERT_EQ(inst(first), (Inst{60000, 0, "paid", 1}));
  // The sale keeps its own paid total, 60000 + 20000, apart from the installments' amounts, so a
  // deletion has to correct both.
  ASSERT_EQ(sale_paid(), 80000);

  // Plain: the money leaves the account, the installment stays paid in part.
  std::int64_t before = balance();
  ASSERT_TRUE(remove(entry_of("document_payment", part), false).ok);
  EXPECT_EQ(balance(), before - 20000);
  // One payment is still counted and 20000 is still paid, although the account no longer holds
  // that money.
  EXPECT_EQ(inst(second), (Inst{20000, 40000, "partial", 1}));
  EXPECT_EQ(sale_paid(), 80000);

  // Complete: the payment goes and the installment with it.
  before = balance();
  ASSERT_TRUE(remove(entry_of("document_payment", whole), true).ok);
  EXPECT_EQ(balance(), before - 60000);
  // Amounts, status and payment count all go back together. The second installment must not move,
  // since its payment was not the one deleted.
  EXPECT_EQ(inst(first), (Inst{0, 60000, "unpaid", 0}));
  EXPECT_EQ(inst(second), (Inst{20000, 40000, "partial", 1}));
  EXPECT_EQ(sale_paid(), 20000);
  // 120000 less the 20000 still paid on the second installment. The sale and the document each
  // store this figure, so both are checked.
  EXPECT_EQ(value("SELECT remaining_amount FROM installment_sales WHERE document_id = ?1", sale), 100000);
  EXPECT_EQ(doc_remaining(sale), 100000);
  // It can be paid again.
  pay(first, 60000);
  // Paying the full 60000 again shows that the deletion left nothing behind that blocks or reduces
  // a new payment.
  EXPECT_EQ(inst(first), (Inst{60000, 0, "paid", 1}));
}

TEST_F(LedgerDelete, AManualPaymentLosesItsAccountOrIsCancelledWithWhatItPaid) {
  // The receipts below pay this invoice by themselves: 600 leaves 400 owed, and the later 300
  // would leave 100.
  std::int64_t sale = invoice("sale", 1000);
  ASSERT_TRUE(receipt(600).ok);
  std::int64_t r1 = value("SELECT MAX(id) FROM contact_manual_payments WHERE contact_id = ?1", customer);
  std::int64_t before = balance();
  ASSERT_TRUE(remove(entry_of("manual_payment", r1), false).ok);
  EXPECT_EQ(balance(), before - 600);
  EXPECT_EQ(doc_remaining(sale), 400);  // the receipt still pays the invoice
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1 AND account_id IS NULL", r1), 1);

  ASSERT_TRUE(receipt(300).ok);
  std::int64_t r2 = value("SELECT MAX(id) FROM contact_manual_payments WHERE contact_id = ?1", customer);
  before = balance();
  // Undoing the second receipt brings the invoice from 100 back to 400. The first receipt's 600
  // stays counted, even though its own ledger row is gone.
  ASSERT_TRUE(remove(entry_of("manual_payment", r2), true).ok);
  EXPECT_EQ(balance(), before - 300);
  EXPECT_EQ(doc_remaining(sale), 400);  // what the second receipt paid is owed again
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1", r2), 0);
  // What a receipt pays is kept as document payments that carry its id, so these must go with it
  // or the invoice would still look paid.
  EXPECT_EQ(value("SELECT COUNT(*) FROM document_payments WHERE manual_payment_id = ?1", r2), 0);
}

TEST_F(LedgerDelete, AManualDebtRowGoesAloneOrTakesTheDebtWithIt) {
  // Because moves_money is set, lending 1000 takes that sum out of the cash box and writes an
  // opening row for it.
  std::int64_t id = t.ok("add_manual_debt", {{"debt",
                                              {{"contact_name", "همسایه"},
                                               {"debt_type", "receivable"},
                                               {"amount", 1000},
                                               {"issue_date", "2024-01-01"},
                                               {"moves_money", true}}}})
                        .get<std::int64_t>();
  t.ok("pay_manual_debt", {{"id", id}, {"payment", {{"amount", 400}, {"payment_date", "2024-02-01"}}}});
  ASSERT_EQ(rows_of("manual_debt_opening", id), 1);
  // Both kinds of row use the id of the debt as their source, so the kind alone tells the lending
  // from a repayment.
  ASSERT_EQ(rows_of("manual_debt_payment", id), 1);
  const std::int64_t opening = entry_of("manual_debt_opening", id);
  std::int64_t before = balance();
  ASSERT_TRUE(remove(entry_of("manual_debt_payment", id), false).ok);
  EXPECT_EQ(balance(), before - 400);
  EXPECT_EQ(rows_of("manual_debt_opening", id), 1);
  EXPECT_EQ(rows_of("manual_debt_payment", id), 0);
  // 1000 - 400: the repayment still counts on the debt after its ledger row is deleted.
  EXPECT_EQ(debt_remaining(id), 600);  // the debt stays as it was

  t.ok("pay_manual_debt", {{"id", id}, {"payment", {{"amount", 100}, {"payment_date", "2024-02-02"}}}});
  before = balance();
  ASSERT_TRUE(remove(opening, true).ok);
  // The 1000 lent comes back and the 100 repaid leaves, a net rise of 900. The earlier 400 is not
  // part of it because its row was already deleted.
  EXPECT_EQ(balance(), before + 1000 - 100);  // the lending out and the payment back both undone
  EXPECT_EQ(rows_of("manual_debt_opening", id) + rows_of("manual_debt_payment", id), 0);
  EXPECT_EQ(value("SELECT COUNT(*) FROM manual_debts WHERE id = ?1", id), 0);
}

// A receipt that paid the debt gets its part back as the contact's credit,
// as deleting the debt itself does; otherwise that money would vanish.
TEST_F(LedgerDelete, DeletingADebtGivesWhatAReceiptPaidOnItBack) {
  // moves_money is needed here: the debt can be deleted from the ledger only if it has an opening
  // row.
  std::int64_t id = debt("receivable", 500, {{"moves_money", true}});
  ASSERT_TRUE(receipt(500).ok);
  std::int64_t r = value("SELECT MAX(id) FROM contact_manual_payments WHERE contact_id = ?1", customer);
  ASSERT_EQ(mp_status(r), "settled");
  ASSERT_TRUE(remove(entry_of("manual_debt_opening", id), true).ok);
  EXPECT_EQ(value("SELECT COUNT(*) FROM manual_debts WHERE id = ?1", id), 0);
  // The settlement rows link the receipt to the debt. They must go with the debt, or the receipt
  // would count its 500 as both spent and free.
  EXPECT_EQ(value("SELECT COUNT(*) FROM manual_payment_settlements WHERE manual_payment_id = ?1", r), 0);
  EXPECT_EQ(mp_remaining(r), 500);
  EXPECT_EQ(mp_status(r), "active");
}

TEST_F(LedgerDelete, ACashedChequeGoesBackOnlyInTheCompleteForm) {
  json received = {{"cheque_number", "1001"},    {"bank_name", "ملت"},       {"amount", 900},
                   {"issue_date", "2024-05-01"}, {"due_date", "2024-07-01"}, {"contact_name", "خریدار"}};
  json issued = {{"cheque_number", "2001"},    {"bank_name", "صادرات"},    {"amount", 250},
                 {"issue_date", "2024-05-01"}, {"due_date", "2024-07-01"}, {"payee_name", "فروشنده"}};
  std::int64_t in_id = t.ok("add_cheque_received", {{"cheque", received}}).get<std::int64_t>();
  std::int64_t out_id = t.ok("add_cheque_issued", {{"cheque", issued}}).get<std::int64_t>();
  // Received and issued cheques are numbered apart: give both the same id.
  ASSERT_EQ(in_id, out_id);
  // One input serves both cheques. The received one brings 900 into the cash box and the issued
  // one takes 250 out.
  json cash = {{"status", "cashed"},
               {"cashed_date", "2024-07-02"},
               {"cashed_bank", "ملت"},
               {"cashed_reference", "R-9"},
               {"cashed_account_id", account}};
  t.ok("update_cheque_received_status", {{"id", in_id}, {"input", cash}});
  t.ok("update_cheque_issued_status", {{"id", out_id}, {"input", cash}});
  // Both cashings have the same kind and the same source id, so the direction is all that
  // separates them. A deletion that looked up the cheque by id alone could reopen the wrong one.
  const std::int64_t row = entry_of("cheque_cashed", out_id, "out");

  const std::string before = everything();
  // A cashed cheque without its money movement would contradict itself, so the plain form is
  // refused, and the dumps show that the refusal wrote nothing.
  EXPECT_EQ(remove(row, false).text, lt::cheque_needs_complete);
  EXPECT_EQ(everything(), before);

  const std::int64_t cash_before = balance();
  ASSERT_TRUE(remove(row, true).ok);
  EXPECT_EQ(balance(), cash_before + 250);
  // In SQL, joining text with NULL gives NULL, so each column that should be empty is replaced by
  // a mark. Four marks after the status mean that all four cashing fields were cleared.
  EXPECT_EQ(
      word("SELECT status || '|' || COALESCE(cashed_date, '∅') || COALESCE(cashed_bank, '∅') || "
           "COALESCE(cashed_reference, '∅') || COALESCE(cashed_account_id, '∅') FROM cheques_issued WHERE id = ?1",
           out_id),
      "issued|∅∅∅∅");
  // The received cheque of the same id keeps its cashing.
  EXPECT_EQ(word("SELECT status FROM cheques_received WHERE id = ?1", in_id), "cashed");
  // rows_of ignores the direction, so the single row left is the received cheque's.
  EXPECT_EQ(rows_of("cheque_cashed", in_id), 1);

  ASSERT_TRUE(remove(entry_of("cheque_cashed", in_id, "in"), true).ok);
  // A received cheque goes back to in_hand, while an issued one goes back to issued.
  EXPECT_EQ(word("SELECT status || '|' || COALESCE(cashed_account_id, '∅') FROM cheques_received WHERE id = ?1", in_id),
            "in_hand|∅");
  EXPECT_EQ(balance(), cash_before + 250 - 900);
}

TEST_F(LedgerDelete, RowsWithoutARecordGoAloneAndRefusalsChangeNothing) {
  std::int64_t stray = 0, odd = 0;
  {
    auto g = t.db();
    // Names a kind but no source id, so there is no record to look for and the row can be deleted
    // by itself.
    ledger::add_account_ledger_entry(g.conn(), {.account_id = account,
                                                .entry_date = "2024-03-01",
                                                .amount = 70,
                                                .direction = ledger::in,
                                                .source_type = ledger::source::income})
        .take();
    stray = g->one_i64("SELECT MAX(id) FROM account_ledger_entries").value_or(0);
    // Has a source id but a kind the deletion does not know; the refusal quotes that kind, which
    // is why its expected text is built from two halves.
    ledger::add_account_ledger_entry(g.conn(), {.account_id = account,
                                                .entry_date = "2024-03-01",
                                                .amount = 5,
                                                .direction = ledger::in,
                                                .source_type = "bonus",
                                                .source_id = 7})
        .take();
    odd = g->one_i64("SELECT MAX(id) FROM account_ledger_entries").value_or(0);
  }
  std::int64_t opening = value(
      "SELECT id FROM account_ledger_entries WHERE source_type = 'opening' AND "
      "account_id = ?1",
      bank);
  std::int64_t sale = invoice("sale", 1000);
  t.ok("add_document_payment", {{"documentId", sale}, {"payment", money(400)}});
  std::int64_t paid = value("SELECT MAX(id) FROM document_payments WHERE document_id = ?1", sale);
  std::int64_t paid_row = entry_of("document_payment", paid);
  // A row naming a payment that is gone.
  {
    auto g = t.db();
    // Keeps the row but points it at an id that no payment has, so the complete form finds the row
    // and then fails to find its record.
    g->run("UPDATE account_ledger_entries SET source_id = 9999 WHERE id = ?1", paid_row);
  }
  struct Case {
    std::string_view name;
    std::int64_t entry;
    bool cascade;
    std::string text;
  };
  const Case cases[] = {
      {"unknown-row", 123456, false, std::string(lt::entry_not_found)},
      {"opening-plain", opening, false, std::string(lt::opening_not_here)},
      {"opening-complete", opening, true, std::string(lt::opening_not_here)},
      {"unsupported-kind", odd, true,
       std::string(lt::unsupported_kind_a) + "bonus" + std::string(lt::unsupported_kind_b)},
      {"payment-gone", paid_row, true, std::string(lt::document_payment_not_found)},
  };
  // Taken after all the setup, so any difference in the loop comes from a refused call.
  const std::string before = everything();
  for (const auto& c : cases) {
    EXPECT_EQ(remove(c.entry, c.cascade).text, c.text) << c.name;
    EXPECT_EQ(everything(), before) << c.name;
  }
  const std::int64_t cash_before = balance();
  // Even the complete form succeeds here, because nothing stands behind the row; 70 leaves the
  // cash box.
  ASSERT_TRUE(remove(stray, true).ok);
  EXPECT_EQ(balance(), cash_before - 70);
  EXPECT_EQ(value("SELECT COUNT(*) FROM account_ledger_entries WHERE id = ?1", stray), 0);
}

TEST_F(LedgerDelete, AnAccountGoesOnlyWhenNothingNamesIt) {
  // Fields in over are laid on top of the name, so an account made without them has no starting
  // balance and gets no opening row.
  auto add = [&](std::string_view name, json over = json::object()) {
    json a = {{"name", name}};
    for (auto it = over.begin(); it != over.end(); ++it) a[it.key()] = it.value();
    return t.ok("add_financial_account", {{"account", a}}).get<std::int64_t>();
  };
  const std::int64_t cheque_account = add("چک");
  const std::int64_t empty = add("خالی");
  // A cheque payment keeps the account it was given, with no ledger row.
  std::int64_t sale = invoice("sale", 1000);
  t.ok("add_document_payment", {{"documentId", sale},
                                {"payment", money(100, {{"payment_method", "cheque"},
                                                        {"cheque_number", "55"},
                                                        {"cheque_date", "2024-04-01"},
                                                        {"account_id", cheque_account}})}});
  // Makes sure that the refusal below comes from the payment naming the account and not from a
  // ledger row.
  ASSERT_EQ(value("SELECT COUNT(*) FROM account_ledger_entries WHERE account_id = ?1", cheque_account), 0);

  struct Case {
    std::string_view name;
    std::int64_t id;
    std::string text;
  };
  // One opening row is enough to keep an account, and so is a payment that names it without having
  // moved any money.
  const Case cases[] = {
      {"opening-row-only", bank, std::string(lt::account_has_movements)},
      {"named-by-a-payment", cheque_account, std::string(lt::account_has_movements)},
      {"unknown", 999, std::string(lt::account_not_found)},
  };
  const std::string before = everything();
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails("delete_financial_account", {{"id", c.id}}), c.text) << c.name;
    EXPECT_EQ(everything(), before) << c.name;
  }
  ASSERT_TRUE(t.call("delete_financial_account", {{"id", empty}}).ok);
  EXPECT_EQ(value("SELECT COUNT(*) FROM financial_accounts WHERE id = ?1", empty), 0);

  // The default goes to the active account with the lowest id.
  const std::int64_t fresh_default = add("پیش‌فرض", {{"is_default", true}});
  {
    auto g = t.db();
    // The cash box was made before the bank and would be next in line for the default. Once
    // inactive it has to be passed over, which leaves the bank as the lowest active id.
    g->run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", account);
  }
  ASSERT_TRUE(t.call("delete_financial_account", {{"id", fresh_default}}).ok);
  EXPECT_EQ(scalar("SELECT id FROM financial_accounts WHERE is_default = 1"), bank);
}

TEST_F(LedgerDelete, TheServerReadsTheParameters) {
  const std::int64_t id = income(40);
  const std::int64_t entry = entry_of("income", id);
  // The server takes entry_id where the page sends entryId, and it does not assume a form of
  // deletion when cascade is left out.
  EXPECT_EQ(remote(t.app, "delete_account_ledger_entry", {{"entry_id", entry}}).error(),
            "Invalid parameters: missing field `cascade`");
  // Parameters may also come as a list in order, the row first and then cascade. The income being
  // gone shows that true was read as the complete form.
  ASSERT_TRUE(remote(t.app, "delete_account_ledger_entry", json::array({entry, true})).ok());
  EXPECT_EQ(value("SELECT COUNT(*) FROM incomes WHERE id = ?1", id), 0);
  const std::int64_t other = income(50);
  auto r = remote(t.app, "delete_account_ledger_entry", {{"entry_id", entry_of("income", other)}, {"cascade", false}});
  ASSERT_TRUE(r.ok()) << r.error();
  // Success carries no data, so the reply's value is null.
  EXPECT_TRUE(r.value().is_null());
  // rfind with position 0 tests the beginning of the text; the detail after the prefix is left
  // open.
  EXPECT_EQ(remote(t.app, "delete_financial_account", {{"id", "x"}}).error().rfind("Invalid param (id): ", 0), 0u);
  EXPECT_EQ(remote(t.app, "delete_financial_account", {{"id", 999}}).error(), lt::account_not_found);
}

}  // namespace
}  // namespace orv::test
