// The import from the cheque program's file of 100,000 cheques (long
// descriptions, half received, half issued) into an empty database, against
// the bare INSERTs of the same rows in one transaction, in the same run.
//
//   build-release/cheque_import [cheques]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "db/db_state.h"
#include "support/temp_db.h"
#include "support/timing.h"
#include "table/command.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Only some of these columns are filled by write_source. The rest, such as branch_name and
// sayadi_number, stay NULL, which is why bare_inserts writes NULL in their places.
const char* const kSourceTables =
    "CREATE TABLE cheques (id INTEGER PRIMARY KEY, cheque_number TEXT, receiver_name TEXT, issuer_name TEXT, "
    "receiver_national_id TEXT, amount REAL, type TEXT, due_date TEXT, bank_name TEXT, branch_name TEXT, "
    "branch_code TEXT, serial_number TEXT, sayadi_number TEXT, account_number TEXT, status TEXT, issue_date TEXT, "
    "description TEXT, cheque_book_id INTEGER);";

// Each value follows from the row index, so bare_inserts can rebuild the same cheques without
// reading this file: i = 0 is OUTGOING cheque 100000 for 1000, i = 1 is INCOMING cheque 100001 for
// 1001. A change to the formulas here has to be made there too.
void write_source(const fs::path& file, long n) {
  auto c = db::Connection::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  c->exec(kSourceTables);
  c->exec("BEGIN");
  const std::string description(400, 'x');
  for (long i = 0; i < n; ++i)
    c->run(
        "INSERT INTO cheques (cheque_number, receiver_name, issuer_name, amount, type, due_date, bank_name, status, "
        "issue_date, description) VALUES (?1, 'گیرنده', 'صادرکننده', ?2, ?3, '2024-07-01', 'ملت', 'ISSUED', "
        "'2024-01-01', ?4)",
        std::to_string(100000 + i), static_cast<double>(1000 + i), i % 2 ? "INCOMING" : "OUTGOING", description);
  c->exec("COMMIT");
}

// Turns the callback-style command into a blocking call. The resolve callback holds a reference to
// the promise on this stack frame, so once the command is accepted the function has to wait for
// the reply before it returns. A refused dispatch returns false without waiting.
bool import(App& app, const fs::path& source) {
  std::promise<std::pair<bool, std::string>> done;
  Invoke inv;
  inv.name = "import_dravelin_database";
  inv.args = {{"sourcePath", source.string()}};
  inv.resolve = [&done](bool ok, const std::string& text) { done.set_value({ok, text}); };
  if (!dispatch_invoke(app, std::move(inv))) return false;
  auto [ok, text] = done.get_future().get();
  if (!ok) std::fprintf(stderr, "import: %s\n", text.c_str());
  return ok;
}

// The same rows as the import writes them, in one transaction.
void bare_inserts(db::Connection& c, long n) {
  const std::string description(400, 'x');
  c.exec("BEGIN");
  for (long i = 0; i < n; ++i) {
    // Odd rows go to cheques_received and even rows to cheques_issued, matching INCOMING and
    // OUTGOING in the source. Amounts are bound as integers here, while the source holds them as
    // REAL.
    if (i % 2)
      c.run(
          "INSERT INTO cheques_received (cheque_number, bank_name, branch_name, branch_code, account_number, amount, "
          "issue_date, due_date, contact_name, description, status, sayadi_number, serial_number) VALUES (?1, 'ملت', "
          "NULL, NULL, NULL, ?2, '2024-01-01', '2024-07-01', 'صادرکننده', ?3, 'pending', NULL, NULL)",
          std::to_string(100000 + i), static_cast<std::int64_t>(1000 + i), description);
    else
      c.run(
          "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, branch_code, account_number, amount, "
          "issue_date, due_date, payee_name, payee_national_id, description, status, sayadi_number, serial_number) "
          "VALUES (?1, 'ملت', NULL, NULL, NULL, ?2, '2024-01-01', '2024-07-01', 'گیرنده', NULL, ?3, 'issued', NULL, "
          "NULL)",
          std::to_string(100000 + i), static_cast<std::int64_t>(1000 + i), description);
  }
  c.exec("COMMIT");
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  auto source_home = bench::open_temp_database();
  const fs::path source = source_home.dir / "cheques.db";
  write_source(source, n);

  double ours = 1e18, bare = 1e18;
  // Both sides get a new database in each round, so neither inserts into tables filled by an
  // earlier round. The source file is only written once and is shared by all rounds.
  for (int round = 0; round < 3; ++round) {
    {
      auto t = bench::open_temp_database();
      fs::path file = t.dir / "bench.db";
      db::DbState state(std::move(t.conn), file.string());
      App app;
      app.db = &state;
      app.app_data = t.dir;
      // One run per call, because a second run inside best_of would import into a database that is
      // no longer empty. The minimum over rounds is kept outside.
      ours = std::min(ours, bench::best_of(1, [&] {
                        if (!import(app, source)) std::exit(1);
                      }));
    }
    {
      auto t = bench::open_temp_database();
      bare = std::min(bare, bench::best_of(1, [&] { bare_inserts(*t, n); }));
    }
  }
  std::printf("import of %ld source cheques %.1f ms; bare inserts %.1f ms; ratio %.2f (limit 2.00)\n", n, ours, bare,
              ours / bare);
  // The exit status carries the verdict: 300 ms against 200 ms is 1.50 and returns 0, 500 ms
  // against 200 ms is 2.50 and returns 1.
  return ours / bare <= 2.0 ? 0 : 1;
}
