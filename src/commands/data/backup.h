#pragma once
// Copies of the open database and the commands around the database file:
// backups, switching to another file, its health, maintenance, and the table
// of installations that use it.
//
// A backup is always SQLite's online backup of the live connection (never a
// file copy: in WAL mode committed pages may still sit in the -wal file), and
// it counts as made only once the pages it holds have passed SQLite's quick
// check: those of the snapshot it copies, checked on a connection of their own
// while the copy is written, or else the written copy itself. The Telegram
// archive and the currency conversion take their copies through the same
// routine.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "db/db_state.h"
#include "records/contract.h"

namespace orv::backup {

namespace texts {
inline constexpr std::string_view checkpoint_failed = "Checkpoint failed: ";
inline constexpr std::string_view cannot_create = "Cannot create backup file: ";
inline constexpr std::string_view init_failed = "Backup init failed: ";
inline constexpr std::string_view backup_failed = "Backup failed: ";
inline constexpr std::string_view target_blank = "مسیر فایل پشتیبان مشخص نشده است";
inline constexpr std::string_view copy_damaged = "نسخه پشتیبان پس از نوشتن سالم نبود: ";
inline constexpr std::string_view source_missing = "فایل پشتیبان یافت نشد";
inline constexpr std::string_view override_failed = "خطا در تغییر مسیر دیتابیس: ";
inline constexpr std::string_view prepare_failed = "خطا در آمادهسازی دیتابیس: ";
inline constexpr std::string_view not_our_database = "این فایل پایگاه داده OrvandiMax نیست.";
inline constexpr std::string_view not_regular_file =
    "فایل انتخاب‌شده یک فایل معمولی نیست.";
inline constexpr std::string_view newer_version =
    "این فایل با نسخه‌ی جدیدتری از برنامه ساخته شده است و این نسخه نمی‌تواند آن را به کار ببرد.";
inline constexpr std::string_view foreign_objects =
    "این فایل اجزایی دارد که این برنامه نساخته است (تریگر، نما یا جدول مجازی) و به کار گرفته نمی‌شود: ";
inline constexpr std::string_view inside_transaction = "فشردهسازی دیتابیس در میان یک تراکنش باز ممکن نیست";
inline constexpr std::string_view unknown_device = "Unknown device";
inline constexpr std::string_view default_cash_account = "صندوق";
}  // namespace texts

// Copies the database of `live` (whose lock the caller holds) into `target`,
// replacing whatever database the file held, and checks the copy. The WAL is
// checkpointed first so that the live file holds every committed change.
Result<void> copy_database_to(db::Connection& live, const std::string& target);
// The same, taking the lock itself: the caller must not hold it. The lock is
// held only while the copy's snapshot is taken; the copy, its check and the
// checkpoint after it run while other commands use the database.
Result<void> backup_database_to_file(db::DbState& state, const std::string& target);
// Called, when set, at the steps of backup_database_to_file that run without
// the lock: "copy" once its snapshot is taken, before any page is copied, and
// "checkpoint" once the copy is done, before the log is emptied. For tests
// that show what other commands may do there.
extern std::function<void(std::string_view step)> while_unlocked;
// Stores the local time as the setting last_backup; takes the lock itself.
Result<void> record_last_backup(db::DbState& state);

struct DatabaseHealth {
  std::string configured_path;
  std::string default_path;
  bool primary_accessible = false;
  bool using_fallback = false;
  bool can_connect = false;
  std::optional<std::string> error_message;
  bool integrity_ok = false;
  std::vector<std::string> integrity_errors;
};

struct ConnectionStatus {
  std::string database_path;
  bool file_exists = false;
  std::int64_t active_users = 0;
};

}  // namespace orv::backup

ORV_RECORD(orv::backup::DatabaseHealth, "DatabaseHealth",
           field("configuredPath", &orv::backup::DatabaseHealth::configured_path),
           field("defaultPath", &orv::backup::DatabaseHealth::default_path),
           field("primaryAccessible", &orv::backup::DatabaseHealth::primary_accessible),
           field("usingFallback", &orv::backup::DatabaseHealth::using_fallback),
           field("canConnect", &orv::backup::DatabaseHealth::can_connect),
           field("errorMessage", &orv::backup::DatabaseHealth::error_message),
           field("integrityOk", &orv::backup::DatabaseHealth::integrity_ok),
           field("integrityErrors", &orv::backup::DatabaseHealth::integrity_errors));

ORV_RECORD(orv::backup::ConnectionStatus, "ConnectionStatus",
           field("database_path", &orv::backup::ConnectionStatus::database_path),
           field("file_exists", &orv::backup::ConnectionStatus::file_exists),
           field("active_users", &orv::backup::ConnectionStatus::active_users));
