#pragma once
// The setup hook: runs once, on the main thread, after the window exists and
// before the page can call anything.
#include <filesystem>
#include <string_view>

#include "core/result.h"
#include "table/app.h"

namespace orv {

// Printing without header and footer: sets "printing.print_header_footer" to
// false in the first existing profile Preferences file under the app-data
// folder, or creates Default/Preferences. Every failure is ignored.
void apply_print_preference(const std::filesystem::path& app_data);

// The print preference, the database (its error is the hook's error), and in
// server network mode the HTTP server for other installations.
Result<void> setup_app(App& app);

// What the host reports when the hook fails.
inline constexpr std::string_view kSetupFailedPrefix = "Failed to setup app: error encountered during setup hook: ";

}  // namespace orv
