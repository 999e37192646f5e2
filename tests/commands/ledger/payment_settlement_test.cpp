// A document's payments against its payable amount: re-settled by update,
// taken back by delete. The payments are written the way the payment
// commands write them (a row and its ledger entry).
#include <gtest/gtest.h>

#include "commands/documents/documents_fixture.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_settlement.h"
#include "support/cheque_invariant.h"
#include "support/ledger_invariant.h"

namespace orv::test {
namespace {

// The shares are rounded down and what is left over goes to the first entry. For 7 over 50, 30 and
// 20 the exact shares are 3.5, 2.1 and 1.4, rounded down to 3, 2 and 1; the missing 1 makes the
// first share 4. The order of the entries therefore affects the result.
TEST(ProRataSplit, SharesFollowTheAmountsAndTheRemainderGoesFirst) {
  using payment_settlement::ProRataEntry;
  // Numbers the entries by position and returns the shares alone, in the order the split gives
  // them.
  auto shares = [](std::vector<std::int64_t> amounts, std::int64_t x) {
    std::vector<ProRataEntry> in;
    for (std::size_t i = 0; i < amounts.size(); ++i)
      in.push_back({static_cast<std::int64_t>(i), amounts[i], std::nullopt});
    std::vector<std::int64_t> out;
    for (const auto& e : payment_settlement::split_amount_pro_rata(in, x)) out.push_back(e.share);
    return out;
  };
  EXPECT_EQ(shares({50, 30, 20}, 7), (std::vector<std::int64_t>{4, 2, 1}));
  EXPECT_EQ(shares({400, 500}, 400), (std::vector<std::int64_t>{178, 222}));
  EXPECT_EQ(shares({100, 50}, 1000), (std::vector<std::int64_t>{100, 50}));  // never above the amounts
  // Entries without a positive amount get no share at all, not a share of 0, and an amount of 0 to
  // split gives an empty result too.
  EXPECT_TRUE(shares({0, -5}, 10).empty());
  EXPECT_TRUE(shares({10}, 0).empty());
  // The two amounts add up to more than a signed 64-bit integer holds, so neither their sum nor
  // the products may be worked out in that type. The halves differ by one because INT64_MAX is odd
  // and the remainder goes first.
  EXPECT_EQ(shares({INT64_MAX, INT64_MAX}, INT64_MAX), (std::vector<std::int64_t>{INT64_MAX / 2 + 1, INT64_MAX / 2}));
}

// The tests create and change documents through the commands but write payments and receipts
// straight into the database, then compare payment rows, receipts and the account's balance. The
// helpers take the database guard themselves and give it up on return, so a test can go from a
// helper to a command without holding it.
class PaymentSettlement : public DocumentsTest {
 protected:
  // The base fixture is set up first, since add() and the database used below come from it. The
  // account is flagged as the default, and the helpers also name it outright.
  void SetUp() override {
    DocumentsTest::SetUp();
    svc = add(product("1", 100, 0, 0, "service"));
    auto g = t.db();
    account = g->insert("INSERT INTO financial_accounts (name, account_type, is_default) VALUES ('صندوق', 'cash', 1)");
  }
  // A completed payment with its money movement (none for one taken from a receipt).
  std::int64_t pay(std::int64_t doc_id, std::int64_t amount, std::string_view description,
                   std::optional<std::int64_t> manual = std::nullopt) {
    auto g = t.db();
    auto id = g->insert(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, description, "
        "status, manual_payment_id, account_id) VALUES (?1, '2024-01-15', ?2, 'cash', ?3, 'completed', ?4, ?5)",
        doc_id, amount, description, manual, account);
    // A payment taken from a receipt books nothing, because the receipt brought the whole sum in
    // when it was recorded; a second entry would count the money twice. Other payments are booked
    // as for a sale, so this helper suits documents whose money comes in.
    if (!manual)
      ledger::book_document_payment_ledger_entry(g.conn(), id, account, "sale", "2024-01-15", amount, std::nullopt)
          .take();
    return id;
  }
  // The caller states how much is still free, and nothing here checks it against the payments. A
  // test has to add linked payments for the difference, such as 400 for receipt(500, 100). The
  // ledger entry is for the full amount whatever remains.
  std::int64_t receipt(std::int64_t amount, std::int64_t remaining) {
    auto g = t.db();
    auto id = g->insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date) "
        "VALUES (?1, 'receive_from_customer', ?2, ?3, '2024-01-10')",
        customer, amount, remaining);
    ledger::add_account_ledger_entry(g.conn(),
                                     {account, "2024-01-10", amount, ledger::in, ledger::source::manual_payment, id})
        .take();
    return id;
  }
  // Answers -1 when the payment no longer exists, which keeps a deleted row apart from one cut
  // down to 0.
  std::int64_t amount_of(std::int64_t payment) {
    return count("SELECT COALESCE((SELECT payment_amount FROM document_payments WHERE id = " + std::to_string(payment) +
                 "), -1)");
  }
  std::int64_t balance() {
    auto g = t.db();
    return account_balance(g.conn(), account);
  }
  // One line with a quantity of 1, so the argument is the total of the document.
  json sale(std::int64_t total) { return json::array({line(svc, 1, total)}); }
  std::int64_t svc = 0, account = 0;
};

TEST_F(PaymentSettlement, AFullPaymentAtIssueFollowsTheTotal) {
  std::int64_t id = create(doc("sale"), sale(1000))["id"];
  // Nothing but the description marks this row as the full payment made at issue; pay() fills the
  // other columns as for an ordinary cash payment.
  std::int64_t p = pay(id, 1000, payment_settlement::texts::full_at_issue);
  json raised = update(id, doc("sale"), sale(1200))["document"];
  // The payment grows with the invoice instead of leaving 200 open, and the balance shows that its
  // ledger entry was changed along with the row.
  EXPECT_EQ(amount_of(p), 1200);
  EXPECT_EQ(balance(), 1200);
  EXPECT_EQ(raised["paid_amount"], 1200);
  EXPECT_EQ(raised["payment_status"], "paid");
  EXPECT_EQ(raised["payment_type"], "cash");
  // The rule works downwards as well: the payment drops from 1200 to 800 and the 400 leaves the
  // account.
  update(id, doc("sale"), sale(800));
  EXPECT_EQ(amount_of(p), 800);
  EXPECT_EQ(balance(), 800);
}

TEST_F(PaymentSettlement, ALowerTotalCutsAutomaticPaymentsFirstThenTheRestInProportion) {
  std::int64_t id = create(doc("sale"), sale(1200))["id"];
  std::int64_t r = receipt(1000, 500);  // 500 of it went to this invoice
  std::int64_t initial = pay(id, 300, payment_settlement::texts::initial_at_issue);
  std::int64_t linked = pay(id, 500, "از دریافت", r);
  std::int64_t cash = pay(id, 400, "نقد");
  // 1,200 paid on 1,000: the initial payment at issue gives up the 200.
  json d = update(id, doc("sale"), sale(1000))["document"];
  EXPECT_EQ(amount_of(initial), 100);
  EXPECT_EQ(amount_of(linked), 500);
  EXPECT_EQ(amount_of(cash), 400);
  EXPECT_EQ(d["payment_status"], "paid");
  // On 500: the automatic payment goes whole, the remaining 400 is split 178/222.
  d = update(id, doc("sale"), sale(500))["document"];
  // A payment cut down to nothing is deleted, not kept with an amount of 0.
  EXPECT_EQ(amount_of(initial), -1);
  // Of the 1000 paid, 500 is too much. The initial payment covers 100 and the other 400 is shared
  // over 400 in cash and 500 linked, cash first: rounded down that is 177 and 222, and the spare 1
  // goes to cash. So 400 - 178 = 222 and 500 - 222 = 278. With the linked payment first the
  // figures would be 177 and 223.
  EXPECT_EQ(amount_of(cash), 222);
  EXPECT_EQ(amount_of(linked), 278);
  // What the linked payment loses becomes free on its receipt again: 500 + 222 = 722.
  EXPECT_EQ(count("SELECT remaining_amount FROM contact_manual_payments WHERE id = " + std::to_string(r)), 722);
  EXPECT_EQ(balance(), 1000 + 222);  // the receipt's own money, and the cash payment's new amount
  EXPECT_EQ(d["paid_amount"], 500);
  EXPECT_EQ(d["remaining_amount"], 0);
}

TEST_F(PaymentSettlement, DeletingADocumentTakesItsMoneyBack) {
  std::int64_t id = create(doc("sale"), sale(1000))["id"];
  std::int64_t r = receipt(500, 100);  // 400 of it paid this invoice
  pay(id, 400, "از دریافت", r);
  pay(id, 300, "نقد");
  {
    // The braces end the guard's life before the delete command runs.
    auto g = t.db();
    g->run(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status, "
        "document_id, cashed_account_id) VALUES ('1', 'ملی', 200, '2024-01-15', '2024-02-01', 'مشتری', 'cashed', ?1, "
        "?2)",
        id, account);
    auto cheque = g->last_insert_rowid();
    ledger::add_account_ledger_entry(g.conn(),
                                     {account, "2024-02-01", 200, ledger::in, ledger::source::cheque_cashed, cheque})
        .take();
  }
  // The 400 linked to the receipt is missing from this sum on purpose, as it is already part of
  // the 500.
  EXPECT_EQ(balance(), 500 + 300 + 200);
  t.ok("delete_document", {{"id", id}});
  // The receipt is wholly free again: cancelled, its money out of the account
  // too. The cashed cheque's money reached the bank and stays.
  EXPECT_EQ(balance(), 200);
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'cheque_cashed' AND amount = 200"),
            1);
  // The 400 given back and the 100 still free make up the full 500, so no document uses the
  // receipt any more. Cancelling sets the remaining amount to 0 and not to 500, which leaves
  // nothing to allocate from it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contact_manual_payments WHERE status = 'cancelled' AND remaining_amount = 0"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_payments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheques_received WHERE document_id IS NULL AND status = 'cashed'"),
            1);  // kept, unlinked
  auto g = t.db();
  EXPECT_TRUE(ledger_consistent(g.conn()));
  EXPECT_TRUE(cheque_cashing_consistent(g.conn()));
}

TEST_F(PaymentSettlement, APartlyUsedReceiptStaysActiveAndAPreInvoiceIsLeftAlone) {
  std::int64_t id = create(doc("sale"), sale(1000))["id"];
  // The second sale keeps 100 of the receipt in use. Without it, deleting the first would free the
  // receipt completely and cancel it.
  std::int64_t other = create(doc("sale"), sale(1000))["id"];
  std::int64_t r = receipt(500, 100);
  pay(id, 300, "از دریافت", r);
  pay(other, 100, "از دریافت", r);
  t.ok("delete_document", {{"id", id}});
  // The 300 of the deleted sale joins the 100 that was free. The balance below stays at 500,
  // because linked payments have no entries of their own to remove.
  EXPECT_EQ(count("SELECT remaining_amount FROM contact_manual_payments WHERE id = " + std::to_string(r)), 400);
  EXPECT_EQ(balance(), 500);

  std::int64_t pro = create(doc("sale", {{"invoice_kind", "proforma"}}), sale(1000))["id"];
  // On an invoice, 900 paid against a new total of 100 would be cut by 800. For a proforma the
  // payment has to come through untouched.
  std::int64_t p = pay(pro, 900, "نقد");
  json d = update(pro, doc("sale", {{"invoice_kind", "proforma"}}), sale(100))["document"];
  EXPECT_EQ(amount_of(p), 900);
  EXPECT_EQ(d["paid_amount"], 0);  // as it was before the update
  EXPECT_EQ(d["payment_status"], "unpaid");
}

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

// The one writer of document payments: which account a payment lands on and
// which way its money moves.
TEST_F(PaymentSettlement, InsertedPaymentsLandOnTheirAccountAndMoveMoneyByDocumentType) {
  std::int64_t other, fallback;
  {
    auto g = t.db();
    // Asked from the ledger and not assumed to be the fixture's account, so the cases follow
    // whichever account the default rule picks.
    fallback = ledger::resolve_account_id(g.conn(), std::nullopt).take();
    other = g->insert("INSERT INTO financial_accounts (name, account_type) VALUES ('بانک', 'bank')");
    g->insert("INSERT INTO financial_accounts (name, account_type, is_active) VALUES ('بسته', 'bank', 0)");
  }
  struct Case {
    std::string_view type;
    std::string_view method;
    std::optional<std::int64_t> account;
    bool book;
    // Three states: no value means the column has to be NULL, -1 stands for the default account,
    // and anything else is the id expected in the row.
    std::optional<std::int64_t> stored_account;  // -1: the default one
    std::int64_t movement;                       // signed, on the stored account
  };
  // Sales and purchase returns bring money in, the other two types take it out. A cheque moves
  // nothing but keeps an account that was named, and a payment with book_ledger off still stores
  // its account. The stored account alone therefore doesn't tell whether money moved.
  const Case cases[] = {
      {"sale", "نقد", std::nullopt, true, -1, 250},
      {"purchase", "card", other, true, other, -250},
      {"return_sale", "transfer", std::nullopt, true, -1, -250},
      {"return_purchase", "cash", std::nullopt, true, -1, 250},
      {"sale", "چک", std::nullopt, true, std::nullopt, 0},  // a cheque moves nothing, keeps no account
      {"sale", "cheque", other, true, other, 0},
      {"sale", "cash", std::nullopt, false, -1, 0},  // money moved with its receipt
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::string(c.method));
    std::int64_t id = create(doc(std::string(c.type)), sale(1000))["id"];
    // Where no account should be stored, the default one is watched instead, since that is where a
    // movement booked by mistake would most likely show.
    const std::int64_t target = !c.stored_account || *c.stored_account == -1 ? fallback : *c.stored_account;
    // Read anew in each round, because the cases share accounts and their movements add up; what
    // is checked is the difference.
    std::int64_t before;
    {
      auto g = t.db();
      before = account_balance(g.conn(), target);
    }
    auto g = t.db();
    // The payment row and its ledger entry are written inside one transaction, so they are kept or
    // dropped together.
    db::Tx tx(g.conn());
    auto pid = payment_settlement::insert_document_payment(g.conn(), {.document_id = id,
                                                                      .payment_date = "  2024-02-01 ",
                                                                      .payment_amount = 250,
                                                                      .payment_method = std::string(c.method),
                                                                      .account_id = c.account,
                                                                      .reference_number = {},
                                                                      .bank_name = {},
                                                                      .account_number = {},
                                                                      .cheque_number = {},
                                                                      .cheque_date = {},
                                                                      .description = {},
                                                                      .book_ledger = c.book,
                                                                      .installment_id = {}});
    tx.commit();
    auto row = g->prepare("SELECT payment_date, account_id, payment_method FROM document_payments WHERE id = ?1");
    row.bind(1, pid);
    ASSERT_TRUE(row.step());
    // The date was passed with spaces around it and has to be stored trimmed.
    EXPECT_EQ(row.text(0), "2024-02-01");
    if (c.stored_account) {
      EXPECT_EQ(row.i64(1), c.stored_account == -1 ? fallback : *c.stored_account);
    } else {
      EXPECT_TRUE(row.is_null(1));
    }
    EXPECT_EQ(account_balance(g.conn(), target) - before, c.movement);
    EXPECT_TRUE(ledger_consistent(g.conn()));
  }
}

TEST_F(PaymentSettlement, APaymentOnAnInactiveAccountFailsAndLeavesNoRow) {
  std::int64_t id = create(doc("sale"), sale(1000))["id"];
  auto g = t.db();
  auto closed = g->insert("INSERT INTO financial_accounts (name, account_type, is_active) VALUES ('بسته', 'bank', 0)");
  try {
    // The transaction lives inside the try block. When the insert throws, it is destroyed without
    // a commit before the handler runs, so the count at the end sees what a caller would be left
    // with.
    db::Tx tx(g.conn());
    payment_settlement::insert_document_payment(g.conn(), {.document_id = id,
                                                           .payment_date = "2024-02-01",
                                                           .payment_amount = 100,
                                                           .payment_method = "transfer",
                                                           .account_id = closed,
                                                           .reference_number = {},
                                                           .bank_name = {},
                                                           .account_number = {},
                                                           .cheque_number = {},
                                                           .cheque_date = {},
                                                           .description = {},
                                                           .book_ledger = true,
                                                           .installment_id = {}});
    tx.commit();
    // Reached if nothing was thrown. FAIL() records the failure and returns from the test, so the
    // handler below doesn't take it for the expected error.
    FAIL() << "an inactive account was used";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()), ledger::texts::account_not_found);
  }
  // A query without a result would give -1 and fail, so it can't pass for an empty table.
  EXPECT_EQ(g->one_i64("SELECT COUNT(*) FROM document_payments").value_or(-1), 0);
}

// A payment across installments writes one row per installment it reaches,
// each installment recording the method as its row stores it: a label of
// the page or of older data is stored in its canonical form on both.
TEST_F(PaymentSettlement, APaymentAcrossInstallmentsRecordsTheCanonicalMethodOnEach) {
  // The labels cover a Persian name, one with spaces around it, and an unknown one, which falls
  // back to cash.
  struct Case {
    std::string_view label;
    std::string_view stored;
  } cases[] = {{"کارت به کارت", "card"}, {" واریز بانکی ", "transfer"}, {"چیزی دیگر", "cash"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::int64_t id = create(doc("sale"), sale(900))["id"];
    // Taken after create() and released at the end of the round, so the next create() runs without
    // this guard being held.
    auto g = t.db();
    std::int64_t plan = g->insert(
        "INSERT INTO installment_sales (document_id, total_amount, down_payment, installment_amount, "
        "total_with_profit, number_of_installments, start_date, paid_amount, remaining_amount, "
        "remaining_installments, status) VALUES (?1, 900, 0, 300, 900, 3, '2024-01-01', 0, 900, 3, 'active')",
        id);
    // Three open installments of 300, due on the first of February, March and April. The month is
    // built with a fixed leading zero, which holds as long as n + 1 stays below 10.
    for (int n = 1; n <= 3; ++n)
      g->run(
          "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
          "paid_amount, remaining_amount, status) VALUES (?1, ?2, ?3, ?4, 300, 0, 300, 'unpaid')",
          plan, id, n, "2024-0" + std::to_string(n + 1) + "-01");
    db::Tx tx(g.conn());
    // The 450 fills the first installment with 300 and leaves 150 for the second. installment_id
    // is passed empty: the function links each row it writes to the installment it pays, which the
    // join below depends on.
    auto ids = payment_settlement::pay_open_installments(g.conn(), {.document_id = id,
                                                                    .payment_date = "2024-02-01",
                                                                    .payment_amount = 450,
                                                                    .payment_method = std::string(c.label),
                                                                    .account_id = account,
                                                                    .reference_number = "R-9",
                                                                    .bank_name = {},
                                                                    .account_number = {},
                                                                    .cheque_number = {},
                                                                    .cheque_date = {},
                                                                    .description = {},
                                                                    .book_ledger = true,
                                                                    .installment_id = {}});
    tx.commit();
    // One id for each installment reached; the third gets no money and so no payment row.
    EXPECT_EQ(ids.size(), 2u);
    // The left join keeps the third installment in the result although it has no payment; an inner
    // join would hide whether it was left alone.
    auto rows = g->prepare(
        "SELECT i.installment_number, i.paid_amount, i.status, i.payment_method, i.reference_number, "
        "p.payment_amount, p.payment_method FROM installments i LEFT JOIN document_payments p "
        "ON p.installment_id = i.id WHERE i.document_id = ?1 ORDER BY i.installment_number");
    rows.bind(1, id);
    std::vector<std::string> got;
    while (rows.step())
      got.push_back(std::to_string(rows.i64(0)) + " " + std::to_string(rows.i64(1)) + " " + rows.text(2) + " " +
                    rows.opt_text(3).value_or("-") + " " + rows.opt_text(4).value_or("-") + " " +
                    (rows.is_null(5) ? "-" : std::to_string(rows.i64(5))) + " " + rows.opt_text(6).value_or("-"));
    const std::string m(c.stored);
    // Each string reads: number, paid amount, status, method and reference of the installment,
    // then amount and method of its payment, with "-" for NULL. The method appears twice so that
    // both tables are checked for the canonical form.
    EXPECT_EQ(got, (std::vector<std::string>{"1 300 paid " + m + " R-9 300 " + m,
                                             "2 150 partial " + m + " R-9 150 " + m, "3 0 unpaid - - - -"}));
    EXPECT_TRUE(ledger_consistent(g.conn()));
  }
}

}  // namespace
}  // namespace orv::test
