// The two cheque lists on a file of 50,000 issued and 50,000 received cheques,
// each with the page's reply text written from its rows (they are read while
// they are written), against the bare SQL of the same statements in the same
// run.
//
//   build/cheques [cheques]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/money/cheques.h"
#include "records/write.h"
#include "support/temp_db.h"
#include "support/timing.h"

using namespace orv;

namespace {

using orv::bench::bare_rows;
using orv::bench::best_of;
using orv::bench::ms_since;

// Statuses cycle with the row index, so every fifth issued cheque is 'unused' and is dropped by
// the WHERE of the issued list: of 50,000 rows, 40,000 remain.
void generate(db::Connection& c, long n) {
  db::Tx tx(c);
  const char* statuses_i[] = {"issued", "delivered", "cashed", "bounced", "unused"};
  const char* statuses_r[] = {"pending", "cashed", "bounced", "transferred"};
  for (long i = 0; i < n; ++i) {
    // Adding 100 and cutting the first digit pads to two digits: i = 30 gives month 107 and day
    // 103, so "2024-07-03". Days stop at 28, which exists in every month.
    std::string day =
        "2024-" + std::to_string(1 + i % 12 + 100).substr(1) + "-" + std::to_string(1 + i % 28 + 100).substr(1);
    c.run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, account_number, amount, issue_date, "
        "due_date, payee_name, payee_phone, description, status, sayadi_number, serial_number) "
        "VALUES (?1, 'بانک ملت', 'شعبه مرکزی', '0101010101', ?2, '2024-01-01', ?3, 'گیرنده چک', '09120000000', "
        "'شرح چک صادره', ?4, '1234567890123456', 'A1')",
        "I-" + std::to_string(i), 100000 + i, day, statuses_i[i % 5]);
    c.run(
        "INSERT INTO cheques_received (cheque_number, bank_name, branch_name, account_number, amount, issue_date, "
        "due_date, contact_name, contact_phone, description, status, sayadi_number, serial_number) "
        "VALUES (?1, 'بانک صادرات', 'شعبه بازار', '0202020202', ?2, '2024-01-01', ?3, 'صادرکننده چک', "
        "'09130000000', 'شرح چک دریافتی', ?4, '6543210987654321', 'B2')",
        "R-" + std::to_string(i), 200000 + i, day, statuses_r[i % 4]);
  }
  tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 50000;
  auto db_ = bench::open_temp_database();
  db::Connection& c = *db_;
  auto t0 = std::chrono::steady_clock::now();
  generate(c, n);
  std::printf("generated %ld issued and %ld received cheques in %.0f ms\n", n, n, ms_since(t0));

  // Times one list command against its statement, best of five each. The counters are overwritten
  // by each run, so the printed sizes are those of the last one.
  auto measure = [&](const char* name, auto&& body, const std::string& sql) {
    std::size_t listed = 0, bare = 0, bytes = 0;
    double ms = best_of(5, [&] {
      auto r = body(c);
      if (!r.ok()) {
        std::fprintf(stderr, "%s: %s\n", name, r.error().c_str());
        std::exit(1);
      }
      // Without this reset the count would add up over the five runs.
      listed = 0;
      auto counted = r.value();
      // Wraps the row writer to count rows. The original writer is kept in next, and ++listed runs
      // only after it returned true, so the final call that finds no row is not counted.
      counted.write_next = [&, next = r.value().write_next](std::string& out, rec::KeyOrder order) {
        return next(out, order) && ++listed;
      };
      // Building the text is what pulls the rows, so it has to stay inside the timed body.
      bytes = rec::to_json_text(counted, rec::KeyOrder::declared).size();
    });
    // The statement is prepared on every run, so its compilation counts towards the bare time.
    double bare_ms = best_of(5, [&] {
      auto s = c.prepare(sql);
      bare = bare_rows(s);
    });
    std::printf("%s: %zu rows (reply %zu bytes), %.1f ms; bare SQL %zu rows, %.1f ms; ratio %.2f\n", name, listed,
                bytes, ms, bare, bare_ms, ms / bare_ms);
  };
  // The column list comes from the command's own select text, but the WHERE and ORDER BY are
  // repeated by hand and have to follow get_cheques_issued if it changes.
  measure("get_cheques_issued", cheques::get_cheques_issued,
          std::string(cheques::cheque_issued_select()) + " WHERE status != 'unused' ORDER BY due_date ASC");
  measure("get_cheques_received", cheques::get_cheques_received,
          std::string(cheques::cheque_received_select()) + " ORDER BY due_date ASC");
  return 0;
}
