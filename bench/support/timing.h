#pragma once
// The timing and bare-SQL pieces every benchmark measures with: the baseline
// a command is compared to steps the same statement and reads every column of
// every row in its stored kind, the least any mapping has to do.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "db/connection.h"

namespace orv::bench {

inline double ms_since(std::chrono::steady_clock::time_point a) {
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

// ORV_BENCH_RUNS=n times each figure over n calls instead of `fallback` (to
// profile one).
inline int runs_or(int fallback) {
  const char* n = std::getenv("ORV_BENCH_RUNS");
  return n ? std::max(1, std::atoi(n)) : fallback;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline std::size_t bare_rows(db::Stmt& s) {
  std::size_t rows = 0;
  volatile std::int64_t sink = 0;
  const int n = s.column_count();
  while (s.step()) {
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(s.raw(), i)) {
        case SQLITE_INTEGER:
          sink = sink + sqlite3_column_int64(s.raw(), i);
          break;
        case SQLITE_FLOAT:
          sink = sink + static_cast<std::int64_t>(sqlite3_column_double(s.raw(), i));
          break;
        case SQLITE_TEXT:
          sink = sink + reinterpret_cast<std::intptr_t>(sqlite3_column_text(s.raw(), i)) +
                 sqlite3_column_bytes(s.raw(), i);
          break;
        default:
          break;
      }
    }
    ++rows;
  }
  return rows;
}

}  // namespace orv::bench
