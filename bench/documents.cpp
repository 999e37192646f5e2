// The document list and the document detail on a file of 100,000 documents
// with 5 lines each, against the bare SQL of the same statements in the same
// run; and a sale of 20 lines consuming from 20,000 cost layers.
//
//   build/bench_documents [documents]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/documents/documents.h"
#include "local_session/current_user.h"
#include "records/write.h"
#include "support/data_gen.h"
#include "support/temp_db.h"
#include "support/timing.h"

using namespace orv;

namespace {

using orv::bench::bare_rows;
using orv::bench::best_of;
using orv::bench::ms_since;

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  auto db_ = bench::open_temp_database();
  db::Connection& c = *db_;

  auto t0 = std::chrono::steady_clock::now();
  bench::GenOptions o;
  o.documents = n;
  o.items_per_document = 5;
  o.exact_items = true;
  auto counts = bench::generate(c, o);
  std::printf("generated %lld documents, %lld lines in %.0f ms\n", static_cast<long long>(counts.documents),
              static_cast<long long>(counts.items), ms_since(t0));

  // The list: the command's body with the page's reply text written from it
  // (the rows are read while they are written), against the same statement
  // stepped bare.
  std::size_t listed = 0, bare = 0, bytes = 0;
  double list_ms = best_of(3, [&] {
    auto r = documents::get_documents(c);
    if (!r.ok()) {
      std::fprintf(stderr, "get_documents: %s\n", r.error().c_str());
      std::exit(1);
    }
    // Set back in each run, because best_of repeats the body: otherwise three runs over 100,000
    // documents would report 300,000 rows.
    listed = 0;
    // A copy of the reply whose row writer is wrapped to count. The wrapper holds the original
    // writer, taken from r, as next; calling counted.write_next inside it would call itself
    // without end.
    auto counted = r.value();
    counted.write_next = [&, next = r.value().write_next](std::string& out, rec::KeyOrder order) {
      // The count goes up only when next returns true, so the call that ends the list is not
      // counted. The raised count is never zero there, so the wrapper passes the true on.
      return next(out, order) && ++listed;
    };
    bytes = rec::to_json_text(counted, rec::KeyOrder::declared).size();
  });
  double list_bare_ms = best_of(3, [&] {
    // Prepared inside the run, so compiling the statement is part of the bare time.
    auto s = c.prepare(documents::document_list_sql());
    bare = bare_rows(s);
  });
  std::printf("get_documents: %zu rows (reply %zu bytes), %.1f ms; bare SQL %zu rows, %.1f ms; ratio %.2f\n", listed,
              bytes, list_ms, bare, list_bare_ms, list_ms / list_bare_ms);

  // The detail of 2,000 documents spread over the file.
  const int detail_runs = 2000;
  // Steps through the ids in strides of 7919, wrapped to the number of documents, so that
  // neighbouring calls land far apart. With 100,000 documents i = 0 gives 1, i = 1 gives 7,920 and
  // i = 13 gives 2,948. The 1 + keeps the result from 1 to the count, which relies on the
  // generated ids running that way.
  auto id_at = [&](int i) { return 1 + (static_cast<std::int64_t>(i) * 7919) % counts.documents; };
  double detail_ms = best_of(3, [&] {
    for (int i = 0; i < detail_runs; ++i) {
      auto r = documents::get_document_detail(c, id_at(i));
      if (!r.ok()) {
        std::fprintf(stderr, "get_document_detail: %s\n", r.error().c_str());
        std::exit(1);
      }
    }
  });
  // Takes the same ids in the same order as the command's runs, so both sides read the same
  // documents.
  double detail_bare_ms = best_of(3, [&] {
    for (int i = 0; i < detail_runs; ++i) {
      auto id = id_at(i);
      auto d = c.prepare(documents::document_by_id_sql());
      d.bind(1, id);
      bare_rows(d);
      auto l = c.prepare(documents::document_lines_sql());
      l.bind(1, id).bind(2, "x");
      bare_rows(l);
      auto p = c.prepare(
          "SELECT dp.id, dp.document_id, dp.payment_date, dp.payment_amount, dp.payment_method, dp.reference_number, "
          "dp.bank_name, dp.account_number, dp.cheque_number, dp.cheque_date, dp.description, dp.status, "
          "dp.account_id, fa.name, dp.created_at FROM document_payments dp "
          "LEFT JOIN financial_accounts fa ON fa.id = dp.account_id WHERE dp.document_id = ?1 "
          "ORDER BY dp.payment_date ASC, dp.id ASC");
      p.bind(1, id);
      bare_rows(p);
      // The contact is found through the document's id, so no earlier result has to be carried
      // over. A phone_fax that is empty or only spaces becomes null after the trim, and phone is
      // taken in its place.
      auto k = c.prepare(
          "SELECT name, economic_number, national_id, province, city, address_detail, postal_code, "
          "registration_number, COALESCE(NULLIF(TRIM(phone_fax), ''), phone) FROM contacts WHERE id = "
          "(SELECT contact_id FROM documents WHERE id = ?1)");
      k.bind(1, id);
      bare_rows(k);
    }
  });
  std::printf("get_document_detail x%d: %.1f ms; bare SQL %.1f ms; ratio %.2f\n", detail_runs, detail_ms,
              detail_bare_ms, detail_ms / detail_bare_ms);

  // A sale of 20 goods over 20,000 layers: 1,000 one-unit layers per good,
  // 500 of them taken by each line. Deleted after each run so that every run
  // finds the same layers.
  std::vector<std::int64_t> goods;
  {
    // One transaction for all 20,020 rows, the 20 goods and their 20,000 layers, spares a commit
    // for each insert.
    db::Tx tx(c);
    for (int g = 0; g < 20; ++g) {
      auto id = c.insert(
          "INSERT INTO products (code, name, item_type, sale_price, purchase_price, current_stock) "
          "VALUES (?1, ?2, 'good', 1000, 600, 1000)",
          "L-" + std::to_string(g), "لایه‌دار " + std::to_string(g));
      // Unit costs run from 500 to 699 and start over every 200 layers, so a line taking 500
      // layers meets many prices. The first 500 layers of a good add up to 294,750: two full turns
      // of 119,900 and half a turn of 54,950.
      for (int l = 0; l < 1000; ++l)
        c.run(
            "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
            "source_type, suggested_sale_price) VALUES (?1, ?2, 1, 1, 'initial', 1000)",
            id, 500 + l % 200);
      goods.push_back(id);
    }
    tx.commit();
  }
  DocumentInput doc;
  doc.document_type = "sale";
  // Relies on the generated file having a contact with id 1.
  doc.contact_id = 1;
  doc.date = "2024-06-01";
  doc.tax_mode = doc.discount_mode = "percent";
  doc.adjustment_scope = "invoice";
  doc.currency_label = "تومان";
  std::vector<DocumentItemInput> items;
  for (auto g : goods) {
    DocumentItemInput it;
    it.product_id = g;
    it.quantity = 500;
    it.unit_price = 1000;
    it.line_total = 500000;
    items.push_back(it);
    // Each line is 500 units at 1,000, so 500,000, and the 20 lines add 10,000,000. No tax or
    // discount amount is set, which is why the payable amount below equals the subtotal.
    doc.subtotal += it.line_total;
  }
  doc.payable_amount = doc.subtotal;
  std::int64_t cost = 0;
  // Starts above any real time, so the first run replaces it and the fastest of the three remains.
  double create_ms = 1e18;
  for (int run = 0; run < 3; ++run) {
    auto a = std::chrono::steady_clock::now();
    auto r = documents::create_document(c, doc, items);
    create_ms = std::min(create_ms, ms_since(a));
    if (!r.ok()) {
      std::fprintf(stderr, "create_document: %s\n", r.error().c_str());
      return 1;
    }
    // Has to be read before the document is deleted below. The input lines set no unit cost, so
    // this shows the cost recorded for the sale; it is outside the timing.
    cost = c.one_i64("SELECT SUM(quantity * unit_cost) FROM document_items WHERE document_id = ?1", r.value().id)
               .value_or(0);
    // Not timed either. Without it the second run would use up the other 500 layers of each good
    // and the third would find none.
    auto d = documents::delete_document(c, r.value().id);
    if (!d.ok()) {
      std::fprintf(stderr, "delete_document: %s\n", d.error().c_str());
      return 1;
    }
  }
  std::printf("create_document, 20 lines over 20,000 layers (10,000 takes): %.1f ms (cost %lld)\n", create_ms,
              static_cast<long long>(cost));
  return 0;
}
