// Whole documents through the command path: create, list, detail, update and
// delete, with the stock, the cost layers, the line costs and the profit
// checked after each step. The ledger and stock invariants are checked after
// every command by the harness.
#include <gtest/gtest.h>

#include "commands/documents/documents.h"
#include "commands/documents/documents_fixture.h"
#include "records/write.h"

namespace orv::test {
namespace {

class DocumentLifecycle : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    a = add(product("1", 100, 60, 10));            // good: 10 in stock at 60
    svc = add(product("2", 50, 0, 0, "service"));  // a service never moves stock
  }
  std::int64_t a = 0, svc = 0;
};

struct Step {
  std::string_view status;
  std::string_view kind;
  std::string_view type;
  double qty;
  std::int64_t price;
  double stock;            // of the good afterwards
  double layered;          // what its layers still hold
  std::int64_t profit;     // as the list shows it
  std::int64_t line_cost;  // the good's line cost per unit
};
struct LifeCase {
  std::string_view name;
  Step create, update;
};

TEST_F(DocumentLifecycle, EachKindAndStateMovesStockCostAndProfitAsItSays) {
  const LifeCase cases[] = {
      // A confirmed sale takes 60 a unit from the opening layer; the service line is pure profit.
      {"sale",
       {"confirmed", "invoice", "sale", 3, 100, 7, 7, 120 + 50, 60},
       {"confirmed", "invoice", "sale", 4, 100, 6, 6, 160 + 50, 60}},
      {"draft-then-confirmed",
       {"draft", "invoice", "sale", 3, 100, 10, 10, 300 + 50, 0},
       {"confirmed", "invoice", "sale", 3, 100, 7, 7, 120 + 50, 60}},
      {"proforma-then-invoice",
       {"confirmed", "proforma", "sale", 3, 100, 10, 10, 300 + 50, 0},
       {"confirmed", "invoice", "sale", 3, 100, 7, 7, 120 + 50, 60}},
      {"cancelled-sale",
       {"cancelled", "invoice", "sale", 3, 100, 10, 10, 300 + 50, 0},
       {"draft", "invoice", "sale", 1, 100, 10, 10, 100 + 50, 0}},
      // A purchase's layer is reshaped in place when its line changes.
      {"purchase",
       {"confirmed", "invoice", "purchase", 5, 80, 15, 15, 0, 80},
       {"confirmed", "invoice", "purchase", 6, 90, 16, 16, 0, 90}},
      // A purchase that no longer brings goods in loses its layer.
      {"purchase-cancelled",
       {"confirmed", "invoice", "purchase", 5, 80, 15, 15, 0, 80},
       {"cancelled", "invoice", "purchase", 5, 80, 10, 10, 0, 0}},
      // No earlier sale: the return is costed at the purchase price; its profit is negated.
      {"return-sale",
       {"confirmed", "invoice", "return_sale", 2, 100, 12, 12, -(80 + 50), 60},
       {"confirmed", "invoice", "return_sale", 1, 100, 11, 11, -(40 + 50), 60}},
      {"return-purchase",
       {"confirmed", "invoice", "return_purchase", 2, 60, 8, 8, 0, 60},
       {"confirmed", "invoice", "return_purchase", 3, 60, 7, 7, 0, 60}},
      {"sale-retyped-as-purchase",
       {"confirmed", "invoice", "sale", 3, 100, 7, 7, 170, 60},
       {"confirmed", "invoice", "purchase", 3, 70, 13, 13, 0, 70}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto items = [&](const Step& s) { return json::array({line(a, s.qty, s.price), line(svc, 1, 50)}); };
    auto head = [&](const Step& s) {
      return doc(std::string(s.type), {{"status", s.status}, {"invoice_kind", s.kind}});
    };
    auto check = [&](std::int64_t id, const Step& s, std::string_view step) {
      SCOPED_TRACE(step);
      EXPECT_DOUBLE_EQ(stock_of(a), s.stock);
      EXPECT_DOUBLE_EQ(remaining_in_layers(a), s.layered);
      json row = listed(id);
      ASSERT_TRUE(row.is_object());
      EXPECT_EQ(row["profit_amount"], s.profit);
      EXPECT_EQ(row["document_type"], s.type);
      EXPECT_EQ(row["status"], s.status);
      EXPECT_EQ(row["invoice_kind"], s.kind);
      json detail = t.ok("get_document_detail", {{"id", id}});
      ASSERT_EQ(detail["items"].size(), 2u);
      EXPECT_EQ(detail["items"][0]["unit_cost"], s.line_cost);
      EXPECT_EQ(detail["items"][1]["unit_cost"], 0);  // a service is never costed
      EXPECT_EQ(detail["items"][1]["item_type"], "service");
      EXPECT_DOUBLE_EQ(stock_of(svc), 0);
    };

    json saved = create(head(c.create), items(c.create));
    std::int64_t id = saved["id"];
    EXPECT_EQ(saved["document"]["id"], id);
    check(id, c.create, "after create");
    json again = update(id, head(c.update), items(c.update));
    EXPECT_EQ(again["id"], id);
    check(id, c.update, "after update");

    t.ok("delete_document", {{"id", id}});
    EXPECT_TRUE(listed(id).is_null());
    EXPECT_DOUBLE_EQ(stock_of(a), 10);
    EXPECT_DOUBLE_EQ(remaining_in_layers(a), 10);
    EXPECT_EQ(layers(a).size(), 1u);  // the opening layer alone
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_items"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_item_cost_allocations"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements WHERE movement_type != 'initial'"), 0);
  }
}

TEST_F(DocumentLifecycle, TheRowHoldsWhatTheCommandDerivedFromTheInput) {
  json saved = create(doc("buy", {{"status", " پیش\u200cنویس "},
                                  {"tax_mode", "Fixed"},
                                  {"discount_mode", "fixed"},
                                  {"tax_scope", " line "},
                                  {"description", "شرح"},
                                  {"seller_branding", {{"z", 1}, {"a", {true, nullptr}}}}}),
                      json::array({line(a, 2, 80, {{"note", "یادداشت"}})}));
  const json& d = saved["document"];
  EXPECT_EQ(d["type"], "purchase");
  EXPECT_EQ(d["document_type"], "purchase");
  EXPECT_EQ(d["status"], "draft");
  EXPECT_EQ(d["tax_mode"], "percent");  // only "fixed" exactly
  EXPECT_EQ(d["discount_mode"], "fixed");
  EXPECT_EQ(d["adjustment_scope"], "line");
  EXPECT_EQ(d["payment_method"], "cash");
  // Nothing was paid: the settlement of the payments makes it owed.
  EXPECT_EQ(d["paid_amount"], 0);
  EXPECT_EQ(d["remaining_amount"], 160);
  EXPECT_EQ(d["payment_status"], "unpaid");
  EXPECT_EQ(d["payment_type"], "credit");
  EXPECT_EQ(d["created_by"], admin_);
  EXPECT_EQ(d["contact_name"], "مشتری");
  EXPECT_TRUE(d["installment_count"].is_null());
  {
    auto g = t.db();
    EXPECT_EQ(g->one_text("SELECT seller_branding FROM documents WHERE id = ?1", saved["id"].get<std::int64_t>()),
              R"({"a":[true,null],"z":1})");
    // Absent optional line fields are stored as 0, the note as given.
    auto s = g->prepare(
        "SELECT discount_rate, discount_value, tax_rate, tax_value, suggested_sale_price, note "
        "FROM document_items");
    ASSERT_TRUE(s.step());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(s.is_null(i)) << i;
    EXPECT_EQ(s.f64(0) + s.f64(2), 0);
    EXPECT_EQ(s.text(5), "یادداشت");
  }
  // A nothing-to-pay document is paid.
  json free_doc = t.ok("create_document", {{"document", doc("sale")}, {"items", json::array({line(svc, 1, 0)})}});
  EXPECT_EQ(free_doc["document"]["payment_status"], "paid");
  EXPECT_EQ(free_doc["document"]["payment_type"], "cash");

  json detail = t.ok("get_document_detail", {{"id", saved["id"]}});
  EXPECT_EQ(detail["seller_branding"], json({{"a", {true, nullptr}}, {"z", 1}}));
  EXPECT_EQ(detail.size(), 35u);
  EXPECT_EQ(detail["items"][0].size(), 17u);
  EXPECT_EQ(listed(saved["id"]).size(), 33u);
}

TEST_F(DocumentLifecycle, TheListIsNewestFirstAndTheDetailShowsWhatIsStored) {
  std::int64_t older = create(doc("sale", {{"date", "2024-01-31"}}), json::array({line(svc, 1, 10)}))["id"];
  std::int64_t newer = create(doc("sale", {{"date", "2024-02-01"}}), json::array({line(svc, 1, 10)}))["id"];
  std::int64_t same_day = create(doc("sale", {{"date", "2024-02-01"}}), json::array({line(svc, 1, 10)}))["id"];
  json list = t.ok("get_documents");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], same_day);
  EXPECT_EQ(list[1]["id"], newer);
  EXPECT_EQ(list[2]["id"], older);

  // The contact's block falls back to the older phone; a deleted product still shows its line.
  std::int64_t gone = add(product("9", 10, 5));
  std::int64_t id = create(doc("sale", {{"status", "draft"}}), json::array({line(gone, 1, 10)}))["id"];
  {
    auto g = t.db();
    g->run("UPDATE contacts SET phone = '021', phone_fax = '  ', city = 'تهران' WHERE id = ?1", customer);
    g->exec("PRAGMA foreign_keys = OFF");
    g->run("DELETE FROM products WHERE id = ?1", gone);
    g->exec("PRAGMA foreign_keys = ON");
    g->run("UPDATE documents SET seller_branding = 'not json' WHERE id = ?1", id);
  }
  json d = t.ok("get_document_detail", {{"id", id}});
  EXPECT_EQ(d["contact_party"]["phone_fax"], "021");
  EXPECT_EQ(d["contact_party"]["city"], "تهران");
  EXPECT_TRUE(d["contact_party"]["notes"].is_null());
  EXPECT_EQ(d["contact_party"]["tags"], json::array());
  EXPECT_EQ(d["items"][0]["product_name"], "کالای حذف\u200cشده");
  EXPECT_EQ(d["items"][0]["product_code"], "");
  EXPECT_EQ(d["items"][0]["item_type"], "good");
  EXPECT_TRUE(d["seller_branding"].is_null());
  EXPECT_EQ(d["payments"], json::array());

  // One damaged row hides the whole list; loading it by id answers "not found".
  {
    auto g = t.db();
    g->run("UPDATE documents SET currency_label = NULL WHERE id = ?1", older);
  }
  EXPECT_EQ(t.fails("get_documents"), "Invalid column type Null at index: 26, name: currency_label");
  EXPECT_EQ(t.fails("get_document_detail", {{"id", older}}), "فاکتور مورد نظر یافت نشد");
  EXPECT_EQ(t.fails("get_document_detail", {{"id", 999}}), "فاکتور مورد نظر یافت نشد");
}

TEST_F(DocumentLifecycle, TheRowMappingReadsStoredValuesThroughTheCanonicalWords) {
  std::int64_t id = create(doc("sale"), json::array({line(svc, 1, 100)}))["id"];
  struct Stored {
    std::string_view sql;
    std::string_view key;
    json want;
  };
  const Stored cases[] = {
      {"UPDATE documents SET document_type = ' ', type = 'purchase'", "document_type", "purchase"},
      {"UPDATE documents SET document_type = NULL, type = ''", "type", "sale"},
      {"UPDATE documents SET status = ' draft '", "status", "draft"},
      {"UPDATE documents SET invoice_kind = ' proforma '", "invoice_kind", "proforma"},
      {"UPDATE documents SET invoice_kind = 'Proforma'", "invoice_kind", "invoice"},
      {"UPDATE documents SET payment_type = 'غیرنقدی'", "payment_type", "credit"},
      {"UPDATE documents SET payment_type = 'installment'", "payment_type", "cash"},
      {"UPDATE documents SET payment_method = 'کارت به کارت'", "payment_method", "card"},
      {"UPDATE documents SET payment_method = ''", "payment_method", "cash"},
      {"UPDATE documents SET adjustment_scope = ' line'", "adjustment_scope", "invoice"},
      {"UPDATE documents SET adjustment_scope = NULL", "adjustment_scope", "invoice"},
      {"UPDATE documents SET tax_enabled = '1'", "tax_enabled", true},
      {"UPDATE documents SET tax_enabled = 'true '", "tax_enabled", false},
      {"UPDATE documents SET paid_amount = NULL", "paid_amount", 0},
      {"UPDATE documents SET remaining_amount = NULL, payable_amount = 77", "remaining_amount", 77},
      {"UPDATE documents SET payment_status = ' '", "payment_status", "unpaid"},
  };
  for (const auto& c : cases) {
    {
      auto g = t.db();
      g->exec(c.sql);
    }
    EXPECT_EQ(listed(id)[c.key], c.want) << c.sql;
    // The list is written straight from its statement; its text is that of
    // the record the row mapping fills, in both key orders.
    auto g = t.db();
    auto one = documents::query_document_by_id(g.conn(), id);
    ASSERT_TRUE(one.ok()) << c.sql;
    for (auto order : {rec::KeyOrder::declared, rec::KeyOrder::sorted}) {
      auto list = documents::get_documents(g.conn());
      ASSERT_TRUE(list.ok());
      EXPECT_EQ(rec::to_json_text(list.value(), order), rec::to_json_text(std::vector<Document>{one.value()}, order))
          << c.sql;
    }
  }
  // Profit: 100 - 1.5 x 33 = 50.5 rounds away from zero; a sale return negates it.
  {
    auto g = t.db();
    g->exec("UPDATE documents SET document_type = 'sale'");
    g->exec("UPDATE document_items SET line_total = 100, quantity = 1.5, unit_cost = 33");
  }
  EXPECT_EQ(listed(id)["profit_amount"], 51);
  {
    auto g = t.db();
    g->exec("UPDATE documents SET document_type = 'return_sale'");
  }
  EXPECT_EQ(listed(id)["profit_amount"], -51);
  {
    auto g = t.db();
    g->exec("UPDATE documents SET currency_precision = 2147483648");
  }
  EXPECT_EQ(t.fails("get_documents"), "Integral value out of range at index: 27, value: 2147483648");
}

}  // namespace
}  // namespace orv::test
