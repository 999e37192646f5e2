#pragma once
// Handing things to the system's opener (see system_open.cpp); the Telegram
// backup ends with these two steps.
#include "core/result.h"
#include "table/app.h"

namespace orv {

// The path must name an existing file; the file manager shows it selected
// (or its folder, where no file manager answers).
Result<void> show_file_in_file_manager(App& app, const std::string& path);
// Opens the Telegram web client in the default browser.
Result<void> open_telegram_web(App& app);

}  // namespace orv
