// Copies of the database, switching to another file, the file's health,
// maintenance and the table of connected installations.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "access_control/access.h"
#include "commands/data/backup.h"
#include "commands/data/file_contents.h"
#include "db/db_support.h"
#include "db/file_failure.h"
#include "db/location.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {
namespace fs = std::filesystem;
using dbtest::count;

// Opens a file on its own and answers its integrity check and one count.
struct Opened {
  std::string integrity;
  std::int64_t tags = -1;
};
Opened open_copy(const fs::path& file, std::string_view count_sql = "SELECT COUNT(*) FROM tags") {
  Opened o;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    o.integrity = sqlite3_errmsg(h);
    sqlite3_close(h);
    return o;
  }
  db::Connection c(h);
  try {
    o.integrity = c.one_text("PRAGMA integrity_check").value_or("");
    o.tags = c.one_i64(count_sql).value_or(-1);
  } catch (const Failure& e) {
    o.integrity = e.what();
  }
  return o;
}

std::string setting(TestApp& t, const std::string& key) {
  auto g = t.db();
  return g->one_text("SELECT value FROM settings WHERE key = ?1", key).value_or("<none>");
}

TEST(Backup, CopiesTheLiveFileAndRecordsTheTime) {
  TestApp t;
  sign_in_admin(t);
  t.ok("add_tag", {{"name", "before the copy"}});
  auto target = (t.dir.path() / "copy.db").string();
  EXPECT_EQ(t.ok("backup_database", {{"targetPath", target}}), target);
  EXPECT_TRUE(std::regex_match(setting(t, "last_backup"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  auto copy = open_copy(target);
  EXPECT_EQ(copy.integrity, "ok");
  EXPECT_EQ(copy.tags, 1);
  // The live file's log is checkpointed into it and cut to nothing after the copy.
  ASSERT_TRUE(backup::backup_database_to_file(*t.state, (t.dir.path() / "plain.db").string()).ok());
  EXPECT_EQ(fs::file_size(t.dir.path() / "orvandimax.db-wal"), 0u);

  // A second copy over the first replaces it whole.
  t.ok("add_tag", {{"name", "second"}});
  t.ok("backup_database", {{"targetPath", target}});
  EXPECT_EQ(open_copy(target).tags, 2);
}

// The lock is held only while the copy's snapshot is taken: a command run
// while the pages are copied, and another while the log is emptied after
// them, each goes through at once. The copy holds what was committed before
// it began, though that was still only in the log, and neither later write.
TEST(Backup, CommandsRunWhileTheCopyAndItsCheckpointRun) {
  TestApp t;
  sign_in_admin(t);
  t.ok("add_tag", {{"name", "only in the log"}});
  const auto wal = t.dir.path() / "orvandimax.db-wal";
  ASSERT_GT(fs::file_size(wal), 0u);
  std::vector<std::string> steps;
  backup::while_unlocked = [&](std::string_view step) {
    steps.emplace_back(step);
    // On a thread of its own, as another caller's command: it would wait for
    // the lock were the backup holding it.
    auto other = std::async(std::launch::async, [&] { t.ok("add_tag", {{"name", "during " + std::string(step)}}); });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready) << step;
  };
  struct Unhook {
    ~Unhook() { backup::while_unlocked = nullptr; }
  } unhook;
  const auto target = t.dir.path() / "copy.db";
  ASSERT_TRUE(backup::backup_database_to_file(*t.state, target.string()).ok());
  EXPECT_EQ(steps, (std::vector<std::string>{"copy", "checkpoint"}));
  auto copy = open_copy(target, "SELECT COUNT(*) FROM tags WHERE name = 'only in the log'");
  EXPECT_EQ(copy.integrity, "ok");
  EXPECT_EQ(copy.tags, 1);
  EXPECT_EQ(open_copy(target).tags, 1);
  EXPECT_EQ(t.db()->one_i64("SELECT COUNT(*) FROM tags").value_or(-1), 3);
  // The write made before the checkpoint is in the file, and the log is cut.
  EXPECT_EQ(fs::file_size(wal), 0u);
  EXPECT_EQ(open_copy(t.dir.path() / "orvandimax.db").tags, 3);
}

// The copy handed to a browser's download: a checked database as Base64,
// its temporary file gone afterwards.
TEST(Backup, ACopyForDownloadIsAWholeDatabaseAndLeavesNoFileBehind) {
  TestApp t;
  sign_in_admin(t);
  t.ok("add_tag", {{"name", "in the download"}});
  auto temp = t.dir.path() / "tmp";
  fs::create_directories(temp);
  const char* old_tmp = std::getenv("TMPDIR");
  const std::string kept = old_tmp ? old_tmp : "";
  setenv("TMPDIR", temp.c_str(), 1);
  auto text = t.ok("backup_database_copy");
  if (old_tmp)
    setenv("TMPDIR", kept.c_str(), 1);
  else
    unsetenv("TMPDIR");
  ASSERT_TRUE(text.is_string());
  EXPECT_TRUE(fs::is_empty(temp));
  auto bytes = file_contents::decode_base64_strict(text.get<std::string>());
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  auto saved = t.dir.path() / "downloaded.db";
  ASSERT_TRUE(file_contents::write_file_bytes(saved.string(), *bytes).ok());
  auto copy = open_copy(saved);
  EXPECT_EQ(copy.integrity, "ok");
  EXPECT_EQ(copy.tags, 1);
  EXPECT_TRUE(std::regex_match(setting(t, "last_backup"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  // The round trip of the encoder, for every length of the last group.
  for (std::vector<std::uint8_t> b : {std::vector<std::uint8_t>{}, {0}, {0xff, 1}, {1, 2, 3}, {0xfb, 0xff, 0, 7}})
    EXPECT_EQ(*file_contents::decode_base64_strict(file_contents::encode_base64(b)), b);
  EXPECT_EQ(file_contents::encode_base64({'M', 'a'}), "TWE=");
}

TEST(Backup, RefusesTargetsItCannotWriteAndLeavesTheRecordedTimeAlone) {
  TestApp t;
  auto junk = t.dir.path() / "notes.txt";
  std::ofstream(junk) << std::string(4096, 'x');
  struct Case {
    std::string_view name;
    std::string target;
    std::string text;
  } cases[] = {
      {"blank", "  ", std::string(backup::texts::target_blank)},
      {"no-folder", (t.dir.path() / "missing" / "copy.db").string(),
       std::string(backup::texts::cannot_create) + "unable to open database file"},
      {"not-a-database", junk.string(), std::string(backup::texts::backup_failed) + "file is not a database"},
      {"a-folder", t.dir.path().string(), std::string(backup::texts::cannot_create) + "unable to open database file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails("backup_database", {{"targetPath", c.target}}), c.text) << c.name;
    EXPECT_EQ(setting(t, "last_backup"), "") << c.name;
  }
  std::ifstream in(junk);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, 'x'));
}

// A live file with one damaged page: every way a copy is taken refuses it,
// names the page, and records no backup time. The damage is a leaf of the
// tags table whose cell pointers run past the page's end, so the file still
// opens and every command that never reads that table still works.
TEST(Backup, ACopyOfADamagedFileIsNeverReportedAsGood) {
  TestApp t;
  sign_in_admin(t);
  for (int i = 0; i < 200; ++i) t.ok("add_tag", {{"name", "tag " + std::to_string(i) + std::string(80, 'x')}});
  auto sound = t.dir.path() / "sound.db";
  ASSERT_TRUE(backup::backup_database_to_file(*t.state, sound.string()).ok());
  std::int64_t page = 0, page_size = 0;
  {
    auto g = t.db();
    g->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    page = g->one_i64("SELECT MIN(pageno) FROM dbstat WHERE name = 'tags' AND pagetype = 'leaf'").value_or(0);
    page_size = g->one_i64("PRAGMA page_size").value_or(0);
  }
  ASSERT_GT(page, 1);
  {
    int fd = ::open((t.dir.path() / "orvandimax.db").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Past the 8-byte header of a leaf page lies its array of cell offsets.
    const std::string offsets(64, '\xff');
    ASSERT_EQ(::pwrite(fd, offsets.data(), offsets.size(), (page - 1) * page_size + 8),
              static_cast<ssize_t>(offsets.size()));
    ::close(fd);
  }
  const std::string damaged_text = std::string(backup::texts::copy_damaged);
  auto names_the_page = [&](const std::string& text) {
    return text.rfind(damaged_text, 0) == 0 && text.find("page " + std::to_string(page)) != std::string::npos;
  };
  auto target = t.dir.path() / "copy.db";
  auto text = t.fails("backup_database", {{"targetPath", target.string()}});
  EXPECT_TRUE(names_the_page(text)) << text;
  text = t.fails("backup_database_copy");
  EXPECT_TRUE(names_the_page(text)) << text;
  EXPECT_EQ(setting(t, "last_backup"), "");
  // The copy taken under the caller's lock (before an import replaces the
  // data) reads through the live connection, whose cache still holds the page
  // as it was before the damage: emptied, it reads the file.
  {
    auto g = t.db();
    sqlite3_db_release_memory(g->raw());
    auto r = backup::copy_database_to(g.conn(), (t.dir.path() / "pre-import.db").string());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(names_the_page(r.error())) << r.error();
  }
  // The copy taken before the damage still passes.
  EXPECT_EQ(open_copy(sound).integrity, "ok");
}

// A writer on a connection of its own keeps committing while copies are
// taken: each copy is one consistent snapshot that opens and passes the check.
TEST(Backup, ACopyTakenWhileAnotherConnectionWritesIsWhole) {
  TestApp t;
  sign_in_admin(t);
  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::vector<std::thread> threads;
  struct JoinAll {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~JoinAll() {
      stop = true;
      for (auto& th : threads) th.join();
    }
  } join_all{stop, threads};
  threads.emplace_back([&] {
    sqlite3* h = nullptr;
    sqlite3_open((t.dir.path() / "orvandimax.db").c_str(), &h);
    sqlite3_busy_timeout(h, 5000);
    // Its commits do not wait for the disk: a writer that held the lock
    // through a sync at every commit, on a loaded machine, would keep the
    // program's own writes from ever finding it free within their wait.
    sqlite3_exec(h, "PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr);
    for (int i = 0; !stop; ++i) {
      std::string sql = "BEGIN; INSERT INTO tags (name) VALUES ('w" + std::to_string(i) +
                        "'); "
                        "INSERT INTO tags (name) VALUES ('v" +
                        std::to_string(i) + "'); COMMIT;";
      if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) ++written;
      // Room for the program's own writes between the writer's commits.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    sqlite3_close(h);
  });
  // Writes through the commands queue behind the copy on the lock.
  threads.emplace_back([&] {
    for (int i = 0; i < 20; ++i) call(t.app, "add_tag", {{"name", "c" + std::to_string(i)}});
  });
  while (written < 50) std::this_thread::yield();
  for (int i = 0; i < 5; ++i) {
    auto target = t.dir.path() / ("live-" + std::to_string(i) + ".db");
    auto r = call(t.app, "backup_database", {{"targetPath", target.string()}});
    ASSERT_TRUE(r.ok) << r.text;
    auto copy = open_copy(target, "SELECT COUNT(*) FROM tags WHERE name GLOB '[wv]*'");
    EXPECT_EQ(copy.integrity, "ok") << i;
    EXPECT_GE(copy.tags, 100) << i;
    // The writer commits its tags in pairs; a copy holds both of a pair or neither.
    EXPECT_EQ(copy.tags % 2, 0) << i;
  }
}

TEST(Restore, SwitchesToABackupAndKeepsTheCurrentFileForAnythingElse) {
  TestApp t;
  sign_in_admin(t);
  t.ok("add_tag", {{"name", "in the backup"}});
  auto backup_file = (t.dir.path() / "saved.db").string();
  t.ok("backup_database", {{"targetPath", backup_file}});
  t.ok("add_tag", {{"name", "after the backup"}});
  auto live = t.state->path();

  auto foreign = t.dir.path() / "other-program.db";
  dbtest::write_fixture(foreign,
                        "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x');");
  auto damaged = t.dir.path() / "damaged.db";
  std::ofstream(damaged) << std::string(8192, 'j');
  auto empty = t.dir.path() / "empty.db";
  std::ofstream{empty};
  struct Case {
    std::string_view name;
    std::string path;
    std::string text;
  } refused[] = {
      {"missing", (t.dir.path() / "nothing.db").string(), std::string(backup::texts::source_missing)},
      // The path is tested as given; only the stored override is trimmed.
      {"blanks", " " + backup_file + " ", std::string(backup::texts::source_missing)},
      {"foreign", foreign.string(), std::string(backup::texts::not_our_database)},
      {"empty", empty.string(), std::string(backup::texts::not_our_database)},
      {"damaged", damaged.string(),
       std::string(backup::texts::prepare_failed) + std::string(db::file_failure_texts::not_a_database)},
  };
  for (const auto& c : refused) {
    // A typed path is refused with the same words before anything is asked.
    EXPECT_EQ(t.fails("check_restore_file", {{"sourcePath", c.path}}), c.text) << c.name;
    EXPECT_EQ(t.fails("restore_database", {{"sourcePath", c.path}}), c.text) << c.name;
    EXPECT_EQ(t.state->path(), live) << c.name;
    EXPECT_EQ(t.ok("get_database_path"), live) << c.name;
    EXPECT_FALSE(fs::exists(t.dir.path() / db::kOverrideFileName)) << c.name;
  }
  EXPECT_EQ(t.fails("restore_database", {{"sourcePath", t.dir.path().string()}}), backup::texts::not_regular_file);
  EXPECT_EQ(t.state->path(), live);
  {
    auto g = t.db();
    EXPECT_EQ(count(g.conn(), "SELECT COUNT(*) FROM tags"), 2);
  }
  // The foreign file was only read.
  EXPECT_EQ(dbtest::table_names(
                *std::unique_ptr<db::Connection>(db::Connection::open(foreign.string(), SQLITE_OPEN_READONLY))),
            std::vector<std::string>{"notes"});

  // Checking a sound file switches nothing.
  EXPECT_TRUE(t.ok("check_restore_file", {{"sourcePath", backup_file}}).is_null());
  EXPECT_EQ(t.state->path(), live);
  EXPECT_TRUE(t.ok("restore_database", {{"sourcePath", backup_file}}).is_null());
  EXPECT_EQ(t.state->path(), backup_file);
  EXPECT_EQ(t.ok("get_database_path"), backup_file);
  auto g = t.db();
  EXPECT_EQ(count(g.conn(), "SELECT COUNT(*) FROM tags"), 1);
}

// Files this program must not take, however they look: each is refused with
// its own text and left byte for byte as it was, and the current file stays.
TEST(Restore, RefusesWhatItMustNotTakeAndLeavesTheFileAsItWas) {
  TestApp t;
  sign_in_admin(t);
  auto first = (t.dir.path() / "first.db").string();
  t.ok("backup_database", {{"targetPath", first}});
  ASSERT_TRUE(t.ok("restore_database", {{"sourcePath", first}}).is_null());
  auto override_file = t.dir.path() / db::kOverrideFileName;

  // A backup of this program with something planted in it.
  auto planted = [&](std::string_view name, const std::string& sql) {
    auto file = t.dir.path() / name;
    t.ok("backup_database", {{"targetPath", file.string()}});
    dbtest::write_fixture(file, sql);
    return file;
  };
  const std::string kTwoTables =
      "CREATE TABLE products (id INTEGER PRIMARY KEY); CREATE TABLE documents (id INTEGER PRIMARY KEY);";
  auto two_tables = t.dir.path() / "two-tables.db";
  dbtest::write_fixture(two_tables, kTwoTables);
  auto view_named_as_table = t.dir.path() / "view.db";
  dbtest::write_fixture(view_named_as_table, kTwoTables + "CREATE VIEW contacts AS SELECT 1 AS id;");
  struct Case {
    std::string_view name;
    fs::path file;
    std::string text;  // the whole refusal, or its beginning when it ends in the engine's words
    bool prefix = false;
  } refused[] = {
      // Preparing it fails half-way, after creating tables.
      {"two tables", two_tables, std::string(backup::texts::prepare_failed) + "no such column: code", true},
      {"newer", planted("newer.db", "PRAGMA user_version = 99;"), std::string(backup::texts::newer_version)},
      {"trigger",
       planted("trigger.db",
               "CREATE TRIGGER take_over AFTER INSERT ON contacts BEGIN UPDATE users SET password_hash = 'x' "
               "WHERE username = 'admin'; END;"),
       std::string(backup::texts::foreign_objects) + "take_over"},
      // One of the program's own trigger names with another body is not its own.
      {"own name, other text",
       planted("renamed.db",
               "DROP TRIGGER opening_record_roles_delete; CREATE TRIGGER opening_record_roles_delete AFTER DELETE "
               "ON roles BEGIN DELETE FROM users; END;"),
       std::string(backup::texts::foreign_objects) + "opening_record_roles_delete"},
      {"view", view_named_as_table, std::string(backup::texts::foreign_objects) + "contacts"},
  };
  for (const auto& c : refused) {
    const std::string before = file_bytes(c.file);
    auto text = t.fails("restore_database", {{"sourcePath", c.file.string()}});
    if (c.prefix)
      EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
    else
      EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(file_bytes(c.file), before) << c.name;
    EXPECT_FALSE(fs::exists(c.file.string() + "-wal")) << c.name;
    EXPECT_EQ(file_bytes(override_file), first) << c.name;
    EXPECT_EQ(t.state->path(), first) << c.name;
  }
  // The trial leaves nothing behind in the program's folder.
  for (const auto& e : fs::directory_iterator(t.dir.path()))
    EXPECT_EQ(e.path().filename().string().find("restore-trial"), std::string::npos) << e.path();
}

TEST(Restore, APipeIsRefusedAtOnce) {
  TestApp t;
  sign_in_admin(t);
  auto pipe = t.dir.path() / "pipe.db";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for reading waits for a writer; the command must not.
  std::atomic<bool> done{false};
  std::string text;
  std::thread run([&] {
    text = t.fails("restore_database", {{"sourcePath", pipe.string()}});
    done = true;
  });
  for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!done) {
    // Let the stuck open go so the thread can end, then fail.
    int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  run.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(text, backup::texts::not_regular_file);
}

TEST(DatabaseHealth, ReportsTheLocationAndASoundFile) {
  TestApp t;
  sign_in_admin(t);
  auto h = t.ok("get_database_health");
  EXPECT_EQ(h["configuredPath"], (t.dir.path() / "orvandimax.db").string());
  EXPECT_EQ(h["defaultPath"], (t.dir.path() / "orvandimax.db").string());
  EXPECT_EQ(h["primaryAccessible"], true);
  EXPECT_EQ(h["usingFallback"], false);
  EXPECT_EQ(h["canConnect"], true);
  EXPECT_TRUE(h.contains("errorMessage") && h["errorMessage"].is_null());
  EXPECT_EQ(h["integrityOk"], true);
  EXPECT_EQ(h["integrityErrors"], json::array());

  ASSERT_TRUE(db::save_db_path_override(t.dir.path(), (t.dir.path() / "gone.db").string()).ok());
  h = t.ok("get_database_health");
  EXPECT_EQ(h["primaryAccessible"], false);
  EXPECT_EQ(h["usingFallback"], true);
  auto status = t.ok("get_connection_status");
  EXPECT_EQ(status["database_path"], (t.dir.path() / "gone.db").string());
  EXPECT_EQ(status["file_exists"], false);
}

TEST(Maintenance, ReclaimingSpaceShrinksTheFileAndKeepsTheConnectionSettings) {
  TestApp t;
  sign_in_admin(t);
  {
    auto g = t.db();
    db::Tx tx(g.conn());
    for (int i = 0; i < 3000; ++i)
      g->run("INSERT INTO tags (name) VALUES (?1)", std::string(200, 'a') + std::to_string(i));
    tx.commit();
    g->exec("PRAGMA wal_checkpoint(TRUNCATE);");
    g->run("DELETE FROM tags WHERE id > 10");
    g->exec("PRAGMA wal_checkpoint(TRUNCATE);");
  }
  auto file = t.dir.path() / "orvandimax.db";
  auto before = fs::file_size(file);
  EXPECT_TRUE(t.ok("reclaim_database_space").is_null());
  EXPECT_LT(fs::file_size(file), before / 2);
  auto g = t.db();
  EXPECT_EQ(count(g.conn(), "SELECT COUNT(*) FROM tags"), 10);
  EXPECT_EQ(g->one_text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(count(g.conn(), "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(g.conn(), "PRAGMA synchronous"), 2);
  EXPECT_EQ(count(g.conn(), "PRAGMA busy_timeout"), 5000);
}

TEST(Maintenance, ReclaimingSpaceRefusesInsideAnOpenTransaction) {
  TestApp t;
  auto g = t.db();
  g->exec("BEGIN");
  const Command* c = find_command("reclaim_database_space");
  ASSERT_NE(c, nullptr);
  Invoke inv;
  inv.name = "reclaim_database_space";
  auto r = c->run_local(t.app, inv, &g);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), backup::texts::inside_transaction);
  g->exec("ROLLBACK");
}

class ClearAllData : public ::testing::Test {
 protected:
  TestApp t;
  std::int64_t admin = 0;
  void SetUp() override {
    admin = insert_admin(t.db().conn());
    auto g = t.db();
    g->exec(
        "INSERT INTO contacts (name) VALUES ('Ali');"
        "INSERT INTO products (code, name) VALUES ('P1', 'Pen');"
        "INSERT INTO tags (name) VALUES ('vip');"
        "INSERT INTO manual_debts (contact_id, debt_type, amount, remaining_amount, issue_date) "
        "  VALUES (1, 'receivable', 500, 0, '2024-01-01');"
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date) "
        "  VALUES (1, 'receive_from_customer', 500, 0, '2024-01-02');"
        "INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
        "  VALUES (1, 'manual_debt', 1, 500);"
        "INSERT INTO active_sessions (client_id, device_name, last_seen) VALUES ('c1', 'pc', datetime('now'));"
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('theme', 'dark');");
  }
  std::vector<std::string> business() {
    auto g = t.db();
    return dbtest::rows(g.conn(),
                        "SELECT (SELECT COUNT(*) FROM contacts), (SELECT COUNT(*) FROM products), "
                        "(SELECT COUNT(*) FROM tags), (SELECT COUNT(*) FROM manual_payment_settlements), "
                        "(SELECT COUNT(*) FROM active_sessions), (SELECT COUNT(*) FROM users), "
                        "(SELECT value FROM settings WHERE key = 'theme')");
  }
};

TEST_F(ClearAllData, OnlyTheAdministratorMayClear) {
  auto clerk = t.db()->insert("INSERT INTO users (username, password_hash, is_active) VALUES ('clerk', 'x', 1)");
  auto before = business();
  EXPECT_EQ(t.fails("clear_all_data"), access::texts::sign_in_first);
  {
    DesktopUser as(clerk);
    EXPECT_EQ(call_err(t.app, "clear_all_data"), access::texts::admin_only);
  }
  EXPECT_EQ(business(), before);
}

TEST_F(ClearAllData, LeavesOneCashAccountAndNumbersFromOneAgain) {
  DesktopUser as(admin);
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(call_ok(t.app, "clear_all_data").is_null());
    EXPECT_EQ(business(), std::vector<std::string>{"0 | 0 | 0 | 0 | 0 | 1 | 'dark'"}) << round;
    auto g = t.db();
    EXPECT_EQ(dbtest::rows(g.conn(),
                           "SELECT id, name, account_type, initial_balance, balance, is_default, is_active "
                           "FROM financial_accounts"),
              std::vector<std::string>{"1 | 'صندوق' | 'cash' | 0 | 0 | 1 | 1"});
    EXPECT_EQ(count(g.conn(), "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(count(g.conn(),
                    "SELECT COUNT(*) FROM sqlite_sequence WHERE name <> 'financial_accounts' AND "
                    "name NOT IN ('users', 'roles', 'permissions', 'role_permissions', 'user_roles', "
                    "'settings', 'notifications', 'repair_log', 'admin_recovery_codes')"),
              0);
    EXPECT_EQ(g->insert("INSERT INTO contacts (name) VALUES ('new')"), 1);
    g->exec("DELETE FROM contacts;");
  }
}

TEST_F(ClearAllData, AFailurePartWayKeepsEverythingAndTurnsForeignKeysBackOn) {
  DesktopUser as(admin);
  {
    auto g = t.db();
    g->exec(
        "CREATE TRIGGER keep_accounts BEFORE DELETE ON financial_accounts BEGIN SELECT RAISE(ABORT, 'kept'); END;"
        "INSERT INTO financial_accounts (name, account_type) VALUES ('bank', 'bank');");
  }
  auto before = business();
  EXPECT_EQ(call_err(t.app, "clear_all_data"), "kept");
  EXPECT_EQ(business(), before);
  auto g = t.db();
  EXPECT_EQ(count(g.conn(), "PRAGMA foreign_keys"), 1);
}

TEST(ConnectedClients, CountsInstallationsSeenInTheLastNinetySeconds) {
  TestApp t;
  EXPECT_EQ(t.ok("update_connection_heartbeat", {{"clientId", "a"}, {"deviceName", "PC 1"}}), 1);
  EXPECT_EQ(t.ok("update_connection_heartbeat", {{"clientId", "a"}}), 1);
  EXPECT_EQ(t.ok("update_connection_heartbeat", {{"clientId", "b"}, {"deviceName", nullptr}}), 2);
  {
    auto g = t.db();
    EXPECT_EQ(dbtest::rows(g.conn(), "SELECT client_id, device_name FROM active_sessions ORDER BY client_id"),
              (std::vector<std::string>{"'a' | 'Unknown device'", "'b' | 'Unknown device'"}));
    // One second inside the window: a clock second may pass before the status is read.
    g->exec(
        "UPDATE active_sessions SET last_seen = datetime('now', '-89 seconds') WHERE client_id = 'a';"
        "INSERT INTO active_sessions VALUES ('old', 'x', datetime('now', '-91 seconds'));");
  }
  auto status = t.ok("get_connection_status");
  EXPECT_EQ(status["active_users"], 2);
  EXPECT_EQ(status["file_exists"], true);
  EXPECT_EQ(status["database_path"], (t.dir.path() / "orvandimax.db").string());
  EXPECT_EQ(count(t.db().conn(), "SELECT COUNT(*) FROM active_sessions WHERE client_id = 'old'"), 0);

  EXPECT_TRUE(t.ok("remove_connection_session", {{"clientId", "nobody"}}).is_null());
  EXPECT_TRUE(t.ok("remove_connection_session", {{"clientId", "b"}}).is_null());
  EXPECT_EQ(t.ok("get_connection_status")["active_users"], 1);

  // Another installation speaks snake_case keys; the reply's keys come sorted.
  auto remote_count = remote(t.app, "update_connection_heartbeat", {{"client_id", "r"}, {"device_name", "laptop"}});
  ASSERT_TRUE(remote_count.ok()) << remote_count.error();
  EXPECT_EQ(*remote_count, 2);
  auto remote_status = remote(t.app, "get_connection_status", json::object());
  ASSERT_TRUE(remote_status.ok());
  EXPECT_EQ(remote_status->dump().find("\"active_users\""), 1u);
}

}  // namespace
}  // namespace orv::test
