// How long opening takes: a new file, and a file holding 100,000 documents
// (every opening repeats the whole preparation, so this is the cost of each
// start and of each switch to another file).
//
//   build/db_open [documents] [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "db/open.h"
#include "support/data_gen.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// SQLite may keep a -wal and a -shm file beside the database; one left behind would mean that the
// next opening does not start from nothing. The error code form of remove keeps an absent file
// from throwing.
static void remove_db(const fs::path& f) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(f.string() + suffix, ec);
}

// Takes a copy, so sorting leaves the caller's order alone: main still reads big_ms.front() as the
// first opening. With an even count it gives the upper middle value, the third smallest of four.
// The vector must not be empty.
static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int main(int argc, char** argv) {
  std::int64_t documents = argc > 1 ? std::atoll(argv[1]) : 100000;
  int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  // The process id keeps two runs at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("orv-bench-open-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path fresh = dir / "fresh.db", big = dir / "big.db";

  std::vector<double> fresh_ms;
  for (int i = 0; i < repeats; ++i) {
    remove_db(fresh);
    auto t = Clock::now();
    auto c = orv::db::open_database(fresh);
    // The time is taken before the result is checked and before c goes out of scope, so neither is
    // in the figure.
    fresh_ms.push_back(ms_since(t));
    if (!c.ok()) {
      std::fprintf(stderr, "open failed: %s\n", c.error().c_str());
      return 1;
    }
  }
  std::printf("new file:            median %.1f ms over %d\n", median(fresh_ms), repeats);

  remove_db(big);
  {
    // The block ends this connection's scope before the timed openings begin.
    auto c = orv::db::open_database(big);
    if (!c.ok()) {
      std::fprintf(stderr, "open failed: %s\n", c.error().c_str());
      return 1;
    }
    auto t = Clock::now();
    orv::bench::GenOptions o;
    o.documents = documents;
    o.contacts = 5000;
    o.products = 2000;
    auto n = orv::bench::generate(**c, o);
    std::printf("generated %lld documents, %lld items, %lld payments in %.0f ms\n", static_cast<long long>(n.documents),
                static_cast<long long>(n.items), static_cast<long long>(n.payments), ms_since(t));
  }

  std::vector<double> big_ms;
  for (int i = 0; i < repeats; ++i) {
    // Unlike the first loop, nothing is removed between rounds: the first opening meets the file
    // as the generator left it, so it is also printed apart from the median.
    auto t = Clock::now();
    auto c = orv::db::open_database(big);
    big_ms.push_back(ms_since(t));
    if (!c.ok()) {
      std::fprintf(stderr, "open failed: %s\n", c.error().c_str());
      return 1;
    }
  }
  std::printf("file with %lld docs: median %.1f ms over %d (first %.1f ms)\n", static_cast<long long>(documents),
              median(big_ms), repeats, big_ms.front());

  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
