#include "config/capabilities.h"

#include <algorithm>

namespace orv::config {

// Only what the page really calls: opening web addresses with the system, its
// zoom, and the native message and confirmation boxes. The SQL service is not
// offered: it would read the database outside the permission gate.
const std::vector<std::string_view>& allowed_plugins() {
  static const std::vector<std::string_view> names = {
      "plugin:dialog|confirm",
      "plugin:dialog|message",
      "plugin:shell|open",
      "plugin:webview|set_webview_zoom",
  };
  return names;
}

bool plugin_allowed(std::string_view full_name) {
  const auto& names = allowed_plugins();
  return std::find(names.begin(), names.end(), full_name) != names.end();
}

}  // namespace orv::config
