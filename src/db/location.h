#pragma once
// Where the database file lives: a default file in the application-data
// folder (or a file under one of the names older versions used), unless the
// user chose another path, which is remembered in "database_path.txt" there.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"

namespace orv::db {

inline constexpr std::string_view kOverrideFileName = "database_path.txt";
// In order of preference; the first is the current name.
inline constexpr std::string_view kDbFileNames[] = {"orvandimax.db", "orvandi.db", "warehouse.db"};

inline constexpr std::string_view kCreateAppDataFailed = "Failed to create app data directory";

// The folder joined with the first of the file names that exists there, else
// with the current name.
std::filesystem::path default_db_path(const std::filesystem::path& folder);

// "database_path.txt" in the application-data folder (created if missing).
Result<std::filesystem::path> db_path_override_file(const std::filesystem::path& app_data);

// Writes the trimmed path as the whole content of "database_path.txt".
Result<void> save_db_path_override(const std::filesystem::path& app_data, const std::string& path);

struct LocationStatus {
  std::string configured_path;
  std::string default_path;
  bool primary_accessible = false;  // the configured file exists
  bool using_fallback = false;      // it does not, but the default file does
};

// Computed without opening anything.
Result<LocationStatus> database_location_status(const std::filesystem::path& app_data);

// The books and the password hashes are for this user alone: the
// application-data folder is 0700 and the database files 0600. An existing
// folder or regular file that this user owns loses every other permission
// bit; anything else (another user's file, a device) is left as it is.
void keep_private_folder(const std::filesystem::path& folder);
void keep_private_file(const std::filesystem::path& file);
// Creates the file empty and 0600 when it does not exist, else tightens it as
// keep_private_file does. A failure is left for the opening to report.
void create_private_file(const std::filesystem::path& file);

// Column 0 of every row of a running query, in order, NULLs skipped (the
// messages of "PRAGMA integrity_check(100)").
std::vector<std::string> collect_integrity_check_messages(Stmt& rows);

}  // namespace orv::db
