// Customer relations: interactions with their follow-up reminders, and tasks
// with their status order and the overdue refresh against the local date.
#include <gtest/gtest.h>

#include <ctime>

#include "commands/crm_sms/crm_sms_fixture.h"
#include "core/clock.h"

namespace orv::test {
namespace {

// Drives the interaction and task commands as a signed-in administrator and checks both the
// replies and the rows behind them. Two helpers send an add command and hand back the new id,
// which later calls use to list, update, dismiss or delete. Direct SQL arranges what the tests do
// not get from a command, such as an old creation time or a NULL flag. The overdue test pins the
// clock, which lives outside the fixture, so teardown has to release it.
class Crm : public CrmSmsTest {
 protected:
  // Runs after a failed assertion too, so a test that pins the clock cannot pass its date on to
  // the next one.
  void TearDown() override { clock::set_for_tests(std::nullopt); }
  std::int64_t interaction(json in) { return t.ok("add_crm_interaction", {{"interaction", in}}).get<std::int64_t>(); }
  std::int64_t task(json in) { return t.ok("add_crm_task", {{"task", in}}).get<std::int64_t>(); }
  // Noon of a local day, so that the date is the same whatever the zone.
  static std::time_t local_noon(int y, int m, int d) {
    std::tm tm{};
    // A tm counts years from 1900 and months from 0: 2024, 5, 10 becomes 124, 4, 10.
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving holds on that day; 0 would
    // claim standard time and could shift the hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }
};

TEST_F(Crm, AnInteractionIsStoredTrimmedWithItsAuthorAndListedNewestFirst) {
  auto c = contact("علی");
  auto first = interaction({{"contact_id", c},
                            {"interaction_type", "  call\n"},
                            {"title", "   "},
                            {"body", " خرید\u200c "},
                            {"next_contact_date", "   "},
                            {"reminder_enabled", true}});
  // Two rows made moments apart could carry the same time, so the first is dated back to give the
  // newest-first order something to sort by.
  t.db()->run("UPDATE crm_interactions SET created_at = '2020-01-01 00:00:00' WHERE id = ?1", first);
  auto second = interaction(json::array({c, "note", nullptr, nullptr}));  // the array form may stop after four
  auto list = t.ok("get_crm_interactions", {{"contactId", c}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], second);
  // The array stopped before the flag, which reads back as false rather than null.
  EXPECT_EQ(list[0]["reminder_enabled"], false);
  EXPECT_TRUE(list[0]["title"].is_null());
  const auto& f = list[1];
  EXPECT_EQ(f["interaction_type"], "call");
  // Blank text given as a title is trimmed to an empty string, while the null title of the other
  // row stays null.
  EXPECT_EQ(f["title"], "");
  EXPECT_EQ(f["body"], "خرید\u200c");  // the zero-width non-joiner is no white space
  EXPECT_TRUE(f["next_contact_date"].is_null());
  EXPECT_EQ(f["reminder_enabled"], true);
  EXPECT_EQ(f["contact_name"], "علی");
  EXPECT_EQ(f["created_by"], admin);
  // Keys in the record's order.
  auto text = t.call("get_crm_interactions", {{"contactId", c}}).text;
  // The raw reply is searched because looking a value up by key says nothing about where the key
  // was written.
  EXPECT_LT(text.find("\"contact_name\""), text.find("\"interaction_type\""));
  EXPECT_LT(text.find("\"created_at\""), text.find("\"created_by\""));
  // A date of blanks is no date: never a reminder.
  EXPECT_EQ(t.ok("get_crm_interaction_reminders").size(), 0u);
  // An id that names no contact gives an empty list, not an error.
  EXPECT_EQ(t.ok("get_crm_interactions", {{"contactId", c + 100}}), json::array());
}

TEST_F(Crm, RemindersListEveryDatedFollowUpByDateTextUntilDismissed) {
  auto c = contact("سارا");
  auto in = [&](std::string_view date, bool on) {
    return interaction(
        {{"contact_id", c}, {"interaction_type", "call"}, {"next_contact_date", date}, {"reminder_enabled", on}});
  };
  auto late = in("2024-10-01", true);
  // The unpadded date is kept as given and sorted as text: against "2024-10-01" it first differs
  // at the seventh character, where "-" comes before "0".
  auto odd = in("2024-1-9", true);
  auto early = in("2023-01-31", true);
  in("2024-05-05", false);
  auto null_flag = in("2024-06-06", true);
  // The flag is set to NULL in SQL to show that a dated row with no flag value counts as switched
  // off.
  t.db()->run("UPDATE crm_interactions SET reminder_enabled = NULL WHERE id = ?1", null_flag);
  auto ids = [&] {
    std::vector<std::int64_t> out;
    for (const auto& r : t.ok("get_crm_interaction_reminders")) out.push_back(r["id"]);
    return out;
  };
  // The rows went in as late, odd, early, so this order can only come from sorting by date. The
  // two rows without a set flag are absent.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{early, odd, late}));
  t.ok("dismiss_crm_interaction_reminder", {{"id", odd}});
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{early, late}));
  // Dismissing clears the flag alone; the follow-up date stays on the interaction.
  EXPECT_EQ(word("SELECT next_contact_date FROM crm_interactions WHERE id = ?1", odd), "2024-1-9");
  // An update rewrites every column: the flag left out switches it off, the title left out clears it.
  t.ok("update_crm_interaction",
       {{"id", late},
        {"interaction", {{"contact_id", c}, {"interaction_type", "x"}, {"next_contact_date", "2024-10-01"}}}});
  // Sends the same date with the flag on again, which brings back the reminder dismissed above.
  t.ok("update_crm_interaction", {{"id", odd},
                                  {"interaction",
                                   {{"contact_id", c},
                                    {"interaction_type", "x"},
                                    {"next_contact_date", "2024-1-9"},
                                    {"reminder_enabled", true}}}});
  // The update of late left the flag out and so dropped it from the list; odd has returned.
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{early, odd}));
  // Dismissing an id that does not exist succeeds with a null reply.
  EXPECT_EQ(t.ok("dismiss_crm_interaction_reminder", {{"id", 999}}), json());
  // Deleting the contact takes its interactions along.
  t.db()->run("DELETE FROM contacts WHERE id = ?1", c);
  EXPECT_EQ(ids(), std::vector<std::int64_t>{});
}

TEST_F(Crm, AnUnknownContactIsRefusedByTheForeignKeyAndNothingIsWritten) {
  auto c = contact("رضا");
  // A valid row made first, so that the refused update has something it could have damaged.
  auto id = interaction({{"contact_id", c}, {"interaction_type", "note"}, {"title", "اول"}});
  EXPECT_EQ(t.fails("add_crm_interaction", {{"interaction", {{"contact_id", 999}, {"interaction_type", "x"}}}}),
            std::string(detail::texts::reference_broken));
  EXPECT_EQ(t.fails("update_crm_interaction",
                    {{"id", id}, {"interaction", {{"contact_id", 999}, {"interaction_type", "x"}}}}),
            std::string(detail::texts::reference_broken));
  EXPECT_EQ(t.fails("add_crm_task", {{"task", {{"contact_id", 999}, {"title", "x"}}}}),
            std::string(detail::texts::reference_broken));
  EXPECT_EQ(count("SELECT COUNT(*) FROM crm_interactions"), 1);
  // The refused update carried no title, so had any of it been written the title would now be
  // cleared.
  EXPECT_EQ(word("SELECT title FROM crm_interactions WHERE id = ?1", id), "اول");
  EXPECT_EQ(count("SELECT COUNT(*) FROM crm_tasks"), 0);
}

TEST_F(Crm, ArgumentsAndRecordsAreRefusedWithTheDecodersTexts) {
  // Arguments are kept as JSON text so that each literal reaches the decoder with its own type: 1
  // as an integer, 1.5 as a floating point number.
  struct Case {
    std::string_view name;
    std::string_view command;
    std::string_view args;
    std::string_view text;
  };
  // Three array elements are refused here while four are accepted in the first test, although the
  // text speaks of 6: the last two may be left out.
  const Case cases[] = {
      {"no-contact-id", "get_crm_interactions", "{}",
       "invalid args `contactId` for command `get_crm_interactions`: command get_crm_interactions missing required "
       "key contactId"},
      {"flag-as-number", "add_crm_interaction",
       R"({"interaction": {"contact_id": 1, "interaction_type": "x", "reminder_enabled": 1}})",
       "invalid args `interaction` for command `add_crm_interaction`: invalid type: integer `1`, expected a boolean"},
      {"task-without-title", "add_crm_task", R"({"task": {"contact_id": null}})",
       "invalid args `task` for command `add_crm_task`: missing field `title`"},
      {"interaction-array-too-short", "add_crm_interaction", R"({"interaction": [1, "x", null]})",
       "invalid args `interaction` for command `add_crm_interaction`: invalid length 3, expected struct "
       "CrmInteractionInput with 6 elements"},
      {"fraction-id", "delete_crm_task", R"({"id": 1.5})",
       "invalid args `id` for command `delete_crm_task`: invalid type: floating point `1.5`, expected i64"},
  };
  for (const auto& c : cases) EXPECT_EQ(t.fails(std::string(c.command), json::parse(c.args)), c.text) << c.name;
}

TEST_F(Crm, TasksRankByStatusThenDueDateAndAnUpdateReplacesEveryColumn) {
  auto c = contact("مینا");
  auto done = task({{"title", "d"}, {"status", "done"}, {"due_date", "2024-01-01"}});
  // Status is matched by exact case, so "Done" is none of the known ones and ranks after them all.
  auto other = task({{"title", "o"}, {"status", "Done"}});
  auto overdue = task({{"title", "v"}, {"status", "overdue"}, {"due_date", "2024-01-01"}});
  auto later = task({{"title", "p2"}, {"due_date", "2024-03-01"}, {"contact_id", c}});
  auto no_date = task({{"title", "  p0  "}, {"description", "   "}});
  auto sooner = task({{"title", "p1"}, {"due_date", "2024-02-01"}});
  auto list = t.ok("get_crm_tasks");
  std::vector<std::int64_t> ids;
  for (const auto& r : list) ids.push_back(r["id"]);
  // Status outweighs date: the overdue task due in January follows the pending one due in March.
  // Among the pending, no date comes first, then February, then March. The last two show the same
  // rule, since by date alone the undated "Done" task would precede the done one.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{no_date, sooner, later, overdue, done, other}));
  EXPECT_EQ(list[0]["title"], "p0");
  EXPECT_EQ(list[0]["description"], "");
  // A status left out is stored as pending.
  EXPECT_EQ(list[0]["status"], "pending");
  EXPECT_TRUE(list[0]["contact_id"].is_null());
  EXPECT_EQ(list[2]["contact_name"], "مینا");
  EXPECT_EQ(list[0]["created_by"], admin);

  // Only the title is given, so the done status falls back to pending and the due date is cleared.
  t.ok("update_crm_task", {{"id", done}, {"task", {{"title", "again"}}}});
  EXPECT_EQ(word("SELECT status || '/' || COALESCE(due_date, 'null') FROM crm_tasks WHERE id = ?1", done),
            "pending/null");
  EXPECT_EQ(t.ok("update_crm_task", {{"id", 999}, {"task", {{"title", "x"}}}}), json());
  t.ok("delete_crm_task", {{"id", other}});
  // Six were added and one deleted; the update of id 999 succeeded without creating a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM crm_tasks"), 5);
  // Deleting the contact leaves the task without one.
  t.db()->run("DELETE FROM contacts WHERE id = ?1", c);
  EXPECT_EQ(word("SELECT COALESCE(contact_id, 'null') FROM crm_tasks WHERE id = ?1", later), "null");
}

TEST_F(Crm, TheOverdueRefreshComparesDueDatesWithTodaysLocalDateAsText) {
  // Fixes today at 2024-05-10, so the expected statuses do not depend on the day the test runs.
  clock::set_for_tests(local_noon(2024, 5, 10));
  struct Case {
    std::string_view name;
    std::optional<std::string> due;
    std::string_view after_today;
    std::string_view after_tomorrow;
  };
  // A task turns overdue when its date text sorts before today's. The empty string sorts before
  // every date, and a comparison with NULL is never true. "2024-05-10 09:00" is longer than
  // "2024-05-10" and so sorts after it, but "2024-05-11" is greater at the tenth character, which
  // makes it overdue a day later.
  const Case cases[] = {
      {"today", "2024-05-10", "pending", "overdue"},
      {"yesterday", "2024-05-09", "overdue", "overdue"},
      {"empty", "", "overdue", "overdue"},
      {"null", std::nullopt, "pending", "pending"},
      {"with-time", "2024-05-10 09:00", "pending", "overdue"},
      {"next-year", "2025-01-01", "pending", "pending"},
  };
  std::vector<std::int64_t> ids;
  for (const auto& c : cases) {
    json in = {{"title", c.name}};
    // Without a due date the key is left out altogether, which stores NULL; the empty string is a
    // separate case.
    if (c.due) in["due_date"] = *c.due;
    ids.push_back(task(in));
  }
  // Long past its date, but finished: the refresh must leave it alone.
  auto done = task({{"title", "done"}, {"status", "done"}, {"due_date", "2000-01-01"}});
  auto status = [&](std::int64_t id) { return word("SELECT status FROM crm_tasks WHERE id = ?1", id); };
  // The full list changes no status.
  t.ok("get_crm_tasks");
  // This is yesterday's task, the one a refresh would already have changed.
  EXPECT_EQ(status(ids[1]), "pending");

  // This command writes before it reads: it moves late tasks to overdue, then lists.
  auto open = t.ok("get_overdue_crm_tasks");
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(status(ids[i]), cases[i].after_today) << cases[i].name;
  // The list is read after the refresh and shows what it wrote.
  for (const auto& listed : open) EXPECT_EQ(listed["status"], status(listed["id"].get<std::int64_t>())) << listed;
  EXPECT_EQ(status(done), "done");
  // The list holds the open tasks whether late or not: all six cases, without the done one.
  ASSERT_EQ(open.size(), std::size(cases));
  EXPECT_TRUE(open[0]["due_date"].is_null());  // no date first, then by date text
  EXPECT_EQ(open[1]["due_date"], "");
  EXPECT_EQ(open.back()["due_date"], "2025-01-01");

  // One day on, only the task due on the 10th and the one with a time change; the others keep what
  // the first refresh left.
  clock::set_for_tests(local_noon(2024, 5, 11));
  t.ok("get_overdue_crm_tasks");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(status(ids[i]), cases[i].after_tomorrow) << cases[i].name;
}

TEST_F(Crm, ChangesNeedTheCustomersRightAndTheAuthorIsWhoeverIsSignedIn) {
  auto c = contact("نرگس");
  auto viewer = user_with_role("viewer1", 6);
  // Replaces the administrator for the calls that follow; the contact and the user had to be made
  // before.
  session::set_desktop_user(viewer);
  // One set of arguments serves all four commands: each takes the keys it knows, and the refusal
  // is about the right, not the input.
  for (std::string_view name : {"add_crm_task", "add_crm_interaction", "delete_crm_interaction", "delete_crm_task"})
    EXPECT_EQ(t.fails(std::string(name), {{"id", 1},
                                          {"task", {{"title", "x"}}},
                                          {"interaction", {{"contact_id", c}, {"interaction_type", "x"}}}}),
              "دسترسی لازم برای این عملیات را ندارید")
        << name;
  // Dismissing a reminder is open to every user.
  EXPECT_TRUE(t.call("dismiss_crm_interaction_reminder", {{"id", 1}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM crm_tasks"), 0);

  // A user with the customers right writes rows under their own id.
  auto manager = user_with_role("manager1", 1);
  session::set_desktop_user(manager);
  auto id = task({{"title", "x"}});
  // No author is sent with the task, so the id in the row can only come from the session.
  EXPECT_EQ(count("SELECT created_by FROM crm_tasks WHERE id = ?1", id), manager);
}

}  // namespace
}  // namespace orv::test
