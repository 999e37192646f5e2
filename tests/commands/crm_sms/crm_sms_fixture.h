#pragma once
// A fresh database with an administrator signed in, contacts made in SQL and
// the helpers the customer-relations and SMS tests share.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/admin.h"
#include "support/harness.h"
#include "support/test_app.h"

namespace orv::test {

class CrmSmsTest : public ::testing::Test {
 protected:
  void SetUp() override { admin = sign_in_admin(t); }

  std::int64_t contact(const std::string& name, std::optional<std::string> phone = std::nullopt,
                       std::optional<std::string> phone_fax = std::nullopt) {
    return t.db()->insert("INSERT INTO contacts (name, phone, phone_fax) VALUES (?1, ?2, ?3)", name, phone, phone_fax);
  }
  // A user holding the one role given (seeded ids: 3 cashier, 6 viewer).
  std::int64_t user_with_role(const std::string& name, std::int64_t role) {
    auto g = t.db();
    auto id =
        g->insert("INSERT INTO users (username, full_name, password_hash, is_active) VALUES (?1, NULL, 'x', 1)", name);
    g->run("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", id, role);
    return id;
  }
  // A role granting exactly the permission keys given; its id.
  std::int64_t role_with(const std::string& name, std::initializer_list<std::string_view> keys) {
    auto g = t.db();
    auto id = g->insert("INSERT INTO roles (name, title) VALUES (?1, ?1)", name);
    for (std::string_view k : keys)
      g->run("INSERT INTO role_permissions (role_id, permission_id) SELECT ?1, id FROM permissions WHERE key = ?2", id,
             k);
    return id;
  }
  // The first column of the first row as text, "<none>" without a row, "<null>" for NULL.
  template <class... A>
  std::string word(const std::string& sql, A&&... args) {
    auto g = t.db();
    auto s = g->prepare(sql);
    s.bind_all(std::forward<A>(args)...);
    if (!s.step()) return "<none>";
    if (s.is_null(0)) return "<null>";
    return s.text(0);
  }
  template <class... A>
  std::int64_t count(const std::string& sql, A&&... args) {
    return t.db()->one_i64(sql, std::forward<A>(args)...).value_or(-1);
  }

  TestApp t;
  std::int64_t admin = 0;
};

}  // namespace orv::test
