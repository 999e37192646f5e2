// The first administrator, the default-password check, sign-in, sign-out and
// the session's description.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "access/users_fixture.h"
#include "commands/auth/auth.h"
#include "table/command.h"

namespace orv::test {
namespace {

using auth::texts::inactive_user;
using auth::texts::wrong_credentials;

// The page sends the credentials under a payload key. The remote test at the end takes the inner
// record out of this result.
json login_args(const std::string& user, const std::string& password) {
  return {{"payload", {{"username", user}, {"password", password}}}};
}

class AuthLogin : public UsersTest {};

TEST_F(AuthLogin, BootstrapCreatesTheAdministratorOnceOnAnEmptyDatabase) {
  // With no administrator the check answers false instead of failing.
  EXPECT_FALSE(t.ok("is_admin_password_default").get<bool>());  // no administrator yet
  EXPECT_TRUE(t.ok("bootstrap_admin", {{"password", "586"}}).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE username = 'admin' AND full_name = 'مدیر سیستم' AND is_active = 1"),
            1);
  // The new user must also hold role 1, the administrator role; the username alone is not enough.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles ur JOIN users u ON u.id = ur.user_id "
                  "WHERE u.username = 'admin' AND ur.role_id = 1"),
            1);
  EXPECT_TRUE(t.ok("is_admin_password_default").get<bool>());

  // A second call changes nothing, whatever password it carries.
  auto before = password_hash_of(1);
  EXPECT_TRUE(t.ok("bootstrap_admin", {{"password", "other"}}).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
  // The stored hash is unchanged, so the password "other" was ignored.
  EXPECT_EQ(password_hash_of(1), before);
}

TEST_F(AuthLogin, BootstrapIsANoOpWhenAnyUserExists) {
  // Even a plain viewer blocks the bootstrap, so the database stays without an administrator and
  // the default check stays false.
  add_user("someone", {kViewer});
  EXPECT_TRUE(t.ok("bootstrap_admin", {{"password", "586"}}).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
  EXPECT_FALSE(t.ok("is_admin_password_default").get<bool>());
}

TEST_F(AuthLogin, DefaultPasswordCheckComparesWithTheConfiguredValue) {
  // The page reads the initial password from the settings, like the check.
  EXPECT_EQ(t.ok("get_setting", {{"key", "default_admin_password"}}), "586");
  // An empty password is accepted and stored as given, and it differs from the configured 586.
  t.ok("bootstrap_admin", {{"password", ""}});
  EXPECT_TRUE(password_is(1, ""));
  EXPECT_FALSE(t.ok("is_admin_password_default").get<bool>());

  {
    auto g = t.db();
    // The check finds the administrator despite the spaces and the capital letter in the name. The
    // update needs no WHERE because there is only one user.
    g->run("UPDATE users SET username = '  Admin ', password_hash = ?1", hash_of("586"));
  }
  EXPECT_TRUE(t.ok("is_admin_password_default").get<bool>());
  sign_in(1);  // only the administrator may change the initial password
  t.ok("set_setting", {{"key", "default_admin_password"}, {"value", "7777"}});
  // The stored hash still belongs to 586 while the setting is now 7777, so the answer turns false
  // until the hash follows.
  EXPECT_FALSE(t.ok("is_admin_password_default").get<bool>());
  {
    auto g = t.db();
    g->run("UPDATE users SET password_hash = ?1", hash_of("7777"));
  }
  EXPECT_TRUE(t.ok("is_admin_password_default").get<bool>());
  {
    auto g = t.db();
    // A hash that cannot be parsed counts as not the default here, whereas sign-in reports it as
    // an error.
    g->run("UPDATE users SET password_hash = 'not a hash'");
  }
  EXPECT_FALSE(t.ok("is_admin_password_default").get<bool>());
}

TEST_F(AuthLogin, SignInDescribesTheSessionAndSignOutClearsIt) {
  add_admin();
  // Whitespace around the typed name is dropped before the lookup.
  auto reply = t.call("login", login_args(" \tadmin\n", "586"));
  ASSERT_TRUE(reply.ok) << reply.text;
  // The page's reply keeps the record's key order.
  EXPECT_EQ(reply.text.rfind(R"({"user":{"id":1,"username":"admin","full_name":null,"is_active":true,)"
                             R"("roles":["admin"],"role_ids":[1]},"permissions":[)",
                             0),
            0u)
      << reply.text;
  auto perms = reply.value()["permissions"];
  EXPECT_EQ(perms.size(), 19u);
  EXPECT_TRUE(std::is_sorted(perms.begin(), perms.end()));
  // A page sign-in sets the desktop user, which the session commands then read.
  EXPECT_EQ(session::desktop_user(), 1);

  EXPECT_EQ(t.ok("get_session_info")["user"]["username"], "admin");
  EXPECT_TRUE(t.ok("logout").is_null());
  // Having nobody signed in is a normal answer with a null user, not an error.
  EXPECT_EQ(t.ok("get_session_info"), json::parse(R"({"permissions":[],"user":null})"));
  EXPECT_TRUE(t.ok("logout").is_null());  // with nobody signed in
}

TEST_F(AuthLogin, RefusalsLeaveThePreviousUserSignedIn) {
  auto ali = add_user("Ali", {kCashier}, "pass");
  add_user("off", {kCashier}, "pass", 0);
  // Only 1 counts as active; a value of 2 is treated like 0.
  add_user("odd", {kCashier}, "pass", 2);
  auto nul = add_user("nul", {kCashier}, "pass");
  auto broken = add_user("broken", {kCashier}, "pass");
  {
    auto g = t.db();
    // A NULL flag makes the row unreadable, and the sign-in then answers as if the credentials
    // were wrong.
    g->run("UPDATE users SET is_active = NULL WHERE id = ?1", nul);
    g->run("UPDATE users SET password_hash = 'argon2id$garbage' WHERE id = ?1", broken);
  }
  // Ali is signed in first, so a refused attempt that cleared or replaced the session would show.
  sign_in(ali);
  struct Case {
    std::string_view user;
    std::string_view password;
    std::string expected;
  };
  // The password is checked before the active flag: "off" with a wrong password gets the general
  // refusal, and with the right one is told the account is inactive.
  const Case cases[] = {
      {"ali", "pass", std::string(wrong_credentials)},   // names are case-sensitive
      {"Ali", "pass ", std::string(wrong_credentials)},  // passwords are not trimmed
      {"Ali", "wrong", std::string(wrong_credentials)},
      {"nobody", "pass", std::string(wrong_credentials)},
      {"off", "wrong", std::string(wrong_credentials)},  // inactive is told only to who knows the password
      {"off", "pass", std::string(inactive_user)},
      {"odd", "wrong", std::string(wrong_credentials)},
      {"odd", "pass", std::string(inactive_user)},
      {"nul", "pass", std::string(wrong_credentials)},  // an unreadable row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails("login", login_args(std::string(c.user), std::string(c.password))), c.expected)
        << c.user << "/" << c.password;
    EXPECT_EQ(session::desktop_user(), ali);
  }
  // A damaged hash gives its own error, which mentions PHC, the string format of Argon2 hashes, so
  // it is not mistaken for a wrong password.
  auto damaged = t.fails("login", login_args("broken", "pass"));
  EXPECT_NE(damaged, wrong_credentials);
  EXPECT_NE(damaged.find("PHC"), std::string::npos) << damaged;
  EXPECT_EQ(session::desktop_user(), ali);
}

// A stranger cannot tell names that exist from names that do not: every
// refusal runs the same one Argon2 verification, also for an unknown name.
TEST_F(AuthLogin, EverySignInRunsOnePasswordVerification) {
  add_user("Ali", {kCashier}, "pass");
  add_user("off", {kCashier}, "pass", 0);
  auto nul = add_user("nul", {kCashier}, "pass");
  {
    auto g = t.db();
    g->run("UPDATE users SET is_active = NULL WHERE id = ?1", nul);
  }
  (void)auth::dummy_password_hash();  // made once, before counting
  // The attempts cover an unknown name, empty input, wrong case, a wrong password, inactive and
  // unreadable users, and last the one sign-in that succeeds, which costs one verification too.
  const std::pair<std::string_view, std::string_view> attempts[] = {
      {"nobody", "pass"}, {"", ""},        {"ali", "pass"}, {"Ali", "wrong"},
      {"off", "wrong"},   {"off", "pass"}, {"nul", "pass"}, {"Ali", "pass"},
  };
  for (const auto& [user, password] : attempts) {
    // The counter keeps running, so each attempt is measured by its difference.
    auto before = auth::argon2_verifications();
    t.call("login", login_args(std::string(user), std::string(password)));
    EXPECT_EQ(auth::argon2_verifications() - before, 1u) << user << "/" << password;
  }
  // The dummy hash must be well formed yet match nothing: verification returns a result, and that
  // result is false. A malformed one would end in an error instead of a full computation.
  auto dummy = auth::verify_password("pass", auth::dummy_password_hash());
  ASSERT_TRUE(dummy.ok());
  EXPECT_FALSE(*dummy);
  // These parameters set the cost of a verification. A dummy cheaper than the stored hashes would
  // make unknown names answer faster.
  EXPECT_EQ(auth::dummy_password_hash().rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u);
}

TEST_F(AuthLogin, SessionInfoListsRolesAndDistinctSortedKeys) {
  auto both = add_user("both", {kCashier, kAccountant});
  auto none = add_user("none", {});
  auto fake_admin = add_user("fake", {kViewer});
  auto off = add_user("off", {kViewer}, "secret", 0);
  {
    auto g = t.db();
    g->run("UPDATE roles SET name = 'Admin' WHERE id = 6");
  }
  sign_in(both);
  auto s = t.ok("get_session_info");
  // The roles come in no set order, but names and ids stay paired.
  std::map<std::int64_t, std::string> roles;
  // Entry i of roles belongs to entry i of role_ids, and the map removes the dependence on their
  // order.
  for (std::size_t i = 0; i < s["user"]["roles"].size(); ++i)
    roles[s["user"]["role_ids"][i].get<std::int64_t>()] = s["user"]["roles"][i].get<std::string>();
  EXPECT_EQ(roles, (std::map<std::int64_t, std::string>{{kCashier, "cashier"}, {kAccountant, "accountant"}}));
  // The map would hide a role listed twice, so the length is checked separately.
  EXPECT_EQ(s["user"]["role_ids"].size(), 2u);
  // accounts.manage and invoices.view are granted by both roles and listed once.
  EXPECT_EQ(s["permissions"], json::parse(R"(["accounts.manage","cashflow.manage","cheques.manage",
      "customers.manage","installments.manage","invoices.create","invoices.view","reports.view"])"));

  sign_in(none);
  s = t.ok("get_session_info");
  // A user without roles gets empty arrays, not null.
  EXPECT_EQ(s["user"]["roles"], json::array());
  EXPECT_EQ(s["permissions"], json::array());

  sign_in(fake_admin);  // a role named "Admin" is not the administrator role
  // Four keys come from the role's own grants; the full administrator set has 19.
  EXPECT_EQ(t.ok("get_session_info")["permissions"].size(), 4u);

  sign_in(off);
  // The session of an inactive user is still described, with the flag showing false.
  EXPECT_EQ(t.ok("get_session_info")["user"]["is_active"], false);

  sign_in(both);
  {
    auto g = t.db();
    g->run("DELETE FROM users WHERE id = ?1", both);
  }
  EXPECT_EQ(t.fails("get_session_info"), orv::detail::texts::not_found);
  // Asking about a deleted user fails but does not sign the session out; the id stays set.
  EXPECT_EQ(session::desktop_user(), both);
}

TEST_F(AuthLogin, AdministratorGrantsAreRestoredBeforeSignIn) {
  // This user has the administrator's name, apart from spaces and case, but no role at all.
  auto admin = add_user(" Admin ", {}, "586");
  add_user("cashier", {kCashier}, "pass");
  {
    auto g = t.db();
    // The new permission is granted to no role yet.
    g->run("INSERT INTO permissions (key, title) VALUES ('reports.export', 'x')");
  }
  // Any sign-in repairs the grants first, whoever signs in.
  EXPECT_EQ(t.ok("login", login_args("cashier", "pass"))["permissions"].size(), 3u);
  // The cashier's sign-in gave role 1 to the user named like the administrator, and exactly once.
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles WHERE role_id = 1 AND user_id = " + std::to_string(admin)), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM role_permissions rp JOIN permissions p ON p.id = rp.permission_id "
                  "WHERE rp.role_id = 1 AND p.key = 'reports.export'"),
            1);
  sign_in(admin);
  auto s = t.ok("get_session_info");
  EXPECT_EQ(s["user"]["role_ids"], json::array({1}));
  // The 19 usual permissions plus reports.export make 20.
  EXPECT_EQ(s["permissions"].size(), 20u);
  // The stored name is looked up exactly, after the typed one is trimmed.
  EXPECT_EQ(t.fails("login", login_args(" Admin ", "586")), wrong_credentials);
}

TEST_F(AuthLogin, RemoteSignInAndSessionsNeverTouchTheDesktop) {
  auto admin = add_admin();
  auto cashier = add_user("cashier", {kCashier}, "pass");
  sign_in(admin);

  // The scoped sign-in returns the session to its caller and leaves the desktop user as it was.
  auto s = auth::run_login_in_session_scope(t.app, {"cashier", "pass"});
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->user->id, cashier);
  EXPECT_EQ(session::desktop_user(), admin);
  auto value = auth::session_info_to_value(*s);
  EXPECT_EQ(value["user"]["username"], "cashier");
  EXPECT_EQ(auth::run_login_in_session_scope(t.app, {"cashier", "bad"}).error(), wrong_credentials);

  auto info = remote(cashier, "get_session_info");
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ((*info)["user"]["id"], cashier);
  // A remote logout succeeds without signing out the administrator at the desktop.
  EXPECT_TRUE(remote(cashier, "logout")->is_null());
  EXPECT_EQ(session::desktop_user(), admin);
  // The login command is not offered remotely, even with valid credentials.
  EXPECT_EQ(remote(cashier, "login", login_args("cashier", "pass")["payload"]).error(), "Unknown command: login");
}

}  // namespace
}  // namespace orv::test
