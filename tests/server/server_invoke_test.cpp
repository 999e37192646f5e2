// The invoke route over HTTP: the local-only list, the session check, the
// user's activity and rights, the dispatcher's answers and the request lock.
#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "access_control/access.h"
#include "commands/contacts/tags.h"
#include "commands/settings/settings.h"
#include "db/record_row.h"
#include "local_session/current_user.h"
#include "server/dispatch.h"
#include "server_http_support.h"
#include "support/harness.h"
#include "table/command.h"

namespace orv::test {
namespace {

std::atomic<int> running{0};
std::atomic<int> most_running{0};

// Stays a while inside its body and notes how many bodies ran at once.
Result<void> server_test_overlap(App&) {
  int now = ++running;
  int seen = most_running.load();
  while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  --running;
  return ok();
}

// A listing that stops before its first row until the test lets it go on,
// so that the test can send other requests while it certainly runs.
struct Pause {
  std::promise<void> reached, resume;
  std::shared_future<void> resumed = resume.get_future().share();
};
std::shared_ptr<Pause> g_pause;

Result<rec::Rows<Tag>> server_test_paused_tags(db::Connection& db) {
  auto rows = db::record_rows<Tag>(db.prepare("SELECT id, name, created_at FROM tags ORDER BY id"), 0);
  return rec::Rows<Tag>{[pause = g_pause, next = std::move(rows.next), first = true](Tag& t) mutable {
                          if (first && pause) {
                            first = false;
                            pause->reached.set_value();
                            pause->resumed.wait();
                          }
                          return next(t);
                        },
                        0};
}

const Registration overlap_probes{command("server_test_overlap", Runs::task, server_test_overlap),
                                  command("server_test_paused_tags", Runs::task, server_test_paused_tags)};

using ServerInvoke = ServerHttpTest;

constexpr std::string_view kAuthRequired = R"({"success":false,"error":"Authentication required"})";
constexpr std::string_view kLocalOnly = R"({"success":false,"error":"Command is local-only"})";

// The session in the header is checked before the body is read, so a caller
// without one hears only that; with one, local-only commands are refused
// before the permission check.
TEST_F(ServerInvoke, LocalOnlyCommandsAreRefusedBeforeThePermissionCheck) {
  std::string admin = token_for("admin", std::string(kAdminPassword));
  std::int64_t viewer = add_user("viewer", "viewer-pass", 6);
  ASSERT_NE(viewer, 0);
  std::string weak = token_for("viewer", "viewer-pass");
  for (std::string_view name : {"backup_database", "get_network_mode", "set_server_port", "connect_database",
                                "reset_admin_password_with_recovery_code", "clear_all_data", "write_file_bytes",
                                "run_import", "import_dravelin_database"}) {
    for (const std::string& token : {admin, weak}) {
      auto r = invoke(token, std::string(name), {{"source_path", "/etc/passwd"}, {"mode", "replace"}});
      ASSERT_TRUE(r) << name;
      EXPECT_EQ(r->status, 200) << name;
      EXPECT_EQ(r->body, kLocalOnly) << name;
    }
    auto stranger = invoke("", std::string(name));
    ASSERT_TRUE(stranger) << name;
    EXPECT_EQ(stranger->status, 401) << name;
    EXPECT_EQ(stranger->body, kAuthRequired) << name;
  }
  // The list is matched byte for byte.
  for (std::string_view near : {"Backup_database", "get_network_mode "}) {
    auto r = invoke(admin, std::string(near));
    ASSERT_TRUE(r);
    EXPECT_EQ(body_json(r)["error"], "Unknown command: " + std::string(near));
  }
}

TEST_F(ServerInvoke, MissingUnknownAndExpiredTokens) {
  std::string admin = token_for("admin", std::string(kAdminPassword));
  for (const std::string& token : {std::string(), std::string("not-a-session"), std::string("é")}) {
    auto r = invoke(token, "get_products");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->body, kAuthRequired);
  }
  // Every invoke that passes the token check restarts the idle time.
  skew_seconds = 43000;
  EXPECT_EQ(invoke(admin, "get_products")->status, 200);
  skew_seconds = 86000;
  EXPECT_EQ(invoke(admin, "get_products")->status, 200);
  skew_seconds = 86000 + 43200;
  auto expired = invoke(admin, "get_products");
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->status, 401);
  EXPECT_EQ(expired->body, kAuthRequired);
}

// A session lasts only as long as what it was granted for: a new password,
// a switched-off or a removed account ends that user's other sessions, on
// both paths, and the session that made the change goes on.
TEST_F(ServerInvoke, PasswordChangesAndDeactivationEndTheUsersOtherSessions) {
  std::int64_t clerk = add_user("clerk", "clerk-pass", 3);
  auto update = [&](std::int64_t id, std::string_view name, bool active, std::int64_t role,
                    std::optional<std::string_view> password) {
    json u = {{"id", id},
              {"username", name},
              {"full_name", nullptr},
              {"is_active", active},
              {"role_ids", {role}},
              {"password", password ? json(*password) : json(nullptr)}};
    return json{{"payload", u}};
  };
  auto works = [&](const std::string& token) { return invoke(token, "get_products")->status == 200; };

  // The administrator gives the clerk a new password over the network.
  std::string clerk_a = token_for("clerk", "clerk-pass");
  std::string clerk_b = token_for("clerk", "clerk-pass");
  std::string admin_a = token_for("admin", std::string(kAdminPassword));
  std::string admin_b = token_for("admin", std::string(kAdminPassword));
  auto r = invoke(admin_a, "update_user", update(clerk, "clerk", true, 3, "new-pass"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"success":true,"data":null})");
  EXPECT_FALSE(works(clerk_a));
  EXPECT_FALSE(works(clerk_b));
  EXPECT_TRUE(works(admin_a));
  EXPECT_TRUE(works(admin_b));
  // Other changes to the account leave its sessions alone.
  std::string clerk_c = token_for("clerk", "new-pass");
  EXPECT_EQ(invoke(admin_a, "update_user", update(clerk, "clerk2", true, 3, std::nullopt))->status, 200);
  EXPECT_TRUE(works(clerk_c));

  // The administrator changes its own password: the other session ends, this one goes on.
  EXPECT_EQ(invoke(admin_a, "update_user", update(admin_id, "admin", true, 1, "admin-2"))->status, 200);
  EXPECT_TRUE(works(admin_a));
  EXPECT_FALSE(works(admin_b));

  // Switched off at the desktop and on again before the session is used.
  session::set_desktop_user(admin_id);
  ASSERT_TRUE(t.call("update_user", update(clerk, "clerk2", false, 3, std::nullopt)).ok);
  ASSERT_TRUE(t.call("update_user", update(clerk, "clerk2", true, 3, std::nullopt)).ok);
  EXPECT_FALSE(works(clerk_c));

  // Removed: no session of it is left to be taken for a later account's.
  std::string clerk_d = token_for("clerk2", "new-pass");
  std::size_t before = state().sessions.size();
  ASSERT_TRUE(t.call("delete_user", {{"userId", clerk}}).ok);
  EXPECT_EQ(state().sessions.size(), before - 1);
  EXPECT_FALSE(works(clerk_d));
  session::set_desktop_user(std::nullopt);
}

TEST_F(ServerInvoke, ADeactivatedUserLosesTheSession) {
  std::int64_t clerk = add_user("clerk", "clerk-pass", 3);
  std::string token = token_for("clerk", "clerk-pass");
  EXPECT_EQ(invoke(token, "get_products")->status, 200);

  t.db()->run("UPDATE users SET is_active = 0 WHERE id = ?1", clerk);
  auto r = invoke(token, "get_products");  // needs no permission, still refused
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(r->body, kAuthRequired);

  t.db()->run("UPDATE users SET is_active = 1 WHERE id = ?1", clerk);
  EXPECT_EQ(invoke(token, "get_products")->status, 401) << "the session was dropped";
  EXPECT_EQ(invoke(token_for("clerk", "clerk-pass"), "get_products")->status, 200);
}

TEST_F(ServerInvoke, ARefusedPermissionKeepsTheSession) {
  add_user("clerk", "clerk-pass", 3);
  std::string token = token_for("clerk", "clerk-pass");
  auto refused = invoke(token, "get_users");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(body_json(refused), json({{"success", false}, {"error", "دسترسی لازم برای این عملیات را ندارید"}}));
  auto allowed = invoke(token, "get_products");
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 200);
  EXPECT_EQ(body_json(allowed)["success"], true);
}

// A grant taken from a user's role is refused on the very next call, and
// given back it counts at once: the session outlives both.
TEST_F(ServerInvoke, AGrantTakenAwayIsRefusedOnTheNextCall) {
  const std::string key(access::required_permissions("get_documents").keys.front());
  std::int64_t role = 0;
  {
    auto g = t.db();
    role = g->insert("INSERT INTO roles (name, title) VALUES ('lister', 'lister')");
  }
  auto grant = [&] {
    t.db()->run("INSERT INTO role_permissions (role_id, permission_id) SELECT ?1, id FROM permissions WHERE key = ?2",
                role, key);
  };
  grant();
  add_user("lister", "lister-pass", role);
  std::string token = token_for("lister", "lister-pass");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(invoke(token, "get_documents")->status, 200) << i;

  t.db()->run("DELETE FROM role_permissions WHERE role_id = ?1", role);
  auto refused = invoke(token, "get_documents");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(body_json(refused)["error"], "دسترسی لازم برای این عملیات را ندارید");

  grant();
  EXPECT_EQ(invoke(token, "get_documents")->status, 200) << "the session outlived the refusal";
}

TEST_F(ServerInvoke, DispatcherAnswers) {
  std::string admin = token_for("admin", std::string(kAdminPassword));
  struct Case {
    std::string_view command;
    json payload;
    std::string error;  // empty: success
  };
  const Case cases[] = {
      {"delete_user", {{"userId", 2}}, "Invalid param (user_id): invalid type: null, expected i64"},
      {"delete_user", {{"user_id", "2"}}, "Invalid param (user_id): invalid type: string \"2\", expected i64"},
      {"no_such_command", nullptr, "Unknown command: no_such_command"},
      {"login", {{"username", "admin"}, {"password", kAdminPassword}}, "Unknown command: login"},
      {"force_exit", nullptr, "Unknown command: force_exit"},
      {"get_products ", nullptr, "Unknown command: get_products "},
      {"", nullptr, "Unknown command: "},
      {"set_setting", json::array({"k"}),
       "Invalid parameters: invalid length 1, expected struct __Params with 2 elements"},
      {"set_setting", {{"key", "k"}}, "Invalid parameters: missing field `value`"},
      {"set_setting",
       {{"key", "network_mode"}, {"value", "local"}},
       std::string(settings::texts::network_setting_local_only)},
      {"set_setting",
       {{"key", "server_port"}, {"value", "1"}},
       std::string(settings::texts::network_setting_local_only)},
      {"set_setting", json::array({"theme", "dark"}), ""},
      {"get_products", nullptr, ""},
  };
  for (const auto& c : cases) {
    auto r = invoke(admin, std::string(c.command), c.payload);
    ASSERT_TRUE(r) << c.command;
    EXPECT_EQ(r->status, 200) << c.command;
    json b = body_json(r);
    if (c.error.empty()) {
      EXPECT_EQ(b["success"], true) << c.command << ": " << r->body;
    } else {
      EXPECT_EQ(b, json({{"success", false}, {"error", c.error}})) << c.command;
    }
  }
  auto theme = invoke(admin, "get_setting", {{"key", "theme"}});
  EXPECT_EQ(theme->body, R"({"success":true,"data":"dark"})");
  auto none = invoke(admin, "get_setting", {{"key", "no-such-key"}});
  EXPECT_EQ(none->body, R"({"success":true,"data":null})");
  auto mode = t.db()->one_text("SELECT value FROM settings WHERE key = 'network_mode'");
  EXPECT_NE(mode, std::optional<std::string>("local")) << "the remote refusal must not have written";
}

TEST_F(ServerInvoke, CommandsRunAsTheRemoteUserAndNeverTouchTheDesktops) {
  std::int64_t clerk = add_user("clerk", "clerk-pass", 3);
  std::string token = token_for("clerk", "clerk-pass");
  DesktopUser as(admin_id);

  auto info = invoke(token, "get_session_info");
  ASSERT_TRUE(info);
  EXPECT_EQ(body_json(info)["data"]["user"]["id"], clerk);
  // Keys in byte order inside the record too.
  EXPECT_NE(info->body.find(R"({"full_name":null,"id":)" + std::to_string(clerk) +
                            R"(,"is_active":true,"role_ids":[3],"roles":[)"),
            std::string::npos)
      << info->body;

  // The remote logout command ends the request's own session, and only that.
  auto out = invoke(token, "logout");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->body, R"({"success":true,"data":null})");
  EXPECT_EQ(session::desktop_user(), admin_id);
  EXPECT_EQ(invoke(token, "get_session_info")->status, 401);
}

TEST_F(ServerInvoke, RemoteCommandsRunOneAtATime) {
  std::string admin = token_for("admin", std::string(kAdminPassword));
  running = 0;
  most_running = 0;
  std::vector<std::future<int>> calls;
  // Fewer at once than one address may open, with room for the sign-in's
  // connection, which the server may not have seen closed yet.
  for (int i = 0; i < 6; ++i)
    calls.push_back(std::async(std::launch::async, [&] {
      auto r = invoke(admin, "server_test_overlap");
      return r ? r->status : -1;
    }));
  for (auto& c : calls) EXPECT_EQ(c.get(), 200);
  EXPECT_EQ(most_running.load(), 1);
}

// A listing holds the one permit only while it holds the database: once it
// reads its rows apart, the requests behind it, of its own session or
// another, reads and writes alike, are answered while it is still reading,
// and it answers its rows as they stood when it was called.
TEST_F(ServerInvoke, RequestsBehindAListingAreAnsweredWhileItReadsItsRows) {
  std::string admin = token_for("admin", std::string(kAdminPassword));
  std::string other = token_for("admin", std::string(kAdminPassword));
  t.db()->run("INSERT INTO tags (name) VALUES ('الف'), ('ب')");
  g_pause = std::make_shared<Pause>();
  auto listing = std::async(std::launch::async, [&] { return invoke(admin, "server_test_paused_tags"); });
  ASSERT_EQ(g_pause->reached.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

  // Each is sent while the listing waits; one held behind it would wait
  // until the listing is let go, and the bound makes that fault fail here.
  // A call held behind it is kept until the listing ends rather than waited for here.
  std::vector<std::future<httplib::Result>> held;
  auto behind = [&](const std::string& token, std::string_view command, json payload) {
    auto call =
        std::async(std::launch::async, [&, command, payload] { return invoke(token, std::string(command), payload); });
    if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      held.push_back(std::move(call));
      return std::string("held behind");
    }
    auto r = call.get();
    return r ? r->body : std::string("no reply");
  };
  EXPECT_EQ(behind(other, "add_tag", {{"name", "پ"}}), R"({"success":true,"data":3})");
  EXPECT_EQ(behind(admin, "get_setting", {{"key", "no_such_setting"}}), R"({"success":true,"data":null})");
  EXPECT_EQ(listing.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "the listing ran ahead";
  g_pause->resume.set_value();
  auto l = listing.get();
  g_pause.reset();
  ASSERT_TRUE(l);
  const json listed = body_json(l);
  json names = json::array();
  for (const auto& tag : listed["data"]) names.push_back(tag["name"]);
  EXPECT_EQ(names, json({"الف", "ب"})) << l->body;
}

TEST(ServerDispatch, NamesTheServerDoesNotOfferAreUnknownWhateverTheirRows) {
  // A local-only command must never reach its body through the dispatcher,
  // even where its row still carries a remote reader.
  App app;
  for (const Command* c : all_commands()) {
    if (!server::is_local_only_command(c->name)) continue;
    auto r = orv::test::parsed(server::dispatch_command(app, c->name, nullptr));
    ASSERT_FALSE(r.ok()) << c->name;
    EXPECT_EQ(r.error(), "Unknown command: " + c->name);
  }
  for (std::string_view name : {"add_crm_task", "send_bulk_sms", "get_notifications", "get_server_lan_urls", "login"}) {
    auto r = orv::test::parsed(server::dispatch_command(app, name, nullptr));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Unknown command: " + std::string(name));
  }
}

}  // namespace
}  // namespace orv::test
