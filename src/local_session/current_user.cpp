#include "local_session/current_user.h"

#include <mutex>

namespace orv::session {
namespace {
std::mutex desktop_mutex;
std::optional<std::int64_t> desktop;
thread_local bool request_active = false;
thread_local std::optional<std::int64_t> request_user;
}  // namespace

std::optional<std::int64_t> current_session_user() {
  if (request_active) return request_user;
  std::lock_guard<std::mutex> l(desktop_mutex);
  return desktop;
}

void set_desktop_user(std::optional<std::int64_t> user) {
  if (request_active) {
    // A remote sign-in or sign-out only touches the request's own user.
    request_user = user;
    return;
  }
  std::lock_guard<std::mutex> l(desktop_mutex);
  desktop = user;
}

std::optional<std::int64_t> desktop_user() {
  std::lock_guard<std::mutex> l(desktop_mutex);
  return desktop;
}

RequestUserScope::RequestUserScope(std::int64_t user)
    : previous_(request_user), had_previous_(request_active) {
  request_active = true;
  request_user = user;
}

RequestUserScope::~RequestUserScope() {
  request_active = had_previous_;
  request_user = previous_;
}

bool in_request_scope() { return request_active; }

}  // namespace orv::session
