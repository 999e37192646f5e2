#include "commands/crm_sms/crm.h"

#include "core/clock.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::crm {

namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return text::trimmed(*s);
}

// A follow-up date of white space only is no date.
std::optional<std::string> follow_up_date(const std::optional<std::string>& s) {
  auto t = trimmed(s);
  if (t && t->empty()) return std::nullopt;
  return t;
}

constexpr std::string_view kInteractionColumns =
    "SELECT i.id AS id, i.contact_id AS contact_id, c.name AS contact_name, i.interaction_type AS interaction_type, "
    "i.title AS title, i.body AS body, i.next_contact_date AS next_contact_date, "
    "COALESCE(i.reminder_enabled, 0) AS reminder_enabled, i.created_at AS created_at, i.created_by AS created_by "
    "FROM crm_interactions i LEFT JOIN contacts c ON c.id = i.contact_id ";

constexpr std::string_view kTaskColumns =
    "SELECT t.id AS id, t.contact_id AS contact_id, c.name AS contact_name, t.title AS title, "
    "t.description AS description, t.due_date AS due_date, t.status AS status, t.created_at AS created_at, "
    "t.created_by AS created_by FROM crm_tasks t LEFT JOIN contacts c ON c.id = t.contact_id ";

Result<void> delete_crm_interaction(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM crm_interactions WHERE id = ?1", id);
  return ok();
}

// The follow-up date stays; only an update with the flag on brings it back.
Result<void> dismiss_crm_interaction_reminder(db::Connection& db, std::int64_t id) {
  db.run("UPDATE crm_interactions SET reminder_enabled = 0 WHERE id = ?1", id);
  return ok();
}

std::string task_status(const std::optional<std::string>& s) { return s.value_or("pending"); }

// Every column is rewritten: what the input leaves out becomes empty, and a
// left-out status makes the task pending again.
Result<void> update_crm_task(db::Connection& db, std::int64_t id, CrmTaskInput in) {
  db.run("UPDATE crm_tasks SET contact_id = ?1, title = ?2, description = ?3, due_date = ?4, status = ?5 WHERE id = ?6",
         in.contact_id, text::trimmed(in.title), trimmed(in.description), in.due_date, task_status(in.status), id);
  return ok();
}

Result<void> delete_crm_task(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM crm_tasks WHERE id = ?1", id);
  return ok();
}

// Due dates compare as texts with today's local date: a date with a time
// after it is not before today's date on that day, and an empty one is
// before every date. A failed refresh still lists the open tasks as they are.
void mark_overdue_crm_tasks(db::Connection& db) {
  try {
    db.run(
        "UPDATE crm_tasks SET status = 'overdue' WHERE status = 'pending' AND due_date IS NOT NULL AND due_date < ?1",
        clock::today());
  } catch (const Failure&) {
  }
}

}  // namespace

Result<std::vector<CrmInteraction>> get_crm_interactions(db::Connection& db, std::int64_t contact_id) {
  auto s = db.prepare(std::string(kInteractionColumns) + "WHERE i.contact_id = ?1 ORDER BY i.created_at DESC");
  s.bind(1, contact_id);
  return db::read_records<CrmInteraction>(s);
}

Result<std::int64_t> add_crm_interaction(db::Connection& db, CrmInteractionInput in) {
  return db.insert(
      "INSERT INTO crm_interactions (contact_id, interaction_type, title, body, next_contact_date, reminder_enabled, "
      "created_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      in.contact_id, text::trimmed(in.interaction_type), trimmed(in.title), trimmed(in.body),
      follow_up_date(in.next_contact_date), in.reminder_enabled.value_or(false), session::current_session_user());
}

// Every column but the author and the creation time is rewritten from the input.
Result<void> update_crm_interaction(db::Connection& db, std::int64_t id, CrmInteractionInput in) {
  db.run(
      "UPDATE crm_interactions SET contact_id = ?1, interaction_type = ?2, title = ?3, body = ?4, "
      "next_contact_date = ?5, reminder_enabled = ?6 WHERE id = ?7",
      in.contact_id, text::trimmed(in.interaction_type), trimmed(in.title), trimmed(in.body),
      follow_up_date(in.next_contact_date), in.reminder_enabled.value_or(false), id);
  return ok();
}

// Past, today's and future follow-ups alike: the page decides which are due.
// The long lists are written into the reply straight from their rows; no
// size is counted first (their growing room costs less than a count).
Result<rec::TextRows<CrmInteraction>> get_crm_interaction_reminders(db::Connection& db) {
  return db::record_text_rows<CrmInteraction>(
      db.prepare(std::string(kInteractionColumns) +
                 "WHERE COALESCE(i.reminder_enabled, 0) = 1 AND i.next_contact_date IS NOT NULL AND "
                 "TRIM(i.next_contact_date) != '' ORDER BY i.next_contact_date ASC"),
      0);
}

Result<rec::TextRows<CrmTask>> get_crm_tasks(db::Connection& db) {
  return db::record_text_rows<CrmTask>(
      db.prepare(std::string(kTaskColumns) +
                 "ORDER BY CASE t.status WHEN 'pending' THEN 0 WHEN 'overdue' THEN 1 WHEN 'done' THEN 2 ELSE 3 "
                 "END, t.due_date ASC"),
      0);
}

Result<std::int64_t> add_crm_task(db::Connection& db, CrmTaskInput in) {
  return db.insert(
      "INSERT INTO crm_tasks (contact_id, title, description, due_date, status, created_by) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      in.contact_id, text::trimmed(in.title), trimmed(in.description), in.due_date, task_status(in.status),
      session::current_session_user());
}

// Written into the reply straight from its rows, which are read after the
// overdue refresh (the row's refreshes_first) and see what it wrote. The
// status is kept from the index (the unary +), so the rows are read along
// the due dates' index and come in order as they are read, instead of all
// the open tasks being sorted before the first is sent.
Result<rec::TextRows<CrmTask>> get_overdue_crm_tasks(db::Connection& db) {
  return db::record_text_rows<CrmTask>(
      db.prepare(std::string(kTaskColumns) + "WHERE +t.status IN ('pending', 'overdue') ORDER BY t.due_date ASC"), 0);
}

namespace {

const Registration crm_commands{
    command("get_crm_interactions", Runs::task, get_crm_interactions, arg<std::int64_t>("contactId")).not_offered(),
    command("add_crm_interaction", Runs::task, add_crm_interaction, arg<CrmInteractionInput>("interaction"))
        .not_offered(),
    command("update_crm_interaction", Runs::task, update_crm_interaction, arg<std::int64_t>("id"),
            arg<CrmInteractionInput>("interaction"))
        .not_offered(),
    command("delete_crm_interaction", Runs::task, delete_crm_interaction, arg<std::int64_t>("id")).not_offered(),
    command("get_crm_interaction_reminders", Runs::task, get_crm_interaction_reminders).not_offered(),
    command("dismiss_crm_interaction_reminder", Runs::task, dismiss_crm_interaction_reminder, arg<std::int64_t>("id"))
        .not_offered(),
    command("get_crm_tasks", Runs::task, get_crm_tasks).not_offered(),
    command("add_crm_task", Runs::task, add_crm_task, arg<CrmTaskInput>("task")).not_offered(),
    command("update_crm_task", Runs::task, update_crm_task, arg<std::int64_t>("id"), arg<CrmTaskInput>("task"))
        .not_offered(),
    command("delete_crm_task", Runs::task, delete_crm_task, arg<std::int64_t>("id")).not_offered(),
    command("get_overdue_crm_tasks", Runs::task, get_overdue_crm_tasks)
        .refreshes_first(mark_overdue_crm_tasks)
        .not_offered(),
};

}  // namespace

}  // namespace orv::crm
