// Listing, creating, changing and deleting accounts, with the rules that
// protect the administrator account.
#include <gtest/gtest.h>

#include "access/users_fixture.h"
#include "access_control/access.h"
#include "commands/auth/auth.h"
#include "table/command.h"

namespace orv::test {
namespace {

namespace tx = auth::texts;

// Provides two callers who may both manage users: the administrator, and a manager who has the
// permission but not the administrator role. Comparing them separates rules about the permission
// from rules about the role.
class AuthUsers : public UsersTest {
 protected:
  void SetUp() override {
    admin = add_admin();
    manager = add_user("manager", {kSalesOperator});
    {
      auto g = t.db();
      // Gives users.manage to role 2, the manager's role. Without it the manager would be stopped
      // by the permission check before reaching the account rules.
      g->run(
          "INSERT INTO role_permissions (role_id, permission_id) "
          "SELECT 2, id FROM permissions WHERE key = 'users.manage'");
    }
    sign_in(admin);
  }
  // Builds the arguments of create_user in the desktop form. roles is passed on as given, so a
  // test can send none, several or unknown ones.
  json create(const std::string& name, json roles, const std::string& password = "pw") {
    return {{"payload", {{"username", name}, {"full_name", nullptr}, {"password", password}, {"role_ids", roles}}}};
  }
  json update(std::int64_t id, const std::string& name, bool active, json roles, json password = nullptr,
              json full_name = nullptr) {
    json p = {{"id", id}, {"username", name}, {"is_active", active}, {"role_ids", roles}, {"full_name", full_name}};
    // A discarded JSON value stands for "leave the key out", which differs from sending null. The
    // default argument sends null.
    if (!password.is_discarded()) p["password"] = password;
    return {{"payload", p}};
  }
  // Finds the account through get_users, so the signed-in user must be allowed to list, and a row
  // the listing leaves out gives null just like a missing one.
  json user_row(std::int64_t id) {
    for (auto& u : t.ok("get_users"))
      if (u["id"] == id) return u;
    return nullptr;
  }
  std::int64_t admin = 0;
  std::int64_t manager = 0;
};

TEST_F(AuthUsers, CreateStoresAnActiveAccountWithItsOneRole) {
  auto id = t.ok("create_user", create("  newbie\t", {kCashier})).get<std::int64_t>();
  // The name was sent with white space around it and is expected back trimmed.
  auto u = user_row(id);
  EXPECT_EQ(u, json::parse(R"({"full_name":null,"id":)" + std::to_string(id) +
                           R"(,"is_active":true,"role_ids":[3],"roles":["cashier"],"username":"newbie"})"));
  EXPECT_TRUE(password_is(id, "pw"));
  // The hash must not leave the server side, not even as a null field.
  EXPECT_EQ(u.count("password_hash"), 0u);
}

TEST_F(AuthUsers, CreateRefusals) {
  add_user("Sara", {kViewer});
  struct Case {
    json args;
    std::string_view expected;
  };
  // Names are compared after trimming and without regard to case, so " sara\n" and "SARA" both
  // clash with "Sara". An unknown role such as 99 gets the same answer as the administrator role.
  const Case cases[] = {
      {create(" sara\n", {kCashier}), tx::username_taken},
      {create("SARA", {kCashier}), tx::username_taken},
      {create("new", json::array()), tx::exactly_one_role},
      {create("new", {kCashier, kViewer}), tx::exactly_one_role},
      {create("new", {kAdmin}), tx::no_admin_role_for_new_user},
      {create("new", {99}), tx::no_admin_role_for_new_user},
  };
  for (const auto& c : cases) EXPECT_EQ(t.fails("create_user", c.args), c.expected) << c.args.dump();
  // The administrator, the manager and Sara: none of the refused calls left a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 3);

  sign_in(std::nullopt);
  EXPECT_EQ(t.fails("create_user", create("new", {kCashier})), access::texts::sign_in_first);
  sign_in(add_user("viewer", {kViewer}));
  EXPECT_EQ(t.fails("create_user", create("new", {kCashier})), access::texts::access_denied);
}

TEST_F(AuthUsers, AdministratorAccountRulesApplyInTheirOrder) {
  // caller is 0 for the administrator and 1 for the manager. The ids are not used directly because
  // the cases name a role in the test, not a row.
  struct Case {
    std::int64_t caller;
    json roles;
    bool active;
    std::string_view name;
    std::optional<std::string_view> expected;  // none: allowed
  };
  // The early cases break several rules at once, and the expected text shows which is checked
  // first. The first is wrong in roles, activity and name, and the roles win; the third has the
  // right role, and deactivation wins over the name. The name must be exactly "admin": a trailing
  // space or a capital is refused, not corrected.
  const Case cases[] = {
      {0, {kAdmin, kCashier}, false, "root", tx::admin_only_admin_role},
      {0, {kCashier}, true, "admin", tx::admin_only_admin_role},
      {0, {kAdmin}, false, "root", tx::admin_cannot_be_deactivated},
      {0, {kAdmin}, true, "admin ", tx::admin_username_fixed},
      {0, {kAdmin}, true, "Admin", tx::admin_username_fixed},
      {1, {kAdmin}, true, "admin", tx::only_admin_grants_admin},
      {0, {kAdmin}, true, "admin", std::nullopt},
  };
  for (const auto& c : cases) {
    sign_in(c.caller == 0 ? admin : manager);
    // The password key is left out, so the one allowed update must keep the old password, which is
    // checked at the end.
    auto args = update(admin, std::string(c.name), c.active, c.roles, json(json::value_t::discarded), "مدیر اصلی");
    if (c.expected)
      EXPECT_EQ(t.fails("update_user", args), *c.expected) << args.dump();
    else
      EXPECT_TRUE(t.ok("update_user", args).is_null());
  }
  // The last case signed the administrator in, and it is the only one that was allowed, so the new
  // full name comes from it.
  auto u = user_row(admin);
  EXPECT_EQ(u["full_name"], "مدیر اصلی");
  EXPECT_EQ(u["username"], "admin");
  EXPECT_EQ(u["role_ids"], json::array({1}));
  EXPECT_TRUE(password_is(admin, "586"));
}

TEST_F(AuthUsers, RulesForOrdinaryAccounts) {
  auto cashier = add_user("cashier", {kCashier}, "old");
  add_user("Other", {kViewer});

  sign_in(manager);
  // The manager may switch other accounts off but not its own, which would lock it out.
  EXPECT_EQ(t.fails("update_user", update(manager, "manager", false, {kSalesOperator})), tx::cannot_deactivate_self);
  // An update accepts one or more roles, whereas creation demands exactly one.
  EXPECT_EQ(t.fails("update_user", update(cashier, "cashier", true, json::array())), tx::at_least_one_role);
  EXPECT_EQ(t.fails("update_user", update(cashier, "cashier", true, {kCashier, kAdmin})), tx::only_admin_grants_admin);
  // " other " clashes with "Other": updates trim and ignore case as creation does.
  EXPECT_EQ(t.fails("update_user", update(cashier, " other ", true, {kCashier})), tx::username_taken);
  // A user may change its own name, password and roles while staying active.
  EXPECT_TRUE(t.ok("update_user", update(manager, "Manager", true, {kSalesOperator, kViewer}, "new")).is_null());
  EXPECT_TRUE(password_is(manager, "new"));
  // The new name differs from the old one only in case. The check for taken names must not count
  // the account's own row, or this update would be refused.
  EXPECT_EQ(user_row(manager)["username"], "Manager");

  // No password, null or empty: the stored hash stays.
  auto before = password_hash_of(cashier);
  // A form that leaves the password field empty may send the key in different ways, or not at all.
  // None of them may set an empty password.
  for (json pw : {json(json::value_t::discarded), json(nullptr), json("")}) {
    EXPECT_TRUE(t.ok("update_user", update(cashier, "cashier", false, {kCashier}, pw)).is_null());
    // Compares the stored string, not just whether the password still works: hashing the same
    // password again would give a new salt and so be noticed.
    EXPECT_EQ(password_hash_of(cashier), before);
  }
  EXPECT_EQ(user_row(cashier)["is_active"], false);

  // Only an administrator may hand out the administrator role; after that the
  // account is protected like the administrator's own.
  sign_in(admin);
  EXPECT_TRUE(t.ok("update_user", update(cashier, "cashier", true, {kAdmin})).is_null());
  // The protection follows the role, not the name or the id: this account was an ordinary cashier
  // until the line above.
  EXPECT_EQ(t.fails("delete_user", {{"userId", cashier}}), tx::admin_cannot_be_deleted);
  EXPECT_EQ(t.fails("update_user", update(cashier, "cash", true, {kAdmin})), tx::admin_username_fixed);
}

TEST_F(AuthUsers, AFailedUpdateChangesNothing) {
  auto cashier = add_user("cashier", {kCashier}, "old");
  // The name, activity and password are valid changes, and only the repeated role makes the update
  // fail. Whatever was written before that must be undone, which the checks below confirm field by
  // field.
  auto err = t.fails("update_user", update(cashier, "renamed", false, {kViewer, kViewer}, "new"));
  EXPECT_EQ(err, orv::detail::texts::value_taken);
  auto u = user_row(cashier);
  EXPECT_EQ(u["username"], "cashier");
  EXPECT_EQ(u["is_active"], true);
  EXPECT_EQ(u["role_ids"], json::array({kCashier}));
  EXPECT_TRUE(password_is(cashier, "old"));

  // The message ends with the id that was not found. The cashier's old role must survive although
  // an update replaces the roles as a whole.
  EXPECT_EQ(t.fails("update_user", update(cashier, "cashier", true, {77})), std::string(tx::unknown_role) + "77");
  EXPECT_EQ(user_row(cashier)["role_ids"], json::array({kCashier}));
  EXPECT_EQ(t.fails("update_user", update(555, "ghost", true, {kCashier})), tx::user_not_found);
  // An unknown id is refused and must not create an account.
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE username = 'ghost'"), 0);
}

TEST_F(AuthUsers, DeleteRules) {
  auto cashier = add_user("cashier", {kCashier});
  {
    auto g = t.db();
    // Gives the cashier a row in a second dependent table, so that the deletion below can be
    // checked there as well as in user_roles. The hash is a dummy.
    g->run("INSERT INTO admin_recovery_codes (user_id, code_hash) VALUES (?1, 'x')", cashier);
  }
  // Both deletion rules apply here, and the one about the caller's own account is checked first.
  // The manager's attempt on the same account then meets the other rule.
  EXPECT_EQ(t.fails("delete_user", {{"userId", admin}}), tx::cannot_delete_self);
  sign_in(manager);
  EXPECT_EQ(t.fails("delete_user", {{"userId", admin}}), tx::admin_cannot_be_deleted);
  EXPECT_TRUE(t.ok("delete_user", {{"userId", cashier}}).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE id = " + std::to_string(cashier)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM user_roles WHERE user_id = " + std::to_string(cashier)), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM admin_recovery_codes"), 0);
  // Deleting an id that does not exist succeeds, so repeating a deletion does no harm.
  EXPECT_TRUE(t.ok("delete_user", {{"userId", 4242}}).is_null());
}

TEST_F(AuthUsers, ListingReadsEveryReadableRowInIdOrder) {
  auto bare = add_user("bare", {});
  auto off = add_user("off", {kViewer}, "secret", 0);
  auto two = add_user("two", {kViewer}, "secret", 2);
  auto nul = add_user("nul", {kViewer});
  auto txt = add_user("txt", {kViewer});
  {
    auto g = t.db();
    // These two rows hold values that cannot be read as a whole number. They must be left out of
    // the list without making the whole call fail.
    g->run("UPDATE users SET is_active = NULL WHERE id = ?1", nul);
    g->run("UPDATE users SET is_active = 'yes' WHERE id = ?1", txt);
  }
  auto list = t.ok("get_users");
  std::vector<std::int64_t> ids;
  for (auto& u : list) ids.push_back(u["id"].get<std::int64_t>());
  // The rows with NULL and with text are missing. An account without roles is still listed.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{admin, manager, bare, off, two}));
  EXPECT_EQ(user_row(bare)["roles"], json::array());
  EXPECT_EQ(user_row(off)["is_active"], false);
  // The stored 2 reads as inactive, so a non-zero value is not enough to make an account active.
  EXPECT_EQ(user_row(two)["is_active"], false);
}

TEST_F(AuthUsers, RemotePayloadsAndTheRemoteCaller) {
  // A remote caller may send the fields directly as the payload. The next call sends them under
  // the "payload" key, and both forms must work.
  auto r = remote(admin, "create_user", {{"username", "direct"}, {"password", "pw"}, {"role_ids", {kCashier}}});
  ASSERT_TRUE(r.ok()) << r.error();
  auto under_key = remote(admin, "create_user", create("keyed", {kCashier}));
  ASSERT_TRUE(under_key.ok()) << under_key.error();
  EXPECT_EQ(remote(admin, "create_user", {{"payload", nullptr}}).error(),
            "Invalid parameters: invalid type: null, expected struct UserInput");
  // Remotely the parameter is user_id. The desktop spelling userId is not recognised, so the value
  // counts as missing and is reported as null.
  EXPECT_EQ(remote(admin, "delete_user", {{"userId", r->get<std::int64_t>()}}).error(),
            "Invalid param (user_id): invalid type: null, expected i64");
  EXPECT_TRUE(remote(admin, "delete_user", {{"user_id", r->get<std::int64_t>()}})->is_null());

  // The body checks the request's user, not the desktop's.
  auto cashier = add_user("cashier", {kCashier});
  // The administrator is still signed in on the desktop, so a body that looked there would have
  // let the cashier through.
  EXPECT_EQ(remote(cashier, "get_users").error(), access::texts::no_users_manage);
  EXPECT_EQ(remote(manager, "delete_user", {{"user_id", manager}}).error(), tx::cannot_delete_self);
}

}  // namespace
}  // namespace orv::test
