/*
 * Lists roles and permissions and replaces the set of permissions a role holds. Role 1 is treated
 * apart on both sides: reading its permissions gives the whole permissions table, and writing them
 * is refused, so its own rows in role_permissions play no part here. The write checks all its
 * input before it opens a transaction.
 */
#include "commands/auth/rbac.h"

#include "access_control/access.h"
#include "commands/auth/auth.h"
#include "db/record_row.h"
#include "table/command.h"

namespace orv::rbac {

Result<std::vector<Role>> get_roles(db::Connection& db) {
  auto st = db.prepare("SELECT id, name, title FROM roles ORDER BY id");
  return db::read_records<Role>(st, db::Reads::lenient);
}

Result<std::vector<Permission>> get_permissions(db::Connection& db) {
  auto st = db.prepare("SELECT id, key, title FROM permissions ORDER BY key");
  return db::read_records<Permission>(st, db::Reads::lenient);
}

Result<std::vector<std::int64_t>> get_role_permission_ids(db::Connection& db, std::int64_t role_id) {
  std::vector<std::int64_t> out;
  // The administrator role always shows every permission, whatever its rows say.
  auto st = role_id == 1 ? db.prepare("SELECT id FROM permissions ORDER BY key")
                         : db.prepare("SELECT permission_id FROM role_permissions WHERE role_id = ?1");
  // The query for role 1 has no placeholder, so there is nothing to bind.
  if (role_id != 1) st.bind(1, role_id);
  while (st.step()) out.push_back(st.i64(0));
  return out;
}

Result<void> set_role_permissions(db::Connection& db, const RolePermissionInput& input) {
  std::move(access::require_users_manage(db)).take();
  if (input.role_id == 1) return err(texts::admin_role_fixed);
  // An empty list would otherwise pass the loop below and strip the role of every permission.
  if (input.permission_ids.empty()) return err(texts::at_least_one_permission);
  if (!db.exists("SELECT 1 FROM roles WHERE id = ?1", input.role_id))
    return err(std::string(auth::texts::unknown_role) + std::to_string(input.role_id));
  for (auto pid : input.permission_ids)
    if (!db.exists("SELECT 1 FROM permissions WHERE id = ?1", pid))
      return err(std::string(auth::texts::unknown_permission) + std::to_string(pid));
  // The grants are replaced as a whole or not at all.
  db::Tx tx(db);
  // Going from permissions 1 and 2 to 2 and 3 deletes both rows and inserts two, so a kept
  // permission is written anew.
  db.run("DELETE FROM role_permissions WHERE role_id = ?1", input.role_id);
  for (auto pid : input.permission_ids)
    db.run("INSERT INTO role_permissions (role_id, permission_id) VALUES (?1, ?2)", input.role_id, pid);
  tx.commit();
  return ok();
}

namespace {
const Registration rbac_commands{
    command("get_roles", Runs::task, get_roles),
    command("get_permissions", Runs::task, get_permissions),
    command("get_role_permission_ids", Runs::task, get_role_permission_ids, arg<std::int64_t>("roleId")),
    command("set_role_permissions", Runs::task, set_role_permissions, arg<RolePermissionInput>("payload")),
};
}  // namespace

}  // namespace orv::rbac
