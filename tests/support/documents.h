#pragma once
// Documents written directly in SQL, for the tests of stock and cost layers
// until the document commands exist. Beyond the rows, the helpers do what the
// document commands do with stock and cost: on saving, the cost layers and
// then the stock movements; on rewriting, the consumption given back and the
// stock reversed before the lines are replaced; on deleting, the consumer
// guard, the restore, the document's layers and its stock. They run on the
// caller's connection, inside its transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/inventory/cost_layers.h"
#include "commands/inventory/stock.h"
#include "db/connection.h"

namespace orv::test {

struct Line {
  std::int64_t product_id;
  double quantity;
  std::int64_t unit_price = 0;
  std::optional<std::int64_t> preferred_layer_id = std::nullopt;
  std::optional<std::int64_t> suggested_sale_price = std::nullopt;
  std::int64_t unit_cost = 0;  // the line's stored cost, as the cost layers leave it
};

struct Doc {
  std::string type = "sale";
  std::string status = "confirmed";
  std::string kind = "invoice";
  std::string date = "2024-01-01";
  std::optional<std::string> invoice_number = std::nullopt;
  std::optional<std::int64_t> contact_id = std::nullopt;
  std::int64_t subtotal = 0;
  std::optional<std::int64_t> payable_amount = 0;
};

// Inserts the lines of document `doc`; their ids go to `item_ids` when given.
inline void insert_lines(db::Connection& c, std::int64_t doc, const std::vector<Line>& lines,
                         std::vector<std::int64_t>* item_ids = nullptr) {
  for (const auto& l : lines) {
    auto item = c.insert(
        "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, "
        "suggested_sale_price, unit_cost) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        doc, l.product_id, l.quantity, l.unit_price, static_cast<std::int64_t>(l.quantity * l.unit_price),
        l.suggested_sale_price.value_or(0), l.unit_cost);
    if (item_ids) item_ids->push_back(item);
  }
}

// Inserts the document and its lines, nothing else; returns the document id.
inline std::int64_t insert_document(db::Connection& c, const Doc& d, const std::vector<Line>& lines,
                                    std::vector<std::int64_t>* item_ids = nullptr) {
  std::int64_t id = c.insert(
      "INSERT INTO documents (type, document_type, status, invoice_kind, date, invoice_number, contact_id, "
      "subtotal, payable_amount) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      d.type, d.status, d.kind, d.date, d.invoice_number, d.contact_id, d.subtotal, d.payable_amount);
  insert_lines(c, id, lines, item_ids);
  return id;
}

inline std::vector<cost_layers::CostLayerLine> cost_lines(const std::vector<Line>& lines,
                                                          const std::vector<std::int64_t>& items) {
  std::vector<cost_layers::CostLayerLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.push_back({lines[i].preferred_layer_id, lines[i].suggested_sale_price, items[i], lines[i].product_id,
                   lines[i].quantity, lines[i].unit_price});
  return out;
}

inline std::vector<stock::StockItem> stock_lines(const std::vector<Line>& lines) {
  std::vector<stock::StockItem> out;
  for (const auto& l : lines) out.push_back({l.product_id, l.quantity, l.unit_price});
  return out;
}

// The cost layers, then the stock movements, of saved lines.
inline void apply_document_effects(db::Connection& c, std::int64_t id, const Doc& d, const std::vector<Line>& lines,
                                   const std::vector<std::int64_t>& items) {
  cost_layers::apply_document_cost_layers(c, id, d.type, d.kind, d.status, cost_lines(lines, items));
  stock::apply_document_stock_movements(c, id, d.type, d.kind, d.status, d.date, d.invoice_number, stock_lines(lines));
}

// A new document with its cost and stock effects; throws the refusal.
inline std::int64_t save_document(db::Connection& c, const Doc& d, const std::vector<Line>& lines) {
  std::vector<std::int64_t> items;
  std::int64_t id = insert_document(c, d, lines, &items);
  apply_document_effects(c, id, d, lines, items);
  return id;
}

// Replaces a saved document's header and lines, its effects moved along.
inline void rewrite_document(db::Connection& c, std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
  cost_layers::restore_document_cost_layers(c, id);
  stock::reverse_document_stock_movements(c, id);
  c.run(
      "UPDATE documents SET type = ?1, document_type = ?1, status = ?2, invoice_kind = ?3, date = ?4, "
      "invoice_number = ?5 WHERE id = ?6",
      d.type, d.status, d.kind, d.date, d.invoice_number, id);
  c.run("DELETE FROM document_items WHERE document_id = ?1", id);
  std::vector<std::int64_t> items;
  insert_lines(c, id, lines, &items);
  apply_document_effects(c, id, d, lines, items);
}

// Deletes a saved document and its effects; throws the refusal.
inline void erase_document(db::Connection& c, std::int64_t id) {
  cost_layers::list_consumers_of_document_layers(c, id);
  cost_layers::restore_document_cost_layers(c, id);
  cost_layers::delete_document_cost_layers(c, id);
  stock::reverse_document_stock_movements(c, id);
  c.run("DELETE FROM document_items WHERE document_id = ?1", id);
  c.run("DELETE FROM documents WHERE id = ?1", id);
}

}  // namespace orv::test
