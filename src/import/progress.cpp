/*
 * Turns the atomics written by the importing worker into a plain snapshot for a polling reader.
 */
#include "import/progress.h"

#include <algorithm>

namespace orv::import {

ProgressView Progress::view() const {
  ProgressView v;
  const auto stage = static_cast<Stage>(stage_.load(std::memory_order_acquire));
  v.running = stage != Stage::idle;
  v.stage = stage == Stage::reading    ? "reading"
            : stage == Stage::checking ? "checking"
            : stage == Stage::writing  ? "writing"
                                       : "";
  v.total = total_.load(std::memory_order_relaxed);
  // A read that overlaps start() can pair an old count with a new total: 500 of 100 shows as 100.
  v.done = std::min(done_.load(std::memory_order_relaxed), v.total);
  return v;
}

Progress& progress() {
  static Progress p;
  return p;
}

}  // namespace orv::import
