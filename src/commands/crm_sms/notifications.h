#pragma once
// The application's own inbox: notifications added by the page and the
// announcements the maker's feed publishes (those carry their remote id, which
// the table holds unique so that one announcement is stored once).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::notifications {

struct Notification {
  std::int64_t id = 0;
  std::string level;
  std::string title;
  std::optional<std::string> message;
  bool is_read = false;
  std::string created_at;
};

// "success", "error", "warning" and "info" stand as they are (case counts);
// anything else is stored as "info", so the table's check never refuses it.
std::string_view normalize_notification_level(std::string_view level);

Result<std::vector<Notification>> get_notifications(db::Connection& db, std::optional<std::int64_t> limit);

}  // namespace orv::notifications

ORV_RECORD(orv::notifications::Notification, "Notification", field("id", &orv::notifications::Notification::id),
           field("level", &orv::notifications::Notification::level),
           field("title", &orv::notifications::Notification::title),
           field("message", &orv::notifications::Notification::message),
           field("is_read", &orv::notifications::Notification::is_read),
           field("created_at", &orv::notifications::Notification::created_at));
