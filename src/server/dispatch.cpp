#include "server/dispatch.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "main/command.h"

namespace orv::server {

namespace {

constexpr std::array<std::string_view, 28> kLocalOnly = {
    "backup_database",
    "clear_all_data",
    "connect_database",
    "get_network_mode",
    "get_server_port",
    "open_folder_in_file_manager",
    "open_telegram",
    "pick_excel_file",
    "pick_image_file",
    "pick_import_file",
    "prepare_backup_for_telegram",
    "preview_import",
    "read_file_bytes",
    "reset_admin_password_with_recovery_code",
    "restore_database",
    "save_excel_file_dialog",
    "save_pdf_file_dialog",
    "save_text_file_dialog",
    "set_network_mode",
    "set_server_port",
    "show_file_in_file_manager",
    "show_open_dialog",
    "show_open_directory_dialog",
    "show_save_dialog",
    "write_file_base64",
    "write_file_bytes",
    // A path on this machine chosen by a remote caller: an import would read
    // any file the program can reach, and replace mode wipes the data first.
    "run_import",
    "import_dravelin_database",
};

// Commands of the page that the server does not offer, whatever their rows
// declare: customer relations, SMS, notifications, announcements, the
// process's own exit and addresses, and sign-in, which has its own route.
constexpr std::array<std::string_view, 36> kNotOffered = {
    "add_crm_interaction",
    "add_crm_task",
    "delete_crm_interaction",
    "delete_crm_task",
    "dismiss_crm_interaction_reminder",
    "get_crm_interaction_reminders",
    "get_crm_interactions",
    "get_crm_tasks",
    "get_overdue_crm_tasks",
    "update_crm_interaction",
    "update_crm_task",
    "add_sms_template",
    "create_sms_campaign",
    "delete_sms_campaign",
    "delete_sms_template",
    "get_sms_campaign_recipients",
    "get_sms_campaigns",
    "get_sms_log",
    "get_sms_log_count",
    "get_sms_settings",
    "get_sms_templates",
    "send_bulk_sms",
    "set_sms_setting",
    "test_sms_connection",
    "update_sms_template",
    "add_notification",
    "clear_all_notifications",
    "delete_notification",
    "get_notifications",
    "get_unread_notification_count",
    "mark_all_notifications_read",
    "mark_notification_read",
    "sync_remote_announcements",
    "force_exit",
    "get_server_lan_urls",
    "login",
};

bool listed(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool is_local_only_command(std::string_view name) { return listed(kLocalOnly, name); }

Result<json> dispatch_command(App& app, std::string_view name, const json& payload) {
  const Command* c = find_command(name);
  if (!c || !c->run_remote || is_local_only_command(name) || listed(kNotOffered, name))
    return err("Unknown command: " + std::string(name));
  try {
    return c->run_remote(app, payload);
  } catch (const std::exception& e) {
    return err(e.what());
  }
}

}  // namespace orv::server
