/*
 * Answers who is signed in from two stores: a desktop value shared between threads under a mutex,
 * and a thread-local pair that overrides it while a RequestUserScope lives on that thread.
 * Separately, a locked map of listeners is called in order of registration when a user's access
 * ends.
 */
#include "local_session/current_user.h"

#include <map>
#include <mutex>

namespace orv::session {
namespace {
// A leaf lock: held only to copy or replace the value, never while taking another.
std::mutex desktop_mutex;
std::optional<std::int64_t> desktop;
// Kept apart from the user because an empty request_user is a valid answer: nobody signed in, with
// no fallback to the desktop's user.
thread_local bool request_active = false;
thread_local std::optional<std::int64_t> request_user;
}  // namespace

std::optional<std::int64_t> current_session_user() {
  if (request_active) return request_user;
  return desktop_user();
}

void set_current_session_user(std::optional<std::int64_t> user) {
  if (request_active) {
    request_user = user;
    return;
  }
  set_desktop_user(user);
}

std::optional<std::int64_t> desktop_user() {
  std::lock_guard<std::mutex> l(desktop_mutex);
  return desktop;
}

void set_desktop_user(std::optional<std::int64_t> user) {
  std::lock_guard<std::mutex> l(desktop_mutex);
  desktop = user;
}

RequestUserScope::RequestUserScope(std::optional<std::int64_t> user)
    : previous_(request_user), had_previous_(request_active) {
  request_active = true;
  request_user = user;
}

RequestUserScope::~RequestUserScope() {
  // A scope for 7 nested in one for 3 puts back 3; the outermost puts back false, so the desktop
  // answers again.
  request_active = had_previous_;
  request_user = previous_;
}

bool in_request_scope() { return request_active; }

namespace {
std::mutex listeners_mutex;
std::map<std::size_t, AccessEndedListener> listeners;
std::size_t next_listener = 1;
}  // namespace

std::size_t listen_for_access_ended(AccessEndedListener listener) {
  std::lock_guard<std::mutex> l(listeners_mutex);
  listeners.emplace(next_listener, std::move(listener));
  // Ids are not reused, so stopping one twice erases nothing.
  return next_listener++;
}

void stop_listening_for_access_ended(std::size_t id) {
  std::lock_guard<std::mutex> l(listeners_mutex);
  listeners.erase(id);
}

// Called under the lock, so that a listener cannot go away while it runs.
void access_ended(std::int64_t user) {
  std::lock_guard<std::mutex> l(listeners_mutex);
  // A listener must not register or stop listeners here, as this mutex is not recursive.
  for (auto& [id, listener] : listeners) listener(user);
}

}  // namespace orv::session
