#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv
