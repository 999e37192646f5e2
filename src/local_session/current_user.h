#pragma once
// The signed-in user: one for the desktop, and during a remote request the
// request's own user, so that a remote call never changes the desktop's.
#include <cstdint>
#include <optional>

namespace orv::session {

std::optional<std::int64_t> current_session_user();
void set_desktop_user(std::optional<std::int64_t> user);
std::optional<std::int64_t> desktop_user();

// While alive, the calling thread acts as `user` (the server sets it per request).
class RequestUserScope {
 public:
  explicit RequestUserScope(std::int64_t user);
  ~RequestUserScope();
  RequestUserScope(const RequestUserScope&) = delete;
  RequestUserScope& operator=(const RequestUserScope&) = delete;

 private:
  std::optional<std::int64_t> previous_;
  bool had_previous_;
};

bool in_request_scope();

}  // namespace orv::session
