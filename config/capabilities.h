#pragma once
// Which host commands ("plugin:" service "|" command) the page may call. The
// page's own commands are not listed: the command gate judges them.
#include <string_view>
#include <vector>

namespace orv::config {

inline constexpr std::string_view kPluginPrefix = "plugin:";

inline bool is_plugin_name(std::string_view name) { return name.substr(0, kPluginPrefix.size()) == kPluginPrefix; }

// True when the page may call this host command (from any window of its own origin).
bool plugin_allowed(std::string_view full_name);

// The whole allow table, for the host's own checks and for tests.
const std::vector<std::string_view>& allowed_plugins();

}  // namespace orv::config
