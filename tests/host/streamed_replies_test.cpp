// A list reply on the carriers whose clients wait on the connection (the
// browser-mode bridge and the LAN server) goes out as a chunked body while
// its command writes it: the same text as the whole reply, its first rows
// on their way before the command has ended, a failure after some rows read
// as the failure and its text, and the calls behind it not held up.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <stdexcept>
#include <string_view>

#include "commands/auth/auth.h"
#include "commands/contacts/tags.h"
#include "db/record_row.h"
#include "host/browser_host.h"
#include "host/raw_http.h"
#include "local_session/current_user.h"
#include "records/keys_once.h"
#include "records/packed_list.h"
#include "records/rows.h"
#include "server/dispatch.h"
#include "server/server.h"
#include "support/listings.h"
#include "support/packed_list.h"
#include "support/test_app.h"
#include "table/command.h"

extern const orv::host::EmbeddedTable orv_fixture_table;

namespace orv::host {
namespace {

constexpr std::string_view kFailure = "خواندن یا نوشتن روی دیسک انجام نشد";

// `rows` tags with long names; at row `fail_at` (when not negative) the
// listing fails, whatever it has written by then.
Result<rec::Rows<Tag>> stream_test_rows(App&, std::int64_t rows, std::int64_t fail_at) {
  return rec::Rows<Tag>{[i = std::int64_t{0}, rows, fail_at](Tag& t) mutable {
                          if (i == fail_at) throw std::runtime_error(std::string(kFailure));
                          if (i >= rows) return false;
                          t.id = i;
                          t.name = "برچسب \"" + std::to_string(i) + "\" " + std::string(150, 'x');
                          t.created_at = "2024-01-01 10:00:00";
                          ++i;
                          return true;
                        },
                        0};
}

// The file's tags, stopping at the thousandth until the test lets it go on.
struct Pause {
  std::promise<void> reached, resume;
  std::shared_future<void> resumed = resume.get_future().share();
};
std::shared_ptr<Pause> g_pause;

Result<rec::Rows<Tag>> stream_test_paused_tags(db::Connection& db) {
  auto rows = db::record_rows<Tag>(db.prepare("SELECT id, name, created_at FROM tags ORDER BY id"), 0);
  return rec::Rows<Tag>{[pause = g_pause, next = std::move(rows.next), n = 0](Tag& t) mutable {
                          if (++n == 1000 && pause) {
                            pause->reached.set_value();
                            pause->resumed.wait();
                          }
                          return next(t);
                        },
                        0};
}

const Registration stream_probes{
    command("stream_test_rows", Runs::task, stream_test_rows, arg<std::int64_t>("rows"), arg<std::int64_t>("failAt")),
    command("stream_test_paused_tags", Runs::task, stream_test_paused_tags)};

class StreamedReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto g = t.db();
      ASSERT_TRUE(auth::bootstrap_admin(g.conn(), "admin-pass").ok());
      admin = g->one_i64("SELECT id FROM users WHERE username = 'admin'").value();
      ids = test::fill_listings(g.conn(), {.contacts = 1500, .products = 40, .documents = 2000, .seed = 11});
      g->run(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO tags (name) SELECT 'برچسب ' || i || ' ' || printf('%.80c', 'x') FROM n");
    }
    session::set_desktop_user(admin);
    bridge = std::make_unique<BrowserHost>(orv_fixture_table, BrowserOptions{0, false});
    ASSERT_TRUE(bridge->bind().ok());
    t.app.host = bridge.get();
    bridge->start(t.app);
    lan = std::make_unique<server::Server>(t.app);
    auto port = lan->listen("127.0.0.1", 0);
    ASSERT_TRUE(port.ok()) << port.error();
    lan_port = port.value();
    httplib::Client c("127.0.0.1", lan_port);
    auto r = c.Post("/api/auth/login", R"({"username":"admin","password":"admin-pass"})", "application/json");
    ASSERT_TRUE(r && r->status == 200);
    token = json::parse(r->body)["data"]["token"].get<std::string>();
  }
  void TearDown() override {
    if (lan) lan->stop();
    if (bridge) bridge->stop();
  }

  // `form`: the form of a long list the reader asks for, none for its text.
  // The reader takes compressed replies, which a list must not be.
  std::unique_ptr<test::RawConnection> on_bridge(const std::string& cmd, const json& args,
                                                 const std::string& form = "") {
    return raw_post(bridge->port(), "/__host/invoke",
                    "X-Orvandimax-Token: " + bridge->token() + (form.empty() ? "" : "\r\nX-Orvandimax-Rows: " + form),
                    json{{"cmd", cmd}, {"args", args}}.dump());
  }
  std::unique_ptr<test::RawConnection> on_lan(const std::string& cmd, const json& payload) {
    return raw_post(lan_port, "/api/invoke", "X-Session-Token: " + token,
                    json{{"command", cmd}, {"payload", payload}}.dump());
  }
  static std::unique_ptr<test::RawConnection> raw_post(std::uint16_t port, const std::string& path,
                                                       const std::string& header, const std::string& body) {
    auto c = std::make_unique<test::RawConnection>(port);
    EXPECT_TRUE(c->connected());
    EXPECT_TRUE(c->post(path, "Accept-Encoding: gzip, deflate, br\r\n" + header, body));
    return c;
  }
  // The remote call's text, as the server's dispatcher writes it whole.
  Result<std::string> remote(const std::string& cmd, const json& payload) {
    session::RequestUserScope as(admin);
    return server::dispatch_command(t.app, cmd, payload);
  }

  test::TestApp t;
  std::int64_t admin = 0;
  test::ListingIds ids;
  std::unique_ptr<BrowserHost> bridge;
  std::unique_ptr<server::Server> lan;
  std::uint16_t lan_port = 0;
  std::string token;
};

// Each list goes out on each path as exactly the text of its whole reply:
// long ones in chunks while they are written, short ones in one; asked for,
// the bridge's names its keys once as the whole reply's rewrite does. None is
// compressed, though the reader would take it.
TEST_F(StreamedReplies, AStreamedListIsTheWholeReplyByteForByte) {
  struct Case {
    std::string cmd;
    json local, remote;
    bool long_list;  // long enough on this file to go in pieces
  };
  const std::vector<Case> cases = {
      {"get_documents", json::object(), json::object(), true},
      {"get_contacts", json::object(), json::object(), true},
      {"get_account_ledger", {{"accountId", ids.cash}}, {{"account_id", ids.cash}}, false},
      {"get_contact_transactions", {{"contactId", ids.customer}}, {{"contact_id", ids.customer}}, false},
      {"stream_test_rows", {{"rows", 4000}, {"failAt", -1}}, {{"rows", 4000}, {"fail_at", -1}}, true},
      {"stream_test_rows", {{"rows", 3}, {"failAt", -1}}, {{"rows", 3}, {"fail_at", -1}}, false},
      {"stream_test_rows", {{"rows", 0}, {"failAt", -1}}, {{"rows", 0}, {"fail_at", -1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd + " " + c.local.dump());
    const test::Reply local = t.call(c.cmd, c.local);
    ASSERT_TRUE(local.ok) << local.text;
    const Result<std::string> peer = remote(c.cmd, c.remote);
    ASSERT_TRUE(peer.ok()) << peer.error();
    EXPECT_EQ(local.text.size() >= 256 * 1024, c.long_list) << local.text.size();

    // A long list's rewrite as the whole reply's; a short one goes as text.
    auto rewritten = [&](rec::ListRewrite&& rewrite) {
      std::string whole = R"({"ok":true,)";
      if (local.text.size() >= 64 * 1024) {
        rewrite.feed(local.text + "}", whole);
        return whole;
      }
      return R"({"ok":true,"value":)" + local.text + "}";
    };
    const struct {
      const char* path;
      std::unique_ptr<test::RawConnection> call;
      std::string whole;
    } paths[] = {
        {"bridge", on_bridge(c.cmd, c.local), R"({"ok":true,"value":)" + local.text + "}"},
        {"bridge, keys once", on_bridge(c.cmd, c.local, "keys-once"), rewritten(rec::KeysOnce())},
        {"bridge, packed", on_bridge(c.cmd, c.local, "packed"), rewritten(rec::PackedList())},
        {"LAN", on_lan(c.cmd, c.remote), R"({"success":true,"data":)" + peer.value() + "}"},
    };
    for (const auto& p : paths) {
      SCOPED_TRACE(p.path);
      test::RawReply r = p.call->next_reply();
      EXPECT_EQ(r.status, 200);
      EXPECT_TRUE(r.whole);
      // Packed frames end where each piece of the list did, so a streamed
      // packed list is its whole reply's rows, not its bytes.
      const std::string_view open = R"({"ok":true,)";
      if (std::string_view(p.path) == "bridge, packed" && c.long_list) {
        ASSERT_EQ(r.body.rfind(open, 0), 0u);
        const auto streamed = test::read_packed(std::string_view(r.body).substr(open.size()));
        const auto whole = test::read_packed(std::string_view(p.whole).substr(open.size()));
        ASSERT_TRUE(streamed && whole) << "not packed";
        EXPECT_EQ(streamed->rows, whole->rows);
        EXPECT_EQ(streamed->rows, ojson::parse(local.text));
        EXPECT_EQ(streamed->after, "}");
      } else {
        EXPECT_TRUE(r.body == p.whole) << r.body.size() << " bytes against " << p.whole.size();
      }
      if (c.long_list)
        EXPECT_GE(r.chunks, 3);
      else
        EXPECT_EQ(r.chunks, 1);
      EXPECT_EQ(r.head.find("Content-Encoding"), std::string::npos) << r.head;
    }
  }
}

// A list that fails after rows went out is read whole as the failure with
// its text, on both paths; one that fails before its first row went out is
// answered as every failure is.
TEST_F(StreamedReplies, AFailureAfterSomeRowsIsReadAsTheFailure) {
  for (const std::int64_t fail_at : {std::int64_t{3000}, std::int64_t{0}}) {
    SCOPED_TRACE(fail_at);
    test::RawReply b = on_bridge("stream_test_rows", {{"rows", 4000}, {"failAt", fail_at}})->next_reply();
    test::RawReply k = on_bridge("stream_test_rows", {{"rows", 4000}, {"failAt", fail_at}}, "keys-once")->next_reply();
    test::RawReply pk = on_bridge("stream_test_rows", {{"rows", 4000}, {"failAt", fail_at}}, "packed")->next_reply();
    test::RawReply l = on_lan("stream_test_rows", {{"rows", 4000}, {"fail_at", fail_at}})->next_reply();
    for (const test::RawReply* r : {&b, &k, &pk, &l}) {
      EXPECT_EQ(r->status, 200);
      EXPECT_TRUE(r->whole);
      // Streamed: its head, its rows, the failure; else the failure alone.
      if (fail_at)
        EXPECT_GE(r->chunks, 3);
      else
        EXPECT_EQ(r->chunks, 1);
    }
    const json bridge_reply = json::parse(b.body);
    EXPECT_EQ(bridge_reply["ok"], false);
    EXPECT_EQ(bridge_reply["error"], kFailure);
    const json lan_reply = json::parse(l.body);
    EXPECT_EQ(lan_reply["success"], false);
    EXPECT_EQ(lan_reply["error"], kFailure);
    const std::string quoted = json(kFailure).dump(-1, ' ', false);
    const std::string bridge_end = R"(],"ok":false,"error":)" + quoted + "}";
    if (fail_at) {
      // The rows that went out are there, and the failure after them.
      EXPECT_EQ(b.body.rfind(R"({"ok":true,"value":[{"id":0,)", 0), 0u);
      EXPECT_EQ(l.body.rfind(R"({"success":true,"data":[{"created_at":)", 0), 0u);
      EXPECT_EQ(b.body.substr(b.body.size() - bridge_end.size()), bridge_end);
      EXPECT_EQ(k.body.rfind(R"({"ok":true,"keys":["id","name","created_at"],"value":[)", 0), 0u);
      EXPECT_EQ(k.body.substr(k.body.size() - bridge_end.size()), bridge_end);
      const std::string_view open = R"({"ok":true,)";
      ASSERT_EQ(pk.body.rfind(open, 0), 0u);
      auto packed = test::read_packed(std::string_view(pk.body).substr(open.size()));
      ASSERT_TRUE(packed) << "not packed";
      EXPECT_EQ(packed->after, bridge_end.substr(1));
      const std::string lan_end = R"(],"success":false,"error":)" + quoted + "}";
      EXPECT_EQ(l.body.substr(l.body.size() - lan_end.size()), lan_end);
    } else {
      EXPECT_EQ(b.body, answer_json(false, std::string(kFailure)));
      EXPECT_EQ(k.body, b.body);
      EXPECT_EQ(pk.body, b.body);
      EXPECT_EQ(l.body, R"({"success":false,"error":)" + quoted + "}");
    }
  }
}

// A reader that goes away while a long list is on its way costs the carrier
// nothing: the calls after it are answered, and the carrier then stops at
// once, its listing's worker done with the broken connection.
TEST_F(StreamedReplies, AReaderThatGoesAwayMidListingHoldsUpNothing) {
  for (const bool lan_path : {false, true}) {
    SCOPED_TRACE(lan_path ? "LAN" : "bridge");
    // About 40 MB: far more than the connection holds unread.
    auto listing = lan_path ? on_lan("stream_test_rows", {{"rows", 200000}, {"fail_at", -1}})
                            : on_bridge("stream_test_rows", {{"rows", 200000}, {"failAt", -1}});
    EXPECT_GE(listing->read_at_least(256 * 1024), 256u * 1024);
    listing->close();
    const test::RawReply read = (lan_path ? on_lan("get_setting", {{"key", "no_such_setting"}})
                                          : on_bridge("get_setting", {{"key", "no_such_setting"}}))
                                    ->next_reply();
    EXPECT_EQ(read.body, lan_path ? R"({"success":true,"data":null})" : R"({"ok":true,"value":null})");
  }
  auto stopped = std::async(std::launch::async, [&] {
    lan->stop();
    bridge->stop();
  });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a listing's worker is stuck";
}

// While a listing that reads its rows apart from the database lock is held
// mid-way, its first rows have reached the reader, and a cheap read and a
// write sent then on each path are answered; the listing then ends whole.
TEST_F(StreamedReplies, TheFirstRowsArriveAndCallsBehindAreAnsweredWhileAListingRuns) {
  test::Reply all = t.call("get_tags");
  ASSERT_TRUE(all.ok) << all.text;
  for (const bool lan_path : {false, true}) {
    SCOPED_TRACE(lan_path ? "LAN" : "bridge");
    g_pause = std::make_shared<Pause>();
    auto listing = lan_path ? on_lan("stream_test_paused_tags", json::object())
                            : on_bridge("stream_test_paused_tags", json::object());
    ASSERT_EQ(g_pause->reached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Rows before the thousandth, about 130 KB, went out before the pause.
    EXPECT_GE(listing->read_at_least(64 * 1024), 64u * 1024);

    auto behind = [&](const std::string& cmd, const json& args) {
      auto call = lan_path ? on_lan(cmd, args) : on_bridge(cmd, args);
      auto answered = std::async(std::launch::async, [&] { return call->next_reply(); });
      if (answered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        g_pause->resume.set_value();  // the call is let go to end the test
        return std::string("held behind the listing");
      }
      return answered.get().body;
    };
    const std::string tag = lan_path ? "پشت فهرست شبکه" : "پشت فهرست";
    const std::string wrote = behind("add_tag", {{"name", tag}});
    EXPECT_NE(wrote.find("true"), std::string::npos) << wrote;
    const std::string read = behind("get_setting", {{"key", "no_such_setting"}});
    EXPECT_EQ(read, lan_path ? R"({"success":true,"data":null})" : R"({"ok":true,"value":null})");
    if (wrote != "held behind the listing" && read != "held behind the listing") g_pause->resume.set_value();

    test::RawReply r = listing->next_reply();
    g_pause.reset();
    EXPECT_TRUE(r.whole);
    EXPECT_GE(r.chunks, 3);
    const json listed = json::parse(r.body);
    // The rows as they stood when the listing was called.
    EXPECT_EQ(listed[lan_path ? "data" : "value"].size(), json::parse(all.text).size());
    all = t.call("get_tags");
  }
}

}  // namespace
}  // namespace orv::host
