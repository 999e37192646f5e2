// What the table holds to: one row per name, a caller that never waits for
// the database, and the server's refusals derived from the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "local_session/current_user.h"
#include "server/dispatch.h"
#include "support/test_app.h"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

// Set once the task below runs, and so holds the database.
struct Holding {
  std::mutex m;
  std::condition_variable cv;
  bool started = false;
} holding;

Result<void> table_test_hold_database(db::Connection& db, std::int64_t ms) {
  {
    std::lock_guard<std::mutex> l(holding.m);
    holding.started = true;
  }
  holding.cv.notify_all();
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return ok();
}
Result<std::int64_t> table_test_first(db::Connection&) { return 1; }
Result<std::int64_t> table_test_second(db::Connection&) { return 2; }

const Registration row_probes{
    command("table_test_hold_database", Runs::task, table_test_hold_database, arg<std::int64_t>("ms")),
    command("table_test_duplicate", Runs::task, table_test_first),
};
// A second row with a name the table holds: kept out, and reported.
const Registration duplicate{command("table_test_duplicate", Runs::task, table_test_second)};

TEST(CommandTable, ASecondRowWithAnExistingNameIsAProblemThatNamesIt) {
  CommandTable t;
  EXPECT_FALSE(t.add(command("a_command", Runs::task, table_test_first)));
  auto problem = t.add(command("a_command", Runs::task, table_test_second));
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("a_command"), std::string::npos) << *problem;
  ASSERT_EQ(t.all().size(), 1u);
  EXPECT_EQ(t.find("a_command")->name, "a_command");

  // The program's own table reports the duplicate registered above, and the
  // first row stays the one that answers.
  auto check = check_command_table();
  ASSERT_FALSE(check.ok());
  EXPECT_NE(check.error().find("table_test_duplicate"), std::string::npos) << check.error();
  test::TestApp app;
  EXPECT_EQ(app.ok("table_test_duplicate"), 1);
}

TEST(CommandTable, AListedCommandCalledWhileATaskHoldsTheDatabaseReturnsAtOnce) {
  test::TestApp app;
  auto admin = app.ok("bootstrap_admin", {{"password", "1234"}});
  (void)admin;
  app.ok("login", {{"payload", {{"username", "admin"}, {"password", "1234"}}}});

  std::promise<Clock::time_point> listed_done;
  auto listed_at = listed_done.get_future();
  std::promise<void> held_done;
  auto held_end = held_done.get_future();
  Invoke hold;
  hold.name = "table_test_hold_database";
  hold.args = {{"ms", 800}};
  hold.resolve = [&](bool, const std::string&) { held_done.set_value(); };
  auto held_from = Clock::now();
  ASSERT_TRUE(invoke_gate(app.app, std::move(hold)));
  {
    std::unique_lock<std::mutex> l(holding.m);
    EXPECT_TRUE(holding.cv.wait_for(l, std::chrono::seconds(10), [] { return holding.started; }));
  }

  std::string reply;
  bool reply_ok = false;
  Invoke listed;
  listed.name = "get_products";  // needs a right, so its check reads the database
  listed.resolve = [&](bool ok, const std::string& text) {
    reply_ok = ok;
    reply = text;
    listed_done.set_value(Clock::now());
  };
  ASSERT_TRUE(invoke_gate(app.app, std::move(listed)));
  // Back while the task still holds the database, not after it.
  EXPECT_EQ(held_end.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // Checked and run at its turn, after the task that held the database.
  ASSERT_EQ(listed_at.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_GE(listed_at.get() - held_from, std::chrono::milliseconds(800));
  held_end.wait();
  EXPECT_TRUE(reply_ok) << reply;
  EXPECT_EQ(reply, "[]");
}

TEST(CommandTable, ARefusedTaskIsRefusedAtItsTurnBeforeItsArgumentsAreRead) {
  test::TestApp app;
  // Nobody signed in: the refusal, not the argument error, and in call order.
  EXPECT_EQ(app.fails("delete_product", {{"id", "not a number"}}), "لطفاً ابتدا وارد شوید");
  // A listed name that is no command, open to everyone, answers "not found"
  // whether anybody is signed in or not.
  EXPECT_EQ(app.fails("connect_database"), "Command connect_database not found");
  app.ok("bootstrap_admin", {{"password", "1234"}});
  app.ok("login", {{"payload", {{"username", "admin"}, {"password", "1234"}}}});
  EXPECT_EQ(app.fails("delete_product", {{"id", "not a number"}}).find("invalid args"), 0u);
  EXPECT_EQ(app.fails("connect_database"), "Command connect_database not found");
}

TEST(CommandTable, TheServersRefusalsFollowTheRows) {
  App app;
  for (const Command* c : all_commands()) {
    EXPECT_EQ(server::is_local_only_command(c->name), c->reach == Reach::local_only) << c->name;
    if (c->reach != Reach::everywhere) {
      EXPECT_EQ(server::dispatch_command(app, c->name, nullptr).error(), "Unknown command: " + c->name);
    }
  }
  // The list of names not built yet holds no name that has a row: a command
  // that lands says where it runs on its row.
  for (auto name : server::unbuilt_local_only_commands()) {
    EXPECT_EQ(find_command(name), nullptr) << name << " has a row; its row says it is local-only";
    EXPECT_TRUE(server::is_local_only_command(name)) << name;
  }
}

}  // namespace
}  // namespace orv
