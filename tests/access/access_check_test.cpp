// Permission decisions for the seeded roles, on the page's and the server's path.
#include <gtest/gtest.h>

#include "access/users_fixture.h"
#include "access_control/access.h"

namespace orv::test {
namespace {

using access::texts::access_denied;
using access::texts::admin_only;
using access::texts::sign_in_first;

// Puts users with different roles through the permission checks and compares each outcome with
// "ok" or the exact refusal text. The decide helper passes a user id straight to
// check_command_permission, so it needs no session, while the page's gate and the body checks
// depend on a preceding sign_in. The remote test passes an id to authorize_remote_command instead.
// Some tests edit grants, roles or users in SQL between two checks, so their statements must stay
// in order. Those edits hold their database guard in a block of its own, which ends before the
// next check takes another.
class AccessCheck : public UsersTest {
 protected:
  // Folds success and refusal into one string, so a single comparison covers both the outcome and
  // its reason. A user of nullopt means nobody is signed in.
  std::string decide(std::optional<std::int64_t> user, const std::string& command) {
    auto g = t.db();
    auto r = access::check_command_permission(g.conn(), user, command);
    return r.ok() ? "ok" : r.error();
  }
};

TEST_F(AccessCheck, EachSeededRoleAgainstListedAndUnlistedCommands) {
  struct Case {
    std::int64_t role;
    std::string_view command;
    std::string_view expected;
  };
  const Case cases[] = {
      {kSalesOperator, "create_document", "ok"},
      {kSalesOperator, "add_product", "ok"},  // through invoices.create
      {kSalesOperator, "add_document_payment", "ok"},
      {kSalesOperator, "delete_document", access_denied},
      {kSalesOperator, "delete_product", access_denied},
      {kSalesOperator, "get_users", access_denied},
      {kSalesOperator, "clear_all_data", admin_only},
      {kCashier, "create_document", "ok"},
      {kCashier, "add_financial_account", "ok"},
      {kCashier, "update_document", access_denied},
      {kCashier, "add_expense", access_denied},
      {kWarehouseKeeper, "delete_product", "ok"},
      {kWarehouseKeeper, "add_product", "ok"},
      {kWarehouseKeeper, "create_document", access_denied},
      {kAccountant, "add_expense", "ok"},
      {kAccountant, "delete_cheque_issued", "ok"},
      {kAccountant, "delete_document_payment", "ok"},
      {kAccountant, "create_document", access_denied},
      {kAccountant, "restore_database", access_denied},
      {kViewer, "export_all_data", "ok"},
      {kViewer, "check_accounting_health", "ok"},
      {kViewer, "reclaim_database_space", access_denied},
      {kViewer, "create_document", access_denied},
      {kAdmin, "clear_all_data", "ok"},
      {kAdmin, "restore_database", "ok"},
  };
  for (const auto& c : cases) {
    // Each case adds its own user, and the name joins role and command to stay distinct, as in
    // "user6export_all_data" for role 6. Repeating a role and command pair in the table would
    // repeat the name.
    auto id = add_user("user" + std::to_string(c.role) + std::string(c.command), {c.role});
    EXPECT_EQ(decide(id, std::string(c.command)), c.expected) << "role " << c.role << " " << c.command;
    // Commands the table does not list need nothing, whoever asks.
    EXPECT_EQ(decide(id, "get_roles"), "ok");
    EXPECT_EQ(decide(id, "set_setting"), "ok");
  }
}

TEST_F(AccessCheck, NobodyAndUsersWithoutRoles) {
  // An empty role list gives a known user without grants, so the refusal is access_denied, not
  // sign_in_first.
  auto lonely = add_user("lonely", {});
  EXPECT_EQ(decide(std::nullopt, "create_document"), sign_in_first);
  // Being signed in is tested before being administrator: with no user even this command answers
  // sign_in_first, not admin_only.
  EXPECT_EQ(decide(std::nullopt, "clear_all_data"), sign_in_first);
  EXPECT_EQ(decide(std::nullopt, "get_roles"), "ok");
  EXPECT_EQ(decide(std::nullopt, "get_contacts"), sign_in_first);
  EXPECT_EQ(decide(lonely, "create_document"), access_denied);
  EXPECT_EQ(decide(lonely, "get_roles"), "ok");
  EXPECT_EQ(decide(lonely, "get_contacts"), access_denied);

  // The page's gate says the same before a command runs.
  EXPECT_EQ(t.fails("get_users"), sign_in_first);
  // The gate call names no user and follows the session, so the same command changes its answer
  // once this line has run.
  sign_in(lonely);
  EXPECT_EQ(t.fails("get_users"), access_denied);
}

TEST_F(AccessCheck, TheAdminRoleIsTestedByNameNotByGrants) {
  auto admin = add_admin();
  {
    auto g = t.db();
    // With every grant of role 1 gone, create_document still passes below, so the role also stands
    // in for ordinary permission keys.
    g->run("DELETE FROM role_permissions WHERE role_id = 1");
  }
  EXPECT_EQ(decide(admin, "clear_all_data"), "ok");
  EXPECT_EQ(decide(admin, "create_document"), "ok");

  // Every key, but not the role named admin: still not the administrator.
  auto all_keys = add_user("allkeys", {kViewer});
  {
    auto g = t.db();
    // Role 6 is the viewer role and already holds some grants; OR IGNORE passes over pairs that
    // exist and adds the rest.
    g->run("INSERT OR IGNORE INTO role_permissions (role_id, permission_id) SELECT 6, id FROM permissions");
  }
  EXPECT_EQ(decide(all_keys, "restore_database"), "ok");
  EXPECT_EQ(decide(all_keys, "clear_all_data"), admin_only);

  // Renaming the role takes the administrator's standing away.
  {
    auto g = t.db();
    // Only the case of one letter changes, so the role name has to match exactly.
    g->run("UPDATE roles SET name = 'Admin' WHERE id = 1");
  }
  EXPECT_EQ(decide(admin, "clear_all_data"), admin_only);
}

TEST_F(AccessCheck, GrantChangesCountFromTheNextCheck) {
  auto viewer = add_user("viewer", {kViewer});
  EXPECT_EQ(decide(viewer, "delete_document"), access_denied);
  {
    auto g = t.db();
    // The same user id is checked before and after this insert without a new sign-in, so the
    // grants must be read at each check.
    g->run(
        "INSERT INTO role_permissions (role_id, permission_id) SELECT 6, id FROM permissions "
        "WHERE key = 'invoices.delete'");
  }
  EXPECT_EQ(decide(viewer, "delete_document"), "ok");
}

TEST_F(AccessCheck, BodyChecksForTheCurrentUser) {
  auto admin = add_admin();
  auto two_roles = add_user("two", {kCashier, kWarehouseKeeper});
  auto viewer = add_user("viewer", {kViewer});
  {
    auto g = t.db();
    // One key crossed with two roles inserts two rows, which gives the user holding both roles two
    // matches for users.manage.
    g->run(
        "INSERT INTO role_permissions (role_id, permission_id) SELECT r.id, p.id FROM roles r, permissions p "
        "WHERE r.id IN (3, 4) AND p.key = 'users.manage'");
  }
  // The check receives only a connection and takes the user from the session, so sign_in has to
  // come before each run.
  auto run = [&](auto check) {
    auto g = t.db();
    auto r = check(g.conn());
    return r.ok() ? std::string("ok") : r.error();
  };
  auto users_manage = [&](db::Connection& c) { return access::require_users_manage(c); };
  auto admin_needed = [&](db::Connection& c) { return access::require_admin(c); };

  sign_in(std::nullopt);
  EXPECT_EQ(run(users_manage), sign_in_first);
  EXPECT_EQ(run(admin_needed), sign_in_first);
  sign_in(two_roles);  // users.manage through two roles: a count of 2
  EXPECT_EQ(run(users_manage), "ok");
  EXPECT_EQ(run(admin_needed), admin_only);
  sign_in(viewer);
  EXPECT_EQ(run(users_manage), access::texts::no_users_manage);
  sign_in(admin);
  EXPECT_EQ(run(users_manage), "ok");
  EXPECT_EQ(run(admin_needed), "ok");
}

TEST_F(AccessCheck, RemoteAuthorisationChecksTheActiveFlagFirst) {
  using K = access::RemoteAuthorization::Kind;
  auto viewer = add_user("viewer", {kViewer});
  // The last argument is the active flag. Both accounts hold the admin role, so a refusal comes
  // from the flag alone, and the 2 shows that not every nonzero value counts as active.
  auto inactive_admin = add_user("boss", {kAdmin}, "secret", 0);
  auto odd_flag = add_user("odd", {kAdmin}, "secret", 2);

  auto a = access::authorize_remote_command(t.app.db, viewer, "get_documents");
  EXPECT_EQ(a.kind, K::authorised);
  a = access::authorize_remote_command(t.app.db, viewer, "create_document");
  // An active user who lacks the grant gets 403 with the local refusal text; 401 is kept for ids
  // not accepted as a user at all.
  EXPECT_EQ(a.kind, K::forbidden);
  EXPECT_EQ(a.status(), 403);
  EXPECT_EQ(a.text, access_denied);

  // The id 999 has no account. It gets the same status and text as the inactive ones, so the reply
  // does not tell the cases apart.
  for (auto id : {inactive_admin, odd_flag, std::int64_t{999}}) {
    a = access::authorize_remote_command(t.app.db, id, "get_documents");
    EXPECT_EQ(a.kind, K::unauthenticated) << id;
    EXPECT_EQ(a.status(), 401);
    EXPECT_EQ(a.text, "Authentication required");
  }
  // Locally an inactive account is not refused by the permission check.
  EXPECT_EQ(decide(inactive_admin, "clear_all_data"), "ok");

  // A user deleted after signing in is refused on the next remote command.
  {
    auto g = t.db();
    // This id was authorised at the start of the test, so the 401 below needs the user row to be
    // looked up again on each call.
    g->run("DELETE FROM users WHERE id = ?1", viewer);
  }
  EXPECT_EQ(access::authorize_remote_command(t.app.db, viewer, "get_documents").status(), 401);
}

}  // namespace
}  // namespace orv::test
