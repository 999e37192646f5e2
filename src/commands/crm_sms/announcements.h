#pragma once
// The maker's announcements, fetched on the page's request and stored as
// notifications once per remote id. The highest id seen is kept in a file of
// the application-data folder; it only grows, so announcements the user
// deleted do not come back.
#include <cstddef>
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
// A feed page is a few dozen announcements; a longer reply is refused whole.
inline constexpr std::size_t kFeedReplyBytes = 512 * 1024;
// One sync stores at most this many, the oldest first; the next sync asks
// for those after them.
inline constexpr std::size_t kAnnouncementsPerSync = 100;

namespace texts {
inline constexpr std::string_view decode_failed = "error decoding response body";
inline constexpr std::string_view send_failed = "error sending request for url (";
inline constexpr std::string_view reply_too_large =
    "پاسخ سرویس اعلان‌ها بزرگ‌تر از اندازه مجاز است";
inline constexpr std::string_view reply_too_deep =
    "پاسخ سرویس اعلان‌ها بیش از اندازه تودرتو است";
}  // namespace texts

struct RemoteAnnouncement {
  std::int64_t id = 0;
  std::string level;
  std::string title;
  std::optional<std::string> message;
};

// The feed's reply body: one JSON value whose `data` lists the announcements.
// A key given twice anywhere, an id that is neither a 64-bit integer nor a
// string of one, nesting past the reader's limit, or any other break of the
// form refuses the whole body.
Result<std::vector<RemoteAnnouncement>> decode_announcements(const std::string& body);

// A decimal text with an optional sign, trimmed; none when it is no 64-bit integer.
std::optional<std::int64_t> parse_id_text(std::string_view text);

}  // namespace orv::announcements
