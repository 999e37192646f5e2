// One sale line that consumes many cost layers: a product with N purchases of
// one unit each (N layers), then a confirmed sale of all N units; also the
// restore of that sale's consumption and the price preview over N layers.
//
//   build/products_fifo_sale [layers]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/inventory/cost_layers.h"
#include "commands/inventory/stock.h"
#include "support/temp_db.h"

using namespace orv;

static double ms_since(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 20000;
  auto conn = bench::open_temp_database();
  db::Connection& c = *conn;
  std::int64_t product = 0, sale = 0, item = 0;
  {
    // The setup has its own transaction, committed before the first clock starts, so none of it is
    // timed.
    db::Tx tx(c);
    product =
        c.insert("INSERT INTO products (code, name, sale_price, purchase_price) VALUES ('1', 'bench', 1000, 600)");
    std::int64_t purchase =
        c.insert("INSERT INTO documents (type, document_type, date) VALUES ('purchase', 'purchase', '2024-01-01')");
    // Costs run from 500 to 699 and suggested prices from 900 to 1199, so neighbouring layers
    // differ. With 20,000 layers each cost comes up 100 times and the mean is 599.5.
    for (long i = 0; i < n; ++i)
      c.run(
          "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
          "source_type, source_document_id, suggested_sale_price) VALUES (?1, ?2, 1, 1, 'purchase', ?3, ?4)",
          product, 500 + i % 200, purchase, 900 + i % 300);
    // The layers are inserted directly, so the product's stock is set by hand to their sum.
    c.run("UPDATE products SET current_stock = ?1 WHERE id = ?2", static_cast<double>(n), product);
    sale = c.insert(
        "INSERT INTO documents (type, document_type, date, invoice_number) VALUES ('sale', 'sale', '2024-02-01', "
        "'S-1')");
    // The line's quantity equals the number of one-unit layers, so the sale has to take all of
    // them.
    item =
        c.insert("INSERT INTO document_items (document_id, product_id, quantity, unit_price) VALUES (?1, ?2, ?3, 1000)",
                 sale, product, static_cast<double>(n));
    tx.commit();
  }

  auto a = std::chrono::steady_clock::now();
  // Has to run before the sale, while the layers still hold their units.
  auto preview = cost_layers::compute_fifo_price_preview(c, product, static_cast<double>(n), std::nullopt);
  double preview_ms = ms_since(a);

  a = std::chrono::steady_clock::now();
  {
    db::Tx tx(c);
    // The item id ties the consumption to the line inserted above, whose unit_cost is read back
    // below. Layers and stock movements share one transaction, and its commit is part of the time.
    cost_layers::apply_document_cost_layers(
        c, sale, "sale", "invoice", "confirmed",
        {{std::nullopt, std::nullopt, item, product, static_cast<double>(n), 1000}});
    stock::apply_document_stock_movements(c, sale, "sale", "invoice", "confirmed", "2024-02-01", "S-1",
                                          {{product, static_cast<double>(n), 1000}});
    tx.commit();
  }
  double sale_ms = ms_since(a);
  // Read after the clock has stopped; -1 is printed when no cost is found.
  auto cost = c.one_i64("SELECT unit_cost FROM document_items WHERE id = ?1", item).value_or(-1);

  a = std::chrono::steady_clock::now();
  {
    db::Tx tx(c);
    // Works on what the sale above has committed, so this block can't be moved ahead of it. As
    // with the sale, layers and stock are put back in one transaction, commit included in the
    // time.
    cost_layers::restore_document_cost_layers(c, sale);
    stock::reverse_document_stock_movements(c, sale);
    tx.commit();
  }
  double restore_ms = ms_since(a);

  std::printf("layers: %ld\n", n);
  std::printf("price preview: %.1f ms (suggested %lld)\n", preview_ms,
              static_cast<long long>(preview.suggested_unit_price));
  std::printf("sale consuming every layer: %.1f ms (line cost %lld)\n", sale_ms, static_cast<long long>(cost));
  std::printf("restore of that sale: %.1f ms\n", restore_ms);
  return 0;
}
