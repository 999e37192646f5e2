// Receipts from a contact and payments out to it, applied oldest first or to
// chosen invoices, and cancelled again; checked on the invoices, debts,
// manual payments, settlements and the money account. The harness checks the
// traceability of every manual payment after each command.
#include <gtest/gtest.h>

#include <vector>

#include "commands/money/contact_money.h"
#include "commands/money/contact_money_fixture.h"

namespace orv::test {
namespace {

namespace tx = contact_money::texts;

// What is open before a receipt: earlier payments out whose unapplied rest the
// contact owes back, receivable debts, and sale invoices (oldest first).
struct ReceiptCase {
  // Also used as the name of the contact created for the case.
  std::string_view name;
  // Amounts in the order in which the rows are created. The vectors ending in `_after` run
  // parallel to these and must have the same length.
  std::vector<std::int64_t> payments_out, debts, invoices;
  std::int64_t amount;
  int first;  // index of the invoice to pay first, or -1
  // The expected split of the receipt. The three add up to `amount`, as in 600 + 400 + 0 = 1000.
  // `manual` covers earlier payments out together with debts.
  std::int64_t manual, to_invoices, credit;
  std::string_view message;
  std::vector<std::int64_t> debts_after, invoices_after;
  // Positions in `invoices`, not database ids, which are unknown until the case runs.
  std::vector<std::int64_t> shares_order;  // indexes of the invoices paid, in payment order
};

TEST_F(ContactMoneyTest, ReceiptsApplyOldestFirstAndKeepTheRestAsCredit) {
  // In "everything-in-order" the 1000 first covers the 300 and 100 paid out earlier, then the debt
  // of 200, and the last 400 closes the first invoice, leaving the 500 untouched. In
  // "first-document-ahead" the 600 pays invoice 1 in full with 500 and puts the other 100 on
  // invoice 0, whose remaining amount drops from 400 to 300.
  const ReceiptCase cases[] = {
      {"nothing-open", {}, {}, {}, 700, -1, 0, 0, 700, tx::receipt_as_credit, {}, {}, {}},
      {"everything-in-order",
       {300, 100},
       {200},
       {400, 500},
       1000,
       -1,
       600,
       400,
       0,
       tx::receipt_allocated,
       {0},
       {0, 500},
       {0}},
      {"partial-invoice", {}, {}, {200}, 50, -1, 0, 50, 0, tx::receipt_allocated, {}, {150}, {0}},
      {"more-than-open", {}, {200}, {100}, 500, -1, 200, 100, 200, tx::receipt_with_surplus, {0}, {0}, {0}},
      {"debts-only-surplus", {}, {200, 50}, {}, 300, -1, 250, 0, 50, tx::receipt_with_surplus, {0, 0}, {}, {}},
      {"debt-partly", {}, {200}, {}, 80, -1, 80, 0, 0, tx::receipt_allocated, {120}, {}, {}},
      {"first-document-ahead", {}, {}, {400, 500}, 600, 1, 0, 600, 0, tx::receipt_allocated, {}, {300, 0}, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's `receipt`, `payment_out` and `debt` read `customer` at the time of the call,
    // so replacing it here keeps credit left by one case from being consumed by the next.
    customer = add_contact(std::string(c.name));  // each case with a contact of its own
    // These payments are made while the contact has nothing open, so each leaves its whole amount
    // as an auto-credit row for the receipt to consume.
    for (auto p : c.payments_out) ASSERT_TRUE(payment_out(p).ok);
    std::vector<std::int64_t> debts, invoices;
    for (auto d : c.debts) debts.push_back(debt("receivable", d));
    // The index becomes the last digit of the day, giving 2024-01-10, 2024-01-11 and so on. This
    // makes the list order the age order, and it works for at most ten invoices.
    for (std::size_t i = 0; i < c.invoices.size(); ++i)
      invoices.push_back(invoice("sale", c.invoices[i], "2024-01-1" + std::to_string(i)));
    // Taken after the setup, because the earlier payments out have already moved money and must
    // not count towards the receipt.
    const std::int64_t before = balance();

    json over = json::object();
    json r;
    if (c.first >= 0) {
      // The document-payment path passes its document as the one to pay first.
      auto g = t.db();
      contact_money::ManualPaymentInput in;
      // The blanks around the date are deliberate: the stored date is compared below without them.
      in.payment_date = " 2024-02-01 ";
      in.payment_amount = c.amount;
      in.payment_method = "cash";
      // Called directly because the first invoice is an argument of the function, and the
      // `receipt` helper has no place for it. The connection handle lives only in this block and
      // is released before the readers below ask for their own.
      auto res = contact_money::apply_contact_receipt(g.conn(), customer, in, invoices[c.first]);
      ASSERT_TRUE(res.ok()) << res.error();
      // Converts the typed result to the same JSON form as a command reply, so both branches share
      // the checks that follow.
      r = rec::to_sorted(rec::to_ojson(res.value()));
    } else {
      auto reply = receipt(c.amount);
      ASSERT_TRUE(reply.ok) << reply.text;
      r = reply.value();
    }
    EXPECT_EQ(r["message"], std::string(c.message));
    EXPECT_EQ(r["total_payment"], c.amount);
    EXPECT_EQ(r["allocated_to_manual"], c.manual);
    EXPECT_EQ(r["allocated_to_invoices"], c.to_invoices);
    EXPECT_EQ(r["credit_remaining"], c.credit);
    std::int64_t id = r["manual_payment_id"];
    EXPECT_EQ(mp_remaining(id), c.credit);
    // The status follows from the rest: a receipt stays active as long as some credit is left on
    // it and is settled at zero.
    EXPECT_EQ(mp_status(id), c.credit > 0 ? "active" : "settled");
    EXPECT_EQ(word("SELECT payment_date FROM contact_manual_payments WHERE id = ?1", id), "2024-02-01");
    for (std::size_t i = 0; i < debts.size(); ++i) {
      EXPECT_EQ(debt_remaining(debts[i]), c.debts_after[i]) << "debt " << i;
      // A debt that is partly paid keeps the status "active". In "debt-partly" 80 of 200 is paid
      // and 120 stays open.
      EXPECT_EQ(word("SELECT status FROM manual_debts WHERE id = ?1", debts[i]),
                c.debts_after[i] == 0 ? "paid" : "active");
    }
    for (std::size_t i = 0; i < invoices.size(); ++i)
      EXPECT_EQ(doc_remaining(invoices[i]), c.invoices_after[i]) << "invoice " << i;
    // The sizes must match before the loop below indexes into the result.
    ASSERT_EQ(r["processed_invoices"].size(), c.shares_order.size());
    for (std::size_t i = 0; i < c.shares_order.size(); ++i)
      EXPECT_EQ(r["processed_invoices"][i]["document_id"], invoices[c.shares_order[i]]);
    // The money came in once, on the receipt; the invoice payments moved none.
    EXPECT_EQ(balance() - before, c.amount);
    // The count needs both an account on the invoice payment and a ledger entry pointing to it.
    // Such an entry would book the receipt's money a second time.
    EXPECT_EQ(value("SELECT COUNT(*) FROM document_payments WHERE manual_payment_id = ?1 AND account_id IS NOT NULL "
                    "AND id IN (SELECT source_id FROM account_ledger_entries WHERE source_type = 'document_payment')",
                    id),
              0);
    // The earlier payments out are owed back only for what the receipt left of them.
    std::int64_t owed = 0;
    // With 300 and 100 paid out and a receipt of 1000, `owed - amount` is -600, hence the floor at
    // zero. Cases without payments out also expect zero.
    for (auto p : c.payments_out) owed += p;
    EXPECT_EQ(value("SELECT COALESCE(SUM(remaining_amount), 0) FROM contact_manual_payments WHERE contact_id = ?1 "
                    "AND is_auto_credit = 1",
                    customer),
              std::max<std::int64_t>(owed - c.amount, 0));
    // One settlement row is expected for each payment out and each debt, 2 + 1 = 3 in
    // "everything-in-order". The formula holds because every case that touches these items reaches
    // all of them. A new case whose receipt runs out earlier would need a smaller count.
    EXPECT_EQ(value("SELECT COUNT(*) FROM manual_payment_settlements WHERE manual_payment_id = ?1", id),
              static_cast<std::int64_t>(c.manual > 0 ? c.payments_out.size() + c.debts.size() : 0));
  }
}

TEST_F(ContactMoneyTest, ALinkedInvoicePaymentNamesTheInvoiceOrItsId) {
  std::int64_t a = invoice("sale", 400);
  {
    auto g = t.db();
    // Clearing the number makes the description fall back to the id of the invoice.
    g->run("UPDATE documents SET invoice_number = NULL WHERE id = ?1", a);
  }
  std::int64_t b = invoice("sale", 500, "2024-01-20");
  const std::string b_number = "S-7";
  {
    auto g = t.db();
    g->run("UPDATE documents SET invoice_number = ?1 WHERE id = ?2", b_number, b);
  }
  // The 600 closes the older invoice with 400 and puts 200 on the newer one. The next receipt of
  // 300 then fits exactly into what is left there, which gives the newer invoice two payments to
  // compare.
  ASSERT_TRUE(receipt(600).ok);
  ASSERT_TRUE(receipt(300, {{"description", "بابت قرار"}}).ok);
  auto descriptions = [&](std::int64_t doc) {
    std::vector<std::string> out;
    auto g = t.db();
    auto s = g->prepare("SELECT description FROM document_payments WHERE document_id = ?1 ORDER BY id");
    s.bind(1, doc);
    while (s.step()) out.push_back(s.text(0));
    return out;
  };
  EXPECT_EQ(descriptions(a), std::vector<std::string>{"دریافت دستی — فاکتور " + std::to_string(a)});
  // The payer's own description is appended after the invoice name and does not replace it.
  EXPECT_EQ(descriptions(b), (std::vector<std::string>{"دریافت دستی — فاکتور " + b_number,
                                                       "دریافت دستی — فاکتور " + b_number + " — بابت قرار"}));
}

struct PaymentOutCase {
  std::string_view name;
  // What the contact has open in this direction: receipts kept as credit, payable debts and
  // purchase invoices. The `_after` vectors hold the expected remaining amounts by the same index.
  std::vector<std::int64_t> receipts, debts, invoices;
  std::int64_t amount;
  std::vector<std::int64_t> receipts_after, debts_after, invoices_after;
  std::int64_t auto_credit;  // 0: none written
};

TEST_F(ContactMoneyTest, PaymentsOutConsumeCreditThenDebtsThenInvoicesAndKeepTheRestAsAutoCredit) {
  // In "everything-in-order" the 1000 uses up the credits of 300 and 400, pays the debt of 200 and
  // puts the last 100 on the invoice, which keeps 400 open. In "beyond-everything" 500 - 100 - 200
  // leaves 200, which becomes an auto-credit row.
  const PaymentOutCase cases[] = {
      {"nothing-open", {}, {}, {}, 900, {}, {}, {}, 900},
      {"everything-in-order", {300, 400}, {200}, {500}, 1000, {0, 0}, {0}, {400}, 0},
      {"debt-partly", {}, {80}, {}, 50, {}, {30}, {}, 0},
      {"beyond-everything", {100}, {}, {200}, 500, {0}, {}, {0}, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    customer = add_contact(std::string(c.name));
    std::vector<std::int64_t> receipts, debts, invoices;
    // Receipts come first, while nothing is open for them to pay, so each is stored as credit in
    // full.
    for (auto r : c.receipts) receipts.push_back(receipt(r).value()["manual_payment_id"]);
    for (auto d : c.debts) debts.push_back(debt("payable", d));
    for (auto i : c.invoices) invoices.push_back(invoice("purchase", i));
    const std::int64_t before = balance();
    auto reply = payment_out(c.amount);
    ASSERT_TRUE(reply.ok) << reply.text;
    // The reply of a payment out is the bare id of its row, unlike a receipt, which answers with
    // an object.
    std::int64_t p = reply.value();
    // The payment's own row ends settled with nothing remaining even when there is a surplus,
    // because the surplus is kept in a second row linked by `batch_source_id`.
    EXPECT_EQ(word("SELECT payment_type || '/' || status || '/' || remaining_amount FROM contact_manual_payments "
                   "WHERE id = ?1",
                   p),
              "pay_to_customer/settled/0");
    for (std::size_t i = 0; i < receipts.size(); ++i) EXPECT_EQ(mp_remaining(receipts[i]), c.receipts_after[i]);
    for (std::size_t i = 0; i < debts.size(); ++i) EXPECT_EQ(debt_remaining(debts[i]), c.debts_after[i]);
    for (std::size_t i = 0; i < invoices.size(); ++i) EXPECT_EQ(doc_remaining(invoices[i]), c.invoices_after[i]);
    // The filter accepts just active rows from which nothing has been used, and the sum turns "no
    // such row" into the 0 that the table expects.
    EXPECT_EQ(value("SELECT COALESCE(SUM(amount), 0) FROM contact_manual_payments WHERE batch_source_id = ?1 AND "
                    "is_auto_credit = 1 AND status = 'active' AND remaining_amount = amount",
                    p),
              c.auto_credit);
    if (c.auto_credit > 0) {
      EXPECT_EQ(word("SELECT description FROM contact_manual_payments WHERE batch_source_id = ?1", p),
                std::string(tx::payment_to_customer));
    }
    EXPECT_EQ(before - balance(), c.amount);  // out once, for the whole payment
  }
}

TEST_F(ContactMoneyTest, ChosenInvoicesAreCheckedBeforeAnythingIsWritten) {
  std::int64_t a = invoice("sale", 1500);
  std::int64_t b = invoice("sale", 500, "2024-01-20");
  std::int64_t purchase = invoice("purchase", 800);
  // A known number shows which name each refusal uses: an invoice that is not open for this
  // contact is named by its id, an excessive share by its invoice number.
  const std::string a_no = "A-1";
  {
    auto g = t.db();
    g->run("UPDATE documents SET invoice_number = ?1 WHERE id = ?2", a_no, a);
  }
  auto alloc = [](std::int64_t d, std::int64_t amount) { return json{{"document_id", d}, {"amount", amount}}; };
  struct Case {
    std::string_view name;
    bool out;
    std::int64_t amount;
    json allocations;
    std::string text;
  };
  // Each case breaks a single rule. The first four pay 2000, which is more than their shares add
  // up to, so the check on the total cannot answer in their place. In "above-total" each share
  // fits its invoice, but 900 + 200 = 1100 exceeds the payment of 1000.
  const Case cases[] = {
      {"twice", false, 2000, json::array({alloc(a, 100), alloc(a, 200)}), std::string(tx::invoice_chosen_twice)},
      {"other-direction", false, 2000, json::array({alloc(purchase, 100)}),
       "فاکتور #" + std::to_string(purchase) + " باز نیست یا متعلق به این طرفحساب نیست"},
      {"sale-for-payment-out", true, 2000, json::array({alloc(a, 100)}),
       "فاکتور #" + std::to_string(a) + " باز نیست یا متعلق به این طرفحساب نیست"},
      {"above-remaining", false, 2000, json::array({alloc(a, 1501)}),
       "مبلغ تخصیص به فاکتور " + a_no + " (1,501) از ماندهی آن (1,500) بیشتر است"},
      {"above-total", false, 1000, json::array({alloc(a, 900), alloc(b, 200)}),
       "جمع تخصیص به فاکتورها (1,100) از مبلغ (1,000) بیشتر است"},
  };
  // Taken after the invoice number was set by hand, so that this edit is not seen as a change. One
  // snapshot serves the whole loop because no case may write anything.
  const std::string before = money_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json m = money(c.amount, {{"settlement_mode", "manual"}, {"allocations", c.allocations}});
    auto r = t.call(c.out ? "apply_contact_payment_out_command" : "apply_contact_receipt_command",
                    {{"contactId", customer}, {"payment", m}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(money_state(), before);
  }
}

TEST_F(ContactMoneyTest, ChosenInvoicesArePaidInTheGivenOrderAndNothingElse) {
  std::int64_t older = invoice("sale", 400, "2024-01-10");
  std::int64_t newer = invoice("sale", 500, "2024-01-20");
  std::int64_t d = debt("receivable", 300);
  // The list built from this below names the newer invoice twice, with 500 and with 0. That is not
  // refused as a duplicate, since the zero share is dropped. The blanks around " manual " are
  // ignored as well.
  auto alloc = [](std::int64_t doc, std::int64_t amount) { return json{{"document_id", doc}, {"amount", amount}}; };
  // A zero allocation beside a positive one is left out; the newer invoice first.
  json r =
      t.ok("apply_contact_receipt_command",
           {{"contactId", customer},
            {"payment",
             money(800, {{"settlement_mode", " manual "},
                         {"allocations", json::array({alloc(newer, 500), alloc(newer, 0), alloc(older, 100)})}})}});
  EXPECT_EQ(r["message"], std::string(tx::chosen_with_credit));
  EXPECT_EQ(r["allocated_to_manual"], 0);
  EXPECT_EQ(r["allocated_to_invoices"], 600);
  // 800 - 500 - 100 = 200. The open debt of 300 could have absorbed this, but choosing invoices
  // turns off the automatic order, so it stays as credit.
  EXPECT_EQ(r["credit_remaining"], 200);
  ASSERT_EQ(r["processed_invoices"].size(), 2u);
  EXPECT_EQ(r["processed_invoices"][0]["document_id"], newer);
  EXPECT_EQ(doc_remaining(newer), 0);
  EXPECT_EQ(doc_remaining(older), 300);
  EXPECT_EQ(debt_remaining(d), 300);  // not chosen, not touched

  // Exactly the amount: settled. "Manual" with a capital letter is oldest first.
  r = t.ok(
      "apply_contact_receipt_command",
      {{"contactId", customer},
       {"payment", money(300, {{"settlement_mode", "manual"}, {"allocations", json::array({alloc(older, 300)})}})}});
  EXPECT_EQ(r["message"], std::string(tx::chosen_settled));
  EXPECT_EQ(mp_status(r["manual_payment_id"]), "settled");
  // Both invoices are closed by now, which leaves the debt as the one open item. It takes this 100
  // and drops from 300 to 200.
  r = t.ok("apply_contact_receipt_command",
           {{"contactId", customer},
            {"payment", money(100, {{"settlement_mode", "Manual"}, {"allocations", json::array()}})}});
  EXPECT_EQ(r["allocated_to_manual"], 100);  // the debt, oldest first
  // Manual with nothing positive: the whole receipt stays as credit.
  r = t.ok("apply_contact_receipt_command",
           {{"contactId", customer}, {"payment", money(100, {{"settlement_mode", "manual"}})}});
  EXPECT_EQ(r["message"], std::string(tx::chosen_with_credit));
  EXPECT_EQ(r["credit_remaining"], 100);
  EXPECT_EQ(debt_remaining(d), 200);

  // A payment out to chosen purchases: the rest is an auto-credit row.
  std::int64_t p1 = invoice("purchase", 700);
  // 1000 less the 700 for the chosen purchase leaves 300 as auto credit.
  std::int64_t p =
      t.ok("apply_contact_payment_out_command",
           {{"contactId", customer},
            {"payment", money(1000, {{"settlement_mode", "manual"}, {"allocations", json::array({alloc(p1, 700)})}})}});
  EXPECT_EQ(doc_remaining(p1), 0);
  EXPECT_EQ(value("SELECT amount FROM contact_manual_payments WHERE batch_source_id = ?1 AND is_auto_credit = 1", p),
            300);
  // The earlier credits of the contact were not consumed by it.
  EXPECT_EQ(value("SELECT COALESCE(SUM(remaining_amount), 0) FROM contact_manual_payments WHERE "
                  "payment_type = 'receive_from_customer' AND is_auto_credit = 0 AND contact_id = ?1",
                  customer),
            200 + 100);
}

TEST_F(ContactMoneyTest, OpeningChecksRefuseAndWriteNothing) {
  std::int64_t a = invoice("sale", 400);
  json cheque = {{"cheque_number", "123"}, {"bank_name", "ملی"}, {"due_date", "2024-03-01"}};
  struct Case {
    std::string_view name;
    std::string_view command;
    std::int64_t contact;
    json payment;
    std::string text;
  };
  // An unknown contact gets a different text when full cheque details are given than on the money
  // path. The account cases include the cheque method without details, a chosen invoice and both
  // directions, because an account id could be stored on each of these routes.
  const Case cases[] = {
      {"zero", "apply_contact_receipt_command", customer, money(0), std::string(tx::amount_not_positive)},
      {"negative-out", "apply_contact_payment_out_command", customer, money(-5), std::string(tx::amount_not_positive)},
      {"blank-date", "apply_contact_receipt_command", customer, money(10, {{"payment_date", "  "}}),
       std::string(tx::date_required)},
      {"no-contact", "apply_contact_receipt_command", 999, money(10), std::string(tx::contact_not_found)},
      {"cheque-unknown-contact", "apply_contact_payment_out_command", 999,
       money(10, {{"payment_method", "cheque"}, {"cheque", cheque}}), std::string(tx::counterparty_not_found)},
      // An account that does not exist is named before any row stores it, on
      // every path: with the invoice open, as credit, and by cheque, which
      // never looks the account up.
      {"unknown-account", "apply_contact_receipt_command", customer, money(10, {{"account_id", 999}}),
       std::string(ledger::texts::account_not_found)},
      {"unknown-account-cheque-method", "apply_contact_receipt_command", customer,
       money(10, {{"payment_method", "cheque"}, {"account_id", 999}}), std::string(ledger::texts::account_not_found)},
      {"unknown-account-chosen", "apply_contact_receipt_command", customer,
       money(10, {{"account_id", 999},
                  {"settlement_mode", "manual"},
                  {"allocations", json::array({{{"document_id", a}, {"amount", 10}}})}}),
       std::string(ledger::texts::account_not_found)},
      {"unknown-account-out-cheque-method", "apply_contact_payment_out_command", customer,
       money(10, {{"payment_method", "cheque"}, {"account_id", 999}}), std::string(ledger::texts::account_not_found)},
      {"unknown-account-out", "apply_contact_payment_out_command", customer, money(10, {{"account_id", 999}}),
       std::string(ledger::texts::account_not_found)},
  };
  const std::string before = money_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = t.call(std::string(c.command), {{"contactId", c.contact}, {"payment", c.payment}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(money_state(), before);
  }
  // Paying a contact's debt writes the same receipt row.
  std::int64_t claim = debt("receivable", 50);
  // A new snapshot is needed because adding the debt has changed the compared tables.
  const std::string with_debt = money_state();
  for (std::string_view method : {"cash", "cheque"}) {
    SCOPED_TRACE(method);
    // The 20 fits within the debt of 50, so the unknown account is the one reason left to refuse,
    // with either method.
    auto r = t.call("pay_manual_debt",
                    {{"id", claim}, {"payment", {{"amount", 20}, {"payment_method", method}, {"account_id", 999}}}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, ledger::texts::account_not_found);
    EXPECT_EQ(money_state(), with_debt);
  }
  // A cheque number of blanks, or cheque details with another method: the money path.
  json blank = cheque;
  // A blank number means there is no cheque to register, so the receipt goes on as a plain one.
  // Its Persian method name is stored as "cheque", the value the later check reads.
  blank["cheque_number"] = "  ";
  json r = t.ok("apply_contact_receipt_command",
                {{"contactId", customer}, {"payment", money(100, {{"payment_method", "چک"}, {"cheque", blank}})}});
  EXPECT_EQ(word("SELECT payment_method FROM contact_manual_payments WHERE id = ?1", r["manual_payment_id"]), "cheque");
  EXPECT_EQ(balance(), 0);  // a cheque moves no money
  // `money` fills in "cash", and the method decides over the cheque details passed along: the
  // balance rises by 100 and no cheque is registered.
  r = t.ok("apply_contact_receipt_command", {{"contactId", customer}, {"payment", money(100, {{"cheque", cheque}})}});
  EXPECT_EQ(balance(), 100);
  // The helper binds an id to its query, so `?1 = ?1` gives it a place without filtering. The
  // count covers the whole table and therefore both receipts above.
  EXPECT_EQ(value("SELECT COUNT(*) FROM cheques_received WHERE ?1 = ?1", 0), 0);
}

TEST_F(ContactMoneyTest, CancellingAPartlyUsedReceiptGivesEveryPartBack) {
  std::int64_t a = invoice("sale", 400);
  std::int64_t d = debt("receivable", 200);
  // 1000 pays the debt of 200 and the invoice of 400, which leaves 400 as credit.
  json r = receipt(1000).value();
  std::int64_t rec_id = r["manual_payment_id"];
  ASSERT_EQ(mp_remaining(rec_id), 400);
  // A later payment out uses 300 of the credit.
  std::int64_t p = payment_out(300).value();
  ASSERT_EQ(mp_remaining(rec_id), 100);
  // 1000 came in and 300 went out.
  ASSERT_EQ(balance(), 700);

  // A soft cancel: the row stays readable as cancelled, while its effects on the invoice, the
  // debt, the later payment out and the account are taken back.
  t.ok("cancel_contact_manual_payment", {{"paymentId", rec_id}, {"hardDelete", false}});
  EXPECT_EQ(mp_status(rec_id), "cancelled");
  EXPECT_EQ(mp_remaining(rec_id), 100);  // kept as it was
  EXPECT_EQ(doc_remaining(a), 400);
  EXPECT_EQ(word("SELECT payment_status FROM documents WHERE id = ?1", a), "unpaid");
  EXPECT_EQ(debt_remaining(d), 200);
  EXPECT_EQ(word("SELECT status FROM manual_debts WHERE id = ?1", d), "active");
  // The payment out that had consumed it has its 300 open again.
  EXPECT_EQ(mp_remaining(p), 300);
  EXPECT_EQ(mp_status(p), "active");
  // Cancelling takes back the 1000 of the receipt but leaves the payment out in place: 700 - 1000
  // = -300.
  EXPECT_EQ(balance(), -300);
  // The receipt may stand on either side of a settlement: as the payer of the debt, or as the
  // target consumed by the later payment out. Both kinds of link must be gone.
  EXPECT_EQ(
      value("SELECT COUNT(*) FROM manual_payment_settlements WHERE manual_payment_id = ?1 OR target_id = ?1", rec_id),
      0);
  // Cancelling it again removes the row; a missing id is refused.
  t.ok("cancel_contact_manual_payment", {{"paymentId", rec_id}});
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1", rec_id), 0);
  EXPECT_EQ(t.fails("cancel_contact_manual_payment", {{"paymentId", rec_id}}),
            std::string(tx::manual_payment_not_found));
}

TEST_F(ContactMoneyTest, CancellingAPaymentOutReleasesItsAutoCredit) {
  // Untouched surplus: cancelled with the payment, or deleted on a hard delete.
  std::int64_t p = payment_out(500).value();
  // The surplus row is found through the payment that created it. Nothing was open for this
  // contact, so it holds the full 500.
  std::int64_t credit = value("SELECT id FROM contact_manual_payments WHERE batch_source_id = ?1", p);
  t.ok("cancel_contact_manual_payment", {{"paymentId", p}, {"hardDelete", false}});
  EXPECT_EQ(mp_status(credit), "cancelled");
  EXPECT_EQ(balance(), 0);

  p = payment_out(1000).value();
  credit = value("SELECT id FROM contact_manual_payments WHERE batch_source_id = ?1", p);
  // 400 of the surplus was paid back by a receipt; the receipt keeps its money.
  std::int64_t back = receipt(400).value()["manual_payment_id"];
  ASSERT_EQ(mp_remaining(credit), 600);
  t.ok("cancel_contact_manual_payment", {{"paymentId", p}, {"hardDelete", true}});
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1", p), 0);
  // The receipt got its 400 back as credit; the auto-credit row went.
  EXPECT_EQ(mp_remaining(back), 400);
  EXPECT_EQ(value("SELECT COUNT(*) FROM contact_manual_payments WHERE id = ?1", credit), 0);
  // The 1000 that went out is taken back and the 400 that came in stays.
  EXPECT_EQ(balance(), 400);

  // A surplus of which 600 was consumed without any trace (older data) stays
  // as a receipt of that part when its payment out is cancelled.
  customer = add_contact("دیگر");
  p = payment_out(1000).value();
  credit = value("SELECT id FROM contact_manual_payments WHERE batch_source_id = ?1", p);
  {
    auto g = t.db();
    // Lowers the rest by hand from 1000 to 400 and adds no settlement, so 600 counts as used with
    // nothing to show where it went.
    g->run("UPDATE contact_manual_payments SET remaining_amount = 400 WHERE id = ?1", credit);
  }
  t.ok("cancel_contact_manual_payment", {{"paymentId", p}});
  // The untraced 1000 - 400 = 600 survives as an ordinary active receipt with its full amount
  // open. It loses the auto-credit mark and the link to its payment, and takes a description of
  // its own.
  EXPECT_EQ(word("SELECT amount || '/' || remaining_amount || '/' || status || '/' || is_auto_credit || '/' || "
                 "COALESCE(batch_source_id, 'none') || '/' || description FROM contact_manual_payments WHERE id = ?1",
                 credit),
            "600/600/active/0/none/" + std::string(tx::cancelled_surplus_receipt));
}

TEST_F(ContactMoneyTest, AnUntracedPaymentIsNotCancelled) {
  std::int64_t legacy;
  {
    auto g = t.db();
    // Inserted straight into the table, since a receipt made through the command would have
    // settlements or invoice payments explaining what was used.
    legacy = g->insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "status) VALUES (?1, 'receive_from_customer', 1500000, 499999, '2023-01-01', 'active')",
        customer);
  }
  // Must stand before the first command: the row breaks the traceability rule on purpose, and the
  // check after each command would otherwise report it.
  InvariantsUnchecked untraced_on_purpose;
  const std::string before = money_state();
  for (bool hard : {false, true}) {
    // The refusal names the part without a trace: 1,500,000 - 499,999 = 1,000,001. A hard delete
    // is refused just like a soft cancel, because neither could give that part back.
    EXPECT_EQ(t.fails("cancel_contact_manual_payment", {{"paymentId", legacy}, {"hardDelete", hard}}),
              std::string(tx::untraced_a) + "1,000,001" + std::string(tx::untraced_b));
    EXPECT_EQ(money_state(), before);
  }
}

TEST_F(ContactMoneyTest, OwnTransactionRollsBackAFailedReceiptAndJoinsACallersTransaction) {
  std::int64_t a = invoice("sale", 400);
  std::int64_t b = invoice("sale", 500, "2024-01-20");
  const std::string before = money_state();
  {
    // The second invoice's re-settlement fails: nothing of the receipt stays.
    auto g = t.db();
    // The trigger fires on the newer invoice only, after the older one has been paid in the same
    // call. SQLite's ABORT undoes just the failing statement and leaves the transaction open, so
    // the earlier writes vanish only if the function rolls back itself.
    g->exec("CREATE TRIGGER fail_b BEFORE UPDATE OF paid_amount ON documents WHEN NEW.id = " + std::to_string(b) +
            " BEGIN SELECT RAISE(ABORT, 'boom'); END");
    contact_money::ManualPaymentInput in;
    in.payment_date = "2024-02-01";
    // 400 + 500, the amount needed to get past the older invoice and reach the one with the
    // trigger.
    in.payment_amount = 900;
    in.payment_method = "cash";
    auto r = contact_money::apply_contact_receipt(g.conn(), customer, in, std::nullopt);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "boom");
    // A transaction left open here would swallow the later writes on this connection.
    EXPECT_FALSE(g->in_transaction());
    g->exec("DROP TRIGGER fail_b");
  }
  EXPECT_EQ(money_state(), before);
  {
    // Inside a caller's transaction it neither commits nor rolls back.
    auto g = t.db();
    g->exec("BEGIN");
    contact_money::ManualPaymentInput in;
    in.payment_date = "2024-02-01";
    in.payment_amount = 100;
    in.payment_method = "cash";
    // The call finds a transaction already open and has to leave its end to the caller. A commit
    // inside would make the ROLLBACK below fail and keep the receipt.
    ASSERT_TRUE(contact_money::apply_contact_receipt(g.conn(), customer, in, std::nullopt).ok());
    EXPECT_TRUE(g->in_transaction());
    g->exec("ROLLBACK");
  }
  // The successful receipt is gone as well, which proves that its writes belonged to the caller's
  // transaction.
  EXPECT_EQ(money_state(), before);
  EXPECT_EQ(doc_remaining(a), 400);
}

TEST(FormatAmount, GroupsDigitsInThrees) {
  // The values sit at the edges of grouping: 999 and 1000 on both sides of the first comma, and
  // -100 and 100,000, where a full group must not put a comma behind the sign or at the front.
  // INT64_MIN has no positive counterpart in 64 signed bits, so simply negating it would overflow.
  const std::pair<std::int64_t, std::string_view> cases[] = {{0, "0"},
                                                             {999, "999"},
                                                             {1000, "1,000"},
                                                             {-5, "-5"},
                                                             {100000, "100,000"},
                                                             {-100, "-100"},
                                                             {1000000, "1,000,000"},
                                                             {-4567, "-4,567"},
                                                             {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& [v, s] : cases) EXPECT_EQ(contact_money::format_amount(v), s) << v;
}

}  // namespace
}  // namespace orv::test
