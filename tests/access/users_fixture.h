#pragma once
// A fresh database with accounts made directly in SQL, for the tests of
// users, roles, sign-in and the permission checks.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/auth/password.h"
#include "local_session/current_user.h"
#include "server/dispatch.h"
#include "support/admin.h"
#include "support/harness.h"
#include "support/test_app.h"
#include "table/command.h"

namespace orv::test {

// Seeded role ids.
enum SeededRole : std::int64_t {
  kAdmin = 1,
  kSalesOperator = 2,
  kCashier = 3,
  kWarehouseKeeper = 4,
  kAccountant = 5,
  kViewer = 6,
};

// One Argon2 run per distinct password for the whole test binary.
inline std::string hash_of(const std::string& password) {
  static std::map<std::string, std::string> cache;
  auto it = cache.find(password);
  if (it != cache.end()) return it->second;
  auto h = auth::hash_password(password);
  if (!h) throw std::runtime_error(h.error());
  return cache[password] = *h;
}

class UsersTest : public ::testing::Test {
 protected:
  std::int64_t add_user(const std::string& name, const std::vector<std::int64_t>& roles,
                        const std::string& password = "secret", std::int64_t is_active = 1) {
    auto g = t.db();
    auto id = g->insert("INSERT INTO users (username, full_name, password_hash, is_active) VALUES (?1, NULL, ?2, ?3)",
                        name, hash_of(password), is_active);
    for (auto r : roles) g->run("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", id, r);
    return id;
  }
  // The administrator account as the first start makes it, password "586".
  std::int64_t add_admin() { return insert_admin(t.db().conn(), hash_of("586")); }
  void sign_in(std::optional<std::int64_t> id) { session::set_desktop_user(id); }

  std::int64_t count(const std::string& sql) {
    auto g = t.db();
    return g->one_i64(sql).value_or(-1);
  }
  std::string password_hash_of(std::int64_t id) {
    auto g = t.db();
    return g->one_text("SELECT password_hash FROM users WHERE id = ?1", id).value_or("");
  }
  bool password_is(std::int64_t id, const std::string& password) {
    auto r = auth::verify_password(password, password_hash_of(id));
    return r.ok() && *r;
  }

  // A remote call as the network server makes it: inside the request's scope.
  Result<json> remote(std::optional<std::int64_t> user, const std::string& name, json payload = json::object()) {
    session::RequestUserScope scope(user);
    return parsed(server::dispatch_command(t.app, name, payload));
  }

  TestApp t;
};

}  // namespace orv::test
