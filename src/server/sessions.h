#pragma once
// Signed-in remote clients: random tokens mapped to a user and the time of
// last use. Kept in memory only; a restart ends every session.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <httplib.h>

#include "server/clock.h"

namespace orv::server {

inline constexpr std::int64_t kSessionIdleSeconds = 43200;  // 12 hours, sliding

class SessionStore {
 public:
  explicit SessionStore(MonoClock clock = steady_now) : clock_(std::move(clock)) {}
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  // Drops every expired session, then stores a fresh token for the user.
  std::string create_session(std::int64_t user_id);
  // The token's user, refreshing its time of last use; an expired token is dropped.
  std::optional<std::int64_t> validate_session(const std::string& token);
  void remove_session(const std::string& token);
  // Ends every session of the user but `keep` (none: every one).
  void remove_user_sessions(std::int64_t user_id, const std::string* keep);

  std::size_t size() const;

 private:
  struct Entry {
    std::int64_t user_id;
    MonoTime last_used;
  };
  static bool expired(const Entry& e, MonoTime now);

  MonoClock clock_;
  mutable std::mutex m_;
  std::unordered_map<std::string, Entry> sessions_;
};

// While alive, the calling thread runs the command of the session `token`:
// a change of that session's own user's password leaves this session alone.
class RequestTokenScope {
 public:
  explicit RequestTokenScope(const std::string& token);
  ~RequestTokenScope();
  RequestTokenScope(const RequestTokenScope&) = delete;
  RequestTokenScope& operator=(const RequestTokenScope&) = delete;
  // The token of the request the calling thread runs, if any.
  static const std::string* current();

 private:
  const std::string* previous_;
};

// A random version-4 UUID in its 36-character lower-case form.
std::string new_session_token();

// The X-Session-Token header's first value; none when it is missing, empty or
// holds a byte outside TAB and the visible ASCII range.
std::optional<std::string> session_token_from_headers(const httplib::Headers& headers);

}  // namespace orv::server
