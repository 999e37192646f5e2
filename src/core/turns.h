#pragma once
// Turns handed out in the order they were taken: each caller draws a number
// and waits until it is served, so a holder that comes straight back draws a
// new number behind everyone already waiting and never jumps the queue.
//
// A hand-over to a thread that sleeps costs a wake-up, which takes longer than
// a short command runs; a lock that wakes its next holder at each hand-over
// serves many callers far slower than one. So the few holders nearest their
// turn spin on it, and a turn passes to a spinner with no wake-up at all.
// Holders further back sleep, each on a condition of its own, and each pass
// wakes the one holder that has just come near enough to spin (never every
// waiter). A spinner whose turn does not come within a short while (a long
// command is running) goes to sleep until its turn, and the pass that serves
// it wakes it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orv {

class Turns {
 public:
  std::uint64_t take() { return next_.fetch_add(1, std::memory_order_relaxed); }
  // Returns once turn `n` is being served.
  void wait(std::uint64_t n);
  // Ends the turn being served. The next holder, if it spins, goes on at
  // once; the pass then wakes the holder of that turn if it sleeps, and the
  // holder that has just come near enough to spin.
  void pass();

 private:
  enum class Until { near, turn };
  struct Sleeper {
    std::uint64_t n;
    Until until;
    std::condition_variable wake;
    Sleeper* next;
  };

  bool may_go(std::uint64_t n, Until until) const;
  bool spin(std::uint64_t n) const;
  void sleep(std::uint64_t n, Until until);

  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::uint64_t> serving_{0};
  std::atomic<int> sleeping_{0};
  std::mutex m_;
  Sleeper* sleepers_ = nullptr;  // guarded by m_
};

}  // namespace orv
