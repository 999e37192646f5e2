/*
 * Keeps the notifications table behind a set of page commands: rows are added, listed newest
 * first, counted while unread, marked as read and deleted. Each command runs one SQL statement on
 * the connection it is handed, so nothing is remembered between calls and they may come in any
 * order. Levels pass through the normalizer on their way into the table and are read back as
 * stored.
 */
#include "commands/crm_sms/notifications.h"

#include "db/record_row.h"
#include "table/command.h"

namespace orv::notifications {

// The view returned points at a literal here and not into the argument, so it stays valid after
// the caller's string is gone.
std::string_view normalize_notification_level(std::string_view level) {
  for (std::string_view known : {"success", "error", "warning", "info"})
    if (level == known) return known;
  return "info";
}

// A negative limit lists every row.
Result<std::vector<Notification>> get_notifications(db::Connection& db, std::optional<std::int64_t> limit) {
  // Rows created at the same moment are told apart by id, so the one added later still comes
  // first.
  auto s = db.prepare(
      "SELECT id, level, title, message, is_read, created_at FROM notifications "
      "ORDER BY created_at DESC, id DESC LIMIT ?1");
  // A limit left out means 50 rows, while a limit of 0 gives an empty list.
  s.bind(1, limit.value_or(50));
  return db::read_records<Notification>(s);
}

namespace {

// Title and message are stored as given, untrimmed. The columns not named here, such as is_read
// and created_at, are left to the table's defaults.
Result<std::int64_t> add_notification(db::Connection& db, std::string level, std::string title,
                                      std::optional<std::string> message) {
  return db.insert("INSERT INTO notifications (level, title, message) VALUES (?1, ?2, ?3)",
                   normalize_notification_level(level), title, message);
}

Result<std::int64_t> get_unread_notification_count(db::Connection& db) {
  return db.one_i64("SELECT COUNT(*) FROM notifications WHERE is_read = 0").value_or(0);
}

Result<void> mark_notification_read(db::Connection& db, std::int64_t id) {
  // The number of changed rows is not looked at, so an id that matches nothing is not reported.
  db.run("UPDATE notifications SET is_read = 1 WHERE id = ?1", id);
  return ok();
}

Result<void> mark_all_notifications_read(db::Connection& db) {
  // The condition leaves rows already read untouched.
  db.run("UPDATE notifications SET is_read = 1 WHERE is_read = 0");
  return ok();
}

Result<void> delete_notification(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM notifications WHERE id = ?1", id);
  return ok();
}

// Cleared announcements stay away: the feed is asked only for ids above the
// last one seen, which clearing leaves as it is.
Result<void> clear_all_notifications(db::Connection& db) {
  db.run("DELETE FROM notifications");
  return ok();
}

// The args follow the order of each function's parameters after the connection, so a changed
// signature has to be followed here.
const Registration notifications_commands{
    command("add_notification", Runs::task, add_notification, arg<std::string>("level"), arg<std::string>("title"),
            arg<std::optional<std::string>>("message"))
        .not_offered(),
    command("get_notifications", Runs::task, get_notifications, arg<std::optional<std::int64_t>>("limit"))
        .not_offered(),
    command("get_unread_notification_count", Runs::task, get_unread_notification_count).not_offered(),
    command("mark_notification_read", Runs::task, mark_notification_read, arg<std::int64_t>("id")).not_offered(),
    command("mark_all_notifications_read", Runs::task, mark_all_notifications_read).not_offered(),
    command("delete_notification", Runs::task, delete_notification, arg<std::int64_t>("id")).not_offered(),
    command("clear_all_notifications", Runs::task, clear_all_notifications).not_offered(),
};

}  // namespace

}  // namespace orv::notifications
