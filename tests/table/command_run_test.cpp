// How the table runs bodies: tasks reach the database in call order (on a
// worker, or on the thread of a caller that waits), a failing body rolls back
// what it left open, and the table goes on answering.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "db/db_state.h"
#include "support/harness.h"

namespace orv {
namespace {

Result<void> run_append(db::Connection& db, std::int64_t n) {
  // A short pause widens the window in which a later task could overtake.
  if (n % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  db.run("INSERT INTO seq(n) VALUES (?1)", n);
  return ok();
}
Result<void> run_half_write(db::Connection& db, std::string text) {
  db.exec("BEGIN");
  db.run("INSERT INTO seq(n) VALUES (-1)");
  fail(text);
}
Result<std::int64_t> run_count(db::Connection& db) { return db.one_i64("SELECT COUNT(*) FROM seq").value_or(0); }
Result<void> run_throw_std(db::Connection&) { throw std::runtime_error("disk I/O error"); }

const Registration run_probes{
    command("run_append", Runs::task, run_append, arg<std::int64_t>("n")),
    command("run_half_write", Runs::task, run_half_write, arg<std::string>("text")),
    command("run_count", Runs::inline_, run_count),
    command("run_throw_std", Runs::inline_, run_throw_std),
};

class CommandRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    c->exec("CREATE TABLE seq(id INTEGER PRIMARY KEY, n INTEGER)");
    state = std::make_unique<db::DbState>(std::move(c), ":memory:");
    app.db = state.get();
  }
  std::unique_ptr<db::DbState> state;
  App app;
};

TEST_F(CommandRun, TasksReachTheDatabaseInCallOrder) {
  constexpr int n = 200;
  std::vector<std::future<bool>> done;
  for (int i = 0; i < n; ++i) {
    auto p = std::make_shared<std::promise<bool>>();
    done.push_back(p->get_future());
    Invoke inv;
    inv.name = "run_append";
    inv.args = {{"n", i}};
    inv.resolve = [p](bool ok, const std::string&) { p->set_value(ok); };
    ASSERT_TRUE(invoke_gate(app, std::move(inv)));
  }
  for (auto& f : done) ASSERT_TRUE(f.get());
  auto g = state->lock();
  auto st = g->prepare("SELECT n FROM seq ORDER BY id");
  int expect = 0;
  while (st.step()) EXPECT_EQ(st.i64(0), expect++);
  EXPECT_EQ(expect, n);
}

// A carrier whose thread waits for the answer has the task run on that
// thread, answered before the gate returns, and still in its turn: the
// tasks queued before it have written first, and those after it follow.
TEST_F(CommandRun, ATaskWhoseCallerWaitsRunsOnItsThreadInItsTurn) {
  constexpr int n = 60;
  std::vector<std::future<bool>> done;
  for (int i = 0; i < n; ++i) {
    Invoke inv;
    inv.name = "run_append";
    inv.args = {{"n", i}};
    if (i % 10 == 9) {
      const auto caller = std::this_thread::get_id();
      bool answered = false, here = false;
      inv.caller_waits = true;
      inv.resolve = [&](bool ok, const std::string& text) {
        EXPECT_TRUE(ok) << text;
        answered = true;
        here = std::this_thread::get_id() == caller;
      };
      ASSERT_TRUE(invoke_gate(app, std::move(inv)));
      EXPECT_TRUE(answered) << i;
      EXPECT_TRUE(here) << i;
      continue;
    }
    auto p = std::make_shared<std::promise<bool>>();
    done.push_back(p->get_future());
    inv.resolve = [p](bool ok, const std::string&) { p->set_value(ok); };
    ASSERT_TRUE(invoke_gate(app, std::move(inv)));
  }
  for (auto& f : done) ASSERT_TRUE(f.get());
  auto g = state->lock();
  auto st = g->prepare("SELECT n FROM seq ORDER BY id");
  int expect = 0;
  while (st.step()) EXPECT_EQ(st.i64(0), expect++);
  EXPECT_EQ(expect, n);
}

TEST_F(CommandRun, FailedBodyRollsBackAndTheNextCommandRuns) {
  EXPECT_EQ(test::call(app, "run_half_write", {{"text", "ثبت نشد"}}).text, "ثبت نشد");
  // Any exception's text is answered, the database's own words in Persian.
  EXPECT_EQ(test::call(app, "run_throw_std").text, detail::texts::disk_io_error);
  auto r = test::call(app, "run_count");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "0");
  EXPECT_FALSE(state->lock()->in_transaction());
}

TEST_F(CommandRun, RefusedTaskArgumentsStillPassTheirTurn) {
  // A task whose arguments fail never locks the database, yet later calls run.
  EXPECT_FALSE(test::call(app, "run_append", {{"n", "x"}}).ok);
  EXPECT_TRUE(test::call(app, "run_append", {{"n", 1}}).ok);
  EXPECT_EQ(test::call(app, "run_count").text, "1");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {
TEST(CommandRunDeath, ForceExitEndsTheProcessWithCodeZeroAndNoAnswer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the task workers are running
  App app;
  EXPECT_EXIT(
      {
        Invoke inv;
        inv.name = "force_exit";
        inv.resolve = [](bool, const std::string&) { std::_Exit(7); };
        dispatch_invoke(app, std::move(inv));
        std::_Exit(9);
      },
      ::testing::ExitedWithCode(0), "");
}
}  // namespace
}  // namespace orv
