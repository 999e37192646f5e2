#pragma once
// The one open database of the process: a lock around one connection.
// Everything that touches the database holds the lock for its whole run; a
// long listing may read its rows apart from it (read_apart), on a second
// connection that never writes.
// The lock is handed out first come, first served (each hand-over wakes only
// the next in line), and a queued task can
// reserve its turn when it is called, so that two quick writes from the page
// never land in reverse order.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/turns.h"
#include "db/connection.h"

namespace orv::db {

class DbState {
 public:
  DbState(std::unique_ptr<Connection> conn, std::string path) : conn_(std::move(conn)), path_(std::move(path)) {}
  DbState(const DbState&) = delete;
  DbState& operator=(const DbState&) = delete;

  class Guard {
   public:
    Guard(Guard&& o) noexcept : st_(o.st_) { o.st_ = nullptr; }
    Guard(const Guard&) = delete;
    ~Guard() {
      if (st_) st_->release();
    }
    Connection& conn() const { return *st_->conn_; }
    Connection* operator->() const { return st_->conn_.get(); }
    Connection& operator*() const { return *st_->conn_; }
    DbState& state() const { return *st_; }

    // Its holder lets a listing's runner end the hold before the rows are
    // read (read_apart); a hold whose owner goes on using it is never ended.
    void may_end_early() { may_end_early_ = true; }
    bool ends_early() const { return may_end_early_; }
    // Ends the hold now: the next caller's turn starts.
    void end() {
      if (DbState* s = std::exchange(st_, nullptr)) s->release();
    }

   private:
    friend class DbState;
    explicit Guard(DbState* s) : st_(s) {}
    DbState* st_;
    bool may_end_early_ = false;
  };

  // A read transaction on the second connection, begun while the lock was
  // held, so that it sees every write that came before it and none that
  // comes after; it ends (and frees the connection for the next) when this
  // goes.
  class Reading {
   public:
    Reading(Reading&& o) noexcept : st_(std::exchange(o.st_, nullptr)), conn_(o.conn_) {}
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading();
    Connection& conn() const { return *conn_; }

   private:
    friend class DbState;
    Reading(DbState* s, Connection* c) : st_(s), conn_(c) {}
    DbState* st_;
    Connection* conn_;
  };

  // A reading of the same file apart from the lock, so that the lock can go
  // to the next caller while a long list is read and written. None when the
  // file cannot be read apart (a database in memory, no write-ahead log),
  // when the held connection is inside a transaction of its own (a reading
  // apart would not see it), or while another reading runs: the caller then
  // reads under the lock as before. Call with `held` still held.
  std::optional<Reading> read_apart(const Guard& held);

  // A place in the queue for the lock, taken when a task is called.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& o) noexcept : st_(o.st_), n_(o.n_) { o.st_ = nullptr; }
    Ticket& operator=(Ticket&& o) noexcept {
      std::swap(st_, o.st_);
      std::swap(n_, o.n_);
      return *this;
    }
    Ticket(const Ticket&) = delete;
    // An unused ticket still passes its turn so that later holders are not stuck.
    ~Ticket() {
      if (st_) {
        Guard g = st_->lock(std::move(*this));
      }
    }
    bool valid() const { return st_ != nullptr; }

   private:
    friend class DbState;
    Ticket(DbState* s, std::uint64_t n) : st_(s), n_(n) {}
    DbState* st_ = nullptr;
    std::uint64_t n_ = 0;
  };

  Ticket reserve() { return Ticket(this, turns_.take()); }
  Guard lock() { return lock(reserve()); }
  Guard lock(Ticket t) {
    std::uint64_t n = t.n_;
    t.st_ = nullptr;
    turns_.wait(n);
    return Guard(this);
  }

  // Path of the file behind the open connection.
  std::string path() const {
    std::lock_guard<std::mutex> l(m_);
    return path_;
  }
  // Swaps in another connection (restore, switching files). Call while holding the lock.
  std::unique_ptr<Connection> replace(const Guard&, std::unique_ptr<Connection> conn, std::string path) {
    std::lock_guard<std::mutex> l(m_);
    std::swap(conn_, conn);
    path_ = std::move(path);
    ++generation_;  // the next reading apart opens the new file
    return conn;
  }

 private:
  void release() { turns_.pass(); }
  std::unique_ptr<Connection> conn_;
  std::string path_;
  mutable std::mutex m_;  // guards path_ and the swap of conn_
  Turns turns_;
  // The second connection, read-only; opened at the first reading apart and
  // again after a swap of the main one. reader_busy_ is held for a reading's
  // whole run and whenever reader_ changes; the generations change and are
  // compared under the lock.
  std::mutex reader_busy_;
  std::unique_ptr<Connection> reader_;
  std::uint64_t generation_ = 0, reader_generation_ = 0;
};

using Db = DbState::Guard;

}  // namespace orv::db
