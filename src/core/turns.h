#pragma once
// Turns handed out in the order they were taken: each caller draws a number
// and waits until it is served. A waiter sleeps on a condition of its own, so
// passing the turn wakes exactly the next holder instead of every waiter
// (waking all of them made each hand-over cost more the more callers queued).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace orv {

class Turns {
 public:
  std::uint64_t take() {
    std::lock_guard<std::mutex> l(m_);
    return next_++;
  }
  // Returns once turn `n` is being served.
  void wait(std::uint64_t n) {
    std::unique_lock<std::mutex> l(m_);
    if (serving_ == n) return;
    std::condition_variable mine;
    sleepers_.emplace(n, &mine);
    mine.wait(l, [&] { return serving_ == n; });
    sleepers_.erase(n);
  }
  // Ends the turn being served and wakes the holder of the next one, if it sleeps.
  void pass() {
    std::lock_guard<std::mutex> l(m_);
    ++serving_;
    // Woken while the lock is held: the sleeper's condition lives on its
    // stack and may be gone as soon as it can see its turn.
    auto it = sleepers_.find(serving_);
    if (it != sleepers_.end()) it->second->notify_one();
  }

 private:
  std::mutex m_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
  std::unordered_map<std::uint64_t, std::condition_variable*> sleepers_;
};

}  // namespace orv
