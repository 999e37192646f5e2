#pragma once
// The signed-in user: one for the desktop, and during a remote request the
// request's own user, so that a remote call never sees or changes the
// desktop's. Commands take no user argument; they ask here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace orv::session {

// Inside a request scope the request's user (also when that is none);
// outside, the user signed in at this installation's window.
std::optional<std::int64_t> current_session_user();
// Inside a request scope replaces only the request's user; outside, the desktop's.
void set_current_session_user(std::optional<std::int64_t> user);

// The desktop's user itself, whatever scope the calling thread is in.
std::optional<std::int64_t> desktop_user();
void set_desktop_user(std::optional<std::int64_t> user);

// While alive, the calling thread acts for one remote request whose user
// starts as `user` (none for the sign-in and password-reset routes). The
// server runs each request's work on one thread from start to end, so the
// value cannot leak into another request or into the desktop's calls.
// Scopes nest: the previous state comes back when one ends.
class RequestUserScope {
 public:
  explicit RequestUserScope(std::optional<std::int64_t> user);
  ~RequestUserScope();
  RequestUserScope(const RequestUserScope&) = delete;
  RequestUserScope& operator=(const RequestUserScope&) = delete;

 private:
  std::optional<std::int64_t> previous_;
  bool had_previous_;
};

bool in_request_scope();

// What a user was signed in for has ended: its password changed, or it was
// switched off or removed. Sign-ins kept elsewhere (the network server's
// sessions) listen here and end that user's sessions, all but the one of the
// request that made the change. Listeners run on the changing thread, and
// take no lock but their own leaf locks.
using AccessEndedListener = std::function<void(std::int64_t user)>;
std::size_t listen_for_access_ended(AccessEndedListener listener);
void stop_listening_for_access_ended(std::size_t id);
void access_ended(std::int64_t user);

}  // namespace orv::session
