#pragma once
// The opening's record that a file is prepared, for a writer that changes
// the schema and leaves it as it found it.
#include "db/connection.h"

namespace orv::db {

// Whether the file holds the record of a preparation of this program that
// its schema still matches, and writing that record again. A writer that
// drops indexes and makes them again as they were (the schema is the same,
// its count of changes is not) keeps a prepared file prepared with these,
// rather than leaving the next opening a full preparation.
bool file_prepared(Connection& c);
void record_file_prepared(Connection& c);

}  // namespace orv::db
