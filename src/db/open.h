#pragma once
// Finding and opening the database file.
#include <filesystem>
#include <memory>

#include "core/result.h"
#include "db/connection.h"
#include "main/app.h"

namespace orv::db {

// The database file to open for this application-data folder: the path kept in
// "database_path.txt" when there is one, else the default or an older file name.
Result<std::filesystem::path> resolve_db_path(const std::filesystem::path& app_data);

// Opens one file with its settings, schema, upgrades and seeded rows.
Result<std::unique_ptr<Connection>> open_database(const std::filesystem::path& file);

// Opens the application's database and installs it as the app's state.
Result<void> init_database(App& app);

}  // namespace orv::db
