// Native file dialogs for the page: the page asks for one file or folder and
// gets the chosen path back as text, then hands it to the command that does
// the work. Nothing here reads or writes the file, and the database is never
// touched. Each dialog differs only in its kind, its one filter and whether
// the page may propose a file name.
#include <exception>
#include <optional>
#include <string>

#include "table/command.h"
#include "table/host_api.h"

namespace orv {
namespace {

using Kind = host::DialogRequest::Kind;

constexpr std::string_view kNoResultText = "Dialog cancelled";

// A cancelled dialog is no error (the reply is null); only a dialog that
// reports nothing at all fails. The reply's JSON writer turns bytes that are
// not UTF-8 into U+FFFD. A proposed name is passed whole, also when empty.
Result<std::optional<std::string>> ask(App& app, Kind kind, std::optional<host::FileFilter> filter,
                                       std::optional<std::string> default_path = std::nullopt) {
  if (!app.host) return err(kNoResultText);
  host::DialogRequest request;
  request.kind = kind;
  if (filter) request.filters.push_back(std::move(*filter));
  request.default_path = std::move(default_path);
  try {
    return app.host->file_dialog(request);
  } catch (const std::exception&) {
    return err(kNoResultText);
  }
}

host::FileFilter database_filter() { return {"SQLite Database", {"db"}}; }

Result<std::optional<std::string>> pick_image_file(App& app) {
  return ask(app, Kind::open_file, host::FileFilter{"تصویر", {"png", "jpg", "jpeg", "webp", "gif"}});
}
Result<std::optional<std::string>> pick_excel_file(App& app) {
  // Opening takes the older format too; saving writes xlsx only.
  return ask(app, Kind::open_file, host::FileFilter{"Excel", {"xlsx", "xls"}});
}
Result<std::optional<std::string>> show_open_dialog(App& app) { return ask(app, Kind::open_file, database_filter()); }
Result<std::optional<std::string>> show_open_directory_dialog(App& app) {
  return ask(app, Kind::pick_folder, std::nullopt);
}
Result<std::optional<std::string>> show_save_dialog(App& app, const std::optional<std::string>& default_path) {
  return ask(app, Kind::save_file, database_filter(), default_path);
}
Result<std::optional<std::string>> save_pdf_file_dialog(App& app, const std::optional<std::string>& default_path) {
  return ask(app, Kind::save_file, host::FileFilter{"PDF", {"pdf"}}, default_path);
}
Result<std::optional<std::string>> save_excel_file_dialog(App& app, const std::optional<std::string>& default_path) {
  return ask(app, Kind::save_file, host::FileFilter{"Excel", {"xlsx"}}, default_path);
}
Result<std::optional<std::string>> save_text_file_dialog(App& app, const std::optional<std::string>& default_path) {
  return ask(app, Kind::save_file, host::FileFilter{"Text", {"txt"}}, default_path);
}

using OptText = std::optional<std::string>;

const Registration dialogs_commands{
    command("pick_image_file", Runs::task, pick_image_file).local_only(),
    command("pick_excel_file", Runs::task, pick_excel_file).local_only(),
    command("show_open_dialog", Runs::task, show_open_dialog).local_only(),
    command("show_open_directory_dialog", Runs::task, show_open_directory_dialog).local_only(),
    command("show_save_dialog", Runs::task, show_save_dialog, arg<OptText>("defaultPath")).local_only(),
    command("save_pdf_file_dialog", Runs::task, save_pdf_file_dialog, arg<OptText>("defaultPath")).local_only(),
    command("save_excel_file_dialog", Runs::task, save_excel_file_dialog, arg<OptText>("defaultPath")).local_only(),
    command("save_text_file_dialog", Runs::task, save_text_file_dialog, arg<OptText>("defaultPath")).local_only(),
};

}  // namespace
}  // namespace orv
