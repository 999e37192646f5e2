#pragma once
// Finding and opening the database file.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "db/db_state.h"
#include "db/steps.h"

namespace orv::db {

// The database file to open for this application-data folder: the path kept in
// "database_path.txt" when there is one, else the default or an older file name.
// Creates the folder when it is missing.
Result<std::filesystem::path> resolve_db_path(const std::filesystem::path& app_data);

// The conversions the opening runs at their places; by default whatever the
// program's subsystems registered (steps.h).
struct OpeningSteps {
  UpgradeFn version_1 = nullptr;
  UpgradeFn cost_layers = nullptr;
  UpgradeFn version_2 = nullptr;
  std::vector<RepairStep> repairs;  // in ascending number
  static OpeningSteps registered();
};

// The connection's settings, as every opening applies them (WAL journal,
// full sync, foreign keys, busy time-out, cache); applied again after VACUUM.
void apply_connection_pragmas(Connection& c);

// The names of the schema objects in `c` that this program did not create:
// every view and virtual table, and every trigger that is not one of the
// opening's own (or of those earlier versions made and the opening drops) by
// both name and exact text. A file holding any would run code of someone
// else's at its next write, or answer a table's reads with a query.
std::vector<std::string> foreign_schema_objects(Connection& c);

// Opens one file with its settings, schema, upgrades and seeded rows, creating
// the file and its folder when missing. Fails with the database's own message
// (a folder that cannot be created gives "Invalid path: " and the folder).
Result<std::unique_ptr<Connection>> open_database(const std::filesystem::path& file);
Result<std::unique_ptr<Connection>> open_database(const std::filesystem::path& file, const OpeningSteps& steps);

// Opens the application's database (resolve_db_path) and installs it: the
// first call creates the process's DbState and sets `state`; a later call
// swaps the new connection into the same DbState.
Result<void> init_database(const std::filesystem::path& app_data, DbState*& state);

// Prepares another file on a connection of its own while commands keep using
// the current one, then swaps it in under the lock; the previous connection
// is closed. On failure the current connection stays in use.
Result<void> switch_database(DbState& state, const std::filesystem::path& file);

}  // namespace orv::db
