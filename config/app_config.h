#pragma once
// The application's built-in configuration: who it is, its one window, and
// what the page is given (the embedded files and the host commands it may use).
// Every value is a constant of the program; nothing is read at run time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded.h"

namespace orv::config {

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
};
// "3.8.7" → {3, 8, 7}; throws std::invalid_argument for anything else
// (pre-release and build parts included, which this program never has).
SemVer parse_semver(std::string_view text);

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool centred = false;
  bool maximised = false;
  bool resizable = true;
  bool decorated = true;
};

struct AppConfig {
  std::string product_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  std::string description;
  std::string program_name;
  WindowConfig window;
};

struct AppContext {
  AppConfig config;
  const host::EmbeddedTable* files = nullptr;
  // The default window icon: 32 × 32 RGBA pixels, row by row.
  static constexpr int kIconSize = 32;
  std::vector<std::uint8_t> icon_rgba;
};

// Assembles the context the entry point hands to the host.
AppContext build_app_context(const host::EmbeddedTable& files);

}  // namespace orv::config
