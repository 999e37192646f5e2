#pragma once
// Settings: text values by key, the network mode and the server port that
// start-up reads, and the reading of yes/no flags stored as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/settings/setting_keys.h"
#include "core/result.h"
#include "db/connection.h"
#include "db/db_state.h"
#include "table/app.h"

namespace orv::settings {

namespace texts {
inline constexpr std::string_view invalid_mode = "Invalid mode. Must be 'local', 'server', or 'client'";
// The network mode and port have local-only commands of their own; a remote
// peer may not move this installation's server through the generic setter.
inline constexpr std::string_view network_setting_local_only = "تنظیمات شبکه فقط از روی همین دستگاه قابل تغییر است";
inline constexpr std::string_view program_setting =
    "این تنظیم را خود برنامه نگه می‌دارد و قابل تغییر نیست";
}  // namespace texts

inline constexpr std::uint16_t kDefaultServerPort = 8080;

// Settings that have a value before anything was stored. The initial
// administrator password lives here rather than in code: the page's first
// start reads it to create the administrator, and the default-password check
// compares against it.
std::optional<std::string> builtin_default(std::string_view key);

// The one reader of a setting for the program's own use: none when there is
// no row, the value is not text, or the database cannot be read, so that
// start-up and the commands that consult a setting never fail on it. (The
// command get_setting answers a value that is not text as an error instead.)
std::optional<std::string> stored_text(db::Connection& db, std::string_view key);
// Whether the setting is stored as exactly "true".
bool stored_true(db::Connection& db, std::string_view key);
// The one writer: the row is replaced whole.
void store_text(db::Connection& db, std::string_view key, std::string_view value);

// The stored text, or the built-in default, or none.
Result<std::optional<std::string>> get_setting(db::Connection& db, const std::string& key);
Result<void> set_setting(db::Connection& db, const std::string& key, const std::string& value);

// The configured initial administrator password.
std::string default_admin_password(db::Connection& db);

// The stored network mode as it stands, or "local" when there is none.
std::string read_network_mode(db::DbState& state);
std::string read_network_mode(App& app);
// The stored server port, or 8080 when there is none or it is no port number.
std::uint16_t read_server_port(db::DbState& state);
std::uint16_t read_server_port(App& app);
// A stored port text: an optional "+", then ASCII digits, at most 65535.
std::optional<std::uint16_t> parse_port_text(std::string_view text);

// A yes/no value stored as text: yes only for exactly "1" or "true".
bool text_flag_is_true(std::string_view text);

// This machine's LAN addresses with the stored port, as http:// URLs.
std::vector<std::string> get_server_lan_urls(App& app);

}  // namespace orv::settings
