#pragma once
// How far the running import (or preview) of a file has come, for the user
// who waits on it: its stage and the share of that stage done. One import runs
// at a time, as it holds the database, so one record serves; it is written by
// the worker that imports and read by anyone, without a lock.
#include <atomic>
#include <cstdint>
#include <string>

#include "records/contract.h"

namespace orv::import {

enum class Stage : int { idle = 0, reading, checking, writing };

struct ProgressView {
  bool running = false;
  std::string stage;  // "reading", "checking" or "writing"; empty when idle
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

class Progress {
 public:
  void start(Stage s, std::uint64_t total) {
    done_.store(0, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    stage_.store(static_cast<int>(s), std::memory_order_release);
  }
  void set(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
  void advance(std::uint64_t n = 1) { done_.fetch_add(n, std::memory_order_relaxed); }
  void finish() { stage_.store(static_cast<int>(Stage::idle), std::memory_order_release); }
  ProgressView view() const;

 private:
  std::atomic<int> stage_{0};
  std::atomic<std::uint64_t> done_{0}, total_{0};
};

Progress& progress();

// Ends the stages of one import or preview on every path out of it.
struct ProgressScope {
  ProgressScope() = default;
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  ~ProgressScope() { progress().finish(); }
};

}  // namespace orv::import

ORV_RECORD(orv::import::ProgressView, "ImportProgress", field("running", &orv::import::ProgressView::running),
           field("stage", &orv::import::ProgressView::stage), field("done", &orv::import::ProgressView::done),
           field("total", &orv::import::ProgressView::total));
