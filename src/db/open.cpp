#include "db/open.h"

#include "db/db_state.h"

namespace orv::db {

Result<std::unique_ptr<Connection>> open_database(const std::filesystem::path& file) {
  try {
    auto c = Connection::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    c->exec("PRAGMA foreign_keys = ON");
    return c;
  } catch (const Failure& e) {
    return err(e.what());
  }
}

}  // namespace orv::db
