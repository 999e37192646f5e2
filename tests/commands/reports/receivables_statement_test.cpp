// The reading side of the money between the business and its parties, over
// one small book of two parties with every kind of row, every figure worked
// out by hand (today is 2024-06-30 UTC):
//
// Contact A: sales S1 1000 (paid 400 in cash), S2 800 (500 of it paid by
// receipt M1), draft D1 200, S3 1200 on two installments of 600 (the first
// paid), a cancelled sale C1 150 (paid), purchase P1 300 and customer return
// R1 100, a pre-invoice PF 9999 with a cheque payment of 100. Receipt M1 1000:
// 500 to S2, 300 to the paid claim Q3, 200 left. Payment out M2 400 whose
// whole amount became the auto-credit row M3. A cancelled receipt of 5000. A
// lent claim Q1 1000 with one repayment of 600, a cancelled claim. Received
// cheques: 700 pending, 300 transferred.
//
// Contact B: purchase P2 2000 (500 paid), a document X1 of 50 with blank type
// and kind. A borrowed debt Q2 950 of which payment out M5 (by cheque I4)
// settled 700. Received cheque 250 bounced; issued cheques 800 issued, a
// blank leaf, 60 "paid" on P2, and I4 700 held by M5.
//
// A claim of 120 without any contact, and contact Dn with only a pre-invoice.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <tuple>

#include "commands/contacts/contact_ledger.h"
#include "commands/contacts/contact_summaries.h"
#include "commands/money/money_rows.h"
#include "commands/reports/receivables.h"
#include "core/clock.h"
#include "records/write.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

using test::utc;

using test::money::Cheque;
using test::money::Debt;
using test::money::Doc;
using test::money::Manual;
using test::money::Pay;

// The ids of the rows MoneyBook writes, named as in the description of the book above. They have
// no starting values and are set only in that fixture's constructor. Rows without a field, such as
// the cancelled receipt of 5000 and the cancelled claim, are there to be left out of the results.
struct Book {
  std::int64_t k, a, b, c, dn;
  std::int64_t s1, s2, d1, p1, r1, s3, c1, pf, p2, x1;
  std::int64_t dp1, dp2, dp3, dp4, dp6;
  std::int64_t m1, m2, m3, m5;
  std::int64_t q1, q2, q3, q5, q1_repayment;
  std::int64_t i1, i2;
  std::int64_t cr1, cr2, cr3, ci1, ci3, ci4;
};

// Builds the whole book before each test, so a test may change rows freely without touching
// another's figures. Nearly every expected number below is a sum over these rows: a changed
// amount, date or status here has to be carried through the lists, the summary, the balances and
// the statement order.
class MoneyBook : public ::testing::Test {
 protected:
  MoneyBook() {
    clock::set_for_tests(utc(2024, 6, 30, 12));
    test::sign_in_admin(t);
    auto g = t.db();
    test::money::MoneyRows w(g.conn());
    Book& x = book;
    x.k = w.account("صندوق اصلی");
    x.a = w.contact("آرش");
    x.b = w.contact("بهار");
    x.c = w.contact("کاوه");
    x.dn = w.contact("دنیا");

    // Due 2024-05-31, exactly 30 days before the pinned day, which puts it on the last day of the
    // 1-30 bucket. Its paid 400 must match the payment dp1 below.
    x.s1 = w.document({.contact = x.a,
                       .date = "2024-05-01",
                       .due_date = "2024-05-31",
                       .payable = 1000,
                       .paid = 400,
                       .payment_status = "partial",
                       .invoice_number = "S-1"});
    // Due on the pinned day itself, so it is current and not overdue. Its 500 paid come from the
    // receipt M1 by way of dp3.
    x.s2 = w.document({.contact = x.a,
                       .date = "2024-06-01",
                       .due_date = "2024-06-30",
                       .payable = 800,
                       .paid = 500,
                       .payment_status = "partial",
                       .invoice_number = "S-2"});
    // Has no invoice number, so the statement has to name it by its id.
    x.d1 =
        w.document({.contact = x.a, .status = "draft", .date = "2024-04-01", .due_date = "2024-04-15", .payable = 200});
    x.p1 = w.document({.contact = x.a,
                       .document_type = "purchase",
                       .type = "purchase",
                       .date = "2024-05-10",
                       .due_date = "2024-06-10",
                       .payable = 300,
                       .invoice_number = "P-1"});
    x.r1 = w.document({.contact = x.a,
                       .document_type = "return_sale",
                       .type = "return_sale",
                       .date = "2024-06-05",
                       .payable = 100,
                       .invoice_number = "R-1"});
    // The document itself has no due date; only its installments do. That is why the receivables
    // show it first and as current, although an installment due in April is still unpaid.
    x.s3 = w.document({.contact = x.a,
                       .date = "2024-02-01",
                       .payable = 1200,
                       .paid = 600,
                       .payment_status = "partial",
                       .invoice_number = "S-3"});
    // Cancelled, yet with 150 really paid on it. The document must count for nothing while the
    // payment still counts as received.
    x.c1 = w.document({.contact = x.a,
                       .status = "cancelled",
                       .date = "2024-06-25",
                       .payable = 150,
                       .paid = 150,
                       .payment_status = "paid",
                       .invoice_number = "C-1"});
    // The amount is far larger than the others, so a pre-invoice counted by mistake would stand
    // out in any total.
    x.pf = w.document({.contact = x.a,
                       .invoice_kind = "proforma",
                       .date = "2024-06-02",
                       .due_date = "2024-06-02",
                       .payable = 9999,
                       .invoice_number = "PF-1"});
    x.p2 = w.document({.contact = x.b,
                       .document_type = "purchase",
                       .type = "purchase",
                       .date = "2024-01-15",
                       .due_date = "2024-03-01",
                       .payable = 2000,
                       .paid = 500,
                       .payment_status = "partial",
                       .invoice_number = "P-2"});
    // With blank type and kind, this document is read as a sale by the receivables and as a
    // purchase by the payables, so it takes part on both sides.
    x.x1 = w.document({.contact = x.b,
                       .document_type = "",
                       .type = " ",
                       .invoice_kind = std::nullopt,
                       .date = "2024-06-20",
                       .due_date = "2024-06-29",
                       .payable = 50,
                       .invoice_number = "X-1"});
    // This contact has nothing but a pre-invoice and must therefore be missing from the contact
    // summaries.
    w.document({.contact = x.dn, .invoice_kind = "proforma", .date = "2024-06-03", .payable = 700});

    // The 1000 splits into 500 for S2 (dp3), 300 for the claim Q3 (the settlement below) and the
    // 200 left here. Changing one of the three means changing another.
    x.m1 = w.manual({.contact = x.a, .amount = 1000, .remaining = 200, .date = "2024-06-10", .account = x.k});
    x.m2 = w.manual({.contact = x.a,
                     .type = "pay_to_customer",
                     .amount = 400,
                     .remaining = 0,
                     .date = "2024-06-15",
                     .status = "settled",
                     .account = x.k});
    // The batch points to M2, which ties the two rows together. While M2 stands, the statement
    // shows this 400 as part of M2's row; counting both would double the money.
    x.m3 = w.manual({.contact = x.a,
                     .amount = 400,
                     .remaining = 400,
                     .date = "2024-06-15",
                     .description = "پرداخت به مشتری",
                     .auto_credit = true,
                     .batch = x.m2});
    w.manual({.contact = x.a, .amount = 5000, .remaining = 0, .date = "2024-06-01", .status = "cancelled"});
    // The whole 700 goes to the debt Q2 by the settlement below, and the cheque I4 names this
    // payment as its holder.
    x.m5 = w.manual({.contact = x.b,
                     .type = "pay_to_customer",
                     .amount = 700,
                     .remaining = 0,
                     .date = "2024-06-12",
                     .method = "cheque",
                     .status = "settled"});

    x.dp1 = w.payment({.document = x.s1, .amount = 400, .date = "2024-05-05", .account = x.k});
    x.dp2 = w.payment({.document = x.p2,
                       .amount = 500,
                       .date = "2024-02-01",
                       .method = "transfer",
                       .description = "پیش پرداخت خرید",
                       .account = x.k});
    // The link to M1 means this money came in with that receipt. It must not count a second time,
    // so the statement lists it among M1's allocations and not as a row of its own.
    x.dp3 = w.payment({.document = x.s2,
                       .amount = 500,
                       .date = "2024-06-10",
                       .description = "دریافت دستی — فاکتور S-2",
                       .manual_payment = x.m1});
    // The figures must agree with S3 and with the two installments: 1200 in all, 600 paid by the
    // first and 600 open on the second.
    std::int64_t sale = w.installment_sale(x.s3, 1200, 600, 2);
    x.i1 = w.installment(sale, x.s3, 1, "2024-03-01", 600, 600);
    x.i2 = w.installment(sale, x.s3, 2, "2024-04-01", 600, 0);
    x.dp4 = w.payment({.document = x.s3, .amount = 600, .date = "2024-03-01", .installment = x.i1, .account = x.k});
    // Money paid on a pre-invoice: neither the statement nor the balance of A may show this 100.
    w.payment({.document = x.pf, .amount = 100, .date = "2024-06-02", .method = "cheque"});
    x.dp6 = w.payment({.document = x.c1, .amount = 150, .date = "2024-06-25", .account = x.k});

    x.q1 = w.debt({.contact = x.a,
                   .contact_name = "آرش",
                   .amount = 1000,
                   .remaining = 400,
                   .issue_date = "2024-05-01",
                   .due_date = "2024-06-20"});
    w.debt_entry(x.q1, ledger::source::manual_debt_opening, ledger::out, x.k, 1000, "2024-05-01");
    // The opening cash box must hold what was lent.
    ledger::add_account_ledger_entry(g.conn(), {.account_id = x.k,
                                                .entry_date = "2024-01-01",
                                                .amount = 5000,
                                                .direction = ledger::in,
                                                .source_type = ledger::source::opening,
                                                .source_id = std::nullopt,
                                                .counterparty_account_id = std::nullopt,
                                                .description = std::nullopt})
        .take();
    // Of the 1000 lent, this repayment leaves the 400 stored on Q1.
    x.q1_repayment = w.debt_entry(x.q1, ledger::source::manual_debt_payment, ledger::in, x.k, 600, "2024-06-01");
    // The 950 less the 700 settled by M5 leaves 250. It has no due date, so it is never overdue.
    x.q2 = w.debt({.contact = x.b,
                   .contact_name = "بهار",
                   .type = "payable",
                   .amount = 950,
                   .remaining = 250,
                   .issue_date = "2024-04-01",
                   .description = "وام کوتاه مدت"});
    // Settled by M1 and not by a repayment in the account ledger, so the statement shows the claim
    // itself but no repayment row for it.
    x.q3 = w.debt({.contact = x.a,
                   .amount = 300,
                   .remaining = 0,
                   .issue_date = "2024-05-20",
                   .due_date = "2024-05-25",
                   .status = "paid"});
    w.debt({.contact = x.a, .amount = 999, .remaining = 999, .status = "cancelled"});
    // Has a name but no contact, so it shows in the receivables with a null contact_id and in no
    // contact's statement.
    x.q5 = w.debt({.contact_name = "همسایه", .amount = 120, .remaining = 120, .due_date = "2024-06-29"});
    w.settlement(x.m1, "manual_debt", x.q3, 300);
    w.settlement(x.m5, "manual_debt", x.q2, 700);

    x.cr1 = w.cheque_received({.contact = x.a,
                               .number = "R-100",
                               .bank = "ملت",
                               .amount = 700,
                               .due_date = "2024-07-15",
                               .status = "pending"});
    x.cr2 = w.cheque_received({.contact = x.a,
                               .number = "R-101",
                               .bank = "سپه",
                               .amount = 300,
                               .due_date = "2024-06-20",
                               .status = "transferred"});
    x.cr3 = w.cheque_received({.contact = x.b,
                               .number = "R-102",
                               .bank = "ملی",
                               .amount = 250,
                               .issue_date = "2024-03-01",
                               .due_date = "2024-04-01",
                               .status = "bounced"});
    // Due 31 days before the pinned day, the first day of the 31-60 bucket.
    x.ci1 = w.cheque_issued({.contact = x.b,
                             .number = "I-200",
                             .bank = "تجارت",
                             .amount = 800,
                             .due_date = "2024-05-30",
                             .status = "issued"});
    w.cheque_issued({.contact = x.b, .number = "I-201", .amount = 0, .due_date = "2024-08-01", .status = "unused"});
    // Tied to the document P2 but to no payment, so the statement shows it as unapplied even
    // though its status is paid.
    x.ci3 = w.cheque_issued({.contact = x.b,
                             .number = "I-202",
                             .amount = 60,
                             .due_date = "2024-01-01",
                             .status = "paid",
                             .document = x.p2,
                             .document_number = "P-2"});
    // The link to M5 is what takes this cheque out of the statement: M5's row carries its number
    // for as long as M5 is not cancelled.
    x.ci4 = w.cheque_issued({.contact = x.b,
                             .number = "I-203",
                             .amount = 700,
                             .due_date = "2024-07-20",
                             .status = "issued",
                             .manual_payment = x.m5});
  }
  ~MoneyBook() override { clock::set_for_tests(std::nullopt); }

  test::TestApp t;
  Book book;
};

// [source_type, id, total, paid, remaining, days, bucket] of each line.
using Line = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::string>;
// Turns each line into a tuple, so that a whole list is compared at once, order included, and a
// failure prints plain values. A missing or wrongly typed field throws during conversion and does
// not pass as zero.
std::vector<Line> lines_of(const json& list) {
  std::vector<Line> out;
  for (const auto& l : list)
    out.emplace_back(l["source_type"], l["id"], l["total_amount"], l["paid_amount"], l["remaining_amount"],
                     l["days_overdue"], l["aging_bucket"]);
  return out;
}

// The order is part of what is checked: invoices, then cheques, then manual claims, each group by
// due date. What is set off shows up as paid: S3 has 600 of 1200 paid, and the 400 taken from the
// other side make that 1000, leaving 200. For cheques the invoice_number field holds the cheque's
// number.
TEST_F(MoneyBook, ReceivablesSetOffTheOtherSideAndAgeEachLine) {
  const Book& x = book;
  // A's open purchase and return (400) are taken off S3 (due first: no due
  // date sorts first); B's open purchase (1500) covers X1, read as a sale.
  // The proforma, the draft, the paid sale and the transferred cheque are
  // not listed.
  std::vector<Line> want{
      {"invoice", x.s3, 1200, 1000, 200, 0, "current"}, {"invoice", x.s1, 1000, 400, 600, 30, "1-30"},
      {"invoice", x.s2, 800, 500, 300, 0, "current"},   {"cheque", x.cr3, 250, 0, 250, 90, "61-90"},
      {"cheque", x.cr1, 700, 0, 700, 0, "current"},     {"manual", x.q1, 1000, 600, 400, 10, "1-30"},
      {"manual", x.q5, 120, 0, 120, 1, "1-30"},
  };
  json list = t.ok("get_receivables");
  EXPECT_EQ(lines_of(list), want);
  EXPECT_EQ(list[3]["description"], "چک دریافتی - بانک: ملی");
  EXPECT_EQ(list[3]["invoice_number"], "R-102");
  EXPECT_EQ(list[3]["payment_status"], "bounced");
  EXPECT_EQ(list[5]["contact_name"], "آرش");
  EXPECT_TRUE(list[6]["contact_id"].is_null());
  EXPECT_EQ(list[0]["contact_name"], "آرش");
  EXPECT_EQ(list[0]["document_id"], x.s3);
}

// P2 shows 550 paid, its own 500 and the 50 of X1, and is 121 days late counting from 2024-03-01.
// The cheques are sorted by due date whatever their status, so the old paid one of January comes
// first among them and is still current.
TEST_F(MoneyBook, PayablesReadTheBlankDocumentAsAPurchaseAndLeaveBlankLeavesOut) {
  const Book& x = book;
  // A's open sales (1500) cover its return and purchase; X1 (as a sale, 50)
  // is taken off P2, and X1 itself stays as a purchase. The blank cheque leaf
  // is left out; the "paid" cheque is current however old.
  std::vector<Line> want{
      {"invoice", x.p2, 2000, 550, 1450, 121, "90+"}, {"invoice", x.x1, 50, 0, 50, 1, "1-30"},
      {"cheque", x.ci3, 60, 0, 60, 0, "current"},     {"cheque", x.ci1, 800, 0, 800, 31, "31-60"},
      {"cheque", x.ci4, 700, 0, 700, 0, "current"},   {"manual", x.q2, 950, 700, 250, 0, "current"},
  };
  json list = t.ok("get_payables");
  EXPECT_EQ(lines_of(list), want);
  EXPECT_EQ(list[3]["description"], "چک پرداختی - بانک: تجارت");
  EXPECT_EQ(list[3]["contact_name"], "طرف");
  EXPECT_EQ(list[5]["description"], "وام کوتاه مدت");
}

// The receivables add up as 200 + 600 + 300 + 250 + 700 + 400 + 120 = 2570, of which 600, 250, 400
// and 120 are overdue. The payables give 1450 + 50 + 60 + 800 + 700 + 250 = 3310, of which 1450,
// 50 and 800 are overdue. Invoices have no count of their own, so the cheque and manual counts add
// up to less than the whole.
TEST_F(MoneyBook, SummaryAddsUpBothListsOnBothPaths) {
  json want = {{"total_receivables", 2570},     {"total_payables", 3310},      {"overdue_receivables", 1370},
               {"overdue_payables", 2300},      {"current_receivables", 1200}, {"current_payables", 1010},
               {"receivables_count", 7},        {"payables_count", 6},         {"overdue_receivables_count", 4},
               {"overdue_payables_count", 3},   {"cheques_received_count", 2}, {"cheques_issued_count", 3},
               {"manual_receivables_count", 2}, {"manual_payables_count", 1}};
  auto r = t.call("get_receivables_summary");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(json::parse(r.text), want);
  // Comparing parsed objects says nothing about the order of their keys, so the raw text is
  // checked as well. Searching backwards from position 0 can only match at the start.
  EXPECT_EQ(r.text.rfind("{\"total_receivables\":2570,", 0), 0u) << r.text;  // the page gets declared order
  // The array of two numbers is no input the command needs; it must be passed over without
  // changing the reply.
  auto remote = test::remote(t.app, "get_receivables_summary", json::array({1, 2}));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value(), want);
}

// A draft or a cancelled document owes nothing, on either side: it is no
// line of its own, it sets nothing off against the other side and it adds
// nothing to what a contact owes.
TEST(Receivables, DraftAndCancelledDocumentsOweNothing) {
  clock::set_for_tests(utc(2024, 6, 30, 12));
  test::TestApp t;
  test::sign_in_admin(t);
  std::int64_t sale = 0, contact = 0;
  {
    auto g = t.db();
    test::money::MoneyRows w(g.conn());
    contact = w.contact("سارا");
    sale = w.document({.contact = contact, .payable = 1000, .invoice_number = "S-1"});
    // If this document counted, its 700 would be added to the receivables and its two installments
    // to the installment debt.
    std::int64_t cancelled =
        w.document({.contact = contact, .status = "cancelled", .payable = 700, .invoice_number = "S-2"});
    // Cancelling keeps the installment plan of a sale; its installments are owed by no one.
    w.installment_sale(cancelled, 700, 0, 2);
    // The blanks around the status are deliberate: the padded text has to be read as a draft too.
    w.document({.contact = contact, .status = " draft ", .payable = 600, .invoice_number = "S-3"});
    w.document({.contact = contact,
                .document_type = "purchase",
                .type = "purchase",
                .status = "draft",
                .payable = 400,
                .invoice_number = "P-1"});
    w.document({.contact = contact,
                .document_type = "purchase",
                .type = "purchase",
                .status = "cancelled",
                .payable = 300,
                .invoice_number = "P-2"});
  }
  // Only the one confirmed sale is left, at its full 1000. Had the draft and the cancelled
  // purchase been set off, 700 would have been taken from it and 300 would remain.
  json rec = t.ok("get_receivables");
  ASSERT_EQ(rec.size(), 1u) << rec.dump();
  EXPECT_EQ(rec[0]["id"], sale);
  EXPECT_EQ(rec[0]["remaining_amount"], 1000);
  EXPECT_EQ(t.ok("get_payables"), json::array());
  json s = t.ok("get_receivables_summary");
  EXPECT_EQ(s["total_receivables"], 1000);
  EXPECT_EQ(s["receivables_count"], 1);
  EXPECT_EQ(s["total_payables"], 0);
  auto remote = test::remote(t.app, "get_receivables_summary", json(nullptr));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value()["total_receivables"], 1000);

  // The contact list and the contact's ledger owe what the receivables list:
  // the one confirmed sale, on both paths.
  auto remote_summaries = test::remote(t.app, "get_contact_summaries", json(nullptr));
  ASSERT_TRUE(remote_summaries.ok()) << remote_summaries.error();
  // The same figures are asked of both replies. The document count of 5 includes the drafts and
  // cancelled documents: a document is counted whether or not it owes anything, while the debt
  // comes from the single confirmed sale.
  for (const json& all : {t.ok("get_contact_summaries"), remote_summaries.value()}) {
    json c = all[std::to_string(contact)];
    EXPECT_EQ(c["document_count"], 5);
    EXPECT_EQ(c["debt_total"], 1000);
    EXPECT_EQ(c["net_balance"], 1000);
    EXPECT_EQ(c["installment_debt_total"], 0);
  }
  json ledger = t.ok("get_contact_ledger", {{"contactId", contact}});
  EXPECT_EQ(ledger["net_balance"], 1000);
  EXPECT_EQ(ledger["invoice_debt"], 1000);
  EXPECT_EQ(ledger["total_receivable"], 1000);
  EXPECT_EQ(ledger["total_payable"], 0);
  EXPECT_EQ(ledger["installment_debt"], 0);
  // The statement still lists every document; those that owe nothing are neutral rows.
  std::map<std::string, std::string> flows;
  for (const auto& r : t.ok("get_contact_transactions", {{"contactId", contact}}))
    if (r["source"] == "document") flows[r["title"]] = r["flow"];
  EXPECT_EQ(flows, (std::map<std::string, std::string>{{"فاکتور فروش S-1", "debit"},
                                                       {"فاکتور فروش S-2", "neutral"},
                                                       {"فاکتور فروش S-3", "neutral"},
                                                       {"فاکتور خرید P-1", "neutral"},
                                                       {"فاکتور خرید P-2", "neutral"}}));
  clock::set_for_tests(std::nullopt);
}

// The cases stand on both sides of each border: 30 and 31 days, 60 and 61, 90 and 91. Text that is
// not a plain, existing date counts as no date, and so does a date with a time after it. A paid or
// cashed item does not age, even one due in 2020.
TEST(Aging, BucketsByWholeDaysPastTheUtcDate) {
  using namespace std::chrono;
  // The day as a count from 1970-01-01, here 19904. A due date of 2024-05-31 is day 19874, and the
  // difference is the 30 days of that case.
  const std::int64_t today = sys_days(year(2024) / 6 / 30).time_since_epoch().count();
  struct Case {
    std::string_view name;
    std::optional<std::string> due;
    std::string_view status;
    std::int64_t days;
    std::string_view bucket;
  };
  const Case cases[] = {
      {"today", "2024-06-30", "unpaid", 0, "current"},     {"yesterday", "2024-06-29", "unpaid", 1, "1-30"},
      {"30", "2024-05-31", "unpaid", 30, "1-30"},          {"31", "2024-05-30", "unpaid", 31, "31-60"},
      {"60", "2024-05-01", "unpaid", 60, "31-60"},         {"61", "2024-04-30", "unpaid", 61, "61-90"},
      {"90", "2024-04-01", "unpaid", 90, "61-90"},         {"91", "2024-03-31", "unpaid", 91, "90+"},
      {"future", "2024-07-01", "unpaid", 0, "current"},    {"no date", std::nullopt, "unpaid", 0, "current"},
      {"slashes", "2024/01/01", "unpaid", 0, "current"},   {"time after", "2024-01-01 10:00", "unpaid", 0, "current"},
      {"not a day", "2024-02-30", "unpaid", 0, "current"}, {"paid", "2020-01-01", "paid", 0, "current"},
      {"cashed", "2020-01-01", "cashed", 0, "current"},    {"leap", "2024-02-29", "pending", 122, "90+"},
  };
  for (const auto& c : cases) {
    // The day is handed in, so the result does not depend on the clock and the test need not set
    // it.
    auto [days, bucket] = receivables::aging_bucket(c.due, c.status, today);
    EXPECT_EQ(days, c.days) << c.name;
    EXPECT_EQ(bucket, c.bucket) << c.name;
  }
}

TEST_F(MoneyBook, AgingTakesTheUtcDateNotTheLocalOne) {
  // 2024-06-30 00:30 in Tehran is still 2024-06-29 in UTC: S2, due on the
  // 30th, is not yet due, and X1 (due the 29th) is due today.
  clock::set_for_tests(utc(2024, 6, 29, 21));
  json list = t.ok("get_payables");
  // X1 stands second after P2, as in the full payables list. Counted from the Tehran date it would
  // be one day late.
  EXPECT_EQ(list[1]["id"], book.x1);
  EXPECT_EQ(list[1]["days_overdue"], 0);
}

TEST(Receivables, EmptyBookGivesEmptyListsAndZeros) {
  test::TestApp t;
  test::sign_in_admin(t);
  EXPECT_EQ(t.ok("get_receivables"), json::array());
  EXPECT_EQ(t.ok("get_payables"), json::array());
  json s = t.ok("get_receivables_summary");
  // The size is checked first, since the loop below would pass over an empty object without
  // comparing anything.
  ASSERT_EQ(s.size(), 14u);
  for (const auto& [k, v] : s.items()) EXPECT_EQ(v, 0) << k;
  EXPECT_EQ(t.ok("get_contact_summaries"), json::object());
}

// A's draft D1 (200) and cancelled C1 (150) owe nothing, while the 150 paid
// on C1 was received all the same: A's balance is 1900 - 200 - 150.
TEST_F(MoneyBook, ContactSummariesKeyedByIdWithNetBalanceOfTheStatement) {
  const Book& x = book;
  // The seven documents of A leave out the pre-invoice. purchase_total still includes the draft
  // and the cancelled sale: 1000 + 800 + 1200 + 200 + 150 = 3350. debt_total holds only what is
  // open on S1, S2 and S3: 600 + 300 + 600. The cancelled receipt of 5000 is not in the receipts,
  // and M3 does not add to the payments. Contacts with no rows that count have no entry at all,
  // which comparing the whole object proves.
  json want = {
      {std::to_string(x.a),
       {{"document_count", 7},
        {"purchase_total", 3350},
        {"debt_total", 1500},
        {"manual_receipt_total", 1000},
        {"manual_payment_total", 400},
        {"installment_debt_total", 600},
        {"net_balance", 1550},
        {"has_cheque", true}}},
      {std::to_string(x.b),
       {{"document_count", 2},
        {"purchase_total", 0},
        {"debt_total", 0},
        {"manual_receipt_total", 0},
        {"manual_payment_total", 700},
        {"installment_debt_total", 0},
        {"net_balance", -900},
        {"has_cheque", true}}},
  };
  EXPECT_EQ(t.ok("get_contact_summaries"), want);
  auto remote = test::remote(t.app, "get_contact_summaries", json(nullptr));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value(), want);
}

// Listing the summaries is a reading: S3's installment sale, its document
// and every other row stay as they were, however far their stored paid
// figures lag behind the payments, on both paths.
TEST_F(MoneyBook, ContactSummariesWriteNothing) {
  {
    auto g = t.db();
    // Makes the stored figures of S3 disagree with its payments. A reading that brought them up to
    // date would have something to write here, so the test cannot pass merely for want of a change
    // to make.
    g->run("UPDATE documents SET paid_amount = 0, remaining_amount = 1200, payment_status = 'unpaid' WHERE id = ?1",
           book.s3);
    g->run("UPDATE installment_sales SET updated_at = '2024-01-01 08:00:00' WHERE document_id = ?1", book.s3);
  }
  // The SQLite counter grows with every row inserted, updated or deleted on its connection, so it
  // notices even a write that puts back the same values. The two texts say which row was touched.
  auto state = [&] {
    auto g = t.db();
    return std::make_tuple(sqlite3_total_changes64(g->raw()),
                           g->one_text("SELECT updated_at FROM installment_sales WHERE document_id = ?1", book.s3),
                           g->one_text("SELECT paid_amount || '/' || remaining_amount || '/' || payment_status "
                                       "FROM documents WHERE id = ?1",
                                       book.s3));
  };
  const auto before = state();
  // Makes sure the old time really stands before the readings; otherwise an unchanged value would
  // prove little.
  EXPECT_EQ(std::get<1>(before), "2024-01-01 08:00:00");
  json local = t.ok("get_contact_summaries");
  auto remote = test::remote(t.app, "get_contact_summaries", json(nullptr));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(state(), before);
  // The balance is the statement's all the same: S3's paid instalment counts.
  EXPECT_EQ(local[std::to_string(book.a)]["net_balance"], 1550);
  EXPECT_EQ(remote.value(), local);
}

TEST_F(MoneyBook, ContactBalanceCountsTheStatement) {
  const Book& x = book;
  json a = t.ok("get_contact_ledger", {{"contactId", x.a}});
  EXPECT_EQ(a["contact"]["name"], "آرش");
  a.erase("contact");
  // The net comes out as the sales that count (3000), the claims Q1 and Q3 (1300) and the payment
  // M2 (400), less purchase and return (400), receipt M1 (1000), direct payments (400 + 600 + 150)
  // and the repayment (600): 4700 - 3150 = 1550. total_received is those last three groups, 2750,
  // without the 100 on the pre-invoice. total_sales still includes the draft and the cancelled
  // sale.
  EXPECT_EQ(a, (json{{"total_sales", 3350},
                     {"total_purchases", 400},
                     {"total_received", 2750},
                     {"total_paid", 400},
                     {"invoice_debt", 1550},
                     {"installment_debt", 600},
                     {"manual_balance", 200},
                     {"total_receivable", 1550},
                     {"total_payable", 0},
                     {"net_balance", 1550}}));
  json b = t.ok("get_contact_ledger", {{"contactId", x.b}});
  b.erase("contact");
  // B is owed the purchase of 2000 and the loan of 950. Against that stand X1 with 50, the payment
  // of 500, M5 with 700 and the open cheque I-200 with 800: 2050 - 2950 = -900. The cheque I-203
  // must not be added, since M5 already is that money.
  EXPECT_EQ(b, (json{{"total_sales", 50},
                     {"total_purchases", 2000},
                     {"total_received", 0},
                     {"total_paid", 2000},
                     {"invoice_debt", 0},
                     {"installment_debt", 0},
                     {"manual_balance", 0},
                     {"total_receivable", 0},
                     {"total_payable", 900},
                     {"net_balance", -900}}));
  json c = t.ok("get_contact_ledger", {{"contactId", x.c}});
  c.erase("contact");
  // This contact exists but has no rows, which gives zeros; an id that belongs to nobody is an
  // error.
  for (const auto& [k, v] : c.items()) EXPECT_EQ(v, 0) << k;
  EXPECT_EQ(t.fails("get_contact_ledger", {{"contactId", 9999}}), "شخص یافت نشد");
}

// Unlike the contact summaries, the ledger of a single contact does write: it brings the stored
// figures of an installment sale back in line with what was paid. Both tables are put out of step
// first, and afterwards the document again has 1200 - 600 = 600 left.
TEST_F(MoneyBook, ReadingABalanceResettlesStaleInstallmentDocuments) {
  {
    auto g = t.db();
    g->run("UPDATE documents SET paid_amount = 0, remaining_amount = 1200, payment_status = 'unpaid' WHERE id = ?1",
           book.s3);
    g->run("UPDATE installment_sales SET paid_amount = 0, remaining_amount = 1200 WHERE document_id = ?1", book.s3);
  }
  json a = t.ok("get_contact_ledger", {{"contactId", book.a}});
  EXPECT_EQ(a["installment_debt"], 600);
  auto g = t.db();
  EXPECT_EQ(g->one_text("SELECT payment_status FROM documents WHERE id = ?1", book.s3), "partial");
  EXPECT_EQ(g->one_i64("SELECT remaining_amount FROM documents WHERE id = ?1", book.s3), 600);
}

TEST_F(MoneyBook, StatementIsNewestFirstInTheOrderOfTheKindsOfRow) {
  const Book& x = book;
  auto key = [](std::string_view p, std::int64_t id) { return std::string(p) + std::to_string(id); };
  // Rows that share a date keep a set order: the document C1 comes before its payment, and the
  // payment dp4 before its installment. Installments and cheques stand at their due dates. Missing
  // on purpose are the pre-invoice and its payment, dp3 and M3, which other rows carry, and the
  // cancelled receipt and claim.
  std::vector<std::string> want{key("cheque-recv-", x.cr1), key("doc-", x.c1),    key("pay-", x.dp6),
                                key("cheque-recv-", x.cr2), key("manual-", x.m2), key("manual-", x.m1),
                                key("doc-", x.r1),          key("doc-", x.s2),    key("mdpay-", x.q1_repayment),
                                key("mdebt-", x.q3),        key("doc-", x.p1),    key("pay-", x.dp1),
                                key("doc-", x.s1),          key("mdebt-", x.q1),  key("doc-", x.d1),
                                key("inst-", x.i2),         key("pay-", x.dp4),   key("inst-", x.i1),
                                key("doc-", x.s3)};
  json rows = t.ok("get_contact_transactions", {{"contactId", x.a}});
  std::vector<std::string> got;
  for (const auto& r : rows) got.push_back(r["row_key"]);
  EXPECT_EQ(got, want);

  // Every row carries all 27 keys.
  for (const auto& r : rows) EXPECT_EQ(r.size(), 27u) << r["row_key"];
  // Gives a null value when no row has the key. Reading a field of that gives null again, so a
  // missing row shows as a failed comparison and does not end the test.
  auto row = [&](const std::string& k) {
    for (const auto& r : rows)
      if (r["row_key"] == k) return r;
    return json();
  };
  // The 1000 of the receipt is shown in its three parts: 500 allocated to S2, 300 towards debts
  // and 200 as credit. The status text carries the same 200.
  json m1 = row(key("manual-", x.m1));
  EXPECT_EQ(m1["title"], "دریافت از مشتری");
  EXPECT_EQ(m1["flow"], "credit");
  EXPECT_EQ(m1["amount"], 1000);
  EXPECT_EQ(m1["remaining_amount"], 200);
  EXPECT_EQ(m1["credit_portion"], 200);
  EXPECT_EQ(m1["debt_settled_amount"], 300);
  EXPECT_EQ(m1["status"], "active (مانده: 200)");
  EXPECT_EQ(m1["allocations"], (json::array({{{"document_id", x.s2}, {"invoice_number", "S-2"}, {"amount", 500}}})));
  // The payment out shows the auto-credit its remainder became.
  json m2 = row(key("manual-", x.m2));
  EXPECT_EQ(m2["status"], "settled (مانده: 400)");
  EXPECT_EQ(m2["credit_portion"], 400);
  EXPECT_EQ(m2["flow"], "debit");
  EXPECT_TRUE(m2["allocations"].is_null());
  EXPECT_EQ(row(key("doc-", x.d1))["title"], "فاکتور فروش " + std::to_string(x.d1));
  EXPECT_EQ(row(key("doc-", x.d1))["flow"], "neutral");  // a draft owes nothing
  EXPECT_EQ(row(key("doc-", x.c1))["flow"], "neutral");  // nor does a cancelled sale
  EXPECT_EQ(row(key("pay-", x.dp6))["flow"], "credit");  // but what was paid on it was received
  EXPECT_EQ(row(key("doc-", x.s1))["flow"], "debit");
  EXPECT_EQ(row(key("doc-", x.r1))["title"], "برگشت از فروش R-1");
  EXPECT_EQ(row(key("doc-", x.r1))["flow"], "credit");
  EXPECT_EQ(row(key("pay-", x.dp1))["title"], "دریافت فاکتور فروش S-1");
  EXPECT_EQ(row(key("inst-", x.i2))["title"], "قسط 2 — فاکتور S-3");
  // An unpaid installment counts as a debit and a paid one as a credit.
  EXPECT_EQ(row(key("inst-", x.i2))["flow"], "debit");
  EXPECT_EQ(row(key("inst-", x.i1))["flow"], "credit");
  EXPECT_EQ(row(key("mdpay-", x.q1_repayment))["title"], "وصول طلب");
  EXPECT_EQ(row(key("mdebt-", x.q1))["title"], "سند طلب (قرض دادهشده)");
  // Derived from the claim's amount and remainder: 1000 - 400.
  EXPECT_EQ(row(key("mdebt-", x.q1))["paid_amount"], 600);
  EXPECT_EQ(row(key("cheque-recv-", x.cr1))["flow"], "neutral");
  EXPECT_EQ(row(key("cheque-recv-", x.cr1))["cheque_unapplied"], true);
}

TEST_F(MoneyBook, StatementOfTheSupplierShowsChequesByWhatHoldsThem) {
  const Book& x = book;
  json rows = t.ok("get_contact_transactions", {{"contactId", x.b}});
  std::map<std::string, json> by_key;
  for (const auto& r : rows) by_key[r["row_key"]] = r;
  // The map would swallow a second row with the same key, so equal sizes prove that each row_key
  // occurs once.
  EXPECT_EQ(by_key.size(), rows.size());
  // I4 is held by the live payment out M5: no row of its own, carried on M5's.
  EXPECT_FALSE(by_key.count("cheque-issued-" + std::to_string(x.ci4)));
  json m5 = by_key["manual-" + std::to_string(x.m5)];
  EXPECT_EQ(m5["cheque_id"], x.ci4);
  EXPECT_EQ(m5["cheque_kind"], "issued");
  EXPECT_EQ(m5["cheque_number"], "I-203");
  EXPECT_EQ(m5["debt_settled_amount"], 700);
  EXPECT_TRUE(m5["credit_portion"].is_null());
  json ci1 = by_key["cheque-issued-" + std::to_string(x.ci1)];
  EXPECT_EQ(ci1["flow"], "debit");
  EXPECT_EQ(ci1["title"], "چک پرداختی شماره I-200");
  EXPECT_EQ(ci1["cheque_unapplied"], false);  // no document
  json ci3 = by_key["cheque-issued-" + std::to_string(x.ci3)];
  EXPECT_EQ(ci3["flow"], "neutral");
  EXPECT_EQ(ci3["cheque_unapplied"], true);
  EXPECT_EQ(ci3["invoice_number"], "P-2");
  json cr3 = by_key["cheque-recv-" + std::to_string(x.cr3)];
  EXPECT_EQ(cr3["cheque_unapplied"], false);  // bounced
  // The statement gives the blank document the type sale, as the receivables do.
  EXPECT_EQ(by_key["doc-" + std::to_string(x.x1)]["document_type"], "sale");
  EXPECT_EQ(by_key["pay-" + std::to_string(x.dp2)]["title"], "پیش پرداخت خرید");
  EXPECT_EQ(by_key["pay-" + std::to_string(x.dp2)]["flow"], "debit");
  EXPECT_EQ(by_key["mdebt-" + std::to_string(x.q2)]["title"], "وام کوتاه مدت");
  EXPECT_EQ(by_key["mdebt-" + std::to_string(x.q2)]["amount"], 950);

  // Once M5 is cancelled, I4 is listed by itself.
  {
    auto g = t.db();
    // A cancelled payment no longer holds its cheque, so the cheque has to return as a row of its
    // own or it would vanish from the statement.
    g->run("UPDATE contact_manual_payments SET status = 'cancelled' WHERE id = ?1", x.m5);
  }
  rows = t.ok("get_contact_transactions", {{"contactId", x.b}});
  bool listed = false;
  for (const auto& r : rows) listed = listed || r["row_key"] == "cheque-issued-" + std::to_string(x.ci4);
  EXPECT_TRUE(listed);
}

// A cheque no payment holds is flagged as money still to apply, unless it is
// void: bounced, cancelled or handed back unpaid.
TEST_F(MoneyBook, StatementFlagsOnlyStandingUnheldChequesAsUnapplied) {
  const struct {
    std::string_view status;
    bool received;
    bool unapplied;
  } cases[] = {
      {"pending", true, true},    {"transferred", true, true}, {"returned", true, false},
      {"bounced", true, false},   {"cancelled", true, false},  {"issued", false, true},
      {"returned", false, false}, {"bounced", false, false},   {"cancelled", false, false},
  };
  // The keys are collected in the order of cases, so the index i below finds both the row and what
  // is expected of it.
  std::vector<std::string> keys;
  {
    auto g = t.db();
    test::money::MoneyRows w(g.conn());
    // One purchase serves all issued cheques. The contact had no rows until now, so nothing else
    // mixes into the statement.
    std::int64_t bill = w.document({.contact = book.c,
                                    .document_type = "purchase",
                                    .type = "purchase",
                                    .date = "2024-05-01",
                                    .payable = 900,
                                    .invoice_number = "P-9"});
    for (const auto& c : cases) {
      test::money::Cheque q{.contact = book.c, .amount = 100, .status = std::string(c.status)};
      if (c.received) {
        keys.push_back("cheque-recv-" + std::to_string(w.cheque_received(q)));
      } else {
        q.document = bill;  // an issued cheque counts as unapplied only against a document
        keys.push_back("cheque-issued-" + std::to_string(w.cheque_issued(q)));
      }
    }
  }
  std::map<std::string, json> by_key;
  for (const auto& r : t.ok("get_contact_transactions", {{"contactId", book.c}})) by_key[r["row_key"]] = r;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].received ? "received " : "issued ") + std::string(cases[i].status));
    // Looking up a missing key in the map would create an empty entry, so the row's presence is
    // checked before it is read.
    ASSERT_TRUE(by_key.count(keys[i]));
    EXPECT_EQ(by_key[keys[i]]["cheque_unapplied"], cases[i].unapplied);
  }
}

TEST_F(MoneyBook, AutoCreditOfACancelledPaymentOutStandsAlone) {
  {
    auto g = t.db();
    // With M2 cancelled there is no row left to carry the auto-credit, and M3 has to show itself.
    // Its manual_payment_id still names M2 and not its own id.
    g->run("UPDATE contact_manual_payments SET status = 'cancelled' WHERE id = ?1", book.m2);
  }
  json rows = t.ok("get_contact_transactions", {{"contactId", book.a}});
  json m3;
  for (const auto& r : rows)
    if (r["row_key"] == "manual-" + std::to_string(book.m3)) m3 = r;
  ASSERT_FALSE(m3.is_null());
  EXPECT_EQ(m3["flow"], "debit");
  EXPECT_EQ(m3["is_payment_excess"], true);
  EXPECT_EQ(m3["manual_payment_type"], "pay_to_customer");
  EXPECT_EQ(m3["manual_payment_id"], book.m2);
  EXPECT_EQ(m3["title"], "پرداخت به مشتری");
  // The balance still counts the 400 once: now on the auto-credit row.
  EXPECT_EQ(t.ok("get_contact_ledger", {{"contactId", book.a}})["net_balance"], 1550);
}

TEST_F(MoneyBook, StatementRemoteRepliesTheSameRowsAndReadsContactId) {
  json local = t.ok("get_contact_transactions", {{"contactId", book.a}});
  auto remote = test::remote(t.app, "get_contact_transactions", {{"contact_id", book.a}});
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value(), local);
  // The remote call wants contact_id, while the page sends contactId. The page's spelling must be
  // refused by name; otherwise a caller would not learn which parameter is missing.
  auto bad = test::remote(t.app, "get_contact_transactions", {{"contactId", book.a}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("Invalid param (contact_id): ", 0), 0u) << bad.error();
  // An unknown contact gives an empty statement here, whereas get_contact_ledger fails for the
  // same id.
  EXPECT_EQ(t.ok("get_contact_transactions", {{"contactId", 9999}}), json::array());
}

// The order is the whole date text's, newest first, whatever order each
// kind of row is read in: a debt's repayments come oldest first, and a date
// with a time after it sorts ahead of the bare date even from a later step.
TEST_F(MoneyBook, StatementOrdersByTheWholeDateTextWhateverOrderTheRowsComeIn) {
  // Declared outside the block because the ids are needed after the database handle g is gone.
  std::int64_t who, doc, debt, first, second, cheque;
  {
    auto g = t.db();
    test::money::MoneyRows w(g.conn());
    who = w.contact("ژاله");
    doc = w.document({.contact = who, .date = "2024-03-01", .payable = 100, .invoice_number = "E-1"});
    debt =
        w.debt({.contact = who, .contact_name = "ژاله", .amount = 500, .remaining = 200, .issue_date = "2024-02-01"});
    first = w.debt_entry(debt, ledger::source::manual_debt_payment, ledger::in, book.k, 100, "2024-03-01");
    second = w.debt_entry(debt, ledger::source::manual_debt_payment, ledger::in, book.k, 200, "2024-04-01");
    cheque = w.cheque_received({.contact = who,
                                .number = "R-9",
                                .bank = "ملت",
                                .amount = 50,
                                .due_date = "2024-03-01 09:30",
                                .status = "pending"});
  }
  auto key = [](std::string_view p, std::int64_t id) { return std::string(p) + std::to_string(id); };
  // "2024-03-01" is the beginning of "2024-03-01 09:30" and therefore the smaller text, so newest
  // first puts the cheque ahead of the document. The document and the first repayment share the
  // bare date and keep the order of their kinds. The second repayment was written later but leads,
  // by its April date.
  std::vector<std::string> want{key("mdpay-", second), key("cheque-recv-", cheque), key("doc-", doc),
                                key("mdpay-", first), key("mdebt-", debt)};
  std::vector<std::string> got;
  for (const auto& r : t.ok("get_contact_transactions", {{"contactId", who}})) got.push_back(r["row_key"]);
  EXPECT_EQ(got, want);
}

// The reply is written from the statement's compact rows, not from its
// records: byte for byte it must be the text of the records, in the page's
// key order and in a peer's, texts that need escapes included.
TEST_F(MoneyBook, StatementReplyIsTheTextOfItsRecords) {
  {
    auto g = t.db();
    g->run("UPDATE cheques_received SET description = ?1 WHERE id = ?2", "چک \"ویژه\"\n\\ پشت\u200cنویسی\t", book.cr1);
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the b would belong to the escape and the byte 1 would be lost.
    g->run("UPDATE document_payments SET description = ?1 WHERE id = ?2",
           "a\x01"
           "b",
           book.dp1);
  }
  // Besides the two full statements, this covers a contact without rows, one with only a
  // pre-invoice, and an id nobody has, so the text of an empty list is compared too.
  for (std::int64_t c : {book.a, book.b, book.c, book.dn, std::int64_t{9999}}) {
    SCOPED_TRACE(c);
    std::vector<ContactLedgerRow> rows;
    std::string peer;
    {
      auto g = t.db();
      rows = contact_ledger::build_contact_ledger(g.conn(), c);
      auto list = contact_ledger::get_contact_transactions(g.conn(), c);
      ASSERT_TRUE(list.ok()) << list.error();
      // The two readings come from the same connection within one block, and this one is written
      // with sorted keys, the order a peer gets. The page's text is fetched through the command
      // afterwards and compared in declared order.
      peer = rec::to_json_text(list.value(), rec::KeyOrder::sorted);
    }
    auto page = t.call("get_contact_transactions", {{"contactId", c}});
    ASSERT_TRUE(page.ok) << page.text;
    EXPECT_EQ(page.text, rec::to_json_text(rows, rec::KeyOrder::declared));
    EXPECT_EQ(peer, rec::to_json_text(rows, rec::KeyOrder::sorted));
  }
}

// The net balances of the contact list are counted for all contacts at once;
// they must equal what each contact's own statement gives, over books with
// every odd row the tables allow.
TEST(ContactNetBalances, AgreeWithEachStatementOverRandomBooks) {
  test::TestApp t;
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    auto g = t.db();
    // Settlements, cheques and payments go before the documents, debts and contacts they point to,
    // and the accounts go after their ledger entries. One app serves all 25 books.
    g->exec(
        "DELETE FROM manual_payment_settlements; DELETE FROM cheques_issued; DELETE FROM document_payments; "
        "DELETE FROM contact_manual_payments; DELETE FROM account_ledger_entries; DELETE FROM manual_debts; "
        "DELETE FROM documents; DELETE FROM contacts; DELETE FROM financial_accounts");
    test::money::MoneyRows w(g.conn());
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    // Gives 0 to 500 in hundreds, and about once in eight draws 100 less, so zero and -100 occur
    // as well.
    auto amount = [&] { return static_cast<std::int64_t>(pick(6)) * 100 - (pick(8) == 0 ? 100 : 0); };
    // Months 1 to 6 and days 10 to 18, so the parts always have two digits and the text is a real
    // date.
    auto date = [&] { return "2024-0" + std::to_string(1 + pick(6)) + "-1" + std::to_string(pick(9)); };
    constexpr std::string_view types[] = {"sale", "purchase",  "return_sale", "return_purchase",
                                          "",     " purchase", "other"};
    constexpr std::string_view kinds[] = {"invoice", "proforma", "", " proforma "};
    const std::optional<std::string> doc_statuses[] = {"confirmed", " draft ", "cancelled", std::nullopt, "other"};
    constexpr std::string_view statuses[] = {"active", "settled", "cancelled", "partially cancelled"};
    constexpr std::string_view cheque_statuses[] = {"issued",  " cashed ", "delivered",
                                                    "bounced", "unused",   "cancelled"};
    std::vector<std::int64_t> contacts, docs, payments, debts;
    for (int i = 0; i < 4; ++i) contacts.push_back(w.contact("c" + std::to_string(i)));
    auto contact = [&] { return contacts[static_cast<std::size_t>(pick(4))]; };
    for (int i = 0; i < 12; ++i) {
      std::optional<std::string> status = pick(5) ? std::optional<std::string>("unpaid") : std::nullopt;
      docs.push_back(w.document({.contact = contact(),
                                 .document_type = std::string(types[pick(7)]),
                                 .type = std::string(types[pick(7)]),
                                 .invoice_kind = std::string(kinds[pick(4)]),
                                 .status = doc_statuses[pick(5)],
                                 .date = date(),
                                 .payable = amount(),
                                 .payment_status = status}));
    }
    for (int i = 0; i < 10; ++i) {
      bool auto_credit = pick(3) == 0;
      std::optional<std::int64_t> batch;
      // An auto-credit row can only point to a payment already written. The first one drawn may
      // find none and stays without a batch, which is one of the odd rows wanted here.
      if (auto_credit && !payments.empty())
        batch = payments[static_cast<std::size_t>(pick(static_cast<int>(payments.size())))];
      std::int64_t a = amount();
      payments.push_back(
          w.manual({.contact = contact(),
                    .type = pick(2) ? "receive_from_customer" : "pay_to_customer",
                    .amount = a,
                    .remaining = a - pick(3) * 100,
                    .date = date(),
                    .status = pick(6) ? std::optional<std::string>(std::string(statuses[pick(4)])) : std::nullopt,
                    .auto_credit = auto_credit,
                    .batch = batch}));
    }
    for (int i = 0; i < 14; ++i) {
      std::optional<std::int64_t> mp;
      // Half the document payments belong to a manual payment, drawn without regard to its
      // contact, type or status. The bound of 10 must stay equal to the number of payments written
      // above.
      if (pick(2)) mp = payments[static_cast<std::size_t>(pick(10))];
      w.payment({.document = docs[static_cast<std::size_t>(pick(12))],
                 .amount = amount(),
                 .date = date(),
                 .manual_payment = mp});
    }
    for (int i = 0; i < 5; ++i) {
      std::int64_t a = amount() + 100;
      debts.push_back(w.debt({.contact = contact(),
                              .type = pick(2) ? "payable" : "receivable",
                              .amount = a,
                              .remaining = a - pick(4) * 100,
                              .status = pick(4) ? std::optional<std::string>("active") : "cancelled"}));
    }
    // About one settlement in five names debt 999, which does not exist: at five debts a seed, no
    // more than 125 are ever made. Both ways of counting have to treat such a settlement alike.
    for (int i = 0; i < 6; ++i)
      w.settlement(payments[static_cast<std::size_t>(pick(10))], "manual_debt",
                   pick(5) ? debts[static_cast<std::size_t>(pick(5))] : 999, 100 * (1 + pick(3)));
    std::int64_t k = w.account("k");
    // The account starts with far more than the four entries below can take out, at most 300 each.
    ledger::add_account_ledger_entry(g.conn(), {.account_id = k,
                                                .entry_date = "2024-01-01",
                                                .amount = 100000,
                                                .direction = ledger::in,
                                                .source_type = ledger::source::opening})
        .take();
    for (int i = 0; i < 4; ++i)
      w.debt_entry(debts[static_cast<std::size_t>(pick(5))], ledger::source::manual_debt_payment,
                   pick(2) ? ledger::in : ledger::out, k, 100 * (1 + pick(3)), date());
    for (int i = 0; i < 6; ++i) {
      std::optional<std::int64_t> mp;
      // The holder and the document are drawn independently, so a cheque may have either, both or
      // neither.
      if (pick(3) == 0) mp = payments[static_cast<std::size_t>(pick(10))];
      std::optional<std::int64_t> doc;
      if (pick(3) == 0) doc = docs[static_cast<std::size_t>(pick(12))];
      w.cheque_issued({.contact = contact(),
                       .number = "I" + std::to_string(i),
                       .amount = amount(),
                       .due_date = date(),
                       .status = std::string(cheque_statuses[pick(6)]),
                       .document = doc,
                       .manual_payment = mp});
    }

    // Counted once for all contacts, then compared with the balance worked out from each contact's
    // own rows. The handle stays open throughout, so both read the same book.
    auto net = contact_ledger::contact_net_balances(g.conn());
    for (auto c : contacts) {
      auto rows = contact_ledger::build_contact_ledger(g.conn(), c);
      // A contact for whom nothing counts may be missing from the map; that has to mean a balance
      // of 0.
      std::int64_t grouped = net.count(c) ? net[c] : 0;
      EXPECT_EQ(grouped, contact_ledger::ledger_net_balance(rows).net) << "seed " << seed << " contact " << c;
      // The reply of the same statement is the text of these rows.
      auto list = contact_ledger::get_contact_transactions(g.conn(), c);
      ASSERT_TRUE(list.ok()) << list.error();
      const std::string page = rec::to_json_text(list.value(), rec::KeyOrder::declared);
      EXPECT_EQ(page, rec::to_json_text(rows, rec::KeyOrder::declared)) << "seed " << seed << " contact " << c;
    }
  }
}

TEST(ContactNetBalances, ABrokenDebtFailsWithTheStatementsText) {
  test::TestApp t;
  test::sign_in_admin(t);
  std::int64_t c;
  {
    auto g = t.db();
    test::money::MoneyRows w(g.conn());
    c = w.contact("c");
    w.document({.contact = c, .payable = 100});
    std::int64_t d = w.debt({.contact = c, .amount = 100, .remaining = 100});
    // A debt without a status cannot be read. The grouped count must fail on it too, since passing
    // over the row would give a balance that the contact's own statement refuses to give.
    g->run("UPDATE manual_debts SET status = NULL WHERE id = ?1", d);
  }
  std::string statement = t.fails("get_contact_transactions", {{"contactId", c}});
  EXPECT_NE(statement.find("Invalid column type Null"), std::string::npos) << statement;
  // The same text is expected word for word, so the user sees one message whichever of the two
  // readings meets the broken row.
  EXPECT_EQ(t.fails("get_contact_summaries"), statement);
}

}  // namespace
}  // namespace orv
