// The host operations the page may use and the allow table for host commands:
// what is refused never reaches the front end or the command gate.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <regex>

#include "host/bridge.h"
#include "support/test_app.h"
#include "table/command.h"

namespace orv::host {
namespace {

// Drives handle_operation directly with a test App and a recording front end, so a test can check
// both the answer the page would get and what reached the user's side. The fixture turns the
// callback into a plain result. One helper sends an operation by name; the other wraps a command
// name and its arguments in an invoke operation, so the same action can be tried by both routes.
// Refusals are proved by what the recorder did not collect. A separate group compares
// is_web_target with a reference regex, and the last test covers answer_json.
std::atomic<int> echo_runs{0};
Result<std::string> host_test_echo(App&, std::string text) {
  ++echo_runs;
  return text;
}
// Built at namespace scope so the command exists before a test invokes it. It runs inline because
// the fixture reads the answer as soon as handle_operation returns.
const Registration echo_probes{command("host_test_echo", Runs::inline_, host_test_echo, arg<std::string>("text"))};

// Records what each call was given instead of acting on it, so an empty list shows that a refused
// request stopped earlier. Both box methods call done before returning, which the fixture's op
// depends on.
struct FakeFrontend : Frontend {
  std::vector<std::string> opened;
  std::vector<double> zooms;
  std::vector<std::string> boxes;
  // Set before the operation is sent, since confirm hands it to done straight away.
  bool confirm_answer = true;
  bool closed = false;
  Result<void> open_web(const std::string& url) override {
    opened.push_back(url);
    return ok();
  }
  Result<void> set_zoom(double f) override {
    zooms.push_back(f);
    return ok();
  }
  void message(const std::string& title, const std::string& text, std::function<void()> done) override {
    boxes.push_back("message:" + title + ":" + text);
    done();
  }
  void confirm(const std::string& title, const std::string& text, std::function<void(bool)> done) override {
    boxes.push_back("confirm:" + title + ":" + text);
    done(confirm_answer);
  }
  void close() override { closed = true; }
};

struct Got {
  // Counted separately from ok because an operation that never answered would also leave ok false
  // and look like a refusal.
  int answers = 0;
  bool ok = false;
  std::string payload;
};

class Bridge : public ::testing::Test {
 protected:
  Got op(const std::string& name, json request) {
    Got g;
    // The callback holds a reference to the local g, so the answer has to arrive before this
    // function returns. An operation that answers later, from another thread for instance, would
    // write to a dead object.
    handle_operation(t.app, fe, name, request, [&g](bool ok, const std::string& p) {
      ++g.answers;
      g.ok = ok;
      g.payload = p;
    });
    return g;
  }
  Got invoke(const std::string& cmd, json args = json::object()) {
    return op("invoke", {{"cmd", cmd}, {"args", std::move(args)}});
  }
  test::TestApp t;
  FakeFrontend fe;
};

TEST_F(Bridge, HostCommandsOutsideTheAllowTableAreRefusedAndRunNothing) {
  for (std::string_view name :
       {"plugin:sql|select", "plugin:sql|load", "plugin:sql|execute", "plugin:window|set_title", "plugin:window|title",
        "plugin:webview|print", "plugin:dialog|open", "plugin:dialog|save", "plugin:shell|execute",
        "plugin:fs|read_file", "plugin:", "plugin:shell|open2"}) {
    // One argument object carries path, message and value together, so names that would take any
    // of these are refused for the name and not for a missing argument.
    Got g = invoke(std::string(name), {{"path", "https://example.org/x"}, {"message", "m"}, {"value", 1}});
    EXPECT_EQ(g.answers, 1) << name;
    EXPECT_FALSE(g.ok) << name;
    EXPECT_EQ(g.payload, std::string("Command ") + std::string(name) + " not allowed by ACL");
  }
  EXPECT_TRUE(fe.opened.empty());
  EXPECT_TRUE(fe.zooms.empty());
  EXPECT_TRUE(fe.boxes.empty());
}

TEST_F(Bridge, PlainNamesGoToTheCommandGate) {
  Got g = invoke("no_such_command");
  EXPECT_FALSE(g.ok);
  EXPECT_EQ(g.payload, "Command no_such_command not found");

  g = invoke("host_test_echo", {{"text", "سلام"}});
  EXPECT_EQ(g.answers, 1);
  EXPECT_TRUE(g.ok) << g.payload;
  // The payload is JSON text, so the echoed string arrives quoted and has to be parsed before
  // comparing.
  EXPECT_EQ(json::parse(g.payload), "سلام");

  // The gate's own argument texts come through unchanged.
  g = invoke("host_test_echo");
  EXPECT_EQ(g.payload,
            "invalid args `text` for command `host_test_echo`: command host_test_echo missing required key text");
  // A plain name that merely looks like a host command is still the gate's.
  g = invoke("shell|open");
  // The bar alone does not make a host command: without the "plugin:" prefix the refusal is the
  // gate's "not found", not the ACL text.
  EXPECT_EQ(g.payload, "Command shell|open not found");
}

TEST_F(Bridge, OnlyWebMailAndTelephoneTargetsAreOpened) {
  struct Case {
    std::string_view target;
    bool opened;
  } cases[] = {
      {"https://example.org/help", true},
      {"http://a.b", true},
      {"mailto:support@example.org", true},
      {"tel:09121234567", true},
      {"https://", false},
      {"https://x", false},  // the pattern wants something after the first word
      {"file:///etc/passwd", false},
      {"/home/user/secret.db", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/file", false},
      {" https://example.org", false},
      {"HTTPS://EXAMPLE.ORG", false},
      {"tel:+98912", false},  // as the shell's pattern has it: a word character first
      {"smb://host/share", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that the count below belongs to this target alone.
    fe.opened.clear();
    Got a = op("open", {{"url", c.target}});
    Got b = invoke("plugin:shell|open", {{"path", c.target}, {"with", "firefox"}});
    EXPECT_EQ(a.ok, c.opened) << c.target << ": " << a.payload;
    EXPECT_EQ(b.ok, c.opened) << c.target << ": " << b.payload;
    // An accepted target is recorded twice, once by the open operation and once by
    // plugin:shell|open. A refused one must leave nothing from either route.
    EXPECT_EQ(fe.opened.size(), c.opened ? 2u : 0u) << c.target;
    if (c.opened) {
      EXPECT_EQ(a.payload, "null");
      EXPECT_EQ(fe.opened[0], c.target);
    }
  }
  EXPECT_FALSE(op("open", json::object()).ok);
  EXPECT_FALSE(op("open", {{"url", 5}}).ok);
  EXPECT_TRUE(fe.opened.empty());
}

// The check is a scan, not a regex; the regex it replaced is the reference
// for which addresses pass, and an address of any length costs no stack.
TEST(WebTargets, SameAddressesAsTheShellPatternAtAnyLength) {
  // The word run can give back characters to the final ".+", so two are enough after the prefix:
  // "mailto:ab" matches as "a" then "b", while "mailto:a" has nothing left. The dot takes no line
  // break, so "tel:1\n" fails but "tel:12\n" passes on the 2. There is no end anchor, so later
  // text is ignored.
  const std::regex shell(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  struct Case {
    std::string target;
    bool web;
  };
  const Case cases[] = {
      {"https://example.org", true},
      {"http://a.b", true},
      {"http://ab", true},
      {"https://x", false},
      {"http://", false},
      {"mailto:a", false},
      {"mailto:ab", true},
      {"mailto:_x", true},
      {"tel:1 ", true},
      {"tel:1\n", false},
      {"tel:1\r", false},
      {"tel:1\t", true},
      {"tel:12\n", true},
      {"tel:-1", false},
      {"tel:\xd9\xa1\xd9\xa2", false},
      {"https://\xd9\x85\xd8\xab\xd8\xa7\xd9\x84", false},
      {"http://a\xd9\x85", true},
      {std::string("http://a\0b", 10), true},
      {"https:/x.y", false},
      {"httpS://a.b", false},
      {"xhttp://a.b", false},
      {"\nhttp://a.b", false},
      {"http://a.b\nmore", true},
      {"mailto:", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_web_target(c.target), c.web) << json(c.target).dump();
    // Checks the expected column against the regex as well, so a wrong table entry is not mistaken
    // for a fault in the scan.
    EXPECT_EQ(std::regex_search(c.target, shell), c.web) << "the table itself: " << json(c.target).dump();
  }
  // Short random addresses built from the pattern's own pieces agree with it too.
  const std::string pieces[] = {"http://", "https://", "mailto:", "tel:", "a",        "_", "7", ".",
                                "/",       "\n",       "\r",      " ",    "\xd9\x85", "s", ":"};
  // The fixed seed gives the same addresses on every run, so a mismatch can be reproduced.
  std::mt19937 gen(7);
  for (int i = 0; i < 5000; ++i) {
    std::string t;
    // Zero to four pieces, so the empty string is tried too.
    int n = static_cast<int>(gen() % 5);
    for (int k = 0; k < n; ++k) t += pieces[gen() % std::size(pieces)];
    ASSERT_EQ(is_web_target(t), std::regex_search(t, shell)) << json(t).dump();
  }
  // Long inputs are compared with fixed answers and not with the regex, whose matcher may recurse
  // as the text grows.
  std::string long_web = "https://example.org/" + std::string(40000, 'a');
  EXPECT_TRUE(is_web_target(long_web));
  EXPECT_FALSE(is_web_target("ftp://" + std::string(40000, 'a')));
}

TEST_F(Bridge, AVeryLongAddressIsOpenedLikeAShortOne) {
  std::string url = "http://example.org/?q=" + std::string(40000, 'x');
  Got a = op("open", {{"url", url}});
  EXPECT_TRUE(a.ok) << a.payload;
  ASSERT_EQ(fe.opened.size(), 1u);
  EXPECT_EQ(fe.opened[0], url);
}

TEST_F(Bridge, ZoomTakesFactorsFromHalfToThree) {
  EXPECT_TRUE(op("zoom", {{"factor", 1.25}}).ok);
  EXPECT_TRUE(op("zoom", {{"factor", 3}}).ok);
  EXPECT_TRUE(invoke("plugin:webview|set_webview_zoom", {{"label", "main"}, {"value", 0.5}}).ok);
  EXPECT_TRUE(invoke("plugin:webview|set_webview_zoom", {{"value", 2}}).ok);
  // Both ends of the range, 0.5 and 3, are accepted, and integers arrive as doubles. The label may
  // be left out, but below a label other than "main" is refused.
  EXPECT_EQ(fe.zooms, (std::vector<double>{1.25, 3, 0.5, 2}));

  // NaN is listed because it compares false with both bounds, so a check that only looks for "too
  // small" or "too large" would let it through. It dumps as null in a failure message.
  for (json bad : {json(0.49), json(3.01), json(-1), json("1.5"), json(nullptr), json(std::nan(""))})
    EXPECT_FALSE(op("zoom", {{"factor", bad}}).ok) << bad.dump();
  EXPECT_FALSE(op("zoom", json::object()).ok);
  EXPECT_FALSE(invoke("plugin:webview|set_webview_zoom", {{"label", "other"}, {"value", 1}}).ok);
  // Still the four accepted factors: no refused request reached the front end.
  EXPECT_EQ(fe.zooms.size(), 4u);
}

TEST_F(Bridge, MessageAndConfirmBoxesAnswerWhatTheUserChose) {
  Got m = op("message", {{"text", "ذخیره شد"}, {"title", "OrvandiMax"}});
  EXPECT_TRUE(m.ok);
  EXPECT_EQ(m.payload, "null");
  fe.confirm_answer = false;
  EXPECT_EQ(op("confirm", {{"text", "حذف شود؟"}}).payload, "false");
  fe.confirm_answer = true;
  // The plugin form carries its text under "message", where the plain operation uses "text".
  EXPECT_EQ(invoke("plugin:dialog|confirm", {{"message", "حذف شود؟"}}).payload, "true");
  EXPECT_EQ(invoke("plugin:dialog|message", {{"message", "پیام"}, {"title", "عنوان"}}).payload, "null");
  // The doubled colon in "confirm::" is an empty title: a box sent without one is still shown.
  EXPECT_EQ(fe.boxes, (std::vector<std::string>{"message:OrvandiMax:ذخیره شد", "confirm::حذف شود؟", "confirm::حذف شود؟",
                                                "message:عنوان:پیام"}));
  EXPECT_FALSE(op("message", {{"title", "no text"}}).ok);
  EXPECT_FALSE(invoke("plugin:dialog|confirm", {{"message", 3}}).ok);
  EXPECT_EQ(fe.boxes.size(), 4u);
}

TEST_F(Bridge, MalformedOperationsAreAnsweredWithATextOnce) {
  for (auto& [name, request] : std::vector<std::pair<std::string, json>>{
           {"invoke", json::object()},
           {"invoke", {{"cmd", 12}}},
           {"launch", {{"url", "https://example.org/x"}}},
           {"", json::object()},
       }) {
    Got g = op(name, request);
    EXPECT_EQ(g.answers, 1) << name;
    EXPECT_FALSE(g.ok) << name;
    // The wording is left open here; the page only has to get some text with the refusal.
    EXPECT_FALSE(g.payload.empty());
  }
  EXPECT_TRUE(fe.opened.empty());
  // Checked before the real close below, so that the flag can only have been set by that
  // operation.
  EXPECT_FALSE(fe.closed);

  Got c = op("close", json::object());
  EXPECT_TRUE(c.ok);
  EXPECT_TRUE(fe.closed);
}

TEST(BridgeAnswers, BrowserAnswersAreJsonEnvelopes) {
  // Both sides are parsed, so key order and spacing do not matter. The value goes in as JSON, not
  // as a quoted string, while an error is escaped as a string.
  EXPECT_EQ(json::parse(answer_json(true, R"({"a":[1,2]})")), json::parse(R"({"ok":true,"value":{"a":[1,2]}})"));
  EXPECT_EQ(json::parse(answer_json(false, "خطا \"x\"")), (json{{"ok", false}, {"error", "خطا \"x\""}}));
  // A text that is no valid UTF-8 still makes valid JSON.
  EXPECT_NO_THROW(json::parse(answer_json(false, "bad \xff byte")));
}

}  // namespace
}  // namespace orv::host
