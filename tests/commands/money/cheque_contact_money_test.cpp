// Cheques with a counterparty, booked as the counterparty's manual receipts
// and payments out: their life cycles against invoices and the contact's
// balance, the receipt and payment commands that make a cheque, cancelling
// such a payment from the contact's card, linking a cheque to a payment that
// already stands, and refusals half-way that must leave every row as it was.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "commands/money/cheques.h"
#include "commands/money/contact_money.h"
#include "commands/money/contact_money_fixture.h"
#include "support/money_invariant.h"

namespace orv::test {
namespace {

namespace ct = cheques::texts;
namespace tx = contact_money::texts;

class ChequeMoneyTest : public ContactMoneyTest {
 protected:
  void SetUp() override {
    ContactMoneyTest::SetUp();
    supplier = add_contact("تامین کننده");
  }

  json received(std::int64_t amount, json over = json::object()) const {
    json c = {{"cheque_number", "1001"},    {"bank_name", "ملت"},       {"amount", amount},
              {"issue_date", "2024-02-01"}, {"due_date", "2024-04-01"}, {"contact_name", "مشتری"},
              {"contact_id", customer}};
    for (auto it = over.begin(); it != over.end(); ++it) c[it.key()] = it.value();
    return c;
  }
  json issued(std::int64_t amount, json over = json::object()) const {
    json c = {{"cheque_number", "2001"},    {"bank_name", "صادرات"},    {"amount", amount},
              {"issue_date", "2024-02-01"}, {"due_date", "2024-04-01"}, {"payee_name", "تامین کننده"},
              {"contact_id", supplier}};
    for (auto it = over.begin(); it != over.end(); ++it) c[it.key()] = it.value();
    return c;
  }
  static json details(const std::string& number = " 3001 ") {
    return {{"cheque_number", number}, {"bank_name", " ملی "}, {"due_date", "2024-05-01"}};
  }
  // What the contact owes (above 0) or is owed, as the contact's card shows it.
  std::int64_t net(std::int64_t contact) {
    return t.ok("get_contact_ledger", {{"contactId", contact}})["net_balance"].get<std::int64_t>();
  }
  std::string state_of(const std::string& kind, std::int64_t id) {
    return t.ok("get_cheque_settlement", {{"kind", kind}, {"id", id}})["state"].get<std::string>();
  }
  std::int64_t live_payments(std::int64_t contact) {
    return value("SELECT COUNT(*) FROM contact_manual_payments WHERE contact_id = ?1 AND status <> 'cancelled'",
                 contact);
  }
  std::int64_t count(const std::string& table) { return value("SELECT COUNT(*) FROM " + table + " WHERE ?1", 1); }
  // The cheque's own row on the contact's statement; null when a live payment carries it.
  json statement_row(std::int64_t contact, const std::string& key) {
    for (const auto& r : t.ok("get_contact_transactions", {{"contactId", contact}}))
      if (r["row_key"] == key) return r;
    return nullptr;
  }

  std::int64_t supplier = 0;
};

// After each step of a cheque's life: its booking, both invoices, the money
// account and the contact's balance.
struct After {
  std::string state;
  std::int64_t first_remaining, second_remaining;
  std::int64_t account;
  std::int64_t net;
};

struct LifeStep {
  std::string_view what;
  json status;  // the status change; null: the cheque is deleted
  After after;
};

struct LifeCycle {
  std::string_view name;
  std::int64_t amount;
  json settlement;  // merged into the cheque record
  After booked;
  std::vector<LifeStep> steps;
};

TEST_F(ChequeMoneyTest, ReceivedChequeAgainstTwoInvoicesFollowsEveryStatus) {
  std::int64_t a = invoice("sale", 3000, "2024-01-10");
  std::int64_t b = invoice("sale", 4000, "2024-01-20");
  const After open{"", 3000, 4000, 0, 7000};
  const std::vector<LifeCycle> cycles = {
      {"oldest first, cashed, deleted",
       5000,
       json::object(),
       {"booked", 0, 2000, 0, 2000},
       {{"cashed", {{"status", "cashed"}, {"cashed_account_id", account}}, {"booked", 0, 2000, 5000, 2000}},
        {"deleted", nullptr, open}}},
      {"bounced, returned, pending again, deleted",
       5000,
       json::object(),
       {"booked", 0, 2000, 0, 2000},
       {{"bounced", {{"status", "bounced"}}, {"voided", 3000, 4000, 0, 7000}},
        // Handed back unpaid: the invoices stay owed.
        {"returned", {{"status", "returned"}}, {"voided", 3000, 4000, 0, 7000}},
        // Standing again, it pays its first invoice first.
        {"pending", {{"status", "pending"}}, {"booked", 0, 2000, 0, 2000}},
        {"deleted", nullptr, open}}},
      {"the second invoice first, then returned",
       5000,
       {{"document_id", b}},
       {"booked", 2000, 0, 0, 2000},
       {{"returned", {{"status", "returned"}}, {"voided", 3000, 4000, 0, 7000}}, {"deleted", nullptr, open}}},
      {"chosen invoices with credit left, cashed, bounced",
       5000,
       {{"settlement_mode", "manual"},
        {"allocations", json::array({{{"document_id", b}, {"amount", 4000}}, {{"document_id", a}, {"amount", 500}}})}},
       {"booked", 2500, 0, 0, 2000},
       {{"cashed", {{"status", "cashed"}}, {"booked", 2500, 0, 5000, 2000}},
        {"bounced", {{"status", "bounced"}}, {"voided", 3000, 4000, 0, 7000}},
        {"deleted", nullptr, open}}},
  };
  auto check = [&](std::int64_t id, const After& e) {
    if (!e.state.empty()) {
      EXPECT_EQ(state_of("received", id), e.state);
      // A booked cheque is shown on its payment's row; a voided one (bounced
      // or handed back) by itself, and never as money still to apply.
      json own = statement_row(customer, "cheque-recv-" + std::to_string(id));
      if (e.state == "booked") {
        EXPECT_TRUE(own.is_null());
      } else {
        ASSERT_FALSE(own.is_null());
        EXPECT_EQ(own["cheque_unapplied"], false);
      }
    }
    EXPECT_EQ(doc_remaining(a), e.first_remaining);
    EXPECT_EQ(doc_remaining(b), e.second_remaining);
    EXPECT_EQ(balance(), e.account);
    EXPECT_EQ(net(customer), e.net);
  };
  for (const auto& c : cycles) {
    SCOPED_TRACE(c.name);
    json cheque = received(c.amount, c.settlement);
    std::int64_t id = t.ok("add_cheque_received", {{"cheque", cheque}}).get<std::int64_t>();
    check(id, c.booked);
    EXPECT_EQ(live_payments(customer), 1);
    // The cheque names the oldest invoice its payment paid.
    EXPECT_EQ(value("SELECT document_id FROM cheques_received WHERE id = ?1", id), a);
    for (const auto& s : c.steps) {
      SCOPED_TRACE(s.what);
      if (s.status.is_null())
        t.ok("delete_cheque_received", {{"id", id}});
      else
        t.ok("update_cheque_received_status", {{"id", id}, {"input", s.status}});
      check(id, s.after);
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE contact_id = ?1", customer), 0);
    EXPECT_EQ(count("document_payments"), 0);
    EXPECT_EQ(count("manual_payment_settlements"), 0);
  }
}

TEST_F(ChequeMoneyTest, IssuedChequeToASupplierFollowsEveryStatus) {
  auto bill = [&](std::int64_t total, const std::string& date) {
    return create(doc("purchase", {{"contact_id", supplier}, {"date", date}}), json::array({line(svc, 1, total)}))["id"]
        .get<std::int64_t>();
  };
  std::int64_t a = bill(2000, "2024-01-10");
  std::int64_t b = bill(2500, "2024-01-20");
  const After open{"", 2000, 2500, 0, -4500};
  const std::vector<LifeCycle> cycles = {
      {"oldest first, cashed, deleted",
       3000,
       json::object(),
       {"booked", 0, 1500, 0, -1500},
       {{"cashed", {{"status", "cashed"}}, {"booked", 0, 1500, -3000, -1500}}, {"deleted", nullptr, open}}},
      {"delivered, cancelled, issued again",
       3000,
       json::object(),
       {"booked", 0, 1500, 0, -1500},
       {{"delivered", {{"status", "delivered"}}, {"booked", 0, 1500, 0, -1500}},
        {"cancelled", {{"status", "cancelled"}}, {"voided", 2000, 2500, 0, -4500}},
        {"issued", {{"status", "issued"}}, {"booked", 0, 1500, 0, -1500}},
        {"deleted", nullptr, open}}},
      // More than both bills: the rest is money the supplier owes back.
      {"above both bills, returned",
       5000,
       json::object(),
       {"booked", 0, 0, 0, 500},
       {{"returned", {{"status", "returned"}}, {"voided", 2000, 2500, 0, -4500}}, {"deleted", nullptr, open}}},
  };
  for (const auto& c : cycles) {
    SCOPED_TRACE(c.name);
    std::int64_t id = t.ok("add_cheque_issued", {{"cheque", issued(c.amount, c.settlement)}}).get<std::int64_t>();
    auto check = [&](const After& e) {
      if (!e.state.empty()) {
        EXPECT_EQ(state_of("issued", id), e.state);
        json own = statement_row(supplier, "cheque-issued-" + std::to_string(id));
        if (e.state == "booked") {
          EXPECT_TRUE(own.is_null());
        } else {
          ASSERT_FALSE(own.is_null());
          EXPECT_EQ(own["cheque_unapplied"], false);
        }
      }
      EXPECT_EQ(doc_remaining(a), e.first_remaining);
      EXPECT_EQ(doc_remaining(b), e.second_remaining);
      EXPECT_EQ(balance(), e.account);
      EXPECT_EQ(net(supplier), e.net);
    };
    check(c.booked);
    for (const auto& s : c.steps) {
      SCOPED_TRACE(s.what);
      if (s.status.is_null())
        t.ok("delete_cheque_issued", {{"id", id}});
      else
        t.ok("update_cheque_issued_status", {{"id", id}, {"input", s.status}});
      check(s.after);
    }
    // A cancelled auto-credit row may stay behind, detached; nothing live does.
    EXPECT_EQ(live_payments(supplier), 0);
    EXPECT_EQ(count("document_payments"), 0);
  }
}

// The receipt command stores the cheque once and lets its booking apply the
// money; the payment row is the cheque's, and no second cheque appears.
TEST_F(ChequeMoneyTest, ReceiptByChequeStoresItsChequeAndCancellingTakesBoth) {
  std::int64_t a = invoice("sale", 3000, "2024-01-10");
  std::int64_t b = invoice("sale", 4000, "2024-01-20");
  json r = receipt(5000, {{"payment_method", " چک "},
                          {"payment_date", " 2024-02-03"},
                          {"description", "بابت فاکتورها"},
                          {"account_id", account},
                          {"cheque", details()}})
               .value();
  ASSERT_TRUE(r.is_object());
  std::int64_t mp = r["manual_payment_id"];
  EXPECT_EQ(r["message"], tx::receipt_allocated);
  EXPECT_EQ(r["total_payment"], 5000);
  EXPECT_EQ(r["allocated_to_invoices"], 5000);
  EXPECT_EQ(r["credit_remaining"], 0);
  ASSERT_EQ(r["processed_invoices"].size(), 2u);
  EXPECT_EQ(r["processed_invoices"][0]["document_id"], a);
  EXPECT_EQ(r["processed_invoices"][1]["payment_amount"], 2000);

  EXPECT_EQ(count("cheques_received"), 1);
  EXPECT_EQ(count("cheques_issued"), 0);
  EXPECT_EQ(count("contact_manual_payments"), 1);
  {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT c.cheque_number, c.bank_name, c.issue_date, c.due_date, c.contact_id, c.contact_name, c.status, "
        "c.description, c.document_id, m.payment_method, m.cheque_number, m.account_id FROM cheques_received c "
        "JOIN contact_manual_payments m ON m.id = c.manual_payment_id WHERE m.id = ?1");
    s.bind(1, mp);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "3001");
    EXPECT_EQ(s.text(1), "ملی");
    EXPECT_EQ(s.text(2), " 2024-02-03");
    EXPECT_EQ(s.text(3), "2024-05-01");
    EXPECT_EQ(s.i64(4), customer);
    EXPECT_EQ(s.text(5), "مشتری");
    EXPECT_EQ(s.text(6), "pending");
    EXPECT_EQ(s.text(7), "بابت فاکتورها");
    EXPECT_EQ(s.i64(8), a);
    EXPECT_EQ(s.text(9), "cheque");
    EXPECT_EQ(s.text(10), "3001");
    EXPECT_TRUE(s.is_null(11));  // the money account of the record is not used
  }
  EXPECT_EQ(balance(), 0);  // nothing moves until the cheque is cashed
  EXPECT_EQ(net(customer), 2000);

  // From the contact's card: a soft cancel voids the cheque with its note...
  t.ok("cancel_contact_manual_payment", {{"paymentId", mp}, {"hardDelete", false}});
  EXPECT_EQ(word("SELECT status FROM cheques_received WHERE manual_payment_id = ?1", mp), "cancelled");
  EXPECT_EQ(word("SELECT status_note FROM cheques_received WHERE manual_payment_id = ?1", mp),
            tx::cancelled_from_contact_card);
  EXPECT_EQ(mp_status(mp), "cancelled");
  EXPECT_EQ(doc_remaining(a), 3000);
  EXPECT_EQ(doc_remaining(b), 4000);
  EXPECT_EQ(net(customer), 7000);
  // ...and a hard one removes the cheque and its payment.
  t.ok("cancel_contact_manual_payment", {{"paymentId", mp}, {"hardDelete", true}});
  EXPECT_EQ(count("cheques_received"), 0);
  EXPECT_EQ(count("contact_manual_payments"), 0);

  // A hard cancel of a standing one does the same at once.
  mp = receipt(1000, {{"payment_method", "cheque"}, {"cheque", details("3002")}}).value()["manual_payment_id"];
  EXPECT_EQ(doc_remaining(a), 2000);
  t.ok("cancel_contact_manual_payment", {{"paymentId", mp}, {"hardDelete", true}});
  EXPECT_EQ(count("cheques_received"), 0);
  EXPECT_EQ(count("contact_manual_payments"), 0);
  EXPECT_EQ(doc_remaining(a), 3000);
}

// The payment recorded when a received cheque was passed on to a supplier,
// cancelled from the supplier's card (softly or for good): the cheque comes
// back into hand, the supplier's account is as before the transfer, and the
// customer's payment by that cheque still stands. The cheque's later changes
// and its deletion then work.
TEST_F(ChequeMoneyTest, CancellingATransferPaymentTakesTheChequeBack) {
  std::int64_t a = invoice("sale", 3000, "2024-01-10");
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard" : "soft");
    std::int64_t id = t.ok("add_cheque_received", {{"cheque", received(1000)}}).get<std::int64_t>();
    const std::int64_t customer_net = net(customer), supplier_net = net(supplier);
    ASSERT_EQ(doc_remaining(a), 2000);
    t.ok("update_cheque_received_status",
         {{"id", id},
          {"input",
           {{"status", "transferred"}, {"transferred_to", "تامین کننده"}, {"transferred_to_contact_id", supplier}}}});
    std::int64_t paid = value("SELECT transferred_payment_id FROM cheques_received WHERE id = ?1", id);
    ASSERT_GT(paid, 0);
    ASSERT_NE(net(supplier), supplier_net);

    t.ok("cancel_contact_manual_payment", {{"paymentId", paid}, {"hardDelete", hard}});
    EXPECT_EQ(word("SELECT status FROM cheques_received WHERE id = ?1", id), "pending");
    EXPECT_EQ(value("SELECT COUNT(*) FROM cheques_received WHERE id = ?1 AND transferred_payment_id IS NULL "
                    "AND transferred_payment_kind IS NULL AND transferred_to_contact_id IS NULL",
                    id),
              1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1", paid), 0);
    EXPECT_EQ(live_payments(supplier), 0);
    EXPECT_EQ(net(supplier), supplier_net);
    EXPECT_EQ(net(customer), customer_net);
    EXPECT_EQ(state_of("received", id), "booked");
    EXPECT_EQ(doc_remaining(a), 2000);

    t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "cashed"}}}});
    EXPECT_EQ(balance(), 1000);
    t.ok("delete_cheque_received", {{"id", id}});
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(doc_remaining(a), 3000);
    EXPECT_EQ(count("cheques_received"), 0);
  }
}

TEST_F(ChequeMoneyTest, PaymentOutByChequeIssuesItsChequeOnTheChosenInvoices) {
  auto bill = [&](std::int64_t total, const std::string& date) {
    return create(doc("purchase", {{"date", date}}), json::array({line(svc, 1, total)}))["id"].get<std::int64_t>();
  };
  std::int64_t a = bill(2000, "2024-01-10");
  std::int64_t b = bill(2500, "2024-01-20");
  std::int64_t leaf;
  {
    auto g = t.db();
    leaf = g->insert(
        "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, amount, issue_date, due_date, "
        "payee_name, status) VALUES ('L-7', 'ملی', 'مرکزی', 0, '2024-01-01', '2024-01-01', '', 'unused')");
  }
  json cheque = details("9");
  cheque["unused_cheque_id"] = leaf;
  cheque["payee_national_id"] = "0012345678";
  auto mp = payment_out(3000, {{"payment_method", "cheque"},
                               {"cheque", cheque},
                               {"settlement_mode", "manual"},
                               {"allocations", json::array({{{"document_id", b}, {"amount", 2500}}})}})
                .value()
                .get<std::int64_t>();
  EXPECT_EQ(doc_remaining(a), 2000);
  EXPECT_EQ(doc_remaining(b), 0);
  // The leaf became the cheque, with its own number, booked on the payment
  // out; the unapplied 500 is an auto-credit row the cheque does not name.
  EXPECT_EQ(count("cheques_issued"), 1);
  EXPECT_EQ(value("SELECT manual_payment_id FROM cheques_issued WHERE id = ?1", leaf), mp);
  EXPECT_EQ(
      word("SELECT cheque_number || '/' || status || '/' || payee_national_id FROM cheques_issued WHERE id = ?1", leaf),
      "L-7/issued/0012345678");
  EXPECT_EQ(word("SELECT payment_type FROM contact_manual_payments WHERE id = ?1", mp), "pay_to_customer");
  EXPECT_EQ(value("SELECT amount FROM contact_manual_payments WHERE batch_source_id = ?1 AND is_auto_credit = 1", mp),
            500);
  EXPECT_EQ(balance(), 0);

  // The leaf is used now: a second payment naming it is refused whole.
  const std::string before = money_state();
  EXPECT_EQ(payment_out(100, {{"payment_method", "cheque"}, {"cheque", cheque}}).text, ct::leaf_already_used);
  EXPECT_EQ(money_state(), before);

  // Cancelling from the card: the cheque is cancelled, the bill owed again,
  // the auto-credit row cancelled.
  t.ok("cancel_contact_manual_payment", {{"paymentId", mp}});
  EXPECT_EQ(word("SELECT status FROM cheques_issued WHERE id = ?1", leaf), "cancelled");
  EXPECT_EQ(doc_remaining(b), 2500);
  EXPECT_EQ(live_payments(customer), 0);
}

TEST_F(ChequeMoneyTest, LinkingBooksAChequeOntoAStandingPayment) {
  std::int64_t a = invoice("sale", 2500, "2024-01-10");
  // A receipt by cheque recorded without its cheque, and an unbooked cheque
  // of the same contact (stored first, its contact set by an edit).
  std::int64_t m = receipt(2500, {{"payment_method", "cheque"}, {"cheque_number", "old"}}).value()["manual_payment_id"];
  // With nothing open, the payment out leaves its whole amount on a surplus
  // row; the cash receipts after it use that row up and book their own money.
  std::int64_t out = payment_out(2500).value().get<std::int64_t>();
  std::int64_t surplus =
      value("SELECT id FROM contact_manual_payments WHERE is_auto_credit = 1 AND batch_source_id = ?1", out);
  std::int64_t other = receipt(2400).value()["manual_payment_id"];
  std::int64_t cash = receipt(2500).value()["manual_payment_id"];
  ASSERT_EQ(value("SELECT amount FROM contact_manual_payments WHERE id = ?1", surplus), 2500);
  ASSERT_EQ(value("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'manual_payment' AND "
                  "source_id = ?1",
                  cash),
            1);
  // A booked cheque of the contact that bounced, and a cancelled one of an older version.
  std::int64_t bounced =
      t.ok("add_cheque_received", {{"cheque", received(2500, {{"cheque_number", "1002"}})}}).get<std::int64_t>();
  t.ok("update_cheque_received_status", {{"id", bounced}, {"input", {{"status", "bounced"}}}});
  ASSERT_EQ(state_of("received", bounced), "voided");
  json stored = received(2500, {{"bank_name", "سپه"}});
  stored.erase("contact_id");
  std::int64_t id = t.ok("add_cheque_received", {{"cheque", stored}}).get<std::int64_t>();
  std::int64_t loose = t.ok("add_cheque_received", {{"cheque", stored}}).get<std::int64_t>();
  t.ok("update_cheque_received", {{"id", id}, {"cheque", received(2500, {{"bank_name", "سپه"}})}});
  EXPECT_EQ(state_of("received", id), "unbooked");
  std::int64_t issued_on_m, cancelled;
  {
    auto g = t.db();
    std::string_view insert =
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status, "
        "contact_id) VALUES ('5', 'ملی', 2500, '2024-02-01', '2024-04-01', 'مشتری', ?1, ?2)";
    issued_on_m = g->insert(insert, "issued", customer);
    cancelled = g->insert(insert, "cancelled", customer);
  }
  // The picker offers what the link may take: the receipt by cheque, not the
  // cash receipts (they booked their own money) or the surplus row.
  std::vector<std::int64_t> offered;
  for (const auto& p : t.ok("get_linkable_manual_payments", {{"kind", "received"}, {"id", id}}))
    offered.push_back(p["id"].get<std::int64_t>());
  EXPECT_EQ(offered, (std::vector<std::int64_t>{m}));
  auto link = [&](std::string_view kind, std::int64_t cheque, std::int64_t payment) {
    return t.call("link_cheque_to_manual_payment", {{"kind", kind}, {"id", cheque}, {"manualPaymentId", payment}});
  };
  {
    auto g = t.db();
    g->run("UPDATE cheques_issued SET manual_payment_id = ?1 WHERE id = ?2", out, issued_on_m);
  }
  struct Refusal {
    std::string_view name;
    std::string_view kind;
    std::int64_t cheque, payment;
    std::string text;
  };
  const Refusal refusals[] = {
      {"kind", "cheque", id, m, "نوع چک نامعتبر است: cheque"},
      {"unknown cheque", "received", 999, m, std::string(ct::not_found)},
      {"no counterparty", "received", loose, m, std::string(ct::link_needs_counterparty)},
      {"unknown payment", "received", id, 999, std::string(ct::link_payment_not_found)},
      {"a payment out", "received", id, out, std::string(ct::link_payment_mismatch)},
      {"another amount", "received", id, other, "مبلغ دریافت/پرداخت (2400) با مبلغ چک (2500) برابر نیست"},
      {"already booked", "issued", issued_on_m, m, std::string(ct::already_booked)},
      // Cashing the cheque would bring the receipt's money in a second time.
      {"a cash receipt", "received", id, cash, std::string(ct::link_payment_moved_money)},
      {"a surplus row", "received", id, surplus, std::string(ct::link_auto_credit)},
      {"a bounced cheque", "received", bounced, m, std::string(ct::void_cannot_be_applied)},
      {"a cancelled cheque", "issued", cancelled, out, std::string(ct::void_cannot_be_applied)},
  };
  std::string before = money_state();
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    auto reply = link(r.kind, r.cheque, r.payment);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, r.text);
    EXPECT_EQ(money_state(), before);
  }

  // Through the server, with its snake_case key.
  auto remote = test::remote(t.app, "link_cheque_to_manual_payment",
                             {{"kind", "received "}, {"id", id}, {"manual_payment_id", m}});
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_TRUE(remote->is_null());
  EXPECT_EQ(state_of("received", id), "booked");
  EXPECT_EQ(value("SELECT manual_payment_id FROM cheques_received WHERE id = ?1", id), m);
  EXPECT_EQ(value("SELECT document_id FROM cheques_received WHERE id = ?1", id), a);
  // Only the payment's cheque fields follow the cheque; no money moved.
  EXPECT_EQ(word("SELECT cheque_number || '/' || bank_name || '/' || cheque_date FROM contact_manual_payments "
                 "WHERE id = ?1",
                 m),
            "1001/سپه/2024-04-01");
  EXPECT_EQ(word("SELECT cheque_number FROM document_payments WHERE manual_payment_id = ?1", m), "1001");
  EXPECT_EQ(mp_remaining(m), 0);
  EXPECT_EQ(doc_remaining(a), 0);

  // Booked now, and the payment is another cheque's.
  EXPECT_EQ(link("received", id, m).text, ct::already_booked);
  t.ok("update_cheque_received", {{"id", loose}, {"cheque", received(2500, {{"bank_name", "سپه"}})}});
  EXPECT_EQ(link("received", loose, m).text, ct::payment_linked_elsewhere);

  // A bounced cheque is not linked by an edit either: the edit is undone whole.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "bounced"}}}});
  EXPECT_EQ(mp_status(m), "cancelled");
  std::int64_t again = receipt(2500, {{"payment_method", "cheque"}}).value()["manual_payment_id"];
  before = money_state();
  auto edit =
      t.call("update_cheque_received",
             {{"id", id}, {"cheque", received(2500, {{"link_manual_payment_id", again}, {"bank_name", "تجارت"}})}});
  EXPECT_EQ(edit.text, ct::void_cannot_be_applied);
  EXPECT_EQ(money_state(), before);

  // A voided cheque that stands open again (as older versions left some): its
  // cancelled payment goes, the link is made.
  {
    auto g = t.db();
    g->run("UPDATE cheques_received SET status = 'pending' WHERE id = ?1", id);
  }
  t.ok("update_cheque_received", {{"id", id}, {"cheque", received(2500, {{"link_manual_payment_id", again}})}});
  EXPECT_EQ(value("SELECT manual_payment_id FROM cheques_received WHERE id = ?1", id), again);
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1", m), 0);
  EXPECT_EQ(state_of("received", id), "booked");
}

// A refusal after part of the work is written takes all of it back: the
// cheque, its payment, the invoices' payments and the settlements.
TEST_F(ChequeMoneyTest, ARefusalHalfWayLeavesEveryRowAsItWas) {
  std::int64_t a = invoice("sale", 3000, "2024-01-10");
  // An auto-credit row the booked cheque's receipt consumes first.
  payment_out(700);
  std::int64_t booked = t.ok("add_cheque_received", {{"cheque", received(1000)}}).get<std::int64_t>();
  struct Case {
    std::string_view name;
    std::function<Reply()> run;
    std::string text;
    std::optional<std::string_view> trigger;  // made to fail the step, or none
  };
  auto cheque_receipt = [&](json over) {
    json p = {{"payment_method", "cheque"}, {"cheque", details()}};
    for (auto it = over.begin(); it != over.end(); ++it) p[it.key()] = it.value();
    return [this, p] { return receipt(1500, p); };
  };
  const std::vector<Case> cases = {
      // The cheque is stored before the booking finds the date missing.
      {"blank date", cheque_receipt({{"payment_date", " "}}), std::string(tx::date_required), std::nullopt},
      {"allocation above the invoice",
       cheque_receipt({{"settlement_mode", "manual"},
                       {"allocations", json::array({{{"document_id", a}, {"amount", 1400}},
                                                    {{"document_id", a + 100}, {"amount", 1}}})}}),
       "فاکتور #" + std::to_string(a + 100) + " باز نیست یا متعلق به این طرفحساب نیست", std::nullopt},
      {"zero amount",
       [this] {
         return receipt(0, {{"payment_method", "cheque"}, {"cheque", details()}});
       },
       std::string(ct::amount_not_positive), std::nullopt},
      {"unknown counterparty",
       [this] {
         return t.call(
             "apply_contact_receipt_command",
             {{"contactId", 999}, {"payment", money(10, {{"payment_method", "cheque"}, {"cheque", details()}})}});
       },
       std::string(tx::counterparty_not_found), std::nullopt},
      // The link is written last, after the receipt consumed the credit and paid the invoice.
      {"link fails", cheque_receipt({}), "boom",
       "CREATE TRIGGER boom BEFORE UPDATE OF manual_payment_id ON cheques_received BEGIN SELECT RAISE(ABORT, 'boom'); "
       "END"},
      {"cancel's status change fails",
       [&] {
         return t.call("cancel_contact_manual_payment",
                       {{"paymentId", value("SELECT manual_payment_id FROM cheques_received WHERE id = ?1", booked)}});
       },
       "boom",
       "CREATE TRIGGER boom AFTER UPDATE OF status ON contact_manual_payments BEGIN SELECT RAISE(ABORT, 'boom'); END"},
      {"delete fails at the end",
       [&] {
         return t.call("delete_cheque_received_cascade", {{"id", booked}});
       },
       "boom", "CREATE TRIGGER boom BEFORE DELETE ON cheques_received BEGIN SELECT RAISE(ABORT, 'boom'); END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.trigger) t.db()->exec(*c.trigger);
    const std::string before = money_state();
    Reply r = c.run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(money_state(), before);
    if (c.trigger) t.db()->exec("DROP TRIGGER boom");
  }
  // The same receipt goes through once nothing stands in its way.
  EXPECT_TRUE(cheque_receipt({})().ok);
  EXPECT_EQ(count("cheques_received"), 2);
}

// Random histories of receipts and payments out (cash and cheque, oldest
// first and chosen), cheque status changes and deletions, and cancellations
// from the contact's card, for two contacts. The harness checks the ledger,
// traceability and cashing invariants after every command; here every
// refusal must leave the rows as they were, and documents stay settled.
TEST_F(ChequeMoneyTest, RandomHistoriesKeepEveryInvariant) {
  std::mt19937 rng(20240201);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  auto amount = [&] { return 100 * (1 + static_cast<std::int64_t>(rng() % 40)); };
  const std::int64_t contacts[] = {customer, supplier};
  std::vector<std::int64_t> docs;
  for (int i = 0; i < 3; ++i) {
    docs.push_back(invoice("sale", amount(), "2024-01-1" + std::to_string(i)));
    docs.push_back(create(doc("purchase", {{"contact_id", supplier}, {"date", "2024-01-1" + std::to_string(i)}}),
                          json::array({line(svc, 1, amount())}))["id"]);
  }
  auto ids = [&](const std::string& sql) {
    auto g = t.db();
    auto s = g->prepare(sql);
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.i64(0));
    return out;
  };
  constexpr std::string_view received_statuses[] = {"pending", "cashed", "bounced", "returned", "cancelled"};
  constexpr std::string_view issued_statuses[] = {"issued", "delivered", "cashed", "cancelled", "returned"};
  int cheques_made = 0, changes = 0, cancels = 0, refused = 0;
  for (int step = 0; step < 250; ++step) {
    const int op = static_cast<int>(rng() % 6);
    const std::int64_t contact = contacts[pick(2)];
    std::string what;
    Reply r;
    const std::string before = money_state();
    if (op <= 1) {
      json p = money(amount());
      if (rng() % 2) {
        p["payment_method"] = "چک";
        p["cheque"] = details(std::to_string(step));
        ++cheques_made;
      }
      if (rng() % 3 == 0) {
        p["settlement_mode"] = "manual";
        p["allocations"] = json::array({{{"document_id", docs[pick(docs.size())]}, {"amount", 100}}});
      }
      std::string_view command = op == 0 ? "apply_contact_receipt_command" : "apply_contact_payment_out_command";
      what = std::string(command) + " " + p.dump();
      r = t.call(std::string(command), {{"contactId", contact}, {"payment", p}});
    } else if (op == 2 || op == 3) {
      const bool rec = op == 2;
      auto cs = ids(rec ? "SELECT id FROM cheques_received ORDER BY id" : "SELECT id FROM cheques_issued ORDER BY id");
      if (cs.empty()) continue;
      std::int64_t id = cs[pick(cs.size())];
      std::string_view st = rec ? received_statuses[pick(5)] : issued_statuses[pick(5)];
      what = std::string(rec ? "received " : "issued ") + std::to_string(id) + " -> " + std::string(st);
      r = t.call(std::string("update_cheque_") + (rec ? "received" : "issued") + "_status",
                 {{"id", id}, {"input", {{"status", st}}}});
      ++changes;
    } else if (op == 4) {
      auto ms = ids("SELECT id FROM contact_manual_payments WHERE COALESCE(is_auto_credit, 0) = 0 ORDER BY id");
      if (ms.empty()) continue;
      std::int64_t m = ms[pick(ms.size())];
      bool hard = rng() % 2;
      what = "cancel " + std::to_string(m) + (hard ? " hard" : "");
      r = t.call("cancel_contact_manual_payment", {{"paymentId", m}, {"hardDelete", hard}});
      ++cancels;
    } else {
      const bool rec = rng() % 2;
      auto cs = ids(rec ? "SELECT id FROM cheques_received ORDER BY id" : "SELECT id FROM cheques_issued ORDER BY id");
      if (cs.empty()) continue;
      std::int64_t id = cs[pick(cs.size())];
      what = std::string("delete ") + (rec ? "received " : "issued ") + std::to_string(id);
      r = t.call(std::string("delete_cheque_") + (rec ? "received" : "issued"), {{"id", id}});
    }
    if (!r.ok) {
      ++refused;
      EXPECT_EQ(money_state(), before) << "step " << step << ": " << what << ": " << r.text;
    }
    auto g = t.db();
    ASSERT_TRUE(document_money_consistent(g.conn())) << "step " << step << ": " << what;
    // A cheque's booking is the cheque's own: no payment carries two cheques.
    ASSERT_EQ(g->one_i64("SELECT COUNT(*) FROM (SELECT manual_payment_id FROM cheques_received WHERE "
                         "manual_payment_id IS NOT NULL UNION ALL SELECT manual_payment_id FROM cheques_issued WHERE "
                         "manual_payment_id IS NOT NULL) GROUP BY manual_payment_id HAVING COUNT(*) > 1")
                  .value_or(0),
              0)
        << "step " << step << ": " << what;
  }
  // The history reached every kind of step.
  EXPECT_GT(cheques_made, 20);
  EXPECT_GT(changes, 20);
  EXPECT_GT(cancels, 20);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace orv::test
