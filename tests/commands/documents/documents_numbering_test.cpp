// Invoice numbers: the preview, the allocation inside the creating
// transaction, typed numbers and their uniqueness within one document type.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/documents/document_issue_money_internal.h"
#include "commands/documents/documents_fixture.h"

namespace orv::test {
namespace {

using documents::NumberingConfig;

// Checks invoice numbers from the bare formatting up to the saved document. The first test calls
// format_invoice_number directly; the InvoiceNumbering tests write the numbering settings as text,
// ask for a preview or create a document, and read the settings back. A preview leaves the counter
// alone, while a successful allocation stores the next value and the period. Several tests build
// on the counter and the documents left by their earlier steps, so their statements cannot be
// reordered freely.
TEST(InvoiceNumberFormat, FillsThePlaceholdersAndTheWidth) {
  struct Case {
    std::string_view name;
    // Filled by position: the first two texts go before and after the number, and the fourth value
    // is its minimum width.
    NumberingConfig c;
    std::int64_t n;
    std::string_view year;
    std::string_view want;
  };
  // The width counts the minus sign, so -7 at width 4 becomes -007, and a longer number is not
  // cut. {yy} takes the last two characters, not bytes, which matters for Persian digits; a
  // shorter year is used whole. The number itself keeps Latin digits beside a Persian year.
  const Case cases[] = {
      {"pad-year", {"F-{year}-", "", "", 4, 1, 1, false}, 7, "1403", "F-1403-0007"},
      {"no-pad", {"", "", "", 0, 1, 1, false}, 58, "", "58"},
      {"negative-pad", {"", "", "", 4, 1, 1, false}, -7, "", "-007"},
      {"longer-than-pad", {"", "", "", 2, 1, 1, false}, 12345, "", "12345"},
      {"yy", {"{yy}/", "", "", 0, 1, 1, false}, 1, "1403", "03/1"},
      {"yy-one-char", {"{yy}/", "", "", 0, 1, 1, false}, 1, "5", "5/1"},
      {"yy-empty", {"{yy}/", "", "", 0, 1, 1, false}, 1, "", "/1"},
      {"yy-persian", {"{yy}", "-{year}", "", 0, 1, 1, false}, 9, "۱۴۰۳", "۰۳9-۱۴۰۳"},
  };
  for (const auto& c : cases) EXPECT_EQ(documents::format_invoice_number(c.c, c.n, c.year), c.want) << c.name;
}

class InvoiceNumbering : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    // A service needs no stock, so these documents can be saved without preparing any.
    svc = add(product("1", 100, 0, 0, "service"));
  }
  // Both switches must be on before a type is numbered. The type can be changed, so this serves
  // purchases as well.
  void number_sales(const std::string& type = "sale_invoice") {
    set("invoice_numbering_enabled", "true");
    set("numbering." + type + ".enabled", "true");
  }
  std::string preview(json args = json::object()) { return t.ok("generate_invoice_number", args); }
  // The year is filled in just when the caller gave none. Tests that restart yearly must pass
  // theirs, or 1403 is compared with the stored period.
  json auto_doc(const std::string& type, json over = json::object()) {
    over["invoice_number_auto"] = true;
    if (!over.contains("numbering_year")) over["numbering_year"] = "1403";
    return doc(type, over);
  }
  // "<null>" stands for a document saved without a number, which keeps it apart from an empty
  // text.
  std::string create_numbered(const std::string& type, json over = json::object()) {
    json saved = create(auto_doc(type, over), json::array({line(svc, 1, 100)}));
    return saved["document"]["invoice_number"].is_null() ? "<null>"
                                                         : saved["document"]["invoice_number"].get<std::string>();
  }
  std::int64_t svc = 0;
};

TEST_F(InvoiceNumbering, ThePreviewAndTheFallback) {
  EXPECT_EQ(preview(), "INV-1");
  for (std::string_view n : {"A", "B", "INV-4"})
    create(doc("sale", {{"invoice_number", n}}), json::array({line(svc, 1, 1)}));
  // Three documents are saved, so the fallback offers 3 + 1, although one of them already holds
  // INV-4.
  EXPECT_EQ(preview(), "INV-4");  // not tested for uniqueness
  number_sales();
  set("numbering.sale_invoice.prefix", "F-{year}-");
  set("numbering.sale_invoice.pad", "4");
  set("numbering.sale_invoice.next", "7");
  EXPECT_EQ(preview({{"year", "1403"}}), "F-1403-0007");
  EXPECT_EQ(setting("numbering.sale_invoice.next"), "7");  // a preview reserves nothing
  // A pre-invoice of a sale has its own switch; returns and unknown types fall back.
  EXPECT_EQ(preview({{"invoiceKind", "proforma"}}), "INV-4");
  EXPECT_EQ(preview({{"documentType", "return_sale"}}), "INV-4");
  // The type is matched by case: "Sale" is not "sale" and gets no numbering.
  EXPECT_EQ(preview({{"documentType", "Sale"}}), "INV-4");
  set("invoice_numbering_enabled", "True");
  // The general switch must read exactly "true"; with "True" the sale's own switch no longer
  // counts.
  EXPECT_EQ(preview({{"year", "1403"}}), "INV-4");
}

TEST_F(InvoiceNumbering, SettingsAreReadByTheirRules) {
  number_sales("purchase_invoice");
  // Spaces around a number and a leading plus are accepted. Persian digits, a lone minus and a
  // value beyond 64 bits count as unreadable, and the start value is used, itself 1 when missing
  // or unreadable. A negative pad means no padding.
  const std::pair<std::vector<std::pair<std::string_view, std::string_view>>, std::string_view> cases[] = {
      {{{"start", "abc"}}, "1"},
      {{{"start", "5"}}, "5"},
      {{{"start", "5"}, {"next", " 12 "}}, "12"},
      {{{"next", "+3"}}, "3"},
      {{{"next", "۱۲"}}, "1"},
      {{{"next", "-"}}, "1"},
      {{{"next", "99999999999999999999"}}, "1"},
      {{{"pad", "-3"}, {"next", "4"}}, "4"},
      {{{"pad", " +3 "}, {"next", "4"}}, "004"},
      // Yearly restart only for "yearly" exactly, and never from an empty period.
      {{{"reset", "Yearly"}, {"period", "1402"}, {"next", "250"}}, "250"},
      {{{"reset", "yearly"}, {"period", "1402"}, {"next", "250"}}, "1"},
      {{{"reset", "yearly"}, {"period", ""}, {"next", "250"}}, "250"},
  };
  for (const auto& [keys, want] : cases) {
    {
      auto g = t.db();
      // Clears what the previous case set, so that a missing key really is missing; the enabled
      // switch stays, or the preview would fall back.
      g->exec("DELETE FROM settings WHERE key LIKE 'numbering.purchase_invoice.%' AND key NOT LIKE '%.enabled'");
    }
    for (const auto& [k, v] : keys) set("numbering.purchase_invoice." + std::string(k), std::string(v));
    // A purchase pre-invoice is numbered with the purchase settings.
    EXPECT_EQ(preview({{"documentType", "buy"}, {"invoiceKind", "proforma"}, {"year", "1403"}}), want)
        << keys.front().first << "=" << keys.front().second;
  }
}

TEST_F(InvoiceNumbering, AllocationMovesTheCounterAndSkipsTakenNumbers) {
  number_sales();
  set("numbering.sale_invoice.prefix", "F-{year}-");
  set("numbering.sale_invoice.pad", "4");
  set("numbering.sale_invoice.next", "7");
  EXPECT_EQ(create_numbered("sale"), "F-1403-0007");
  EXPECT_EQ(setting("numbering.sale_invoice.next"), "8");
  // The period is stored even though no yearly restart has been set yet, so the restart below has
  // a year to compare with.
  EXPECT_EQ(setting("numbering.sale_invoice.period"), "1403");

  // Yearly restart: the new year starts at the start value and writes its period.
  set("numbering.sale_invoice.reset", "yearly");
  set("numbering.sale_invoice.prefix", "");
  set("numbering.sale_invoice.pad", "0");
  set("numbering.sale_invoice.next", "250");
  // The stored period 1403 differs from 1404, so the waiting 250 is dropped and counting begins at
  // the start value, 1.
  EXPECT_EQ(create_numbered("sale", {{"numbering_year", "1404"}}), "1");
  EXPECT_EQ(setting("numbering.sale_invoice.period"), "1404");
  EXPECT_EQ(setting("numbering.sale_invoice.next"), "2");

  // A number a pre-invoice of a sale already holds is skipped; a purchase may repeat it.
  create(doc("sale", {{"invoice_kind", "proforma"}, {"invoice_number", "2"}}), json::array({line(svc, 1, 1)}));
  // 2 is taken, so the allocation tries 3 and leaves the counter at 4, past the number it used
  // rather than one past where it began.
  EXPECT_EQ(create_numbered("sale", {{"numbering_year", "1404"}}), "3");
  EXPECT_EQ(setting("numbering.sale_invoice.next"), "4");
  create(doc("purchase", {{"invoice_number", "4"}}), json::array({line(svc, 1, 1)}));
  EXPECT_EQ(create_numbered("sale", {{"numbering_year", "1404"}}), "4");

  // Automatic numbering without a numbering type stores the typed number unchecked.
  EXPECT_EQ(create_numbered("return_sale", {{"invoice_number", "4"}}), "4");
  // The same typed number is stored twice, so the uniqueness check does not apply on this path.
  EXPECT_EQ(create_numbered("return_sale", {{"invoice_number", "4"}}), "4");
  EXPECT_EQ(create_numbered("return_sale"), "<null>");
}

TEST_F(InvoiceNumbering, AFailedSaveLeavesTheCounterAndEveryRow) {
  number_sales();
  set("numbering.sale_invoice.next", "7");
  // One unit in stock against the five asked for below.
  std::int64_t good = add(product("2", 100, 60, 1));
  const std::string before = state();
  // A shortage found before the transaction, and a refusal inside it after the allocation.
  EXPECT_EQ(t.fails("create_document", {{"document", auto_doc("sale", {{"payable_amount", 500}, {"subtotal", 500}})},
                                        {"items", json::array({line(good, 5, 100)})}}),
            "موجودی کالای «کالا 2» کافی نیست (موجودی قابل استفاده: 1)");
  // Account 999 does not exist, and this is found when the payment is recorded, with a number
  // already allocated. The counter and the document must be rolled back together.
  EXPECT_EQ(t.fails("create_document",
                    {{"document", auto_doc("sale", {{"payable_amount", 100},
                                                    {"settlement", {{"mode", "full"}, {"account_id", 999}}}})},
                     {"items", json::array({line(svc, 1, 100)})}}),
            "حساب یافت نشد");
  EXPECT_EQ(state(), before);
  EXPECT_EQ(setting("numbering.sale_invoice.next"), "7");
  // A completed allocation would have written the period, so its absence shows that the setting
  // was undone too.
  EXPECT_EQ(setting("numbering.sale_invoice.period"), "<none>");
}

TEST_F(InvoiceNumbering, TypedNumbersAreUniqueWithinTheirType) {
  const std::string taken = "شمارهی سند «12» قبلاً برای سند دیگری ثبت شده است.";
  std::int64_t first = create(doc("sale", {{"invoice_number", "12"}}), json::array({line(svc, 1, 1)}))["id"];
  const std::string before = state();
  EXPECT_EQ(t.fails("create_document", {{"document", doc("sale", {{"invoice_number", "12"}, {"payable_amount", 1}})},
                                        {"items", json::array({line(svc, 1, 1)})}}),
            taken);
  EXPECT_EQ(state(), before);
  // Another type, a padded copy and blank numbers pass.
  create(doc("purchase", {{"invoice_number", "12"}}), json::array({line(svc, 1, 1)}));
  // The leading space makes this a different number: typed numbers are compared without trimming.
  create(doc("sale", {{"invoice_number", " 12"}}), json::array({line(svc, 1, 1)}));
  create(doc("sale", {{"invoice_number", "  "}}), json::array({line(svc, 1, 1)}));
  // A second blank number for the same type is accepted, so blanks are left out of the uniqueness
  // check.
  create(doc("sale", {{"invoice_number", "  "}}), json::array({line(svc, 1, 1)}));

  // Update: its own number passes, another sale's number is refused, none clears it.
  std::int64_t second = create(doc("sale", {{"invoice_number", "13"}}), json::array({line(svc, 1, 1)}))["id"];
  // The check has to leave out the document being saved, or an edit that keeps its number would
  // clash with itself.
  EXPECT_EQ(update(first, doc("sale", {{"invoice_number", "12"}}),
                   json::array({line(svc, 1, 1)}))["document"]["invoice_number"],
            "12");
  const std::string before_update = state();
  EXPECT_EQ(t.fails("update_document", {{"id", second},
                                        {"document", doc("sale", {{"invoice_number", "12"}, {"payable_amount", 1}})},
                                        {"items", json::array({line(svc, 1, 1)})}}),
            taken);
  EXPECT_EQ(state(), before_update);
  // Numbering is not switched on in this test and no number is typed, so the stored 13 is replaced
  // by null.
  json cleared = update(second, doc("sale", {{"invoice_number_auto", true}}), json::array({line(svc, 1, 1)}));
  EXPECT_TRUE(cleared["document"]["invoice_number"].is_null());
}

// The counter holds the largest signed 64-bit value. Using it would need a next value that does
// not fit, so the save is refused and nothing is written, rather than the counter wrapping round.
TEST_F(InvoiceNumbering, ACounterThatCannotMoveOnOrKeepsFindingTakenNumbersFails) {
  number_sales();
  set("numbering.sale_invoice.next", "9223372036854775807");
  const std::string before = state();
  EXPECT_EQ(t.fails("create_document", {{"document", auto_doc("sale", {{"payable_amount", 1}})},
                                        {"items", json::array({line(svc, 1, 1)})}}),
            documents::texts::allocation_failed);
  EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace orv::test
