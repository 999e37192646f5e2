/*
 * Lets tests save, rewrite and delete documents together with their cost and stock effects, then
 * read the resulting layers, allocations, line costs and stock. A Doc and its Lines become rows
 * first, and the new item ids are then paired with the lines by position when the effects are
 * applied. Methods that take a connection work inside a transaction the caller has opened, while
 * save, update and update_fails open their own. The reading helpers fetch a connection for each
 * call, so they see what earlier calls committed.
 */
#pragma once
// A fresh database with a signed-in administrator, products added through the
// commands, and documents written directly in SQL. The document helpers do
// what the document commands do with stock and cost: on saving, the cost
// layers and then the stock movements; on rewriting, the consumption given
// back and the stock reversed before the lines are replaced; on deleting, the
// consumer guard, the restore, the document's layers and its stock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "commands/cost_layers.h"
#include "commands/stock.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {

struct Line {
  std::int64_t product_id;
  double quantity;
  std::int64_t unit_price = 0;
  std::optional<std::int64_t> preferred_layer_id = std::nullopt;
  std::optional<std::int64_t> suggested_sale_price = std::nullopt;
};

// One type fills both the type and the document_type column, so these tests cannot make the two
// differ.
struct Doc {
  std::string type = "sale";
  std::string status = "confirmed";
  std::string kind = "invoice";
  std::string date = "2024-01-01";
  std::optional<std::string> invoice_number = std::nullopt;
  std::optional<std::int64_t> contact_id = std::nullopt;
};

class ProductsTest : public ::testing::Test {
 protected:
  // A derived fixture that overrides this has to call it, or this sign-in does not happen and
  // admin_ stays 0.
  void SetUp() override { admin_ = sign_in_admin(t); }

  static json product(const std::string& code, std::int64_t sale_price = 0, std::int64_t purchase_price = 0,
                      double initial_stock = 0, const std::string& item_type = "good") {
    return {{"code", code},           {"name", "کالا " + code}, {"item_type", item_type},
            {"category", nullptr},    {"unit", nullptr},        {"sale_price", sale_price},
            {"purchase_price", purchase_price}, {"initial_stock", initial_stock}, {"reorder_point", 0},
            {"note", nullptr}};
  }
  std::int64_t add(const json& p) { return t.ok("add_product", {{"product", p}}).get<std::int64_t>(); }

  // Runs `f` on the connection inside one transaction, as a command would.
  template <class F>
  void in_tx(F&& f) {
    auto g = t.db();
    // Declared after the guard, so it is destroyed before the guard is. If f throws, the commit is
    // not reached and the error goes on to the caller.
    db::Tx tx(g.conn());
    f(g.conn());
    tx.commit();
  }
  // The error text of `f` run inside a transaction that is then rolled back.
  template <class F>
  std::string fails_in_tx(F&& f) {
    // There is no commit on any path, so changes made before the failure are dropped too. Only
    // Failure is caught; another exception type escapes and fails the test. If f succeeds, the
    // test is marked failed and an empty text is returned.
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

  // Inserts the document and its lines; returns the document id.
  std::int64_t insert_document(db::Connection& c, const Doc& d, const std::vector<Line>& lines,
                               std::vector<std::int64_t>* item_ids = nullptr) {
    std::int64_t id = c.insert(
        "INSERT INTO documents (type, document_type, status, invoice_kind, date, invoice_number, contact_id) "
        "VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6)",
        d.type, d.status, d.kind, d.date, d.invoice_number, d.contact_id);
    insert_lines(c, id, lines, item_ids);
    return id;
  }
  void insert_lines(db::Connection& c, std::int64_t doc, const std::vector<Line>& lines,
                    std::vector<std::int64_t>* item_ids) {
    for (const auto& l : lines) {
      // The line total is cut to whole units: 2.5 at 101 is 252.5 and is stored as 252. A missing
      // suggested price is stored as 0 here, while cost_lines hands on the empty optional itself.
      auto item = c.insert(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, "
          "suggested_sale_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          doc, l.product_id, l.quantity, l.unit_price, static_cast<std::int64_t>(l.quantity * l.unit_price),
          l.suggested_sale_price.value_or(0));
      // Ids are appended in line order. Callers pass an empty vector, since cost_lines reads it by
      // index from 0.
      if (item_ids) item_ids->push_back(item);
    }
  }
  static std::vector<cost_layers::CostLayerLine> cost_lines(const std::vector<Line>& lines,
                                                            const std::vector<std::int64_t>& items) {
    std::vector<cost_layers::CostLayerLine> out;
    // Line i belongs to item i, so items needs at least as many entries as lines; nothing checks
    // this.
    for (std::size_t i = 0; i < lines.size(); ++i)
      out.push_back({lines[i].preferred_layer_id, lines[i].suggested_sale_price, items[i], lines[i].product_id,
                     lines[i].quantity, lines[i].unit_price});
    return out;
  }
  static std::vector<stock::StockItem> stock_lines(const std::vector<Line>& lines) {
    std::vector<stock::StockItem> out;
    for (const auto& l : lines) out.push_back({l.product_id, l.quantity, l.unit_price});
    return out;
  }
  // Kind and status are passed on as they are. This helper does not itself hold back drafts or
  // proformas, so tests of those exercise the real functions' own decision.
  void apply_effects(db::Connection& c, std::int64_t id, const Doc& d, const std::vector<Line>& lines,
                     const std::vector<std::int64_t>& items) {
    cost_layers::apply_document_cost_layers(c, id, d.type, d.kind, d.status, cost_lines(lines, items));
    stock::apply_document_stock_movements(c, id, d.type, d.kind, d.status, d.date, d.invoice_number,
                                          stock_lines(lines));
  }

  // A saved document with its cost and stock effects; throws the refusal.
  std::int64_t save(const Doc& d, const std::vector<Line>& lines) {
    std::int64_t id = 0;
    in_tx([&](db::Connection& c) {
      std::vector<std::int64_t> items;
      id = insert_document(c, d, lines, &items);
      apply_effects(c, id, d, lines, items);
    });
    return id;
  }
  void rewrite(db::Connection& c, std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
    // Both give-backs run while the old item rows still exist, because allocations hang on
    // document_items by id. After the delete below there would be no way from the document to what
    // it had consumed.
    cost_layers::restore_document_cost_layers(c, id);
    stock::reverse_document_stock_movements(c, id);
    // The contact is not part of this update, so Doc::contact_id has no effect on a rewrite.
    c.run(
        "UPDATE documents SET type = ?1, document_type = ?1, status = ?2, invoice_kind = ?3, date = ?4, "
        "invoice_number = ?5 WHERE id = ?6",
        d.type, d.status, d.kind, d.date, d.invoice_number, id);
    c.run("DELETE FROM document_items WHERE document_id = ?1", id);
    std::vector<std::int64_t> items;
    insert_lines(c, id, lines, &items);
    apply_effects(c, id, d, lines, items);
  }
  void update(std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
    in_tx([&](db::Connection& c) { rewrite(c, id, d, lines); });
  }
  std::string update_fails(std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
    // The attempt is rolled back, so the test can go on to check that the document, its layers and
    // the stock are as they were.
    return fails_in_tx([&](db::Connection& c) { rewrite(c, id, d, lines); });
  }
  void erase(db::Connection& c, std::int64_t id) {
    // Comes before anything is given back, so a refusal meets the document still whole. The items
    // and the document row go last because the steps above work from the document id.
    cost_layers::list_consumers_of_document_layers(c, id);
    cost_layers::restore_document_cost_layers(c, id);
    cost_layers::delete_document_cost_layers(c, id);
    stock::reverse_document_stock_movements(c, id);
    c.run("DELETE FROM document_items WHERE document_id = ?1", id);
    c.run("DELETE FROM documents WHERE id = ?1", id);
  }

  // ---- reading back ----
  struct LayerRow {
    std::int64_t id, unit_cost;
    double initial, remaining;
    std::string source;
    std::int64_t suggested;
    // Compares the quantities as exact doubles, so tests should use values that binary fractions
    // represent exactly, such as 2.5.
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
  // Use it where the product stands on one line of the document: with two such lines the query
  // does not say which is read. A missing line gives -1.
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
    // The replace form lets a test set the value again after an earlier call without first
    // checking for the key.
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('allow_out_over_stock', ?1)", value);
  }

  TestApp t;
  std::int64_t admin_ = 0;
};

}  // namespace orv::test
