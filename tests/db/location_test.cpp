// Which file the program opens, and how opening reacts to paths it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/db_support.h"
#include "db/location.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {
namespace fs = std::filesystem;

TEST(DbLocation, DefaultFileAndOlderNames) {
  struct Case {
    std::vector<std::string> present;
    std::string chosen;
  };
  // The cases fix an order of preference: orvandimax.db, then orvandi.db, then warehouse.db. With
  // both older names present the third case expects orvandi.db, and an empty folder gives the
  // current name.
  const std::vector<Case> cases = {
      {{}, "orvandimax.db"},
      {{"warehouse.db"}, "warehouse.db"},
      {{"orvandi.db", "warehouse.db"}, "orvandi.db"},
      {{"orvandimax.db", "orvandi.db", "warehouse.db"}, "orvandimax.db"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since a file left from the case before would change which name
    // wins.
    TempDir dir;
    for (const auto& name : c.present) write_file(dir.path() / name, "");
    EXPECT_EQ(db::default_db_path(dir.path()), dir.path() / c.chosen);
    auto r = db::resolve_db_path(dir.path());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, dir.path() / c.chosen);
  }
}

TEST(DbLocation, OverrideFileIsTrimmedAndBlankMeansTheDefault) {
  TempDir dir;
  // An older name stands in the folder, so a blank or unreadable override has to go through the
  // search for existing files and not just yield orvandimax.db.
  write_file(dir.path() / "warehouse.db", "");
  // Only the ends are trimmed: the space inside "my file.db" belongs to the path and stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  /data/books/my file.db\r\n", "/data/books/my file.db"},
      {"\xC2\xA0/data/x.db\xE3\x80\x80\n", "/data/x.db"},  // non-breaking and ideographic spaces
      {"", (dir.path() / "warehouse.db").string()},
      {" \n\t ", (dir.path() / "warehouse.db").string()},
      {"/data/\xFF\xFE.db", (dir.path() / "warehouse.db").string()},  // not text
  };
  for (const auto& [content, want] : cases) {
    write_file(dir.path() / "database_path.txt", content);
    auto r = db::resolve_db_path(dir.path());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->string(), want) << content;
  }
}

TEST(DbLocation, SavedOverrideIsTheTrimmedPathOnly) {
  TempDir dir;
  // Neither of the two folder levels exists yet, so saving has to create both.
  auto app_data = dir.path() / "missing" / "app";
  ASSERT_TRUE(db::save_db_path_override(app_data, "  /x/y.db \n").ok());
  EXPECT_EQ(file_bytes(app_data / "database_path.txt"), "/x/y.db");
  // The second path is shorter than the first, 5 bytes against 7, so a write that did not replace
  // the whole file would leave a tail behind.
  ASSERT_TRUE(db::save_db_path_override(app_data, "/z.db").ok());
  EXPECT_EQ(file_bytes(app_data / "database_path.txt"), "/z.db");
  EXPECT_EQ(*db::resolve_db_path(app_data), fs::path("/z.db"));
}

TEST(DbLocation, MissingOverrideTargetIsCreatedAndStatusReportsTheFallback) {
  TempDir dir;
  write_file(dir.path() / "orvandi.db", "");
  auto target = dir.path() / "elsewhere" / "deeper" / "chosen.db";
  ASSERT_TRUE(db::save_db_path_override(dir.path(), target.string()).ok());

  // Asked before anything opens the target: the status has to report the missing file as
  // inaccessible, with the older file in the folder as the default.
  auto st = db::database_location_status(dir.path());
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->configured_path, target.string());
  EXPECT_EQ(st->default_path, (dir.path() / "orvandi.db").string());
  EXPECT_FALSE(st->primary_accessible);
  EXPECT_TRUE(st->using_fallback);

  App app;
  app.app_data = dir.path();
  ASSERT_TRUE(db::init_database(app.app_data, app.db).ok());
  ASSERT_NE(app.db, nullptr);
  EXPECT_EQ(app.db->path(), target.string());
  {
    auto g = app.db->lock();
    // The seeded roles show that the new file was prepared in full and not merely created.
    EXPECT_EQ(count(*g, "SELECT COUNT(*) FROM roles"), 6);
  }
  st = db::database_location_status(dir.path());
  EXPECT_TRUE(st->primary_accessible);
  EXPECT_FALSE(st->using_fallback);
}

TEST(DbLocation, AppDataFolderIsCreated) {
  TempDir dir;
  auto app_data = dir.path() / "a" / "b";
  auto r = db::resolve_db_path(app_data);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(fs::is_directory(app_data));
  EXPECT_EQ(*r, app_data / "orvandimax.db");

  // A plain file in the place of a parent folder makes the creation fail for every user, root
  // included, which a folder closed by its mode would not.
  write_file(dir.path() / "plain", "");
  auto blocked = db::resolve_db_path(dir.path() / "plain" / "sub");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Failed to create app data directory");
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  // The failure value lies outside the 07777 mask, so a missing file cannot pass for one with an
  // expected mode.
  if (::stat(p.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}

// The common umask, whatever the test runner's is.
class Umask {
 public:
  // The mask belongs to the whole process and umask returns the previous one, which the destructor
  // puts back. Under 022 a folder requested as 0777 comes out as 0755.
  Umask() : old_(::umask(022)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// Other local users of the machine cannot read the books or the password
// hashes: the folder is 0700, the database and its -wal and -shm files 0600.
TEST(DbLocation, TheAppFolderIsThisUsersAlone) {
  Umask umask;
  TempDir dir;
  auto app_data = dir.path() / "share" / "app";
  ASSERT_TRUE(db::resolve_db_path(app_data).ok());
  EXPECT_EQ(mode_of(app_data), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "share"), 0755u);  // not ours to close

  auto older = dir.path() / "older";
  fs::create_directory(older);
  ::chmod(older.c_str(), 0775);
  // Asking for the override file's path is enough to close an existing folder; resolving the
  // database path below has to do the same from another starting mode.
  ASSERT_TRUE(db::db_path_override_file(older).ok());
  EXPECT_EQ(mode_of(older), 0700u);
  ::chmod(older.c_str(), 0751);
  ASSERT_TRUE(db::resolve_db_path(older).ok());
  EXPECT_EQ(mode_of(older), 0700u);
}

TEST(DbOpen, TheDatabaseFilesAreThisUsersAlone) {
  Umask umask;
  TempDir dir;
  auto file = dir.path() / "books.db";
  const std::string names[] = {file.string(), file.string() + "-wal", file.string() + "-shm"};
  // This connection stays open while the modes are read, because SQLite removes the -wal and -shm
  // files when the last connection closes cleanly.
  auto first = open_ok(file);
  ASSERT_TRUE(first);
  for (const auto& n : names) EXPECT_EQ(mode_of(n), 0600u) << n;

  // Files an older version left open to everyone, -wal and -shm included.
  for (const auto& n : names) ::chmod(n.c_str(), 0644);
  auto second = open_ok(file);
  ASSERT_TRUE(second);
  for (const auto& n : names) EXPECT_EQ(mode_of(n), 0600u) << n;
  // Both connections close before the next round, which therefore starts from the database file
  // alone.
  second.reset();
  first.reset();
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(open_ok(file));
  EXPECT_EQ(mode_of(file), 0600u);

  // A folder where the file should be is not the program's to change.
  auto folder = dir.path() / "folder.db";
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0755);
  EXPECT_FALSE(db::open_database(folder).ok());
  EXPECT_EQ(mode_of(folder), 0755u);
}

TEST(DbLocation, IntegrityMessagesAreTheFirstColumnOfEachRow) {
  TempDir dir;
  auto c = open_ok(dir.path() / "a.db");
  ASSERT_TRUE(c);
  // Three rows give two messages: the NULL row is skipped and does not become an empty text.
  auto st = c->prepare("SELECT 'one' UNION ALL SELECT NULL UNION ALL SELECT 'two'");
  EXPECT_EQ(db::collect_integrity_check_messages(st), (std::vector<std::string>{"one", "two"}));
  auto check = c->prepare("PRAGMA integrity_check(100)");
  EXPECT_EQ(db::collect_integrity_check_messages(check), (std::vector<std::string>{"ok"}));
}

TEST(DbOpen, FolderThatCannotBeCreatedIsAnInvalidPath) {
  TempDir dir;
  write_file(dir.path() / "plain", "x");
  auto folder = dir.path() / "plain" / "sub";
  auto r = db::open_database(folder / "f.db");
  ASSERT_FALSE(r.ok());
  // The message names the folder that could not be created, not the database file inside it.
  EXPECT_EQ(r.error(), "Invalid path: " + folder.string());
}

TEST(DbOpen, NotADatabaseFailsWithTheDatabasesMessageAndStaysUnchanged) {
  TempDir dir;
  auto file = dir.path() / "notes.db";
  // The content must not be empty, as SQLite takes an empty file for a new database; these bytes
  // lack its header.
  const std::string content(4096, 'z');
  write_file(file, content);
  auto r = db::open_database(file);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "file is not a database");
  EXPECT_EQ(file_bytes(file), content);
  EXPECT_FALSE(fs::exists(dir.path() / "notes.db-wal"));
}

TEST(DbOpen, RelativeAndUriLookingPathsAreOrdinaryFiles) {
  TempDir dir;
  auto cwd = fs::current_path();
  fs::current_path(dir.path());
  auto r = db::open_database("file:books.db?mode=memory");
  // The working folder is shared by the whole process, so it is restored before the assertion,
  // which would leave the test early on failure.
  fs::current_path(cwd);
  ASSERT_TRUE(r.ok()) << r.error();
  // The text is a file name in the working folder, not a URI with options.
  EXPECT_TRUE(fs::exists(dir.path() / "file:books.db?mode=memory"));
}

}  // namespace
}  // namespace orv::test::dbtest
