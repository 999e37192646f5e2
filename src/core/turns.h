#pragma once
// Turns handed out in the order they were taken: each caller draws a number
// and waits until it is served.
//
// Passing the turn to a sleeping thread costs a wake-up, which takes longer
// than most turns do (a setting read is a few microseconds; a wake-up, more so
// on a loaded machine, often tens). So the few holders nearest to their turn
// do not sleep: they spin on the counter and take the turn the moment it
// passes, and each pass wakes the sleeper that has just come near enough, so
// that its wake-up overlaps the turns still ahead of it. The rest sleep, each
// on a condition of its own, so that a pass wakes exactly the threads it
// concerns instead of every waiter. A near holder that spins for longer than
// a short while (a long turn ahead of it) goes to sleep too.
//
// Order is strict either way: turn n is served only after turn n-1 passed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace orv {

class Turns {
 public:
  std::uint64_t take() { return next_.fetch_add(1, std::memory_order_relaxed); }

  // Returns once turn `n` is being served.
  void wait(std::uint64_t n) {
    if (serving_.load(std::memory_order_acquire) == n) return;
    // Far back in the queue: sleep until near.
    if (n - serving_.load(std::memory_order_acquire) > kNear) sleep_until(n, n - kNear);
    for (int i = 0; i < kSpins; ++i) {
      if (serving_.load(std::memory_order_acquire) == n) return;
      relax();
    }
    sleep_until(n, n);
  }

  // Ends the turn being served and wakes the holder of the next one if it
  // sleeps, and the sleeper that is now near enough to spin.
  void pass() {
    std::lock_guard<std::mutex> l(m_);
    std::uint64_t s = serving_.load(std::memory_order_relaxed) + 1;
    serving_.store(s, std::memory_order_release);
    // Woken while the lock is held: the sleeper's condition lives on its
    // stack and may be gone as soon as it can see its turn.
    for (std::uint64_t n : {s, s + kNear}) {
      auto it = sleepers_.find(n);
      if (it != sleepers_.end()) it->second->notify_one();
    }
  }

 private:
  // How many holders spin at once, and for how long each (about 50 us).
  static constexpr std::uint64_t kNear = 3;
  static constexpr int kSpins = 2000;

  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
  }

  // Sleeps, as holder of turn n, until turn `until` is being served.
  void sleep_until(std::uint64_t n, std::uint64_t until) {
    std::unique_lock<std::mutex> l(m_);
    if (serving_.load(std::memory_order_relaxed) >= until) return;
    std::condition_variable mine;
    sleepers_.emplace(n, &mine);
    mine.wait(l, [&] { return serving_.load(std::memory_order_relaxed) >= until; });
    sleepers_.erase(n);
  }

  std::mutex m_;  // guards sleepers_ and every change of serving_
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> serving_{0};
  std::unordered_map<std::uint64_t, std::condition_variable*> sleepers_;
};

}  // namespace orv
