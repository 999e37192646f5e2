#pragma once
// Thin RAII layer over one SQLite connection: a statement cache, typed binding
// and reading, and a transaction guard. Every failure throws orv::Failure with
// the database's own message, which the command table answers unchanged.
#include <sqlite3.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/result.h"

namespace orv::db {

class Connection;

class Stmt {
 public:
  Stmt(Stmt&& o) noexcept : conn_(o.conn_), st_(o.st_), cached_(o.cached_) { o.st_ = nullptr; }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  Stmt& bind(int idx, std::int64_t v);
  Stmt& bind(int idx, int v) { return bind(idx, static_cast<std::int64_t>(v)); }
  Stmt& bind(int idx, double v);
  Stmt& bind(int idx, bool v) { return bind(idx, static_cast<std::int64_t>(v ? 1 : 0)); }
  Stmt& bind(int idx, std::string_view v);
  Stmt& bind(int idx, const std::string& v) { return bind(idx, std::string_view(v)); }
  Stmt& bind(int idx, const char* v) { return bind(idx, std::string_view(v)); }
  Stmt& bind(int idx, std::nullopt_t);
  // A pointer that only our own SQL functions read back, with
  // sqlite3_value_pointer and the same `type`. SQLite takes `type` as a
  // terminated string and compares it by address, so both sides name one
  // constant; the pointer is not SQLite's to free.
  Stmt& bind_pointer(int idx, void* p, const char* type);
  template <class T>
  Stmt& bind(int idx, const std::optional<T>& v) {
    return v ? bind(idx, *v) : bind(idx, std::nullopt);
  }
  template <class... A>
  Stmt& bind_all(A&&... args) {
    int i = 1;
    (bind(i++, std::forward<A>(args)), ...);
    return *this;
  }

  // Advances to the next row; false when done. Throws on error.
  bool step();
  // Runs a statement that returns no rows (or ignores them).
  void run();

  bool is_null(int col) const;
  std::int64_t i64(int col) const;
  int i32(int col) const { return static_cast<int>(i64(col)); }
  double f64(int col) const;
  bool boolean(int col) const { return i64(col) != 0; }
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  std::optional<std::int64_t> opt_i64(int col) const;
  std::optional<double> opt_f64(int col) const;
  int column_count() const;
  // The kind of the value in `col` as SQLite holds it: SQLITE_INTEGER,
  // SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
  int type(int col) const;
  // The name of column `col` as the query gives it (its alias, if any).
  std::string_view column_name(int col) const;
  // Back before the first row, its bound values kept, to be run again.
  void reset();
  sqlite3_stmt* raw() const { return st_; }

 private:
  friend class Connection;
  Stmt(Connection* c, sqlite3_stmt* s, bool cached) : conn_(c), st_(s), cached_(cached) {}
  Connection* conn_;
  sqlite3_stmt* st_;
  bool cached_;
};

class Connection {
 public:
  // Room for every statement of the busiest writes and the screens around
  // them, so that a write never prepares its statements again.
  static constexpr std::size_t kCacheSize = 256;

  explicit Connection(sqlite3* handle) : db_(handle) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Opens a file with read-write and create flags; throws with the database's message.
  static std::unique_ptr<Connection> open(const std::string& path, int flags);

  sqlite3* raw() const { return db_; }
  Stmt prepare(std::string_view sql);
  // Executes one or more statements without parameters.
  void exec(std::string_view sql);
  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  // Every row changed since the connection opened, for telling whether a
  // failed piece of work had changed anything before it failed.
  std::int64_t total_changes() const { return sqlite3_total_changes64(db_); }
  // The extended code of the last failure, whose low byte is its kind.
  int extended_errcode() const { return sqlite3_extended_errcode(db_); }
  std::string errmsg() const { return sqlite3_errmsg(db_); }
  bool in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

  template <class... A>
  int run(std::string_view sql, A&&... args) {
    prepare(sql).bind_all(std::forward<A>(args)...).run();
    return changes();
  }
  template <class... A>
  std::int64_t insert(std::string_view sql, A&&... args) {
    prepare(sql).bind_all(std::forward<A>(args)...).run();
    return last_insert_rowid();
  }
  // First column of the first row, or none when there is no row or it is NULL.
  template <class... A>
  std::optional<std::int64_t> one_i64(std::string_view sql, A&&... args) {
    auto s = prepare(sql);
    s.bind_all(std::forward<A>(args)...);
    if (!s.step()) return std::nullopt;
    return s.opt_i64(0);
  }
  template <class... A>
  std::optional<double> one_f64(std::string_view sql, A&&... args) {
    auto s = prepare(sql);
    s.bind_all(std::forward<A>(args)...);
    if (!s.step()) return std::nullopt;
    return s.opt_f64(0);
  }
  template <class... A>
  std::optional<std::string> one_text(std::string_view sql, A&&... args) {
    auto s = prepare(sql);
    s.bind_all(std::forward<A>(args)...);
    if (!s.step()) return std::nullopt;
    return s.opt_text(0);
  }
  template <class... A>
  bool exists(std::string_view sql, A&&... args) {
    auto s = prepare(sql);
    s.bind_all(std::forward<A>(args)...);
    return s.step();
  }

  bool table_exists(std::string_view table);
  bool column_exists(std::string_view table, std::string_view column);

  // Drops every cached statement (before a schema change that must not see them).
  void clear_cache();

 private:
  friend class Stmt;
  struct Cached {
    std::string sql;
    sqlite3_stmt* st;
    bool in_use;
  };
  void give_back(sqlite3_stmt* st, bool cached);
  void forget(std::list<Cached>::iterator it);
  sqlite3* db_;
  std::list<Cached> cache_;  // front = most recently used
  // The idle entries by their text (a statement borrowed twice at once has a
  // second entry, busy), and every entry by its handle.
  std::unordered_multimap<std::string_view, std::list<Cached>::iterator> idle_;
  std::unordered_map<sqlite3_stmt*, std::list<Cached>::iterator> by_handle_;
};

[[noreturn]] void throw_db_error(sqlite3* db);

// The text of a single-row query that found no row.
inline constexpr std::string_view kNoRows = "Query returned no rows";

// Begins a transaction; rolls it back on destruction unless committed.
class Tx {
 public:
  explicit Tx(Connection& c, std::string_view begin = "BEGIN DEFERRED");
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;
  ~Tx();
  void commit();

 private:
  Connection& c_;
  bool done_ = false;
};

}  // namespace orv::db
