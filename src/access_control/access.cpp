#include "access_control/access.h"

namespace orv::access {

namespace texts {
const char* const sign_in_first = "لطفاً ابتدا وارد شوید";
const char* const admin_only = "این عملیات فقط برای مدیر سیستم مجاز است";
const char* const access_denied = "دسترسی لازم برای این عملیات را ندارید";
}  // namespace texts

static bool is_admin_user(db::Connection& db, std::int64_t user) {
  auto n = db.one_i64(
      "SELECT COUNT(*) FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE ur.user_id = ?1 AND r.name = "
      "'admin'",
      user);
  return n.value_or(0) > 0;
}

Result<void> check_command_permission(db::Connection& db, std::optional<std::int64_t> user,
                                      std::string_view command) {
  auto req = required_permissions(command);
  if (req.kind == Requirement::Kind::none) return ok();
  if (!user) return err(texts::sign_in_first);
  if (is_admin_user(db, *user)) return ok();
  if (req.kind == Requirement::Kind::admin_only) return err(texts::admin_only);
  auto st = db.prepare(
      "SELECT p.key FROM permissions p JOIN role_permissions rp ON rp.permission_id = p.id JOIN user_roles ur ON "
      "ur.role_id = rp.role_id WHERE ur.user_id = ?1");
  st.bind(1, *user);
  try {
    while (st.step()) {
      if (sqlite3_column_type(st.raw(), 0) != SQLITE_TEXT) continue;
      std::string key = st.text(0);
      for (auto k : req.keys)
        if (k == key) return ok();
    }
  } catch (const Failure&) {
    // A failure while reading the rows ends the reading as if no rows were left.
  }
  return err(texts::access_denied);
}

}  // namespace orv::access
