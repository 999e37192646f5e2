// Generated from the native command table by tools/gen_contract.cpp; do not edit.
// After changing a command row or a record: cmake --build build --target contract
/* eslint-disable */

export interface AccountTransferInput { source_account_id: number; destination_account_id: number; amount: number; transfer_date: string; description?: string | null; }
export interface BulkContactItem { id?: number | null; name: string; economic_number?: string | null; national_id?: string | null; province?: string | null; city?: string | null; address_detail?: string | null; postal_code?: string | null; registration_number?: string | null; phone_fax?: string | null; notes?: string | null; tags?: Array<string>; set_tags?: boolean; }
export interface BulkImportResult { inserted: number; updated: number; }
export interface BulkPriceUpdateInput { ids: Array<number>; field: string; mode: string; direction: string; value: number; round_to?: number | null; }
export interface Contact { id: number; name: string; economic_number?: string | null; national_id?: string | null; province?: string | null; city?: string | null; address_detail?: string | null; postal_code?: string | null; registration_number?: string | null; phone_fax?: string | null; notes?: string | null; tags: Array<string>; created_at: string; created_by?: number | null; }
export interface ContactInput { name: string; economic_number?: string | null; national_id?: string | null; province?: string | null; city?: string | null; address_detail?: string | null; postal_code?: string | null; registration_number?: string | null; phone_fax?: string | null; notes?: string | null; tags?: Array<string>; }
export interface ContactTagInput { contact_id: number; tag_ids: Array<number>; }
export interface CostLayer { id: number; product_id: number; unit_cost: number; quantity_initial: number; quantity_remaining: number; source_type: string; source_document_id?: number | null; suggested_sale_price: number; created_at: string; }
export interface CreateInstallmentPlanInput { down_payment: number; profit_percentage: number; number_of_installments: number; installment_period: string; start_date: string; description?: string | null; internal_notes?: string | null; profit_method?: string | null; }
export interface Document { id: number; type: string; document_type: string; status: string; invoice_kind: string; payment_type: string; contact_id?: number | null; contact_name?: string | null; date: string; description?: string | null; invoice_number?: string | null; subtotal: number; tax_enabled: boolean; tax_mode: string; tax_rate: number; tax_value: number; discount_enabled: boolean; discount_mode: string; discount_rate: number; discount_value: number; payable_amount: number; paid_amount: number; remaining_amount: number; payment_status: string; due_date?: string | null; payment_method: string; adjustment_scope: string; currency_label: string; currency_precision: number; created_at: string; created_by?: number | null; installment_count?: number | null; profit_amount: number; }
export interface DocumentDetail { id: number; type: string; document_type: string; status: string; invoice_kind: string; payment_type: string; contact_id?: number | null; contact_name?: string | null; contact_party?: ContactInput | null; date: string; description?: string | null; invoice_number?: string | null; subtotal: number; tax_enabled: boolean; tax_mode: string; tax_rate: number; tax_value: number; discount_enabled: boolean; discount_mode: string; discount_rate: number; discount_value: number; payable_amount: number; paid_amount: number; remaining_amount: number; payment_status: string; due_date?: string | null; payment_method: string; adjustment_scope: string; currency_label: string; currency_precision: number; created_at: string; created_by?: number | null; seller_branding?: unknown | null; items: Array<DocumentItem>; payments: Array<DocumentPayment>; }
export interface DocumentInput { document_type?: string | null; status?: string | null; invoice_kind?: string | null; payment_type?: string | null; contact_id?: number | null; date: string; description?: string | null; invoice_number?: string | null; subtotal: number; tax_enabled: boolean; tax_mode: string; tax_rate: number; tax_value: number; discount_enabled: boolean; discount_mode: string; discount_rate: number; discount_value: number; payable_amount: number; adjustment_scope: string; tax_scope?: string | null; discount_scope?: string | null; currency_label: string; currency_precision: number; settlement?: DocumentSettlementInput | null; seller_branding?: unknown | null; invoice_number_auto?: boolean | null; numbering_year?: string | null; }
export interface DocumentItem { id: number; document_id: number; product_id: number; product_name: string; product_code: string; product_unit?: string | null; item_type: string; quantity: number; unit_price: number; line_total: number; note?: string | null; discount_rate: number; discount_value: number; tax_rate: number; tax_value: number; unit_cost: number; suggested_sale_price: number; }
export interface DocumentItemInput { product_id: number; preferred_layer_id?: number | null; quantity: number; unit_price: number; line_total: number; note?: string | null; discount_rate?: number | null; discount_value?: number | null; tax_rate?: number | null; tax_value?: number | null; suggested_sale_price?: number | null; }
export interface DocumentPayment { id: number; document_id: number; payment_date: string; payment_amount: number; payment_method: string; reference_number?: string | null; bank_name?: string | null; account_number?: string | null; cheque_number?: string | null; cheque_date?: string | null; description?: string | null; status: string; account_id?: number | null; account_name?: string | null; created_at: string; }
export interface DocumentSettlementInput { mode?: string | null; payment_method?: string | null; initial_paid_amount?: number | null; payment_due_days?: number | null; installment_plan?: CreateInstallmentPlanInput | null; cheque_number?: string | null; cheque_date?: string | null; cheque_bank?: string | null; cheque_branch?: string | null; cheque_account?: string | null; cheque_account_holder?: string | null; account_id?: number | null; }
export interface FifoPricePreview { suggested_unit_price: number; product_sale_price: number; layer_breakdown: Array<LayerBreakdownItem>; }
export interface FinancialAccount { id: number; name: string; account_type: string; initial_balance: number; balance: number; bank_name?: string | null; account_number?: string | null; card_number?: string | null; iban?: string | null; branch_name?: string | null; holder_name?: string | null; color?: string | null; is_default: boolean; is_active: boolean; notes?: string | null; created_at: string; }
export interface FinancialAccountInput { name: string; account_type?: string | null; initial_balance?: number | null; bank_name?: string | null; account_number?: string | null; card_number?: string | null; iban?: string | null; branch_name?: string | null; holder_name?: string | null; color?: string | null; is_default?: boolean | null; notes?: string | null; }
export interface KardexEntry { date: string; document_type: string; description?: string | null; quantity_in: number; quantity_out: number; balance: number; reference_number?: string | null; contact_name?: string | null; }
export interface LayerBreakdownItem { layer_id: number; unit_cost: number; suggested_sale_price: number; quantity: number; }
export interface LoginInput { username: string; password: string; }
export interface Permission { id: number; key: string; title: string; }
export interface Product { id: number; code: string; name: string; item_type: string; category?: string | null; unit?: string | null; sale_price: number; purchase_price: number; initial_stock: number; current_stock: number; reorder_point: number; total_in: number; total_out: number; total_profit: number; created_at: string; created_by?: number | null; note?: string | null; }
export interface ProductInput { code: string; name: string; item_type: string; category?: string | null; unit?: string | null; sale_price: number; purchase_price: number; initial_stock: number; reorder_point: number; note?: string | null; }
export interface RecoveryCodesInfo { unused_count: number; has_codes: boolean; }
export interface ResetAdminWithRecoveryCodeInput { recovery_code: string; new_password: string; }
export interface Role { id: number; name: string; title: string; }
export interface RolePermissionInput { role_id: number; permission_ids: Array<number>; }
export interface SavedDocument { id: number; document: Document; }
export interface SessionInfo { user?: User | null; permissions: Array<string>; }
export interface Tag { id: number; name: string; created_at: string; }
export interface UpdateUserInput { id: number; username: string; full_name?: string | null; is_active: boolean; role_ids: Array<number>; password?: string | null; }
export interface User { id: number; username: string; full_name?: string | null; is_active: boolean; roles: Array<string>; role_ids: Array<number>; }
export interface UserActivity { username: string; full_name?: string | null; invoice_count: number; invoice_total: number; product_count: number; contact_count: number; recent_invoice_count: number; recent_invoice_total: number; proforma_count: number; converted_count: number; }
export interface UserInput { username: string; full_name?: string | null; password: string; role_ids: Array<number>; }

export interface Commands {
  add_contact: { args: { contact: ContactInput; }; reply: number };
  add_financial_account: { args: { account: FinancialAccountInput; }; reply: number };
  add_product: { args: { product: ProductInput; }; reply: number };
  add_tag: { args: { name: string; }; reply: number };
  bootstrap_admin: { args: { password: string; }; reply: null };
  bulk_import_contacts: { args: { items: Array<BulkContactItem>; }; reply: BulkImportResult };
  bulk_update_product_prices: { args: { input: BulkPriceUpdateInput; }; reply: number };
  cancel_account_transfer: { args: { transferId: number; }; reply: null };
  create_document: { args: { document: DocumentInput; items: Array<DocumentItemInput>; }; reply: SavedDocument };
  create_user: { args: { payload: UserInput; }; reply: number };
  delete_contact: { args: { id: number; }; reply: null };
  delete_document: { args: { id: number; }; reply: null };
  delete_product: { args: { id: number; }; reply: null };
  delete_tag: { args: { id: number; }; reply: null };
  delete_user: { args: { userId: number; }; reply: null };
  force_exit: { args: {}; reply: null };
  generate_admin_recovery_codes: { args: {}; reply: Array<string> };
  generate_invoice_number: { args: { documentType?: string | null; invoiceKind?: string | null; year?: string | null; }; reply: string };
  generate_product_code: { args: { startCode?: string | null; }; reply: string };
  get_activity_report: { args: {}; reply: Array<UserActivity> };
  get_admin_recovery_codes_info: { args: {}; reply: RecoveryCodesInfo };
  get_contact_tags: { args: { contactId: number; }; reply: Array<number> };
  get_contacts: { args: {}; reply: Array<Contact> };
  get_default_financial_account_id: { args: {}; reply: number | null };
  get_document_detail: { args: { id: number; }; reply: DocumentDetail };
  get_documents: { args: {}; reply: Array<Document> };
  get_financial_accounts: { args: {}; reply: Array<FinancialAccount> };
  get_network_mode: { args: {}; reply: string };
  get_permissions: { args: {}; reply: Array<Permission> };
  get_product_cost_layers: { args: { productId: number; }; reply: Array<CostLayer> };
  get_product_kardex: { args: { productId: number; }; reply: Array<KardexEntry> };
  get_products: { args: {}; reply: Array<Product> };
  get_role_permission_ids: { args: { roleId: number; }; reply: Array<number> };
  get_roles: { args: {}; reply: Array<Role> };
  get_server_lan_urls: { args: {}; reply: Array<string> };
  get_server_port: { args: {}; reply: number };
  get_session_info: { args: {}; reply: SessionInfo };
  get_setting: { args: { key: string; }; reply: string | null };
  get_tags: { args: {}; reply: Array<Tag> };
  get_users: { args: {}; reply: Array<User> };
  is_admin_password_default: { args: {}; reply: boolean };
  login: { args: { payload: LoginInput; }; reply: SessionInfo };
  logout: { args: {}; reply: null };
  open_folder_in_file_manager: { args: { path: string; }; reply: null };
  open_telegram: { args: {}; reply: null };
  pick_excel_file: { args: {}; reply: string | null };
  pick_image_file: { args: {}; reply: string | null };
  preview_fifo_sale_price: { args: { productId: number; quantity: number; preferredLayerId?: number | null; }; reply: FifoPricePreview };
  product_has_invoice_usage: { args: { id: number; }; reply: boolean };
  read_file_bytes: { args: { path: string; }; reply: Array<number> };
  reset_admin_password_with_recovery_code: { args: { payload: ResetAdminWithRecoveryCodeInput; }; reply: null };
  save_excel_file_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  save_pdf_file_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  save_text_file_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  set_contact_tags: { args: { payload: ContactTagInput; }; reply: null };
  set_network_mode: { args: { mode: string; }; reply: null };
  set_role_permissions: { args: { payload: RolePermissionInput; }; reply: null };
  set_server_port: { args: { port: number; }; reply: null };
  set_setting: { args: { key: string; value: string; }; reply: null };
  show_file_in_file_manager: { args: { path: string; }; reply: null };
  show_open_dialog: { args: {}; reply: string | null };
  show_open_directory_dialog: { args: {}; reply: string | null };
  show_save_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  transfer_between_accounts: { args: { transfer: AccountTransferInput; }; reply: null };
  update_contact: { args: { id: number; contact: ContactInput; }; reply: null };
  update_document: { args: { id: number; document: DocumentInput; items: Array<DocumentItemInput>; }; reply: SavedDocument };
  update_financial_account: { args: { id: number; account: FinancialAccountInput; }; reply: null };
  update_product: { args: { id: number; product: ProductInput; }; reply: null };
  update_product_cost_layer_sale_price: { args: { layerId: number; suggestedSalePrice: number; }; reply: null };
  update_tag: { args: { id: number; name: string; }; reply: null };
  update_user: { args: { payload: UpdateUserInput; }; reply: null };
  write_file_base64: { args: { path: string; base64Data: string; }; reply: null };
  write_file_bytes: { args: { path: string; bytes: Array<number>; }; reply: null };
}

export type CommandName = keyof Commands;

/** Every command the native table has: a control that needs another one stays hidden. */
export const COMMAND_NAMES: readonly CommandName[] = [
  'add_contact',
  'add_financial_account',
  'add_product',
  'add_tag',
  'bootstrap_admin',
  'bulk_import_contacts',
  'bulk_update_product_prices',
  'cancel_account_transfer',
  'create_document',
  'create_user',
  'delete_contact',
  'delete_document',
  'delete_product',
  'delete_tag',
  'delete_user',
  'force_exit',
  'generate_admin_recovery_codes',
  'generate_invoice_number',
  'generate_product_code',
  'get_activity_report',
  'get_admin_recovery_codes_info',
  'get_contact_tags',
  'get_contacts',
  'get_default_financial_account_id',
  'get_document_detail',
  'get_documents',
  'get_financial_accounts',
  'get_network_mode',
  'get_permissions',
  'get_product_cost_layers',
  'get_product_kardex',
  'get_products',
  'get_role_permission_ids',
  'get_roles',
  'get_server_lan_urls',
  'get_server_port',
  'get_session_info',
  'get_setting',
  'get_tags',
  'get_users',
  'is_admin_password_default',
  'login',
  'logout',
  'open_folder_in_file_manager',
  'open_telegram',
  'pick_excel_file',
  'pick_image_file',
  'preview_fifo_sale_price',
  'product_has_invoice_usage',
  'read_file_bytes',
  'reset_admin_password_with_recovery_code',
  'save_excel_file_dialog',
  'save_pdf_file_dialog',
  'save_text_file_dialog',
  'set_contact_tags',
  'set_network_mode',
  'set_role_permissions',
  'set_server_port',
  'set_setting',
  'show_file_in_file_manager',
  'show_open_dialog',
  'show_open_directory_dialog',
  'show_save_dialog',
  'transfer_between_accounts',
  'update_contact',
  'update_document',
  'update_financial_account',
  'update_product',
  'update_product_cost_layer_sale_price',
  'update_tag',
  'update_user',
  'write_file_base64',
  'write_file_bytes',
];

/** Commands the page asks its own desktop for, in client mode too. */
export const LOCAL_ONLY_COMMANDS: readonly CommandName[] = [
  'force_exit',
  'get_network_mode',
  'get_server_lan_urls',
  'get_server_port',
  'open_folder_in_file_manager',
  'open_telegram',
  'pick_excel_file',
  'pick_image_file',
  'read_file_bytes',
  'save_excel_file_dialog',
  'save_pdf_file_dialog',
  'save_text_file_dialog',
  'set_network_mode',
  'set_server_port',
  'show_file_in_file_manager',
  'show_open_dialog',
  'show_open_directory_dialog',
  'show_save_dialog',
  'write_file_base64',
  'write_file_bytes',
];
