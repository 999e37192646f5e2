#pragma once
// A database file from outside (a backup to restore, a file to import from) is
// read with nothing of its own running: no trigger, no view, no function its
// schema names, and no write to its schema even through a fault of ours.
#include <sqlite3.h>

namespace orv::db {

// Sets those guards on a handle just opened, before its first statement.
void guard_foreign_file(sqlite3* handle);

}  // namespace orv::db
