// Roles, permission keys and the grants of each role.
#include <gtest/gtest.h>

#include <algorithm>

#include "access/users_fixture.h"
#include "access_control/access.h"
#include "commands/auth/auth.h"
#include "commands/auth/rbac.h"
#include "table/command.h"

namespace orv::test {
namespace {

// Builds the arguments in the desktop form. ids is the complete new set of grants, not an addition
// to the old one.
json grants(std::int64_t role, json ids) { return {{"payload", {{"role_id", role}, {"permission_ids", ids}}}}; }

class RbacCommands : public UsersTest {
 protected:
  // Sorts the ids so that tests can compare them as a set. Where the order of the reply matters,
  // the tests read the reply directly.
  std::vector<std::int64_t> ids_of(std::int64_t role) {
    std::vector<std::int64_t> out;
    for (auto& v : t.ok("get_role_permission_ids", {{"roleId", role}})) out.push_back(v.get<std::int64_t>());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// This test signs nobody in, which is what shows that the three lists need no account.
TEST_F(RbacCommands, ListsAnswerAnybody) {
  auto roles = t.ok("get_roles");
  ASSERT_EQ(roles.size(), 6u);
  EXPECT_EQ(roles[0], json::parse(R"({"id":1,"name":"admin","title":"مدیر"})"));
  EXPECT_EQ(roles[5]["name"], "viewer");
  // Checks the start of the raw text because the parsed comparison above ignores the order of the
  // keys.
  EXPECT_EQ(t.call("get_roles").text.rfind(R"([{"id":1,"name":"admin","title":)", 0), 0u);

  auto perms = t.ok("get_permissions");
  ASSERT_EQ(perms.size(), 19u);
  std::vector<std::string> keys;
  for (auto& p : perms) keys.push_back(p["key"].get<std::string>());
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

  // The administrator role shows every permission, in key order, whatever its rows.
  {
    auto g = t.db();
    // With its rows gone, the administrator role can get its permissions only from the full list,
    // not from stored grants.
    g->run("DELETE FROM role_permissions WHERE role_id = 1");
  }
  auto admin_ids = t.ok("get_role_permission_ids", {{"roleId", 1}});
  ASSERT_EQ(admin_ids.size(), 19u);
  for (std::size_t i = 0; i < perms.size(); ++i) EXPECT_EQ(admin_ids[i], perms[i]["id"]);
  EXPECT_EQ(ids_of(kViewer).size(), 4u);
  // An unknown role gives an empty list, not an error.
  EXPECT_EQ(t.ok("get_role_permission_ids", {{"roleId", 99}}), json::array());
}

TEST_F(RbacCommands, SetReplacesTheGrantsAsAWhole) {
  auto admin = add_admin();
  sign_in(admin);
  EXPECT_TRUE(t.ok("set_role_permissions", grants(kCashier, {1, 2})).is_null());
  EXPECT_EQ(ids_of(kCashier), (std::vector<std::int64_t>{1, 2}));

  struct Case {
    json args;
    std::string expected;
  };
  // In the list with 999, the valid id 3 comes first. It must not stay behind when the second id
  // fails, and the old grants must not be lost either. A repeated id is refused, not merged.
  const Case cases[] = {
      {grants(kAdmin, {1}), std::string(rbac::texts::admin_role_fixed)},
      {grants(kSalesOperator, json::array()), std::string(rbac::texts::at_least_one_permission)},
      {grants(kCashier, {4, 4}), std::string(orv::detail::texts::value_taken)},
      {grants(kCashier, {3, 999}), std::string(auth::texts::unknown_permission) + "999"},
      {grants(99, {1}), std::string(auth::texts::unknown_role) + "99"},
  };
  for (const auto& c : cases) EXPECT_EQ(t.fails("set_role_permissions", c.args), c.expected) << c.args.dump();
  // Still the set from the first call, so none of the refused calls for this role changed it.
  EXPECT_EQ(ids_of(kCashier), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM role_permissions WHERE role_id = 99"), 0);
}

TEST_F(RbacCommands, WhoMaySetGrants) {
  auto manager = add_user("manager", {kSalesOperator});
  auto cashier = add_user("cashier", {kCashier});
  {
    auto g = t.db();
    // Role 2 is the manager's role. The permission alone is enough to set grants; the
    // administrator role is not needed.
    g->run(
        "INSERT INTO role_permissions (role_id, permission_id) "
        "SELECT 2, id FROM permissions WHERE key = 'users.manage'");
  }
  sign_in(manager);
  EXPECT_TRUE(t.ok("set_role_permissions", grants(kViewer, {1})).is_null());
  sign_in(cashier);
  // On the desktop the refusal comes from the gate in front of the command. Its text differs from
  // the one the body gives, so the two checks can be told apart.
  EXPECT_EQ(t.fails("set_role_permissions", grants(kViewer, {2})), access::texts::access_denied);
  // The body checks again for callers that reach it without the gate.
  EXPECT_EQ(remote(cashier, "set_role_permissions", grants(kViewer, {2})).error(), access::texts::no_users_manage);
  // Only the manager's call took effect. Neither of the cashier's attempts to set 2 did.
  EXPECT_EQ(ids_of(kViewer), (std::vector<std::int64_t>{1}));

  // Remote payloads: the record under its key or as the payload itself.
  EXPECT_TRUE(remote(manager, "set_role_permissions", {{"role_id", kViewer}, {"permission_ids", {3}}})->is_null());
  // The earlier grant of 1 is gone, so remote calls replace the set just as desktop calls do.
  EXPECT_EQ(ids_of(kViewer), (std::vector<std::int64_t>{3}));
  // Remote calls expect role_id, so the desktop spelling roleId counts as a missing value.
  EXPECT_EQ(remote(manager, "get_role_permission_ids", {{"roleId", 6}}).error(),
            "Invalid param (role_id): invalid type: null, expected i64");
}

}  // namespace
}  // namespace orv::test
