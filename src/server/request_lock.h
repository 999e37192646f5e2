#pragma once
// The server's one permit: remote commands, sign-ins and password resets run
// one at a time, granted in arrival order. It is taken before the database
// lock and never while holding it. Each release wakes only the next in line.
#include "core/turns.h"

namespace orv::server {

class RequestLock {
 public:
  class Permit {
   public:
    Permit(Permit&& o) noexcept : lock_(o.lock_) { o.lock_ = nullptr; }
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit() { release(); }
    void release() {
      if (lock_) lock_->release();
      lock_ = nullptr;
    }

   private:
    friend class RequestLock;
    explicit Permit(RequestLock* l) : lock_(l) {}
    RequestLock* lock_;
  };

  Permit acquire() {
    turns_.wait(turns_.take());
    return Permit(this);
  }

 private:
  void release() { turns_.pass(); }
  Turns turns_;
};

}  // namespace orv::server
