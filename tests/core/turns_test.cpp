#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/turns.h"

namespace orv {
namespace {

// Turns drawn in one order are served in that order, whatever order the
// holders start waiting in (the last drawn waits first here), and a turn
// whose holder is not waiting yet is not skipped. Short turns pass to holders
// that spin; long ones make them give up spinning and sleep, and a lost
// wake-up there would hang the test.
TEST(Turns, ServesInTheOrderDrawnWhateverOrderTheWaitersArrive) {
  for (int round = 0; round < 20; ++round) {
    const auto hold = std::chrono::microseconds(round % 2 ? 300 : 0);
    Turns turns;
    const int n = 24;
    std::vector<std::uint64_t> drawn;
    for (int i = 0; i < n; ++i) drawn.push_back(turns.take());
    std::vector<std::uint64_t> served;
    std::vector<std::thread> pool;
    for (int i = n - 1; i >= 0; --i)
      pool.emplace_back([&, i] {
        turns.wait(drawn[i]);
        served.push_back(drawn[i]);  // only the turn's holder touches it
        if (hold.count()) std::this_thread::sleep_for(hold);
        turns.pass();
      });
    for (auto& t : pool) t.join();
    EXPECT_EQ(served, drawn) << "round " << round;
  }
}

// Many threads drawing and waiting over and over, as callers of a lock do:
// one holder at a time, turns served in the order drawn, and every waiter
// woken (a holder that draws again while others sleep or spin goes behind
// them). Some turns are long enough that spinners give up and sleep.
TEST(Turns, ManyCallersDrawingAgainAndAgainHoldTheirTurnsAloneAndInOrder) {
  Turns turns;
  const int threads = 16, rounds = 500;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::uint64_t> served;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        std::uint64_t n = turns.take();
        turns.wait(n);
        if (inside.fetch_add(1) != 0) overlapped = true;
        served.push_back(n);
        if ((i + t) % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        inside.fetch_sub(1);
        turns.pass();
      }
    });
  for (auto& th : pool) th.join();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(served.size(), static_cast<std::size_t>(threads * rounds));
  for (std::size_t i = 0; i < served.size(); ++i) ASSERT_EQ(served[i], i) << "position " << i;
}

}  // namespace
}  // namespace orv
