#pragma once
// Running one remote command: which names the server refuses outright, and
// the dispatcher that reads a command's parameters from the payload and runs
// the same body as the page's call.
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "records/json.h"
#include "table/app.h"

namespace orv::server {

inline constexpr std::string_view kLocalOnlyText = "Command is local-only";

// Commands only the desktop may run (files, dialogs, backups, network
// settings), and those that would read a path on this machine named by the
// remote caller. Compared byte for byte.
bool is_local_only_command(std::string_view name);
// The names of that list whose commands are not built yet.
std::span<const std::string_view> unbuilt_local_only_commands();

// Runs the command inside the caller's request scope: its value as JSON text
// with object keys in byte order, the body's own error text, a parameter
// error, or "Unknown command: " + name for names the server does not offer.
Result<std::string> dispatch_command(App& app, std::string_view name, const json& payload);

}  // namespace orv::server
