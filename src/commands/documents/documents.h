#pragma once
// Sales and purchase documents: invoices and pre-invoices of sales, purchases
// and their returns, with their lines, numbers and the effects they cause.
//
// A saved document's effects have one fixed order, which update and delete
// rely on: the row, its lines, the FIFO cost layers of the lines, the stock
// movements, the money given at issue, the settlement of its payments. Update
// takes the cost and stock effects back in full and applies them again from
// the new content; delete takes every effect back before the row goes. Each
// of create, update and delete is one transaction: a refusal or a failure at
// any step leaves rows, stock, layers, payments, ledger and the numbering
// counter as they were.
//
// Only a confirmed document that is not a pre-invoice moves stock and cost;
// drafts, cancelled documents and pre-invoices keep their lines at cost 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contacts/contacts.h"
#include "commands/ledger/payment_settlement.h"
#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/rows.h"
#include "records/text_rows.h"

namespace orv {

// An installment plan as the page sends it with a document or on its own.
struct CreateInstallmentPlanInput {
  std::int64_t down_payment = 0;
  double profit_percentage = 0;
  std::int32_t number_of_installments = 0;
  std::string installment_period;
  std::string start_date;
  std::optional<std::string> description;
  std::optional<std::string> internal_notes;
  std::optional<std::string> profit_method;
};

// How a new document is paid at issue.
struct DocumentSettlementInput {
  std::optional<std::string> mode;
  std::optional<std::string> payment_method;
  std::optional<std::int64_t> initial_paid_amount;
  std::optional<std::int32_t> payment_due_days;
  std::optional<CreateInstallmentPlanInput> installment_plan;
  std::optional<std::string> cheque_number;
  std::optional<std::string> cheque_date;
  std::optional<std::string> cheque_bank;
  std::optional<std::string> cheque_branch;
  std::optional<std::string> cheque_account;
  std::optional<std::string> cheque_account_holder;
  std::optional<std::int64_t> account_id;
};

// A document's head as the page edits it.
struct DocumentInput {
  std::optional<std::string> document_type;
  std::optional<std::string> status;
  std::optional<std::string> invoice_kind;
  std::optional<std::string> payment_type;
  std::optional<std::int64_t> contact_id;
  std::string date;
  std::optional<std::string> description;
  std::optional<std::string> invoice_number;
  std::int64_t subtotal = 0;
  bool tax_enabled = false;
  std::string tax_mode;
  double tax_rate = 0;
  std::int64_t tax_value = 0;
  bool discount_enabled = false;
  std::string discount_mode;
  double discount_rate = 0;
  std::int64_t discount_value = 0;
  std::int64_t payable_amount = 0;
  std::string adjustment_scope;
  std::optional<std::string> tax_scope;
  std::optional<std::string> discount_scope;
  std::string currency_label;
  std::int32_t currency_precision = 0;
  std::optional<DocumentSettlementInput> settlement;
  std::optional<json> seller_branding;
  std::optional<bool> invoice_number_auto;
  std::optional<std::string> numbering_year;
};

// One line of a document as the page sends it.
struct DocumentItemInput {
  std::int64_t product_id = 0;
  std::optional<std::int64_t> preferred_layer_id;
  double quantity = 0;
  std::int64_t unit_price = 0;
  std::int64_t line_total = 0;
  std::optional<std::string> note;
  std::optional<double> discount_rate;
  std::optional<std::int64_t> discount_value;
  std::optional<double> tax_rate;
  std::optional<std::int64_t> tax_value;
  std::optional<std::int64_t> suggested_sale_price;
};

// What a listed document and a document's detail both hold: the stored row,
// its contact's name and the normalised kinds (ORV_DOCUMENT_HEAD_FIELDS and
// ORV_DOCUMENT_FIELDS list them in their written order; the detail writes its
// contact block between the two).
struct DocumentFields {
  std::int64_t id = 0;
  std::string type;
  std::string document_type;
  std::string status;
  std::string invoice_kind;
  std::string payment_type;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::string date;
  std::optional<std::string> description;
  std::optional<std::string> invoice_number;
  std::int64_t subtotal = 0;
  bool tax_enabled = false;
  std::string tax_mode;
  double tax_rate = 0;
  std::int64_t tax_value = 0;
  bool discount_enabled = false;
  std::string discount_mode;
  double discount_rate = 0;
  std::int64_t discount_value = 0;
  std::int64_t payable_amount = 0;
  std::int64_t paid_amount = 0;
  std::int64_t remaining_amount = 0;
  std::string payment_status;
  std::optional<std::string> due_date;
  std::string payment_method;
  std::string adjustment_scope;
  std::string currency_label;
  std::int32_t currency_precision = 0;
  std::string created_at;
  std::optional<std::int64_t> created_by;
};

// A stored document as the document list shows it.
struct Document : DocumentFields {
  std::optional<std::int32_t> installment_count;
  std::int64_t profit_amount = 0;
};

// The reply of create_document and update_document.
struct SavedDocument {
  std::int64_t id = 0;
  Document document;
};

// One stored line with its product's name, code, unit and kind.
struct DocumentItem {
  std::int64_t id = 0;
  std::int64_t document_id = 0;
  std::int64_t product_id = 0;
  std::string product_name;
  std::string product_code;
  std::optional<std::string> product_unit;
  std::string item_type;
  double quantity = 0;
  std::int64_t unit_price = 0;
  std::int64_t line_total = 0;
  std::optional<std::string> note;
  double discount_rate = 0;
  std::int64_t discount_value = 0;
  double tax_rate = 0;
  std::int64_t tax_value = 0;
  std::int64_t unit_cost = 0;
  std::int64_t suggested_sale_price = 0;
};

// Everything needed to show and print one document.
struct DocumentDetail : DocumentFields {
  std::optional<ContactInput> contact_party;
  std::optional<json> seller_branding;
  std::vector<DocumentItem> items;
  std::vector<DocumentPayment> payments;
};

}  // namespace orv

ORV_RECORD(orv::CreateInstallmentPlanInput, "CreateInstallmentPlanInput",
           field("down_payment", &orv::CreateInstallmentPlanInput::down_payment),
           field("profit_percentage", &orv::CreateInstallmentPlanInput::profit_percentage),
           field("number_of_installments", &orv::CreateInstallmentPlanInput::number_of_installments),
           field("installment_period", &orv::CreateInstallmentPlanInput::installment_period),
           field("start_date", &orv::CreateInstallmentPlanInput::start_date),
           field("description", &orv::CreateInstallmentPlanInput::description),
           field("internal_notes", &orv::CreateInstallmentPlanInput::internal_notes),
           field("profit_method", &orv::CreateInstallmentPlanInput::profit_method));

ORV_RECORD(orv::DocumentSettlementInput, "DocumentSettlementInput", field("mode", &orv::DocumentSettlementInput::mode),
           field("payment_method", &orv::DocumentSettlementInput::payment_method),
           field("initial_paid_amount", &orv::DocumentSettlementInput::initial_paid_amount),
           field("payment_due_days", &orv::DocumentSettlementInput::payment_due_days),
           field("installment_plan", &orv::DocumentSettlementInput::installment_plan),
           field("cheque_number", &orv::DocumentSettlementInput::cheque_number),
           field("cheque_date", &orv::DocumentSettlementInput::cheque_date),
           field("cheque_bank", &orv::DocumentSettlementInput::cheque_bank),
           field("cheque_branch", &orv::DocumentSettlementInput::cheque_branch),
           field("cheque_account", &orv::DocumentSettlementInput::cheque_account),
           field("cheque_account_holder", &orv::DocumentSettlementInput::cheque_account_holder),
           field("account_id", &orv::DocumentSettlementInput::account_id));

// The last three fields may be left off the array form; the record name and
// its count of 27 stay in the length texts.
ORV_RECORD(orv::DocumentInput, "DocumentInput", field("document_type", &orv::DocumentInput::document_type),
           field("status", &orv::DocumentInput::status), field("invoice_kind", &orv::DocumentInput::invoice_kind),
           field("payment_type", &orv::DocumentInput::payment_type),
           field("contact_id", &orv::DocumentInput::contact_id), field("date", &orv::DocumentInput::date),
           field("description", &orv::DocumentInput::description),
           field("invoice_number", &orv::DocumentInput::invoice_number),
           field("subtotal", &orv::DocumentInput::subtotal), field("tax_enabled", &orv::DocumentInput::tax_enabled),
           field("tax_mode", &orv::DocumentInput::tax_mode), field("tax_rate", &orv::DocumentInput::tax_rate),
           field("tax_value", &orv::DocumentInput::tax_value),
           field("discount_enabled", &orv::DocumentInput::discount_enabled),
           field("discount_mode", &orv::DocumentInput::discount_mode),
           field("discount_rate", &orv::DocumentInput::discount_rate),
           field("discount_value", &orv::DocumentInput::discount_value),
           field("payable_amount", &orv::DocumentInput::payable_amount),
           field("adjustment_scope", &orv::DocumentInput::adjustment_scope),
           field("tax_scope", &orv::DocumentInput::tax_scope),
           field("discount_scope", &orv::DocumentInput::discount_scope),
           field("currency_label", &orv::DocumentInput::currency_label),
           field("currency_precision", &orv::DocumentInput::currency_precision),
           field("settlement", &orv::DocumentInput::settlement),
           defaulted("seller_branding", &orv::DocumentInput::seller_branding),
           defaulted("invoice_number_auto", &orv::DocumentInput::invoice_number_auto),
           defaulted("numbering_year", &orv::DocumentInput::numbering_year));

// The chosen layer keeps its place in the array form (an element, possibly
// null, before the quantity); the last five may be left off.
ORV_RECORD(orv::DocumentItemInput, "DocumentItemInput", field("product_id", &orv::DocumentItemInput::product_id),
           defaulted("preferred_layer_id", &orv::DocumentItemInput::preferred_layer_id),
           field("quantity", &orv::DocumentItemInput::quantity),
           field("unit_price", &orv::DocumentItemInput::unit_price),
           field("line_total", &orv::DocumentItemInput::line_total), field("note", &orv::DocumentItemInput::note),
           defaulted("discount_rate", &orv::DocumentItemInput::discount_rate),
           defaulted("discount_value", &orv::DocumentItemInput::discount_value),
           defaulted("tax_rate", &orv::DocumentItemInput::tax_rate),
           defaulted("tax_value", &orv::DocumentItemInput::tax_value),
           defaulted("suggested_sale_price", &orv::DocumentItemInput::suggested_sale_price));

#define ORV_DOCUMENT_HEAD_FIELDS(T)                                                                                  \
  field("id", &T::id), field("type", &T::type), field("document_type", &T::document_type),                           \
      field("status", &T::status), field("invoice_kind", &T::invoice_kind), field("payment_type", &T::payment_type), \
      field("contact_id", &T::contact_id), field("contact_name", &T::contact_name)
#define ORV_DOCUMENT_FIELDS(T)                                                                                 \
  field("date", &T::date), field("description", &T::description), field("invoice_number", &T::invoice_number), \
      field("subtotal", &T::subtotal), field("tax_enabled", &T::tax_enabled), field("tax_mode", &T::tax_mode), \
      field("tax_rate", &T::tax_rate), field("tax_value", &T::tax_value),                                      \
      field("discount_enabled", &T::discount_enabled), field("discount_mode", &T::discount_mode),              \
      field("discount_rate", &T::discount_rate), field("discount_value", &T::discount_value),                  \
      field("payable_amount", &T::payable_amount), field("paid_amount", &T::paid_amount),                      \
      field("remaining_amount", &T::remaining_amount), field("payment_status", &T::payment_status),            \
      field("due_date", &T::due_date), field("payment_method", &T::payment_method),                            \
      field("adjustment_scope", &T::adjustment_scope), field("currency_label", &T::currency_label),            \
      field("currency_precision", &T::currency_precision), field("created_at", &T::created_at),                \
      field("created_by", &T::created_by)

ORV_RECORD(orv::Document, "Document", ORV_DOCUMENT_HEAD_FIELDS(orv::Document), ORV_DOCUMENT_FIELDS(orv::Document),
           field("installment_count", &orv::Document::installment_count),
           field("profit_amount", &orv::Document::profit_amount));

ORV_RECORD(orv::SavedDocument, "SavedDocument", field("id", &orv::SavedDocument::id),
           field("document", &orv::SavedDocument::document));

ORV_RECORD(orv::DocumentItem, "DocumentItem", field("id", &orv::DocumentItem::id),
           field("document_id", &orv::DocumentItem::document_id), field("product_id", &orv::DocumentItem::product_id),
           field("product_name", &orv::DocumentItem::product_name),
           field("product_code", &orv::DocumentItem::product_code),
           field("product_unit", &orv::DocumentItem::product_unit), field("item_type", &orv::DocumentItem::item_type),
           field("quantity", &orv::DocumentItem::quantity), field("unit_price", &orv::DocumentItem::unit_price),
           field("line_total", &orv::DocumentItem::line_total), field("note", &orv::DocumentItem::note),
           field("discount_rate", &orv::DocumentItem::discount_rate),
           field("discount_value", &orv::DocumentItem::discount_value), field("tax_rate", &orv::DocumentItem::tax_rate),
           field("tax_value", &orv::DocumentItem::tax_value), field("unit_cost", &orv::DocumentItem::unit_cost),
           field("suggested_sale_price", &orv::DocumentItem::suggested_sale_price));

ORV_RECORD(orv::DocumentDetail, "DocumentDetail", ORV_DOCUMENT_HEAD_FIELDS(orv::DocumentDetail),
           field("contact_party", &orv::DocumentDetail::contact_party), ORV_DOCUMENT_FIELDS(orv::DocumentDetail),
           field("seller_branding", &orv::DocumentDetail::seller_branding), field("items", &orv::DocumentDetail::items),
           field("payments", &orv::DocumentDetail::payments));

namespace orv::documents {

namespace texts {
inline constexpr std::string_view not_found = "فاکتور مورد نظر یافت نشد";
inline constexpr std::string_view contact_required = "انتخاب خریدار الزامی است";
inline constexpr std::string_view lines_required = "حداقل یک ردیف باید اضافه شود";
inline constexpr std::string_view product_twice = "هر کالا فقط یک بار در فاکتور قابل ثبت است";
inline constexpr std::string_view quantity_not_positive = "مقدار هر ردیف باید بیشتر از صفر باشد";
inline constexpr std::string_view line_amount_invalid = "مبلغ ردیف نامعتبر است";
inline constexpr std::string_view payable_invalid = "مبلغ قابل پرداخت نامعتبر است";
inline constexpr std::string_view paid_negative = "مبلغ پرداخت نمیتواند منفی باشد";
inline constexpr std::string_view plan_required = "اطلاعات فروش اقساطی الزامی است";
inline constexpr std::string_view too_few_installments = "تعداد اقساط باید حداقل ۲ باشد";
inline constexpr std::string_view start_date_required = "تاریخ شروع اقساط الزامی است";
inline constexpr std::string_view down_payment_too_large = "پیشپرداخت نمیتواند بیشتر یا مساوی مبلغ فاکتور باشد";
inline constexpr std::string_view installment_only_for_sales = "فروش اقساطی فقط برای فاکتور فروش مجاز است";
inline constexpr std::string_view already_installment = "این فاکتور قبلاً اقساطی شده است";
inline constexpr std::string_view number_taken = "شمارهی سند «{}» قبلاً برای سند دیگری ثبت شده است.";
inline constexpr std::string_view allocation_failed =
    "تخصیص شمارهی یکتای فاکتور ناموفق بود؛ تنظیمات شمارهگذاری را بررسی کنید.";
// "{}" is the numbers of the received cheques passed on to the document, joined by "، ".
inline constexpr std::string_view cheques_passed_on =
    "این فاکتور قابل حذف نیست زیرا چک(های) دریافتی {} به آن منتقل شده است. ابتدا وضعیت چک را تغییر دهید یا چک را "
    "حذف کنید.";
inline constexpr std::string_view drawn_payments_pinned =
    "بخشی از مبلغ این فاکتور از دریافت یا پرداخت ثبت‌شده‌ی طرف‌حساب تسویه شده است؛ "
    "برای "
    "تغییر "
    "طرف‌حساب "
    "یا نوع فاکتور ابتدا آن دریافت یا پرداخت را لغو کنید.";
inline constexpr std::string_view deleted_product = "کالای حذف\u200cشده";
inline constexpr std::string_view full_payment_label = "پرداخت کامل هنگام صدور فاکتور";
inline constexpr std::string_view initial_payment_label = "پرداخت اولیه هنگام صدور فاکتور";
}  // namespace texts

// ---- canonical values ----------------------------------------------------------

// "draft", "cancelled" or "confirmed" (also for none and unknown words).
std::string normalize_document_status(const std::optional<std::string>& status);
// "proforma" only for that word (trimmed); else "invoice".
std::string normalize_invoice_kind(const std::optional<std::string>& kind);
// "credit" for credit, non_cash, non-cash, غیرنقدی (trimmed); else "cash".
std::string normalize_payment_type(const std::optional<std::string>& type);
// "line" only for exactly that word, untrimmed; else "invoice".
std::string normalize_adjustment_scope(std::string_view scope);
// "partial" or "installment" (trimmed), else "full".
std::string normalize_settlement_mode(const std::optional<DocumentSettlementInput>& s);

// ---- checks and terms, before anything is read --------------------------------

// The line and amount rules in their order; the first that fails, or none.
std::optional<std::string> validate_document_lines(const DocumentInput& doc,
                                                   const std::vector<DocumentItemInput>& items);
// The settlement rules; the first that fails, or none.
std::optional<std::string> validate_installment_plan_input(const DocumentInput& doc);

struct DocumentSettlementTerms {
  std::string payment_type;
  std::string payment_method;
  std::optional<std::string> due_date;
  std::optional<CreateInstallmentPlanInput> installment_plan;
};
DocumentSettlementTerms derive_document_settlement(const DocumentInput& doc, std::string_view invoice_kind);

// "YYYY-MM-DD" plus whole days, on the proleptic Gregorian calendar; none for
// a text that does not read as a date or a result beyond year 9999.
std::optional<std::string> add_days(std::string_view date, std::int64_t days);

// ---- reading ------------------------------------------------------------------------

// The statement texts of the document list, the load by id and the detail's
// lines (benchmarks run them bare beside the commands).
std::string_view document_list_sql();
std::string_view document_by_id_sql();
std::string_view document_lines_sql();

// The document with that id, or "فاکتور مورد نظر یافت نشد" for every failure.
Result<Document> query_document_by_id(db::Connection& db, std::int64_t id);

// ---- numbering ----------------------------------------------------------------------

struct NumberingConfig {
  std::string prefix, suffix, period;
  std::uint64_t pad = 0;
  std::int64_t start = 1, next = 1;
  bool reset_yearly = false;
};
// The widest number part the numbering fills; a stored pad above it is capped.
inline constexpr std::uint64_t kMaxPad = 65535;

// "sale_invoice", "sale_proforma", "purchase_invoice", or none when the
// document is not numbered from the settings.
std::optional<std::string> resolve_numbering_type(db::Connection& db, std::string_view type, std::string_view kind);
NumberingConfig load_numbering_config(db::Connection& db, std::string_view numbering_type);
std::string format_invoice_number(const NumberingConfig& c, std::int64_t number, std::string_view year);
std::string expand_year_placeholders(std::string_view text, std::string_view year);
// Takes the next free number inside the caller's transaction and moves the counter.
std::string allocate_invoice_number(db::Connection& db, std::string_view numbering_type, std::string_view year,
                                    std::string_view document_type);
// Whether another document of the same stored type holds the number.
bool invoice_number_taken(db::Connection& db, std::string_view document_type, std::string_view number,
                          std::optional<std::int64_t> leave_out);

// ---- commands -----------------------------------------------------------------------

Result<SavedDocument> create_document(db::Connection& db, DocumentInput document, std::vector<DocumentItemInput> items);
Result<SavedDocument> update_document(db::Connection& db, std::int64_t id, DocumentInput document,
                                      std::vector<DocumentItemInput> items);
Result<void> delete_document(db::Connection& db, std::int64_t id);
Result<rec::TextRows<Document>> get_documents(db::Connection& db);
Result<DocumentDetail> get_document_detail(db::Connection& db, std::int64_t id);
Result<std::string> generate_invoice_number(db::Connection& db, std::optional<std::string> document_type,
                                            std::optional<std::string> invoice_kind, std::optional<std::string> year);

}  // namespace orv::documents
