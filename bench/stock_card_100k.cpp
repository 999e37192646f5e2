// The stock card of one product with 100,000 movements: half of them on
// documents with a contact, a quarter on documents without one, a quarter
// without a document, spread over ten years of dates.
//
//   build/stock_card_100k [movements]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/inventory/products.h"
#include "support/temp_db.h"

using namespace orv;

// Fills a temporary database with one product's movements, then times the stock card command and,
// separately, the bare query with its rows only stepped through. Both are run five times and the
// fastest is kept, so the gap between the two figures approximates what the command adds to its
// SQL. The data must be committed first, and its load time is printed apart from both.
int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  auto conn = bench::open_temp_database();
  db::Connection& c = *conn;

  auto t0 = std::chrono::steady_clock::now();
  {
    // One transaction covers all the inserts, which spares a commit for every row.
    db::Tx tx(c);
    std::int64_t product = c.insert(
        "INSERT INTO products (code, name, sale_price, purchase_price, initial_stock, current_stock) "
        "VALUES ('1', 'bench', 1000, 600, 50, 50)");
    std::int64_t contact = c.insert("INSERT INTO contacts (name) VALUES ('customer')");
    std::int64_t with_contact = 0, without = 0;
    for (long i = 0; i < n; ++i) {
      char date[16];
      // Multiplying by 7 steps through all ten years, 2015 to 2024, in ten rows: i = 1 gives
      // 2022-02-02. Days stop at 28, so the date is valid in every month.
      std::snprintf(date, sizeof date, "20%02ld-%02ld-%02ld", 15 + (i * 7 % 10), 1 + i % 12, 1 + i % 28);
      std::optional<std::int64_t> doc;
      if (i % 4 < 2) {
        // A new document starts every 100 rows and serves the 50 of them with i % 4 below 2. It
        // keeps the date of the row that opened it, while its movements carry their own.
        if (i % 100 == 0 || !with_contact)
          with_contact =
              c.insert("INSERT INTO documents (type, date, contact_id) VALUES ('sale', ?1, ?2)", date, contact);
        doc = with_contact;
      } else if (i % 4 == 2) {
        // The remainder 2 is the first in each hundred to reach this branch, so each of these
        // documents takes 25 movements.
        if (i % 100 == 2 || !without)
          without = c.insert("INSERT INTO documents (type, date) VALUES ('purchase', ?1)", date);
        doc = without;
      }
      // With i % 4 at 3, doc is still empty here, which gives the movements without a document.
      c.run(
          "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, "
          "reference_number, description) VALUES (?1, ?2, ?3, ?4, ?5, 'F-1', 'bench')",
          product, doc, date, i % 2 ? "sale" : "purchase", 1.0 + (i % 3));
    }
    tx.commit();
  }
  auto t1 = std::chrono::steady_clock::now();

  double best = 1e9;
  std::size_t rows = 0;
  for (int run = 0; run < 5; ++run) {
    auto a = std::chrono::steady_clock::now();
    // Id 1 is the product inserted above, the first in its table.
    auto card = products::get_product_kardex(c, 1);
    auto b = std::chrono::steady_clock::now();
    if (!card.ok()) {
      std::fprintf(stderr, "kardex: %s\n", card.error().c_str());
      return 1;
    }
    rows = card->size();
    best = std::min(best, std::chrono::duration<double, std::milli>(b - a).count());
  }
  // The same query stepped with nothing done per row: the floor for the command.
  double sql_only = 1e9;
  for (int run = 0; run < 5; ++run) {
    auto a = std::chrono::steady_clock::now();
    // Preparing is timed too, as part of the query's cost. The left joins keep movements that have
    // no document or no contact; inner joins would drop half the rows.
    auto s = c.prepare(
        "SELECT sm.movement_date, sm.movement_type, sm.description, sm.quantity, sm.reference_number, c.name "
        "FROM stock_movements sm LEFT JOIN documents d ON d.id = sm.document_id "
        "LEFT JOIN contacts c ON c.id = d.contact_id "
        "WHERE sm.product_id = ?1 AND sm.movement_type != 'initial' ORDER BY sm.movement_date ASC, sm.id ASC");
    s.bind(1, std::int64_t{1});
    std::size_t k = 0;
    while (s.step()) ++k;
    auto b = std::chrono::steady_clock::now();
    sql_only = std::min(sql_only, std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::printf("data: %ld movements in %.0f ms\n", n, std::chrono::duration<double, std::milli>(t1 - t0).count());
  std::printf("stock card: %zu rows, best of 5: %.1f ms (its query alone: %.1f ms)\n", rows, best, sql_only);
  return 0;
}
