#include "server/dispatch.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "table/command.h"

namespace orv::server {

namespace {

// Local-only names of commands that are not built yet: the server refuses them
// as it will once their rows say so. A row with one of these names is a fault
// (the table test says which), so each name leaves this list when it lands.
constexpr std::array<std::string_view, 1> kUnbuiltLocalOnly = {
    "connect_database",
};

bool listed(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::span<const std::string_view> unbuilt_local_only_commands() { return kUnbuiltLocalOnly; }

bool is_local_only_command(std::string_view name) {
  if (const Command* c = find_command(name)) return c->reach == Reach::local_only;
  return listed(kUnbuiltLocalOnly, name);
}

Result<std::string> dispatch_command(App& app, std::string_view name, const json& payload) {
  const Command* c = find_command(name);
  if (!c || c->reach != Reach::everywhere) return err("Unknown command: " + std::string(name));
  return catch_text([&] { return c->run_remote(app, payload); });
}

}  // namespace orv::server
