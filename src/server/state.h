#pragma once
// What every request of the server shares: the application, the two attempt
// limiters, the sessions and the one-permit request lock.
#include <algorithm>
#include <array>
#include <semaphore>
#include <string_view>
#include <thread>

#include "local_session/current_user.h"
#include "server/clock.h"
#include "server/limiter.h"
#include "server/request_lock.h"
#include "server/sessions.h"
#include "table/app.h"

namespace orv::server {

inline constexpr std::string_view kServerVersion = "3.8.7";

// The origins a browser may call the server from: the desktop host's own page
// (http, https and its custom scheme), then the front end's development
// server under both loopback names. Compared byte for byte.
inline constexpr std::array<std::string_view, 5> kAllowedOrigins = {
    "http://orvandimax.localhost", "https://orvandimax.localhost", "orvandimax://localhost",
    "http://localhost:1930",       "http://127.0.0.1:1930",
};

bool is_allowed_origin(std::string_view origin);

// Password verifications running at once: one per processor (each takes
// its memory cost, about 19 MiB, while it runs).
using HashingTurns = std::counting_semaphore<256>;
inline std::ptrdiff_t hashing_turns() {
  return std::clamp<std::ptrdiff_t>(std::thread::hardware_concurrency(), 2, 256);
}
class HashingTurn {
 public:
  explicit HashingTurn(HashingTurns& turns) : turns_(turns) { turns_.acquire(); }
  ~HashingTurn() { turns_.release(); }
  HashingTurn(const HashingTurn&) = delete;
  HashingTurn& operator=(const HashingTurn&) = delete;

 private:
  HashingTurns& turns_;
};

struct ServerState {
  explicit ServerState(App a, MonoClock clock = steady_now)
      : app(a), login_limiter(kLoginLimits, clock), recovery_limiter(kRecoveryLimits, clock), sessions(clock) {
    // A user whose password changed, or who was switched off or removed,
    // keeps no session here but the one that made the change.
    access_listener = session::listen_for_access_ended(
        [this](std::int64_t user) { sessions.remove_user_sessions(user, RequestTokenScope::current()); });
  }
  ~ServerState() { session::stop_listening_for_access_ended(access_listener); }
  ServerState(const ServerState&) = delete;
  ServerState& operator=(const ServerState&) = delete;

  App app;
  LoginAttemptLimiter login_limiter;
  LoginAttemptLimiter recovery_limiter;
  SessionStore sessions;
  RequestLock request_lock;
  HashingTurns hashing{hashing_turns()};
  std::size_t access_listener = 0;
};

}  // namespace orv::server
