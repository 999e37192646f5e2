/*
 * Works out which database file to use and keeps it and its folder closed to other users.
 * resolve_db_path first makes the folder exist, then takes the path stored by
 * save_db_path_override, or else a default name. database_location_status compares those two
 * answers with what is on disk, and so may create the folder as well.
 */
#include "db/location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/trim.h"
#include "db/open.h"
#include "db/text.h"

namespace orv::db {
namespace fs = std::filesystem;

namespace {

// Exists in the sense that its metadata can be read.
bool exists_quietly(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  // A path whose status cannot be read, for lack of permission on its folder say, counts as
  // missing.
  return !ec && st.type() != fs::file_type::not_found;
}

// The folder itself is made 0700; folders above it are the user's and keep
// the usual mode.
Result<void> ensure_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
    // mkdir sets the mode at creation, so the folder is at no moment wider than 0700. EEXIST
    // passes for a folder made meanwhile, but a plain file of that name gives it too, hence the
    // second check.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return err(kCreateAppDataFailed);
    if (!fs::is_directory(folder, ec)) return err(kCreateAppDataFailed);
  }
  keep_private_folder(folder);
  return ok();
}

}  // namespace

namespace {

// Takes from a folder or regular file of this user every permission bit
// outside `mode`; anything else is left alone.
void tighten(const fs::path& p, bool folder, mode_t mode) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return;
  mode_t now = st.st_mode & 07777;
  // Bits are removed, never added: 0644 under 0600 becomes 0600, while 0400 stays 0400.
  if (now & ~mode) ::chmod(p.c_str(), now & mode);
}

}  // namespace

void keep_private_folder(const fs::path& folder) { tighten(folder, true, 0700); }
void keep_private_file(const fs::path& file) { tighten(file, false, 0600); }

void create_private_file(const fs::path& file) {
  // O_EXCL makes the open fail with EEXIST on an existing file, whose content stays untouched
  // while its mode is tightened.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0)
    ::close(fd);
  else if (errno == EEXIST)
    keep_private_file(file);
}

fs::path default_db_path(const fs::path& folder) {
  for (std::string_view name : kDbFileNames) {
    fs::path p = folder / name;
    if (exists_quietly(p)) return p;
  }
  return folder / kDbFileNames[0];
}

Result<fs::path> db_path_override_file(const fs::path& app_data) {
  auto made = ensure_folder(app_data);
  if (!made.ok()) return err(made.error());
  return app_data / kOverrideFileName;
}

Result<fs::path> resolve_db_path(const fs::path& app_data) {
  auto made = ensure_folder(app_data);
  if (!made.ok()) return err(made.error());
  fs::path override_file = app_data / kOverrideFileName;
  if (exists_quietly(override_file)) {
    std::ifstream in(override_file, std::ios::binary);
    if (in) {
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Text that is not UTF-8 counts as unreadable, like a file that cannot be read.
      if (!in.bad() && valid_utf8(content)) {
        auto trimmed = text::trim(content);
        // Blank content falls through to the default; a stored path is returned even when no file
        // is there.
        if (!trimmed.empty()) return fs::path(std::string(trimmed));
      }
    }
  }
  return default_db_path(app_data);
}

Result<void> save_db_path_override(const fs::path& app_data, const std::string& path) {
  auto file = db_path_override_file(app_data);
  if (!file.ok()) return err(file.error());
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  if (!out) return err("Failed to write " + file->string());
  auto trimmed = text::trim(path);
  out.write(trimmed.data(), static_cast<std::streamsize>(trimmed.size()));
  out.close();
  // Buffered bytes may be written at the close, so a full disk can show up here first.
  if (!out) return err("Failed to write " + file->string());
  return ok();
}

Result<LocationStatus> database_location_status(const fs::path& app_data) {
  auto configured = resolve_db_path(app_data);
  if (!configured.ok()) return err(configured.error());
  fs::path def = default_db_path(app_data);
  LocationStatus s;
  s.configured_path = configured->string();
  s.default_path = def.string();
  s.primary_accessible = exists_quietly(*configured);
  // Without an override both paths are the same, so this stays false even when the file is
  // missing.
  s.using_fallback = !s.primary_accessible && exists_quietly(def);
  return s;
}

std::vector<std::string> collect_integrity_check_messages(Stmt& rows) {
  std::vector<std::string> out;
  while (rows.step()) {
    if (rows.is_null(0)) continue;
    out.push_back(rows.text(0));
  }
  return out;
}

}  // namespace orv::db
