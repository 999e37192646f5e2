// A fresh backup packed into a ZIP archive in Documents/OrvandiMax_Backups,
// ready to be dropped into Telegram: the folder is shown and Telegram's web
// client opened.
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "commands/data/backup.h"
#include "core/clock.h"
#include "core/paths.h"
#include "table/command.h"
#include "table/host_api.h"

namespace orv::telegram_backup {
namespace fs = std::filesystem;

namespace texts {
inline constexpr std::string_view no_documents = "مسیر Documents یافت نشد: ";
inline constexpr std::string_view folder_failed = "ایجاد پوشه پشتیبان ناموفق بود: ";
inline constexpr std::string_view zip_create_failed = "ایجاد فایل zip ناموفق بود: ";
inline constexpr std::string_view entry_failed = "شروع فشردهسازی ناموفق بود: ";
inline constexpr std::string_view read_failed = "خواندن فایل پشتیبان ناموفق بود: ";
inline constexpr std::string_view compress_failed = "فشردهسازی ناموفق بود: ";
inline constexpr std::string_view show_failed = "باز کردن پوشه ناموفق بود: ";
inline constexpr std::string_view telegram_failed = "باز کردن تلگرام ناموفق بود: ";
inline constexpr std::string_view too_large =
    "the database copy reaches 4 GiB, more than one ZIP entry without ZIP64 holds";
inline constexpr std::string_view no_handler = "the system has no handler for it";
}  // namespace texts

inline constexpr std::string_view kFolderName = "OrvandiMax_Backups";
inline constexpr std::string_view kTelegramWeb = "https://web.telegram.org/k/";

struct TelegramBackupFile {
  std::string zip_path;
  std::string file_name;
  std::string folder_path;
};

}  // namespace orv::telegram_backup

ORV_RECORD(orv::telegram_backup::TelegramBackupFile, "TelegramBackupFile",
           field("zipPath", &orv::telegram_backup::TelegramBackupFile::zip_path),
           field("fileName", &orv::telegram_backup::TelegramBackupFile::file_name),
           field("folderPath", &orv::telegram_backup::TelegramBackupFile::folder_path));

namespace orv::telegram_backup {
namespace {

Result<fs::path> ensure_backup_folder() {
  auto docs = paths::documents_dir();
  if (!docs) return err(std::string(texts::no_documents) + "no home folder is known");
  fs::path folder = *docs / kFolderName;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err(std::string(texts::folder_failed) + ec.message());
  return folder;
}

// One Deflate entry at level 6, stamped with the UTC time in MS-DOS form and
// the Unix mode 0644. libzip writes the archive beside its name and renames
// it when complete, so a failed run leaves no partial archive behind.
Result<void> write_backup_zip(const fs::path& source, const fs::path& archive, const std::string& entry) {
  int code = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = std::string(texts::zip_create_failed) + std::string(zip_error_strerror(&e));
    zip_error_fini(&e);
    return err(text);
  }
  auto give_up = [&](std::string_view head, const std::string& why) {
    zip_discard(za);
    return err(std::string(head) + why);
  };
  std::error_code ec;
  auto size = fs::file_size(source, ec);
  if (ec || !std::ifstream(source, std::ios::binary))
    return give_up(texts::read_failed, ec ? ec.message() : "cannot be opened");
  if (size >= (std::uintmax_t(1) << 32)) return give_up(texts::compress_failed, std::string(texts::too_large));
  zip_source_t* src = zip_source_file(za, source.c_str(), 0, -1);
  if (!src) return give_up(texts::read_failed, zip_strerror(za));
  zip_int64_t idx = zip_file_add(za, entry.c_str(), src, ZIP_FL_ENC_GUESS | ZIP_FL_OVERWRITE);
  if (idx < 0) {
    zip_source_free(src);
    return give_up(texts::entry_failed, zip_strerror(za));
  }
  auto i = static_cast<zip_uint64_t>(idx);
  // libzip turns a time into MS-DOS fields through the local time zone;
  // shifting by the zone's offset makes those fields the UTC time.
  std::time_t now = clock::now();
  std::tm local{};
  localtime_r(&now, &local);
  if (zip_set_file_compression(za, i, ZIP_CM_DEFLATE, 6) < 0 ||
      zip_file_set_mtime(za, i, now - local.tm_gmtoff, 0) < 0 ||
      zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) < 0)
    return give_up(texts::entry_failed, zip_strerror(za));
  if (zip_close(za) < 0) return give_up(texts::compress_failed, zip_strerror(za));
  return ok();
}

// Calls are taken one at a time: two in the same second share their names.
Result<TelegramBackupFile> prepare_backup_for_telegram(App& app) {
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> l(one_at_a_time);
  auto folder = ensure_backup_folder();
  if (!folder.ok()) return err(folder.error());
  std::string copy_name = "OrvandiMax_" + clock::local_time_text("%Y%m%d_%H%M%S") + ".db";
  std::string zip_name = copy_name.substr(0, copy_name.size() - 3) + ".zip";
  fs::path copy = *folder / copy_name;
  fs::path archive = *folder / zip_name;
  if (auto r = backup::backup_database_to_file(*app.db, copy.string()); !r) return err(r.error());
  if (auto r = write_backup_zip(copy, archive, copy_name); !r) return err(r.error());
  std::error_code ec;
  fs::remove(copy, ec);  // the archive holds it; a copy left behind does no harm
  if (auto r = backup::record_last_backup(*app.db); !r) return err(r.error());
  if (!app.host || !app.host->show_in_file_manager(archive.string()))
    return err(std::string(texts::show_failed) + std::string(texts::no_handler));
  if (!app.host->open_with_system(std::string(kTelegramWeb)))
    return err(std::string(texts::telegram_failed) + std::string(texts::no_handler));
  return TelegramBackupFile{archive.string(), zip_name, folder->string()};
}

const Registration telegram_backup_commands{
    command("prepare_backup_for_telegram", Runs::task, prepare_backup_for_telegram).local_only(),
};

}  // namespace
}  // namespace orv::telegram_backup
