// The image picker: the dialog it asks for and what it answers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/dispatch.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

using Kind = host::DialogRequest::Kind;

// The scripted host hands out the queued answer and records the request, so one call shows both
// what the dialog was asked for and what the page gets back.
TEST(PickImageFile, AsksForOneImageFileWithTheImageFilterOnly) {
  TestApp t;
  t.host.answers.push_back("/home/u/Pictures/logo.png");
  // a `filters` key from the page changes nothing
  EXPECT_EQ(t.ok("pick_image_file", {{"filters", json::array({{{"name", "All"}, {"extensions", {"*"}}}})}}),
            "/home/u/Pictures/logo.png");

  ASSERT_EQ(t.host.requests.size(), 1u);
  const auto& r = t.host.requests[0];
  EXPECT_EQ(r.kind, Kind::open_file);
  EXPECT_TRUE(r.title.empty());
  EXPECT_FALSE(r.default_path.has_value());
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].name, "تصویر");
  EXPECT_EQ(r.filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "gif"}));
}

TEST(PickImageFile, AnswersThePathAsGivenOrNullWhenCancelled) {
  TestApp t;
  // A missing answer and an empty string are separate cases: the first becomes JSON null, the
  // second stays "".
  struct Case {
    std::optional<std::string> answer;
    json expected;
  };
  const Case cases[] = {
      {std::nullopt, nullptr},                                    // closed without a choice
      {"/tmp/مهر فروشگاه.JPG", "/tmp/مهر فروشگاه.JPG"},             // no case folding, no trimming
      {"/tmp/sign \xF0\x9F\x96\x8B.webp", "/tmp/sign \xF0\x9F\x96\x8B.webp"},  // outside the BMP, intact
      {"/tmp/bad\xFFname", "/tmp/bad\xEF\xBF\xBDname"},            // not UTF-8: U+FFFD in its place
      {"", ""},
  };
  for (const auto& c : cases) {
    t.host.answers.push_back(c.answer);
    EXPECT_EQ(t.ok("pick_image_file"), c.expected) << c.expected.dump();
  }
}

// Stands in for a dialog that breaks instead of being closed: it throws where a cancelled dialog
// would return no value.
class FailingHost : public ScriptedHost {
 public:
  std::optional<std::string> file_dialog(const host::DialogRequest&) override {
    throw std::runtime_error("portal went away");
  }
};

TEST(PickImageFile, FailsOnlyWhenNoResultComesBack) {
  TestApp t;
  FailingHost failing;
  // The exception's own text does not reach the page; a throwing host and a missing one give the
  // same answer.
  t.app.host = &failing;
  EXPECT_EQ(t.fails("pick_image_file"), "Dialog cancelled");
  // This also drops the pointer to the local host, which is destroyed before the app that refers
  // to it.
  t.app.host = nullptr;
  EXPECT_EQ(t.fails("pick_image_file"), "Dialog cancelled");
}

TEST(PickImageFile, IsNotOfferedToTheNetwork) {
  const Command* c = find_command("pick_image_file");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->runs, Runs::task);
  EXPECT_EQ(c->reach, Reach::local_only);
  EXPECT_TRUE(server::is_local_only_command("pick_image_file"));
  // The command is registered, as the lookup above shows, yet the server's dispatcher answers as
  // if the name did not exist.
  App app;
  EXPECT_EQ(orv::test::parsed(server::dispatch_command(app, "pick_image_file", json::object())).error(),
            "Unknown command: pick_image_file");
}

}  // namespace
}  // namespace orv::test
