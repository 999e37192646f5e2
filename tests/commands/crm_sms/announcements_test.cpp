// Announcements from a fake feed: the decoder's forms and refusals, the
// request, storing each announcement once, and the last-seen file that only
// grows, also when two syncs run at once.
#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <future>
#include <regex>

#include "commands/crm_sms/announcements.h"
#include "commands/crm_sms/crm_sms_fixture.h"
#include "net/http_client.h"
#include "support/fake_http.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

TEST(AnnouncementReplies, DecodeTheIdFormsAndRefuseEverythingElse) {
  struct Case {
    std::string_view name;
    std::string_view body;
    std::optional<std::int64_t> first_id;  // none: refused
    // Together with first_id this picks one of three outcomes. An id means accepted with that id
    // first; no id and size 0 means accepted but empty; no id and the default 1 means refused.
    std::size_t size = 1;
  };
  // In the array form, fields go by position: the outer array's first element is the data list,
  // and each announcement needs id, level, title and message. Hence three elements are refused,
  // although an object may leave message out. The too-large id is one above the highest signed
  // 64-bit value, 9223372036854775807.
  const Case cases[] = {
      {"integer", R"({"data":[{"id":42,"level":"info","title":"t"}]})", 42},
      {"string", R"({"data":[{"id":"42","level":"info","title":"t","message":null}]})", 42},
      {"signed-string", R"({"data":[{"id":"-3","level":"info","title":"t"}]})", -3},
      {"array-form", R"([[[7,"info","t",null]]])", 7},
      {"no-data", R"({"other":1})", std::nullopt, 0},
      {"empty-array", R"([])", std::nullopt, 0},
      {"fraction", R"({"data":[{"id":42.5,"level":"info","title":"t"}]})", std::nullopt},
      {"exponent", R"({"data":[{"id":1e3,"level":"info","title":"t"}]})", std::nullopt},
      {"space-in-string", R"({"data":[{"id":"4 2","level":"info","title":"t"}]})", std::nullopt},
      {"too-large", R"({"data":[{"id":9223372036854775808,"level":"info","title":"t"}]})", std::nullopt},
      {"null-id", R"({"data":[{"id":null,"level":"info","title":"t"}]})", std::nullopt},
      {"no-title", R"({"data":[{"id":1,"level":"info"}]})", std::nullopt},
      {"data-null", R"({"data":null})", std::nullopt},
      {"key-twice-top", R"({"data":[],"data":[]})", std::nullopt},
      {"key-twice-inner", R"({"data":[{"id":1,"id":2,"level":"info","title":"t"}]})", std::nullopt},
      {"three-elements", R"([[[7,"info","t"]]])", std::nullopt},
      {"trailing-text", R"({"data":[]} x)", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = announcements::decode_announcements(std::string(c.body));
    bool refused = !c.first_id && c.size == 1;
    if (refused) {
      // A reply that was wrongly accepted becomes "ok" here, so the comparison fails with the
      // case's name and no error is read from a successful result.
      EXPECT_EQ(r.ok() ? "ok" : r.error(), "error decoding response body") << c.name;
      continue;
    }
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    EXPECT_EQ(r.value().size(), c.first_id ? 1u : 0u) << c.name;
    if (c.first_id) {
      EXPECT_EQ(r.value()[0].id, *c.first_id) << c.name;
    }
  }
  // Keys of different objects may repeat.
  EXPECT_TRUE(announcements::decode_announcements(
                  R"({"data":[{"id":1,"level":"info","title":"a"},{"id":2,"level":"info","title":"b"}]})")
                  .ok());
}

// The stored feed address points at the fake service, so a sync runs its real request path against
// answers queued by the test. What a sync remembers is then checked in two places: the
// notifications table and the last-seen file.
class Announcements : public CrmSmsTest {
 protected:
  void SetUp() override {
    CrmSmsTest::SetUp();
    t.ok("set_setting", {{"key", "announcements_url"}, {"value", fake.origin()}});
  }
  // The time-outs live outside the fixture object, so they are put back here even when a test
  // stops early at a failed ASSERT. Otherwise the next test would inherit the short ones.
  void TearDown() override { net::set_timeouts_for_tests(std::nullopt, std::nullopt); }
  std::filesystem::path file() const { return t.dir.path() / "last_seen_announcement_id.txt"; }
  // The text is returned byte for byte, so a kept line end shows up in a comparison. A missing
  // file reads as an empty string.
  std::string file_text() const {
    std::ifstream in(file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream replaces the old content and closes at the end of the statement, so the
  // text is written out before a sync starts.
  void write_seen(const std::string& text) { std::ofstream(file()) << text; }
  Reply sync() { return t.call("sync_remote_announcements"); }
  static std::string feed(const std::string& items) { return R"({"data":[)" + items + "]}"; }
  // For example, item(13, "notice") gives id 13, level notice and title t13, with no message key
  // at all.
  static std::string item(std::int64_t id, const std::string& level = "info") {
    return R"({"id":)" + std::to_string(id) + R"(,"level":")" + level + R"(","title":"t)" + std::to_string(id) +
           R"("})";
  }

  FakeService fake;
};

TEST_F(Announcements, NewAnnouncementsAreStoredOnceAndTheFileAdvances) {
  t.ok("set_setting", {{"key", "last_seen_announcement_id"}, {"value", " 12 "}});
  // With 12 as the last seen id, 5 and 12 are too old. Id 13 comes twice, and the row kept is the
  // info one. Id 20 arrives as a string. That leaves two stored rows, and the highest id, 20, goes
  // into the file.
  fake.then({200, feed(item(5) + "," + item(12) + "," + item(13, "notice") + "," + item(13) + "," +
                       R"({"id":"20","level":"warning","title":"بیستم","message":"متن"})")});
  auto r = sync();
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.value(), 2);
  EXPECT_EQ(file_text(), "20");
  auto asked = fake.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "GET");
  EXPECT_EQ(asked[0].path, "/wp-json/wlx/v1/announcements");
  // regex_match has to cover the whole query, so an added, missing or reordered parameter fails
  // the test.
  EXPECT_TRUE(std::regex_match(asked[0].query, std::regex("since_id=12&product_prefix=ORVM&_=[0-9]{13}")))
      << asked[0].query;
  EXPECT_EQ(asked[0].header("cache-control"), "no-cache");
  EXPECT_EQ(asked[0].header("pragma"), "no-cache");
  // COALESCE is needed because joining NULL with || gives NULL and group_concat skips such values:
  // a row without a message would vanish from the result.
  EXPECT_EQ(word("SELECT group_concat(remote_id || ':' || level || ':' || title || ':' || COALESCE(message, 'null'), "
                 "',') FROM notifications"),
            "13:info:t13:null,20:warning:بیستم:متن");

  // Deleted announcements stay away: the next sync asks from 20 on.
  t.ok("clear_all_notifications");
  // The feed sends old ids again and the table is empty, so the last seen id alone must keep them
  // out.
  fake.then({200, feed(item(13) + "," + item(20))});
  EXPECT_EQ(sync().value(), 0);
  EXPECT_NE(fake.asked()[1].query.find("since_id=20&"), std::string::npos);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0);

  // Stored earlier above the last seen id (a lost file write): not again, but the file moves on.
  t.db()->run("INSERT INTO notifications (title, remote_id) VALUES ('x', 25)");
  // Id 25 is above the last seen 20 but already has a row, so the count is 0 while the file still
  // advances.
  fake.then({200, feed(item(25))});
  EXPECT_EQ(sync().value(), 0);
  EXPECT_EQ(file_text(), "25");
}

TEST_F(Announcements, TheFileIsSeededEvenWhenTheRequestFails) {
  // The first case never gets an answer, so short time-outs keep the test from waiting for the
  // normal ones.
  net::set_timeouts_for_tests(200ms, 400ms);
  struct Case {
    std::string_view name;
    std::optional<std::string> file_before;
    std::optional<std::string> setting;
    FakeAnswer answer;
    std::string_view reply;  // the count, or the error's beginning
    std::string_view file_after;
  };
  // A 404 or 500 counts as nothing new, while silence or a body that cannot be decoded is an
  // error. The line-end case keeps "17\n" exactly, so a file whose id does not rise is not
  // rewritten in a tidier form.
  const Case cases[] = {
      {"seeded-12-then-hang", std::nullopt, "12", FakeAnswer::silent(), "error sending request for url (", "12"},
      {"no-setting", std::nullopt, std::nullopt, {404, ""}, "0", "0"},
      {"line-end", "17\n", std::nullopt, {500, "{}"}, "0", "17\n"},
      {"not-a-number", "abc", std::nullopt, {200, feed(item(1))}, "1", "1"},
      {"bad-body", "3", std::nullopt, {200, R"({"data":[{"id":4.5}]})"}, "error decoding response body", "3"},
      {"no-data", "3", std::nullopt, {200, "{}"}, "0", "3"},
  };
  for (const auto& c : cases) {
    // File, setting and rows are all cleared, because each can carry an id into the next case: the
    // first case's setting of 12 would otherwise seed the second.
    std::filesystem::remove(file());
    t.db()->run("DELETE FROM settings WHERE key = 'last_seen_announcement_id'");
    t.db()->run("DELETE FROM notifications");
    if (c.file_before) write_seen(*c.file_before);
    if (c.setting) t.ok("set_setting", {{"key", "last_seen_announcement_id"}, {"value", *c.setting}});
    fake.then(c.answer);
    auto r = sync();
    // An error is compared by its beginning, since the rest holds details such as the address. A
    // successful reply is compared whole.
    std::string got = r.ok ? r.text : r.text.substr(0, std::string(c.reply).size());
    EXPECT_EQ(got, c.reply) << c.name << ": " << r.text;
    EXPECT_EQ(file_text(), c.file_after) << c.name;
    if (!r.ok) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0) << c.name;
    }
  }
  // The unanswered request is recorded too, so index 0 is the seeded case and index 3 is the one
  // whose file holds "abc".
  EXPECT_NE(fake.asked()[0].query.find("since_id=12&"), std::string::npos);
  EXPECT_NE(fake.asked()[3].query.find("since_id=0&"), std::string::npos);  // "abc" reads as 0
}

// A last-seen file that cannot be read as text ends the sync with the file's
// own error, before anything is fetched, and the file is left as it was.
TEST_F(Announcements, AnUnreadableLastSeenFileFetchesNothing) {
  struct Case {
    std::string_view name;
    std::function<void()> make;
    std::string_view error;
  };
  const Case cases[] = {
      {"not-utf8",
       [this] {
         // The literal is split because a hex escape takes as many hex digits as follow it:
         // written together, the 2 would become part of the escape.
         write_seen(
             "1\xff"
             "2");
       },
       "stream did not contain valid UTF-8"},
      {"a-folder", [this] { std::filesystem::create_directory(file()); }, "Is a directory"},
  };
  for (const auto& c : cases) {
    // The previous case may have left a folder or a file under this name, and remove_all clears
    // either.
    std::filesystem::remove_all(file());
    c.make();
    auto r = sync();
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.text.rfind(c.error, 0), 0u) << c.name << ": " << r.text;
    // The message must also name the file's path, so the reader learns which file is at fault.
    EXPECT_NE(r.text.find(file().string()), std::string::npos) << c.name << ": " << r.text;
  }
  EXPECT_TRUE(fake.asked().empty());
  std::filesystem::remove_all(file());
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0);
}

TEST_F(Announcements, SyncsRunOneAtATimeSoTheLastSeenIdNeverGoesDown) {
  write_seen("0");
  // The first reply is held back for 400 ms so that the second sync starts while the first is
  // still waiting.
  fake.then({200, feed(item(30)), 400ms});
  fake.then({200, feed(item(10))});
  auto first = std::async(std::launch::async, [this] { return sync(); });
  // The pause lets the first sync take its turn before the second begins; without it either could
  // be first, and the counts below would be swapped.
  std::this_thread::sleep_for(100ms);
  auto second = std::async(std::launch::async, [this] { return sync(); });
  EXPECT_EQ(first.get().value(), 1);
  EXPECT_EQ(second.get().value(), 0);
  auto asked = fake.asked();
  ASSERT_EQ(asked.size(), 2u);
  // The second sync read the file after the first had written 30, so it refuses id 10. Running
  // alongside, it would have asked from 0 and stored 10.
  EXPECT_NE(asked[1].query.find("since_id=30&"), std::string::npos) << asked[1].query;
  EXPECT_EQ(file_text(), "30");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 1);
}

// Whoever answers for the feed cannot stop the program, fill its memory or
// hold the next sync: a deep reply and one past a feed page's size are
// refused whole in Persian, a slow one ends at the time-out, and a reply of
// thousands of announcements stores a sync's worth, the oldest first, in one
// transaction; the next sync asks for those after them.
TEST_F(Announcements, HostileFeedRepliesAreBoundedAndStoreNothingOrOneSyncsWorth) {
  net::set_timeouts_for_tests(200ms, 400ms);
  write_seen("0");
  // The text is about 200,000 bytes of brackets, and the expected answer names the nesting, not
  // the size.
  const std::string deep = R"({"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // Spaces after a JSON value are legal, so this body of just over 1 MiB would decode well. Its
  // size is the one reason to refuse it.
  FakeAnswer in_pieces{200, feed(item(1)) + std::string(1 << 20, ' ')};
  // A chunked reply states no length in advance, so the limit has to be applied to the bytes as
  // they arrive.
  in_pieces.chunked = true;
  struct Case {
    std::string_view name;
    FakeAnswer answer;
    std::string reply;
  };
  const Case cases[] = {
      {"deep", {200, deep}, std::string(announcements::texts::reply_too_deep)},
      {"huge", {200, feed(item(1)) + std::string(1 << 20, ' ')}, std::string(announcements::texts::reply_too_large)},
      {"huge-unannounced", in_pieces, std::string(announcements::texts::reply_too_large)},
      {"slow", {200, feed(item(1)), 2000ms}, "error sending request for url ("},
  };
  for (const auto& c : cases) {
    fake.then(c.answer);
    auto r = sync();
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.text.substr(0, c.reply.size()), c.reply) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0) << c.name;
    EXPECT_EQ(file_text(), "0") << c.name;
  }
  // The normal time-outs return here, so the large replies that follow are not cut short by the
  // 400 ms meant for the slow case.
  net::set_timeouts_for_tests(std::nullopt, std::nullopt);

  // Many, newest first in the reply.
  std::string items;
  // The order matters: taking the first hundred as they come would store 2901 to 3000 and move the
  // last seen id past the 2900 older ones, which would then never be stored.
  for (int id = 3000; id >= 1; --id) items += (items.empty() ? "" : ",") + item(id);
  fake.then({200, feed(items)});
  auto first = sync();
  ASSERT_TRUE(first.ok) << first.text;
  EXPECT_EQ(first.value(), static_cast<std::int64_t>(announcements::kAnnouncementsPerSync));
  EXPECT_EQ(word("SELECT MIN(remote_id) || '-' || MAX(remote_id) FROM notifications"), "1-100");
  EXPECT_EQ(file_text(), "100");
  fake.then({200, feed(items)});
  // The same reply now yields 101 to 200, because ids up to 100 are already seen.
  EXPECT_EQ(sync().value(), 100);
  EXPECT_NE(fake.asked().back().query.find("since_id=100&"), std::string::npos);

  // A sync's announcements stand or fall together.
  t.db()->exec(
      "CREATE TEMP TRIGGER refuse_fiftieth BEFORE INSERT ON notifications WHEN NEW.remote_id = 250 "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  // This sync would store 201 to 300, and the trigger stops it at 250, the fiftieth. The rows
  // before it must be rolled back, so the count stays at 200 and the file must not have moved
  // either. SQLite ties a TEMP trigger to the connection that made it, so the sync has to write
  // through that same connection.
  fake.then({200, feed(items)});
  EXPECT_FALSE(sync().ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 200);
  EXPECT_EQ(file_text(), "200");
}

// The built-in feed address is only offered: until the administrator stores
// one, a sync asks nothing and fails nothing.
TEST_F(Announcements, NoRequestLeavesUntilTheFeedsAddressIsStored) {
  t.db()->run("DELETE FROM settings WHERE key = 'announcements_url'");
  // This is a standing answer, not a queued one: a request sent too early would be answered and
  // show up in the count.
  fake.otherwise({200, feed(item(1))});
  auto r = sync();
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.value(), 0);
  EXPECT_EQ(fake.count(), 0u);
  // Reading the setting gives the built-in address even though no row exists, so a value from
  // get_setting does not prove that one was stored.
  EXPECT_EQ(t.ok("get_setting", {{"key", "announcements_url"}}), "https://orvandimax.ir");
  // A stored blank counts as no address, so this sync also stays silent and succeeds with 0.
  t.ok("set_setting", {{"key", "announcements_url"}, {"value", " "}});
  EXPECT_EQ(sync().value(), 0);
  EXPECT_EQ(fake.count(), 0u);
  t.ok("set_setting", {{"key", "announcements_url"}, {"value", fake.origin()}});
  EXPECT_EQ(sync().value(), 1);
}

}  // namespace
}  // namespace orv::test
