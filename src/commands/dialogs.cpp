// Native file dialogs for the page: the page asks for one file and gets the
// chosen path back as text, then hands it to the command that does the work.
// Nothing here reads or writes the file, and the database is never touched.
#include <exception>
#include <optional>
#include <string>

#include "table/host_api.h"
#include "table/command.h"

namespace orv {
namespace {

constexpr const char* kNoResultText = "Dialog cancelled";

// Shows one open-file dialog with a single filter. A cancelled dialog is no
// error (the reply is null); only a dialog that reports nothing at all fails.
// The reply's JSON writer turns bytes that are not UTF-8 into U+FFFD.
Result<std::optional<std::string>> open_one_file(App& app, host::FileFilter filter) {
  if (!app.host) return err(kNoResultText);
  host::DialogRequest request;
  request.kind = host::DialogRequest::Kind::open_file;
  request.filters.push_back(std::move(filter));
  try {
    return app.host->file_dialog(request);
  } catch (const std::exception&) {
    return err(kNoResultText);
  }
}

Result<std::optional<std::string>> pick_image_file(App& app) {
  return open_one_file(app, {"تصویر", {"png", "jpg", "jpeg", "webp", "gif"}});
}

const Registration reg{
    command("pick_image_file", Runs::task, pick_image_file).local_only(),
};

}  // namespace
}  // namespace orv
