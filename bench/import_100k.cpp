// The import of a generated dump of 10,000 and of 100,000 documents (2 items
// and 1 payment each, 1,000 customers and 1,000 products) against the bare
// prepared inserts of the same rows and their import_meta rows in one
// transaction: the ratio at each size, and how the time grows with ten times
// the rows; then the resident memory an 80 MiB dump adds during its import.
//
//   build/import_100k [documents]   (the larger size; the smaller is a tenth)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "commands/import/import_run.h"
#include "import/detection.h"
#include "support/temp_db.h"
#include "tests/support/qx_dump.h"

using namespace orv;

namespace {

double ms_since(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// Returns the number after a line's key in /proc/self/status, or 0 when no line starts with it.
// The key must carry its colon: for "VmRSS:" and a line "VmRSS:   10240 kB", atol skips the
// blanks, stops at the unit and gives 10240.
long status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return 0;
}

// Times one import of the dump text into a new database. Opening the database falls outside the
// clock; BEGIN and COMMIT fall inside it, as they do in bare(), so the two times cover the same
// span. A failed import is reported on stderr and its time is still returned.
double ours(const std::string& text) {
  auto t = bench::open_temp_database();
  auto a = std::chrono::steady_clock::now();
  t.conn->exec("BEGIN IMMEDIATE");
  import::ImportRunParams p{std::string("7"), "bench.sql", text, true, "qx_invoice_sql_v1", nullptr};
  auto r = import::run_qx_import(*t, p);
  t.conn->exec("COMMIT");
  double ms = ms_since(a);
  if (!r.success) std::fprintf(stderr, "import: %s\n", r.message.c_str());
  return ms;
}

// The same rows written straight, with the values the import would bind.
double bare(const test::qx::Spec& s) {
  // Opened before the clock starts, as in ours(). The new file also matters for the ids: the
  // documents and items below use their loop numbers as contact and product ids.
  auto t = bench::open_temp_database();
  auto& c = *t;
  auto a = std::chrono::steady_clock::now();
  c.exec("BEGIN IMMEDIATE");
  auto meta = c.prepare(
      "INSERT INTO import_meta (source_kind, source_path, qx_store_id, legacy_table, legacy_id, local_table, "
      "local_id) VALUES ('qx_invoice_sql_v1', 'bench.sql', '7', ?1, ?2, ?3, ?4)");
  // Writes the import_meta row that ties a dump id to the local row. The dump id is bound as text,
  // the local id as an integer.
  auto record = [&](const char* legacy, std::int64_t id, const char* local, std::int64_t local_id) {
    meta.bind_all(legacy, std::to_string(id), local, local_id);
    meta.run();
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so each
    // reused statement here is reset right after its run.
    sqlite3_reset(meta.raw());
  };
  {
    auto st = c.prepare(
        "INSERT INTO products (code, name, item_type, category, unit, sale_price, purchase_price, initial_stock, "
        "current_stock, reorder_point, created_at) VALUES (?1, ?2, 'good', 'دسته', 'عدد', ?3, ?4, 0, 0, 5, "
        "'2023-01-01 09:00:00')");
    for (int p = 1; p <= s.products; ++p) {
      st.bind_all("P" + std::to_string(p), "کالا " + std::to_string(p), test::qx::item_price(p),
                  test::qx::item_price(p) / 2);
      st.run();
      sqlite3_reset(st.raw());
      // The row id is read while the arguments are evaluated, before record() inserts its own row
      // and changes what last_insert_rowid returns.
      record("products", p, "products", c.last_insert_rowid());
    }
  }
  {
    auto st = c.prepare(
        "INSERT INTO contacts (name, type, customer_code, phone, phone_fax, city, province, created_at) VALUES "
        "(?1, 'customer', ?2, ?3, ?3, 'تهران', 'تهران', '2023-01-01 09:00:00')");
    for (int k = 1; k <= s.customers; ++k) {
      // Adding 1000000 keeps the last part seven digits wide: customer 1 gets 09121000001 and
      // customer 1000 gets 09121001000.
      st.bind_all("مشتری " + std::to_string(k), "C" + std::to_string(k), "0912" + std::to_string(1000000 + k));
      st.run();
      sqlite3_reset(st.raw());
      record("customers", k, "contacts", c.last_insert_rowid());
    }
  }
  auto doc = c.prepare(
      "INSERT INTO documents (type, document_type, status, invoice_kind, payment_type, contact_id, date, "
      "description, invoice_number, subtotal, payable_amount, total_amount, paid_amount, remaining_amount, "
      "payment_status, due_date, created_at) VALUES ('sale', 'sale', 'confirmed', 'invoice', 'credit', ?1, "
      "'2023-05-01', 'x', ?2, ?3, ?3, ?3, ?4, ?5, 'partial', '2023-06-01', '2023-05-01 10:00:00')");
  auto item = c.prepare(
      "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, note) VALUES (?1, ?2, "
      "1, ?3, ?3, 'n')");
  auto pay = c.prepare(
      "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, description, "
      "status) VALUES (?1, '2023-05-02', ?2, 'cash', 'پیش پرداخت', 'completed')");
  std::int64_t pays = 0;
  for (int i = 1; i <= s.invoices; ++i) {
    std::int64_t payable = 0;
    // The document row goes in before its items and already holds the totals, so the item prices
    // are summed in a pass of their own first.
    for (int k = 0; k < s.items_per_invoice; ++k) payable += test::qx::item_price(test::qx::item_product(s, i, k));
    // Customers are taken in turn: with 1,000 of them, invoice 1000 goes to contact 1000 and
    // invoice 1001 to contact 1 again. The last two values are the paid and the remaining amount,
    // which add up to the payable one.
    doc.bind_all(((i - 1) % s.customers) + 1, "F-" + std::to_string(i), payable, test::qx::payment_of(i),
                 payable - test::qx::payment_of(i));
    doc.run();
    sqlite3_reset(doc.raw());
    // Kept in a variable because the import_meta and item inserts that follow move
    // last_insert_rowid on, while the items and the payment still need the document's id.
    auto id = c.last_insert_rowid();
    record("invoices", i, "documents", id);
    for (int k = 0; k < s.items_per_invoice; ++k) {
      int p = test::qx::item_product(s, i, k);
      item.bind_all(id, p, test::qx::item_price(p));
      item.run();
      sqlite3_reset(item.raw());
    }
    pay.bind_all(id, test::qx::payment_of(i));
    pay.run();
    sqlite3_reset(pay.raw());
    // Payments are numbered in a run of their own from 1. Items get no import_meta row here.
    record("invoice_payments", ++pays, "document_payments", c.last_insert_rowid());
  }
  c.exec("COMMIT");
  return ms_since(a);
}

}  // namespace

int measure_memory(const std::string& file);

int main(int argc, char** argv) {
  // The program starts itself again with this flag at the end of main; that second process only
  // measures memory.
  if (argc > 2 && std::string(argv[1]) == "--memory") return measure_memory(argv[2]);
  test::qx::Spec s;
  s.customers = 1000;
  s.products = 1000;
  s.kardex = false;
  s.installments = false;
  s.manual_payments = s.expenses = s.incomes = 0;
  s.style.tuples_per_statement = 1000;
  const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string text;
  double small_ours = 0, small_bare = 0;
  // The smaller size must come first: its times are kept in small_ours and small_bare for the
  // growth line of the larger one. The larger dump is also what text holds after the loop.
  for (int size : {large / 10, large}) {
    s.invoices = size;
    text = test::qx::generate(s);
    double best_ours = 1e18, best_bare = 1e18;
    for (int run = 0; run < 3; ++run) {
      // The best of three runs counts, with the bare inserts and the import taken in turns. Each
      // run opens its own database, so none meets rows left by another.
      best_bare = std::min(best_bare, bare(s));
      best_ours = std::min(best_ours, ours(text));
    }
    std::printf("import of %d documents (%.1f MiB): %.0f ms, bare inserts %.0f ms, ratio %.2f (limit 1.50)\n", size,
                text.size() / 1048576.0, best_ours, best_bare, best_ours / best_bare);
    if (size == large / 10) {
      small_ours = best_ours;
      small_bare = best_bare;
    } else {
      std::printf("ten times the documents: import %.1f times the time (limit 12.0), bare inserts %.1f times\n",
                  best_ours / small_ours, best_bare / small_bare);
    }
  }

  // Grow the dump to 80 MiB, write it out, and measure what reading and
  // importing it adds to the resident set.
  test::qx::Spec m = s;
  // Scales the count by the size of the last dump: if 100,000 documents made 40 MiB, 200,000 are
  // asked for.
  m.invoices = static_cast<int>(s.invoices * (80.0 * 1048576 / text.size()));
  text = test::qx::generate(m);
  // Cuts back to the last statement end that fits. The search starts two bytes before the limit,
  // so that with the ";\n" itself the text is at most 83886080 bytes.
  if (text.size() > 83886080) text.resize(text.rfind(";\n", 83886080 - 2) + 2);
  auto folder = bench::open_temp_database();
  std::string file = (folder.dir / "big.sql").string();
  // The stream is a temporary, closed at the end of this statement, so the whole file is written
  // before the second process reads it.
  std::ofstream(file, std::ios::binary) << text;
  // Swapping with an empty string lets go of the buffer, where clear() would usually keep its
  // capacity.
  std::string().swap(text);
  // A fresh process, whose resident set before the import is the program's alone.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return std::system((self + " --memory " + file).c_str()) == 0 ? 0 : 1;
}

int measure_memory(const std::string& file) {
  auto src = import::check_source(file);
  if (!src) return 1;
  // Taken before the dump is read, so the text in memory counts as added.
  long before = status_kb("VmRSS:");
  auto read = import::read_dump(*src);
  if (!read) {
    std::fprintf(stderr, "read: %s\n", read.error().c_str());
    return 1;
  }
  ours(read.value());
  // VmHWM is the highest resident size of the process so far, so it covers both the reading and
  // the import, even for memory already given back. From 10240 kB before to a peak of 174080 kB,
  // 160 MB were added, a ratio of 2.00 for an 80 MiB file.
  long peak = status_kb("VmHWM:");
  const double size_mb = src->size / 1048576.0;
  std::printf("80 MiB dump (%.1f MiB): resident %ld MB before, peak %ld MB, added %.0f MB, ratio %.2f (limit 3.00)\n",
              size_mb, before / 1024, peak / 1024, (peak - before) / 1024.0, (peak - before) / 1024.0 / size_mb);
  return 0;
}
