// User accounts and the user activity report.
#include <algorithm>

#include "access_control/access.h"
#include "commands/auth/auth.h"
#include "commands/auth/auth_internal.h"
#include "commands/auth/password.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::auth {

using namespace detail;

namespace {

// Every account command starts here: the caller must manage users.
void common_start(db::Connection& db, bool grants) {
  // The permission check comes before the grants are touched. This function returns nothing, so a
  // refusal has to leave through take() and callers have no result to test.
  std::move(access::require_users_manage(db)).take();
  if (grants) std::move(ensure_admin_grants(db)).take();
}

// Whether another account already has this name, compared the way the
// database trims and folds it (spaces at the ends, ASCII letter case).
bool name_taken(db::Connection& db, const std::string& name, std::optional<std::int64_t> except) {
  // The parameters are bound by number, so ?1 is the name even where ?2 stands earlier in the
  // text. An update passes its own id as the exception, so an account that keeps its name does not
  // clash with itself.
  auto n = except ? db.one_i64("SELECT COUNT(*) FROM users WHERE id != ?2 AND lower(trim(username)) = lower(trim(?1))",
                               name, *except)
                  : db.one_i64("SELECT COUNT(*) FROM users WHERE lower(trim(username)) = lower(trim(?1))", name);
  return n.value_or(0) >= 1;
}

}  // namespace

Result<std::vector<User>> get_users(db::Connection& db) {
  common_start(db, true);
  std::vector<User> users;
  {
    auto st = db.prepare("SELECT id, username, full_name, is_active FROM users ORDER BY id");
    while (st.step()) {
      // SQLite can hold a value of another type than the column declares. Such a row is left out,
      // so that one damaged account does not hide the rest. A NULL full name is accepted.
      if (!is_integer(st, 0) || !is_text(st, 1) || !is_text_or_null(st, 2) || !is_i32(st, 3)) continue;
      User u;
      u.id = st.i64(0);
      u.username = st.text(1);
      u.full_name = st.opt_text(2);
      // Exactly 1 counts as active: a stored 2 passes the 32-bit check and is still shown as
      // inactive.
      u.is_active = st.i64(3) == 1;
      users.push_back(std::move(u));
    }
  }
  for (auto& u : users) {
    // Runs once for each user, after the first statement is closed. The join drops links whose
    // role no longer exists, and both lists are filled in step, so role_ids[i] belongs to
    // roles[i].
    auto st =
        db.prepare("SELECT r.id, r.name FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE ur.user_id = ?1");
    st.bind(1, u.id);
    while (st.step()) {
      if (!is_integer(st, 0) || !is_text(st, 1)) continue;
      u.role_ids.push_back(st.i64(0));
      u.roles.push_back(st.text(1));
    }
  }
  return users;
}

Result<std::int64_t> create_user(db::Connection& db, const UserInput& input) {
  common_start(db, true);
  std::string name(text::trim(input.username));
  if (name_taken(db, name, std::nullopt)) return err(texts::username_taken);
  // Must come before the query below, which reads role_ids[0].
  if (input.role_ids.size() != 1) return err(texts::exactly_one_role);
  // The count is 0 both for an id that does not exist and for the role named admin, so the two
  // cases share one refusal.
  if (db.one_i64("SELECT COUNT(*) FROM roles WHERE id = ?1 AND name != 'admin'", input.role_ids[0]).value_or(0) == 0)
    return err(texts::no_admin_role_for_new_user);
  // Hashing is slow by design, so it is done before the transaction opens, and a failure leaves
  // nothing to undo.
  auto hash = hash_password(input.password);
  if (!hash) return err(hash.error());

  db::Tx tx(db);
  auto id = db.insert("INSERT INTO users (username, full_name, password_hash, is_active) VALUES (?1, ?2, ?3, 1)", name,
                      input.full_name, *hash);
  // Written in the same transaction as the account, so no account is left without its role.
  db.run("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", id, input.role_ids[0]);
  tx.commit();
  return id;
}

Result<void> update_user(db::Connection& db, const UpdateUserInput& input) {
  common_start(db, true);
  bool target_is_admin = std::move(access::is_admin_user(db, input.id)).take();
  auto current = session::current_session_user();

  // An administrator account keeps role 1 alone, stays active and keeps its name.
  if (target_is_admin) {
    // The length is tested as well as the value, so a list that repeats role 1 is refused too.
    if (input.role_ids.size() != 1 || input.role_ids[0] != 1) return err(texts::admin_only_admin_role);
    if (!input.is_active) return err(texts::admin_cannot_be_deactivated);
    auto stored = db.one_text("SELECT username FROM users WHERE id = ?1", input.id);
    // The name is compared as sent, without trimming: "admin " does not match a stored "admin". An
    // account that cannot be found gets the same refusal.
    if (!stored || *stored != input.username) return err(texts::admin_username_fixed);
  }
  // Administrators were already stopped above, so this protects other managers from locking
  // themselves out.
  if (current && *current == input.id && !input.is_active) return err(texts::cannot_deactivate_self);
  if (input.role_ids.empty()) return err(texts::at_least_one_role);
  // With nobody signed in, the question is asked for id 0.
  bool caller_is_admin = std::move(access::is_admin_user(db, current.value_or(0))).take();
  // Keeps a manager who is no administrator from handing out role 1, to themselves or to others.
  if (!caller_is_admin && std::find(input.role_ids.begin(), input.role_ids.end(), 1) != input.role_ids.end())
    return err(texts::only_admin_grants_admin);

  // An UPDATE that matches no row is no error in SQL, so a missing account has to be found here.
  if (!db.exists("SELECT 1 FROM users WHERE id = ?1", input.id)) return err(texts::user_not_found);
  // Every role is checked before the old links are deleted, and the message names the first
  // unknown id.
  for (auto role : input.role_ids)
    if (!db.exists("SELECT 1 FROM roles WHERE id = ?1", role))
      return err(std::string(texts::unknown_role) + std::to_string(role));
  std::string name(text::trim(input.username));
  if (name_taken(db, name, input.id)) return err(texts::username_taken);

  std::optional<std::string> new_hash;
  // A missing or empty password means that the current one stays. Then new_hash stays empty, and a
  // change of name or roles alone does not end the account's sessions.
  if (input.password && !input.password->empty()) {
    auto hash = hash_password(*input.password);
    if (!hash) return err(hash.error());
    new_hash = std::move(hash).value();
  }

  // The account, its password and its roles change together or not at all.
  db::Tx tx(db);
  db.run("UPDATE users SET username = ?1, full_name = ?2, is_active = ?3 WHERE id = ?4", name, input.full_name,
         static_cast<std::int64_t>(input.is_active ? 1 : 0), input.id);
  if (new_hash) db.run("UPDATE users SET password_hash = ?1 WHERE id = ?2", *new_hash, input.id);
  // The links are replaced as a whole: going from roles 2 and 3 to role 3 deletes both rows and
  // inserts one.
  db.run("DELETE FROM user_roles WHERE user_id = ?1", input.id);
  for (auto role : input.role_ids) db.run("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", input.id, role);
  tx.commit();
  // Sign-ins made with the old password, or by an account now switched off, end.
  if (new_hash || !input.is_active) session::access_ended(input.id);
  return ok();
}

Result<void> delete_user(db::Connection& db, std::int64_t user_id) {
  common_start(db, false);
  auto current = session::current_session_user();
  // Without a known caller the next test could not tell whether someone is deleting their own
  // account.
  if (!current) return err(access::texts::sign_in_first);
  if (*current == user_id) return err(texts::cannot_delete_self);
  if (std::move(access::is_admin_user(db, user_id)).take()) return err(texts::admin_cannot_be_deleted);
  // The foreign keys take the account's role links and recovery codes with it.
  db.run("DELETE FROM users WHERE id = ?1", user_id);
  // Its sessions end too: a later account could be given the same id.
  session::access_ended(user_id);
  return ok();
}

namespace {

// One number of the report; a query that fails or gives no integer counts 0.
std::int64_t report_value(db::Connection& db, std::string_view sql, std::int64_t user) {
  // Each figure is guarded on its own, so a query that throws, for example because a sum
  // overflows, costs one zero and not the whole report.
  try {
    auto st = db.prepare(sql);
    st.bind(1, user);
    if (st.step() && is_integer(st, 0)) return st.i64(0);
  } catch (const std::exception&) {
  }
  return 0;
}

// NULL, empty and blank kinds all count as 'invoice': TRIM turns "  " into '', NULLIF turns that
// into NULL, and COALESCE supplies the word. It is a macro so that it joins the neighbouring
// string literals at compile time.
#define ORV_KIND "COALESCE(NULLIF(TRIM(invoice_kind), ''), 'invoice')"
constexpr std::string_view q_invoice_count =
    "SELECT COUNT(*) FROM documents WHERE created_by = ?1 AND " ORV_KIND " != 'proforma'";
// SUM over no rows is NULL, so COALESCE makes it 0.
constexpr std::string_view q_invoice_total =
    "SELECT COALESCE(SUM(payable_amount), 0) FROM documents WHERE created_by = ?1 AND " ORV_KIND " != 'proforma'";
constexpr std::string_view q_product_count = "SELECT COUNT(*) FROM products WHERE created_by = ?1";
constexpr std::string_view q_contact_count = "SELECT COUNT(*) FROM contacts WHERE created_by = ?1";
// date('now') is in UTC and has no time part. On 31 March the limit is 1 March, and that whole day
// is included.
constexpr std::string_view q_recent_count = "SELECT COUNT(*) FROM documents WHERE created_by = ?1 AND " ORV_KIND
                                            " != 'proforma' AND created_at >= date('now', '-30 days')";
constexpr std::string_view q_recent_total =
    "SELECT COALESCE(SUM(payable_amount), 0) FROM documents WHERE created_by = ?1 AND " ORV_KIND
    " != 'proforma' AND created_at >= date('now', '-30 days')";
constexpr std::string_view q_proforma_count =
    "SELECT COUNT(*) FROM documents WHERE created_by = ?1 AND " ORV_KIND " = 'proforma'";
// No stored link is used. A proforma counts as converted when the same contact has another kind of
// document of the same or a later date, whoever created it. One invoice on the 10th therefore
// counts proformas of the 3rd and the 8th. The kind expression is written out because its column
// needs the p. and s. prefixes.
constexpr std::string_view q_converted_count =
    "SELECT COUNT(*) FROM documents p WHERE p.created_by = ?1 "
    "AND COALESCE(NULLIF(TRIM(p.invoice_kind), ''), 'invoice') = 'proforma' "
    "AND EXISTS (SELECT 1 FROM documents s WHERE s.contact_id = p.contact_id "
    "AND COALESCE(NULLIF(TRIM(s.invoice_kind), ''), 'invoice') != 'proforma' AND s.date >= p.date)";
#undef ORV_KIND

}  // namespace

Result<std::vector<UserActivity>> get_activity_report(db::Connection& db) {
  common_start(db, false);
  // Keeps the account id beside the line for the queries below; only the line goes into the
  // answer.
  struct Row {
    std::int64_t id;
    UserActivity line;
  };
  std::vector<Row> rows;
  {
    auto st = db.prepare("SELECT id, username, full_name FROM users ORDER BY id");
    while (st.step()) {
      if (!is_integer(st, 0) || !is_text(st, 1) || !is_text_or_null(st, 2)) continue;
      Row r;
      r.id = st.i64(0);
      r.line.username = st.text(1);
      r.line.full_name = st.opt_text(2);
      rows.push_back(std::move(r));
    }
  }
  std::vector<UserActivity> out;
  out.reserve(rows.size());
  for (auto& r : rows) {
    UserActivity& a = r.line;
    a.invoice_count = report_value(db, q_invoice_count, r.id);
    a.invoice_total = report_value(db, q_invoice_total, r.id);
    a.product_count = report_value(db, q_product_count, r.id);
    a.contact_count = report_value(db, q_contact_count, r.id);
    a.recent_invoice_count = report_value(db, q_recent_count, r.id);
    a.recent_invoice_total = report_value(db, q_recent_total, r.id);
    a.proforma_count = report_value(db, q_proforma_count, r.id);
    a.converted_count = report_value(db, q_converted_count, r.id);
    // The line is moved out last, after every figure has been written through the reference.
    out.push_back(std::move(a));
  }
  return out;
}

namespace {
// Nothing refers to this object by name: its construction at program start is what it is for.
const Registration auth_users_commands{
    command("get_users", Runs::task, get_users),
    command("create_user", Runs::task, create_user, arg<UserInput>("payload")),
    command("update_user", Runs::task, update_user, arg<UpdateUserInput>("payload")),
    command("delete_user", Runs::task, delete_user, arg<std::int64_t>("userId")),
    command("get_activity_report", Runs::task, get_activity_report),
};
}  // namespace

}  // namespace orv::auth
