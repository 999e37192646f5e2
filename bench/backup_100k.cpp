// A backup of a file of 100,000 documents against the sqlite3 shell's
// ".backup" of the same file in the same run (medians of 7 runs, the two
// taking turns), the longest a cheap read waits for the database while a
// backup of a file whose log holds every document runs (against 100 ms), and the currency conversion of that file
// against the bare UPDATEs of its money columns.
//
//   build/backup_100k [documents]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/data/backup.h"
#include "commands/data/currency.h"
#include "support/data_gen.h"
#include "support/temp_db.h"
#include "table/command.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

double ms_since(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    best = std::min(best, ms_since(a));
  }
  return best;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void remove_copy(const fs::path& p) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(p.string() + suffix, ec);
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  auto t = bench::open_temp_database();
  bench::generate(*t, {.documents = n});
  t.conn->exec("PRAGMA wal_checkpoint(TRUNCATE);");
  fs::path file = t.dir / "bench.db";
  std::printf("file: %ld documents, %.1f MB\n", n, fs::file_size(file) / 1e6);

  db::DbState state(std::move(t.conn), file.string());
  App app;
  app.db = &state;
  app.app_data = t.dir;

  fs::path ours = t.dir / "ours.db", shell = t.dir / "shell.db";
  auto backup_ours = [&] {
    remove_copy(ours);
    auto a = std::chrono::steady_clock::now();
    auto r = backup::backup_database_to_file(state, ours.string());
    if (!r.ok()) {
      std::fprintf(stderr, "backup: %s\n", r.error().c_str());
      std::exit(1);
    }
    return ms_since(a);
  };
  // The shell reads the file while the state's connection stays open, as ours does.
  std::string cmd = "sqlite3 '" + file.string() + "' \".backup '" + shell.string() + "'\"";
  auto backup_shell = [&] {
    remove_copy(shell);
    auto a = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "sqlite3 .backup failed\n");
      std::exit(1);
    }
    return ms_since(a);
  };
  // The two take turns, so that a busy moment of the machine falls on both.
  std::vector<double> ours_runs, shell_runs;
  for (int i = 0; i < 7; ++i) {
    ours_runs.push_back(backup_ours());
    shell_runs.push_back(backup_shell());
  }
  double ours_ms = median(ours_runs), shell_ms = median(shell_runs);
  std::printf("backup (copy and quick check)   %8.1f ms\n", ours_ms);
  std::printf("sqlite3 .backup                 %8.1f ms\n", shell_ms);
  std::printf("backup / sqlite3 .backup        ratio %.2f\n", ours_ms / shell_ms);

  // Cheap reads every 2 ms while a backup runs on another thread, its log
  // first filled with every document written again and not yet checkpointed,
  // as after an import or a long day's work: the backup's checkpoint then
  // has the whole table to write back.
  {
    remove_copy(ours);
    {
      auto g = state.lock();
      g->exec("PRAGMA wal_autocheckpoint = 0");
      g->exec("UPDATE documents SET description = COALESCE(description, '') || ''");
      g->exec("PRAGMA wal_autocheckpoint = 1000");
    }
    std::error_code size_ec;
    std::printf("log before the backup: %.1f MB\n", fs::file_size(file.string() + "-wal", size_ec) / 1e6);
    std::atomic<bool> done{false};
    std::thread copier([&] {
      auto r = backup::backup_database_to_file(state, ours.string());
      if (!r.ok()) std::fprintf(stderr, "backup: %s\n", r.error().c_str());
      done = true;
    });
    double worst = 0;
    int reads = 0;
    while (!done) {
      auto a = std::chrono::steady_clock::now();
      {
        auto g = state.lock();
        (void)g->one_i64("SELECT COUNT(*) FROM settings");
      }
      worst = std::max(worst, ms_since(a));
      ++reads;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    copier.join();
    std::printf("cheap read during a backup: %d reads, longest wait %.1f ms / 100 ms   ratio %.2f\n", reads, worst,
                worst / 100.0);
  }

  // The bare UPDATEs of every money column in one transaction, rolled back.
  double bare_ms = best_of(3, [&] {
    auto g = state.lock();
    db::Tx tx(g.conn());
    for (const auto& c : currency::convertible_money_columns()) {
      std::string col(c.column);
      g->run("UPDATE " + std::string(c.table) + " SET " + col + " = " + col + " * 10 WHERE COALESCE(" + col +
             ", 0) <> 0");
    }
  });
  const Command* apply = find_command("apply_currency_conversion");
  Invoke inv;
  inv.name = "apply_currency_conversion";
  inv.args = {{"direction", "toman_to_rial"}, {"force", false}};
  auto a = std::chrono::steady_clock::now();
  auto r = apply->run_local(app, inv, nullptr);
  double conv_ms = ms_since(a);
  if (!r.ok()) {
    std::fprintf(stderr, "conversion: %s\n", r.error().c_str());
    return 1;
  }
  std::printf("conversion (preview, backup, updates, commit) %8.1f ms\n", conv_ms);
  std::printf("bare UPDATEs of the same columns              %8.1f ms\n", bare_ms);
  std::printf("ratio to bare UPDATEs plus one backup         %8.2f\n", conv_ms / (bare_ms + ours_ms));
  return 0;
}
