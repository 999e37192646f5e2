// Installing the database at start-up and switching to another file later.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "db/db_support.h"
#include "db/location.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {
namespace fs = std::filesystem;

// The lock is held for this one query and released on return, so a test can call this between
// switches. The result is dereferenced unchecked, so the open file must have a 'theme' row.
std::string theme(db::DbState& s) {
  auto g = s.lock();
  return *g->one_text("SELECT value FROM settings WHERE key = 'theme'");
}

TEST(DbSwitch, InitInstallsOnceAndALaterInitSwapsTheFileInTheSameState) {
  TempDir dir;
  App app;
  app.app_data = dir.path();
  ASSERT_TRUE(db::init_database(app.app_data, app.db).ok());
  // Keeping the address lets the test prove later that the second init put the new file into the
  // existing state object instead of making another.
  db::DbState* first = app.db;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->path(), (dir.path() / "orvandimax.db").string());
  {
    auto g = first->lock();
    // This marks the first file. The new one still has the default 'light', so the theme read at
    // the end tells which file answers.
    g->exec("UPDATE settings SET value = 'first' WHERE key = 'theme'");
  }

  auto other = dir.path() / "other" / "books.db";
  ASSERT_TRUE(db::save_db_path_override(dir.path(), other.string()).ok());
  ASSERT_TRUE(db::init_database(app.app_data, app.db).ok());
  EXPECT_EQ(app.db, first);
  EXPECT_EQ(app.db->path(), other.string());
  EXPECT_EQ(theme(*app.db), "light");
}

TEST(DbSwitch, AFailedSwitchKeepsTheCurrentFile) {
  TempDir dir;
  auto file = dir.path() / "a.db";
  auto conn = open_ok(file);
  ASSERT_TRUE(conn);
  conn->exec("UPDATE settings SET value = 'kept' WHERE key = 'theme'");
  db::DbState state(std::move(conn), file.string());

  auto junk = dir.path() / "junk.db";
  // The temporary stream closes at the end of this statement, so all 2048 bytes are written before
  // the switch. An empty file would not do, because SQLite accepts one as a new database.
  std::ofstream(junk) << std::string(2048, 'j');
  auto r = db::switch_database(state, junk);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "file is not a database");
  EXPECT_EQ(state.path(), file.string());
  EXPECT_EQ(theme(state), "kept");
}

TEST(DbSwitch, ASwitchWaitsForTheCommandHoldingTheLock) {
  TempDir dir;
  auto file = dir.path() / "a.db";
  auto conn = open_ok(file);
  ASSERT_TRUE(conn);
  conn->exec("UPDATE settings SET value = 'old' WHERE key = 'theme'");
  db::DbState state(std::move(conn), file.string());

  // holding proves the lock is taken before the switcher starts, and release keeps it taken until
  // the test has looked at switched.
  std::atomic<bool> holding{false}, release{false}, switched{false};
  std::string seen_by_holder;
  std::thread holder([&] {
    auto g = state.lock();
    holding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen_by_holder = *g->one_text("SELECT value FROM settings WHERE key = 'theme'");
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::thread switcher([&] {
    auto r = db::switch_database(state, dir.path() / "b.db");
    EXPECT_TRUE(r.ok()) << r.error();
    switched = true;
  });
  // The pause gives the switcher time to finish if it did not wait for the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(switched.load());
  release = true;
  // Both joins come before the last checks, since seen_by_holder is a plain string written by the
  // other thread.
  holder.join();
  switcher.join();
  EXPECT_EQ(seen_by_holder, "old");
  EXPECT_EQ(state.path(), (dir.path() / "b.db").string());
  EXPECT_EQ(theme(state), "light");
}

}  // namespace
}  // namespace orv::test::dbtest
