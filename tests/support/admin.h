#pragma once
// The administrator the tests start from. Tests of a command family sign one
// in directly:
//   admin = orv::test::sign_in_admin(t);
// tests of sign-in give it a real password hash and sign in themselves; a test
// that calls a body as the desktop user for a moment holds a DesktopUser.
#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.h"
#include "local_session/current_user.h"
#include "support/test_app.h"

namespace orv::test {

// The administrator as the first start leaves one: user "admin" holding the
// admin role. The hash is stored as given; "x" is no hash at all, so no
// password signs this account in.
inline std::int64_t insert_admin(db::Connection& c, const std::string& password_hash = "x") {
  auto id = c.insert("INSERT INTO users (username, full_name, password_hash, is_active) VALUES ('admin', NULL, ?1, 1)",
                     password_hash);
  c.run("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE name = 'admin'", id);
  return id;
}

// An administrator signed in on the desktop; its id.
inline std::int64_t sign_in_admin(TestApp& t) {
  auto id = insert_admin(t.db().conn());
  session::set_desktop_user(id);
  return id;
}

// Signs `user` in on the desktop for the scope, and out again at its end.
class DesktopUser {
 public:
  explicit DesktopUser(std::optional<std::int64_t> user) { session::set_desktop_user(user); }
  ~DesktopUser() { session::set_desktop_user(std::nullopt); }
  DesktopUser(const DesktopUser&) = delete;
  DesktopUser& operator=(const DesktopUser&) = delete;
};

}  // namespace orv::test
