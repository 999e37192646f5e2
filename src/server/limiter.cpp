/*
 * Counts failed logins per address and over all addresses together, and locks either out once its
 * limit is reached within a window. Recording a failure also sweeps stale addresses; callers ask
 * for the remaining lockout separately, under the same mutex.
 */
#include "server/limiter.h"

#include <algorithm>

namespace orv::server {

// The window runs from its first failure and does not slide. With a limit of 3, the third failure
// inside it locks; one arriving after it ends counts as 1 again.
void LoginAttemptLimiter::count(Counter& c, std::uint32_t limit, MonoTime now) const {
  if (!c.window_start || elapsed_since(*c.window_start, now) >= config_.window) {
    c.window_start = now;
    c.failures = 1;
  } else {
    ++c.failures;
  }
  if (c.failures >= limit) {
    c.locked_until = now + config_.lockout;
    // Counting starts afresh, so failures recorded during a lockout can reach the limit again and
    // extend it.
    c.failures = 0;
    c.window_start.reset();
  }
}

void LoginAttemptLimiter::record_failed_attempt(const std::string& address) {
  std::lock_guard<std::mutex> l(m_);
  MonoTime now = clock_();
  count(clients_[address], config_.per_client_limit, now);
  count(overall_, config_.overall_limit, now);
  // Keeps only addresses still locked or inside their window, so old ones don't pile up.
  for (auto it = clients_.begin(); it != clients_.end();) {
    const Counter& c = it->second;
    bool locked = c.locked_until && *c.locked_until > now;
    bool counting = c.window_start && elapsed_since(*c.window_start, now) < config_.window;
    if (!locked && !counting)
      it = clients_.erase(it);
    else
      ++it;
  }
}

// The overall counter keeps its failures and any lockout.
void LoginAttemptLimiter::clear_failed_attempts(const std::string& address) {
  std::lock_guard<std::mutex> l(m_);
  clients_.erase(address);
}

std::optional<std::chrono::nanoseconds> LoginAttemptLimiter::lockout_remaining(const std::string& address) const {
  std::lock_guard<std::mutex> l(m_);
  MonoTime now = clock_();
  std::optional<std::chrono::nanoseconds> out;
  auto it = clients_.find(address);
  if (it != clients_.end() && it->second.locked_until && *it->second.locked_until > now)
    out = std::chrono::duration_cast<std::chrono::nanoseconds>(*it->second.locked_until - now);
  if (overall_.locked_until && *overall_.locked_until > now) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(*overall_.locked_until - now);
    // When both locks run, the longer one decides.
    out = out ? std::max(*out, left) : left;
  }
  return out;
}

std::size_t LoginAttemptLimiter::tracked_addresses() const {
  std::lock_guard<std::mutex> l(m_);
  return clients_.size();
}

std::int64_t lockout_minutes(std::chrono::nanoseconds remaining) {
  std::int64_t s = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
  // Rounds up: 61 s gives 2 minutes; under one second gives 0, raised to 1 below.
  std::int64_t m = (s + 59) / 60;
  return m == 0 ? 1 : m;
}

std::string lockout_text(std::chrono::nanoseconds remaining) {
  return "تلاشهای ناموفق زیادی انجام شده است؛ " + std::to_string(lockout_minutes(remaining)) +
         " دقیقه بعد دوباره امتحان کنید";
}

}  // namespace orv::server
