#pragma once
// A fresh database with a signed-in administrator, products added through the
// commands, and documents written directly in SQL (support/documents.h), each
// change in a transaction of its own as a command would run it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/admin.h"
#include "support/documents.h"
#include "support/test_app.h"

namespace orv::test {

class ProductsTest : public ::testing::Test {
 protected:
  void SetUp() override { admin_ = sign_in_admin(t); }

  static json product(const std::string& code, std::int64_t sale_price = 0, std::int64_t purchase_price = 0,
                      double initial_stock = 0, const std::string& item_type = "good") {
    return {{"code", code},
            {"name", "کالا " + code},
            {"item_type", item_type},
            {"category", nullptr},
            {"unit", nullptr},
            {"sale_price", sale_price},
            {"purchase_price", purchase_price},
            {"initial_stock", initial_stock},
            {"reorder_point", 0},
            {"note", nullptr}};
  }
  std::int64_t add(const json& p) { return t.ok("add_product", {{"product", p}}).get<std::int64_t>(); }

  // Runs `f` on the connection inside one transaction, as a command would.
  template <class F>
  void in_tx(F&& f) {
    auto g = t.db();
    db::Tx tx(g.conn());
    f(g.conn());
    tx.commit();
  }
  // The error text of `f` run inside a transaction that is then rolled back.
  template <class F>
  std::string fails_in_tx(F&& f) {
    auto g = t.db();
    db::Tx tx(g.conn());
    try {
      f(g.conn());
    } catch (const Failure& e) {
      return e.what();
    }
    ADD_FAILURE() << "expected a failure";
    return {};
  }

  std::int64_t add_contact(const std::string& name) {
    auto g = t.db();
    return g->insert("INSERT INTO contacts (name) VALUES (?1)", name);
  }

  // A saved document with its cost and stock effects; throws the refusal.
  std::int64_t save(const Doc& d, const std::vector<Line>& lines) {
    std::int64_t id = 0;
    in_tx([&](db::Connection& c) { id = save_document(c, d, lines); });
    return id;
  }
  void update(std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
    in_tx([&](db::Connection& c) { rewrite_document(c, id, d, lines); });
  }
  std::string update_fails(std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
    return fails_in_tx([&](db::Connection& c) { rewrite_document(c, id, d, lines); });
  }

  // ---- reading back ----
  struct LayerRow {
    std::int64_t id, unit_cost;
    double initial, remaining;
    std::string source;
    std::int64_t suggested;
    bool operator==(const LayerRow&) const = default;
  };
  std::vector<LayerRow> layers(std::int64_t product) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT id, unit_cost, quantity_initial, quantity_remaining, source_type, suggested_sale_price "
        "FROM product_cost_layers WHERE product_id = ?1 ORDER BY id");
    s.bind(1, product);
    std::vector<LayerRow> out;
    while (s.step()) out.push_back({s.i64(0), s.i64(1), s.f64(2), s.f64(3), s.text(4), s.i64(5)});
    return out;
  }
  // (layer id, quantity, unit cost) of one document's allocations.
  std::vector<std::tuple<std::int64_t, double, std::int64_t>> allocations(std::int64_t doc) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT a.layer_id, a.quantity, a.unit_cost FROM document_item_cost_allocations a "
        "JOIN document_items di ON di.id = a.document_item_id WHERE di.document_id = ?1 ORDER BY a.id");
    s.bind(1, doc);
    std::vector<std::tuple<std::int64_t, double, std::int64_t>> out;
    while (s.step()) out.emplace_back(s.i64(0), s.f64(1), s.i64(2));
    return out;
  }
  std::int64_t line_cost(std::int64_t doc, std::int64_t product) {
    auto g = t.db();
    return g->one_i64("SELECT unit_cost FROM document_items WHERE document_id = ?1 AND product_id = ?2", doc, product)
        .value_or(-1);
  }
  double stock_of(std::int64_t product) {
    auto g = t.db();
    return g->one_f64("SELECT current_stock FROM products WHERE id = ?1", product).value_or(-1);
  }
  std::int64_t count(const std::string& sql) {
    auto g = t.db();
    return g->one_i64(sql).value_or(-1);
  }
  void exec(const std::string& sql) {
    auto g = t.db();
    g->exec(sql);
  }
  void allow_out_over_stock(const std::string& value) {
    auto g = t.db();
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('allow_out_over_stock', ?1)", value);
  }

  TestApp t;
  std::int64_t admin_ = 0;
};

}  // namespace orv::test
