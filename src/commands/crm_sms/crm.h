#pragma once
// Customer relations: interactions logged against a contact (an interaction
// whose follow-up date is set and whose reminder is on is listed as a
// follow-up until dismissed) and tasks with an optional contact and due date.
// A task's status is free text; "pending", "overdue" and "done" rank in that
// order, and a pending task turns overdue only when the open tasks are asked
// for and its due date text is before today's local date.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/rows.h"
#include "records/text_rows.h"

namespace orv::crm {

struct CrmInteractionInput {
  std::int64_t contact_id = 0;
  std::string interaction_type;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> next_contact_date;
  std::optional<bool> reminder_enabled;
};

struct CrmInteraction {
  std::int64_t id = 0;
  std::int64_t contact_id = 0;
  std::optional<std::string> contact_name;
  std::string interaction_type;
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> next_contact_date;
  bool reminder_enabled = false;
  std::string created_at;
  std::optional<std::int64_t> created_by;
};

struct CrmTaskInput {
  std::optional<std::int64_t> contact_id;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> due_date;
  std::optional<std::string> status;
};

struct CrmTask {
  std::int64_t id = 0;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> due_date;
  std::string status;
  std::string created_at;
  std::optional<std::int64_t> created_by;
};

Result<std::vector<CrmInteraction>> get_crm_interactions(db::Connection& db, std::int64_t contact_id);
Result<std::int64_t> add_crm_interaction(db::Connection& db, CrmInteractionInput in);
Result<void> update_crm_interaction(db::Connection& db, std::int64_t id, CrmInteractionInput in);
// The long lists are answered row by row, written as the statement steps.
Result<rec::TextRows<CrmInteraction>> get_crm_interaction_reminders(db::Connection& db);
Result<rec::TextRows<CrmTask>> get_crm_tasks(db::Connection& db);
Result<std::int64_t> add_crm_task(db::Connection& db, CrmTaskInput in);
Result<rec::TextRows<CrmTask>> get_overdue_crm_tasks(db::Connection& db);

}  // namespace orv::crm

// The array form may leave off the follow-up date and the reminder flag.
ORV_RECORD(orv::crm::CrmInteractionInput, "CrmInteractionInput",
           field("contact_id", &orv::crm::CrmInteractionInput::contact_id),
           field("interaction_type", &orv::crm::CrmInteractionInput::interaction_type),
           field("title", &orv::crm::CrmInteractionInput::title), field("body", &orv::crm::CrmInteractionInput::body),
           defaulted("next_contact_date", &orv::crm::CrmInteractionInput::next_contact_date),
           defaulted("reminder_enabled", &orv::crm::CrmInteractionInput::reminder_enabled));

ORV_RECORD(orv::crm::CrmInteraction, "CrmInteraction", field("id", &orv::crm::CrmInteraction::id),
           field("contact_id", &orv::crm::CrmInteraction::contact_id),
           field("contact_name", &orv::crm::CrmInteraction::contact_name),
           field("interaction_type", &orv::crm::CrmInteraction::interaction_type),
           field("title", &orv::crm::CrmInteraction::title), field("body", &orv::crm::CrmInteraction::body),
           field("next_contact_date", &orv::crm::CrmInteraction::next_contact_date),
           field("reminder_enabled", &orv::crm::CrmInteraction::reminder_enabled),
           field("created_at", &orv::crm::CrmInteraction::created_at),
           field("created_by", &orv::crm::CrmInteraction::created_by));

ORV_RECORD(orv::crm::CrmTaskInput, "CrmTaskInput", field("contact_id", &orv::crm::CrmTaskInput::contact_id),
           field("title", &orv::crm::CrmTaskInput::title), field("description", &orv::crm::CrmTaskInput::description),
           field("due_date", &orv::crm::CrmTaskInput::due_date), field("status", &orv::crm::CrmTaskInput::status));

ORV_RECORD(orv::crm::CrmTask, "CrmTask", field("id", &orv::crm::CrmTask::id),
           field("contact_id", &orv::crm::CrmTask::contact_id), field("contact_name", &orv::crm::CrmTask::contact_name),
           field("title", &orv::crm::CrmTask::title), field("description", &orv::crm::CrmTask::description),
           field("due_date", &orv::crm::CrmTask::due_date), field("status", &orv::crm::CrmTask::status),
           field("created_at", &orv::crm::CrmTask::created_at), field("created_by", &orv::crm::CrmTask::created_by));
