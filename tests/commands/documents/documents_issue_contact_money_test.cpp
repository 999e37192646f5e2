// Money at issue that goes through the contact's books: a payment beyond the
// payable amount (the contact's receipt or payment out, which pays this
// document first and keeps the rest as credit) and a cheque (stored and booked
// by the cheque writers), checked on the document, the contact's manual
// payments, the cheque rows, the accounts and the contact's balance, through
// create, update and delete.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/ledger/payment_settlement.h"
#include "commands/money/cheque_engine.h"
#include "commands/money/contact_money_fixture.h"

namespace orv::test {
namespace {

namespace pt = payment_settlement::texts;

class IssueContactMoney : public ContactMoneyTest {
 protected:
  // A document of one service line of `payable` for `contact`, with `settlement`.
  Reply issue(std::int64_t contact, const std::string& type, std::int64_t payable, json settlement,
              json over = json::object()) {
    json d = doc(type, std::move(over));
    d["contact_id"] = contact;
    d["payable_amount"] = payable;
    d["subtotal"] = payable;
    d["settlement"] = std::move(settlement);
    return t.call("create_document", {{"document", d}, {"items", json::array({line(svc, 1, payable)})}});
  }
  std::int64_t issued(std::int64_t contact, const std::string& type, std::int64_t payable, json settlement,
                      json over = json::object()) {
    Reply r = issue(contact, type, payable, std::move(settlement), std::move(over));
    EXPECT_TRUE(r.ok) << r.text;
    return r.ok ? r.value()["id"].get<std::int64_t>() : -1;
  }
  static json partial(std::int64_t paid, json over = json::object()) {
    json s = {{"mode", "partial"}, {"initial_paid_amount", paid}};
    for (auto it = over.begin(); it != over.end(); ++it) s[it.key()] = it.value();
    return s;
  }
  json update_payable(std::int64_t id, std::int64_t contact, const std::string& type, std::int64_t payable) {
    json d = doc(type, {{"contact_id", contact}});
    return update(id, d, json::array({line(svc, 1, payable)}))["document"];
  }
  // "payment_type|amount|remaining|status|auto|method|description" of the
  // contact's manual payments, by id.
  std::vector<std::string> manual_rows(std::int64_t contact) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT payment_type || '|' || amount || '|' || remaining_amount || '|' || status || '|' || is_auto_credit "
        "|| '|' || payment_method || '|' || COALESCE(description, '∅') FROM contact_manual_payments "
        "WHERE contact_id = ?1 ORDER BY id");
    s.bind(1, contact);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
  std::int64_t first_manual(std::int64_t contact) {
    return value("SELECT MIN(id) FROM contact_manual_payments WHERE contact_id = ?1", contact);
  }
  // "amount|drawn from the contact's first manual payment" of each payment of
  // the document, by id.
  std::vector<std::string> document_payments(std::int64_t id) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT p.payment_amount || '|' || (p.manual_payment_id IS (SELECT MIN(m.id) FROM contact_manual_payments m "
        "JOIN documents d ON d.contact_id = m.contact_id WHERE d.id = p.document_id)) FROM document_payments p "
        "WHERE p.document_id = ?1 ORDER BY p.id");
    s.bind(1, id);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
  // "paid|remaining|status|payment type" of a document.
  std::string paid_state(std::int64_t id) {
    return word(
        "SELECT paid_amount || '|' || remaining_amount || '|' || payment_status || '|' || payment_type "
        "FROM documents WHERE id = ?1",
        id);
  }
  std::int64_t net_balance(std::int64_t contact) {
    return t.ok("get_contact_ledger", {{"contactId", contact}})["net_balance"];
  }
  // The money movements of the contact's manual payments and of its documents' payments.
  std::string movements(std::int64_t contact) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT l.source_type || ':' || l.amount FROM account_ledger_entries l WHERE "
        "(l.source_type = 'manual_payment' AND l.source_id IN (SELECT id FROM contact_manual_payments WHERE "
        "contact_id = ?1)) OR (l.source_type = 'document_payment' AND l.source_id IN (SELECT p.id FROM "
        "document_payments p JOIN documents d ON d.id = p.document_id WHERE d.contact_id = ?1)) ORDER BY l.id");
    s.bind(1, contact);
    std::string out;
    while (s.step()) out += s.text(0) + ";";
    return out;
  }
};

TEST_F(IssueContactMoney, ASurplusBecomesTheContactsReceiptOrPaymentOut) {
  struct Case {
    std::string_view name;
    std::string_view type;
    std::int64_t payable, paid;
    std::vector<std::string> manual;  // the contact's manual payments afterwards
    std::string movements;
    std::int64_t cash_moved, net_balance;
  };
  const std::string initial = std::string(pt::initial_at_issue);
  const Case cases[] = {
      // The rest stays on the receipt as the contact's credit.
      {"sale",
       "sale",
       1000000,
       1200000,
       {"receive_from_customer|1200000|200000|active|0|cash|" + initial},
       "manual_payment:1200000;",
       1200000,
       -200000},
      // The rest of a payment out is what the contact owes back.
      {"purchase",
       "purchase",
       500000,
       800000,
       {"pay_to_customer|800000|0|settled|0|cash|" + initial,
        "receive_from_customer|300000|300000|active|1|cash|" + initial},
       "manual_payment:-800000;",
       -800000,
       300000},
      {"sale-return",
       "return_sale",
       700,
       1000,
       {"pay_to_customer|1000|0|settled|0|cash|" + initial, "receive_from_customer|300|300|active|1|cash|" + initial},
       "manual_payment:-1000;",
       -1000,
       300},
      {"purchase-return",
       "return_purchase",
       400,
       450,
       {"receive_from_customer|450|50|active|0|cash|" + initial},
       "manual_payment:450;",
       450,
       -50},
  };
  for (const auto& c : cases) {
    const std::int64_t contact = add_contact(std::string(c.name));
    const std::int64_t cash_before = balance();
    Reply r = issue(contact, std::string(c.type), c.payable, partial(c.paid));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
    const json saved = r.value();
    const std::int64_t id = saved["id"];
    EXPECT_EQ(saved["document"]["paid_amount"], c.payable) << c.name;
    EXPECT_EQ(saved["document"]["remaining_amount"], 0) << c.name;
    EXPECT_EQ(saved["document"]["payment_status"], "paid") << c.name;
    EXPECT_EQ(saved["document"]["payment_type"], "cash") << c.name;
    EXPECT_EQ(manual_rows(contact), c.manual) << c.name;
    // The document's one payment is drawn from the manual payment, and the
    // money moved once, on the manual payment's own row.
    EXPECT_EQ(document_payments(id), std::vector<std::string>{std::to_string(c.payable) + "|1"}) << c.name;
    EXPECT_EQ(movements(contact), c.movements) << c.name;
    EXPECT_EQ(balance() - cash_before, c.cash_moved) << c.name;
    EXPECT_EQ(net_balance(contact), c.net_balance) << c.name;
  }
}

TEST_F(IssueContactMoney, ASurplusPaysThisDocumentFirstThenTheContactsOlderInvoices) {
  const std::int64_t older = invoice("sale", 150000, "2024-01-10");
  const std::int64_t oldest = invoice("sale", 30000, "2024-01-01");
  const std::int64_t id = issued(customer, "sale", 1000000, partial(1100000), {{"date", "2024-01-20"}});
  EXPECT_EQ(paid_state(id), "1000000|0|paid|cash");
  // Then oldest first.
  EXPECT_EQ(paid_state(oldest), "30000|0|paid|cash");
  EXPECT_EQ(paid_state(older), "70000|80000|partial|credit");
  EXPECT_EQ(manual_rows(customer), std::vector<std::string>{"receive_from_customer|1100000|0|settled|0|cash|" +
                                                            std::string(pt::initial_at_issue)});
  EXPECT_EQ(net_balance(customer), 80000);
}

// Credit left by one document's surplus is taken by the next money that
// flows the other way: a payment out consumes the contact's receipts first,
// a receipt consumes what the contact owes back first.
TEST_F(IssueContactMoney, ALaterInvoicesMoneyConsumesTheCredit) {
  struct Case {
    std::string_view name;
    std::string_view first_type;
    std::int64_t first_payable, first_paid;
    std::string_view later_type;
    std::int64_t later_payable, later_paid;
  };
  const Case cases[] = {
      {"receipt-credit-taken-by-a-purchase", "sale", 1000000, 1200000, "purchase", 100000, 300000},
      {"owed-back-taken-by-a-sale", "purchase", 500000, 800000, "sale", 500000, 800000},
  };
  for (const auto& c : cases) {
    const std::int64_t contact = add_contact(std::string(c.name));
    const std::int64_t first = issued(contact, std::string(c.first_type), c.first_payable, partial(c.first_paid));
    const std::int64_t credit_row = value(
        "SELECT id FROM contact_manual_payments WHERE contact_id = ?1 AND status = 'active' AND remaining_amount > 0",
        contact);
    const std::int64_t later = issued(contact, std::string(c.later_type), c.later_payable, partial(c.later_paid));
    EXPECT_EQ(paid_state(first), std::to_string(c.first_payable) + "|0|paid|cash") << c.name;
    EXPECT_EQ(paid_state(later), std::to_string(c.later_payable) + "|0|paid|cash") << c.name;
    EXPECT_EQ(mp_remaining(credit_row), 0) << c.name;
    EXPECT_EQ(mp_status(credit_row), "settled") << c.name;
    EXPECT_EQ(value("SELECT SUM(amount) FROM manual_payment_settlements WHERE target_kind = 'manual_payment' AND "
                    "target_id = ?1",
                    credit_row),
              c.first_paid - c.first_payable)
        << c.name;
    EXPECT_EQ(net_balance(contact), 0) << c.name;
  }
}

TEST_F(IssueContactMoney, EditingAndDeletingADocumentPaidWithASurplus) {
  const std::int64_t cash_before = balance();
  const std::int64_t id = issued(customer, "sale", 1000000, partial(1200000));
  const std::int64_t receipt_id = first_manual(customer);

  // A lower amount gives the cut back to the receipt as credit.
  json d = update_payable(id, customer, "sale", 900000);
  EXPECT_EQ(d["paid_amount"], 900000);
  EXPECT_EQ(d["payment_status"], "paid");
  EXPECT_EQ(mp_remaining(receipt_id), 300000);
  EXPECT_EQ(net_balance(customer), -300000);
  // A higher amount is owed; the credit is not drawn by itself.
  d = update_payable(id, customer, "sale", 1100000);
  EXPECT_EQ(d["paid_amount"], 900000);
  EXPECT_EQ(d["remaining_amount"], 200000);
  EXPECT_EQ(d["payment_status"], "partial");
  EXPECT_EQ(mp_remaining(receipt_id), 300000);
  EXPECT_EQ(balance() - cash_before, 1200000);  // editing moves no money

  // Deleting frees the whole receipt, which is then cancelled with its money.
  ASSERT_TRUE(t.call("delete_document", {{"id", id}}).ok);
  EXPECT_EQ(mp_status(receipt_id), "cancelled");
  EXPECT_EQ(balance(), cash_before);
  EXPECT_EQ(movements(customer), "");
  EXPECT_EQ(net_balance(customer), 0);
}

// ---- cheques at issue ------------------------------------------------------
//
// A cheque at issue is booked as the contact's receipt or payment out by the
// cheque writers, through the cheque engine's contact-money operations.

class IssueCheque : public IssueContactMoney {
 protected:
  static json cheque(json over = json::object()) {
    json s = {{"mode", "full"},
              {"payment_method", "چک"},
              {"cheque_number", "778899"},
              {"cheque_date", "2024-04-01"},
              {"cheque_bank", "ملت"},
              {"cheque_branch", "مرکزی"},
              {"cheque_account", "0101"},
              {"cheque_account_holder", "آرش"}};
    for (auto it = over.begin(); it != over.end(); ++it) s[it.key()] = it.value();
    return s;
  }
  // The cheque row of the document's kind, as one text.
  std::string cheque_row(bool received, std::int64_t id) {
    const std::string holder = received ? "COALESCE(account_holder, '∅')" : "'-'";
    const std::string party = received ? "contact_name" : "payee_name";
    return word(
        "SELECT cheque_number || '|' || bank_name || '|' || COALESCE(branch_name, '∅') || '|' || "
        "COALESCE(account_number, '∅') || '|' || " +
            holder + " || '|' || amount || '|' || issue_date || '|' || due_date || '|' || " + party +
            " || '|' || COALESCE(document_id, '∅') || '|' || document_type || '|' || "
            "COALESCE(description, '∅') || '|' || status FROM " +
            (received ? "cheques_received" : "cheques_issued") + " WHERE id = ?1",
        id);
  }
  std::int64_t cheque_id(bool received) {
    auto g = t.db();
    return g->one_i64(std::string("SELECT MAX(id) FROM ") + (received ? "cheques_received" : "cheques_issued"))
        .value_or(-1);
  }
};

TEST_F(IssueCheque, AChequeAtIssueIsStoredAndBookedAgainstTheDocument) {
  struct Case {
    std::string_view name;
    std::string_view type;
    std::int64_t payable;
    json settlement;
    bool received;
    std::string row;                  // the cheque row
    std::string paid;                 // the document afterwards
    std::vector<std::string> manual;  // the contact's manual payments
    std::int64_t net_balance;
  };
  const std::string full = std::string(pt::full_at_issue), initial = std::string(pt::initial_at_issue);
  const Case cases[] = {
      {"sale",
       "sale",
       1000000,
       cheque(),
       true,
       "778899|ملت|مرکزی|0101|آرش|1000000|2024-01-15|2024-04-01|{party}|{doc}|sale|" + full + "|pending",
       "1000000|0|paid|cash",
       {"receive_from_customer|1000000|0|settled|0|cheque|" + full},
       0},
      {"purchase",
       "purchase",
       600000,
       cheque(),
       false,
       "778899|ملت|مرکزی|0101|-|600000|2024-01-15|2024-04-01|{party}|{doc}|purchase|" + full + "|issued",
       "600000|0|paid|cash",
       {"pay_to_customer|600000|0|settled|0|cheque|" + full},
       0},
      // Without a cheque date the cheque falls due on the document's date;
      // without a bank it has an empty one.
      {"partly-paid-no-date",
       "sale",
       1000000,
       cheque(
           {{"mode", "partial"}, {"initial_paid_amount", 400000}, {"cheque_date", nullptr}, {"cheque_bank", nullptr}}),
       true,
       "778899||مرکزی|0101|آرش|400000|2024-01-15|2024-01-15|{party}|{doc}|sale|" + initial + "|pending",
       "400000|600000|partial|credit",
       {"receive_from_customer|400000|0|settled|0|cheque|" + initial},
       600000},
      // A cheque beyond the payable amount: the rest is the contact's credit.
      {"beyond-payable",
       "sale",
       1000000,
       cheque({{"mode", "partial"}, {"initial_paid_amount", 1300000}}),
       true,
       "778899|ملت|مرکزی|0101|آرش|1300000|2024-01-15|2024-04-01|{party}|{doc}|sale|" + initial + "|pending",
       "1000000|0|paid|cash",
       {"receive_from_customer|1300000|300000|active|0|cheque|" + initial},
       -300000},
  };
  for (const auto& c : cases) {
    const std::int64_t contact = add_contact(std::string(c.name));
    const std::int64_t cash_before = balance();
    Reply r = issue(contact, std::string(c.type), c.payable, c.settlement);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
    const std::int64_t id = r.value()["id"];
    const std::int64_t cheque = cheque_id(c.received);
    std::string want = c.row;
    want.replace(want.find("{party}"), 7, c.name);
    want.replace(want.find("{doc}"), 5, std::to_string(id));
    EXPECT_EQ(cheque_row(c.received, cheque), want) << c.name;
    EXPECT_EQ(paid_state(id), c.paid) << c.name;
    EXPECT_EQ(manual_rows(contact), c.manual) << c.name;
    // The cheque is booked as that manual payment, which pays the document.
    EXPECT_EQ(value(std::string("SELECT manual_payment_id FROM ") +
                        (c.received ? "cheques_received" : "cheques_issued") + " WHERE id = ?1",
                    cheque),
              first_manual(contact))
        << c.name;
    EXPECT_EQ(
        value("SELECT COUNT(*) FROM document_payments WHERE document_id = ?1 AND manual_payment_id IS NOT NULL", id), 1)
        << c.name;
    // A cheque moves no money until it is cashed.
    EXPECT_EQ(movements(contact), "") << c.name;
    EXPECT_EQ(balance(), cash_before) << c.name;
    EXPECT_EQ(net_balance(contact), c.net_balance) << c.name;
  }
}

// The cheque pays only its own document, even when the contact has older
// open invoices.
TEST_F(IssueCheque, AChequeUpToThePayableAmountPaysOnlyItsDocument) {
  const std::int64_t older = invoice("sale", 50000, "2024-01-01");
  Reply r = issue(customer, "sale", 200000, cheque({{"mode", "partial"}, {"initial_paid_amount", 120000}}));
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(paid_state(r.value()["id"]), "120000|80000|partial|credit");
  EXPECT_EQ(paid_state(older), "0|50000|unpaid|credit");
}

TEST_F(IssueCheque, EditingAndDeletingADocumentPaidByCheque) {
  Reply r = issue(customer, "sale", 1000000, cheque());
  ASSERT_TRUE(r.ok) << r.text;
  const std::int64_t id = r.value()["id"];
  const std::int64_t cheque = cheque_id(true);
  const std::int64_t booking = first_manual(customer);

  // The cheque's amount is fixed: a lower total leaves the cut as credit, a
  // higher one is owed.
  EXPECT_EQ(update_payable(id, customer, "sale", 800000)["paid_amount"], 800000);
  EXPECT_EQ(mp_remaining(booking), 200000);
  EXPECT_EQ(net_balance(customer), -200000);
  json d = update_payable(id, customer, "sale", 1100000);
  EXPECT_EQ(d["paid_amount"], 800000);
  EXPECT_EQ(d["remaining_amount"], 300000);
  EXPECT_EQ(value("SELECT amount FROM cheques_received WHERE id = ?1", cheque), 1000000);

  // Deleting the document keeps the cheque, unlinked, and takes its booking back.
  ASSERT_TRUE(t.call("delete_document", {{"id", id}}).ok);
  EXPECT_EQ(word("SELECT status || '|' || COALESCE(document_id, '∅') FROM cheques_received WHERE id = ?1", cheque),
            "pending|∅");
  EXPECT_EQ(mp_status(booking), "cancelled");
  EXPECT_EQ(net_balance(customer), 0);
}

}  // namespace
}  // namespace orv::test
