#pragma once
// Documents written through the commands, the way the page writes them, on
// top of the product fixture: a signed-in administrator, a customer and a
// supplier, and JSON builders for a document and its lines.
#include <string>
#include <vector>

#include "commands/inventory/products_fixture.h"
#include "support/table_dump.h"

namespace orv::test {

class DocumentsTest : public ProductsTest {
 protected:
  void SetUp() override {
    ProductsTest::SetUp();
    customer = add_contact("مشتری");
  }

  // A document with every required field; `over` replaces or adds fields.
  json doc(const std::string& type = "sale", json over = json::object()) const {
    json d = {{"document_type", type},
              {"contact_id", customer},
              {"date", "2024-01-15"},
              {"subtotal", 0},
              {"tax_enabled", false},
              {"tax_mode", "percent"},
              {"tax_rate", 0},
              {"tax_value", 0},
              {"discount_enabled", false},
              {"discount_mode", "percent"},
              {"discount_rate", 0},
              {"discount_value", 0},
              {"payable_amount", 0},
              {"adjustment_scope", "invoice"},
              {"currency_label", "تومان"},
              {"currency_precision", 0}};
    for (auto it = over.begin(); it != over.end(); ++it) d[it.key()] = it.value();
    return d;
  }
  static json line(std::int64_t product, double qty, std::int64_t price, json over = json::object()) {
    json l = {{"product_id", product},
              {"quantity", qty},
              {"unit_price", price},
              {"line_total", static_cast<std::int64_t>(qty * static_cast<double>(price))}};
    for (auto it = over.begin(); it != over.end(); ++it) l[it.key()] = it.value();
    return l;
  }
  // Creates a document whose payable amount is the sum of its lines.
  json create(json d, const json& items) {
    std::int64_t sum = 0;
    for (const auto& l : items) sum += l["line_total"].get<std::int64_t>();
    if (!d.contains("payable_amount") || d["payable_amount"] == 0) d["payable_amount"] = sum;
    d["subtotal"] = sum;
    return t.ok("create_document", {{"document", d}, {"items", items}});
  }
  json update(std::int64_t id, json d, const json& items) {
    std::int64_t sum = 0;
    for (const auto& l : items) sum += l["line_total"].get<std::int64_t>();
    d["payable_amount"] = sum;
    d["subtotal"] = sum;
    return t.ok("update_document", {{"id", id}, {"document", d}, {"items", items}});
  }
  json listed(std::int64_t id) {
    for (const auto& d : t.ok("get_documents"))
      if (d["id"] == id) return d;
    return nullptr;
  }
  double remaining_in_layers(std::int64_t product) {
    double sum = 0;
    for (const auto& l : layers(product)) sum += l.remaining;
    return sum;
  }
  std::string setting(const std::string& key) {
    auto g = t.db();
    return g->one_text("SELECT value FROM settings WHERE key = ?1", key).value_or("<none>");
  }
  void set(const std::string& key, const std::string& value) {
    auto g = t.db();
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
  }
  // Everything a document command may touch, as one text: a refused command
  // must leave it exactly as it was.
  std::string state() {
    return test::dump_queries(
        *t.db(),
        {"SELECT * FROM documents ORDER BY id", "SELECT * FROM document_items ORDER BY id",
         "SELECT * FROM stock_movements ORDER BY id", "SELECT * FROM product_cost_layers ORDER BY id",
         "SELECT * FROM document_item_cost_allocations ORDER BY id",
         "SELECT id, current_stock, sale_price FROM products ORDER BY id", "SELECT * FROM settings ORDER BY key",
         "SELECT * FROM document_payments ORDER BY id", "SELECT * FROM account_ledger_entries ORDER BY id",
         "SELECT id, balance FROM financial_accounts ORDER BY id", "SELECT * FROM contact_manual_payments ORDER BY id",
         "SELECT * FROM installment_sales ORDER BY id", "SELECT * FROM installments ORDER BY id",
         "SELECT * FROM cheques_received ORDER BY id", "SELECT * FROM cheques_issued ORDER BY id"});
  }

  std::int64_t customer = 0;
};

}  // namespace orv::test
