#pragma once
// The maker's announcements, fetched on the page's request and stored as
// notifications once per remote id. The highest id seen is kept in a file of
// the application-data folder; it only grows, so announcements the user
// deleted do not come back.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orv::announcements {

inline constexpr std::string_view kLastSeenFile = "last_seen_announcement_id.txt";
inline constexpr std::string_view kFeedPath = "/wp-json/wlx/v1/announcements";

struct RemoteAnnouncement {
  std::int64_t id = 0;
  std::string level;
  std::string title;
  std::optional<std::string> message;
};

// The feed's reply body: one JSON value whose `data` lists the announcements.
// A key given twice anywhere, an id that is neither a 64-bit integer nor a
// string of one, or any other break of the form refuses the whole body.
Result<std::vector<RemoteAnnouncement>> decode_announcements(const std::string& body);

// A decimal text with an optional sign, trimmed; none when it is no 64-bit integer.
std::optional<std::int64_t> parse_id_text(std::string_view text);

}  // namespace orv::announcements
