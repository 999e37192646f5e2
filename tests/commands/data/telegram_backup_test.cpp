// The ZIP archive of a fresh backup, read back with libzip and byte by byte.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <fstream>

#include "core/clock.h"
#include "db/db_support.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {
namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  // Binary mode keeps each byte at its archive offset. A file that cannot be opened reads as an
  // empty string, which the size assertion in the test then catches.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ZIP stores numbers low byte first: 0x50 0x4B reads as 0x4B50. The casts stop a byte of 0x80 or
// more from being sign-extended into the upper bits. The caller must make sure that at + 1 is
// inside the string.
unsigned u16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t u32(const std::string& b, std::size_t at) { return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16; }

class TelegramBackup : public ::testing::Test {
 protected:
  TestApp t;
  TempDir home;
  void SetUp() override {
    sign_in_admin(t);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
    // 2024-05-29 16:26:40 UTC.
    clock::set_for_tests(std::time_t(1717000000));
    setenv("TZ", "Asia/Tehran", 1);
    // The C library takes up the changed TZ here, so local times in the tests do not depend on the
    // machine's zone.
    tzset();
  }
  // TZ belongs to the whole process, so it is removed again and reread, or later tests would run
  // in Tehran time.
  void TearDown() override {
    clock::set_for_tests(std::nullopt);
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(TelegramBackup, PacksOneDeflatedEntryStampedInUtcAndOpensTheFolderAndTelegram) {
  // The tag is a marker: finding it in the extracted copy at the end shows that the entry holds
  // this database's data.
  t.ok("add_tag", {{"name", "packed"}});
  auto reply = t.ok("prepare_backup_for_telegram");
  fs::path folder = home.path() / "Documents" / "OrvandiMax_Backups";
  // Tehran is UTC+03:30: the names carry the local time.
  EXPECT_EQ(reply["fileName"], "OrvandiMax_20240529_195640.zip");
  EXPECT_EQ(reply["folderPath"], folder.string());
  EXPECT_EQ(reply["zipPath"], (folder / "OrvandiMax_20240529_195640.zip").string());
  // Comparing the whole listing also proves that no temporary file stays beside the archive.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"OrvandiMax_20240529_195640.zip"});

  std::string bytes = read_all(reply["zipPath"].get<std::string>());
  // The fixed part of a local file header is 30 bytes, so the header reads below stay in bounds.
  ASSERT_GT(bytes.size(), 30u);
  ASSERT_EQ(u32(bytes, 0), 0x04034b50u);   // a local file header comes first
  EXPECT_EQ(u16(bytes, 4), 20u);           // version needed: 2.0
  EXPECT_EQ(u16(bytes, 6) & 0x0800u, 0u);  // plain ASCII name, no language-encoding flag
  EXPECT_EQ(u16(bytes, 8), 8u);            // Deflate
  // The date packs years since 1980, month and day: 44, 5, 29 gives 22717. The time packs hour,
  // minute and two-second units: 16, 26, 20 gives 33620. This is UTC, unlike the 19:56:40 in the
  // names.
  unsigned dos_time = u16(bytes, 10), dos_date = u16(bytes, 12);
  EXPECT_EQ(dos_date, ((2024 - 1980) << 9) | (5 << 5) | 29u);
  EXPECT_EQ(dos_time, (16u << 11) | (26u << 5) | (40u / 2));
  auto central = bytes.find(std::string("PK\x01\x02", 4));
  ASSERT_NE(central, std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(bytes[central + 5]), 3u);  // made by Unix
  EXPECT_EQ(u32(bytes, central + 38) >> 16, 0100644u);            // regular file, 0644

  int code = 0;
  zip_t* za = zip_open(reply["zipPath"].get<std::string>().c_str(), ZIP_RDONLY, &code);
  ASSERT_NE(za, nullptr);
  ASSERT_EQ(zip_get_num_entries(za, 0), 1);
  EXPECT_STREQ(zip_get_name(za, 0, 0), "OrvandiMax_20240529_195640.db");
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
  EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
  std::string content(st.size, '\0');
  zip_file_t* f = zip_fopen_index(za, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
  zip_fclose(f);
  zip_close(za);

  // The entry is a whole copy of the database as it stood.
  auto extracted = t.dir.path() / "extracted.db";
  // The temporary stream is flushed and closed at the end of this statement, before the copy is
  // opened.
  std::ofstream(extracted, std::ios::binary) << content;
  auto copy = dbtest::open_ok(extracted);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->one_text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(dbtest::rows(*copy, "SELECT name FROM tags"), std::vector<std::string>{"'packed'"});

  auto g = t.db();
  EXPECT_EQ(g->one_text("SELECT value FROM settings WHERE key = 'last_backup'"), "2024-05-29 19:56:40");
  // The order counts: the folder is opened first, then Telegram.
  EXPECT_EQ(t.host.opened, (std::vector<std::string>{folder.string(), "https://web.telegram.org/k/"}));
}

TEST_F(TelegramBackup, AFolderThatCannotBeMadeStopsBeforeAnyCopy) {
  fs::create_directories(home.path());
  // A regular file named Documents makes it impossible to create the backup folder below it.
  std::ofstream(home.path() / "Documents") << "a file where the folder should be";
  auto text = t.fails("prepare_backup_for_telegram");
  // Searching backwards from position 0 is a prefix test; the detail after the colon is left open.
  EXPECT_EQ(text.rfind("ایجاد پوشه پشتیبان ناموفق بود: ", 0), 0u) << text;
  EXPECT_TRUE(t.host.opened.empty());
  auto g = t.db();
  EXPECT_EQ(g->one_text("SELECT value FROM settings WHERE key = 'last_backup'"), "");
}

}  // namespace
}  // namespace orv::test
