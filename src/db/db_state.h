#pragma once
// The one open database of the process: a lock around one connection.
// Everything that touches the database holds the lock for its whole run.
// The lock is handed out first come, first served (each hand-over wakes only
// the next in line), and a queued task can
// reserve its turn when it is called, so that two quick writes from the page
// never land in reverse order.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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

   private:
    friend class DbState;
    explicit Guard(DbState* s) : st_(s) {}
    DbState* st_;
  };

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
    return conn;
  }

 private:
  void release() { turns_.pass(); }
  std::unique_ptr<Connection> conn_;
  std::string path_;
  mutable std::mutex m_;  // guards path_ and the swap of conn_
  Turns turns_;
};

using Db = DbState::Guard;

}  // namespace orv::db
