// Payments added to and deleted from an issued document, including the
// payment beyond what it owes that goes through the contact's account.
#include <gtest/gtest.h>

#include <tuple>

#include "commands/documents/document_payments.h"
#include "commands/documents/installments_fixture.h"
#include "commands/money/contact_money.h"
#include "commands/money/contact_money_fixture.h"

namespace orv::test {
namespace {

namespace dt = document_payments::texts;

// Adds payments through the real command and leaves the checks to the accounts, documents and
// contact payments read back afterwards. The tests turn on one comparison: a payment up to the
// remaining amount belongs to the document, a larger one is booked on the contact.
class DocumentPayments : public ContactMoneyTest {
 protected:
  // Returns the reply unchecked, so that the same helper serves payments that succeed and ones
  // whose refusal is examined.
  Reply pay(std::int64_t doc, std::int64_t amount, json over = json::object()) {
    return t.call("add_document_payment", {{"documentId", doc}, {"payment", money(amount, over)}});
  }
  // An invoice of 1,000 with 600 of it paid.
  std::int64_t partly_paid(const std::string& type = "sale") {
    std::int64_t d = invoice(type, 1000);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value. On success
    // 400 is left to pay.
    EXPECT_TRUE(pay(d, 600).ok);
    return d;
  }
};

TEST_F(DocumentPayments, AFittingPaymentIsTheDocumentsOwnAndMovesItsMoney) {
  std::int64_t d = partly_paid();
  // The spaces around the date are deliberate: the list below must show it trimmed.
  auto r = pay(d, 400, {{"payment_method", "card"}, {"payment_date", " 2024-02-02 "}});
  ASSERT_TRUE(r.ok) << r.text;
  json doc = r.value();
  EXPECT_EQ(doc["id"], d);
  EXPECT_EQ(doc["payment_status"], "paid");
  EXPECT_EQ(doc["remaining_amount"], 0);
  EXPECT_EQ(doc["payment_type"], "cash");
  // The 600 from the setup plus this 400.
  EXPECT_EQ(balance(), 1000);
  json list = t.ok("get_document_payments", {{"documentId", d}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["payment_method"], "card");
  EXPECT_EQ(list[1]["payment_date"], "2024-02-02");
  EXPECT_EQ(list[1]["account_name"], "صندوق");
  // 400 against 400 owed is not a surplus, so nothing is booked on the contact. One unit more
  // would take the other path.
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE contact_id = ?1", customer), 0);
  // An unknown document gives an empty list, not an error.
  EXPECT_EQ(t.ok("get_document_payments", {{"documentId", 999}}), json::array());

  // A purchase pays out.
  std::int64_t p = invoice("purchase", 300);
  ASSERT_TRUE(pay(p, 300).ok);
  EXPECT_EQ(balance(), 700);
}

TEST_F(DocumentPayments, AnOverpaymentBecomesTheContactsReceiptThatPaysThisDocumentFirst) {
  // Dated early so that an oldest-first order would pick it. It gets only what the receipt has
  // left: 500 - 400 = 100, so 100 of its 200 stays open.
  std::int64_t older = invoice("sale", 200, "2024-01-01");
  std::int64_t d = partly_paid();
  json doc = pay(d, 500).value();
  EXPECT_EQ(doc["payment_status"], "paid");
  // The receipt of 500 paid this document's 400 before the older invoice.
  EXPECT_EQ(doc_remaining(older), 100);
  std::int64_t r = value("SELECT id FROM contact_manual_payments WHERE contact_id = ?1", customer);
  EXPECT_EQ(value("SELECT amount FROM contact_manual_payments WHERE id = ?1", r), 500);
  EXPECT_EQ(mp_remaining(r), 0);
  // The receipt moves its full 500 once; the shares it pays on the two invoices move nothing more.
  EXPECT_EQ(balance(), 600 + 500);

  // A fully paid purchase with a contact: the whole payment goes out to the contact.
  std::int64_t p = invoice("purchase", 300);
  ASSERT_TRUE(pay(p, 300).ok);
  // Nothing is owed after the 300, so all of this 50 is surplus.
  ASSERT_TRUE(pay(p, 50).ok);
  // The helper binds a value that this query does not need; ?1 = ?1 gives it a place and is true
  // for the 0 passed. MAX(id) picks the newest payment out.
  EXPECT_EQ(word("SELECT payment_type || '/' || status || '/' || amount FROM contact_manual_payments WHERE id = "
                 "(SELECT MAX(id) FROM contact_manual_payments WHERE payment_type = 'pay_to_customer' AND ?1 = ?1)",
                 0),
            "pay_to_customer/settled/50");
  // The payment out is itself settled, and a matching automatic credit of 50 records what the
  // contact now owes back.
  EXPECT_EQ(value("SELECT amount FROM contact_manual_payments WHERE is_auto_credit = 1 AND ?1 = ?1", 0), 50);
  EXPECT_EQ(balance(), 600 + 500 - 300 - 50);
}

TEST_F(DocumentPayments, RefusalsAnswerTheirTextsAndWriteNothing) {
  std::int64_t d = partly_paid();
  // It is created with a contact, so that its 600 can be paid the usual way, and loses the contact
  // afterwards. With 400 open and nobody to credit, a payment of 500 has to be refused.
  std::int64_t alone = partly_paid();
  {
    auto g = t.db();
    g->run("UPDATE documents SET contact_id = NULL WHERE id = ?1", alone);
  }
  std::int64_t pro = create(doc("sale", {{"invoice_kind", "proforma"}}), json::array({line(svc, 1, 100)}))["id"];
  struct Case {
    std::string_view name;
    std::int64_t doc;
    json payment;
    std::string text;
  };
  // The first case breaks two rules at once, a zero amount and a missing document, and expects the
  // amount's text: that check comes before the lookup.
  const Case cases[] = {
      {"zero-before-document", 999, money(0), std::string(dt::amount_not_positive)},
      {"blank-date", d, money(10, {{"payment_date", " "}}), std::string(dt::date_required)},
      {"cheque-without-date", d, money(10, {{"payment_method", "چک"}, {"cheque_date", "  "}}),
       std::string(dt::cheque_date_required)},
      {"missing-document", 999, money(10), std::string(dt::document_not_found)},
      {"proforma", pro, money(10), std::string(dt::proforma_refused)},
      {"surplus-without-contact", alone, money(500),
       "مبلغ پرداخت (500) بیشتر از مانده فاکتور (400) است و طرف حساب برای تخصیص مازاد ثبت نشده"},
      {"inactive-account", d, money(10, {{"account_id", 999}}), "حساب یافت نشد"},
  };
  // One snapshot serves all the cases, because each refusal must leave it unchanged for the next
  // one.
  const std::string before = money_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = t.call("add_document_payment", {{"documentId", c.doc}, {"payment", c.payment}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(money_state(), before);
  }
  // A cheque with its date is recorded without moving money.
  ASSERT_TRUE(pay(d, 100, {{"payment_method", "cheque"}, {"cheque_date", "2024-05-01"}}).ok);
  // 1200 is the 600 paid on each of the two invoices. The cheque adds nothing to it, yet lowers
  // the document's debt from 400 to 300.
  EXPECT_EQ(balance(), 1200);
  EXPECT_EQ(doc_remaining(d), 300);
}

TEST_F(DocumentPayments, DeletingAPaymentTakesItsMoneyAndItsReceiptsShareBack) {
  std::int64_t d = invoice("sale", 1000);
  // Equal to the total, so the payment is the document's own and deleting it returns the money
  // directly.
  ASSERT_TRUE(pay(d, 1000).ok);
  std::int64_t own = value("SELECT id FROM document_payments WHERE document_id = ?1", d);
  json doc = t.ok("delete_document_payment", {{"paymentId", own}});
  EXPECT_EQ(doc["payment_status"], "unpaid");
  EXPECT_EQ(doc["payment_type"], "credit");
  EXPECT_EQ(balance(), 0);
  // The row is gone, so a second deletion finds nothing and cannot take the money twice.
  EXPECT_EQ(t.fails("delete_document_payment", {{"paymentId", own}}), std::string(dt::payment_not_found));

  // A receipt of 500 used for 300 here and 200 on another invoice: deleting the
  // 300 leaves it active with 300 open.
  std::int64_t a = invoice("sale", 300, "2024-01-01");
  std::int64_t b = invoice("sale", 200, "2024-01-02");
  std::int64_t r = receipt(500).value()["manual_payment_id"];
  std::int64_t linked_a = value("SELECT id FROM document_payments WHERE document_id = ?1", a);
  t.ok("delete_document_payment", {{"paymentId", linked_a}});
  EXPECT_EQ(mp_status(r), "active");
  EXPECT_EQ(mp_remaining(r), 300);
  EXPECT_EQ(doc_remaining(a), 300);
  // The 500 belongs to the receipt, not to its shares, so freeing one share moves no money.
  EXPECT_EQ(balance(), 500);
  // Deleting its last use cancels the receipt with all its money.
  std::int64_t linked_b = value("SELECT id FROM document_payments WHERE document_id = ?1", b);
  t.ok("delete_document_payment", {{"paymentId", linked_b}});
  EXPECT_EQ(mp_status(r), "cancelled");
  EXPECT_EQ(balance(), 0);
}

// An installment's payment deleted from the document's payment list takes its
// share of the installment's paid mark with it: the installment keeps what its
// other payment paid, the other installment keeps its own, and the sale and the
// document owe that payment's money again. Deleting the last one unpays it.
TEST_F(DocumentPayments, DeletingAnInstallmentsPaymentUnpaysTheInstallment) {
  PinnedDay today("2024-01-20");  // before every due date
  std::int64_t sale = invoice("sale", 120000);
  // Without profit or a down payment, the 120000 splits into two installments of 60000.
  json plan = t.ok("create_installment_plan", {{"documentId", sale},
                                               {"plan",
                                                {{"down_payment", 0},
                                                 {"profit_percentage", 0},
                                                 {"number_of_installments", 2},
                                                 {"installment_period", "monthly"},
                                                 {"start_date", "2024-02-01"}}}});
  std::int64_t first = plan["installments"][0]["id"], second = plan["installments"][1]["id"];
  // Returns the id of the newest payment row of that installment, which the deletions below need.
  auto pay_part = [&](std::int64_t installment, std::int64_t amount) {
    t.ok("pay_installment",
         {{"installmentId", installment},
          {"payment", {{"payment_amount", amount}, {"payment_date", "2024-01-20"}, {"payment_method", "cash"}}}});
    return value("SELECT MAX(id) FROM document_payments WHERE installment_id = ?1", installment);
  };
  // Paid, remaining, status and number of payment rows are compared together, so a change to one
  // without the others shows up.
  auto installment = [&](std::int64_t id) {
    return std::make_tuple(value("SELECT paid_amount FROM installments WHERE id = ?1", id),
                           value("SELECT remaining_amount FROM installments WHERE id = ?1", id),
                           word("SELECT status FROM installments WHERE id = ?1", id),
                           value("SELECT COUNT(*) FROM document_payments WHERE installment_id = ?1", id));
  };
  pay_part(first, 30000);
  std::int64_t later = pay_part(first, 30000);
  pay_part(second, 20000);
  ASSERT_EQ(installment(first), std::make_tuple(60000, 0, std::string("paid"), 2));
  // Later balances are measured from here, after 80000 has been paid in three parts.
  const std::int64_t before = balance();

  json doc = t.ok("delete_document_payment", {{"paymentId", later}});
  EXPECT_EQ(doc["id"], sale);
  // 80000 - 30000 leaves 50000 paid, so 70000 of the 120000 is owed.
  EXPECT_EQ(doc["remaining_amount"], 70000);
  EXPECT_EQ(installment(first), std::make_tuple(30000, 30000, std::string("partial"), 1));
  EXPECT_EQ(installment(second), std::make_tuple(20000, 40000, std::string("partial"), 1));
  EXPECT_EQ(value("SELECT paid_amount FROM installment_sales WHERE document_id = ?1", sale), 50000);
  EXPECT_EQ(balance(), before - 30000);
  EXPECT_EQ(t.fails("delete_document_payment", {{"paymentId", later}}), std::string(dt::payment_not_found));

  // Only one payment row of the first installment is left, so the query needs no ordering.
  const std::int64_t earlier = value("SELECT id FROM document_payments WHERE installment_id = ?1", first);
  doc = t.ok("delete_document_payment", {{"paymentId", earlier}});
  // Only the second installment's 20000 still counts: 120000 - 20000.
  EXPECT_EQ(doc["remaining_amount"], 100000);
  EXPECT_EQ(installment(first), std::make_tuple(0, 60000, std::string("unpaid"), 0));
  // With its last payment gone, the installment must also lose its payment date, not just its paid
  // amount.
  EXPECT_TRUE(
      t.ok("get_installment_sale_by_document", {{"documentId", sale}})["installments"][0]["payment_date"].is_null());
  EXPECT_EQ(balance(), before - 60000);
}

}  // namespace
}  // namespace orv::test
