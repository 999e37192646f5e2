// The setup hook's print preference: which Preferences file is edited, how it
// is rewritten, and that damaged files are left exactly as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/settings/settings.h"
#include "main/setup.h"
#include "support/test_app.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// The exact text written when there is no file to start from, 42 bytes with no line break at the
// end. It is also the result when the print setting is the only member a rewritten file has.
constexpr std::string_view kFresh = R"({"printing":{"print_header_footer":false}})";

// The test framework builds a new fixture for each test, so every test starts with its own folder
// and no Preferences files from another one.
class PrintPreference : public ::testing::Test {
 protected:
  // Numbers run from 1 to 4 in the order of the search. Candidate 1 lies directly under the app
  // data folder, so the empty first name only keeps the indexes in step; candidate 3 is
  // WebView2/Default/Preferences.
  fs::path candidate(int n) const {
    static constexpr std::string_view dirs[] = {"", "webview2-data", "WebView2", "EBWebView"};
    fs::path p = dir.path();
    if (n > 1) p /= dirs[n - 1];
    return p / "Default" / "Preferences";
  }
  // Binary mode keeps the bytes as given, since several tests compare them exactly. The stream is
  // a temporary that closes at the end of its statement, so the bytes are in the file before the
  // code under test reads it.
  void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A missing file reads as an empty string, so tests that need to know whether a file exists ask
  // for that separately.
  std::string get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Backdates the file so that an unwanted write would show in its time.
  fs::file_time_type backdate(const fs::path& p) {
    auto t = fs::last_write_time(p) - std::chrono::hours(48);
    fs::last_write_time(p, t);
    return t;
  }
  test::TempDir dir;
};

TEST_F(PrintPreference, NoCandidateCreatesDefaultPreferencesOnce) {
  apply_print_preference(dir.path());
  EXPECT_EQ(get(candidate(1)), kFresh);
  EXPECT_EQ(fs::file_size(candidate(1)), 42u);
  // Two steps up from the file is the candidate's own folder, so this checks that not even an
  // empty webview2-data, WebView2 or EBWebView was made.
  for (int n = 2; n <= 4; ++n) EXPECT_FALSE(fs::exists(candidate(n).parent_path().parent_path())) << n;

  auto t = backdate(candidate(1));
  apply_print_preference(dir.path());  // the next start finds false and leaves it
  EXPECT_EQ(fs::last_write_time(candidate(1)), t);
  EXPECT_EQ(get(candidate(1)), kFresh);
}

TEST_F(PrintPreference, AlreadyFalseKeepsBytesAndTime) {
  // The loose spacing, unsorted keys and final line break would all be lost in a rewrite, so equal
  // bytes show that the file was not written anew.
  const std::string text = "{ \"printing\": { \"print_header_footer\": false, \"z\": 1 },\n  \"a\": [1, 2] }\n";
  put(candidate(1), text);
  auto t = backdate(candidate(1));
  apply_print_preference(dir.path());
  EXPECT_EQ(get(candidate(1)), text);
  EXPECT_EQ(fs::last_write_time(candidate(1)), t);
}

// Inside an object, any value of the setting other than false is replaced, whatever its type, and
// a missing one is added. Keys are sorted at every depth, while arrays keep their order. The
// number 12345678901234567890 is larger than a signed 64-bit integer can hold and must still keep
// all its digits.
TEST_F(PrintPreference, RewritesCompactlyWithSortedKeysKeepingOtherMembers) {
  struct Case {
    std::string_view before;
    std::string_view after;
  } cases[] = {
      {R"({"zoom":{"level":1},"printing":{"print_header_footer":true,"x":2}})",
       R"({"printing":{"print_header_footer":false,"x":2},"zoom":{"level":1}})"},
      {R"({"b":1, "a":{"d":[3, {"y":1,"x":2}]}})",
       R"({"a":{"d":[3,{"x":2,"y":1}]},"b":1,"printing":{"print_header_footer":false}})"},
      {R"({"printing":{"print_header_footer":"no"}})", kFresh},
      {R"({"printing":{"print_header_footer":0}})", kFresh},
      {R"({"printing":{}})", kFresh},
      {R"({"printing":"text", "b": 1})", R"({"b":1,"printing":"text"})"},  // not an object: kept
      {R"([1, {"b": 2, "a": 1}])", R"([1,{"a":1,"b":2}])"},                // not an object: only compacted
      {R"({"n":1.5,"big":12345678901234567890,"neg":-3,"s":"سلام \"x\""})",
       R"({"big":12345678901234567890,"n":1.5,"neg":-3,"printing":{"print_header_footer":false},"s":"سلام \"x\""})"},
      {"  {\"printing\":null}\n", R"({"printing":null})"},
  };
  // All cases reuse candidate 2, each overwriting the last. Because that file exists, candidate 1
  // must not be created beside it.
  for (const auto& c : cases) {
    put(candidate(2), std::string(c.before));
    apply_print_preference(dir.path());
    EXPECT_EQ(get(candidate(2)), c.after) << c.before;
    EXPECT_FALSE(fs::exists(candidate(1))) << c.before;
  }
}

// The parser is strict: an empty file, a cut one, trailing text, invalid UTF-8, a byte order mark,
// a comment and a trailing comma all count as damage.
TEST_F(PrintPreference, DamagedFilesAreLeftAloneAndLaterCandidatesUntried) {
  for (std::string bad : {std::string(""), std::string("{\"printing\":"), std::string("{\"a\":1} trailing"),
                          std::string("{\"s\":\"\xff\xfe\"}"), std::string("\xEF\xBB\xBF{\"a\":1}"),
                          std::string("// comment\n{}"), std::string("{\"a\":1,}")}) {
    put(candidate(2), bad);
    // This file still says true, so it would visibly change if the search went on after the
    // damaged one.
    put(candidate(4), R"({"printing":{"print_header_footer":true}})");
    apply_print_preference(dir.path());
    EXPECT_EQ(get(candidate(2)), bad);
    EXPECT_EQ(get(candidate(4)), R"({"printing":{"print_header_footer":true}})");
    EXPECT_FALSE(fs::exists(candidate(1)));
  }
}

TEST_F(PrintPreference, OnlyCandidateThreeExists) {
  put(candidate(3), R"({"other":true})");
  apply_print_preference(dir.path());
  EXPECT_EQ(get(candidate(3)), R"({"other":true,"printing":{"print_header_footer":false}})");
  EXPECT_FALSE(fs::exists(candidate(1)));
  EXPECT_FALSE(fs::exists(candidate(2)));
  EXPECT_FALSE(fs::exists(dir.path() / "Default"));
}

// The path counts as found because it exists, even though it cannot be read as a file. The search
// ends there, and candidate 2 does not get the setting it lacks.
TEST_F(PrintPreference, AFolderInTheWayCountsAsTheCandidate) {
  fs::create_directories(candidate(1));  // "Default/Preferences" is a folder
  put(candidate(2), R"({"a":1})");
  apply_print_preference(dir.path());
  EXPECT_TRUE(fs::is_directory(candidate(1)));
  EXPECT_EQ(get(candidate(2)), R"({"a":1})");
}

TEST_F(PrintPreference, UnusableFoldersAreIgnored) {
  put(dir.path() / "file", "x");
  EXPECT_NO_THROW(apply_print_preference(dir.path() / "file"));  // app data is a file
  EXPECT_NO_THROW(apply_print_preference(""));
  EXPECT_NO_THROW(apply_print_preference(dir.path() / "missing" / "deeper"));
  // Missing parent folders are created on the way, so a data folder that does not exist yet still
  // ends up with the preference.
  EXPECT_EQ(get(dir.path() / "missing" / "deeper" / "Default" / "Preferences"), kFresh);
}

TEST(SetupApp, OpensTheDatabaseAndStartsNoServerOutsideServerMode) {
  // None of these is exactly "server": letter case and surrounding spaces count, and each variant
  // must leave the server off.
  for (std::string_view mode : {"local", "client", "Server", " server", "server ", "SERVER"}) {
    test::TempDir dir;
    App app;
    app.app_data = dir.path();
    ASSERT_TRUE(setup_app(app).ok());
    ASSERT_NE(app.db, nullptr);
    EXPECT_TRUE(fs::exists(dir.path() / "Default" / "Preferences"));
    {
      // The guard has a block of its own so that the database lock is released before setup runs
      // again on the same App.
      auto g = app.db->lock();
      ASSERT_TRUE(settings::set_setting(g.conn(), "network_mode", std::string(mode)).ok());
    }
    // The next start reads the stored mode: nothing is started, nothing written.
    testing::internal::CaptureStdout();
    auto again = setup_app(app);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(again.ok()) << mode;
    // A started server is recognised only by its "[Server]" line on standard output, which is why
    // the output of the second setup is captured.
    EXPECT_EQ(out.find("[Server]"), std::string::npos) << mode;
  }
}

// The folder bears the database's name, so SQLite cannot open it as a file. Its message must
// arrive unchanged as the hook's error, and the App must be left without a database.
TEST(SetupApp, ADatabaseThatCannotOpenIsTheHooksError) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "orvandimax.db");  // a folder where the file should be
  App app;
  app.app_data = dir.path();
  auto r = setup_app(app);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "unable to open database file");
  EXPECT_EQ(app.db, nullptr);
}

}  // namespace
}  // namespace orv
