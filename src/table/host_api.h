#pragma once
// What the desktop host offers to command bodies: native dialogs, opening
// things with the system, and the window. The window front end and the
// loopback browser front end implement it; tests use a scripted one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::host {

// The host layer's own name, where start-up texts name the host.
inline constexpr std::string_view kHostName = "OrvandiMax host";

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "xlsx", "png"
};

struct DialogRequest {
  enum class Kind { open_file, save_file, pick_folder } kind = Kind::open_file;
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

class Host {
 public:
  virtual ~Host() = default;
  // The chosen path, or none when the user cancelled.
  virtual std::optional<std::string> file_dialog(const DialogRequest& request) = 0;
  // Opens a web address, file or folder with the system's handler; false on failure.
  virtual bool open_with_system(const std::string& target) = 0;
  // The host's own name, used where start-up texts name the host.
  virtual std::string name() const = 0;
  // Shows a file selected in the file manager; by default opens its folder.
  virtual bool show_in_file_manager(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    return open_with_system(slash == 0 ? std::string("/") : path.substr(0, slash));
  }
};

}  // namespace orv::host
