#pragma once
// The server's one permit: remote commands, sign-ins and password resets run
// one at a time, granted in arrival order. It is taken before the database
// lock and never while holding it. Each release wakes only the next in line.
//
// Unlike the database lock's turns, its waiters never spin: they are request
// threads, and the reading, parsing and writing of the other requests run
// beside the permit's holder on the same processors. Spinning waiters took
// those processors and served many clients at half the rate.
#include <condition_variable>
#include <cstdint>
#include <mutex>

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
    std::unique_lock<std::mutex> l(m_);
    const std::uint64_t n = next_++;
    if (serving_ != n) {
      Sleeper me{n, {}, sleepers_};
      sleepers_ = &me;
      me.wake.wait(l, [&] { return serving_ == n; });
      Sleeper** p = &sleepers_;
      while (*p != &me) p = &(*p)->next;
      *p = me.next;
    }
    return Permit(this);
  }
  // Requests holding or waiting for the permit: what a test waits on to know
  // that a request it started has reached its place in line.
  std::uint64_t in_line() {
    std::lock_guard<std::mutex> l(m_);
    return next_ - serving_;
  }

 private:
  struct Sleeper {
    std::uint64_t n;
    std::condition_variable wake;
    Sleeper* next;
  };
  void release() {
    std::lock_guard<std::mutex> l(m_);
    ++serving_;
    // Woken while the lock is held: the sleeper's condition lives on its
    // stack and may be gone as soon as it can see its turn.
    for (Sleeper* p = sleepers_; p; p = p->next)
      if (p->n == serving_) p->wake.notify_one();
  }
  std::mutex m_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
  Sleeper* sleepers_ = nullptr;
};

}  // namespace orv::server
