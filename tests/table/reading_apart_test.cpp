// A listing that writes its rows as it reads them reads them apart from the
// database's lock: calls behind it, reads and writes alike, go on while it
// runs, and the listing answers the rows as they stood when it was called.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "commands/contacts/tags.h"
#include "db/open.h"
#include "db/record_row.h"
#include "support/test_app.h"
#include "table/command.h"

namespace orv {
namespace {

// The listing stops before its first row until the test lets it go on, so
// that the test can call other commands while it is certainly running.
struct Pause {
  std::promise<void> reached, resume;
  std::shared_future<void> resumed = resume.get_future().share();
};
std::shared_ptr<Pause> g_pause;

Result<rec::Rows<Tag>> paused_tags(db::Connection& db) {
  auto rows = db::record_rows<Tag>(db.prepare("SELECT id, name, created_at FROM tags ORDER BY id"), 0);
  auto pause = g_pause;
  return rec::Rows<Tag>{[pause, next = std::move(rows.next), first = true](Tag& t) mutable {
                          if (first && pause) {
                            first = false;
                            pause->reached.set_value();
                            pause->resumed.wait();
                          }
                          return next(t);
                        },
                        0};
}

// The same listing after a write of its own: a tag it adds, or a failure.
constexpr std::string_view kRefreshFailed = "برچسب‌ها به‌روز نشدند";
void add_fresh_tag(db::Connection& db) { db.run("INSERT INTO tags (name) VALUES ('تازه')"); }
void refresh_that_fails(db::Connection&) { fail(kRefreshFailed); }

const Registration paused_probes{
    command("paused_tags", Runs::task, paused_tags),
    command("refreshed_tags", Runs::task, paused_tags).refreshes_first(add_fresh_tag),
    command("unrefreshed_tags", Runs::task, paused_tags).refreshes_first(refresh_that_fails),
};

using Answer = std::future<std::pair<bool, std::string>>;

Answer send(App& app, const std::string& name, json args = json::object()) {
  auto p = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  Answer f = p->get_future();
  Invoke inv;
  inv.name = name;
  inv.args = std::move(args);
  inv.resolve = [p](bool ok, std::string&& text) { p->set_value({ok, std::move(text)}); };
  EXPECT_TRUE(dispatch_invoke(app, std::move(inv))) << name;
  return f;
}

// A call held behind the listing would wait until the test resumes it; the
// wait is bounded so that such a fault fails here instead of hanging.
std::pair<bool, std::string> answered(Answer& f) {
  if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {false, "held behind the listing"};
  return f.get();
}

std::vector<std::string> names(const std::string& reply) {
  std::vector<std::string> out;
  for (const auto& t : json::parse(reply)) out.push_back(t["name"].get<std::string>());
  return out;
}

TEST(ReadingApart, CallsBehindAListingGoOnAndTheListingKeepsItsMoment) {
  test::TestApp t;
  t.db()->run("INSERT INTO tags (name) VALUES ('الف'), ('ب')");
  g_pause = std::make_shared<Pause>();
  Answer listing = send(t.app, "paused_tags");
  ASSERT_EQ(g_pause->reached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

  // A write and a read, both called after the listing, while it is reading.
  Answer write = send(t.app, "add_tag", {{"name", "پ"}});
  auto w = answered(write);
  Answer read = send(t.app, "get_tags");
  auto r = answered(read);
  g_pause->resume.set_value();
  auto l = answered(listing);
  g_pause.reset();

  EXPECT_TRUE(w.first) << w.second;
  ASSERT_TRUE(r.first) << r.second;
  EXPECT_EQ(names(r.second), (std::vector<std::string>{"الف", "ب", "پ"}));
  ASSERT_TRUE(l.first) << l.second;
  EXPECT_EQ(names(l.second), (std::vector<std::string>{"الف", "ب"}));

  // Called after the write, the listing sees it.
  Answer again = send(t.app, "paused_tags");
  auto a = answered(again);
  ASSERT_TRUE(a.first) << a.second;
  EXPECT_EQ(names(a.second), (std::vector<std::string>{"الف", "ب", "پ"}));
}

// A listing that brings what it lists up to date first writes under the
// lock, then reads apart from a moment after its own write: a call behind it
// goes on while it reads, and its rows show its write but not the later
// one. A refresh that fails fails the call with its text, and lists nothing.
TEST(ReadingApart, AListingThatRefreshesFirstReadsFromAfterItsRefresh) {
  test::TestApp t;
  t.db()->run("INSERT INTO tags (name) VALUES ('الف')");
  g_pause = std::make_shared<Pause>();
  Answer listing = send(t.app, "refreshed_tags");
  ASSERT_EQ(g_pause->reached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Answer write = send(t.app, "add_tag", {{"name", "پ"}});
  auto w = answered(write);
  g_pause->resume.set_value();
  auto l = answered(listing);
  g_pause.reset();
  EXPECT_TRUE(w.first) << w.second;
  ASSERT_TRUE(l.first) << l.second;
  EXPECT_EQ(names(l.second), (std::vector<std::string>{"الف", "تازه"}));

  Answer failed = send(t.app, "unrefreshed_tags");
  EXPECT_EQ(answered(failed), std::make_pair(false, std::string(kRefreshFailed)));
}

// Where a reading apart would see something else than the lock's holder
// does, or would hold writes back, there is none and the listing reads
// under the lock as before.
TEST(ReadingApart, NoneWhereItWouldReadOtherRowsThanTheLock) {
  test::TestApp t;
  {
    auto g = t.db();
    g->exec("BEGIN");
    g->run("INSERT INTO tags (name) VALUES ('نوشته نشده')");
    EXPECT_FALSE(t.state->read_apart(g)) << "inside the holder's own transaction";
    g->exec("ROLLBACK");
  }
  {
    auto g = t.db();
    auto first = t.state->read_apart(g);
    ASSERT_TRUE(first);
    EXPECT_FALSE(t.state->read_apart(g)) << "while another reading runs";
  }
  {
    auto mem = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db::DbState in_memory(std::move(mem), ":memory:");
    auto g = in_memory.lock();
    EXPECT_FALSE(in_memory.read_apart(g)) << "a database in memory";
  }
}

// The cheque lists are long listings too. Called from the window's thread
// they return at once, even while another caller holds the database, and
// their rows are read apart: none of their statements runs on the main
// connection.
TEST(ReadingApart, TheChequeListsRunOnAWorkerAndReadApart) {
  const struct {
    std::string_view command;
    std::string_view insert;
    std::string_view table;
    std::string_view number;
  } cases[] = {
      {"get_cheques_issued",
       "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
       "VALUES ('I-1', 'بانک ملت', 1000, '2024-01-01', '2024-02-01', 'گیرنده', 'issued')",
       "cheques_issued", "I-1"},
      {"get_cheques_received",
       "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status) "
       "VALUES ('R-1', 'بانک صادرات', 2000, '2024-01-01', '2024-02-01', 'صادرکننده', 'pending')",
       "cheques_received", "R-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    test::TestApp t;
    t.db()->run(c.insert);
    std::vector<std::string> on_main;
    sqlite3* main_conn = t.db()->raw();
    sqlite3_trace_v2(
        main_conn, SQLITE_TRACE_STMT,
        [](unsigned, void* seen, void* stmt, void*) -> int {
          static_cast<std::vector<std::string>*>(seen)->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
          return 0;
        },
        &on_main);
    Answer listing;
    {
      auto busy = t.db();  // another caller's hold
      auto called = std::async(std::launch::async, [&] { return send(t.app, std::string(c.command)); });
      EXPECT_EQ(called.wait_for(std::chrono::seconds(5)), std::future_status::ready)
          << "the caller waited for the database";
      busy.end();
      listing = called.get();
    }
    auto l = answered(listing);
    sqlite3_trace_v2(main_conn, 0, nullptr, nullptr);
    ASSERT_TRUE(l.first) << l.second;
    auto rows = json::parse(l.second);
    ASSERT_EQ(rows.size(), 1u) << l.second;
    EXPECT_EQ(rows[0]["cheque_number"], c.number);
    for (const auto& sql : on_main) EXPECT_EQ(sql.find(c.table), std::string::npos) << "read under the lock: " << sql;
  }
}

TEST(ReadingApart, ReadsTheFileTheStateSwitchedTo) {
  test::TestApp t;
  t.db()->run("INSERT INTO tags (name) VALUES ('قدیم')");
  {
    auto g = t.db();
    auto r = t.state->read_apart(g);  // the second connection, open on the first file
    ASSERT_TRUE(r);
  }
  const auto other = t.dir.path() / "other.db";
  {
    auto c = db::open_database(other);
    ASSERT_TRUE(c.ok()) << c.error();
    (*c)->run("INSERT INTO tags (name) VALUES ('جدید')");
  }
  ASSERT_TRUE(db::switch_database(*t.state, other).ok());
  Answer apart = send(t.app, "paused_tags");
  auto a = answered(apart);
  ASSERT_TRUE(a.first) << a.second;
  EXPECT_EQ(names(a.second), (std::vector<std::string>{"جدید"}));
}

}  // namespace
}  // namespace orv
