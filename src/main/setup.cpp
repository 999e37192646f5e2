/*
 * Prepares the program at start-up, in a fixed order: the WebView profile's print preference, then
 * the database, then the HTTP server if the settings ask for one. The preference step reports
 * nothing, so a failure there leaves start-up going. A database error ends setup_app at once,
 * because the later steps all read through app.db.
 */
#include "main/setup.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "commands/crm_sms/sms.h"
#include "commands/settings/settings.h"
#include "core/console.h"
#include "db/open.h"
#include "records/json.h"
#include "server/server.h"

namespace orv {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNewPreferences = R"({"printing":{"print_header_footer":false}})";

// A path whose status cannot be read counts as absent, so the search moves on to the next
// candidate.
bool exists_at_all(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

// An empty file reads as success with empty text, since only in.bad() is checked; `out` changes
// only on success.
bool read_file(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

bool write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a failed last write shows in fail() only after this.
  out.close();
  return !out.fail();
}

void edit_preferences(const fs::path& file) {
  std::string text;
  if (!read_file(file, text)) return;
  // A byte-order mark is no JSON; the parser would skip it silently.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return;
  json value = json::parse(text, nullptr, false);  // also refuses text that is no UTF-8
  if (value.is_discarded()) return;

  // For example, {"a":1} becomes {"a":1,"printing":{"print_header_footer":false}}. A "printing"
  // that is no object keeps its value.
  if (value.is_object()) {
    auto p = value.find("printing");
    if (p != value.end() && p->is_object()) {
      auto h = p->find("print_header_footer");
      if (h != p->end() && h->is_boolean() && !h->get<bool>()) return;  // already set: left untouched
    }
    if (p == value.end()) p = value.emplace("printing", json::object()).first;
    if (p->is_object()) (*p)["print_header_footer"] = false;
  }
  // Compact, keys in byte order (the json type keeps them sorted).
  write_file(file, value.dump());
}

}  // namespace

void apply_print_preference(const fs::path& app_data) {
  if (app_data.empty()) return;
  const fs::path candidates[] = {
      app_data / "Default" / "Preferences",
      app_data / "webview2-data" / "Default" / "Preferences",
      app_data / "WebView2" / "Default" / "Preferences",
      app_data / "EBWebView" / "Default" / "Preferences",
  };
  // Only the first existing file counts, even when edit_preferences gives up on it.
  for (const auto& c : candidates) {
    if (exists_at_all(c)) {
      edit_preferences(c);
      return;
    }
  }
  std::error_code ec;
  fs::create_directories(app_data / "Default", ec);
  if (ec) return;
  write_file(candidates[0], std::string(kNewPreferences));
}

Result<void> setup_app(App& app) {
  apply_print_preference(app.app_data);

  if (auto r = db::init_database(app.app_data, app.db); !r.ok()) return r;
  {
    // Campaigns an earlier run was sending when it ended.
    auto held = app.db->lock();
    // An error here is only printed and start-up goes on, unlike one from init_database.
    auto closed = catch_text([&] {
      sms::close_cut_off_campaigns(held.conn());
      return ok();
    });
    if (!closed.ok()) print_line("[SMS] " + closed.error());
  }

  if (settings::read_network_mode(*app.db) == "server") {
    std::uint16_t port = settings::read_server_port(*app.db);
    print_line("[Server] Network mode is 'server', starting HTTP server on port " + std::to_string(port));
    server::start_http_server(app, port);
  }
  return ok();
}

}  // namespace orv
