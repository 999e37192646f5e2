#pragma once
// Which commands need which permission keys, and the decisions for one user.
// Every answer is read from the database at the moment of the check, so a
// change of a user's roles or a role's grants counts from the next command.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "db/db_state.h"

namespace orv::access {

namespace texts {
inline constexpr std::string_view sign_in_first = "لطفاً ابتدا وارد شوید";
inline constexpr std::string_view admin_only = "این عملیات فقط برای مدیر سیستم مجاز است";
inline constexpr std::string_view access_denied = "دسترسی لازم برای این عملیات را ندارید";
inline constexpr std::string_view no_users_manage = "دسترسی مدیریت کاربران ندارید";
inline constexpr std::string_view authentication_required = "Authentication required";
}  // namespace texts

// What a listed command demands: the administrator, or any one of the keys.
// The keys point into the fixed table; copying a Requirement allocates nothing.
struct Requirement {
  enum class Kind { none, any_of, admin_only } kind = Kind::none;
  std::span<const std::string_view> keys;
};

// Names are compared byte for byte; a name the table does not list needs nothing.
Requirement required_permissions(std::string_view command);
// Every listed command name (for checks of the table itself).
std::vector<std::string_view> listed_commands();

// A screen of the page and who may open it; a requirement of none opens it to
// every signed-in user. These are the page's route guards, and a read command
// requires any key of the screens that show its data.
struct Screen {
  std::string_view name;  // snake_case: "document_detail"
  Requirement requirement;
};
std::span<const Screen> screens();
inline constexpr std::string_view settings_screen = "settings";
// The screens a read command serves (none for every other command).
std::vector<std::string_view> screens_of(std::string_view command);
// The read whose data the calendar's money events of this kind show (empty
// for a kind the table does not name).
std::string_view read_of_event_kind(std::string_view kind);
// Commands that any caller may run on purpose, signed in or not.
std::span<const std::string_view> open_commands();
// Whether the table decides on the command: listed, or open on purpose. A
// command of the program without a decision is a fault of the table.
bool has_access_decision(std::string_view command);
// Faults of the table itself (a name in two rows, a read shown on no screen);
// empty when it is sound.
std::vector<std::string> access_table_problems();

// Whether the user holds a role named exactly "admin".
Result<bool> is_admin_user(db::Connection& db, std::int64_t user);

// Allowed, or the Persian refusal for this user (none = nobody signed in).
Result<void> check_command_permission(db::Connection& db, std::optional<std::int64_t> user, std::string_view command);
// Whether the user may open the screen (an unknown screen opens for nobody but
// the administrator); a failed check reads as no.
bool may_open_screen(db::Connection& db, std::optional<std::int64_t> user, std::string_view screen);

// Whether the user may see the calendar's money events of this kind: the
// user may run their read. A kind the table does not name is for the
// administrator only; a failed check reads as no.
bool may_see_event_kind(db::Connection& db, std::optional<std::int64_t> user, std::string_view kind);

// Checks that command bodies make for the current user.
Result<void> require_admin(db::Connection& db);
Result<void> require_users_manage(db::Connection& db);
// The user exists and its is_active is exactly 1; else "Authentication required".
Result<void> require_active_user(db::Connection& db, std::int64_t user);

std::string access_denied_error();

// The page's gate: the desktop's signed-in user against the command, on a
// connection whose lock the caller holds.
Result<void> authorize_local_command(db::Connection& db, std::string_view command);

// The network server's gate for one remote command of a session's user.
struct RemoteAuthorization {
  enum class Kind {
    authorised,
    unauthenticated,  // 401: the user is gone or inactive; drop the session
    forbidden,        // 403: the permission check refused
    failed,           // the check itself could not run
  } kind = Kind::authorised;
  std::string text;
  bool ok() const { return kind == Kind::authorised; }
  // 401 or 403 for the refusals, 500 for a failed check, 200 when authorised.
  int status() const;
};
RemoteAuthorization authorize_remote_command(db::DbState* state, std::int64_t user, std::string_view command);

}  // namespace orv::access
