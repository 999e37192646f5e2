// The administrator account, sign-in and sign-out, the session's description,
// the first administrator and the default-password check.
#include "commands/auth/auth.h"

#include "access_control/access.h"
#include "commands/auth/auth_internal.h"
#include "commands/auth/password.h"
#include "commands/settings/settings.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::auth {

using namespace detail;

// Can be run again and again: OR IGNORE skips grants already present, and a permission added later
// reaches role 1 on the next run. Role id 1 is fixed in both statements.
Result<void> ensure_admin_grants(db::Connection& db) {
  return catch_text([&] {
    db.run(
        "INSERT OR IGNORE INTO user_roles (user_id, role_id) "
        "SELECT u.id, 1 FROM users u WHERE lower(trim(u.username)) = 'admin'");
    db.run("INSERT OR IGNORE INTO role_permissions (role_id, permission_id) SELECT 1, p.id FROM permissions p");
    return ok();
  });
}

// A missing account, an id that is not an integer and a failed read all end in the same error. If
// several names match, such as "admin" and " Admin ", which one is returned is not fixed.
Result<std::int64_t> find_admin_user_id(db::Connection& db) {
  try {
    auto st = db.prepare("SELECT id FROM users WHERE lower(trim(username)) = 'admin' LIMIT 1");
    if (st.step() && is_integer(st, 0)) return st.i64(0);
  } catch (const std::exception&) {
  }
  return err(texts::no_admin_account);
}

// The grants run first so that the reads below already see them. With nobody signed in the result
// has no user and no permissions, and that is not an error.
Result<SessionInfo> get_session_info(db::Connection& db) {
  std::move(ensure_admin_grants(db)).take();
  SessionInfo info;
  auto current = session::current_session_user();
  if (!current) return info;

  User u;
  {
    auto st = db.prepare("SELECT id, username, full_name, is_active FROM users WHERE id = ?1");
    st.bind(1, *current);
    // A session that points to a deleted user is an error, unlike having no session at all.
    if (!st.step()) return err(texts::no_rows);
    // SQLite columns can hold values of other types than declared, so each one is checked before
    // it is read, and the first mismatch fails the call.
    if (!is_integer(st, 0)) return err(column_error(st, 0));
    if (!is_text(st, 1)) return err(column_error(st, 1));
    if (!is_text_or_null(st, 2)) return err(column_error(st, 2));
    if (!is_i32(st, 3)) return err(column_error(st, 3));
    u.id = st.i64(0);
    u.username = st.text(1);
    u.full_name = st.opt_text(2);
    // Only 1 means active. An inactive user is still described here; the refusal belongs to the
    // sign-in.
    u.is_active = st.i64(3) == 1;
  }
  bool admin = false;
  {
    auto st =
        db.prepare("SELECT r.id, r.name FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE ur.user_id = ?1");
    st.bind(1, *current);
    while (st.step()) {
      // An odd role row is skipped instead of failing the session. Both lists grow together, which
      // keeps their order the same.
      if (!is_integer(st, 0) || !is_text(st, 1)) continue;
      u.role_ids.push_back(st.i64(0));
      u.roles.push_back(st.text(1));
      // Decided by the role's name, not by id 1 or the username.
      if (u.roles.back() == "admin") admin = true;
    }
  }
  {
    // An administrator gets every key directly, without going through role_permissions. For others
    // DISTINCT removes keys that two of their roles share.
    auto st = admin ? db.prepare("SELECT key FROM permissions ORDER BY key")
                    : db.prepare(
                          "SELECT DISTINCT p.key FROM user_roles ur "
                          "JOIN role_permissions rp ON rp.role_id = ur.role_id "
                          "JOIN permissions p ON p.id = rp.permission_id WHERE ur.user_id = ?1 ORDER BY p.key");
    // The administrator's query has no parameter to bind.
    if (!admin) st.bind(1, *current);
    while (st.step())
      if (is_text(st, 0)) info.permissions.push_back(st.text(0));
  }
  info.user = std::move(u);
  return info;
}

namespace {

// The account a sign-in names, as the users table holds it now.
LoginCheck read_stored_login(db::Connection& db, const std::string& username) {
  LoginCheck out;
  try {
    // Exact and case-sensitive: the column has no collation of its own.
    auto st = db.prepare("SELECT id, username, full_name, password_hash, is_active FROM users WHERE username = ?1");
    // The typed name is trimmed but its case is kept: " cashier " finds "cashier", "Cashier" does
    // not.
    st.bind(1, std::string(text::trim(username)));
    // A row with a column of the wrong type leaves the result empty, as if the account did not
    // exist.
    if (st.step() && is_integer(st, 0) && is_text(st, 1) && is_text_or_null(st, 2) && is_text(st, 3) && is_i32(st, 4)) {
      out.id = st.i64(0);
      out.stored_hash = st.text(3);
      out.active = st.i64(4) == 1;
    }
  } catch (const std::exception&) {
    // Drops fields that were filled before the failure.
    out = LoginCheck{};
  }
  return out;
}

// The verdict is left out, since a fresh read has none yet. The stored hash shows a changed
// password and the id an account created anew under the same name.
bool same_account(const LoginCheck& a, const LoginCheck& b) {
  return a.id == b.id && a.stored_hash == b.stored_hash && a.active == b.active;
}

// The verdict on a password for the account as read. Neither the time of the
// answer nor its text may tell a stranger which names exist or which account
// is switched off: an unknown name costs one verification too, and
// "inactive" is said only after the password held.
Result<void> verdict(const LoginCheck& stored, const std::string& password) {
  // Covers an unknown name, an unusable row and a failed read. The result of the dummy
  // verification is discarded, so even a match is refused.
  if (!stored.stored_hash) {
    (void)verify_password(password, dummy_password_hash());
    return err(texts::wrong_credentials);
  }
  auto matches = verify_password(password, *stored.stored_hash);
  if (!matches) return err(matches.error());
  if (!*matches) return err(texts::wrong_credentials);
  if (!stored.active) return err(texts::inactive_user);
  return ok();
}

}  // namespace

// The guard lives only inside the lambda, so the database lock is released before the slow
// verification starts.
LoginCheck check_login(App& app, const LoginInput& input) {
  LoginCheck out = [&] {
    auto g = app.db->lock();
    return read_stored_login(g.conn(), input.username);
  }();
  out.verdict = verdict(out, input.password);
  return out;
}

// One lock spans the second read, setting the current user and describing the session. The
// password is verified under it only when the account has changed.
Result<SessionInfo> finish_login(App& app, const LoginInput& input, const LoginCheck& checked) {
  auto g = app.db->lock();
  db::Connection& db = g.conn();
  std::move(ensure_admin_grants(db)).take();
  LoginCheck now = read_stored_login(db, input.username);
  // Changed since it was checked (a new password, switched on or off): the
  // verdict is taken again on the row as it is.
  Result<void> v = same_account(checked, now) ? checked.verdict : verdict(now, input.password);
  if (!v) return err(v.error());
  session::set_current_session_user(now.id);
  return get_session_info(db);
}

Result<SessionInfo> login(App& app, const LoginInput& input) {
  LoginCheck checked = check_login(app, input);
  return finish_login(app, input, checked);
}

Result<void> logout(App&) {
  session::set_current_session_user(std::nullopt);
  return ok();
}

// The scope must exist before login runs, because login sets the current user. The reply is
// complete before the scope ends.
Result<SessionInfo> run_login_in_session_scope(App& app, const LoginInput& input) {
  session::RequestUserScope scope(std::nullopt);
  return catch_text([&] { return login(app, input); });
}

Result<SessionInfo> run_login_in_session_scope(App& app, const LoginInput& input, const LoginCheck& checked) {
  session::RequestUserScope scope(std::nullopt);
  return catch_text([&] { return finish_login(app, input, checked); });
}

json session_info_to_value(const SessionInfo& info) { return rec::to_sorted(rec::to_ojson(info)); }

// Does nothing and reports success as soon as any user exists, whatever its name, so the password
// is then ignored.
Result<void> bootstrap_admin(db::Connection& db, const std::string& password) {
  if (db.one_i64("SELECT COUNT(*) FROM users").value_or(0) >= 1) return ok();
  // Hashed before the transaction opens, so a hashing error leaves nothing to undo.
  auto hash = hash_password(password);
  if (!hash) return err(hash.error());
  // The user and its role are committed together. A user stored alone would make the next run stop
  // at the count above.
  db::Tx tx(db);
  auto id = db.insert("INSERT INTO users (username, full_name, password_hash, is_active) VALUES ('admin', ?1, ?2, 1)",
                      admin_full_name, *hash);
  db.run("INSERT OR IGNORE INTO user_roles (user_id, role_id) VALUES (?1, 1)", id);
  tx.commit();
  return ok();
}

// False also stands for a missing account, an unreadable hash or a failed verification, so it does
// not prove that the password was changed.
Result<bool> is_admin_password_default(db::Connection& db) {
  std::string stored;
  try {
    auto st = db.prepare("SELECT u.password_hash FROM users u WHERE lower(trim(u.username)) = 'admin' LIMIT 1");
    if (!st.step() || !is_text(st, 0)) return false;
    stored = st.text(0);
  } catch (const std::exception&) {
    return false;
  }
  auto matches = verify_password(settings::default_admin_password(db), stored);
  return matches.ok() && *matches;
}

namespace {
const Registration auth_commands{
    command("login", Runs::task, login, arg<LoginInput>("payload"))
        .not_offered(),  // the server signs in on its own route
    command("logout", Runs::task, logout),
    command("get_session_info", Runs::task, get_session_info),
    command("bootstrap_admin", Runs::task, bootstrap_admin, arg<std::string>("password")),
    command("is_admin_password_default", Runs::task, is_admin_password_default),
};
}  // namespace

}  // namespace orv::auth
