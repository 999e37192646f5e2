/*
 * Answers whether a user may run a command, open a screen or see a kind of event, by matching the
 * permission table's requirement against the user's roles in the database. Those questions all
 * meet in check_requirement; the require_ functions are narrower checks on a given connection. The
 * remote gate takes the database lock itself, while the other functions work on the connection
 * they are handed.
 */
#include "access_control/access.h"

#include "db/db_state.h"
#include "local_session/current_user.h"

namespace orv::access {

namespace {

// Counts role and grant pairs, so two roles that both grant the key give 2; callers only compare
// with zero.
Result<std::int64_t> users_manage_grants(db::Connection& db, std::int64_t user) {
  return catch_text([&]() -> Result<std::int64_t> {
    return db
        .one_i64(
            "SELECT COUNT(*) FROM user_roles ur JOIN role_permissions rp ON rp.role_id = ur.role_id "
            "JOIN permissions p ON p.id = rp.permission_id WHERE ur.user_id = ?1 AND p.key = 'users.manage'",
            user)
        .value_or(0);
  });
}

}  // namespace

// Goes by the role's name, not its grants, so an administrator passes even when the role has no
// permission rows.
Result<bool> is_admin_user(db::Connection& db, std::int64_t user) {
  return catch_text([&]() -> Result<bool> {
    auto n = db.one_i64(
        "SELECT COUNT(*) FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
        "WHERE ur.user_id = ?1 AND r.name = 'admin'",
        user);
    return n.value_or(0) > 0;
  });
}

std::string access_denied_error() { return std::string(texts::access_denied); }

namespace {

// The order matters: a requirement of none passes before the sign-in test, and the administrator
// passes before any key is read. For "delete_document", a user holding only invoices.edit finds no
// match for invoices.delete and is refused.
Result<void> check_requirement(db::Connection& db, std::optional<std::int64_t> user, const Requirement& req) {
  if (req.kind == Requirement::Kind::none) return ok();
  if (!user) return err(texts::sign_in_first);
  auto admin = is_admin_user(db, *user);
  if (!admin) return err(admin.error());
  if (*admin) return ok();
  if (req.kind == Requirement::Kind::admin_only) return err(texts::admin_only);

  // Held in an optional so that preparing and reading can fail differently: a failed prepare
  // returns its own text, a Failure while reading ends in the ordinary refusal.
  std::optional<db::Stmt> st;
  try {
    st.emplace(
        db.prepare("SELECT p.key FROM permissions p JOIN role_permissions rp ON rp.permission_id = p.id "
                   "JOIN user_roles ur ON ur.role_id = rp.role_id WHERE ur.user_id = ?1"));
    st->bind(1, *user);
  } catch (const std::exception& e) {
    return err(e.what());
  }
  try {
    while (st->step()) {
      if (st->type(0) != SQLITE_TEXT) continue;
      std::string key = st->text(0);
      for (auto k : req.keys)
        if (k == key) return ok();
    }
  } catch (const Failure&) {
    // A failure while reading the rows ends the reading as if no rows were left.
  }
  // Reached when no key matched or the reading broke off, so an incomplete read never grants
  // access.
  return err(access_denied_error());
}

}  // namespace

Result<void> check_command_permission(db::Connection& db, std::optional<std::int64_t> user, std::string_view command) {
  return check_requirement(db, user, required_permissions(command));
}

bool may_open_screen(db::Connection& db, std::optional<std::int64_t> user, std::string_view screen) {
  // Starts at the strictest requirement, which stays in force when no screen has this name.
  Requirement req{Requirement::Kind::admin_only, {}};
  for (const auto& s : screens())
    if (s.name == screen) req = s.requirement;
  // check_requirement would let a caller who is not signed in pass a requirement of none, so
  // screens such as "dashboard" are decided here.
  if (req.kind == Requirement::Kind::none) return user.has_value();
  return catch_text([&] { return check_requirement(db, user, req); }).ok();
}

bool may_see_event_kind(db::Connection& db, std::optional<std::int64_t> user, std::string_view kind) {
  auto read = read_of_event_kind(kind);
  // An empty read must not reach required_permissions: an unlisted name needs nothing there, which
  // would open an unknown kind to everyone.
  Requirement req = read.empty() ? Requirement{Requirement::Kind::admin_only, {}} : required_permissions(read);
  return catch_text([&] { return check_requirement(db, user, req); }).ok();
}

Result<void> require_admin(db::Connection& db) {
  auto user = session::current_session_user();
  if (!user) return err(texts::sign_in_first);
  auto admin = is_admin_user(db, *user);
  if (!admin) return err(admin.error());
  if (*admin) return ok();
  return err(texts::admin_only);
}

Result<void> require_users_manage(db::Connection& db) {
  auto user = session::current_session_user();
  if (!user) return err(texts::sign_in_first);
  auto admin = is_admin_user(db, *user);
  if (!admin) return err(admin.error());
  if (*admin) return ok();
  // Reached only by users without the admin role, who need the users.manage key from one of their
  // roles.
  auto grants = users_manage_grants(db, *user);
  if (!grants) return err(grants.error());
  if (*grants == 0) return err(texts::no_users_manage);
  return ok();
}

Result<void> require_active_user(db::Connection& db, std::int64_t user) {
  try {
    auto st = db.prepare("SELECT is_active FROM users WHERE id = ?1");
    st.bind(1, user);
    // The type is tested as well as the value, because SQLite would convert a stored text '1' to
    // the integer 1.
    if (st.step() && st.type(0) == SQLITE_INTEGER && st.i64(0) == 1) return ok();
  } catch (const std::exception&) {
    // Any failure reads as "not an active user".
  }
  return err(texts::authentication_required);
}

Result<void> authorize_local_command(db::Connection& db, std::string_view command) {
  return check_command_permission(db, session::current_session_user(), command);
}

int RemoteAuthorization::status() const {
  switch (kind) {
    case Kind::authorised:
      return 200;
    case Kind::unauthenticated:
      return 401;
    case Kind::forbidden:
      return 403;
    case Kind::failed:
      break;
  }
  return 500;
}

RemoteAuthorization authorize_remote_command(db::DbState* state, std::int64_t user, std::string_view command) {
  using K = RemoteAuthorization::Kind;
  if (!state) return {K::failed, "database is not open"};
  auto g = state->lock();
  // Comes first because a command that needs nothing would pass the permission check even for a
  // deleted or inactive user.
  if (auto active = require_active_user(g.conn(), user); !active) return {K::unauthenticated, active.error()};
  if (auto allowed = check_command_permission(g.conn(), user, command); !allowed)
    return {K::forbidden, allowed.error()};
  return {K::authorised, {}};
}

}  // namespace orv::access
