// The notification inbox: the level rule, the listing order and limit, the
// unread count, marking and deleting.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "commands/crm_sms/crm_sms_fixture.h"
#include "commands/crm_sms/notifications.h"

namespace orv::test {
namespace {

// Fills the notification inbox, mostly through its commands, and checks the replies, the unread
// count and the stored rows. A helper adds one entry and returns its id for later marking,
// deleting or lookup. The last test goes another way: it writes rows by SQL and calls the listing
// function directly on a connection, so that it can count the work SQLite does for it.
class Notifications : public CrmSmsTest {
 protected:
  std::int64_t add(const std::string& level, const std::string& title, json message = nullptr) {
    json args = {{"level", level}, {"title", title}};
    // A null message means the key is not sent at all, so the command is also tried without it.
    if (!message.is_null()) args["message"] = message;
    return t.ok("add_notification", args).get<std::int64_t>();
  }
};

TEST_F(Notifications, OnlyTheFourLevelsStandAsTheyAreEverythingElseIsInfo) {
  // The match is exact, including case, and an unknown level is replaced rather than refused.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"success", "success"}, {"error", "error"}, {"warning", "warning"}, {"info", "info"},
      {"Warning", "info"},    {"warn", "info"},   {"", "info"},
  };
  for (const auto& [given, stored] : cases) {
    auto id = add(std::string(given), "t");
    EXPECT_EQ(word("SELECT level FROM notifications WHERE id = ?1", id), stored) << given;
  }
}

TEST_F(Notifications, ListedNewestFirstWithinTheLimitAndCountedUntilRead) {
  auto a = add("info", "", "متن");
  auto b = add("error", "دوم");
  // Dates the first entry back so that its place at the very end is certain.
  t.db()->run("UPDATE notifications SET created_at = '2020-01-01 00:00:00' WHERE id = ?1", a);
  // With the two above this makes 57 entries, more than the 50 listed when no limit is given.
  for (int i = 0; i < 55; ++i) add("info", "n" + std::to_string(i));
  auto list = t.ok("get_notifications");
  ASSERT_EQ(list.size(), 50u);
  // Equal times: the higher id first.
  EXPECT_EQ(list[0]["title"], "n54");
  // Zero is taken as a limit of none, not as a missing one.
  EXPECT_EQ(t.ok("get_notifications", {{"limit", 0}}), json::array());
  // A negative limit lifts the bound, as it does in SQLite's LIMIT.
  auto all = t.ok("get_notifications", {{"limit", -1}});
  ASSERT_EQ(all.size(), 57u);
  EXPECT_EQ(all.back()["id"], a);
  EXPECT_EQ(all.back()["title"], "");
  EXPECT_EQ(all.back()["message"], "متن");
  // The 55 numbered entries fill places 0 to 54, so the second entry made is at 55 and the oldest
  // at 56.
  EXPECT_EQ(all[55]["id"], b);
  EXPECT_TRUE(all[55]["message"].is_null());
  EXPECT_EQ(all[55]["is_read"], false);

  EXPECT_EQ(t.ok("get_unread_notification_count"), 57);
  t.ok("mark_notification_read", {{"id", b}});
  EXPECT_EQ(t.ok("get_unread_notification_count"), 56);
  // Marking an id that does not exist succeeds with a null reply.
  EXPECT_EQ(t.ok("mark_notification_read", {{"id", 9999}}), json());
  t.ok("mark_all_notifications_read");
  EXPECT_EQ(t.ok("get_unread_notification_count"), 0);
  t.ok("delete_notification", {{"id", a}});
  EXPECT_EQ(t.ok("get_notifications", {{"limit", -1}}).size(), 56u);
  t.ok("clear_all_notifications");
  EXPECT_EQ(t.ok("get_notifications"), json::array());
}

TEST_F(Notifications, BadArgumentsAreRefusedAndTheCommandsAreOpenToEveryone) {
  EXPECT_EQ(t.fails("add_notification", {{"level", "info"}, {"title", 5}}),
            "invalid args `title` for command `add_notification`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(t.fails("get_notifications", {{"limit", "5"}}),
            "invalid args `limit` for command `get_notifications`: invalid type: string \"5\", expected i64");
  session::set_desktop_user(user_with_role("viewer1", 6));
  EXPECT_TRUE(t.call("add_notification", {{"level", "info"}, {"title", "x"}}).ok);
  // The one row is the viewer's; the refused add left nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 1);
}

// The inbox is asked for its newest few on every refresh: the work of that
// call follows the rows it answers, not the rows the table holds, so a long
// kept history costs it nothing (sorting the whole table grew with it).
TEST_F(Notifications, TheNewestFewAreReadWithoutGoingThroughTheWholeTable) {
  auto steps_of_newest = [&] {
    auto g = t.db();
    std::int64_t steps = 0;
    // SQLite calls back as each statement finishes, and the callback adds that statement's count
    // of virtual machine steps. Steps, unlike elapsed time, do not vary with the load of the
    // machine.
    sqlite3_trace_v2(
        g->raw(), SQLITE_TRACE_PROFILE,
        [](unsigned, void* ctx, void* p, void*) -> int {
          *static_cast<std::int64_t*>(ctx) +=
              sqlite3_stmt_status(static_cast<sqlite3_stmt*>(p), SQLITE_STMTSTATUS_VM_STEP, 0);
          return 0;
        },
        &steps);
    auto list = notifications::get_notifications(g.conn(), 10);
    // The callback holds the address of a local variable, so it must be removed before this
    // function returns.
    sqlite3_trace_v2(g->raw(), 0, nullptr, nullptr);
    EXPECT_TRUE(list.ok());
    EXPECT_EQ(list.value().size(), 10u);
    return steps;
  };
  auto fill = [&](int from, int to) {
    auto g = t.db();
    // One transaction for the whole fill; otherwise each of the thousands of inserts would commit
    // by itself.
    db::Tx tx(g.conn());
    // The seconds run from 10 to 59 and start over, always two digits so that text order is time
    // order. Many rows share a time: 4 each among 200, 400 each among 20,000.
    for (int i = from; i < to; ++i)
      g->run("INSERT INTO notifications (level, title, created_at) VALUES ('info', ?1, ?2)", "n" + std::to_string(i),
             "2024-01-01 00:00:" + std::to_string(10 + i % 50));
    tx.commit();
  };
  fill(0, 200);
  const auto few = steps_of_newest();
  fill(200, 20000);
  const auto many = steps_of_newest();
  // The table has grown a hundredfold, while the bound allows about double: 300 steps before would
  // permit fewer than 800 now. Reading or sorting the whole table would go far beyond that.
  EXPECT_LT(many, few * 2 + 200) << few << " steps among 200 notifications, " << many << " among 20,000";
}

}  // namespace
}  // namespace orv::test
