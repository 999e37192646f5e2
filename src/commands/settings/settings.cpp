#include "commands/settings/settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "access_control/access.h"
#include "db/typed_read.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::settings {

namespace {

// The initial administrator password is the administrator's until changed:
// besides the administrator, only the first start reads it, at this desktop,
// before anyone has signed in (the page creates the administrator with it).
Result<std::optional<std::string>> get_setting_body(db::Connection& db, std::string key) {
  if (key == keys::kDefaultAdminPassword) {
    const bool first_start = !session::in_request_scope() && !session::current_session_user();
    if (!first_start)
      if (auto admin = access::require_admin(db); !admin) return err(admin.error());
  }
  return get_setting(db, key);
}

// The initial administrator password is what is_admin_password_default
// compares the administrator's password with; anyone else who could rewrite
// it could test guesses at that password through the check.
//
// The service addresses decide where the SMS API key is sent.
//
// The mark of built cost layers is the program's own: written by anyone else,
// the next opening would throw away every layer and allocation.
Result<void> set_setting_body(db::Connection& db, std::string key, std::string value) {
  if (key == keys::kCostLayersBuilt) return err(texts::program_setting);
  if (key == keys::kDefaultAdminPassword || key == keys::kSmsGatewayUrl || key == keys::kAnnouncementsUrl)
    if (auto admin = access::require_admin(db); !admin) return admin;
  return set_setting(db, key, value);
}

Result<std::string> get_network_mode(App& app) { return read_network_mode(app); }

Result<void> set_network_mode(db::Connection& db, std::string mode) {
  if (mode != "local" && mode != "server" && mode != "client") return err(texts::invalid_mode);
  store_text(db, keys::kNetworkMode, mode);
  return ok();
}

Result<std::int64_t> get_server_port(App& app) { return read_server_port(app); }

Result<void> set_server_port(db::Connection& db, std::uint16_t port) {
  store_text(db, keys::kServerPort, std::to_string(port));
  return ok();
}

Result<std::vector<std::string>> get_server_lan_urls_body(App& app) { return get_server_lan_urls(app); }

// A remote caller cannot reach the network settings through set_setting:
// their own commands are local-only.
Result<std::tuple<std::string, std::string>> read_remote_setting(const json& payload) {
  auto args = detail::read_remote_args<std::string, std::string>(payload, {"key", "value"});
  if (args.ok() && (std::get<0>(args.value()) == keys::kNetworkMode || std::get<0>(args.value()) == keys::kServerPort))
    return err(texts::network_setting_local_only);
  return args;
}

const Registration settings_commands{
    command("get_setting", Runs::task, get_setting_body, arg<std::string>("key")),
    command("set_setting", Runs::task, set_setting_body, arg<std::string>("key"), arg<std::string>("value"))
        .remote_decoder(read_remote_setting),
    command("get_network_mode", Runs::task, get_network_mode).local_only(),
    command("set_network_mode", Runs::task, set_network_mode, arg<std::string>("mode")).local_only(),
    command("get_server_port", Runs::task, get_server_port).local_only(),
    command("set_server_port", Runs::task, set_server_port, arg<std::uint16_t>("port")).local_only(),
    // Addresses of this machine: the page asks its own desktop even in client mode.
    command("get_server_lan_urls", Runs::task, get_server_lan_urls_body)
        .not_offered()
        .page_asks_host_in_client_mode(true),
};

}  // namespace

std::optional<std::string> stored_text(db::Connection& db, std::string_view key) {
  try {
    auto st = db.prepare("SELECT value FROM settings WHERE key = ?1");
    st.bind(1, key);
    if (!st.step() || st.type(0) != SQLITE_TEXT) return std::nullopt;
    return st.text(0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool stored_true(db::Connection& db, std::string_view key) { return stored_text(db, key) == "true"; }

void store_text(db::Connection& db, std::string_view key, std::string_view value) {
  db.run("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
}

std::optional<std::string> builtin_default(std::string_view key) {
  if (key == keys::kDefaultAdminPassword) return std::string("586");
  if (key == keys::kSmsGatewayUrl) return std::string("https://api.payamresan.orvandimax.ir");
  if (key == keys::kAnnouncementsUrl) return std::string("https://orvandimax.ir");
  return std::nullopt;
}

Result<std::optional<std::string>> get_setting(db::Connection& db, const std::string& key) {
  auto st = db.prepare("SELECT value FROM settings WHERE key = ?1");
  st.bind(1, key);
  if (!st.step()) return builtin_default(key);
  if (st.type(0) != SQLITE_TEXT) return err(db::typed::column_type_error(st, 0));
  return std::optional<std::string>(st.text(0));
}

Result<void> set_setting(db::Connection& db, const std::string& key, const std::string& value) {
  store_text(db, key, value);
  return ok();
}

std::string default_admin_password(db::Connection& db) {
  if (auto v = stored_text(db, keys::kDefaultAdminPassword)) return *v;
  return *builtin_default(keys::kDefaultAdminPassword);
}

std::string read_network_mode(db::DbState& state) {
  auto g = state.lock();
  return stored_text(g.conn(), keys::kNetworkMode).value_or("local");
}

std::string read_network_mode(App& app) { return app.db ? read_network_mode(*app.db) : "local"; }

std::optional<std::uint16_t> parse_port_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
    if (v > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(v);
}

std::uint16_t read_server_port(db::DbState& state) {
  std::string text;
  {
    auto g = state.lock();
    text = stored_text(g.conn(), keys::kServerPort).value_or("8080");
  }
  return parse_port_text(text).value_or(kDefaultServerPort);
}

std::uint16_t read_server_port(App& app) { return app.db ? read_server_port(*app.db) : kDefaultServerPort; }

bool text_flag_is_true(std::string_view text) { return text == "1" || text == "true"; }

std::vector<std::string> get_server_lan_urls(App& app) {
  std::uint16_t port = read_server_port(app);  // releases the database before any socket work
  std::vector<std::string> urls;
  // Connecting a UDP socket sends nothing; it only makes the system pick the
  // route, and with it the local address another machine would reach.
  constexpr std::string_view targets[] = {"8.8.8.8", "1.1.1.1"};
  for (std::string_view target : targets) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) continue;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    ::inet_pton(AF_INET, target.data(), &to.sin_addr);  // a view of a literal, so terminated
    sockaddr_in local{};
    socklen_t len = sizeof local;
    bool usable = ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
                  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0 && local.sin_family == AF_INET;
    ::close(fd);
    if (!usable) continue;
    std::uint32_t addr = ntohl(local.sin_addr.s_addr);
    if (addr == 0 || (addr >> 24) == 127) continue;
    char buf[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, buf, sizeof buf);
    std::string url = "http://" + std::string(buf) + ":" + std::to_string(port);
    if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.push_back(std::move(url));
  }
  return urls;
}

}  // namespace orv::settings
