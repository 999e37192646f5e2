#pragma once
// Checks of the stock and cost-layer invariants, for tests of every
// subsystem that moves stock:
//   EXPECT_TRUE(orv::test::stock_consistent(*t.db()));
// Each check is one query listing the rows that break its rule.
#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"

namespace orv::test {

namespace detail {
inline ::testing::AssertionResult rows_breaking(db::Connection& c, std::string_view rule, std::string_view sql) {
  auto s = c.prepare(sql);
  std::string bad;
  while (s.step()) bad += " " + s.text(0) + ";";
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << rule << ":" << bad;
}
}  // namespace detail

// A layer never holds more than it started with, nor less than nothing.
inline ::testing::AssertionResult layers_within_bounds(db::Connection& c) {
  return detail::rows_breaking(c, "cost layers out of bounds",
                               "SELECT 'layer ' || id || ': ' || quantity_remaining || ' of ' || quantity_initial "
                               "FROM product_cost_layers WHERE quantity_remaining < -1e-9 OR "
                               "quantity_remaining > quantity_initial + 1e-9 ORDER BY id");
}

// Every allocation takes a positive quantity from a layer that exists.
inline ::testing::AssertionResult allocations_valid(db::Connection& c) {
  return detail::rows_breaking(c, "cost allocations without their layer or quantity",
                               "SELECT 'allocation ' || a.id FROM document_item_cost_allocations a "
                               "LEFT JOIN product_cost_layers l ON l.id = a.layer_id "
                               "WHERE l.id IS NULL OR NOT (a.quantity > 0) ORDER BY a.id");
}

// A good's stock is what its movements add up to: incoming types add their
// quantity, the others take it away.
inline ::testing::AssertionResult stock_matches_movements(db::Connection& c) {
  return detail::rows_breaking(
      c, "stock differs from its movements",
      "SELECT 'product ' || p.id || ': ' || COALESCE(p.current_stock, 0) || ' against ' || COALESCE(m.net, 0) "
      "FROM products p LEFT JOIN (SELECT product_id, SUM(CASE WHEN movement_type IN ('purchase', 'return_sale', "
      "'initial', 'manual_in') THEN quantity ELSE -quantity END) AS net FROM stock_movements GROUP BY product_id) m "
      "ON m.product_id = p.id WHERE p.item_type = 'good' AND ABS(COALESCE(p.current_stock, 0) - COALESCE(m.net, 0)) "
      "> 1e-9 ORDER BY p.id");
}

// The open cost layers of a good hold exactly the stock there is to sell.
inline ::testing::AssertionResult layers_cover_stock(db::Connection& c) {
  return detail::rows_breaking(
      c, "cost layers do not cover the stock",
      "SELECT 'product ' || p.id || ': stock ' || COALESCE(p.current_stock, 0) || ', layers ' || COALESCE(l.held, 0) "
      "FROM products p LEFT JOIN (SELECT product_id, SUM(quantity_remaining) AS held FROM product_cost_layers "
      "GROUP BY product_id) l ON l.product_id = p.id WHERE p.item_type = 'good' AND "
      "ABS(MAX(COALESCE(p.current_stock, 0), 0) - COALESCE(l.held, 0)) > 1e-9 ORDER BY p.id");
}

// All of the layer checks.
inline ::testing::AssertionResult stock_consistent(db::Connection& c) {
  for (auto check : {layers_within_bounds, allocations_valid}) {
    auto r = check(c);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orv::test
