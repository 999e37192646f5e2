// Every listing answers the same text on each path a user's page takes: the
// browser-mode bridge carries the in-process call's reply as it was written,
// the LAN server the remote call's, and the two are the same text but for
// the order of their keys (the page's in declared order, a peer's in byte
// order). Listings that take arguments are called with the fixture's
// accounts, contact and cheque filters.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string_view>

#include "commands/auth/auth.h"
#include "host/browser_host.h"
#include "local_session/current_user.h"
#include "records/write.h"
#include "server/dispatch.h"
#include "server/server.h"
#include "support/admin.h"
#include "support/listings.h"
#include "support/test_app.h"
#include "table/command.h"

extern const orv::host::EmbeddedTable orv_fixture_table;

namespace orv::host {
namespace {

// The text between an answer's fixed opening and its closing brace, or
// "" when the answer has another shape.
std::string inner(const std::string& body, std::string_view opening) {
  if (body.size() < opening.size() + 1 || body.compare(0, opening.size(), opening) != 0 || body.back() != '}')
    return "";
  return body.substr(opening.size(), body.size() - opening.size() - 1);
}

// The in-process reply with its keys in byte order, written by the replies'
// own writer: the text a peer of the LAN server is answered.
std::string keys_in_byte_order(const std::string& text) {
  std::string out;
  rec::write_json_value(out, ojson::parse(text), rec::KeyOrder::sorted);
  return out;
}

struct Listing {
  std::string name;
  json local, remote;  // the arguments of each path
};

// The commands offered on both paths that need no argument, and those that
// do with the fixture's arguments.
std::vector<Listing> listings(const test::ListingIds& ids) {
  std::vector<Listing> out;
  for (const Command* c : all_commands()) {
    if (c->reach != Reach::everywhere) continue;
    if (!(c->name.rfind("get_", 0) == 0 || c->name.rfind("list_", 0) == 0)) continue;
    bool needs_args = false;
    for (const auto& a : c->args) needs_args = needs_args || !a.optional;
    if (!needs_args) out.push_back({c->name, json::object(), json::object()});
  }
  for (auto& c : test::listing_calls(ids)) out.push_back({c.name, c.local, c.remote});
  return out;
}

class ReplyPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto g = t.db();
      ASSERT_TRUE(auth::bootstrap_admin(g.conn(), "admin-pass").ok());
      admin = g->one_i64("SELECT id FROM users WHERE username = 'admin'").value();
      ids = test::fill_listings(g.conn(), {.contacts = 40, .products = 30, .documents = 300, .seed = 7});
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

  test::TestApp t;
  std::int64_t admin = 0;
  test::ListingIds ids;
  std::unique_ptr<BrowserHost> bridge;
  std::unique_ptr<server::Server> lan;
  std::uint16_t lan_port = 0;
  std::string token;
};

TEST_F(ReplyPaths, EveryListingAnswersTheSameTextOnEveryPath) {
  auto found = listings(ids);
  ASSERT_GT(found.size(), 40u);
  httplib::Client to_bridge("127.0.0.1", bridge->port());
  httplib::Client to_lan("127.0.0.1", lan_port);
  to_bridge.set_read_timeout(60, 0);
  to_lan.set_read_timeout(60, 0);
  std::vector<std::string> compared;
  for (const Listing& c : found) {
    const std::string what = c.name + " " + c.local.dump();
    test::Reply local = test::call(t.app, c.name, c.local);
    Result<std::string> remote = [&] {
      session::RequestUserScope as(admin);
      return server::dispatch_command(t.app, c.name, c.remote);
    }();
    ASSERT_EQ(local.ok, remote.ok()) << what << ": " << local.text;
    if (!local.ok) continue;  // an error text is no listing

    auto b = to_bridge.Post("/__host/invoke", {{"X-Orvandimax-Token", bridge->token()}},
                            json{{"cmd", c.name}, {"args", c.local}}.dump(), "application/json");
    ASSERT_TRUE(b) << what;
    EXPECT_EQ(inner(b->body, R"({"ok":true,"value":)"), local.text) << what;

    auto l = to_lan.Post("/api/invoke", {{"X-Session-Token", token}},
                         json{{"command", c.name}, {"payload", c.remote}}.dump(), "application/json");
    ASSERT_TRUE(l) << what;
    const std::string lan_text = inner(l->body, R"({"success":true,"data":)");
    EXPECT_EQ(lan_text, remote.value()) << what;

    EXPECT_EQ(keys_in_byte_order(local.text), lan_text) << what;
    compared.push_back(what);
  }
  // Errors are skipped above; nearly every listing answers on this file.
  EXPECT_GT(compared.size(), found.size() * 3 / 4) << ::testing::PrintToString(compared);
  for (std::string_view big :
       {"get_documents {}", "get_products {}", "get_contacts {}", "get_receivables {}", "get_account_ledger",
        "get_contact_ledger", "get_cheques_for_export", "get_unused_cheques"}) {
    bool seen = false;
    for (const auto& w : compared) seen = seen || w.rfind(big, 0) == 0;
    EXPECT_TRUE(seen) << big;
  }
}

}  // namespace
}  // namespace orv::host
