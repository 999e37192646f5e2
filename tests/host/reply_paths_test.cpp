// Every listing answers the same text on each path a user's page takes: the
// browser-mode bridge carries the in-process call's reply as it was written,
// the LAN server the remote call's, and both are the same value.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string_view>

#include "bench/support/data_gen.h"
#include "commands/auth/auth.h"
#include "host/browser_host.h"
#include "local_session/current_user.h"
#include "server/dispatch.h"
#include "server/server.h"
#include "support/admin.h"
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

// Listings: the commands offered on both paths that need no argument.
std::vector<const Command*> listings() {
  std::vector<const Command*> out;
  for (const Command* c : all_commands()) {
    if (c->reach != Reach::everywhere) continue;
    if (!(c->name.rfind("get_", 0) == 0 || c->name.rfind("list_", 0) == 0)) continue;
    bool needs_args = false;
    for (const auto& a : c->args) needs_args = needs_args || !a.optional;
    if (!needs_args) out.push_back(c);
  }
  return out;
}

class ReplyPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      auto g = t.db();
      ASSERT_TRUE(auth::bootstrap_admin(g.conn(), "admin-pass").ok());
      admin = g->one_i64("SELECT id FROM users WHERE username = 'admin'").value();
      bench::generate(g.conn(), {.contacts = 40, .products = 30, .documents = 300, .seed = 7});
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
  std::unique_ptr<BrowserHost> bridge;
  std::unique_ptr<server::Server> lan;
  std::uint16_t lan_port = 0;
  std::string token;
};

TEST_F(ReplyPaths, EveryListingAnswersTheSameTextOnEveryPath) {
  auto found = listings();
  ASSERT_GT(found.size(), 20u);
  httplib::Client to_bridge("127.0.0.1", bridge->port());
  httplib::Client to_lan("127.0.0.1", lan_port);
  to_bridge.set_read_timeout(60, 0);
  to_lan.set_read_timeout(60, 0);
  std::vector<std::string> compared;
  for (const Command* c : found) {
    const std::string& name = c->name;
    test::Reply local = test::call(t.app, name);
    Result<std::string> remote = [&] {
      session::RequestUserScope as(admin);
      return server::dispatch_command(t.app, name, nullptr);
    }();
    ASSERT_EQ(local.ok, remote.ok()) << name;
    if (!local.ok) continue;  // an error text is no listing

    auto b = to_bridge.Post("/__host/invoke", {{"X-Orvandimax-Token", bridge->token()}},
                            json{{"cmd", name}, {"args", json::object()}}.dump(), "application/json");
    ASSERT_TRUE(b) << name;
    EXPECT_EQ(inner(b->body, R"({"ok":true,"value":)"), local.text) << name;

    auto l =
        to_lan.Post("/api/invoke", {{"X-Session-Token", token}}, json{{"command", name}}.dump(), "application/json");
    ASSERT_TRUE(l) << name;
    EXPECT_EQ(inner(l->body, R"({"success":true,"data":)"), remote.value()) << name;

    EXPECT_EQ(json::parse(local.text), json::parse(remote.value())) << name;
    compared.push_back(name);
  }
  // Errors are skipped above; nearly every listing answers on this file.
  EXPECT_GT(compared.size(), found.size() * 3 / 4) << ::testing::PrintToString(compared);
  for (const char* big : {"get_documents", "get_products", "get_contacts", "get_receivables"})
    EXPECT_NE(std::find(compared.begin(), compared.end(), big), compared.end()) << big;
}

}  // namespace
}  // namespace orv::host
