#pragma once
// User accounts, sign-in and sign-out, the session's description, the
// administrator account with its bootstrap and recovery codes, and the user
// activity report. The bodies serve the page's commands and the network
// server alike; the current user is whichever applies to the call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "table/app.h"

namespace orv::auth {

struct User {
  std::int64_t id = 0;
  std::string username;
  std::optional<std::string> full_name;
  bool is_active = false;
  std::vector<std::string> roles;
  std::vector<std::int64_t> role_ids;  // same order as roles
};

struct SessionInfo {
  std::optional<User> user;              // none when nobody is signed in
  std::vector<std::string> permissions;  // sorted by key
};

struct LoginInput {
  std::string username;
  std::string password;
};

struct UserInput {
  std::string username;
  std::optional<std::string> full_name;
  std::string password;
  std::vector<std::int64_t> role_ids;
};

struct UpdateUserInput {
  std::int64_t id = 0;
  std::string username;
  std::optional<std::string> full_name;
  bool is_active = false;
  std::vector<std::int64_t> role_ids;
  std::optional<std::string> password;  // none or empty: keep the stored one
};

struct RecoveryCodesInfo {
  std::int64_t unused_count = 0;
  bool has_codes = false;
};

struct ResetAdminWithRecoveryCodeInput {
  std::string recovery_code;
  std::string new_password;
};

struct UserActivity {
  std::string username;
  std::optional<std::string> full_name;
  std::int64_t invoice_count = 0;
  std::int64_t invoice_total = 0;
  std::int64_t product_count = 0;
  std::int64_t contact_count = 0;
  std::int64_t recent_invoice_count = 0;
  std::int64_t recent_invoice_total = 0;
  std::int64_t proforma_count = 0;
  std::int64_t converted_count = 0;
};

namespace texts {
inline constexpr std::string_view wrong_credentials = "نام کاربری یا رمز عبور نادرست است";
inline constexpr std::string_view inactive_user = "کاربر غیرفعال است";
inline constexpr std::string_view no_admin_account = "کاربر مدیر (admin) یافت نشد";
inline constexpr std::string_view username_taken = "این نام کاربری قبلاً ثبت شده است";
inline constexpr std::string_view exactly_one_role = "دقیقاً یک نقش باید انتخاب شود";
inline constexpr std::string_view no_admin_role_for_new_user = "نمیتوان نقش مدیر را به کاربر جدید اختصاص داد";
inline constexpr std::string_view admin_only_admin_role = "کاربر مدیر فقط باید نقش مدیر داشته باشد";
inline constexpr std::string_view admin_cannot_be_deactivated = "کاربر مدیر را نمیتوان غیرفعال کرد";
inline constexpr std::string_view admin_username_fixed = "نام کاربری مدیر قابل تغییر نیست";
inline constexpr std::string_view cannot_deactivate_self = "نمیتوانید خودتان را غیرفعال کنید";
inline constexpr std::string_view at_least_one_role = "حداقل یک نقش باید انتخاب شود";
inline constexpr std::string_view user_not_found = "کاربر یافت نشد";
// Followed by the id.
inline constexpr std::string_view unknown_role = "نقش یافت نشد: شناسه ";
inline constexpr std::string_view unknown_permission = "دسترسی یافت نشد: شناسه ";
inline constexpr std::string_view only_admin_grants_admin = "فقط مدیر میتواند نقش مدیر اختصاص دهد";
inline constexpr std::string_view cannot_delete_self = "نمیتوانید خودتان را حذف کنید";
inline constexpr std::string_view admin_cannot_be_deleted = "کاربر مدیر قابل حذف نیست";
inline constexpr std::string_view only_admin_issues_codes = "فقط مدیر میتواند کد بازیابی صادر کند";
inline constexpr std::string_view password_too_short = "رمز عبور باید حداقل ۴ کاراکتر باشد";
inline constexpr std::string_view malformed_code = "کد بازیابی نامعتبر است";
inline constexpr std::string_view wrong_or_used_code = "کد بازیابی نامعتبر یا قبلاً استفاده شده است";
inline constexpr std::string_view no_rows = "Query returned no rows";
}  // namespace texts

// ---- the administrator account -------------------------------------------

// Gives every account named "admin" (trimmed, ASCII lower-cased) role 1, and
// role 1 every permission that exists. Run by the account commands first.
Result<void> ensure_admin_grants(db::Connection& db);
// The administrator account's id, or "کاربر مدیر (admin) یافت نشد".
Result<std::int64_t> find_admin_user_id(db::Connection& db);

// ---- users ---------------------------------------------------------------

Result<std::vector<User>> get_users(db::Connection& db);
Result<std::int64_t> create_user(db::Connection& db, const UserInput& input);
Result<void> update_user(db::Connection& db, const UpdateUserInput& input);
Result<void> delete_user(db::Connection& db, std::int64_t user_id);

// ---- sign-in and the session ----------------------------------------------

// Signs the current user in (the desktop's, or inside a request scope the
// request's) and describes the session.
Result<SessionInfo> login(App& app, const LoginInput& input);

// The same sign-in in two steps, so that verifying the password, its slow
// part, holds no lock of the caller's: check_login reads the account and
// verifies the password; finish_login, under whatever lock the caller takes
// for it, reads the account again and signs in on the verdict already found,
// or on a new one when the account changed in between.
struct LoginCheck {
  std::int64_t id = 0;
  std::optional<std::string> stored_hash;  // none: no such account
  bool active = false;
  Result<void> verdict;  // ok, or the refusal's text
};
LoginCheck check_login(App& app, const LoginInput& input);
Result<SessionInfo> finish_login(App& app, const LoginInput& input, const LoginCheck& checked);
// Clears the current user; never fails.
Result<void> logout(App& app);
Result<SessionInfo> get_session_info(db::Connection& db);

// For the server's sign-in route: the sign-in inside a request scope that
// starts with nobody, so the desktop's user is never touched. The reply's
// user carries the id the server binds its session token to.
Result<SessionInfo> run_login_in_session_scope(App& app, const LoginInput& input);
// Its second step, after check_login.
Result<SessionInfo> run_login_in_session_scope(App& app, const LoginInput& input, const LoginCheck& checked);
// The session record as the server writes it (keys in byte order).
json session_info_to_value(const SessionInfo& info);

// ---- administrator bootstrap, default password, recovery codes ------------

Result<void> bootstrap_admin(db::Connection& db, const std::string& password);
Result<bool> is_admin_password_default(db::Connection& db);

Result<std::vector<std::string>> generate_admin_recovery_codes(db::Connection& db);
Result<RecoveryCodesInfo> get_admin_recovery_codes_info(db::Connection& db);
// Sets a new administrator password with one unused recovery code. Also the
// body of the server's reset route (which adds its own attempt limits).
Result<void> reset_admin_password_with_recovery_code(App& app, const ResetAdminWithRecoveryCodeInput& input);

// Only the ASCII letters and digits, a–z turned into A–Z.
std::string normalize_recovery_code(std::string_view typed);
// Lower-case hexadecimal SHA-256 of the normal form.
std::string recovery_code_hash(std::string_view normal_form);
// Maps random bytes onto the code alphabet, one symbol per byte.
std::string generate_recovery_code(const std::uint8_t* bytes, std::size_t n);

// ---- activity report ----------------------------------------------------

Result<std::vector<UserActivity>> get_activity_report(db::Connection& db);

}  // namespace orv::auth

ORV_RECORD(orv::auth::User, "User", field("id", &orv::auth::User::id), field("username", &orv::auth::User::username),
           field("full_name", &orv::auth::User::full_name), field("is_active", &orv::auth::User::is_active),
           field("roles", &orv::auth::User::roles), field("role_ids", &orv::auth::User::role_ids));
ORV_RECORD(orv::auth::SessionInfo, "SessionInfo", field("user", &orv::auth::SessionInfo::user),
           field("permissions", &orv::auth::SessionInfo::permissions));
ORV_RECORD(orv::auth::LoginInput, "LoginInput", field("username", &orv::auth::LoginInput::username),
           field("password", &orv::auth::LoginInput::password));
ORV_RECORD(orv::auth::UserInput, "UserInput", field("username", &orv::auth::UserInput::username),
           field("full_name", &orv::auth::UserInput::full_name), field("password", &orv::auth::UserInput::password),
           field("role_ids", &orv::auth::UserInput::role_ids));
ORV_RECORD(orv::auth::UpdateUserInput, "UpdateUserInput", field("id", &orv::auth::UpdateUserInput::id),
           field("username", &orv::auth::UpdateUserInput::username),
           field("full_name", &orv::auth::UpdateUserInput::full_name),
           field("is_active", &orv::auth::UpdateUserInput::is_active),
           field("role_ids", &orv::auth::UpdateUserInput::role_ids),
           field("password", &orv::auth::UpdateUserInput::password));
ORV_RECORD(orv::auth::RecoveryCodesInfo, "RecoveryCodesInfo",
           field("unused_count", &orv::auth::RecoveryCodesInfo::unused_count),
           field("has_codes", &orv::auth::RecoveryCodesInfo::has_codes));
ORV_RECORD(orv::auth::ResetAdminWithRecoveryCodeInput, "ResetAdminWithRecoveryCodeInput",
           field("recovery_code", &orv::auth::ResetAdminWithRecoveryCodeInput::recovery_code),
           field("new_password", &orv::auth::ResetAdminWithRecoveryCodeInput::new_password));
ORV_RECORD(orv::auth::UserActivity, "UserActivity", field("username", &orv::auth::UserActivity::username),
           field("full_name", &orv::auth::UserActivity::full_name),
           field("invoice_count", &orv::auth::UserActivity::invoice_count),
           field("invoice_total", &orv::auth::UserActivity::invoice_total),
           field("product_count", &orv::auth::UserActivity::product_count),
           field("contact_count", &orv::auth::UserActivity::contact_count),
           field("recent_invoice_count", &orv::auth::UserActivity::recent_invoice_count),
           field("recent_invoice_total", &orv::auth::UserActivity::recent_invoice_total),
           field("proforma_count", &orv::auth::UserActivity::proforma_count),
           field("converted_count", &orv::auth::UserActivity::converted_count));
