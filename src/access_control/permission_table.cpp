// What each command requires. The table is part of the program, not of the
// database: editing a role changes who may run a listed command, never which
// commands are listed.
//
// It has three parts, and every command of the program is in exactly one:
// - actions: the changes, and the few reads named with them (the users list,
//   the activity report, the health check, the full export), each with the
//   keys that allow it;
// - reads: a command that hands out data requires what the screens that show
//   that data require, so that a user who may not open a screen cannot read
//   its data from the page or over the network either. The screens' guards
//   are the page's route guards: the page contract carries them from here;
// - open: commands any caller may run, signed in or not, on purpose.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "access_control/access.h"

namespace orv::access {

namespace {

using Keys = std::span<const std::string_view>;

constexpr std::string_view k_users[] = {"users.manage"};
constexpr std::string_view k_cheques[] = {"cheques.manage"};
constexpr std::string_view k_customers[] = {"customers.manage"};
constexpr std::string_view k_cashflow[] = {"cashflow.manage"};
constexpr std::string_view k_accounts[] = {"accounts.manage"};
constexpr std::string_view k_products[] = {"products.manage"};
constexpr std::string_view k_invoice_create[] = {"invoices.create"};
constexpr std::string_view k_invoice_edit[] = {"invoices.edit"};
constexpr std::string_view k_invoice_delete[] = {"invoices.delete"};
constexpr std::string_view k_product_add[] = {"products.manage", "invoices.create", "invoices.edit"};
constexpr std::string_view k_contact_add[] = {"customers.manage", "invoices.create", "invoices.edit"};
constexpr std::string_view k_bulk_sms[] = {"customers.manage", "cheques.manage"};
constexpr std::string_view k_debts[] = {"customers.manage", "cashflow.manage", "accounts.manage"};
constexpr std::string_view k_pay[] = {"customers.manage",    "cashflow.manage", "accounts.manage",
                                      "installments.manage", "invoices.create", "invoices.edit"};
constexpr std::string_view k_unpay[] = {"customers.manage", "cashflow.manage", "accounts.manage", "installments.manage",
                                        "invoices.edit"};
constexpr std::string_view k_installments[] = {"installments.manage", "invoices.create", "invoices.edit"};
constexpr std::string_view k_cheque_add[] = {"cheques.manage", "invoices.create", "invoices.edit", "accounts.manage"};
constexpr std::string_view k_settings_change[] = {"settings.manage", "settings.update"};
constexpr std::string_view k_settings_read[] = {"settings.manage", "settings.view", "settings.update"};
constexpr std::string_view k_restore[] = {"settings.manage", "settings.backup.restore"};

struct Row {
  std::string_view name;
  Keys keys;  // empty: administrator only
};

constexpr Row rows[] = {
    {"clear_all_data", {}},

    {"create_user", k_users},
    {"delete_user", k_users},
    {"generate_admin_recovery_codes", k_users},
    {"get_activity_report", k_users},
    {"get_users", k_users},
    {"set_role_permissions", k_users},
    {"update_user", k_users},

    {"create_cheque_book", k_cheques},
    {"delete_cheque_book", k_cheques},
    {"delete_cheque_issued", k_cheques},
    {"delete_cheque_issued_cascade", k_cheques},
    {"delete_cheque_print_template", k_cheques},
    {"delete_cheque_received", k_cheques},
    {"delete_cheque_received_cascade", k_cheques},
    {"import_dravelin_database", k_cheques},
    {"link_cheque_to_manual_payment", k_cheques},
    {"save_cheque_print_template", k_cheques},
    {"set_default_cheque_print_template", k_cheques},
    {"update_cheque_book", k_cheques},
    {"update_cheque_issued", k_cheques},
    {"update_cheque_issued_status", k_cheques},
    {"update_cheque_issued_status_cascade", k_cheques},
    {"update_cheque_received", k_cheques},
    {"update_cheque_received_status", k_cheques},
    {"update_cheque_received_status_cascade", k_cheques},

    {"add_crm_interaction", k_customers},
    {"add_crm_task", k_customers},
    {"add_sms_template", k_customers},
    {"bulk_import_contacts", k_customers},
    {"create_sms_campaign", k_customers},
    {"delete_contact", k_customers},
    {"delete_crm_interaction", k_customers},
    {"delete_crm_task", k_customers},
    {"delete_sms_campaign", k_customers},
    {"delete_sms_template", k_customers},
    {"delete_tag", k_customers},
    {"set_sms_setting", k_customers},
    {"test_sms_connection", k_customers},
    {"update_contact", k_customers},
    {"update_crm_interaction", k_customers},
    {"update_crm_task", k_customers},
    {"update_sms_template", k_customers},
    {"update_tag", k_customers},

    {"add_expense", k_cashflow},
    {"add_expense_category", k_cashflow},
    {"add_income", k_cashflow},
    {"add_income_category", k_cashflow},
    {"delete_expense", k_cashflow},
    {"delete_income", k_cashflow},
    {"update_expense", k_cashflow},
    {"update_income", k_cashflow},

    {"add_financial_account", k_accounts},
    {"cancel_account_transfer", k_accounts},
    {"delete_account_ledger_entry", k_accounts},
    {"delete_financial_account", k_accounts},
    {"transfer_between_accounts", k_accounts},
    {"update_financial_account", k_accounts},

    {"bulk_update_product_prices", k_products},
    {"delete_product", k_products},
    {"update_product", k_products},
    {"update_product_cost_layer_sale_price", k_products},

    {"create_document", k_invoice_create},
    {"update_document", k_invoice_edit},
    {"delete_document", k_invoice_delete},

    {"add_product", k_product_add},

    {"add_contact", k_contact_add},
    {"add_tag", k_contact_add},
    {"set_contact_tags", k_contact_add},

    {"send_bulk_sms", k_bulk_sms},

    {"add_manual_debt", k_debts},
    {"delete_manual_debt", k_debts},
    {"pay_manual_debt", k_debts},
    {"update_manual_debt", k_debts},

    {"add_document_payment", k_pay},
    {"apply_contact_payment_out_command", k_pay},
    {"apply_contact_receipt_command", k_pay},
    {"pay_installment", k_pay},

    {"cancel_contact_manual_payment", k_unpay},
    {"cancel_installment_payment", k_unpay},
    {"delete_document_payment", k_unpay},

    {"create_installment_plan", k_installments},
    {"delete_installment_sale", k_installments},

    {"add_cheque_issued", k_cheque_add},
    {"add_cheque_received", k_cheque_add},

    {"apply_currency_conversion", k_settings_change},
    {"reclaim_database_space", k_settings_change},
    {"run_import", k_settings_change},

    {"check_accounting_health", k_settings_read},
    {"export_all_data", k_settings_read},

    {"restore_database", k_restore},
    {"check_restore_file", k_restore},
};

// The page's screens, one per route guard, and the keys that open them. A
// screen with no keys and not for the administrator opens for every signed-in
// user.
enum class S : unsigned {
  dashboard,
  documents,
  document_detail,
  document_new,
  document_edit,
  products,
  product_form,
  contacts,
  contact_form,
  contact_ledger,
  cashflow,
  accounts,
  installments,
  cheques,
  calendar,
  receivables,
  profit_loss,
  crm,
  sms_campaigns,
  settings,
  users_roles,
};

constexpr std::string_view g_documents[] = {"invoices.view", "invoices.create", "invoices.edit"};
constexpr std::string_view g_invoice_view[] = {"invoices.view"};
constexpr std::string_view g_products[] = {"products.view", "products.manage"};
constexpr std::string_view g_contacts[] = {"customers.manage", "invoices.view"};
constexpr std::string_view g_receivables[] = {"invoices.view", "cashflow.manage"};
constexpr std::string_view g_reports[] = {"reports.view"};
constexpr std::string_view g_installment[] = {"installments.manage"};

struct ScreenRow {
  S id;
  std::string_view name;
  Keys keys;
  bool admin = false;
};

constexpr ScreenRow screen_rows[] = {
    {S::dashboard, "dashboard", {}},
    {S::documents, "documents", g_documents},
    {S::document_detail, "document_detail", g_invoice_view},
    {S::document_new, "document_new", k_invoice_create},
    {S::document_edit, "document_edit", k_invoice_edit},
    {S::products, "products", g_products},
    {S::product_form, "product_form", k_products},
    {S::contacts, "contacts", g_contacts},
    {S::contact_form, "contact_form", k_customers},
    {S::contact_ledger, "contact_ledger", g_contacts},
    {S::cashflow, "cashflow", k_cashflow},
    {S::accounts, "accounts", k_accounts},
    {S::installments, "installments", g_installment},
    {S::cheques, "cheques", k_cheques},
    {S::calendar, "calendar", {}},
    {S::receivables, "receivables", g_receivables},
    {S::profit_loss, "profit_loss", g_reports},
    {S::crm, "crm", k_customers},
    {S::sms_campaigns, "sms_campaigns", k_customers},
    {S::settings, "settings", k_settings_read},
    {S::users_roles, "users_roles", {}, true},
};
static_assert(std::size(screen_rows) <= 32, "a read names its screens in one 32-bit set");

using Screens = std::uint32_t;
constexpr Screens on(std::initializer_list<S> list) {
  Screens set = 0;
  for (S s : list) set |= Screens{1} << static_cast<unsigned>(s);
  return set;
}

constexpr Screens document_form = on({S::document_new, S::document_edit});
constexpr Screens account_pickers =  // every screen with a money account picker
    on({S::accounts, S::document_new, S::document_edit, S::contact_ledger, S::receivables, S::cashflow, S::cheques});
constexpr Screens payment_wizards = on({S::cheques, S::contact_ledger, S::receivables});

struct ReadRow {
  std::string_view name;
  Screens screens;
};

// Each read with the screens that show what it answers (a screen that only
// reloads a list after its own change does not count).
constexpr ReadRow read_rows[] = {
    {"get_documents", on({S::documents, S::document_detail, S::cheques}) | document_form},
    {"get_document_detail", on({S::documents, S::document_detail, S::document_edit, S::contacts})},
    {"get_document_payments", on({S::documents, S::document_detail}) | document_form},
    {"generate_invoice_number", document_form},
    {"get_installment_sale_by_document", on({S::documents, S::document_detail, S::installments}) | document_form},
    {"get_contact_installment_debts", on({S::installments, S::receivables})},
    {"list_overdue_installments", on({S::installments})},

    {"get_products", on({S::products, S::product_form}) | document_form},
    // The document form's product picker offers a new product in place.
    {"generate_product_code", on({S::product_form}) | document_form},
    {"product_has_invoice_usage", on({S::product_form})},
    {"get_product_kardex", on({S::products})},
    {"get_product_cost_layers", on({S::products, S::product_form})},
    {"preview_fifo_sale_price", document_form},

    {"get_contacts",
     on({S::contacts, S::contact_form, S::contact_ledger, S::receivables, S::cheques, S::crm, S::sms_campaigns}) |
         document_form},
    {"get_contact_summaries", on({S::contacts, S::crm}) | document_form},
    {"get_tags", on({S::contacts, S::contact_form, S::crm, S::sms_campaigns}) | document_form},
    {"get_contact_tags", on({S::contacts, S::contact_form})},
    // A document's print states the contact's account, and the form sums it up.
    {"get_contact_ledger", on({S::contact_ledger, S::documents, S::document_detail}) | document_form},
    {"get_contact_transactions", on({S::contact_ledger, S::documents, S::document_detail}) | document_form},

    {"get_receivables", on({S::receivables, S::contacts})},
    {"get_payables", on({S::receivables, S::contacts})},
    {"get_receivables_summary", on({S::receivables, S::contacts})},
    {"get_manual_debts", on({S::receivables, S::contacts})},

    {"get_financial_accounts", account_pickers},
    {"get_default_financial_account_id", account_pickers},
    {"get_account_ledger", on({S::accounts})},
    {"get_accounts_summary", on({S::accounts})},

    {"get_cheques_issued", on({S::cheques})},
    {"get_cheques_received", on({S::cheques})},
    {"get_cheque_issued_stats", on({S::cheques})},
    {"get_cheque_received_stats", on({S::cheques})},
    {"get_cheque_issued_by_id", on({S::cheques})},
    {"get_upcoming_cheques", on({S::cheques})},
    {"get_cheque_settlement", on({S::cheques})},
    {"get_linkable_manual_payments", on({S::cheques})},
    {"get_cheque_books", on({S::cheques})},
    {"get_pending_cheque_total_by_bank", on({S::cheques})},
    {"get_cheque_print_templates", on({S::cheques})},
    {"get_default_cheque_print_template", on({S::cheques})},
    {"get_cheque_report_stats", on({S::cheques})},
    {"get_cheques_for_export", on({S::cheques})},
    {"get_unused_cheques", payment_wizards},
    {"get_contact_open_invoices", payment_wizards},

    {"get_incomes", on({S::cashflow})},
    {"get_expenses", on({S::cashflow})},
    {"get_income_categories", on({S::cashflow})},
    {"get_expense_categories", on({S::cashflow})},
    {"generate_income_number", on({S::cashflow})},
    {"generate_expense_number", on({S::cashflow})},

    {"get_profit_loss_report", on({S::profit_loss})},

    {"get_crm_interactions", on({S::crm})},
    {"get_crm_tasks", on({S::crm})},
    {"get_crm_interaction_reminders", on({S::crm})},
    {"get_overdue_crm_tasks", on({S::crm})},
    {"get_sms_settings", on({S::sms_campaigns, S::settings})},
    {"get_sms_templates", on({S::sms_campaigns, S::crm, S::installments})},
    {"get_sms_campaigns", on({S::sms_campaigns})},
    {"get_sms_campaign_recipients", on({S::sms_campaigns})},
    {"get_sms_log", on({S::sms_campaigns, S::crm})},
    {"get_sms_log_count", on({S::sms_campaigns, S::crm})},

    {"get_database_path", on({S::settings})},
    {"get_database_health", on({S::settings})},
    {"preview_currency_conversion", on({S::settings})},
    {"preview_import", on({S::settings})},
};

// The calendar's money events by kind, each with the read that hands out the
// same data: a user sees the events of a kind only where that read is open to
// them, so the calendar shows no more than the screens it summarises.
struct EventRow {
  std::string_view kind;
  std::string_view read;
};
constexpr EventRow event_rows[] = {
    {"cheque_received", "get_cheques_received"},
    {"cheque_issued", "get_cheques_issued"},
    {"installment", "get_contact_installment_debts"},
    {"expense", "get_expenses"},
    {"income", "get_incomes"},
    {"receivable", "get_receivables"},
    {"payable", "get_payables"},
    {"manual_receivable", "get_manual_debts"},
    {"manual_payable", "get_manual_debts"},
    {"sale", "get_documents"},
    {"purchase", "get_documents"},
};

// Commands any caller may run, signed in or not. The page needs them before
// anyone signs in (sign-in, the settings it starts with, the connection
// heartbeat, the backup offered when the window closes), they act on this
// desktop alone (dialogs and files the user picks), or they serve screens
// every signed-in user has (the dashboard's notifications, the calendar).
constexpr std::string_view open_rows[] = {
    "login",
    "logout",
    "get_session_info",
    "bootstrap_admin",
    "is_admin_password_default",
    "reset_admin_password_with_recovery_code",
    "get_admin_recovery_codes_info",  // its body tells who may know
    "get_roles",
    "get_permissions",
    "get_role_permission_ids",

    "get_setting",
    "set_setting",
    "get_network_mode",
    "set_network_mode",
    "get_server_port",
    "set_server_port",
    "get_server_lan_urls",
    "get_connection_status",  // its body withholds the file's path from remote callers who may not see it
    "update_connection_heartbeat",
    "remove_connection_session",
    "force_exit",
    "backup_database",
    "backup_database_copy",
    "prepare_backup_for_telegram",
    "open_telegram",
    "connect_database",

    "pick_image_file",
    "pick_excel_file",
    "pick_import_file",
    "get_import_progress",  // how far this desktop's own import has come: a stage and two counts
    "show_open_dialog",
    "show_open_directory_dialog",
    "show_save_dialog",
    "save_pdf_file_dialog",
    "save_excel_file_dialog",
    "save_text_file_dialog",
    "read_file_bytes",
    "write_file_bytes",
    "write_file_base64",
    "open_folder_in_file_manager",
    "show_file_in_file_manager",

    "get_notifications",
    "get_unread_notification_count",
    "add_notification",
    "mark_notification_read",
    "mark_all_notifications_read",
    "delete_notification",
    "clear_all_notifications",
    "sync_remote_announcements",
    "get_calendar_reminders",
    "get_financial_events",  // its body shows each user only the kinds of event their reads allow
    "add_calendar_reminder",
    "update_calendar_reminder",
    "delete_calendar_reminder",
    "toggle_calendar_reminder",
    "dismiss_crm_interaction_reminder",
};

Requirement requirement_of(const ScreenRow& s) {
  if (s.admin) return {Requirement::Kind::admin_only, {}};
  if (s.keys.empty()) return {};
  return {Requirement::Kind::any_of, s.keys};
}

struct Table {
  std::unordered_map<std::string_view, Requirement> requirements;
  std::unordered_map<std::string_view, std::vector<std::string_view>> read_screens;
  std::vector<std::string_view> listed;                 // in table order
  std::vector<std::string> problems;                    // a name in two rows, a read on an open screen or none
  std::deque<std::vector<std::string_view>> key_lists;  // the keys of the reads, kept for their spans
  std::vector<Screen> screens;
};

const Table& table() {
  static const Table* t = [] {
    auto* t = new Table();
    for (std::size_t i = 0; i < std::size(screen_rows); ++i) {
      if (static_cast<std::size_t>(screen_rows[i].id) != i)
        t->problems.push_back("screen " + std::string(screen_rows[i].name) + " is out of order");
      t->screens.push_back({screen_rows[i].name, requirement_of(screen_rows[i])});
    }
    auto add = [t](std::string_view name, Requirement req) {
      if (!t->requirements.emplace(name, req).second) t->problems.push_back("two rows name " + std::string(name));
      t->listed.push_back(name);
    };
    for (const auto& r : rows)
      add(r.name, {r.keys.empty() ? Requirement::Kind::admin_only : Requirement::Kind::any_of, r.keys});
    for (const auto& r : read_rows) {
      // Any key of any of its screens will do; the administrator passes them all.
      auto& keys = t->key_lists.emplace_back();
      auto& names = t->read_screens[r.name];
      bool admin = false;
      for (const auto& s : screen_rows) {
        if (!(r.screens & on({s.id}))) continue;
        names.push_back(s.name);
        admin = admin || s.admin;
        if (!s.admin && s.keys.empty())
          t->problems.push_back(std::string(r.name) + " is shown on " + std::string(s.name) +
                                ", which opens for everyone");
        for (auto k : s.keys)
          if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
      }
      if (keys.empty() && !admin) t->problems.push_back(std::string(r.name) + " names no screen");
      add(r.name, keys.empty() ? Requirement{Requirement::Kind::admin_only, {}}
                               : Requirement{Requirement::Kind::any_of, std::span<const std::string_view>(keys)});
    }
    for (auto name : open_rows)
      if (t->requirements.count(name)) t->problems.push_back(std::string(name) + " is both open and listed");
    for (const auto& e : event_rows)
      if (!t->read_screens.count(e.read))
        t->problems.push_back("the calendar's " + std::string(e.kind) + " events follow " + std::string(e.read) +
                              ", which is no read");
    return t;
  }();
  return *t;
}

}  // namespace

Requirement required_permissions(std::string_view command) {
  const auto& t = table().requirements;
  auto it = t.find(command);
  return it == t.end() ? Requirement{} : it->second;
}

std::vector<std::string_view> listed_commands() { return table().listed; }

std::span<const Screen> screens() { return table().screens; }

std::vector<std::string_view> screens_of(std::string_view command) {
  const auto& r = table().read_screens;
  auto it = r.find(command);
  return it == r.end() ? std::vector<std::string_view>{} : it->second;
}

std::span<const std::string_view> open_commands() { return open_rows; }

std::string_view read_of_event_kind(std::string_view kind) {
  for (const auto& e : event_rows)
    if (e.kind == kind) return e.read;
  return {};
}

bool has_access_decision(std::string_view command) {
  if (table().requirements.count(command)) return true;
  return std::find(std::begin(open_rows), std::end(open_rows), command) != std::end(open_rows);
}

std::vector<std::string> access_table_problems() { return table().problems; }

}  // namespace orv::access
