// The page's three commands of the import of older data: choosing the file,
// its preview, and the import itself. The file is read before the database
// lock is taken; the import then holds the lock from the pre-import copy to
// its commit, so nothing else writes in between and a failure rolls back to
// exactly what the copy holds.
#include <sqlite3.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/data/backup.h"
#include "commands/import/import_run.h"
#include "core/clock.h"
#include "import/detection.h"
#include "import/dump_reader.h"
#include "import/progress.h"
#include "table/command.h"
#include "table/host_api.h"

namespace orv::import {
namespace {

namespace fs = std::filesystem;

namespace command_texts {
inline constexpr std::string_view pick_cancelled = "انتخاب فایل لغو شد.";
inline constexpr std::string_view bad_mode = "mode باید merge یا replace باشد.";
inline constexpr std::string_view use_restore = "برای فایل .db از «بازیابی» در بخش دیتابیس استفاده کنید.";
inline constexpr std::string_view unknown_kind = "نوع فایل شناخته نشد.";
inline constexpr std::string_view auto_backup = "پشتیبان خودکار: ";
inline constexpr std::string_view failed = "ورود داده انجام نشد و هیچ تغییری در پایگاه داده ثبت نشد: ";
}  // namespace command_texts

Result<std::optional<std::string>> pick_import_file(App& app) {
  if (!app.host) return err(command_texts::pick_cancelled);
  host::DialogRequest request;
  request.kind = host::DialogRequest::Kind::open_file;
  request.filters.push_back(host::FileFilter{"پشتیبان Quenlix / OrvandiMax", {"sql", "db", "sqlite", "sqlite3"}});
  try {
    return app.host->file_dialog(request);
  } catch (const std::exception&) {
    return err(command_texts::pick_cancelled);
  }
}

Result<ImportPreview> preview_import(App&, std::string source_path) {
  ProgressScope scope;
  return preview_source(source_path);
}

// How far the import under way has come; it reads no database, so it answers
// at once while the import holds it.
Result<ProgressView> get_import_progress(App&) { return progress().view(); }

ImportReport refused_report(const ImportPreview& preview, const std::string& mode, std::string_view message,
                            bool with_error) {
  ImportReport r;
  r.success = false;
  r.message = message;
  r.source_kind = preview.source_kind;
  r.mode = mode;
  r.warnings = preview.warnings;
  if (with_error) r.errors.emplace_back(message);
  return r;
}

// Beside the database, under the time of the copy; a second copy within the
// same second takes the next free suffix instead of replacing the first.
std::string pre_import_name(const std::string& db_path) {
  fs::path folder = fs::path(db_path).parent_path();
  std::string stem = "orvandimax_pre_import_" + clock::local_time_text("%Y%m%d_%H%M%S");
  fs::path target = folder / (stem + ".db");
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) || fs::exists(fs::path(target.string() + "-wal"), ec); ++n)
    target = folder / (stem + "_" + std::to_string(n) + ".db");
  return target.string();
}

Result<ImportReport> run_import(App& app, std::string source_path, std::string mode) {
  if (mode != "merge" && mode != "replace") return err(command_texts::bad_mode);
  const bool replace = mode == "replace";
  ProgressScope scope;
  auto file = check_source(source_path);
  if (!file) return err(file.error());
  std::string text;
  ImportPreview preview;
  dump::DumpIndex index;
  if (file->ext == "sql") {
    auto t = read_dump(*file);
    if (!t) return err(t.error());
    text = std::move(t).value();
    index = index_with_progress(text);
    if (auto whole = check_dump_whole(index); !whole) return err(whole.error());
    preview = preview_qx_dump(source_path, file->size, text, index);
  } else if (file->ext == "db" || file->ext == "sqlite" || file->ext == "sqlite3") {
    auto p = preview_database_file(source_path, *file);
    if (!p) return err(p.error());
    return refused_report(*p, mode, command_texts::use_restore, false);
  } else {
    return err(import::texts::unsupported);
  }
  if (preview.source_kind == kind::unknown) return refused_report(preview, mode, command_texts::unknown_kind, true);

  auto g = app.db->lock();
  auto& conn = g.conn();
  std::optional<std::string> copy;
  if (replace) {
    std::string db_path = app.db->path();
    std::error_code ec;
    if (!db_path.empty() && fs::exists(db_path, ec)) {
      std::string target = pre_import_name(db_path);
      if (auto r = backup::copy_database_to(conn, target); !r) return err(r.error());
      copy = target;
    }
  }
  // A fatal failure answers its own text behind the head; the command table
  // puts the database's words for a full disk, a damaged file and the like
  // in Persian, as it does for every command.
  ImportReport report;
  try {
    db::Tx tx(conn, "BEGIN IMMEDIATE");
    ImportRunParams params{preview.store_id, source_path, text, replace, preview.source_kind, &index};
    report = run_qx_import(conn, params);
    tx.commit();
  } catch (const Failure& e) {
    return err(std::string(command_texts::failed) + e.what());
  } catch (const std::bad_alloc&) {
    return err(std::string(command_texts::failed) + sqlite3_errstr(SQLITE_NOMEM));
  }
  if (copy) report.warnings.push_back(std::string(command_texts::auto_backup) + *copy);
  return report;
}

const Registration import_commands_commands{
    command("pick_import_file", Runs::task, pick_import_file).local_only(),
    command("preview_import", Runs::task, preview_import, arg<std::string>("sourcePath")).local_only(),
    command("get_import_progress", Runs::inline_, get_import_progress).local_only(),
    // A remote caller would name a file on the server machine and, in
    // replace mode, wipe its data: only the desktop itself imports.
    command("run_import", Runs::task, run_import, arg<std::string>("sourcePath"), arg<std::string>("mode"))
        .local_only(),
};

}  // namespace
}  // namespace orv::import
