// Installment sales through the commands: the plan, paying and cancelling
// installments with their document payments and money movements, the overdue
// list, the contacts' installment debts and deleting a sale.
#include <gtest/gtest.h>

#include "commands/documents/installments_fixture.h"
#include "commands/ledger/payment_settlement.h"

namespace orv::test {
namespace {

namespace it = installments::texts;

// Follows one plan from its amounts to the document, its payment row and the account. The financed
// part is 10,000,000 - 2,000,000 = 8,000,000, and the profit is reckoned on that part, not on the
// whole invoice.
TEST_F(InstallmentsTest, APlanTurnsTheInvoiceIntoADownPaymentAndDatedInstallments) {
  // The day is pinned before the first due date. With the real clock these installments would be
  // past due and come back overdue, not unpaid.
  PinnedDay today("2024-01-15");
  std::int64_t id = sale(10000000);
  json p = make_plan(id, plan(2000000, 24, 12, " 2024-01-31 ", {{"description", "قرارداد"}}));

  EXPECT_EQ(p["sale"]["total_amount"], 10000000);
  EXPECT_EQ(p["sale"]["down_payment"], 2000000);
  EXPECT_EQ(p["sale"]["installment_amount"], 8000000);
  // 24 percent of the 8,000,000 financed. Added to it, this gives the 9,920,000 the installments
  // have to bring in.
  EXPECT_EQ(p["sale"]["profit_amount"], 1920000);
  EXPECT_EQ(p["sale"]["total_with_profit"], 9920000);
  // The spaces around the start date given above are gone.
  EXPECT_EQ(p["sale"]["start_date"], "2024-01-31");
  EXPECT_EQ(p["sale"]["paid_amount"], 0);
  EXPECT_EQ(p["sale"]["remaining_amount"], 9920000);
  EXPECT_EQ(p["sale"]["status"], "active");
  EXPECT_EQ(p["sale"]["profit_method"], nullptr);
  EXPECT_EQ(p["sale"]["description"], "قرارداد");
  ASSERT_EQ(p["installments"].size(), 12u);
  // One month after 31 January has no 31st, so the date falls back to the last day of February,
  // the 29th in 2024.
  EXPECT_EQ(p["installments"][1]["due_date"], "2024-02-29");
  // 9,920,000 over 12 is 826,666.67, cut here to 826,000. Eleven of these make 9,086,000, and the
  // last installment takes the remaining 834,000 so that the sum is exact.
  EXPECT_EQ(p["installments"][1]["amount"], 826000);
  EXPECT_EQ(p["installments"][11]["amount"], 834000);
  EXPECT_EQ(p["installments"][0]["status"], "unpaid");
  EXPECT_EQ(p["installments"][0]["bank_name"], nullptr);

  // The document asks for the total with profit plus the down payment, of
  // which the down payment is paid.
  json d = listed(id);
  EXPECT_EQ(d["payable_amount"], 11920000);
  EXPECT_EQ(d["paid_amount"], 2000000);
  EXPECT_EQ(d["remaining_amount"], 9920000);
  EXPECT_EQ(d["payment_status"], "partial");
  EXPECT_EQ(d["payment_type"], "credit");
  // Joins the columns into one text to check the whole row at once. The payment is dated with the
  // plan's start and not with today, and it has an account although the plan's call names none. A
  // null in any joined column would make the whole text null.
  auto payments = t.db()->one_text(
      "SELECT payment_date || '|' || payment_amount || '|' || payment_method || '|' || description || '|' || "
      "(account_id IS NOT NULL) FROM document_payments WHERE document_id = ?1",
      id);
  EXPECT_EQ(payments, "2024-01-31|2000000|cash|" + std::string(payment_settlement::texts::down_payment) + "|1");
  // The down payment is real money: it reaches the default account as soon as the plan is made.
  EXPECT_EQ(default_balance(), 2000000);
  EXPECT_TRUE(t.call("get_installment_sale_by_document", {{"documentId", id}}).ok);
}

// A plan made later from the invoice's detail finances only what is still
// owed: what the invoice already received counts as paid before the plan.
TEST_F(InstallmentsTest, APlanOnAPartlyPaidInvoiceFinancesOnlyTheRest) {
  PinnedDay today("2024-01-15");
  // 10,000,000 is paid on creation and 15,000,000 is added next, so 25,000,000 of the 45,500,000
  // is in before the plan exists.
  std::int64_t id = create(doc("sale", {{"settlement", {{"mode", "partial"}, {"initial_paid_amount", 10000000}}}}),
                           json::array({line(svc, 1, 45500000)}))["id"];
  t.ok("add_document_payment",
       {{"documentId", id},
        {"payment", {{"payment_date", "2024-01-16"}, {"payment_amount", 15000000}, {"payment_method", "cash"}}}});
  // Read after both payments, so any difference later on would come from the plan itself.
  const std::int64_t balance_before = default_balance();
  json p = make_plan(id, plan(0, 0, 4, "2024-02-01"));
  EXPECT_EQ(p["sale"]["total_amount"], 45500000);
  // The plan asks for no down payment, yet the sale reports 25,000,000, the money already
  // received. That leaves 20,500,000 to finance, four installments of 5,125,000.
  EXPECT_EQ(p["sale"]["down_payment"], 25000000);
  EXPECT_EQ(p["sale"]["installment_amount"], 20500000);
  EXPECT_EQ(p["sale"]["total_with_profit"], 20500000);
  EXPECT_EQ(p["sale"]["remaining_amount"], 20500000);
  ASSERT_EQ(p["installments"].size(), 4u);
  EXPECT_EQ(p["installments"][0]["amount"], 5125000);
  EXPECT_EQ(p["installments"][3]["amount"], 5125000);
  // No second payment of the money already received, and no money moved.
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_payments WHERE document_id = " + std::to_string(id)), 2);
  EXPECT_EQ(default_balance(), balance_before);

  json d = listed(id);
  EXPECT_EQ(d["payable_amount"], 45500000);
  EXPECT_EQ(d["paid_amount"], 25000000);
  EXPECT_EQ(d["remaining_amount"], 20500000);
  // Debts are keyed by the contact's id as text. The parentheses around the JSON are needed
  // because the preprocessor would otherwise split the macro's arguments at the commas inside the
  // braces.
  EXPECT_EQ(t.ok("get_contact_installment_debts"), (json{{std::to_string(customer), 20500000}}));
  // The contact's statement must show the same debt as the installments and the invoice. These
  // totals are kept in different places and can drift apart.
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", customer}})["net_balance"], 20500000);

  // Paying every installment settles the invoice exactly, nothing cut away.
  for (const auto& i : p["installments"]) pay(i["id"], i["amount"]);
  d = listed(id);
  EXPECT_EQ(d["paid_amount"], 45500000);
  EXPECT_EQ(d["remaining_amount"], 0);
  EXPECT_EQ(d["payment_status"], "paid");
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", customer}})["net_balance"], 0);

  // A plan's own down payment adds to what was paid; together they must stay
  // below the invoice.
  std::int64_t other = create(doc("sale", {{"settlement", {{"mode", "partial"}, {"initial_paid_amount", 600}}}}),
                              json::array({line(svc, 1, 1000)}))["id"];
  // 600 already paid plus 400 down equals the invoice's 1,000 and leaves nothing to finance, so
  // the plan is refused. With 100 down the total is 700 and 300 is financed.
  EXPECT_EQ(t.fails("create_installment_plan", {{"documentId", other}, {"plan", plan(400, 0, 2, "2024-02-01")}}),
            it::down_payment_too_large);
  p = make_plan(other, plan(100, 0, 2, "2024-02-01"));
  EXPECT_EQ(p["sale"]["down_payment"], 700);
  EXPECT_EQ(p["sale"]["total_with_profit"], 300);
  // Here the 100 is a new payment next to the earlier 600, unlike the money received before the
  // plan, which is not recorded again.
  EXPECT_EQ(listed(other)["paid_amount"], 700);
}

// A receipt reaching an invoice sold on installments pays its installments,
// so the plan, the invoice, the contact's statement and its open invoices
// agree; taking the receipt back, or one installment's payment, unpays them.
TEST_F(InstallmentsTest, AReceiptPaysTheOpenInstallmentsOldestFirst) {
  // One running story in which every step builds on the amounts left by the step before. Inserting
  // a receipt or a cancel in the middle changes all the numbers after it.
  PinnedDay today("2024-01-15");
  std::int64_t id = create(doc("sale", {{"settlement", {{"mode", "partial"}, {"initial_paid_amount", 10000000}}}}),
                           json::array({line(svc, 1, 45500000)}))["id"];
  t.ok("add_document_payment",
       {{"documentId", id},
        {"payment", {{"payment_date", "2024-01-16"}, {"payment_amount", 15000000}, {"payment_method", "cash"}}}});
  json p = make_plan(id, plan(0, 0, 4, "2024-02-01"));
  // Kept for the cancel further down, because the cancel takes an installment's id and not its
  // number.
  const std::int64_t third = p["installments"][2]["id"];
  // Asks again on each call, so every check sees the state after the latest receipt.
  auto open = [&] { return t.ok("get_contact_open_invoices", {{"contactId", customer}, {"kind", "received"}}); };
  ASSERT_EQ(open().size(), 1u);
  EXPECT_EQ(open()[0]["document_id"], id);
  EXPECT_EQ(open()[0]["remaining_amount"], 20500000);

  // Records money from the contact without naming an invoice. The command itself decides where the
  // money goes, and the reply tells how much found no invoice.
  auto receive = [&](std::int64_t amount) {
    return t.ok(
        "apply_contact_receipt_command",
        {{"contactId", customer},
         {"payment", {{"payment_amount", amount}, {"payment_date", "2024-02-05"}, {"payment_method", "cash"}}}});
  };
  const std::int64_t balance_before = default_balance();
  json r = receive(3000000);
  EXPECT_EQ(r["credit_remaining"], 0);
  EXPECT_EQ(r["allocated_to_invoices"], 3000000);
  // The first receipt left 2,125,000 of installment one open. This one closes it and puts the
  // other 3,875,000 on installment two, so a single receipt can be split over several
  // installments.
  r = receive(6000000);
  EXPECT_EQ(r["credit_remaining"], 0);
  const std::int64_t second_receipt = r["manual_payment_id"];
  // The account rises by what was received, 3,000,000 + 6,000,000, however it was shared out.
  EXPECT_EQ(default_balance(), balance_before + 9000000);

  // Reads the plan afresh and takes an index from 0, so `installment(0)` is the first one.
  auto installment = [&](int i) {
    return t.ok("get_installment_sale_by_document", {{"documentId", id}})["installments"][i];
  };
  EXPECT_EQ(installment(0)["status"], "paid");
  EXPECT_EQ(installment(1)["status"], "partial");
  EXPECT_EQ(installment(1)["paid_amount"], 3875000);
  EXPECT_EQ(installment(2)["status"], "unpaid");
  json sale = t.ok("get_installment_sale_by_document", {{"documentId", id}})["sale"];
  EXPECT_EQ(sale["paid_amount"], 9000000);
  EXPECT_EQ(sale["paid_installments"], 1);
  json d = listed(id);
  // 20,500,000 - 9,000,000. The document, the statement, the open invoices and the installment
  // debts are all checked against this one number.
  EXPECT_EQ(d["remaining_amount"], 11500000);
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", customer}})["net_balance"], 11500000);
  EXPECT_EQ(open()[0]["remaining_amount"], 11500000);
  // The installments still ask for what the invoice asks for.
  EXPECT_EQ(t.ok("get_contact_installment_debts"), (json{{std::to_string(customer), 11500000}}));

  // Beyond what the installments ask for, the rest stays as credit.
  r = receive(12000000);
  // 12,000,000 against the 11,500,000 still owed leaves 500,000.
  EXPECT_EQ(r["credit_remaining"], 500000);
  EXPECT_EQ(listed(id)["payment_status"], "paid");
  EXPECT_EQ(t.ok("get_installment_sale_by_document", {{"documentId", id}})["sale"]["status"], "completed");
  // A negative balance means the contact has money in hand with us: nothing is owed and the
  // 500,000 waits as credit.
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", customer}})["net_balance"], -500000);
  EXPECT_TRUE(open().empty());

  // One installment's payment cancelled: its share goes back to the receipt
  // as credit, so what the contact owes on balance does not change.
  t.ok("cancel_installment_payment", {{"installmentId", third}});
  EXPECT_EQ(installment(2)["status"], "unpaid");
  EXPECT_EQ(listed(id)["remaining_amount"], 5125000);
  // The receipt had 500,000 unused and gets back the 5,125,000 it had paid on the third
  // installment.
  EXPECT_EQ(count("SELECT remaining_amount FROM contact_manual_payments WHERE id = " +
                  std::to_string(r["manual_payment_id"].get<std::int64_t>())),
            5625000);
  // 5,125,000 owed less 5,625,000 of credit is the same -500,000 as before the cancel.
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", customer}})["net_balance"], -500000);

  // The second receipt taken back: what it paid is open again, the first
  // installment keeps the first receipt's share, the second the third's.
  t.ok("cancel_contact_manual_payment", {{"paymentId", second_receipt}, {"hardDelete", false}});
  // Of the first installment's 5,125,000 the second receipt had paid 2,125,000, which is now taken
  // off. On the second installment the 1,250,000 from the third receipt stays.
  EXPECT_EQ(installment(0)["status"], "partial");
  EXPECT_EQ(installment(0)["paid_amount"], 3000000);
  EXPECT_EQ(installment(1)["paid_amount"], 1250000);
  // Only the fourth installment is still fully paid: the first two are partial and the third was
  // cancelled.
  EXPECT_EQ(t.ok("get_installment_sale_by_document", {{"documentId", id}})["sale"]["paid_installments"], 1);
  // 2,125,000 + 3,875,000 + 5,125,000 open on the first three installments.
  EXPECT_EQ(listed(id)["remaining_amount"], 11125000);
  // The third receipt's credit of 5,625,000 is not spread over the reopened installments by
  // itself. It lowers the balance and stays with the receipt.
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", customer}})["net_balance"], 11125000 - 5625000);
}

// Sets up one document for each reason a plan can be refused, then checks with the untouched sale
// `id` that amounts right at the border are still accepted.
TEST_F(InstallmentsTest, PlanRefusalsInTheirOrderChangeNothing) {
  std::int64_t id = sale(1000000);
  std::int64_t proforma = sale(1000000, {{"invoice_kind", "proforma"}});
  std::int64_t purchase = create(doc("purchase"), json::array({line(svc, 1, 1000)}))["id"];
  std::int64_t planned = sale(1000000);
  make_plan(planned, plan(0, 0, 2, "2024-01-01"));
  // A document whose newer type column is blank is judged by the older one.
  std::int64_t blank_type = sale(1000000);
  exec("UPDATE documents SET document_type = '  ', type = 'purchase' WHERE id = " + std::to_string(blank_type));
  struct Case {
    std::string_view name;
    std::int64_t document;
    json plan;
    std::string text;
  };
  // The first five cases send a good plan, so the document alone is at fault. The last five send a
  // bad plan to `id`, a plain sale. It must stay without a plan throughout, or later cases would
  // answer that one exists.
  const Case cases[] = {
      {"no-document", 999, plan(0, 0, 2, "2024-01-01"), std::string(it::document_not_found)},
      {"pre-invoice", proforma, plan(0, 0, 2, "2024-01-01"), std::string(it::proforma_plan)},
      {"purchase", purchase, plan(0, 0, 2, "2024-01-01"), std::string(it::only_for_sales)},
      {"older-type-column", blank_type, plan(0, 0, 2, "2024-01-01"), std::string(it::only_for_sales)},
      {"second-plan", planned, plan(0, 0, 2, "2024-01-01"), std::string(it::sale_exists)},
      {"one-installment", id, plan(0, 0, 1, "2024-01-01"), std::string(it::too_few_installments)},
      {"down-equals-payable", id, plan(1000000, 0, 2, "2024-01-01"), std::string(it::down_payment_too_large)},
      {"blank-start", id, plan(0, 0, 2, " "), std::string(it::start_date_required)},
      {"start-not-a-day", id, plan(0, 0, 2, "2024-02-30"), std::string(it::start_date_invalid)},
      {"start-day-first", id, plan(0, 0, 2, "30-01-2024"), std::string(it::start_date_invalid)},
  };
  const std::string before = state();
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails("create_installment_plan", {{"documentId", c.document}, {"plan", c.plan}}), c.text) << c.name;
    EXPECT_EQ(state(), before) << c.name;
  }
  // One unit below the payable amount is accepted: one unit is financed. A
  // negative down payment counts as none and records no payment.
  EXPECT_EQ(make_plan(id, plan(999999, 0, 2, "2024-01-01"))["sale"]["installment_amount"], 1);
  std::int64_t other = sale(5000);
  // A blank profit method is stored as `simple`. In the first test, where none is given, it reads
  // back as null, so blank and absent are not the same.
  json p = make_plan(other, plan(-5, 0, 2, "2024-01-01", {{"profit_method", ""}}));
  EXPECT_EQ(p["sale"]["down_payment"], 0);
  EXPECT_EQ(p["sale"]["profit_method"], "simple");
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_payments WHERE document_id = " + std::to_string(other)), 0);
}

// Two installments of 500,000 each go through every state: partial, paid, cancelled, paid again.
// After each step the installment, the sale, the document and the account are compared.
TEST_F(InstallmentsTest, PayCancelAndPayAgainMoveTheDocumentAndTheAccount) {
  PinnedDay today("2024-01-15");
  std::int64_t id = sale(1000000);
  json p = make_plan(id, plan(0, 0, 2, "2024-02-01"));
  std::int64_t first = p["installments"][0]["id"], second = p["installments"][1]["id"];

  p = pay(first, 200000, {{"reference_number", "R1"}, {"bank_name", "ملی"}, {"description", "بخشی"}});
  EXPECT_EQ(p["installments"][0]["status"], "partial");
  EXPECT_EQ(p["installments"][0]["paid_amount"], 200000);
  EXPECT_EQ(p["installments"][0]["remaining_amount"], 300000);
  EXPECT_EQ(p["installments"][0]["payment_method"], "cash");
  EXPECT_EQ(p["installments"][0]["reference_number"], "R1");
  EXPECT_EQ(p["installments"][0]["bank_name"], nullptr);  // stored, never read back
  EXPECT_EQ(p["sale"]["paid_amount"], 200000);
  EXPECT_EQ(listed(id)["paid_amount"], 200000);
  EXPECT_EQ(default_balance(), 200000);

  // One more than the 300,000 left is refused, and the text ends with the highest amount that
  // would have been taken.
  EXPECT_EQ(
      t.fails("pay_installment",
              {{"installmentId", first},
               {"payment", {{"payment_amount", 300001}, {"payment_date", "2024-02-10"}, {"payment_method", "cash"}}}}),
      std::string(it::max_payable) + "300000");
  p = pay(first, 300000);
  EXPECT_EQ(p["installments"][0]["status"], "paid");
  EXPECT_EQ(p["installments"][0]["description"], nullptr);  // the last payment's description, none given
  EXPECT_EQ(p["sale"]["paid_installments"], 1);
  // Both payments keep their own row. Their description is made from the installment's number, so
  // the text given with the first payment does not appear here.
  EXPECT_EQ(
      t.db()->one_text("SELECT GROUP_CONCAT(description, ',') FROM document_payments WHERE installment_id = ?1", first),
      std::string(it::payment_of_installment) + "1," + std::string(it::payment_of_installment) + "1");
  EXPECT_EQ(default_balance(), 500000);

  // The cancel takes back both payments and their money at once.
  p = t.ok("cancel_installment_payment", {{"installmentId", first}});
  EXPECT_EQ(p["installments"][0]["status"], "unpaid");
  EXPECT_EQ(p["installments"][0]["paid_amount"], 0);
  EXPECT_EQ(p["installments"][0]["remaining_amount"], 500000);
  EXPECT_EQ(p["installments"][0]["payment_method"], nullptr);
  EXPECT_EQ(p["sale"]["paid_installments"], 0);
  // The payment rows and their account entries are removed, not reversed with opposite rows, so no
  // trace of them is left in the sums.
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_payments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'document_payment'"), 0);
  EXPECT_EQ(default_balance(), 0);
  EXPECT_EQ(listed(id)["payment_status"], "unpaid");
  // The first cancel took both payments, so a second one has nothing left and says so.
  EXPECT_EQ(t.fails("cancel_installment_payment", {{"installmentId", first}}), it::nothing_to_cancel);

  // Paid again, and the second by cheque: no money moves for the cheque.
  pay(first, 500000);
  // The cheque completes the installment and the sale at once, but the account stays at the first
  // installment's 500,000.
  p = pay(second, 500000, {{"payment_method", "چک"}});
  EXPECT_EQ(p["sale"]["status"], "completed");
  EXPECT_EQ(p["sale"]["remaining_amount"], 0);
  EXPECT_EQ(p["sale"]["remaining_installments"], 0);
  EXPECT_EQ(default_balance(), 500000);
  json d = listed(id);
  EXPECT_EQ(d["paid_amount"], 1000000);
  EXPECT_EQ(d["payment_status"], "paid");
  // The document turns from credit to cash once nothing is owed on it.
  EXPECT_EQ(d["payment_type"], "cash");
  // A paid installment has no state check of its own in the answer: the ordinary limit applies,
  // with 0 as the highest amount.
  EXPECT_EQ(t.fails("pay_installment",
                    {{"installmentId", second},
                     {"payment", {{"payment_amount", 1}, {"payment_date", "2024-02-10"}, {"payment_method", "cash"}}}}),
            std::string(it::max_payable) + "0");
}

TEST_F(InstallmentsTest, PaymentRefusalsChangeNothing) {
  std::int64_t id = sale(1000000);
  json p = make_plan(id, plan(0, 0, 2, "2024-02-01"));
  std::int64_t first = p["installments"][0]["id"];
  // This sale becomes a pre-invoice after its plan is made, since a pre-invoice could not get a
  // plan. The spaces in the stored kind check that it is trimmed before it is compared.
  std::int64_t on_proforma = make_plan(sale(1000000), plan(0, 0, 2, "2024-02-01"))["installments"][0]["id"];
  exec("UPDATE documents SET invoice_kind = ' proforma ' WHERE id = (SELECT document_id FROM installments WHERE id = " +
       std::to_string(on_proforma) + ")");
  // A payment that is good apart from its amount, so the amount or the installment's id decides
  // the outcome.
  auto payment = [](std::int64_t amount) {
    return json{{"payment_amount", amount}, {"payment_date", "2024-02-10"}, {"payment_method", "cash"}};
  };
  struct Case {
    std::string_view name;
    std::string_view command;
    json args;
    std::string text;
  };
  // The zero amount goes with an id that does not exist, and the answer is about the amount, so
  // that check runs before the lookup. The unknown account comes with a payable amount of 1, and
  // the whole payment must still be undone.
  const Case cases[] = {
      {"zero-before-the-lookup",
       "pay_installment",
       {{"installmentId", 999}, {"payment", payment(0)}},
       std::string(it::amount_not_positive)},
      {"negative",
       "pay_installment",
       {{"installmentId", first}, {"payment", payment(-5)}},
       std::string(it::amount_not_positive)},
      {"no-installment",
       "pay_installment",
       {{"installmentId", 999}, {"payment", payment(1)}},
       std::string(it::installment_not_found)},
      {"pre-invoice",
       "pay_installment",
       {{"installmentId", on_proforma}, {"payment", payment(1)}},
       std::string(it::proforma_payment)},
      {"above-remaining",
       "pay_installment",
       {{"installmentId", first}, {"payment", payment(500001)}},
       std::string(it::max_payable) + "500000"},
      {"unknown-account",
       "pay_installment",
       {{"installmentId", first},
        {"payment",
         {{"payment_amount", 1}, {"payment_date", "2024-02-10"}, {"payment_method", "cash"}, {"account_id", 999}}}},
       "حساب یافت نشد"},
      {"cancel-no-installment",
       "cancel_installment_payment",
       {{"installmentId", 999}},
       std::string(it::installment_not_found)},
      {"cancel-unpaid", "cancel_installment_payment", {{"installmentId", first}}, std::string(it::nothing_to_cancel)},
      {"delete-no-sale", "delete_installment_sale", {{"documentId", 999}}, std::string(it::sale_not_found)},
  };
  const std::string before = state();
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails(std::string(c.command), c.args), c.text) << c.name;
    EXPECT_EQ(state(), before) << c.name;
  }
}

// Another payment on the document (not of an installment) lowers what is left
// to pay; an installment paid beyond it would have its payment cut by the
// settlement while the installment kept the whole amount as paid.
TEST_F(InstallmentsTest, AnInstallmentIsPaidNoFurtherThanItsDocumentAsks) {
  std::int64_t id = sale(2000);
  json p = make_plan(id, plan(0, 0, 2, "2024-02-01"));
  // The payment leaves the installment unset, which is what makes it a payment on the document
  // itself. The settlement follows the insert so that the document's totals take in the new 1,500.
  in_tx([&](db::Connection& c) {
    payment_settlement::NewDocumentPayment other;
    other.document_id = id;
    other.payment_date = "2024-01-20";
    other.payment_amount = 1500;
    other.payment_method = "cash";
    payment_settlement::insert_document_payment(c, other);
    payment_settlement::settle_document_payments(c, id);
  });
  const std::string before = state();
  // The installment still has 1,000 open, but the document asks for only 2,000 - 1,500 = 500. The
  // lower of the two is the limit, so 501 is refused.
  EXPECT_EQ(
      t.fails("pay_installment",
              {{"installmentId", p["installments"][0]["id"]},
               {"payment", {{"payment_amount", 501}, {"payment_date", "2024-02-10"}, {"payment_method", "cash"}}}}),
      std::string(it::max_payable) + "500");
  EXPECT_EQ(state(), before);
  p = pay(p["installments"][0]["id"], 500);
  EXPECT_EQ(p["installments"][0]["paid_amount"], 500);
  EXPECT_EQ(listed(id)["payment_status"], "paid");
  // 1,500 + 500 is the whole invoice, with neither payment cut.
  EXPECT_EQ(count("SELECT SUM(payment_amount) FROM document_payments"), 2000);
}

// Overdue has two sides here: a flag and a day count worked out from today on each read, and a
// stored status that changes only at a refresh. The test moves the day to tell them apart.
TEST_F(InstallmentsTest, OverdueInstallmentsFollowTheClock) {
  PinnedDay today("2024-03-15");
  // The `phone_fax` value holds only spaces, so the overdue list must pass over it and show the
  // number in `phone`.
  exec("UPDATE contacts SET phone = '0912', phone_fax = '  ' WHERE id = " + std::to_string(customer));
  // Split in four, this falls due on the first of January, February, March and April. On 15 March
  // three are past and one is to come.
  std::int64_t id = sale(4000, {{"invoice_number", "F-1"}});
  json p = make_plan(id, plan(0, 0, 4, "2024-01-01"));
  // The totals ran before the overdue refresh: the sale is still active while
  // its past installments come back overdue.
  EXPECT_EQ(p["sale"]["status"], "active");
  EXPECT_EQ(p["installments"][0]["status"], "overdue");
  // From 1 January to 15 March 2024 is 30 + 29 + 15 days, with the leap day counted.
  EXPECT_EQ(p["installments"][0]["overdue_days"], 74);
  EXPECT_EQ(p["installments"][2]["overdue_days"], 14);
  EXPECT_EQ(p["installments"][3]["is_overdue"], false);
  std::int64_t second = p["installments"][1]["id"];

  // Paid in part while overdue: it stays partial, flagged.
  p = pay(second, 400);
  EXPECT_EQ(p["installments"][1]["status"], "partial");
  EXPECT_EQ(p["installments"][1]["is_overdue"], true);
  EXPECT_EQ(p["installments"][1]["overdue_days"], 43);
  // The payment runs the totals again, and now they see the overdue status stored when the plan
  // was made.
  EXPECT_EQ(p["sale"]["status"], "overdue");

  // A document without contact lists null contact fields.
  std::int64_t anonymous = sale(2000);
  make_plan(anonymous, plan(0, 0, 2, "2023-11-01"));
  // The contact is removed after the plan is made, so the list has to keep rows that have no
  // contact to join.
  exec("UPDATE documents SET contact_id = NULL WHERE id = " + std::to_string(anonymous));

  json list = t.ok("list_overdue_installments");
  // Two installments of the anonymous sale, 1 November and 1 December, and three of the first
  // sale. The indexes below rely on the list being sorted by due date across sales.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0]["installment"]["due_date"], "2023-11-01");
  EXPECT_EQ(list[0]["contact_id"], nullptr);
  EXPECT_EQ(list[0]["contact_name"], nullptr);
  EXPECT_EQ(list[0]["contact_phone"], nullptr);
  EXPECT_EQ(list[2]["installment"]["due_date"], "2024-01-01");
  EXPECT_EQ(list[2]["invoice_number"], "F-1");
  EXPECT_EQ(list[2]["contact_name"], "مشتری");
  EXPECT_EQ(list[2]["contact_phone"], "0912");
  // The partly paid February installment stays in the list: being overdue depends on the date and
  // the open amount, not on the stored word.
  EXPECT_EQ(list[3]["installment"]["status"], "partial");

  // A day later than the last due date: shown overdue at once, stored at the next refresh.
  PinnedDay::set("2024-04-02");
  p = t.ok("get_installment_sale_by_document", {{"documentId", id}});
  EXPECT_EQ(p["installments"][3]["is_overdue"], true);
  EXPECT_EQ(p["installments"][3]["overdue_days"], 1);
  // Reading the plan does not write, so the stored status lags behind the flag until something
  // refreshes it.
  EXPECT_EQ(p["installments"][3]["status"], "unpaid");
  EXPECT_EQ(t.ok("list_overdue_installments").size(), 6u);
  // The list above did the refresh. Six are past due but five are stored as overdue, since the
  // February one keeps `partial`.
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'overdue'"), 5);

  // A cancelled payment returns the installment to unpaid, then overdue again.
  p = t.ok("cancel_installment_payment", {{"installmentId", second}});
  EXPECT_EQ(p["installments"][1]["status"], "overdue");
}

// Debts are summed over a contact's sales, so the first contact starts at 3,000 + 2,000 and drops
// to 2,000 when the first sale is completed.
TEST_F(InstallmentsTest, ContactDebtsCountOpenSalesOnly) {
  std::int64_t other = add_contact("دیگری");
  std::int64_t a = sale(3000), b = sale(2000), c = sale(7000, {{"contact_id", other}});
  json pa = make_plan(a, plan(0, 0, 2, "2024-01-01"));
  make_plan(b, plan(0, 0, 2, "2024-01-01"));
  make_plan(c, plan(0, 0, 2, "2024-01-01"));
  EXPECT_EQ(t.ok("get_contact_installment_debts"),
            (json{{std::to_string(customer), 5000}, {std::to_string(other), 7000}}));
  for (const auto& i : pa["installments"]) pay(i["id"], i["amount"]);  // completed: no longer owed
  EXPECT_EQ(t.ok("get_contact_installment_debts"),
            (json{{std::to_string(customer), 2000}, {std::to_string(other), 7000}}));
  // A sale without a plan is not an error: the lookup answers null.
  EXPECT_EQ(t.ok("get_installment_sale_by_document", {{"documentId", sale(100)}}), nullptr);
}

// Payments on installments block the delete, while the recorded down payment does not.
TEST_F(InstallmentsTest, ASaleIsDeletedOnlyWithoutPayments) {
  std::int64_t id = sale(10000);
  json p = make_plan(id, plan(1000, 12, 3, "2024-01-01"));
  std::int64_t first = p["installments"][0]["id"];
  pay(first, 100);
  const std::string before = state();
  EXPECT_EQ(t.fails("delete_installment_sale", {{"documentId", id}}), it::delete_has_payments);
  EXPECT_EQ(state(), before);
  // Cancelling the payment is the way out: afterwards the same delete goes through.
  t.ok("cancel_installment_payment", {{"installmentId", first}});
  EXPECT_EQ(t.ok("delete_installment_sale", {{"documentId", id}}), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments"), 0);
  EXPECT_EQ(t.ok("get_installment_sale_by_document", {{"documentId", id}}), nullptr);
  // The document is left as the plan made it, down payment included.
  EXPECT_EQ(listed(id)["payable_amount"], p["sale"]["total_with_profit"].get<std::int64_t>() + 1000);
  EXPECT_EQ(listed(id)["paid_amount"], 1000);
}

// The server takes the parameters as an object with snake_case keys or as an array, and the nested
// record may be an array in either one.
TEST_F(InstallmentsTest, RemotePayloadsTakeTheirThreeForms) {
  std::int64_t id = sale(2000);
  // The parameters are an object and the plan inside is an array of its eight fields in order,
  // with the optional ones at the end sent as null.
  json made = test::remote(t.app, "create_installment_plan",
                           {{"document_id", id},
                            {"plan", json::array({0, 0, 2, "monthly", "2024-01-01", nullptr, nullptr, nullptr})}})
                  .take();
  std::int64_t first = made["installments"][0]["id"];
  // A two-element array in the row's order, the payment as its seven fields.
  json paid =
      test::remote(t.app, "pay_installment",
                   json::array({first, json::array({1000, "2024-01-05", "card", nullptr, nullptr, nullptr, nullptr})}))
          .take();
  // The 1,000 paid is the whole first installment, half of the 2,000 sale.
  EXPECT_EQ(paid["installments"][0]["status"], "paid");
  EXPECT_EQ(paid["installments"][0]["payment_method"], "card");
  struct Case {
    std::string_view command;
    json payload;
    std::string text;
  };
  const json payment = {{"payment_amount", 1}, {"payment_date", "2024-01-05"}, {"payment_method", "cash"}};
  // A nested array must hold all seven payment fields, so the three required ones alone are too
  // few. A camelCase key is not recognised, which makes the id a missing field. Where a command
  // reads a single parameter, an absent one counts as null.
  const Case cases[] = {
      {"pay_installment", json::array({first, payment, 3}),
       "Invalid parameters: invalid length 3, expected fewer elements in array"},
      {"pay_installment", json::array({first, json::array({1, "2024-01-05", "cash"})}),
       "Invalid parameters: invalid length 3, expected struct PayInstallmentInput with 7 elements"},
      {"pay_installment",
       {{"installmentId", first}, {"payment", payment}},
       "Invalid parameters: missing field `installment_id`"},
      {"cancel_installment_payment",
       {{"installment_id", "1"}},
       "Invalid param (installment_id): invalid type: string \"1\", expected i64"},
      {"get_installment_sale_by_document", json::object(),
       "Invalid param (document_id): invalid type: null, expected i64"},
  };
  for (const auto& c : cases) {
    auto r = test::remote(t.app, std::string(c.command), c.payload);
    // Stops here if a payload is accepted, because there would be no error to read on the next
    // line.
    ASSERT_FALSE(r.ok()) << c.command << " " << c.payload.dump();
    EXPECT_EQ(r.error(), c.text) << c.command << " " << c.payload.dump();
  }
  // The overdue list and the debts read no key at all.
  EXPECT_TRUE(test::remote(t.app, "list_overdue_installments", json::array({1, 2})).ok());
  // One installment of 1,000 is paid and the other is still owed. The null payload makes no
  // difference.
  EXPECT_EQ(test::remote(t.app, "get_contact_installment_debts", nullptr).take(),
            (json{{std::to_string(customer), 1000}}));
}

}  // namespace
}  // namespace orv::test
