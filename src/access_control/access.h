#pragma once
// Which commands need which permission keys, and the decision for one user.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"

namespace orv::access {

struct Requirement {
  enum class Kind { none, any_of, admin_only } kind = Kind::none;
  std::vector<std::string_view> keys;  // any one of them is enough
};

// Names are compared byte for byte; a name the table does not list needs nothing.
Requirement required_permissions(std::string_view command);

// Allowed, or the Persian refusal for this user (none = nobody signed in).
Result<void> check_command_permission(db::Connection& db, std::optional<std::int64_t> user,
                                      std::string_view command);

}  // namespace orv::access
