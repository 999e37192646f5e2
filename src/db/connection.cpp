/*
 * Wraps SQLite's C interface, turning the errors it checks into a thrown Failure, and keeps
 * compiled statements for reuse. `prepare` lends a statement out, the borrower binds and steps it,
 * and the destructor of Stmt hands it back through `give_back`. `cache_` runs from most to least
 * recently used, `idle_` finds free entries by their SQL, and `by_handle_` leads from a handle to
 * its entry. An entry on loan is absent from `idle_`.
 */
#include "db/connection.h"

#include <charconv>

namespace orv::db {

void throw_db_error(sqlite3* db) { throw Failure(sqlite3_errmsg(db)); }

Stmt::~Stmt() {
  if (st_ && conn_) conn_->give_back(st_, cached_);
}

static void check_bind(sqlite3_stmt* st, int rc) {
  if (rc != SQLITE_OK) throw Failure(sqlite3_errmsg(sqlite3_db_handle(st)));
}

Stmt& Stmt::bind(int idx, std::int64_t v) {
  check_bind(st_, sqlite3_bind_int64(st_, idx, v));
  return *this;
}
Stmt& Stmt::bind(int idx, double v) {
  check_bind(st_, sqlite3_bind_double(st_, idx, v));
  return *this;
}
Stmt& Stmt::bind(int idx, std::string_view v) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
  // step.
  check_bind(st_, sqlite3_bind_text64(st_, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Stmt& Stmt::bind(int idx, std::nullopt_t) {
  check_bind(st_, sqlite3_bind_null(st_, idx));
  return *this;
}
Stmt& Stmt::bind_pointer(int idx, void* p, const char* type) {
  // With no destructor given, the caller still owns the object and must keep it alive while it is
  // bound.
  check_bind(st_, sqlite3_bind_pointer(st_, idx, p, type, nullptr));
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Failure(sqlite3_errmsg(sqlite3_db_handle(st_)));
}

void Stmt::run() {
  while (step()) {
  }
}

bool Stmt::is_null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

std::int64_t Stmt::i64(int col) const {
  // Values stored as text (older files, hand edits) are read the way SQLite
  // converts them, so a "12" in an integer column still reads as 12.
  return sqlite3_column_int64(st_, col);
}
double Stmt::f64(int col) const { return sqlite3_column_double(st_, col); }
std::string Stmt::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  if (!p) return {};
  // The length is asked for after the text, since reading the text may convert the value and
  // change its size. Using it keeps embedded zero bytes.
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col)));
}
std::optional<std::string> Stmt::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}
std::optional<std::int64_t> Stmt::opt_i64(int col) const {
  if (is_null(col)) return std::nullopt;
  return i64(col);
}
std::optional<double> Stmt::opt_f64(int col) const {
  if (is_null(col)) return std::nullopt;
  return f64(col);
}
int Stmt::column_count() const { return sqlite3_column_count(st_); }
int Stmt::type(int col) const { return sqlite3_column_type(st_, col); }
std::string_view Stmt::column_name(int col) const {
  const char* name = sqlite3_column_name(st_, col);
  return name ? name : "";
}
// Bindings survive a reset, so a loop needs to bind only what changes.
void Stmt::reset() { sqlite3_reset(st_); }

Connection::~Connection() {
  // Entries still on loan are finalized too, so no Stmt may outlive its connection.
  for (auto& c : cache_) sqlite3_finalize(c.st);
  cache_.clear();
  idle_.clear();
  by_handle_.clear();
  if (db_) sqlite3_close_v2(db_);
}

std::unique_ptr<Connection> Connection::open(const std::string& path, int flags) {
  sqlite3* h = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &h, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still yield a handle, which holds the message and must be closed after
    // reading it.
    std::string msg = h ? sqlite3_errmsg(h) : sqlite3_errstr(rc);
    if (h) sqlite3_close_v2(h);
    throw Failure(msg);
  }
  sqlite3_extended_result_codes(h, 0);
  return std::make_unique<Connection>(h);
}

Stmt Connection::prepare(std::string_view sql) {
  if (auto hit = idle_.find(sql); hit != idle_.end()) {
    auto it = hit->second;
    // Taken out while on loan, so a nested `prepare` of the same SQL gets a statement of its own
    // instead of disturbing this cursor.
    idle_.erase(hit);
    it->in_use = true;
    // Splicing moves the entry without invalidating iterators, so `by_handle_` still points to it.
    cache_.splice(cache_.begin(), cache_, it);
    return Stmt(this, it->st, true);
  }
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
  if (rc != SQLITE_OK) {
    if (st) sqlite3_finalize(st);
    throw_db_error(db_);
  }
  // Empty text or a lone comment compiles without error but gives no statement.
  if (!st) throw Failure("not an SQL statement");
  // Evict the least recently used idle entry when full.
  if (cache_.size() >= kCacheSize) {
    for (auto it = cache_.rbegin(); it != cache_.rend(); ++it) {
      if (!it->in_use) {
        // A reverse iterator's `base()` lies one element further on, hence the `next`.
        forget(std::next(it).base());
        break;
      }
    }
  }
  // Every entry is on loan, so this statement stays outside the cache and is finalized on return.
  if (cache_.size() >= kCacheSize) return Stmt(this, st, false);
  cache_.push_front(Cached{std::string(sql), st, true});
  by_handle_.emplace(st, cache_.begin());
  return Stmt(this, st, true);
}

// Finalizes an idle entry and drops it from the cache.
void Connection::forget(std::list<Cached>::iterator it) {
  // Several entries can hold the same SQL, so the iterator decides which one goes, not the text.
  auto range = idle_.equal_range(std::string_view(it->sql));
  for (auto i = range.first; i != range.second; ++i) {
    if (i->second == it) {
      idle_.erase(i);
      break;
    }
  }
  by_handle_.erase(it->st);
  sqlite3_finalize(it->st);
  cache_.erase(it);
}

void Connection::give_back(sqlite3_stmt* st, bool cached) {
  if (!cached) {
    sqlite3_finalize(st);
    return;
  }
  // The reset ends the statement's read and the clearing drops its values, so the next borrower
  // starts fresh.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (auto h = by_handle_.find(st); h != by_handle_.end()) {
    h->second->in_use = false;
    idle_.emplace(std::string_view(h->second->sql), h->second);
    return;
  }
  sqlite3_finalize(st);  // cache was cleared while borrowed
}

void Connection::clear_cache() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    // Fetched first, because `forget` erases the entry.
    auto next = std::next(it);
    if (!it->in_use) forget(it);
    it = next;
  }
}

void Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a view may lack.
  std::string s(sql);
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    std::string text = msg ? msg : sqlite3_errmsg(db_);
    sqlite3_free(msg);
    throw Failure(text);
  }
}

bool Connection::table_exists(std::string_view table) {
  return exists("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", table);
}

bool Connection::column_exists(std::string_view table, std::string_view column) {
  return exists("SELECT 1 FROM pragma_table_info(?1) WHERE name=?2", table, column);
}

Tx::Tx(Connection& c, std::string_view begin) : c_(c) { c_.exec(begin); }
Tx::~Tx() {
  // Called directly rather than through `exec`, which could throw out of a destructor.
  if (!done_) sqlite3_exec(c_.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
}
void Tx::commit() {
  c_.exec("COMMIT");
  // Not reached when COMMIT throws, so the destructor then still rolls back.
  done_ = true;
}

}  // namespace orv::db
