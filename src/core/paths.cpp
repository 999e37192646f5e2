/*
 * Works out folder paths from environment variables and the user's own folder settings. It only
 * computes paths: no folder is created or checked for existence.
 */
#include "core/paths.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace orv::paths {
namespace fs = std::filesystem;

static std::optional<fs::path> home() {
  const char* h = std::getenv("HOME");
  if (!h || !*h) return std::nullopt;
  return fs::path(h);
}

std::optional<fs::path> app_data_dir() {
  const char* x = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, as it would depend on the working directory.
  if (x && *x && fs::path(x).is_absolute()) return fs::path(x) / kIdentifier;
  auto h = home();
  if (!h) return std::nullopt;
  return *h / ".local" / "share" / kIdentifier;
}

std::optional<fs::path> documents_dir() {
  auto h = home();
  if (!h) return std::nullopt;
  // user-dirs.dirs holds lines such as XDG_DOCUMENTS_DIR="$HOME/Documents".
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  fs::path dirs = (cfg && *cfg ? fs::path(cfg) : *h / ".config") / "user-dirs.dirs";
  std::ifstream in(dirs);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    // The size test keeps the key's own opening quote from passing as the closing one, which would
    // make the length below wrap.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string v = line.substr(key.size(), line.size() - key.size() - 1);
    // `$HOME/Docs` drops six characters, slash included, because joining `/Docs` would replace the
    // home folder.
    if (v.rfind("$HOME", 0) == 0) return *h / v.substr(v.size() > 5 && v[5] == '/' ? 6 : 5);
    if (!v.empty() && v[0] == '/') return fs::path(v);
  }
  return *h / "Documents";
}

}  // namespace orv::paths
