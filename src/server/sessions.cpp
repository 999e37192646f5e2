/*
 * Issues, checks and ends the random tokens that stand for signed-in users, kept in one map that a
 * mutex guards. A token read from a request's header goes to validate_session, which gives its
 * user and restarts the idle time. An expired entry leaves the map when its own token is presented
 * or when the next session is created. Beside the map, a per-thread pointer names the token whose
 * command is running, so that a caller ending a user's sessions can spare that one.
 */
#include "server/sessions.h"

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <stdexcept>

#include "server/body.h"

namespace orv::server {

std::string new_session_token() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1)
    throw std::runtime_error("the system's random source is not available");
  // The version and variant bits replace six random ones, which leaves 122: 0xc7 becomes 0x47
  // here, and 0xff in byte 8 becomes 0xbf.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static constexpr std::string_view hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 0x0f];
  }
  return out;
}

bool SessionStore::expired(const Entry& e, MonoTime now) {
  // The cast drops fractions: 43199.9 idle seconds count as 43199 and the session lives; at 43200
  // it is expired.
  auto idle = std::chrono::duration_cast<std::chrono::seconds>(elapsed_since(e.last_used, now));
  return idle.count() >= kSessionIdleSeconds;
}

std::string SessionStore::create_session(std::int64_t user_id) {
  std::string token = new_session_token();
  std::lock_guard<std::mutex> l(m_);
  MonoTime now = clock_();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (expired(it->second, now))
      it = sessions_.erase(it);
    else
      ++it;
  }
  sessions_.insert_or_assign(token, Entry{user_id, now});
  return token;
}

std::optional<std::int64_t> SessionStore::validate_session(const std::string& token) {
  std::lock_guard<std::mutex> l(m_);
  MonoTime now = clock_();
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  if (expired(it->second, now)) {
    sessions_.erase(it);
    return std::nullopt;
  }
  it->second.last_used = now;
  return it->second.user_id;
}

void SessionStore::remove_session(const std::string& token) {
  std::lock_guard<std::mutex> l(m_);
  sessions_.erase(token);
}

void SessionStore::remove_user_sessions(std::int64_t user_id, const std::string* keep) {
  std::lock_guard<std::mutex> l(m_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    // A `keep` that belongs to another user spares nothing here, since only this user's entries
    // are candidates.
    if (it->second.user_id == user_id && !(keep && it->first == *keep))
      it = sessions_.erase(it);
    else
      ++it;
  }
}

namespace {
thread_local const std::string* request_token = nullptr;
}  // namespace

// Only the address is kept, so the token must outlive the scope. Scopes nest: each restores the
// one before it.
RequestTokenScope::RequestTokenScope(const std::string& token) : previous_(request_token) { request_token = &token; }
RequestTokenScope::~RequestTokenScope() { request_token = previous_; }
const std::string* RequestTokenScope::current() { return request_token; }

std::size_t SessionStore::size() const {
  std::lock_guard<std::mutex> l(m_);
  return sessions_.size();
}

std::optional<std::string> session_token_from_headers(const httplib::Headers& headers) {
  // The first one sent, when several are.
  const std::string* token = find_header(headers, "X-Session-Token");
  if (!token || token->empty()) return std::nullopt;
  for (unsigned char c : *token)
    if (c != '\t' && (c < 32 || c > 126)) return std::nullopt;
  return *token;
}

}  // namespace orv::server
