#include <map>

#include "access_control/access.h"

namespace orv::access {

Requirement required_permissions(std::string_view command) {
  static const std::map<std::string_view, Requirement, std::less<>> table = {
      {"clear_all_data", {Requirement::Kind::admin_only, {}}},
  };
  auto it = table.find(command);
  return it == table.end() ? Requirement{} : it->second;
}

}  // namespace orv::access
