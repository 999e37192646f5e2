#include "db/db_state.h"

namespace orv::db {

namespace {

// The file behind the main schema of `c`, or none when it has no file of its
// own (a database in memory or a temporary one) or keeps no write-ahead log:
// without the log a reader's lock would hold the writes back.
std::optional<std::string> file_to_read_apart(Connection& c) {
  const char* file = sqlite3_db_filename(c.raw(), "main");
  if (!file || !*file) return std::nullopt;
  auto mode = c.one_text("PRAGMA journal_mode");
  if (!mode || *mode != "wal") return std::nullopt;
  return std::string(file);
}

}  // namespace

DbState::Reading::~Reading() {
  if (!st_) return;
  try {
    if (conn_->in_transaction()) conn_->exec("COMMIT");
  } catch (const Failure&) {
    // A read transaction keeps nothing: the connection goes with it and the
    // next reading opens its own.
    st_->reader_.reset();
  }
  st_->reader_busy_.unlock();
}

std::optional<DbState::Reading> DbState::read_apart(const Guard& held) {
  if (held.st_ != this || conn_->in_transaction()) return std::nullopt;
  if (!reader_busy_.try_lock()) return std::nullopt;
  try {
    if (!reader_ || reader_generation_ != generation_) {
      reader_.reset();
      auto file = file_to_read_apart(*conn_);
      if (!file) {
        reader_busy_.unlock();
        return std::nullopt;
      }
      reader_ = Connection::open(*file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
      reader_->exec("PRAGMA busy_timeout = 5000; PRAGMA temp_store = MEMORY; PRAGMA cache_size = -20000;");
      reader_generation_ = generation_;
    }
    // The snapshot is taken at the transaction's first read, here, while
    // the lock is still held.
    reader_->exec("BEGIN");
    (void)reader_->one_i64("SELECT COUNT(*) FROM sqlite_schema");
  } catch (const Failure&) {
    reader_.reset();
    reader_busy_.unlock();
    return std::nullopt;
  }
  return Reading(this, reader_.get());
}

}  // namespace orv::db
