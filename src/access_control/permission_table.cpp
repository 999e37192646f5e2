// What each listed command requires. The table is part of the program, not
// of the database: editing a role changes who may run a listed command, never
// which commands are listed.
#include <array>
#include <unordered_map>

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
};

const std::unordered_map<std::string_view, Requirement>& table() {
  static const auto* t = [] {
    auto* m = new std::unordered_map<std::string_view, Requirement>();
    m->reserve(std::size(rows));
    for (const auto& r : rows) {
      Requirement req;
      req.kind = r.keys.empty() ? Requirement::Kind::admin_only : Requirement::Kind::any_of;
      req.keys = r.keys;
      m->emplace(r.name, req);
    }
    return m;
  }();
  return *t;
}

}  // namespace

Requirement required_permissions(std::string_view command) {
  const auto& t = table();
  auto it = t.find(command);
  return it == t.end() ? Requirement{} : it->second;
}

std::vector<std::string_view> listed_commands() {
  std::vector<std::string_view> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

}  // namespace orv::access
