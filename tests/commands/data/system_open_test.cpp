// Handing folders, files and the Telegram web client to the system's opener.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "server/dispatch.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Notes the paths handed over for selecting a file and reports success, so a test can see the
// exact path.
class RecordingHost : public ScriptedHost {
 public:
  bool show_in_file_manager(const std::string& path) override {
    shown.push_back(path);
    return true;
  }
  std::vector<std::string> shown;
};

// Both ways out to the system report failure. Folders and Telegram go through `open_with_system`,
// single files through `show_in_file_manager`.
class BrokenOpener : public ScriptedHost {
 public:
  bool open_with_system(const std::string&) override { return false; }
  bool show_in_file_manager(const std::string&) override { return false; }
};

TEST(OpenFolder, OpensTheFolderOrTheFolderOfAFile) {
  TestApp t;
  // The name has a space and letters outside ASCII, and must reach the opener unaltered.
  fs::create_directories(t.dir.path() / "پشتیبان ها");
  auto folder = (t.dir.path() / "پشتیبان ها").string();
  // The temporary stream closes at the end of the statement, so the file exists before the first
  // call.
  std::ofstream(folder + "/b.db") << "x";
  struct Case {
    std::string_view name;
    std::string path;
    std::optional<std::string_view> error;  // none: opens `folder`
  };
  // Blanks around the path are trimmed. A path that is not a folder falls back to its parent,
  // whether or not the file exists, but goes no further: for `gone/x.db` the parent is missing and
  // that is an error. A bare name has no folder part and does not open the working directory.
  const Case cases[] = {
      {"folder-with-blanks-around", "  " + folder + "\t", std::nullopt},
      {"existing-file", folder + "/b.db", std::nullopt},
      {"missing-file-in-folder", folder + "/not-yet.db", std::nullopt},
      {"blanks-only", "   ", "مسیر معتبر نیست"},
      {"missing-folder", folder + "/gone/x.db", "پوشه موردنظر پیدا نشد"},
      {"bare-name", "backup.db", "پوشه موردنظر پیدا نشد"},
  };
  for (const auto& c : cases) {
    // One host serves all the cases, so what earlier ones opened is cleared first.
    t.host.opened.clear();
    auto r = t.call("open_folder_in_file_manager", {{"path", c.path}});
    if (c.error) {
      EXPECT_EQ(r.text, *c.error) << c.name;
      EXPECT_TRUE(t.host.opened.empty()) << c.name;
    } else {
      ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
      EXPECT_EQ(t.host.opened, std::vector<std::string>{folder}) << c.name;
    }
  }
}

// Unlike opening a folder, there is no fallback to the parent here: a folder, blanks and a missing
// file all give the same error. Blanks around the path are trimmed, while the one inside the name
// stays.
TEST(ShowFile, SelectsAnExistingFileOnly) {
  TestApp t;
  RecordingHost host;
  t.app.host = &host;
  auto file = (t.dir.path() / "with space.zip").string();
  std::ofstream(file) << "x";
  EXPECT_EQ(t.ok("show_file_in_file_manager", {{"path", " " + file + " "}}), nullptr);
  EXPECT_EQ(host.shown, std::vector<std::string>{file});
  for (const std::string& bad : {t.dir.path().string(), std::string("   "), file + ".missing"})
    EXPECT_EQ(t.fails("show_file_in_file_manager", {{"path", bad}}), "فایل پشتیبان یافت نشد") << bad;
  // Still the one path from the successful call: none of the refused ones reached the host.
  EXPECT_EQ(host.shown.size(), 1u);
}

TEST(OpenTelegram, OpensTheWebClientOverHttps) {
  TestApp t;
  EXPECT_EQ(t.ok("open_telegram"), nullptr);
  ASSERT_EQ(t.host.opened.size(), 1u);
  EXPECT_EQ(t.host.opened[0].rfind("https://", 0), 0u);
  EXPECT_NE(t.host.opened[0].find("/k/"), std::string::npos);
}

// The host's `false` must become an error for the page. The folder and the file below really
// exist, so the failure comes from the opener and not from the check of the path.
TEST(SystemOpen, AnOpenerThatDoesNotStartIsAFailureNotSuccess) {
  TestApp t;
  BrokenOpener broken;
  t.app.host = &broken;
  EXPECT_EQ(t.fails("open_folder_in_file_manager", {{"path", t.dir.path().string()}}),
            "باز کردن پوشه ناموفق بود: the system's opener could not be started");
  auto file = (t.dir.path() / "a.txt").string();
  std::ofstream(file) << "x";
  EXPECT_EQ(t.fails("show_file_in_file_manager", {{"path", file}}),
            "باز کردن پوشه ناموفق بود: the system's opener could not be started");
  EXPECT_EQ(t.fails("open_telegram"), "باز کردن تلگرام ناموفق بود: the system's opener could not be started");
  for (auto name : {"open_folder_in_file_manager", "show_file_in_file_manager", "open_telegram"})
    EXPECT_TRUE(server::is_local_only_command(name)) << name;
}

}  // namespace
}  // namespace orv::test
