// Generated from the native command table by tools/gen_contract.cpp; do not edit.
// After changing a command row or a record: cmake --build build --target contract
/* eslint-disable */

export interface AccountLedgerEntry { id: number; account_id: number; entry_date: string; amount: number; direction: string; source_type: string; source_id?: number | null; counterparty_account_id?: number | null; counterparty_account_name?: string | null; description?: string | null; created_at: string; linked_invoice_numbers?: string | null; }
export interface AccountTransferInput { source_account_id: number; destination_account_id: number; amount: number; transfer_date: string; description?: string | null; }
export interface AllocatedInvoice { document_id: number; invoice_number?: string | null; amount: number; }
export interface BulkContactItem { id?: number | null; name: string; economic_number?: string | null; national_id?: string | null; province?: string | null; city?: string | null; address_detail?: string | null; postal_code?: string | null; registration_number?: string | null; phone_fax?: string | null; notes?: string | null; tags?: Array<string>; set_tags?: boolean; }
export interface BulkImportResult { inserted: number; updated: number; }
export interface BulkPriceUpdateInput { ids: Array<number>; field: string; mode: string; direction: string; value: number; round_to?: number | null; }
export interface BulkSmsInput { phones: Array<string>; message: string; contact_ids?: Array<number> | null; }
export interface CalendarReminder { id: number; event_date: string; title: string; description?: string | null; event_type: string; color: string; is_completed: boolean; created_at: string; updated_at: string; }
export interface CalendarReminderInput { event_date: string; title: string; description?: string | null; event_type?: string | null; color?: string | null; is_completed?: boolean | null; }
export interface CascadeResult { payment_deleted: boolean; }
export interface CashflowCategory { id: number; name: string; description?: string | null; is_active: boolean; }
export interface CategoryInput { name: string; description?: string | null; }
export interface CategoryTotal { kind: string; category: string; total: number; }
export interface ChequeBook { id: number; bank_name: string; branch_name?: string | null; branch_code?: string | null; c_series?: string | null; start_cheque_num: string; start_sayadi_num?: string | null; page_count: number; account_number?: string | null; sheba_number?: string | null; card_number?: string | null; account_holder?: string | null; description?: string | null; created_at: string; spent_count: number; remaining_count: number; }
export interface ChequeBookInput { bank_name: string; branch_name?: string | null; branch_code?: string | null; c_series?: string | null; start_cheque_num: string; start_sayadi_num?: string | null; page_count: number; account_number?: string | null; sheba_number?: string | null; card_number?: string | null; account_holder?: string | null; description?: string | null; }
export interface ChequeBookUpdate { id: number; bank_name: string; branch_name?: string | null; branch_code?: string | null; c_series?: string | null; account_number?: string | null; sheba_number?: string | null; card_number?: string | null; account_holder?: string | null; description?: string | null; }
export interface ChequeDetailsInput { cheque_number: string; bank_name: string; due_date: string; branch_name?: string | null; branch_code?: string | null; account_number?: string | null; account_holder?: string | null; sayadi_number?: string | null; serial_number?: string | null; payee_national_id?: string | null; internal_notes?: string | null; unused_cheque_id?: number | null; cheque_book_id?: number | null; }
export interface ChequeExportRow { kind: string; id: number; cheque_number: string; bank_name: string; branch_name?: string | null; amount: number; issue_date: string; due_date: string; party_name: string; status: string; description?: string | null; sayadi_number?: string | null; }
export interface ChequeImportSummary { books_imported: number; cheques_received: number; cheques_issued: number; templates_imported: number; skipped: number; }
export interface ChequeIssued { id: number; cheque_number: string; bank_name: string; branch_name?: string | null; branch_code?: string | null; account_number?: string | null; account_holder?: string | null; amount: number; issue_date: string; due_date: string; contact_id?: number | null; payee_name: string; payee_phone?: string | null; payee_national_id?: string | null; document_id?: number | null; document_number?: string | null; document_type: string; description?: string | null; internal_notes?: string | null; status: string; cashed_date?: string | null; cashed_bank?: string | null; cashed_reference?: string | null; sayadi_number?: string | null; serial_number?: string | null; cheque_book_id?: number | null; status_note?: string | null; created_at: string; updated_at: string; }
export interface ChequeIssuedInput { cheque_number: string; bank_name: string; branch_name?: string | null; account_number?: string | null; amount: number; issue_date: string; due_date: string; contact_id?: number | null; payee_name: string; payee_phone?: string | null; payee_national_id?: string | null; document_id?: number | null; document_number?: string | null; document_type?: string | null; description?: string | null; internal_notes?: string | null; sayadi_number?: string | null; serial_number?: string | null; branch_code?: string | null; cheque_book_id?: number | null; account_holder?: string | null; unused_cheque_id?: number | null; settlement_mode?: string | null; allocations?: Array<InvoiceAllocation> | null; link_manual_payment_id?: number | null; }
export interface ChequeMonthlyStat { month: string; kind: string; total: number; }
export interface ChequePrintTemplate { id: number; name: string; width: number; height: number; items: string; is_default: boolean; created_at: string; }
export interface ChequePrintTemplateInput { id?: number | null; name: string; width: number; height: number; items: string; is_default?: boolean | null; }
export interface ChequeReceived { id: number; cheque_number: string; bank_name: string; branch_name?: string | null; account_number?: string | null; account_holder?: string | null; amount: number; issue_date: string; due_date: string; contact_id?: number | null; contact_name: string; contact_phone?: string | null; document_id?: number | null; document_number?: string | null; document_type: string; description?: string | null; internal_notes?: string | null; status: string; cashed_date?: string | null; cashed_bank?: string | null; cashed_reference?: string | null; sayadi_number?: string | null; serial_number?: string | null; branch_code?: string | null; status_note?: string | null; transferred_to?: string | null; transferred_date?: string | null; transferred_to_contact_id?: number | null; transferred_document_id?: number | null; created_at: string; updated_at: string; }
export interface ChequeReceivedInput { cheque_number: string; bank_name: string; branch_name?: string | null; account_number?: string | null; account_holder?: string | null; amount: number; issue_date: string; due_date: string; contact_id?: number | null; contact_name: string; contact_phone?: string | null; document_id?: number | null; document_number?: string | null; document_type?: string | null; description?: string | null; internal_notes?: string | null; sayadi_number?: string | null; serial_number?: string | null; branch_code?: string | null; settlement_mode?: string | null; allocations?: Array<InvoiceAllocation> | null; link_manual_payment_id?: number | null; }
export interface ChequeReportFilters { start_date?: string | null; end_date?: string | null; bank_name?: string | null; }
export interface ChequeReportStats { status_stats: Array<ChequeStatusStat>; monthly_stats: Array<ChequeMonthlyStat>; }
export interface ChequeSettlement { state: string; manual_payment_id?: number | null; allocations: Array<SettlementAllocation>; unapplied_amount: number; }
export interface ChequeStats { total_count: number; total_amount: number; pending_amount: number; cashed_amount: number; bounced_amount: number; }
export interface ChequeStatusStat { status: string; kind: string; count: number; total: number; }
export interface ConnectionStatus { database_path: string; file_exists: boolean; active_users: number; }
export interface Contact { id: number; name: string; economic_number?: string | null; national_id?: string | null; province?: string | null; city?: string | null; address_detail?: string | null; postal_code?: string | null; registration_number?: string | null; phone_fax?: string | null; notes?: string | null; tags: Array<string>; created_at: string; created_by?: number | null; }
export interface ContactBalance { contact: Contact; total_sales: number; total_purchases: number; total_received: number; total_paid: number; invoice_debt: number; installment_debt: number; manual_balance: number; total_receivable: number; total_payable: number; net_balance: number; }
export interface ContactInput { name: string; economic_number?: string | null; national_id?: string | null; province?: string | null; city?: string | null; address_detail?: string | null; postal_code?: string | null; registration_number?: string | null; phone_fax?: string | null; notes?: string | null; tags?: Array<string>; }
export interface ContactLedgerRow { row_key: string; source: string; transaction_date: string; title: string; amount: number; flow: string; document_id?: number | null; invoice_number?: string | null; manual_payment_id?: number | null; manual_debt_id?: number | null; status?: string | null; payment_method?: string | null; paid_amount?: number | null; remaining_amount?: number | null; cheque_id?: number | null; cheque_kind?: string | null; cheque_number?: string | null; cheque_due_date?: string | null; cheque_bank_name?: string | null; document_type?: string | null; manual_payment_type?: string | null; allocations?: Array<AllocatedInvoice> | null; credit_portion?: number | null; is_payment_excess: boolean; cheque_status?: string | null; cheque_unapplied: boolean; debt_settled_amount?: number | null; }
export interface ContactMoneyInput { cheque?: ChequeDetailsInput | null; settlement_mode?: string | null; allocations?: Array<InvoiceAllocation> | null; payment_date: string; payment_amount: number; payment_method: string; reference_number?: string | null; bank_name?: string | null; account_number?: string | null; cheque_number?: string | null; cheque_date?: string | null; description?: string | null; account_id?: number | null; }
export interface ContactPaymentResult { manual_payment_id: number; message: string; total_payment: number; allocated_to_manual: number; allocated_to_invoices: number; credit_remaining: number; processed_invoices: Array<InvoicePaymentShare>; }
export interface ContactSummary { document_count: number; purchase_total: number; debt_total: number; manual_receipt_total: number; manual_payment_total: number; installment_debt_total: number; net_balance: number; has_cheque: boolean; }
export interface ContactTagInput { contact_id: number; tag_ids: Array<number>; }
export interface CostLayer { id: number; product_id: number; unit_cost: number; quantity_initial: number; quantity_remaining: number; source_type: string; source_document_id?: number | null; suggested_sale_price: number; created_at: string; }
export interface CreateInstallmentPlanInput { down_payment: number; profit_percentage: number; number_of_installments: number; installment_period: string; start_date: string; description?: string | null; internal_notes?: string | null; profit_method?: string | null; }
export interface CrmInteraction { id: number; contact_id: number; contact_name?: string | null; interaction_type: string; title?: string | null; body?: string | null; next_contact_date?: string | null; reminder_enabled: boolean; created_at: string; created_by?: number | null; }
export interface CrmInteractionInput { contact_id: number; interaction_type: string; title?: string | null; body?: string | null; next_contact_date?: string | null; reminder_enabled?: boolean | null; }
export interface CrmTask { id: number; contact_id?: number | null; contact_name?: string | null; title: string; description?: string | null; due_date?: string | null; status: string; created_at: string; created_by?: number | null; }
export interface CrmTaskInput { contact_id?: number | null; title: string; description?: string | null; due_date?: string | null; status?: string | null; }
export interface CurrencyConversionPreview { direction: string; factor: number; multiply: boolean; from_label: string; to_label: string; affected_rows: number; indivisible_rows: number; indivisible_details: Array<IndivisibleColumn>; }
export interface CurrencyConversionResult { direction: string; updated_rows: number; rounded_rows: number; backup_path: string; currency_label: string; currency_preset: string; }
export interface DataExport { generated_at: string; app_version: string; schema_version: number; sections: Array<ExportSection>; health: unknown; }
export interface DatabaseHealth { configuredPath: string; defaultPath: string; primaryAccessible: boolean; usingFallback: boolean; canConnect: boolean; errorMessage?: string | null; integrityOk: boolean; integrityErrors: Array<string>; }
export interface Document { id: number; type: string; document_type: string; status: string; invoice_kind: string; payment_type: string; contact_id?: number | null; contact_name?: string | null; date: string; description?: string | null; invoice_number?: string | null; subtotal: number; tax_enabled: boolean; tax_mode: string; tax_rate: number; tax_value: number; discount_enabled: boolean; discount_mode: string; discount_rate: number; discount_value: number; payable_amount: number; paid_amount: number; remaining_amount: number; payment_status: string; due_date?: string | null; payment_method: string; adjustment_scope: string; currency_label: string; currency_precision: number; created_at: string; created_by?: number | null; installment_count?: number | null; profit_amount: number; }
export interface DocumentDetail { id: number; type: string; document_type: string; status: string; invoice_kind: string; payment_type: string; contact_id?: number | null; contact_name?: string | null; contact_party?: ContactInput | null; date: string; description?: string | null; invoice_number?: string | null; subtotal: number; tax_enabled: boolean; tax_mode: string; tax_rate: number; tax_value: number; discount_enabled: boolean; discount_mode: string; discount_rate: number; discount_value: number; payable_amount: number; paid_amount: number; remaining_amount: number; payment_status: string; due_date?: string | null; payment_method: string; adjustment_scope: string; currency_label: string; currency_precision: number; created_at: string; created_by?: number | null; seller_branding?: unknown | null; items: Array<DocumentItem>; payments: Array<DocumentPayment>; }
export interface DocumentInput { document_type?: string | null; status?: string | null; invoice_kind?: string | null; payment_type?: string | null; contact_id?: number | null; date: string; description?: string | null; invoice_number?: string | null; subtotal: number; tax_enabled: boolean; tax_mode: string; tax_rate: number; tax_value: number; discount_enabled: boolean; discount_mode: string; discount_rate: number; discount_value: number; payable_amount: number; adjustment_scope: string; tax_scope?: string | null; discount_scope?: string | null; currency_label: string; currency_precision: number; settlement?: DocumentSettlementInput | null; seller_branding?: unknown | null; invoice_number_auto?: boolean | null; numbering_year?: string | null; }
export interface DocumentItem { id: number; document_id: number; product_id: number; product_name: string; product_code: string; product_unit?: string | null; item_type: string; quantity: number; unit_price: number; line_total: number; note?: string | null; discount_rate: number; discount_value: number; tax_rate: number; tax_value: number; unit_cost: number; suggested_sale_price: number; }
export interface DocumentItemInput { product_id: number; preferred_layer_id?: number | null; quantity: number; unit_price: number; line_total: number; note?: string | null; discount_rate?: number | null; discount_value?: number | null; tax_rate?: number | null; tax_value?: number | null; suggested_sale_price?: number | null; }
export interface DocumentPayment { id: number; document_id: number; payment_date: string; payment_amount: number; payment_method: string; reference_number?: string | null; bank_name?: string | null; account_number?: string | null; cheque_number?: string | null; cheque_date?: string | null; description?: string | null; status: string; account_id?: number | null; account_name?: string | null; created_at: string; }
export interface DocumentPaymentInput { payment_date: string; payment_amount: number; payment_method: string; reference_number?: string | null; bank_name?: string | null; account_number?: string | null; cheque_number?: string | null; cheque_date?: string | null; description?: string | null; account_id?: number | null; }
export interface DocumentSettlementInput { mode?: string | null; payment_method?: string | null; initial_paid_amount?: number | null; payment_due_days?: number | null; installment_plan?: CreateInstallmentPlanInput | null; cheque_number?: string | null; cheque_date?: string | null; cheque_bank?: string | null; cheque_branch?: string | null; cheque_account?: string | null; cheque_account_holder?: string | null; account_id?: number | null; }
export interface Expense { id: number; expense_number: string; expense_date: string; category_id: number; category_name: string; amount: number; total_amount: number; description?: string | null; payment_method: string; payment_status: string; reference_number?: string | null; receipt_number?: string | null; supplier_name?: string | null; supplier_phone?: string | null; supplier_address?: string | null; tax_amount: number; notes?: string | null; created_at: string; account_id?: number | null; }
export interface ExpenseInput { expense_number?: string | null; expense_date: string; category_id: number; amount: number; total_amount?: number | null; description?: string | null; payment_method?: string | null; payment_status?: string | null; reference_number?: string | null; receipt_number?: string | null; supplier_name?: string | null; supplier_phone?: string | null; supplier_address?: string | null; tax_amount?: number | null; notes?: string | null; account_id?: number | null; }
export interface ExportSection { key: string; columns: Array<string>; rows: Array<unknown>; skipped: boolean; error?: string | null; }
export interface FifoPricePreview { suggested_unit_price: number; product_sale_price: number; layer_breakdown: Array<LayerBreakdownItem>; }
export interface FinancialAccount { id: number; name: string; account_type: string; initial_balance: number; balance: number; bank_name?: string | null; account_number?: string | null; card_number?: string | null; iban?: string | null; branch_name?: string | null; holder_name?: string | null; color?: string | null; is_default: boolean; is_active: boolean; notes?: string | null; created_at: string; }
export interface FinancialAccountInput { name: string; account_type?: string | null; initial_balance?: number | null; bank_name?: string | null; account_number?: string | null; card_number?: string | null; iban?: string | null; branch_name?: string | null; holder_name?: string | null; color?: string | null; is_default?: boolean | null; notes?: string | null; }
export interface FinancialEvent { id: string; event_date: string; title: string; description?: string | null; event_type: string; color: string; amount?: number | null; contact_name?: string | null; status?: string | null; }
export interface HealthCheck { key: string; group: string; title: string; hint: string; severity: string; count: number; items: Array<HealthCheckItem>; }
export interface HealthCheckItem { label: string; detail: string; link?: HealthLink | null; }
export interface HealthLink { kind: string; id: number; }
export interface HealthReport { checked_at: string; errors: number; warnings: number; checks: Array<HealthCheck>; }
export interface ImportAdjustment { kind: string; table: string; text: string; rows: number; amount: number; }
export interface ImportPreview { source_kind: string; source_path: string; file_size_bytes: number; store_id?: string | null; store_name?: string | null; table_counts: Array<ImportedTable>; warnings: Array<string>; can_import: boolean; }
export interface ImportProgress { running: boolean; stage: string; done: number; total: number; }
export interface ImportRefusal { table: string; line: number; reason: string; }
export interface ImportReport { success: boolean; message: string; source_kind: string; mode: string; imported_tables: Record<string, number>; skipped_tables: Record<string, number>; refused_tables: Record<string, number>; refusals: Array<ImportRefusal>; ignored_statements: number; converted_dates: Record<string, number>; refused_amounts: Record<string, number>; adjustments: Array<ImportAdjustment>; warnings: Array<string>; errors: Array<string>; }
export interface ImportedTable { table: string; label: string; count: number; }
export interface Income { id: number; income_number: string; income_date: string; category_id: number; category_name: string; amount: number; total_amount: number; description?: string | null; payment_method: string; payment_status: string; reference_number?: string | null; receipt_number?: string | null; customer_name?: string | null; customer_phone?: string | null; customer_address?: string | null; tax_amount: number; notes?: string | null; created_at: string; account_id?: number | null; }
export interface IncomeInput { income_number?: string | null; income_date: string; category_id: number; amount: number; total_amount?: number | null; description?: string | null; payment_method?: string | null; payment_status?: string | null; reference_number?: string | null; receipt_number?: string | null; customer_name?: string | null; customer_phone?: string | null; customer_address?: string | null; tax_amount?: number | null; notes?: string | null; account_id?: number | null; }
export interface IndivisibleColumn { table: string; column: string; rows: number; }
export interface Installment { id: number; installment_sale_id: number; document_id: number; installment_number: number; due_date: string; amount: number; paid_amount: number; remaining_amount: number; payment_date?: string | null; payment_method?: string | null; reference_number?: string | null; bank_name?: string | null; status: string; is_overdue: boolean; overdue_days: number; description?: string | null; }
export interface InstallmentPlan { sale: InstallmentSale; installments: Array<Installment>; }
export interface InstallmentSale { id: number; document_id: number; total_amount: number; down_payment: number; installment_amount: number; profit_percentage?: number | null; profit_amount: number; total_with_profit: number; number_of_installments: number; installment_period: string; start_date: string; paid_amount: number; remaining_amount: number; paid_installments: number; remaining_installments: number; status: string; description?: string | null; internal_notes?: string | null; profit_method?: string | null; created_at: string; updated_at: string; }
export interface InvoiceAllocation { document_id: number; amount: number; }
export interface InvoicePaymentShare { document_id: number; invoice_number?: string | null; payment_amount: number; }
export interface KardexEntry { date: string; document_type: string; description?: string | null; quantity_in: number; quantity_out: number; balance: number; reference_number?: string | null; contact_name?: string | null; }
export interface LayerBreakdownItem { layer_id: number; unit_cost: number; suggested_sale_price: number; quantity: number; }
export interface LinkableManualPayment { id: number; payment_date: string; amount: number; remaining_amount: number; payment_method: string; cheque_number?: string | null; description?: string | null; }
export interface LoginInput { username: string; password: string; }
export interface ManualDebt { id: number; contact_id?: number | null; contact_name?: string | null; debt_type: string; amount: number; remaining_amount: number; issue_date: string; due_date?: string | null; description?: string | null; status: string; moves_money: boolean; account_id?: number | null; }
export interface ManualDebtInput { contact_id?: number | null; contact_name?: string | null; debt_type: string; amount: number; issue_date: string; due_date?: string | null; description?: string | null; payment_method?: string | null; account_id?: number | null; moves_money?: boolean | null; }
export interface MonthlyProfitLoss { month: string; net_revenue: number; cogs: number; gross_profit: number; operating_expenses: number; other_income: number; net_profit: number; }
export interface Notification { id: number; level: string; title: string; message?: string | null; is_read: boolean; created_at: string; }
export interface OpenInvoice { document_id: number; invoice_number?: string | null; date: string; payable_amount: number; remaining_amount: number; }
export interface OverdueInstallment { installment: Installment; installment_sale_id: number; document_id: number; invoice_number?: string | null; contact_name?: string | null; contact_id?: number | null; contact_phone?: string | null; }
export interface PayInstallmentInput { payment_amount: number; payment_date: string; payment_method: string; reference_number?: string | null; bank_name?: string | null; description?: string | null; account_id?: number | null; }
export interface PayManualDebtInput { amount: number; payment_method?: string | null; account_id?: number | null; payment_date?: string | null; }
export interface Permission { id: number; key: string; title: string; }
export interface PersianMonthlyProfitLoss { persian_month: string; net_revenue: number; cogs: number; gross_profit: number; operating_expenses: number; other_income: number; net_profit: number; }
export interface Product { id: number; code: string; name: string; item_type: string; category?: string | null; unit?: string | null; sale_price: number; purchase_price: number; initial_stock: number; current_stock: number; reorder_point: number; total_in: number; total_out: number; total_profit: number; created_at: string; created_by?: number | null; note?: string | null; }
export interface ProductInput { code: string; name: string; item_type: string; category?: string | null; unit?: string | null; sale_price: number; purchase_price: number; initial_stock: number; reorder_point: number; note?: string | null; }
export interface ProductProfit { product_id: number; code: string; name: string; quantity: number; revenue: number; cost: number; profit: number; margin_percent: number; }
export interface ProfitLossFilters { from_date?: string | null; to_date?: string | null; }
export interface ProfitLossReport { summary: ProfitLossSummary; monthly: Array<MonthlyProfitLoss>; persian_monthly: Array<PersianMonthlyProfitLoss>; categories: Array<CategoryTotal>; products: Array<ProductProfit>; imported_lines_without_cost: number; }
export interface ProfitLossSummary { revenue: number; sales_returns: number; net_revenue: number; cogs: number; gross_profit: number; operating_expenses: number; other_income: number; net_profit: number; }
export interface ReceivableItem { id: number; source_type: string; document_id?: number | null; contact_id?: number | null; contact_name?: string | null; invoice_number?: string | null; description?: string | null; total_amount: number; paid_amount: number; remaining_amount: number; date: string; due_date?: string | null; payment_status: string; days_overdue: number; aging_bucket: string; }
export interface ReceivablesSummary { total_receivables: number; total_payables: number; overdue_receivables: number; overdue_payables: number; current_receivables: number; current_payables: number; receivables_count: number; payables_count: number; overdue_receivables_count: number; overdue_payables_count: number; cheques_received_count: number; cheques_issued_count: number; manual_receivables_count: number; manual_payables_count: number; }
export interface RecoveryCodesInfo { unused_count: number; has_codes: boolean; }
export interface ResetAdminWithRecoveryCodeInput { recovery_code: string; new_password: string; }
export interface Role { id: number; name: string; title: string; }
export interface RolePermissionInput { role_id: number; permission_ids: Array<number>; }
export interface SavedDocument { id: number; document: Document; }
export interface SessionInfo { user?: User | null; permissions: Array<string>; }
export interface SettlementAllocation { document_id: number; invoice_number?: string | null; date: string; payable_amount: number; remaining_amount: number; amount: number; }
export interface SmsCampaign { id: number; title: string; template_id?: number | null; message_text?: string | null; status: string; recipient_count: number; sent_count: number; failed_count: number; created_at: string; scheduled_at?: string | null; unknown_count: number; }
export interface SmsCampaignInput { title: string; template_id?: number | null; message_text: string; contact_ids: Array<number>; }
export interface SmsCampaignRecipient { id: number; contact_id?: number | null; contact_name?: string | null; phone: string; status: string; error_message?: string | null; sent_at?: string | null; }
export interface SmsLogEntry { id: number; contact_id?: number | null; contact_name?: string | null; phone: string; message: string; direction: string; status: string; campaign_id?: number | null; campaign_title?: string | null; response?: string | null; sent_at: string; }
export interface SmsSendResult { success: boolean; sent_count: number; failed_count: number; message: string; response?: string | null; }
export interface SmsSetting { key: string; value?: string | null; }
export interface SmsTemplate { id: number; name: string; body: string; created_at: string; }
export interface SmsTemplateInput { name: string; body: string; }
export interface Tag { id: number; name: string; created_at: string; }
export interface TelegramBackupFile { zipPath: string; fileName: string; folderPath: string; }
export interface UpcomingCheque { kind: string; id: number; cheque_number: string; bank_name: string; amount: number; due_date: string; party_name: string; status: string; }
export interface UpdateChequeStatusInput { status: string; cashed_date?: string | null; cashed_bank?: string | null; cashed_reference?: string | null; cashed_account_id?: number | null; status_note?: string | null; transferred_to?: string | null; transferred_date?: string | null; transferred_to_contact_id?: number | null; transferred_document_id?: number | null; }
export interface UpdateUserInput { id: number; username: string; full_name?: string | null; is_active: boolean; role_ids: Array<number>; password?: string | null; }
export interface User { id: number; username: string; full_name?: string | null; is_active: boolean; roles: Array<string>; role_ids: Array<number>; }
export interface UserActivity { username: string; full_name?: string | null; invoice_count: number; invoice_total: number; product_count: number; contact_count: number; recent_invoice_count: number; recent_invoice_total: number; proforma_count: number; converted_count: number; }
export interface UserInput { username: string; full_name?: string | null; password: string; role_ids: Array<number>; }

export interface Commands {
  add_calendar_reminder: { args: { reminder: CalendarReminderInput; }; reply: number };
  add_cheque_issued: { args: { cheque: ChequeIssuedInput; }; reply: number };
  add_cheque_received: { args: { cheque: ChequeReceivedInput; }; reply: number };
  add_contact: { args: { contact: ContactInput; }; reply: number };
  add_crm_interaction: { args: { interaction: CrmInteractionInput; }; reply: number };
  add_crm_task: { args: { task: CrmTaskInput; }; reply: number };
  add_document_payment: { args: { documentId: number; payment: DocumentPaymentInput; }; reply: Document };
  add_expense: { args: { expense: ExpenseInput; }; reply: number };
  add_expense_category: { args: { category: CategoryInput; }; reply: number };
  add_financial_account: { args: { account: FinancialAccountInput; }; reply: number };
  add_income: { args: { income: IncomeInput; }; reply: number };
  add_income_category: { args: { category: CategoryInput; }; reply: number };
  add_manual_debt: { args: { debt: ManualDebtInput; }; reply: number };
  add_notification: { args: { level: string; title: string; message?: string | null; }; reply: number };
  add_product: { args: { product: ProductInput; }; reply: number };
  add_sms_template: { args: { template: SmsTemplateInput; }; reply: number };
  add_tag: { args: { name: string; }; reply: number };
  apply_contact_payment_out_command: { args: { contactId: number; payment: ContactMoneyInput; }; reply: number };
  apply_contact_receipt_command: { args: { contactId: number; payment: ContactMoneyInput; }; reply: ContactPaymentResult };
  apply_currency_conversion: { args: { direction: string; force: boolean; }; reply: CurrencyConversionResult };
  backup_database: { args: { targetPath: string; }; reply: string };
  backup_database_copy: { args: {}; reply: string };
  bootstrap_admin: { args: { password: string; }; reply: null };
  bulk_import_contacts: { args: { items: Array<BulkContactItem>; }; reply: BulkImportResult };
  bulk_update_product_prices: { args: { input: BulkPriceUpdateInput; }; reply: number };
  cancel_account_transfer: { args: { transferId: number; }; reply: null };
  cancel_contact_manual_payment: { args: { paymentId: number; hardDelete?: boolean | null; }; reply: null };
  cancel_installment_payment: { args: { installmentId: number; }; reply: InstallmentPlan };
  check_accounting_health: { args: {}; reply: HealthReport };
  check_restore_file: { args: { sourcePath: string; }; reply: null };
  clear_all_data: { args: {}; reply: null };
  clear_all_notifications: { args: {}; reply: null };
  create_cheque_book: { args: { input: ChequeBookInput; }; reply: number };
  create_document: { args: { document: DocumentInput; items: Array<DocumentItemInput>; }; reply: SavedDocument };
  create_installment_plan: { args: { documentId: number; plan: CreateInstallmentPlanInput; }; reply: InstallmentPlan };
  create_sms_campaign: { args: { campaign: SmsCampaignInput; }; reply: number };
  create_user: { args: { payload: UserInput; }; reply: number };
  delete_account_ledger_entry: { args: { entryId: number; cascade: boolean; }; reply: null };
  delete_calendar_reminder: { args: { id: number; }; reply: null };
  delete_cheque_book: { args: { id: number; }; reply: null };
  delete_cheque_issued: { args: { id: number; }; reply: null };
  delete_cheque_issued_cascade: { args: { id: number; }; reply: CascadeResult };
  delete_cheque_print_template: { args: { id: number; }; reply: null };
  delete_cheque_received: { args: { id: number; }; reply: null };
  delete_cheque_received_cascade: { args: { id: number; }; reply: CascadeResult };
  delete_contact: { args: { id: number; }; reply: null };
  delete_crm_interaction: { args: { id: number; }; reply: null };
  delete_crm_task: { args: { id: number; }; reply: null };
  delete_document: { args: { id: number; }; reply: null };
  delete_document_payment: { args: { paymentId: number; }; reply: Document };
  delete_expense: { args: { id: number; }; reply: null };
  delete_financial_account: { args: { id: number; }; reply: null };
  delete_income: { args: { id: number; }; reply: null };
  delete_installment_sale: { args: { documentId: number; }; reply: null };
  delete_manual_debt: { args: { id: number; }; reply: null };
  delete_notification: { args: { id: number; }; reply: null };
  delete_product: { args: { id: number; }; reply: null };
  delete_sms_campaign: { args: { id: number; }; reply: null };
  delete_sms_template: { args: { id: number; }; reply: null };
  delete_tag: { args: { id: number; }; reply: null };
  delete_user: { args: { userId: number; }; reply: null };
  dismiss_crm_interaction_reminder: { args: { id: number; }; reply: null };
  export_all_data: { args: { only?: Array<string> | null; }; reply: DataExport };
  force_exit: { args: {}; reply: null };
  generate_admin_recovery_codes: { args: {}; reply: Array<string> };
  generate_expense_number: { args: {}; reply: string };
  generate_income_number: { args: {}; reply: string };
  generate_invoice_number: { args: { documentType?: string | null; invoiceKind?: string | null; year?: string | null; }; reply: string };
  generate_product_code: { args: { startCode?: string | null; }; reply: string };
  get_account_ledger: { args: { accountId: number; }; reply: Array<AccountLedgerEntry> };
  get_accounts_summary: { args: {}; reply: [number, number] };
  get_activity_report: { args: {}; reply: Array<UserActivity> };
  get_admin_recovery_codes_info: { args: {}; reply: RecoveryCodesInfo };
  get_calendar_reminders: { args: { startDate: string; endDate: string; }; reply: Array<CalendarReminder> };
  get_cheque_books: { args: {}; reply: Array<ChequeBook> };
  get_cheque_issued_by_id: { args: { id: number; }; reply: ChequeIssued | null };
  get_cheque_issued_stats: { args: {}; reply: ChequeStats };
  get_cheque_print_templates: { args: {}; reply: Array<ChequePrintTemplate> };
  get_cheque_received_stats: { args: {}; reply: ChequeStats };
  get_cheque_report_stats: { args: { filters: ChequeReportFilters; }; reply: ChequeReportStats };
  get_cheque_settlement: { args: { kind: string; id: number; }; reply: ChequeSettlement };
  get_cheques_for_export: { args: { filters: ChequeReportFilters; }; reply: Array<ChequeExportRow> };
  get_cheques_issued: { args: {}; reply: Array<ChequeIssued> };
  get_cheques_received: { args: {}; reply: Array<ChequeReceived> };
  get_connection_status: { args: {}; reply: ConnectionStatus };
  get_contact_installment_debts: { args: {}; reply: Record<string, number> };
  get_contact_ledger: { args: { contactId: number; }; reply: ContactBalance };
  get_contact_open_invoices: { args: { contactId: number; kind: string; }; reply: Array<OpenInvoice> };
  get_contact_summaries: { args: {}; reply: Record<string, ContactSummary> };
  get_contact_tags: { args: { contactId: number; }; reply: Array<number> };
  get_contact_transactions: { args: { contactId: number; }; reply: Array<ContactLedgerRow> };
  get_contacts: { args: {}; reply: Array<Contact> };
  get_crm_interaction_reminders: { args: {}; reply: Array<CrmInteraction> };
  get_crm_interactions: { args: { contactId: number; }; reply: Array<CrmInteraction> };
  get_crm_tasks: { args: {}; reply: Array<CrmTask> };
  get_database_health: { args: {}; reply: DatabaseHealth };
  get_database_path: { args: {}; reply: string };
  get_default_cheque_print_template: { args: {}; reply: ChequePrintTemplate | null };
  get_default_financial_account_id: { args: {}; reply: number | null };
  get_document_detail: { args: { id: number; }; reply: DocumentDetail };
  get_document_payments: { args: { documentId: number; }; reply: Array<DocumentPayment> };
  get_documents: { args: {}; reply: Array<Document> };
  get_expense_categories: { args: {}; reply: Array<CashflowCategory> };
  get_expenses: { args: {}; reply: Array<Expense> };
  get_financial_accounts: { args: {}; reply: Array<FinancialAccount> };
  get_financial_events: { args: { startDate: string; endDate: string; }; reply: Array<FinancialEvent> };
  get_import_progress: { args: {}; reply: ImportProgress };
  get_income_categories: { args: {}; reply: Array<CashflowCategory> };
  get_incomes: { args: {}; reply: Array<Income> };
  get_installment_sale_by_document: { args: { documentId: number; }; reply: InstallmentPlan | null };
  get_linkable_manual_payments: { args: { kind: string; id: number; }; reply: Array<LinkableManualPayment> };
  get_manual_debts: { args: {}; reply: Array<ManualDebt> };
  get_network_mode: { args: {}; reply: string };
  get_notifications: { args: { limit?: number | null; }; reply: Array<Notification> };
  get_overdue_crm_tasks: { args: {}; reply: Array<CrmTask> };
  get_payables: { args: {}; reply: Array<ReceivableItem> };
  get_pending_cheque_total_by_bank: { args: { bankName: string; }; reply: number };
  get_permissions: { args: {}; reply: Array<Permission> };
  get_product_cost_layers: { args: { productId: number; }; reply: Array<CostLayer> };
  get_product_kardex: { args: { productId: number; }; reply: Array<KardexEntry> };
  get_products: { args: {}; reply: Array<Product> };
  get_profit_loss_report: { args: { filters: ProfitLossFilters; }; reply: ProfitLossReport };
  get_receivables: { args: {}; reply: Array<ReceivableItem> };
  get_receivables_summary: { args: {}; reply: ReceivablesSummary };
  get_role_permission_ids: { args: { roleId: number; }; reply: Array<number> };
  get_roles: { args: {}; reply: Array<Role> };
  get_server_lan_urls: { args: {}; reply: Array<string> };
  get_server_port: { args: {}; reply: number };
  get_session_info: { args: {}; reply: SessionInfo };
  get_setting: { args: { key: string; }; reply: string | null };
  get_sms_campaign_recipients: { args: { campaignId: number; status?: string | null; }; reply: Array<SmsCampaignRecipient> };
  get_sms_campaigns: { args: {}; reply: Array<SmsCampaign> };
  get_sms_log: { args: { limit?: number | null; offset?: number | null; search?: string | null; contactId?: number | null; }; reply: Array<SmsLogEntry> };
  get_sms_log_count: { args: { search?: string | null; contactId?: number | null; }; reply: number };
  get_sms_settings: { args: {}; reply: Array<SmsSetting> };
  get_sms_templates: { args: {}; reply: Array<SmsTemplate> };
  get_tags: { args: {}; reply: Array<Tag> };
  get_unread_notification_count: { args: {}; reply: number };
  get_unused_cheques: { args: { bankName?: string | null; }; reply: Array<ChequeIssued> };
  get_upcoming_cheques: { args: { days: number; }; reply: Array<UpcomingCheque> };
  get_users: { args: {}; reply: Array<User> };
  import_dravelin_database: { args: { sourcePath: string; }; reply: ChequeImportSummary };
  is_admin_password_default: { args: {}; reply: boolean };
  link_cheque_to_manual_payment: { args: { kind: string; id: number; manualPaymentId: number; }; reply: null };
  list_overdue_installments: { args: {}; reply: Array<OverdueInstallment> };
  login: { args: { payload: LoginInput; }; reply: SessionInfo };
  logout: { args: {}; reply: null };
  mark_all_notifications_read: { args: {}; reply: null };
  mark_notification_read: { args: { id: number; }; reply: null };
  open_folder_in_file_manager: { args: { path: string; }; reply: null };
  open_telegram: { args: {}; reply: null };
  pay_installment: { args: { installmentId: number; payment: PayInstallmentInput; }; reply: InstallmentPlan };
  pay_manual_debt: { args: { id: number; payment: PayManualDebtInput; }; reply: null };
  pick_excel_file: { args: {}; reply: string | null };
  pick_image_file: { args: {}; reply: string | null };
  pick_import_file: { args: {}; reply: string | null };
  prepare_backup_for_telegram: { args: {}; reply: TelegramBackupFile };
  preview_currency_conversion: { args: { direction: string; }; reply: CurrencyConversionPreview };
  preview_fifo_sale_price: { args: { productId: number; quantity: number; preferredLayerId?: number | null; }; reply: FifoPricePreview };
  preview_import: { args: { sourcePath: string; }; reply: ImportPreview };
  product_has_invoice_usage: { args: { id: number; }; reply: boolean };
  read_file_bytes: { args: { path: string; }; reply: Array<number> };
  reclaim_database_space: { args: {}; reply: null };
  remove_connection_session: { args: { clientId: string; }; reply: null };
  reset_admin_password_with_recovery_code: { args: { payload: ResetAdminWithRecoveryCodeInput; }; reply: null };
  restore_database: { args: { sourcePath: string; }; reply: null };
  run_import: { args: { sourcePath: string; mode: string; }; reply: ImportReport };
  save_cheque_print_template: { args: { template: ChequePrintTemplateInput; }; reply: number };
  save_excel_file_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  save_pdf_file_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  save_text_file_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  send_bulk_sms: { args: { input: BulkSmsInput; }; reply: SmsSendResult };
  set_contact_tags: { args: { payload: ContactTagInput; }; reply: null };
  set_default_cheque_print_template: { args: { id: number; }; reply: null };
  set_network_mode: { args: { mode: string; }; reply: null };
  set_role_permissions: { args: { payload: RolePermissionInput; }; reply: null };
  set_server_port: { args: { port: number; }; reply: null };
  set_setting: { args: { key: string; value: string; }; reply: null };
  set_sms_setting: { args: { key: string; value: string; }; reply: null };
  show_file_in_file_manager: { args: { path: string; }; reply: null };
  show_open_dialog: { args: {}; reply: string | null };
  show_open_directory_dialog: { args: {}; reply: string | null };
  show_save_dialog: { args: { defaultPath?: string | null; }; reply: string | null };
  sync_remote_announcements: { args: {}; reply: number };
  test_sms_connection: { args: {}; reply: number };
  toggle_calendar_reminder: { args: { id: number; isCompleted: boolean; }; reply: null };
  transfer_between_accounts: { args: { transfer: AccountTransferInput; }; reply: null };
  update_calendar_reminder: { args: { id: number; reminder: CalendarReminderInput; }; reply: null };
  update_cheque_book: { args: { book: ChequeBookUpdate; }; reply: null };
  update_cheque_issued: { args: { id: number; cheque: ChequeIssuedInput; }; reply: null };
  update_cheque_issued_status: { args: { id: number; input: UpdateChequeStatusInput; }; reply: null };
  update_cheque_issued_status_cascade: { args: { id: number; input: UpdateChequeStatusInput; }; reply: CascadeResult };
  update_cheque_received: { args: { id: number; cheque: ChequeReceivedInput; }; reply: null };
  update_cheque_received_status: { args: { id: number; input: UpdateChequeStatusInput; }; reply: null };
  update_cheque_received_status_cascade: { args: { id: number; input: UpdateChequeStatusInput; }; reply: CascadeResult };
  update_connection_heartbeat: { args: { clientId: string; deviceName?: string | null; }; reply: number };
  update_contact: { args: { id: number; contact: ContactInput; }; reply: null };
  update_crm_interaction: { args: { id: number; interaction: CrmInteractionInput; }; reply: null };
  update_crm_task: { args: { id: number; task: CrmTaskInput; }; reply: null };
  update_document: { args: { id: number; document: DocumentInput; items: Array<DocumentItemInput>; }; reply: SavedDocument };
  update_expense: { args: { id: number; expense: ExpenseInput; }; reply: null };
  update_financial_account: { args: { id: number; account: FinancialAccountInput; }; reply: null };
  update_income: { args: { id: number; income: IncomeInput; }; reply: null };
  update_manual_debt: { args: { id: number; debt: ManualDebtInput; }; reply: null };
  update_product: { args: { id: number; product: ProductInput; }; reply: null };
  update_product_cost_layer_sale_price: { args: { layerId: number; suggestedSalePrice: number; }; reply: null };
  update_sms_template: { args: { id: number; template: SmsTemplateInput; }; reply: null };
  update_tag: { args: { id: number; name: string; }; reply: null };
  update_user: { args: { payload: UpdateUserInput; }; reply: null };
  write_file_base64: { args: { path: string; base64Data: string; }; reply: null };
  write_file_bytes: { args: { path: string; bytes: Array<number>; }; reply: null };
}

export type CommandName = keyof Commands;

/** Every command the native table has: a control that needs another one stays hidden. */
export const COMMAND_NAMES: readonly CommandName[] = [
  'add_calendar_reminder',
  'add_cheque_issued',
  'add_cheque_received',
  'add_contact',
  'add_crm_interaction',
  'add_crm_task',
  'add_document_payment',
  'add_expense',
  'add_expense_category',
  'add_financial_account',
  'add_income',
  'add_income_category',
  'add_manual_debt',
  'add_notification',
  'add_product',
  'add_sms_template',
  'add_tag',
  'apply_contact_payment_out_command',
  'apply_contact_receipt_command',
  'apply_currency_conversion',
  'backup_database',
  'backup_database_copy',
  'bootstrap_admin',
  'bulk_import_contacts',
  'bulk_update_product_prices',
  'cancel_account_transfer',
  'cancel_contact_manual_payment',
  'cancel_installment_payment',
  'check_accounting_health',
  'check_restore_file',
  'clear_all_data',
  'clear_all_notifications',
  'create_cheque_book',
  'create_document',
  'create_installment_plan',
  'create_sms_campaign',
  'create_user',
  'delete_account_ledger_entry',
  'delete_calendar_reminder',
  'delete_cheque_book',
  'delete_cheque_issued',
  'delete_cheque_issued_cascade',
  'delete_cheque_print_template',
  'delete_cheque_received',
  'delete_cheque_received_cascade',
  'delete_contact',
  'delete_crm_interaction',
  'delete_crm_task',
  'delete_document',
  'delete_document_payment',
  'delete_expense',
  'delete_financial_account',
  'delete_income',
  'delete_installment_sale',
  'delete_manual_debt',
  'delete_notification',
  'delete_product',
  'delete_sms_campaign',
  'delete_sms_template',
  'delete_tag',
  'delete_user',
  'dismiss_crm_interaction_reminder',
  'export_all_data',
  'force_exit',
  'generate_admin_recovery_codes',
  'generate_expense_number',
  'generate_income_number',
  'generate_invoice_number',
  'generate_product_code',
  'get_account_ledger',
  'get_accounts_summary',
  'get_activity_report',
  'get_admin_recovery_codes_info',
  'get_calendar_reminders',
  'get_cheque_books',
  'get_cheque_issued_by_id',
  'get_cheque_issued_stats',
  'get_cheque_print_templates',
  'get_cheque_received_stats',
  'get_cheque_report_stats',
  'get_cheque_settlement',
  'get_cheques_for_export',
  'get_cheques_issued',
  'get_cheques_received',
  'get_connection_status',
  'get_contact_installment_debts',
  'get_contact_ledger',
  'get_contact_open_invoices',
  'get_contact_summaries',
  'get_contact_tags',
  'get_contact_transactions',
  'get_contacts',
  'get_crm_interaction_reminders',
  'get_crm_interactions',
  'get_crm_tasks',
  'get_database_health',
  'get_database_path',
  'get_default_cheque_print_template',
  'get_default_financial_account_id',
  'get_document_detail',
  'get_document_payments',
  'get_documents',
  'get_expense_categories',
  'get_expenses',
  'get_financial_accounts',
  'get_financial_events',
  'get_import_progress',
  'get_income_categories',
  'get_incomes',
  'get_installment_sale_by_document',
  'get_linkable_manual_payments',
  'get_manual_debts',
  'get_network_mode',
  'get_notifications',
  'get_overdue_crm_tasks',
  'get_payables',
  'get_pending_cheque_total_by_bank',
  'get_permissions',
  'get_product_cost_layers',
  'get_product_kardex',
  'get_products',
  'get_profit_loss_report',
  'get_receivables',
  'get_receivables_summary',
  'get_role_permission_ids',
  'get_roles',
  'get_server_lan_urls',
  'get_server_port',
  'get_session_info',
  'get_setting',
  'get_sms_campaign_recipients',
  'get_sms_campaigns',
  'get_sms_log',
  'get_sms_log_count',
  'get_sms_settings',
  'get_sms_templates',
  'get_tags',
  'get_unread_notification_count',
  'get_unused_cheques',
  'get_upcoming_cheques',
  'get_users',
  'import_dravelin_database',
  'is_admin_password_default',
  'link_cheque_to_manual_payment',
  'list_overdue_installments',
  'login',
  'logout',
  'mark_all_notifications_read',
  'mark_notification_read',
  'open_folder_in_file_manager',
  'open_telegram',
  'pay_installment',
  'pay_manual_debt',
  'pick_excel_file',
  'pick_image_file',
  'pick_import_file',
  'prepare_backup_for_telegram',
  'preview_currency_conversion',
  'preview_fifo_sale_price',
  'preview_import',
  'product_has_invoice_usage',
  'read_file_bytes',
  'reclaim_database_space',
  'remove_connection_session',
  'reset_admin_password_with_recovery_code',
  'restore_database',
  'run_import',
  'save_cheque_print_template',
  'save_excel_file_dialog',
  'save_pdf_file_dialog',
  'save_text_file_dialog',
  'send_bulk_sms',
  'set_contact_tags',
  'set_default_cheque_print_template',
  'set_network_mode',
  'set_role_permissions',
  'set_server_port',
  'set_setting',
  'set_sms_setting',
  'show_file_in_file_manager',
  'show_open_dialog',
  'show_open_directory_dialog',
  'show_save_dialog',
  'sync_remote_announcements',
  'test_sms_connection',
  'toggle_calendar_reminder',
  'transfer_between_accounts',
  'update_calendar_reminder',
  'update_cheque_book',
  'update_cheque_issued',
  'update_cheque_issued_status',
  'update_cheque_issued_status_cascade',
  'update_cheque_received',
  'update_cheque_received_status',
  'update_cheque_received_status_cascade',
  'update_connection_heartbeat',
  'update_contact',
  'update_crm_interaction',
  'update_crm_task',
  'update_document',
  'update_expense',
  'update_financial_account',
  'update_income',
  'update_manual_debt',
  'update_product',
  'update_product_cost_layer_sale_price',
  'update_sms_template',
  'update_tag',
  'update_user',
  'write_file_base64',
  'write_file_bytes',
];

/** Commands the page asks its own desktop for, in client mode too. */
export const LOCAL_ONLY_COMMANDS: readonly CommandName[] = [
  'backup_database',
  'backup_database_copy',
  'check_restore_file',
  'force_exit',
  'get_import_progress',
  'get_network_mode',
  'get_server_lan_urls',
  'get_server_port',
  'import_dravelin_database',
  'open_folder_in_file_manager',
  'open_telegram',
  'pick_excel_file',
  'pick_image_file',
  'pick_import_file',
  'prepare_backup_for_telegram',
  'preview_import',
  'read_file_bytes',
  'restore_database',
  'run_import',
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

/** Any of the keys, the administrator only, or (null) every signed-in user; the administrator passes all. */
export type Guard = { readonly anyOf: readonly string[] } | 'admin' | null;

/** Who may open each screen of the page: its route guards. */
export const SCREEN_GUARDS = {
  dashboard: null,
  documents: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit'] },
  documentDetail: { anyOf: ['invoices.view'] },
  documentNew: { anyOf: ['invoices.create'] },
  documentEdit: { anyOf: ['invoices.edit'] },
  products: { anyOf: ['products.view', 'products.manage'] },
  productForm: { anyOf: ['products.manage'] },
  contacts: { anyOf: ['customers.manage', 'invoices.view'] },
  contactForm: { anyOf: ['customers.manage'] },
  contactLedger: { anyOf: ['customers.manage', 'invoices.view'] },
  cashflow: { anyOf: ['cashflow.manage'] },
  accounts: { anyOf: ['accounts.manage'] },
  installments: { anyOf: ['installments.manage'] },
  cheques: { anyOf: ['cheques.manage'] },
  calendar: null,
  receivables: { anyOf: ['invoices.view', 'cashflow.manage'] },
  profitLoss: { anyOf: ['reports.view'] },
  crm: { anyOf: ['customers.manage'] },
  smsCampaigns: { anyOf: ['customers.manage'] },
  settings: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  usersRoles: 'admin',
} as const satisfies Record<string, Guard>;

/** What the native side requires before it runs a command; a command not named here needs nothing. */
export const COMMAND_GUARDS: Readonly<Partial<Record<CommandName, Guard>>> = {
  add_cheque_issued: { anyOf: ['cheques.manage', 'invoices.create', 'invoices.edit', 'accounts.manage'] },
  add_cheque_received: { anyOf: ['cheques.manage', 'invoices.create', 'invoices.edit', 'accounts.manage'] },
  add_contact: { anyOf: ['customers.manage', 'invoices.create', 'invoices.edit'] },
  add_crm_interaction: { anyOf: ['customers.manage'] },
  add_crm_task: { anyOf: ['customers.manage'] },
  add_document_payment: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.create', 'invoices.edit'] },
  add_expense: { anyOf: ['cashflow.manage'] },
  add_expense_category: { anyOf: ['cashflow.manage'] },
  add_financial_account: { anyOf: ['accounts.manage'] },
  add_income: { anyOf: ['cashflow.manage'] },
  add_income_category: { anyOf: ['cashflow.manage'] },
  add_manual_debt: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage'] },
  add_product: { anyOf: ['products.manage', 'invoices.create', 'invoices.edit'] },
  add_sms_template: { anyOf: ['customers.manage'] },
  add_tag: { anyOf: ['customers.manage', 'invoices.create', 'invoices.edit'] },
  apply_contact_payment_out_command: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.create', 'invoices.edit'] },
  apply_contact_receipt_command: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.create', 'invoices.edit'] },
  apply_currency_conversion: { anyOf: ['settings.manage', 'settings.update'] },
  bulk_import_contacts: { anyOf: ['customers.manage'] },
  bulk_update_product_prices: { anyOf: ['products.manage'] },
  cancel_account_transfer: { anyOf: ['accounts.manage'] },
  cancel_contact_manual_payment: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.edit'] },
  cancel_installment_payment: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.edit'] },
  check_accounting_health: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  check_restore_file: { anyOf: ['settings.manage', 'settings.backup.restore'] },
  clear_all_data: 'admin',
  create_cheque_book: { anyOf: ['cheques.manage'] },
  create_document: { anyOf: ['invoices.create'] },
  create_installment_plan: { anyOf: ['installments.manage', 'invoices.create', 'invoices.edit'] },
  create_sms_campaign: { anyOf: ['customers.manage'] },
  create_user: { anyOf: ['users.manage'] },
  delete_account_ledger_entry: { anyOf: ['accounts.manage'] },
  delete_cheque_book: { anyOf: ['cheques.manage'] },
  delete_cheque_issued: { anyOf: ['cheques.manage'] },
  delete_cheque_issued_cascade: { anyOf: ['cheques.manage'] },
  delete_cheque_print_template: { anyOf: ['cheques.manage'] },
  delete_cheque_received: { anyOf: ['cheques.manage'] },
  delete_cheque_received_cascade: { anyOf: ['cheques.manage'] },
  delete_contact: { anyOf: ['customers.manage'] },
  delete_crm_interaction: { anyOf: ['customers.manage'] },
  delete_crm_task: { anyOf: ['customers.manage'] },
  delete_document: { anyOf: ['invoices.delete'] },
  delete_document_payment: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.edit'] },
  delete_expense: { anyOf: ['cashflow.manage'] },
  delete_financial_account: { anyOf: ['accounts.manage'] },
  delete_income: { anyOf: ['cashflow.manage'] },
  delete_installment_sale: { anyOf: ['installments.manage', 'invoices.create', 'invoices.edit'] },
  delete_manual_debt: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage'] },
  delete_product: { anyOf: ['products.manage'] },
  delete_sms_campaign: { anyOf: ['customers.manage'] },
  delete_sms_template: { anyOf: ['customers.manage'] },
  delete_tag: { anyOf: ['customers.manage'] },
  delete_user: { anyOf: ['users.manage'] },
  export_all_data: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  generate_admin_recovery_codes: { anyOf: ['users.manage'] },
  generate_expense_number: { anyOf: ['cashflow.manage'] },
  generate_income_number: { anyOf: ['cashflow.manage'] },
  generate_invoice_number: { anyOf: ['invoices.create', 'invoices.edit'] },
  generate_product_code: { anyOf: ['invoices.create', 'invoices.edit', 'products.manage'] },
  get_account_ledger: { anyOf: ['accounts.manage'] },
  get_accounts_summary: { anyOf: ['accounts.manage'] },
  get_activity_report: { anyOf: ['users.manage'] },
  get_cheque_books: { anyOf: ['cheques.manage'] },
  get_cheque_issued_by_id: { anyOf: ['cheques.manage'] },
  get_cheque_issued_stats: { anyOf: ['cheques.manage'] },
  get_cheque_print_templates: { anyOf: ['cheques.manage'] },
  get_cheque_received_stats: { anyOf: ['cheques.manage'] },
  get_cheque_report_stats: { anyOf: ['cheques.manage'] },
  get_cheque_settlement: { anyOf: ['cheques.manage'] },
  get_cheques_for_export: { anyOf: ['cheques.manage'] },
  get_cheques_issued: { anyOf: ['cheques.manage'] },
  get_cheques_received: { anyOf: ['cheques.manage'] },
  get_contact_installment_debts: { anyOf: ['installments.manage', 'invoices.view', 'cashflow.manage'] },
  get_contact_ledger: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit', 'customers.manage'] },
  get_contact_open_invoices: { anyOf: ['customers.manage', 'invoices.view', 'cheques.manage', 'cashflow.manage'] },
  get_contact_summaries: { anyOf: ['invoices.create', 'invoices.edit', 'customers.manage', 'invoices.view'] },
  get_contact_tags: { anyOf: ['customers.manage', 'invoices.view'] },
  get_contact_transactions: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit', 'customers.manage'] },
  get_contacts: { anyOf: ['invoices.create', 'invoices.edit', 'customers.manage', 'invoices.view', 'cheques.manage', 'cashflow.manage'] },
  get_crm_interaction_reminders: { anyOf: ['customers.manage'] },
  get_crm_interactions: { anyOf: ['customers.manage'] },
  get_crm_tasks: { anyOf: ['customers.manage'] },
  get_database_health: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  get_database_path: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  get_default_cheque_print_template: { anyOf: ['cheques.manage'] },
  get_default_financial_account_id: { anyOf: ['invoices.create', 'invoices.edit', 'customers.manage', 'invoices.view', 'cashflow.manage', 'accounts.manage', 'cheques.manage'] },
  get_document_detail: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit', 'customers.manage'] },
  get_document_payments: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit'] },
  get_documents: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit', 'cheques.manage'] },
  get_expense_categories: { anyOf: ['cashflow.manage'] },
  get_expenses: { anyOf: ['cashflow.manage'] },
  get_financial_accounts: { anyOf: ['invoices.create', 'invoices.edit', 'customers.manage', 'invoices.view', 'cashflow.manage', 'accounts.manage', 'cheques.manage'] },
  get_income_categories: { anyOf: ['cashflow.manage'] },
  get_incomes: { anyOf: ['cashflow.manage'] },
  get_installment_sale_by_document: { anyOf: ['invoices.view', 'invoices.create', 'invoices.edit', 'installments.manage'] },
  get_linkable_manual_payments: { anyOf: ['cheques.manage'] },
  get_manual_debts: { anyOf: ['customers.manage', 'invoices.view', 'cashflow.manage'] },
  get_overdue_crm_tasks: { anyOf: ['customers.manage'] },
  get_payables: { anyOf: ['customers.manage', 'invoices.view', 'cashflow.manage'] },
  get_pending_cheque_total_by_bank: { anyOf: ['cheques.manage'] },
  get_product_cost_layers: { anyOf: ['products.view', 'products.manage'] },
  get_product_kardex: { anyOf: ['products.view', 'products.manage'] },
  get_products: { anyOf: ['invoices.create', 'invoices.edit', 'products.view', 'products.manage'] },
  get_profit_loss_report: { anyOf: ['reports.view'] },
  get_receivables: { anyOf: ['customers.manage', 'invoices.view', 'cashflow.manage'] },
  get_receivables_summary: { anyOf: ['customers.manage', 'invoices.view', 'cashflow.manage'] },
  get_sms_campaign_recipients: { anyOf: ['customers.manage'] },
  get_sms_campaigns: { anyOf: ['customers.manage'] },
  get_sms_log: { anyOf: ['customers.manage'] },
  get_sms_log_count: { anyOf: ['customers.manage'] },
  get_sms_settings: { anyOf: ['customers.manage', 'settings.manage', 'settings.view', 'settings.update'] },
  get_sms_templates: { anyOf: ['installments.manage', 'customers.manage'] },
  get_tags: { anyOf: ['invoices.create', 'invoices.edit', 'customers.manage', 'invoices.view'] },
  get_unused_cheques: { anyOf: ['customers.manage', 'invoices.view', 'cheques.manage', 'cashflow.manage'] },
  get_upcoming_cheques: { anyOf: ['cheques.manage'] },
  get_users: { anyOf: ['users.manage'] },
  import_dravelin_database: { anyOf: ['cheques.manage'] },
  link_cheque_to_manual_payment: { anyOf: ['cheques.manage'] },
  list_overdue_installments: { anyOf: ['installments.manage'] },
  pay_installment: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage', 'installments.manage', 'invoices.create', 'invoices.edit'] },
  pay_manual_debt: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage'] },
  preview_currency_conversion: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  preview_fifo_sale_price: { anyOf: ['invoices.create', 'invoices.edit'] },
  preview_import: { anyOf: ['settings.manage', 'settings.view', 'settings.update'] },
  product_has_invoice_usage: { anyOf: ['products.manage'] },
  reclaim_database_space: { anyOf: ['settings.manage', 'settings.update'] },
  restore_database: { anyOf: ['settings.manage', 'settings.backup.restore'] },
  run_import: { anyOf: ['settings.manage', 'settings.update'] },
  save_cheque_print_template: { anyOf: ['cheques.manage'] },
  send_bulk_sms: { anyOf: ['customers.manage', 'cheques.manage'] },
  set_contact_tags: { anyOf: ['customers.manage', 'invoices.create', 'invoices.edit'] },
  set_default_cheque_print_template: { anyOf: ['cheques.manage'] },
  set_role_permissions: { anyOf: ['users.manage'] },
  set_sms_setting: { anyOf: ['customers.manage'] },
  test_sms_connection: { anyOf: ['customers.manage'] },
  transfer_between_accounts: { anyOf: ['accounts.manage'] },
  update_cheque_book: { anyOf: ['cheques.manage'] },
  update_cheque_issued: { anyOf: ['cheques.manage'] },
  update_cheque_issued_status: { anyOf: ['cheques.manage'] },
  update_cheque_issued_status_cascade: { anyOf: ['cheques.manage'] },
  update_cheque_received: { anyOf: ['cheques.manage'] },
  update_cheque_received_status: { anyOf: ['cheques.manage'] },
  update_cheque_received_status_cascade: { anyOf: ['cheques.manage'] },
  update_contact: { anyOf: ['customers.manage'] },
  update_crm_interaction: { anyOf: ['customers.manage'] },
  update_crm_task: { anyOf: ['customers.manage'] },
  update_document: { anyOf: ['invoices.edit'] },
  update_expense: { anyOf: ['cashflow.manage'] },
  update_financial_account: { anyOf: ['accounts.manage'] },
  update_income: { anyOf: ['cashflow.manage'] },
  update_manual_debt: { anyOf: ['customers.manage', 'cashflow.manage', 'accounts.manage'] },
  update_product: { anyOf: ['products.manage'] },
  update_product_cost_layer_sale_price: { anyOf: ['products.manage'] },
  update_sms_template: { anyOf: ['customers.manage'] },
  update_tag: { anyOf: ['customers.manage'] },
  update_user: { anyOf: ['users.manage'] },
};

/** The native side's answers to a command the user may not run. */
export const ACCESS_REFUSALS: readonly string[] = [
  'لطفاً ابتدا وارد شوید',
  'این عملیات فقط برای مدیر سیستم مجاز است',
  'دسترسی لازم برای این عملیات را ندارید',
];
