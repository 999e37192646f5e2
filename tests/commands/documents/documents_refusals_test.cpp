// Every refusal of the document commands answers its text and changes
// nothing: rows, stock, layers, payments, ledger and settings stay as they were.
#include <gtest/gtest.h>

#include "commands/documents/documents.h"
#include "commands/documents/documents_fixture.h"
#include "commands/documents/installments.h"
#include "commands/money/contact_money.h"
#include "table/command.h"

namespace orv::test {
namespace {

// Two products priced 100 that open with 5 in stock each. The shortage texts and the layer counts
// in these tests are worked out from that 5, so changing it changes the expected texts.
class DocumentRefusals : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    a = add(product("1", 100, 60, 5));
    b = add(product("2", 100, 60, 5));
  }
  std::int64_t a = 0, b = 0;
};

// One refused create. `document` is laid over the base sale, so a case names just the fields that
// make it fail, and `text` must match the whole answer.
struct Refusal {
  std::string_view name;
  json document;  // fields over the base document
  json items;
  std::string text;
};

// Cases that hold two faults fix which check answers first. A null contact wins over empty lines,
// a zero quantity wins over the repeated product after it, and a negative price wins over a
// negative payable amount. Reordering the checks in the command breaks these cases even though
// each document would still be refused.
TEST_F(DocumentRefusals, CreateChecksInTheirOrderAndWritesNothing) {
  namespace tx = documents::texts;
  // This plan is acceptable as it stands, so a case that overrides one field is refused for that
  // field alone.
  json plan = {{"down_payment", 0},
               {"profit_percentage", 0},
               {"number_of_installments", 3},
               {"installment_period", "monthly"},
               {"start_date", "2024-02-01"}};
  // Lays the given fields over a copy of the plan and wraps the result as an installment
  // settlement. With nothing given the plan passes through unchanged, as the purchase case needs.
  auto with_plan = [&](json over) {
    json p = plan;
    for (auto it = over.begin(); it != over.end(); ++it) p[it.key()] = it.value();
    return json{{"mode", "installment"}, {"installment_plan", p}};
  };
  // One unit at 100 is a good line that stock covers, so cases using it get past the line checks
  // and fail on the document, settlement or account.
  const json one = json::array({line(a, 1, 100)});
  // The surplus cases pay 101 against a payable amount of 100, and the 1 left over is what brings
  // in the contact's money and its own refusals. In the shortage case the 2.5 of the first product
  // fits its 5, so the answer names the second product. The spaces around " partial " must not
  // hide the mode, or the negative amount would go unnoticed.
  const Refusal cases[] = {
      {"contact-first", {{"contact_id", nullptr}}, json::array(), std::string(tx::contact_required)},
      {"no-lines", json::object(), json::array(), std::string(tx::lines_required)},
      {"product-twice", json::object(), json::array({line(a, 1, 100), line(b, 1, 1), line(a, 1, 100)}),
       std::string(tx::product_twice)},
      {"line-judged-whole-first", json::object(), json::array({line(a, 0, 100), line(a, 1, 100)}),
       std::string(tx::quantity_not_positive)},
      {"negative-quantity", json::object(), json::array({line(a, -1, 100)}), std::string(tx::quantity_not_positive)},
      {"negative-price", json::object(), json::array({line(a, 1, -1)}), std::string(tx::line_amount_invalid)},
      {"negative-total", json::object(), json::array({line(a, 1, 5, {{"line_total", -1}})}),
       std::string(tx::line_amount_invalid)},
      {"line-before-payable",
       {{"payable_amount", -1}},
       json::array({line(a, 1, -1)}),
       std::string(tx::line_amount_invalid)},
      {"payable", {{"payable_amount", -1}}, one, std::string(tx::payable_invalid)},
      {"partial-negative",
       {{"settlement", {{"mode", " partial "}, {"initial_paid_amount", -1}}}},
       one,
       std::string(tx::paid_negative)},
      {"plan-required", {{"settlement", {{"mode", "installment"}}}}, one, std::string(tx::plan_required)},
      {"plan-on-purchase",
       {{"document_type", "purchase"}, {"settlement", with_plan({})}},
       one,
       std::string(tx::installment_only_for_sales)},
      {"one-installment",
       {{"settlement", with_plan({{"number_of_installments", 1}})}},
       one,
       std::string(tx::too_few_installments)},
      {"blank-start", {{"settlement", with_plan({{"start_date", "  "}})}}, one, std::string(tx::start_date_required)},
      {"down-equals-payable",
       {{"payable_amount", 100}, {"settlement", with_plan({{"down_payment", 100}})}},
       one,
       std::string(tx::down_payment_too_large)},
      {"shortage", json::object(), json::array({line(a, 2.5, 100), line(b, 6, 100)}),
       "موجودی کالای «کالا 2» کافی نیست (موجودی قابل استفاده: 4)"},
      {"unknown-product", json::object(), json::array({line(999, 1, 1)}), "کالا با شناسه 999 یافت نشد"},
      {"unknown-contact", {{"contact_id", 999}}, one, std::string(orv::detail::texts::reference_broken)},
      // Refused inside the transaction, after the row, lines, stock and number were written.
      {"surplus-without-a-payment-date",
       {{"date", "  "}, {"payable_amount", 100}, {"settlement", {{"mode", "partial"}, {"initial_paid_amount", 101}}}},
       one,
       std::string(contact_money::texts::date_required)},
      {"surplus-to-an-unknown-account",
       {{"payable_amount", 100},
        {"settlement", {{"mode", "partial"}, {"initial_paid_amount", 101}, {"account_id", 999}}}},
       one,
       "حساب یافت نشد"},
      {"installment-start-not-a-day",
       {{"payable_amount", 100}, {"settlement", with_plan({{"start_date", "2024-02-30"}})}},
       one,
       std::string(installments::texts::start_date_invalid)},
      {"no-account-for-the-payment",
       {{"payable_amount", 100}, {"settlement", {{"mode", "full"}, {"account_id", 999}}}},
       one,
       "حساب یافت نشد"},
  };
  // This sale also sets the number in the shortage text: 5 opening less 1 sold leaves 4, and the
  // case asks for 6.
  create(doc("sale"), json::array({line(b, 1, 100)}));  // something to keep
  // Taken once, before the loop. Every case is held against this same text, so a row left behind
  // by one case fails there and in the cases after it.
  const std::string before = state();
  for (const auto& c : cases) {
    json d = doc("sale", c.document);
    EXPECT_EQ(t.fails("create_document", {{"document", d}, {"items", c.items}}), c.text) << c.name;
    EXPECT_EQ(state(), before) << c.name;
  }
}

// The stock of 5 is used up exactly: four sales in the list take one unit each and the partial
// sale after the loop takes the fifth. The pre-invoices therefore must not take stock, or a later
// sale would be refused as a shortage.
TEST_F(DocumentRefusals, SettlementsThatCarryNoMoneyAreAccepted) {
  const json one = json::array({line(a, 1, 100)});
  const json accepted[] = {
      {{"settlement", nullptr}},
      {{"settlement", json::object()}, {"payable_amount", 0}},  // full of nothing
      {{"settlement", {{"mode", "partial"}}}},                  // nothing paid yet
      {{"settlement", {{"mode", "partial"}, {"initial_paid_amount", 0}, {"payment_due_days", 30}}}},
      {{"invoice_kind", "proforma"}, {"settlement", {{"mode", "full"}}}},  // a pre-invoice records nothing
  };
  for (const auto& over : accepted) {
    json d = doc("sale", over);
    // Cases without an amount get 100, the price of their single line. The case that gives 0 keeps
    // it, since paying nothing in full is its point.
    if (!d.contains("payable_amount") || d["payable_amount"] == 0)
      d["payable_amount"] = over.contains("payable_amount") ? 0 : 100;
    EXPECT_TRUE(t.call("create_document", {{"document", d}, {"items", one}}).ok) << over.dump();
  }
  // Partial: owed, with the due date the days give; a pre-invoice keeps its own payment type.
  json partial =
      t.ok("create_document",
           {{"document",
             doc("sale", {{"payable_amount", 100},
                          {"settlement", {{"mode", "partial"}, {"payment_due_days", 30}, {"payment_method", "چک"}}}})},
            {"items", one}})["document"];
  // Thirty days from 2024-01-15: 16 reach the end of January and 14 more give 14 February.
  EXPECT_EQ(partial["due_date"], "2024-02-14");
  // The Persian word for cheque sent by the page is stored as the code `cheque`.
  EXPECT_EQ(partial["payment_method"], "cheque");
  EXPECT_EQ(partial["payment_type"], "credit");
  json pro = t.ok("create_document", {{"document", doc("sale", {{"invoice_kind", "proforma"},
                                                                {"payment_type", "غیرنقدی"},
                                                                {"payable_amount", 100},
                                                                {"settlement", {{"mode", "full"}}}})},
                                      {"items", one}})["document"];
  // The type sent in Persian comes back as its code. The full settlement is not applied to a
  // pre-invoice: it would have made the document paid, yet the status below stays unpaid.
  EXPECT_EQ(pro["payment_type"], "credit");
  EXPECT_EQ(pro["payment_method"], "cash");
  EXPECT_EQ(pro["payment_status"], "unpaid");
}

// Calls the date function directly, without a document. Input that is not a real day, or a result
// out of range, gives an empty optional and not a nearby date.
TEST_F(DocumentRefusals, DueDatesAreDayArithmeticOnTheDocumentDate) {
  EXPECT_EQ(documents::add_days("2024-01-15", 30), "2024-02-14");
  // Spaces around the date and a one-digit month are accepted, and the answer is padded to two
  // digits. 2024 is a leap year, so the day after 28 February is the 29th.
  EXPECT_EQ(documents::add_days(" 2024-2-28 ", 1), "2024-02-29");
  EXPECT_EQ(documents::add_days("2023-12-31", 1), "2024-01-01");
  // 30 February is not rolled over into March.
  EXPECT_EQ(documents::add_days("2024-02-30", 1), std::nullopt);
  EXPECT_EQ(documents::add_days("1403/01/01", 1), std::nullopt);
  EXPECT_EQ(documents::add_days("2024-01-15", 2147483647), std::nullopt);  // beyond the calendar's years
}

// Builds documents that depend on one another, checks that each refusal leaves them alone, then
// removes the dependants in order to show that the same deletes go through.
TEST_F(DocumentRefusals, UpdateAndDeleteRefuseAndKeepEverything) {
  // With the opening 5 this brings the first product to 9, in two layers: 5, then 4.
  std::int64_t purchase = create(doc("purchase", {{"invoice_number", "P-1"}}), json::array({line(a, 4, 50)}))["id"];
  // A sale takes everything: the opening 5, then 3 of the purchase's 4.
  std::int64_t sale = create(doc("sale", {{"invoice_number", "12"}}), json::array({line(a, 8, 100)}))["id"];
  std::int64_t other = create(doc("sale"), json::array({line(b, 1, 100)}))["id"];
  // Two received cheques were passed on to this one.
  std::int64_t passed_on = create(doc("sale"), json::array({line(b, 1, 100)}))["id"];
  std::int64_t cheque_a = 0, cheque_b = 0;
  {
    // The rows are written straight to the tables, which gives the sale an installment record and
    // the cheques their transferred state without running the commands for them. The block ends
    // the database handle before the commands below are called.
    auto g = t.db();
    g->run(
        "INSERT INTO installment_sales (document_id, total_amount, number_of_installments, start_date, "
        "remaining_installments, remaining_amount) VALUES (?1, 100, 2, '2024-02-01', 2, 100)",
        other);
    // Each pass stores the new row's id through the pointer. The ids are needed at the end, where
    // each cheque is released in a different way.
    for (auto [number, id] : {std::pair{"7001", &cheque_a}, std::pair{"7002", &cheque_b}})
      *id = g->insert(
          "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, "
          "contact_name, status, transferred_to, transferred_document_id) VALUES (?1, 'ملت', 100, "
          "'2024-01-10', '2024-07-01', 'مشتری', 'transferred', 'تامین کننده', ?2)",
          number, passed_on);
  }
  // Taken after the direct inserts, so the installment row and the cheques are part of what must
  // stay as it was.
  const std::string before = state();
  struct Case {
    std::string_view name;
    std::string_view command;
    json args;
    std::string text;
  };
  const json one_b = json::array({line(b, 1, 100)});
  const json plan = {{"down_payment", 0},
                     {"profit_percentage", 0},
                     {"number_of_installments", 2},
                     {"installment_period", "m"},
                     {"start_date", "2024-01-01"}};
  const json second_plan =
      doc("sale", {{"payable_amount", 100}, {"settlement", {{"mode", "installment"}, {"installment_plan", plan}}}});
  // An edited sale first counts its own quantity back: 5 + 4 - 8 leaves 1 in stock, plus its 8
  // makes 9 usable, so 9.5 is refused. The purchase has 3 of its 4 used by invoice 12, so cutting
  // it to 2 is refused as well. Empty lines are answered before the unknown id is looked up.
  const Case cases[] = {
      {"missing",
       "update_document",
       {{"id", 999}, {"document", doc("sale")}, {"items", one_b}},
       std::string(documents::texts::not_found)},
      {"lines-before-existence",
       "update_document",
       {{"id", 999}, {"document", doc("sale")}, {"items", json::array()}},
       std::string(documents::texts::lines_required)},
      {"shortage-with-credit",
       "update_document",
       {{"id", sale}, {"document", doc("sale")}, {"items", json::array({line(a, 9.5, 100)})}},
       "موجودی کالای «کالا 1» کافی نیست (موجودی قابل استفاده: 9)"},
      {"consumed-purchase-shrinks",
       "update_document",
       {{"id", purchase}, {"document", doc("purchase")}, {"items", json::array({line(a, 2, 50)})}},
       "امکان کاهش تعداد یا حذف ردیف «کالا 1» وجود ندارد زیرا 3 عدد از آن قبلاً در 12 استفاده شده است."},
      // A purchase made a draft would lose the layer a sale already took from.
      {"consumed-purchase-cancelled",
       "update_document",
       {{"id", purchase},
        {"document", doc("purchase", {{"status", "cancelled"}})},
        {"items", json::array({line(a, 4, 50)})}},
       "امکان کاهش تعداد یا حذف ردیف «کالا 1» وجود ندارد زیرا 3 عدد از آن قبلاً در 12 استفاده شده است."},
      {"second-plan",
       "update_document",
       {{"id", other}, {"document", second_plan}, {"items", one_b}},
       std::string(documents::texts::already_installment)},
      {"installment-total-to-nothing",
       "update_document",
       {{"id", other}, {"document", doc("sale", {{"payable_amount", 0}})}, {"items", one_b}},
       std::string(installments::texts::reprice_below_down_payment)},
      {"delete-missing", "delete_document", {{"id", 0}}, std::string(documents::texts::not_found)},
      {"delete-consumed",
       "delete_document",
       {{"id", purchase}},
       "این فاکتور قابل ویرایش یا حذف نیست زیرا موجودی خریداریشده در آن قبلاً مصرف شده است: «کالا 1» در فاکتور "
       "12. ابتدا فاکتور(های) مذکور را اصلاح یا حذف کنید."},
      {"delete-cheques-passed-on",
       "delete_document",
       {{"id", passed_on}},
       "این فاکتور قابل حذف نیست زیرا چک(های) دریافتی 7001، 7002 به آن منتقل شده است. ابتدا وضعیت چک را تغییر "
       "دهید یا چک را حذف کنید."},
      {"delete-bad-id",
       "delete_document",
       {{"id", "7"}},
       "invalid args `id` for command `delete_document`: invalid type: string \"7\", expected i64"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails(std::string(c.command), c.args), c.text) << c.name;
    EXPECT_EQ(state(), before) << c.name;
  }
  // Once the consuming sale is gone, the purchase goes too.
  t.ok("delete_document", {{"id", sale}});
  // Deleting the sale gave the 3 units back to this purchase's layer, so nothing holds it any
  // more.
  t.ok("delete_document", {{"id", purchase}});
  // Back to the opening 5: the sale returned 8 and the purchase took its 4 away. The product's
  // stock and the sum of its layers must agree.
  EXPECT_DOUBLE_EQ(stock_of(a), 5);
  EXPECT_DOUBLE_EQ(remaining_in_layers(a), 5);
  // Either way out the text names frees the document: one cheque changes
  // its status, the other is deleted.
  t.ok("update_cheque_received_status", {{"id", cheque_a}, {"input", {{"status", "pending"}}}});
  // The text lists just the cheques that still block the delete, so 7001 drops out once its status
  // is pending.
  EXPECT_EQ(t.fails("delete_document", {{"id", passed_on}}),
            "این فاکتور قابل حذف نیست زیرا چک(های) دریافتی 7002 به آن منتقل شده است. ابتدا وضعیت چک را تغییر دهید "
            "یا چک را حذف کنید.");
  t.ok("delete_cheque_received", {{"id", cheque_b}});
  t.ok("delete_document", {{"id", passed_on}});
}

}  // namespace
}  // namespace orv::test
