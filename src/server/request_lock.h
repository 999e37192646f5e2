#pragma once
// The server's one permit: remote commands, sign-ins and password resets run
// one at a time, granted in arrival order. It is taken before the database
// lock and never while holding it.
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
    std::uint64_t mine = next_++;
    cv_.wait(l, [&] { return serving_ == mine; });
    return Permit(this);
  }

 private:
  void release() {
    {
      std::lock_guard<std::mutex> l(m_);
      ++serving_;
    }
    cv_.notify_all();
  }
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::uint64_t next_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace orv::server
