#pragma once
// Counts failed sign-in attempts per client address and over all clients in
// fixed windows; reaching a limit locks that address, or everybody, out for a
// while. Kept in memory only.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/clock.h"

namespace orv::server {

struct LimiterConfig {
  std::chrono::nanoseconds window;
  std::chrono::nanoseconds lockout;
  std::uint32_t per_client_limit;
  std::uint32_t overall_limit;
};

inline const LimiterConfig kLoginLimits{std::chrono::seconds(60), std::chrono::seconds(300), 5, 20};
inline const LimiterConfig kRecoveryLimits{std::chrono::seconds(900), std::chrono::seconds(3600), 3, 10};

class LoginAttemptLimiter {
 public:
  explicit LoginAttemptLimiter(LimiterConfig config, MonoClock clock = steady_now)
      : config_(config), clock_(std::move(clock)) {}
  LoginAttemptLimiter(const LoginAttemptLimiter&) = delete;
  LoginAttemptLimiter& operator=(const LoginAttemptLimiter&) = delete;

  // The longer of the address's and the overall remaining lock-out, or none.
  std::optional<std::chrono::nanoseconds> lockout_remaining(const std::string& address) const;
  void record_failed_attempt(const std::string& address);
  // Forgets the address's own failures; the overall count stays.
  void clear_failed_attempts(const std::string& address);

  std::size_t tracked_addresses() const;

 private:
  struct Counter {
    std::optional<MonoTime> window_start;
    std::optional<MonoTime> locked_until;
    std::uint32_t failures = 0;
  };
  void count(Counter& c, std::uint32_t limit, MonoTime now) const;

  LimiterConfig config_;
  MonoClock clock_;
  mutable std::mutex m_;
  Counter overall_;
  std::unordered_map<std::string, Counter> clients_;
};

// Whole minutes for the lock-out reply: rounded up, at least 1.
std::int64_t lockout_minutes(std::chrono::nanoseconds remaining);
// The sign-in routes' refusal while an address is locked out.
std::string lockout_text(std::chrono::nanoseconds remaining);

}  // namespace orv::server
