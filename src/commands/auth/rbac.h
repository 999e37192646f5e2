/*
 * Declares the calls that read roles, permissions and the ids granted to one role, and the one
 * that writes a role's grants from a single input. Grants travel as permission ids, while key and
 * title sit in Permission, so the two lists are matched by id. The records at the end give each
 * struct its field names.
 */
#pragma once
// The fixed roles and permission keys, and which keys each role grants.
// Roles and permissions are seeded rows; no command creates or renames one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::rbac {

struct Role {
  std::int64_t id = 0;
  std::string name;
  std::string title;
};

struct Permission {
  std::int64_t id = 0;
  std::string key;
  std::string title;
};

struct RolePermissionInput {
  std::int64_t role_id = 0;
  std::vector<std::int64_t> permission_ids;
};

namespace texts {
inline constexpr std::string_view admin_role_fixed = "مجوزهای نقش مدیر قابل تغییر نیست";
inline constexpr std::string_view at_least_one_permission = "حداقل یک دسترسی باید انتخاب شود";
}  // namespace texts

Result<std::vector<Role>> get_roles(db::Connection& db);
Result<std::vector<Permission>> get_permissions(db::Connection& db);
Result<std::vector<std::int64_t>> get_role_permission_ids(db::Connection& db, std::int64_t role_id);
Result<void> set_role_permissions(db::Connection& db, const RolePermissionInput& input);

}  // namespace orv::rbac

// The field texts are written apart from the members, so renaming a member does not change the
// name the record uses.
ORV_RECORD(orv::rbac::Role, "Role", field("id", &orv::rbac::Role::id), field("name", &orv::rbac::Role::name),
           field("title", &orv::rbac::Role::title));
ORV_RECORD(orv::rbac::Permission, "Permission", field("id", &orv::rbac::Permission::id),
           field("key", &orv::rbac::Permission::key), field("title", &orv::rbac::Permission::title));
ORV_RECORD(orv::rbac::RolePermissionInput, "RolePermissionInput",
           field("role_id", &orv::rbac::RolePermissionInput::role_id),
           field("permission_ids", &orv::rbac::RolePermissionInput::permission_ids));
