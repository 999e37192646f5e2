// The image picker: the dialog it asks for and what it answers.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/dispatch.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

using Kind = host::DialogRequest::Kind;

// The scripted answer is queued before the call, and what the command asked the host for is read
// back from `requests` afterwards. The command has to return the host's answer unchanged and build
// the request by itself, whatever the page sends along.
TEST(PickImageFile, AsksForOneImageFileWithTheImageFilterOnly) {
  TestApp t;
  t.host.answers.push_back("/home/u/Pictures/logo.png");
  // a `filters` key from the page changes nothing
  EXPECT_EQ(t.ok("pick_image_file", {{"filters", json::array({{{"name", "All"}, {"extensions", {"*"}}}})}}),
            "/home/u/Pictures/logo.png");

  // ASSERT, not EXPECT: the next line takes element 0, which does not exist when no dialog was
  // asked for.
  ASSERT_EQ(t.host.requests.size(), 1u);
  const auto& r = t.host.requests[0];
  EXPECT_EQ(r.kind, Kind::open_file);
  EXPECT_TRUE(r.title.empty());
  EXPECT_FALSE(r.default_path.has_value());
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].name, "تصویر");
  // Comparing vectors also fixes the order of the extensions, so reordering them in the command
  // fails here.
  EXPECT_EQ(r.filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif"}));
}

// One app serves all the cases. Each case queues one answer and makes one call, so the queue stays
// in step with the table.
TEST(PickImageFile, AnswersThePathAsGivenOrNullWhenCancelled) {
  TestApp t;
  struct Case {
    // `nullopt` stands for a dialog closed without a choice and must become null. An empty string
    // is still an answer and must come back as an empty string, as the last case shows.
    std::optional<std::string> answer;
    json expected;
  };
  const Case cases[] = {
      {std::nullopt, nullptr},                                                 // closed without a choice
      {"/tmp/مهر فروشگاه.JPG", "/tmp/مهر فروشگاه.JPG"},                        // no case folding, no trimming
      {"/tmp/sign \xF0\x9F\x96\x8B.webp", "/tmp/sign \xF0\x9F\x96\x8B.webp"},  // outside the BMP, intact
      {"/tmp/bad\xFFname", "/tmp/bad\xEF\xBF\xBDname"},                        // not UTF-8: U+FFFD in its place
      {"", ""},
  };
  for (const auto& c : cases) {
    t.host.answers.push_back(c.answer);
    // The failure message prints the expected value, not the answer: the answer with the byte FF
    // is not valid UTF-8, and `dump` throws on such a string by default.
    EXPECT_EQ(t.ok("pick_image_file"), c.expected) << c.expected.dump();
  }
}

// Stands for a host that breaks while the dialog is being asked for. Just `file_dialog` is
// replaced; the rest behaves as in ScriptedHost.
class FailingHost : public ScriptedHost {
 public:
  std::optional<std::string> file_dialog(const host::DialogRequest&) override {
    throw std::runtime_error("portal went away");
  }
};

// A host that throws and a missing host give the same error text. Despite its wording, a user who
// closes the dialog gets null and no error, so the page can tell the two apart.
TEST(PickImageFile, FailsOnlyWhenNoResultComesBack) {
  TestApp t;
  FailingHost failing;
  t.app.host = &failing;
  EXPECT_EQ(t.fails("pick_image_file"), "Dialog cancelled");
  // With no host at all the command must still answer with an error, so it has to check the
  // pointer before calling through it.
  t.app.host = nullptr;
  EXPECT_EQ(t.fails("pick_image_file"), "Dialog cancelled");
}

// The command is found in the table, yet the network's dispatcher answers as if it did not exist.
// The table entry, the lookup by name and the dispatcher are checked separately, because a command
// that reads or picks local files must be held back by all three.
TEST(PickImageFile, IsNotOfferedToTheNetwork) {
  const Command* c = find_command("pick_image_file");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->runs, Runs::task);
  EXPECT_EQ(c->reach, Reach::local_only);
  EXPECT_TRUE(server::is_local_only_command("pick_image_file"));
  App app;
  EXPECT_EQ(orv::test::parsed(server::dispatch_command(app, "pick_image_file", json::object())).error(),
            "Unknown command: pick_image_file");
}

// Runs each command twice: first with an answer queued and a proposed name, then with neither,
// which must give null.
TEST(FileDialogs, EachAsksForItsOwnKindAndFilter) {
  struct Case {
    std::string_view command;
    Kind kind;
    std::optional<std::string_view> filter;  // none: no filter
    std::vector<std::string> extensions;
    // Whether `defaultPath` reaches the request. The page sends it to every command here, and
    // those that open a file or pick a folder must drop it.
    bool takes_name;
  };
  const Case cases[] = {
      {"show_save_dialog", Kind::save_file, "SQLite Database", {"db"}, true},
      {"show_open_dialog", Kind::open_file, "SQLite Database", {"db"}, false},
      {"show_open_directory_dialog", Kind::pick_folder, std::nullopt, {}, false},
      {"save_pdf_file_dialog", Kind::save_file, "PDF", {"pdf"}, true},
      {"save_excel_file_dialog", Kind::save_file, "Excel", {"xlsx"}, true},
      {"save_text_file_dialog", Kind::save_file, "Text", {"txt"}, true},
      {"pick_excel_file", Kind::open_file, "Excel", {"xlsx", "xls"}, false},
  };
  for (const auto& c : cases) {
    // A new app for each case, so that element 0 of `requests` belongs to this command and no
    // answer is left over for the second call.
    TestApp t;
    t.host.answers.push_back("/home/u/out");
    // a folder part stays in the proposed name; `filters` from the page changes nothing
    json args = {{"defaultPath", "/home/u/Documents/products-2024.xlsx"}, {"filters", json::array()}};
    EXPECT_EQ(t.ok(std::string(c.command), args), "/home/u/out") << c.command;  // no extension added
    ASSERT_EQ(t.host.requests.size(), 1u) << c.command;
    const auto& r = t.host.requests[0];
    EXPECT_EQ(r.kind, c.kind) << c.command;
    EXPECT_TRUE(r.title.empty()) << c.command;
    if (c.filter) {
      ASSERT_EQ(r.filters.size(), 1u) << c.command;
      EXPECT_EQ(r.filters[0].name, *c.filter) << c.command;
      EXPECT_EQ(r.filters[0].extensions, c.extensions) << c.command;
    } else {
      EXPECT_TRUE(r.filters.empty()) << c.command;
    }
    // The same .xlsx name goes to the PDF, text and database dialogs too: the proposed name is
    // passed on as it is, not fitted to the filter.
    if (c.takes_name)
      EXPECT_EQ(r.default_path, std::optional<std::string>("/home/u/Documents/products-2024.xlsx")) << c.command;
    else
      EXPECT_FALSE(r.default_path.has_value()) << c.command;
    // closing without a choice is null, not an error
    EXPECT_EQ(t.ok(std::string(c.command)), nullptr) << c.command;
    EXPECT_TRUE(server::is_local_only_command(c.command)) << c.command;
  }
}

// No answer is queued, so each accepted call ends in null, but its request is still recorded and
// can be examined.
TEST(FileDialogs, ProposedNameMayBeAbsentNullOrEmptyButNotANumber) {
  TestApp t;
  t.ok("save_pdf_file_dialog");
  t.ok("save_pdf_file_dialog", {{"defaultPath", nullptr}});
  t.ok("save_pdf_file_dialog", {{"defaultPath", ""}});
  ASSERT_EQ(t.host.requests.size(), 3u);
  // An absent key and an explicit null both mean no proposed name, while an empty string counts as
  // a name and is passed on.
  EXPECT_FALSE(t.host.requests[0].default_path.has_value());
  EXPECT_FALSE(t.host.requests[1].default_path.has_value());
  EXPECT_EQ(t.host.requests[2].default_path, std::optional<std::string>(""));
  // `call` instead of `fails`, because just the part of the message naming the argument and the
  // command is fixed here.
  auto r = t.call("save_pdf_file_dialog", {{"defaultPath", 7}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.text.find("invalid args `defaultPath` for command `save_pdf_file_dialog`"), std::string::npos) << r.text;
  EXPECT_EQ(t.host.requests.size(), 3u);  // no dialog for a bad argument
}

}  // namespace
}  // namespace orv::test
