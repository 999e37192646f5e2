// Money recorded when a document is issued (a payment, or an installment sale
// with its down payment) and the re-planning of an installment sale when its
// document is edited, checked on payments, the ledger and the document.
#include <gtest/gtest.h>

#include "commands/documents/document_issue_money_internal.h"
#include "commands/documents/installments_fixture.h"
#include "commands/ledger/payment_settlement.h"

namespace orv::test {
namespace {

namespace pt = payment_settlement::texts;

// Issues and edits documents through the command harness, then compares the reply with stored
// payments, their ledger sums and the account balances. IssueMoney adds a second account and the
// readers that the tests share. Its tests send a settlement with a new document, first from a
// table of cases and then as an installment plan. Repricing starts from a 10,000,000 sale that
// already has a twelve-part plan, and its tests change that document's total, its stored dates or
// its paid installments before saving it again.
class IssueMoney : public InstallmentsTest {
 protected:
  void SetUp() override {
    InstallmentsTest::SetUp();
    bank =
        t.ok("add_financial_account", {{"account", {{"name", "بانک"}, {"account_type", "bank"}}}}).get<std::int64_t>();
  }
  // Reads the stored balance column rather than summing the ledger, so the tests check the two
  // separately. count() returns the value the query selects, not a number of rows.
  std::int64_t balance(std::int64_t account) {
    return count("SELECT balance FROM financial_accounts WHERE id = " + std::to_string(account));
  }
  std::int64_t cash() { return count("SELECT id FROM financial_accounts WHERE is_default = 1"); }
  // "amount|description|method|ledger amount" of each payment, by id.
  std::vector<std::string> payments_of(std::int64_t document) {
    auto g = t.db();
    // SUM over no rows is NULL, which COALESCE turns into 'none', so a payment without a ledger
    // entry differs from one whose entries add up to 0. Summing also exposes a doubled entry: 800
    // posted twice would read 1600. The source_type test is needed because source_id may repeat
    // between kinds of source.
    auto s = g->prepare(
        "SELECT p.payment_amount || '|' || p.description || '|' || p.payment_method || '|' || "
        "COALESCE((SELECT SUM(amount) FROM account_ledger_entries l WHERE l.source_type = 'document_payment' AND "
        "l.source_id = p.id), 'none') FROM document_payments p WHERE p.document_id = ?1 ORDER BY p.id");
    s.bind(1, document);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
  std::int64_t bank = 0;
};

// The cases share one database and balances carry over from one to the next, so the test compares
// differences. After full-sale the cash account has gained 1,000,000; full-purchase then has to
// move it by -500,000, whatever it held.
TEST_F(IssueMoney, APaymentAtIssueIsRecordedAndSettled) {
  struct Case {
    std::string_view name;
    std::string_view type;
    std::int64_t total;
    json settlement;
    std::vector<std::string> payments;
    // The moved amounts are signed, positive for money coming in, while paid has no direction: the
    // purchase moves -500,000 and still counts as 500,000 paid.
    std::int64_t cash_moved, bank_moved, paid;
    std::string_view status;
    // Follows what is left to pay, not the method used: the return paid by card expects "cash",
    // and the partial sale with 700,000 open expects "credit".
    std::string_view payment_type;
  };
  // The mode chooses the description, not the amount: partial-of-everything pays the full 1000 and
  // still carries the initial text.
  const std::string full = std::string(pt::full_at_issue), initial = std::string(pt::initial_at_issue);
  const Case cases[] = {
      {"full-sale",
       "sale",
       1000000,
       {{"mode", "full"}},
       {"1000000|" + full + "|cash|1000000"},
       1000000,
       0,
       1000000,
       "paid",
       "cash"},
      {"no-settlement-is-unpaid", "sale", 1000000, nullptr, {}, 0, 0, 0, "unpaid", "credit"},
      {"full-purchase-goes-out",
       "purchase",
       500000,
       {{"mode", "full"}},
       {"500000|" + full + "|cash|-500000"},
       -500000,
       0,
       500000,
       "paid",
       "cash"},
      {"full-sale-return-goes-out",
       "return_sale",
       700,
       {{"mode", "full"}, {"payment_method", "کارت به کارت"}},
       {"700|" + full + "|card|-700"},
       -700,
       0,
       700,
       "paid",
       "cash"},
      {"partial",
       "sale",
       1000000,
       {{"mode", "partial"}, {"initial_paid_amount", 300000}},
       {"300000|" + initial + "|cash|300000"},
       300000,
       0,
       300000,
       "partial",
       "credit"},
      {"partial-of-everything",
       "sale",
       1000,
       {{"mode", "partial"}, {"initial_paid_amount", 1000}},
       {"1000|" + initial + "|cash|1000"},
       1000,
       0,
       1000,
       "paid",
       "cash"},
      {"to-a-chosen-account",
       "sale",
       800,
       {{"mode", "full"}, {"payment_method", "واریز بانکی"}, {"account_id", 0}},
       {"800|" + full + "|transfer|800"},
       0,
       800,
       800,
       "paid",
       "cash"},
      // A cheque method without a cheque number records the payment alone, no money moved.
      {"cheque-without-number",
       "sale",
       900,
       {{"mode", "full"}, {"payment_method", "چک"}, {"cheque_date", "2024-03-01"}},
       {"900|" + full + "|cheque|none"},
       0,
       0,
       900,
       "paid",
       "cash"},
      {"nothing-payable", "sale", 0, {{"mode", "full"}}, {}, 0, 0, 0, "paid", "cash"},
  };
  for (const auto& c : cases) {
    json s = c.settlement;
    // The 0 in the table just marks a case that names an account; the real id replaces it here.
    // The settlement may be null, hence the is_object() test first.
    if (s.is_object() && s.contains("account_id")) s["account_id"] = bank;
    json d = doc(std::string(c.type), {{"settlement", s}, {"payable_amount", c.total}});
    std::int64_t before_cash = balance(cash()), before_bank = balance(bank);
    json saved = t.ok("create_document", {{"document", d}, {"items", json::array({line(svc, 1, c.total)})}});
    std::int64_t id = saved["id"];
    EXPECT_EQ(payments_of(id), c.payments) << c.name;
    EXPECT_EQ(balance(cash()) - before_cash, c.cash_moved) << c.name;
    EXPECT_EQ(balance(bank) - before_bank, c.bank_moved) << c.name;
    // The reply is the document as saved, settlement included.
    EXPECT_EQ(saved["document"]["paid_amount"], c.paid) << c.name;
    EXPECT_EQ(saved["document"]["remaining_amount"], c.total - c.paid) << c.name;
    EXPECT_EQ(saved["document"]["payment_status"], c.status) << c.name;
    EXPECT_EQ(saved["document"]["payment_type"], c.payment_type) << c.name;
    // The list reads the row again, so a reply put together before the payment was settled would
    // differ from it.
    EXPECT_EQ(listed(id), saved["document"]) << c.name;
  }
  // Counts cannot be negative, so a sum of 0 proves both cheque tables empty after all the cases,
  // including the one that gave a cheque date without a number.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheques_received") + count("SELECT COUNT(*) FROM cheques_issued"), 0);
}

TEST_F(IssueMoney, AnInstallmentSaleAtIssueRecordsItsDownPayment) {
  PinnedDay today("2024-01-15");
  json p = plan(2000000, 24, 12, "2024-01-31");
  json saved = t.ok("create_document",
                    {{"document", doc("sale", {{"payable_amount", 10000000},
                                               {"settlement", {{"mode", "installment"}, {"installment_plan", p}}}})},
                     {"items", json::array({line(svc, 1, 10000000)})}});
  std::int64_t id = saved["id"];
  // The 2,000,000 down payment leaves 8,000,000, and 24 percent of that is 1,920,000 profit. The
  // saved payable amount is therefore 10,000,000 + 1,920,000, although the command was sent
  // 10,000,000.
  EXPECT_EQ(saved["document"]["payable_amount"], 11920000);
  EXPECT_EQ(saved["document"]["paid_amount"], 2000000);
  EXPECT_EQ(saved["document"]["remaining_amount"], 9920000);
  EXPECT_EQ(saved["document"]["payment_status"], "partial");
  EXPECT_EQ(saved["document"]["payment_type"], "credit");
  EXPECT_EQ(saved["document"]["installment_count"], 12);
  EXPECT_EQ(payments_of(id), (std::vector<std::string>{"2000000|" + std::string(pt::down_payment) + "|cash|2000000"}));
  EXPECT_EQ(balance(cash()), 2000000);
  json plan_now = t.ok("get_installment_sale_by_document", {{"documentId", id}});
  EXPECT_EQ(plan_now["sale"]["total_with_profit"], 9920000);
  // 9,920,000 / 12 is about 826,667, cut to 826,000 for the first eleven; the last takes the rest,
  // 9,920,000 - 11 * 826,000 = 834,000.
  EXPECT_EQ(plan_now["installments"][11]["amount"], 834000);
}

class Repricing : public IssueMoney {
 protected:
  void SetUp() override {
    IssueMoney::SetUp();
    // The day is pinned before the sale and the plan are made, so both are created under it. The
    // optional lets SetUp construct it while the fixture keeps it for the whole test.
    today.emplace("2024-01-15");
    id = sale(10000000);
    made = make_plan(id, plan(2000000, 24, 12, "2024-01-31"));
  }
  json items(std::int64_t total) { return json::array({line(svc, 1, total)}); }
  // Ids are compared because a needless rebuild of the plan would give the same amounts and dates
  // and go unnoticed.
  std::vector<std::int64_t> installment_ids() {
    std::vector<std::int64_t> out;
    const json plan = t.ok("get_installment_sale_by_document", {{"documentId", id}});
    for (const auto& i : plan["installments"]) out.push_back(i["id"]);
    return out;
  }
  std::optional<PinnedDay> today;
  std::int64_t id = 0;
  json made;
};

TEST_F(Repricing, AnEditThatKeepsTheTotalKeepsThePlan) {
  auto ids = installment_ids();
  json d = update(id, doc("sale", {{"description", "ویرایش"}}), items(10000000))["document"];
  EXPECT_EQ(installment_ids(), ids);
  EXPECT_EQ(d["payable_amount"], 11920000);
  EXPECT_EQ(d["paid_amount"], 2000000);
  EXPECT_EQ(d["payment_type"], "credit");
}

TEST_F(Repricing, ANewTotalRePlansTheInstallmentsAndKeepsTheDownPayment) {
  json d = update(id, doc("sale"), items(12000000))["document"];
  json p = t.ok("get_installment_sale_by_document", {{"documentId", id}});
  EXPECT_EQ(p["sale"]["total_amount"], 12000000);
  // Despite its name this is the whole part left after the down payment, 12,000,000 - 2,000,000,
  // not the size of one installment. The profit below is 24 percent of it.
  EXPECT_EQ(p["sale"]["installment_amount"], 10000000);
  EXPECT_EQ(p["sale"]["profit_amount"], 2400000);
  EXPECT_EQ(p["sale"]["total_with_profit"], 12400000);
  EXPECT_EQ(p["sale"]["remaining_amount"], 12400000);
  EXPECT_EQ(p["sale"]["created_at"], made["sale"]["created_at"]);
  ASSERT_EQ(p["installments"].size(), 12u);
  EXPECT_EQ(p["installments"][0]["amount"], 1033000);
  EXPECT_EQ(p["installments"][11]["amount"], 12400000 - 11 * 1033000);
  // A month after January 31 falls on the last day of the shorter month, the 29th in a leap year.
  EXPECT_EQ(p["installments"][1]["due_date"], "2024-02-29");
  EXPECT_EQ(d["payable_amount"], 14400000);
  EXPECT_EQ(d["paid_amount"], 2000000);
  EXPECT_EQ(payments_of(id), (std::vector<std::string>{"2000000|" + std::string(pt::down_payment) + "|cash|2000000"}));
}

// The cases also fix the order of the checks: paid installments first, then the down payment, then
// the stored start date. The first document breaks several rules at once, and the expected text
// shows which one answers.
TEST_F(Repricing, RefusedEditsKeepEverything) {
  pay(made["installments"][0]["id"], 1);
  exec("UPDATE installment_sales SET start_date = 'x' WHERE document_id = " + std::to_string(id));
  std::int64_t bad_start = sale(5000);
  // No down payment, no profit and nothing paid, so the start date is the one thing left to refuse
  // this edit.
  make_plan(bad_start, plan(0, 0, 2, "2024-01-31"));
  exec("UPDATE installment_sales SET start_date = ' ' WHERE document_id = " + std::to_string(bad_start));
  // Taken after the direct changes to the tables, so it holds the damaged dates too.
  const std::string before = state();
  struct Case {
    std::string_view name;
    std::int64_t document;
    std::int64_t total;
    std::string text;
  };
  const Case cases[] = {
      {"a-paid-installment", id, 12000000, std::string(installments::texts::reprice_has_payments)},
      {"down-payment-or-less", id, 2000000, std::string(installments::texts::reprice_has_payments)},
      {"stored-start-not-a-day", bad_start, 6000, std::string(installments::texts::stored_start_date_invalid)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails("update_document", {{"id", c.document},
                                          {"document", doc("sale", {{"payable_amount", c.total}})},
                                          {"items", items(c.total)}}),
              c.text)
        << c.name;
    EXPECT_EQ(state(), before) << c.name;
  }
  t.ok("cancel_installment_payment", {{"installmentId", made["installments"][0]["id"]}});
  // With the payment cancelled, the down payment check answers, even though the start date is
  // still 'x'. A total equal to the down payment is refused as well, since nothing would be left
  // to divide.
  EXPECT_EQ(t.fails("update_document",
                    {{"id", id}, {"document", doc("sale", {{"payable_amount", 2000000}})}, {"items", items(2000000)}}),
            installments::texts::reprice_below_down_payment);
}

// Saving an installment document with paid installments settles against the
// total with profit: against the invoice's own total the down payment would be
// cut by what the installments paid beyond it.
TEST_F(Repricing, PaidInstallmentsSurviveAnEditOfTheDocument) {
  // Ten installments are needed to pass the invoice's own total: nine would give 2,000,000 + 9 *
  // 826,000 = 9,434,000, ten give 10,260,000. The two left open hold 826,000 + 834,000 =
  // 1,660,000, the remaining amount expected below.
  for (int k = 0; k < 10; ++k) pay(made["installments"][k]["id"], made["installments"][k]["amount"]);
  const std::int64_t paid = 2000000 + 10 * 826000;  // beyond the invoice's own 10,000,000
  const auto payments_before = payments_of(id);
  json d = update(id, doc("sale", {{"description", "ویرایش"}}), items(10000000))["document"];
  EXPECT_EQ(payments_of(id), payments_before);
  EXPECT_EQ(balance(cash()), paid);
  EXPECT_EQ(d["paid_amount"], paid);
  EXPECT_EQ(d["payable_amount"], 11920000);
  EXPECT_EQ(d["remaining_amount"], 11920000 - paid);
}

}  // namespace
}  // namespace orv::test
