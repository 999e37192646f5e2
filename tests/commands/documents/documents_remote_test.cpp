// The document records and rows on both roads: the page's camelCase
// arguments and the server's snake_case payloads, objects and arrays.
#include <gtest/gtest.h>

#include "commands/documents/documents_fixture.h"

namespace orv::test {
namespace {

// Uses a service with no stock and a cost of 0, so sales here need no purchase before them and
// their profit equals their total.
class DocumentRecords : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    svc = add(product("1", 100, 0, 0, "service"));
  }
  // Runs a command the way the server does and parses its reply. The name must be a registered
  // command, because the result of the lookup is used directly.
  Result<json> remote(std::string_view name, const json& payload) {
    return orv::test::parsed(find_command(name)->run_remote(t.app, payload));
  }
  // The document's 27 values in declaration order, as the array form holds them.
  json doc_array() const {
    // Values are matched by position alone. A field added to the record in the middle needs its
    // value at the same place here, or every later value is read as the wrong field.
    return json::array({"sale",    nullptr,   nullptr, nullptr, customer, "2024-01-15", nullptr, nullptr, 100,
                        false,     "percent", 0,       0,       false,    "percent",    0,       0,       100,
                        "invoice", nullptr,   nullptr, "تومان", 0,        nullptr,      nullptr, nullptr, nullptr});
  }
  std::int64_t svc = 0;
};

// Works on the page's road, where the text starts with the argument and the command. Both the
// accepted and the refused forms are listed, so the table marks the border between them.
TEST_F(DocumentRecords, TheDecodersTakeEachFormWithItsTexts) {
  const json item = line(svc, 1, 100);
  auto local = [&](json document, json items) {
    return t.call("create_document", {{"document", document}, {"items", items}});
  };
  const std::string pre = "invalid args `document` for command `create_document`: ";
  struct Case {
    std::string_view name;
    json document;
    json items;
    std::string text;  // empty: accepted
  };
  // The last three values may be left out, so 24 is the shortest accepted array. Removing one more
  // gives 23, which is refused.
  json d24 = doc_array();
  d24.erase(d24.end() - 3, d24.end());
  json d23 = d24;
  d23.erase(d23.end() - 1);
  json d28 = doc_array();
  d28.push_back(nullptr);
  // Two fields are missing here and two have the wrong type in `typed_wrong`. The answer must name
  // `date` in both, which shows that decoding stops at the first bad field.
  json no_date = doc("sale");
  no_date.erase("date");
  no_date.erase("subtotal");
  json typed_wrong = doc("sale", {{"date", 5}, {"subtotal", "100"}});
  // Whole numbers are strict: `12.0` is refused as an id, and 2147483648 is one more than a 32-bit
  // integer holds. Unknown keys are skipped, so `documentType` may even hold a number. The length
  // in a text is not always that of the array sent: the item with one element answers length 2.
  const Case cases[] = {
      {"array-27", doc_array(), json::array({item}), ""},
      {"array-24", d24, json::array({item}), ""},
      {"array-23", d23, json::array({item}), pre + "invalid length 23, expected struct DocumentInput with 27 elements"},
      {"array-28", d28, json::array({item}), pre + "invalid length 28, expected fewer elements in array"},
      {"first-missing", no_date, json::array({item}), pre + "missing field `date`"},
      {"first-key-in-order", typed_wrong, json::array({item}), pre + "invalid type: integer `5`, expected a string"},
      {"contact-5.0", doc("sale", {{"contact_id", 12.0}}), json::array({item}),
       pre + "invalid type: floating point `12.0`, expected i64"},
      {"precision-i32", doc("sale", {{"currency_precision", 2147483648LL}}), json::array({item}),
       pre + "invalid value: integer `2147483648`, expected i32"},
      {"flag-1", doc("sale", {{"tax_enabled", 1}}), json::array({item}),
       pre + "invalid type: integer `1`, expected a boolean"},
      {"camel-key-ignored", doc("sale", {{"documentType", 5}}), json::array({item}), ""},
      {"settlement-array", doc("sale", {{"settlement", json::array()}}), json::array({item}),
       pre + "invalid length 0, expected struct DocumentSettlementInput with 12 elements"},
      {"plan-field", doc("sale", {{"settlement", {{"installment_plan", {{"down_payment", 0}}}}}}), json::array({item}),
       pre + "missing field `profit_percentage`"},
      {"item-array-6", doc("sale"), json::array({json::array({svc, nullptr, 1, 100, 100, nullptr})}), ""},
      {"item-array-5", doc("sale"), json::array({json::array({svc, nullptr, 1, 100, 100})}),
       "invalid args `items` for command `create_document`: invalid length 5, expected struct DocumentItemInput "
       "with 11 elements"},
      {"item-array-1", doc("sale"), json::array({json::array({svc})}),
       "invalid args `items` for command `create_document`: invalid length 2, expected struct DocumentItemInput "
       "with 11 elements"},
      {"items-object", doc("sale"), json::object(),
       "invalid args `items` for command `create_document`: invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) {
    json d = c.document;
    // Setting a key on a JSON array would throw, so only the object form is given the amount. The
    // array form already holds its own.
    if (d.is_object()) d["payable_amount"] = 100;
    auto r = local(d, c.items);
    EXPECT_EQ(r.ok, c.text.empty()) << c.name << ": " << r.text;
    if (!c.text.empty()) {
      EXPECT_EQ(r.text, c.text) << c.name;
    }
  }
  // A missing argument has its own wording on this road, different from the missing field that the
  // server reports below.
  EXPECT_EQ(t.fails("create_document", {{"document", doc("sale")}}),
            "invalid args `items` for command `create_document`: command create_document missing required key items");
}

// The same commands on the server's road, where a text starts with "Invalid parameters", or with
// "Invalid param" and a name where a single parameter is read.
TEST_F(DocumentRecords, TheServerReadsSnakeCaseParametersInObjectsAndArrays) {
  const json items = json::array({line(svc, 1, 100)});
  json d = doc("sale", {{"payable_amount", 100}, {"subtotal", 100}});
  auto made = remote("create_document", {{"document", d}, {"items", items}});
  ASSERT_TRUE(made.ok()) << made.error();
  std::int64_t id = made.value()["id"];
  EXPECT_EQ(made.value()["document"]["payable_amount"], 100);
  // The array form of the parameter record, with the document as an array too.
  auto by_array = remote("create_document", json::array({doc_array(), items}));
  ASSERT_TRUE(by_array.ok()) << by_array.error();
  // Consecutive ids show that both forms made exactly one document each.
  EXPECT_EQ(by_array.value()["id"], id + 1);

  struct Case {
    std::string_view name;
    std::string_view command;
    json payload;
    std::string text;
  };
  // `documentId` is not a name the server knows, so the id reads as null and that is what the text
  // reports. For the invoice number a null payload is refused, while the empty object further down
  // is accepted.
  const Case cases[] = {
      {"create-no-items", "create_document", {{"document", d}}, "Invalid parameters: missing field `items`"},
      {"create-short-array", "create_document", json::array({d}),
       "Invalid parameters: invalid length 1, expected struct __Params with 2 elements"},
      {"create-nested",
       "create_document",
       {{"document", doc("sale", {{"tax_rate", "9"}})}, {"items", items}},
       "Invalid parameters: invalid type: string \"9\", expected f64"},
      {"update-id-text",
       "update_document",
       {{"id", "7"}, {"document", d}, {"items", items}},
       "Invalid parameters: invalid type: string \"7\", expected i64"},
      {"update-short-array", "update_document", json::array({id, d}),
       "Invalid parameters: invalid length 2, expected struct __Params with 3 elements"},
      {"delete-camel", "delete_document", {{"documentId", 7}}, "Invalid param (id): invalid type: null, expected i64"},
      {"detail-missing", "get_document_detail", {{"id", 999}}, "فاکتور مورد نظر یافت نشد"},
      {"number-year-number",
       "generate_invoice_number",
       {{"year", 1403}},
       "Invalid parameters: invalid type: integer `1403`, expected a string"},
      {"number-null", "generate_invoice_number", nullptr,
       "Invalid parameters: invalid type: null, expected struct __Params"},
  };
  for (const auto& c : cases) EXPECT_EQ(remote(c.command, c.payload).error(), c.text) << c.name;

  // The array holds id, document and items in that order. Two units at 100 with no cost give a
  // profit of 200.
  auto updated = remote("update_document", json::array({id, d, json::array({line(svc, 2, 100)})}));
  ASSERT_TRUE(updated.ok()) << updated.error();
  EXPECT_EQ(updated.value()["document"]["profit_amount"], 200);
  // Two documents exist, so the next number is 3: neither the update nor the refused calls used
  // one up. Asking does not reserve it either, since the second call gets the same answer.
  EXPECT_EQ(remote("generate_invoice_number", json::object()).value(), "INV-3");
  EXPECT_EQ(remote("generate_invoice_number", json::array({"sale", nullptr, "1403"})).value(), "INV-3");

  // Replies hold the same keys on both roads; the list runs whatever the payload.
  auto list = remote("get_documents", json(42));
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list.value().size(), 2u);
  // Both roads must give equal rows, so a field added to one reply and not the other fails here.
  EXPECT_EQ(list.value()[0], t.ok("get_documents")[0]);
  auto detail = remote("get_document_detail", {{"id", id}});
  ASSERT_TRUE(detail.ok());
  EXPECT_EQ(detail.value(), t.ok("get_document_detail", {{"id", id}}));
  EXPECT_TRUE(remote("delete_document", {{"id", id}}).value().is_null());
  EXPECT_EQ(t.ok("get_documents").size(), 1u);
}

}  // namespace
}  // namespace orv::test
