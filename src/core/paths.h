#pragma once
// The user's folders on this platform.
#include <filesystem>
#include <optional>
#include <string_view>

namespace orv::paths {

inline constexpr std::string_view kIdentifier = "com.orvandimax.app";

// $XDG_DATA_HOME (or ~/.local/share) joined with the identifier; none when no home is known.
std::optional<std::filesystem::path> app_data_dir();
// The user's documents folder (XDG documents folder, else ~/Documents).
std::optional<std::filesystem::path> documents_dir();

}  // namespace orv::paths
