// Handing a folder, a file or the Telegram web client to the system. The path
// comes from the page, so it never passes through a shell: the host gives it
// as one argument to the platform's opener (GIO in the window, xdg-open in
// browser mode), and web addresses are limited to the schemes the host allows.
// Success means only that the opener started.
#include <filesystem>
#include <string>

#include "commands/data/system_open.h"
#include "core/trim.h"
#include "table/command.h"
#include "table/host_api.h"

namespace orv {
namespace system_open::texts {
constexpr std::string_view kBadPath = "مسیر معتبر نیست";
constexpr std::string_view kNoFolder = "پوشه فایل قابل تشخیص نیست";
constexpr std::string_view kFolderMissing = "پوشه موردنظر پیدا نشد";
constexpr std::string_view kFileMissing = "فایل پشتیبان یافت نشد";
constexpr std::string_view kOpenFolderFailed = "باز کردن پوشه ناموفق بود: ";
constexpr std::string_view kOpenTelegramFailed = "باز کردن تلگرام ناموفق بود: ";
constexpr std::string_view kOpenerDidNotStart = "the system's opener could not be started";
}  // namespace system_open::texts

// The web client's address; its path is /k/.
constexpr std::string_view kTelegramWebUrl = "https://web.telegram.org/k/";

namespace {
namespace fs = std::filesystem;
namespace T = system_open::texts;

Result<void> open_folder_in_file_manager(App& app, const std::string& path) {
  std::string p = text::trimmed(path);
  if (p.empty()) return err(T::kBadPath);
  std::error_code ec;
  fs::path folder = p;
  if (!fs::is_directory(folder, ec)) {
    // The folder of the file named, whether or not the file exists. A bare
    // name has the empty folder, which is not found below.
    fs::path parent = folder.parent_path();
    if (parent == folder) return err(T::kNoFolder);
    folder = parent;
  }
  if (folder.empty() || !fs::is_directory(folder, ec)) return err(T::kFolderMissing);
  // The opener wants an absolute path; a relative one is taken from the program's folder.
  fs::path absolute = fs::absolute(folder, ec);
  if (ec) return err(T::kFolderMissing);
  if (!app.host || !app.host->open_with_system(absolute.string()))
    return err(std::string(T::kOpenFolderFailed) + std::string(T::kOpenerDidNotStart));
  return ok();
}

}  // namespace

// Also the last step of the Telegram backup, which shows its archive.
Result<void> show_file_in_file_manager(App& app, const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return err(T::kFileMissing);
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return err(T::kFileMissing);
  if (!app.host || !app.host->show_in_file_manager(absolute.string()))
    return err(std::string(T::kOpenFolderFailed) + std::string(T::kOpenerDidNotStart));
  return ok();
}

Result<void> open_telegram_web(App& app) {
  if (!app.host || !app.host->open_with_system(std::string(kTelegramWebUrl)))
    return err(std::string(T::kOpenTelegramFailed) + std::string(T::kOpenerDidNotStart));
  return ok();
}

namespace {

Result<void> show_file_in_file_manager_cmd(App& app, const std::string& path) {
  return show_file_in_file_manager(app, text::trimmed(path));
}

Result<void> open_telegram(App& app) { return open_telegram_web(app); }

const Registration system_open_commands{
    command("open_folder_in_file_manager", Runs::task, open_folder_in_file_manager, arg<std::string>("path"))
        .local_only(),
    command("show_file_in_file_manager", Runs::task, show_file_in_file_manager_cmd, arg<std::string>("path"))
        .local_only(),
    command("open_telegram", Runs::task, open_telegram).local_only(),
};

}  // namespace
}  // namespace orv
