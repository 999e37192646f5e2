#pragma once
// Installment sales: a sale invoice turned into a down payment and a numbered
// series of dated installments, each paid as an ordinary document payment
// tagged with its installment.
//
// What must agree, and who keeps it:
// - the sale's installment amounts add up to its total with profit, and the
//   document's payable amount is that total plus the down payment
//   (refresh_installment_sale_totals, after every creation, payment,
//   cancellation and document edit);
// - an installment's paid amount is the sum of the completed document payments
//   that carry its id (pay and cancel write both in one transaction);
// - the overdue flags follow the local clock (refresh_installment_overdue_flags,
//   the only writer of them besides pay and cancel).
//
// The functions below report a refusal by throwing orv::Failure. Those of the
// stored sale run on the caller's connection inside its transaction (document
// creation and update call them); the commands' work functions open their own
// transaction, and everything a change implies (the document's settlement, the
// sale's totals, the overdue flags, the plan read back) happens inside it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/documents/documents.h"
#include "core/calendar.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

// One payment of an installment as the page sends it.
struct PayInstallmentInput {
  std::int64_t payment_amount = 0;
  std::string payment_date;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> bank_name;
  std::optional<std::string> description;
  std::optional<std::int64_t> account_id;
};

struct Installment {
  std::int64_t id = 0;
  std::int64_t installment_sale_id = 0;
  std::int64_t document_id = 0;
  std::int32_t installment_number = 0;
  std::string due_date;
  std::int64_t amount = 0;
  std::int64_t paid_amount = 0;
  std::int64_t remaining_amount = 0;
  std::optional<std::string> payment_date;
  std::optional<std::string> payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> bank_name;  // never read back: the installment reads leave it out
  std::string status;
  bool is_overdue = false;
  std::int32_t overdue_days = 0;
  std::optional<std::string> description;
};

struct InstallmentSale {
  std::int64_t id = 0;
  std::int64_t document_id = 0;
  std::int64_t total_amount = 0;
  std::int64_t down_payment = 0;
  std::int64_t installment_amount = 0;      // financed by the installments, before profit
  std::optional<double> profit_percentage;  // none when the stored value is not finite
  std::int64_t profit_amount = 0;
  std::int64_t total_with_profit = 0;
  std::int32_t number_of_installments = 0;
  std::string installment_period;
  std::string start_date;
  std::int64_t paid_amount = 0;
  std::int64_t remaining_amount = 0;
  std::int32_t paid_installments = 0;
  std::int32_t remaining_installments = 0;
  std::string status;
  std::optional<std::string> description;
  std::optional<std::string> internal_notes;
  std::optional<std::string> profit_method;
  std::string created_at;
  std::string updated_at;
};

struct InstallmentPlan {
  InstallmentSale sale;
  std::vector<Installment> installments;  // by installment number
};

struct OverdueInstallment {
  Installment installment;
  std::int64_t installment_sale_id = 0;
  std::int64_t document_id = 0;
  std::optional<std::string> invoice_number;
  std::optional<std::string> contact_name;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_phone;
};

}  // namespace orv

ORV_RECORD(orv::PayInstallmentInput, "PayInstallmentInput",
           field("payment_amount", &orv::PayInstallmentInput::payment_amount),
           field("payment_date", &orv::PayInstallmentInput::payment_date),
           field("payment_method", &orv::PayInstallmentInput::payment_method),
           field("reference_number", &orv::PayInstallmentInput::reference_number),
           field("bank_name", &orv::PayInstallmentInput::bank_name),
           field("description", &orv::PayInstallmentInput::description),
           field("account_id", &orv::PayInstallmentInput::account_id));

ORV_RECORD(orv::Installment, "Installment", field("id", &orv::Installment::id),
           field("installment_sale_id", &orv::Installment::installment_sale_id),
           field("document_id", &orv::Installment::document_id),
           field("installment_number", &orv::Installment::installment_number),
           field("due_date", &orv::Installment::due_date), field("amount", &orv::Installment::amount),
           field("paid_amount", &orv::Installment::paid_amount),
           field("remaining_amount", &orv::Installment::remaining_amount),
           field("payment_date", &orv::Installment::payment_date),
           field("payment_method", &orv::Installment::payment_method),
           field("reference_number", &orv::Installment::reference_number),
           field("bank_name", &orv::Installment::bank_name), field("status", &orv::Installment::status),
           field("is_overdue", &orv::Installment::is_overdue), field("overdue_days", &orv::Installment::overdue_days),
           field("description", &orv::Installment::description));

ORV_RECORD(orv::InstallmentSale, "InstallmentSale", field("id", &orv::InstallmentSale::id),
           field("document_id", &orv::InstallmentSale::document_id),
           field("total_amount", &orv::InstallmentSale::total_amount),
           field("down_payment", &orv::InstallmentSale::down_payment),
           field("installment_amount", &orv::InstallmentSale::installment_amount),
           field("profit_percentage", &orv::InstallmentSale::profit_percentage),
           field("profit_amount", &orv::InstallmentSale::profit_amount),
           field("total_with_profit", &orv::InstallmentSale::total_with_profit),
           field("number_of_installments", &orv::InstallmentSale::number_of_installments),
           field("installment_period", &orv::InstallmentSale::installment_period),
           field("start_date", &orv::InstallmentSale::start_date),
           field("paid_amount", &orv::InstallmentSale::paid_amount),
           field("remaining_amount", &orv::InstallmentSale::remaining_amount),
           field("paid_installments", &orv::InstallmentSale::paid_installments),
           field("remaining_installments", &orv::InstallmentSale::remaining_installments),
           field("status", &orv::InstallmentSale::status), field("description", &orv::InstallmentSale::description),
           field("internal_notes", &orv::InstallmentSale::internal_notes),
           field("profit_method", &orv::InstallmentSale::profit_method),
           field("created_at", &orv::InstallmentSale::created_at),
           field("updated_at", &orv::InstallmentSale::updated_at));

ORV_RECORD(orv::InstallmentPlan, "InstallmentPlan", field("sale", &orv::InstallmentPlan::sale),
           field("installments", &orv::InstallmentPlan::installments));

ORV_RECORD(orv::OverdueInstallment, "OverdueInstallment", field("installment", &orv::OverdueInstallment::installment),
           field("installment_sale_id", &orv::OverdueInstallment::installment_sale_id),
           field("document_id", &orv::OverdueInstallment::document_id),
           field("invoice_number", &orv::OverdueInstallment::invoice_number),
           field("contact_name", &orv::OverdueInstallment::contact_name),
           field("contact_id", &orv::OverdueInstallment::contact_id),
           field("contact_phone", &orv::OverdueInstallment::contact_phone));

namespace orv::installments {

namespace texts {
inline constexpr std::string_view sale_exists = "برای این فاکتور قبلاً فروش اقساطی ثبت شده است";
inline constexpr std::string_view too_few_installments = "تعداد اقساط باید حداقل ۲ باشد";
inline constexpr std::string_view down_payment_too_large = "پیشپرداخت نمیتواند بیشتر یا مساوی مبلغ فاکتور باشد";
inline constexpr std::string_view start_date_required = "تاریخ شروع اقساط الزامی است";
inline constexpr std::string_view start_date_invalid = "تاریخ شروع نامعتبر است";
inline constexpr std::string_view sale_not_found = "فروش اقساطی یافت نشد";
inline constexpr std::string_view reprice_has_payments =
    "برای این فاکتور قسط پرداختشده ثبت شده است؛ ابتدا پرداخت اقساط را لغو کنید، سپس مبلغ فاکتور را ویرایش کنید";
inline constexpr std::string_view reprice_below_down_payment =
    "مبلغ جدید فاکتور از پیشپرداخت ثبتشده کمتر یا مساوی است؛ ابتدا فروش اقساطی را حذف کنید";
inline constexpr std::string_view stored_start_date_invalid = "تاریخ شروع اقساط نامعتبر است";
inline constexpr std::string_view amount_not_positive = "مبلغ پرداخت باید بیشتر از صفر باشد";
inline constexpr std::string_view installment_not_found = "قسط یافت نشد";
inline constexpr std::string_view proforma_payment = "پرداخت قسط برای پیشفاکتور مجاز نیست";
inline constexpr std::string_view max_payable = "حداکثر مبلغ قابل پرداخت: ";
inline constexpr std::string_view nothing_to_cancel = "این قسط پرداختی برای لغو ندارد";
inline constexpr std::string_view plan_load_failed = "خطا در بارگذاری فروش اقساطی";
inline constexpr std::string_view document_not_found = "فاکتور یافت نشد";
inline constexpr std::string_view proforma_plan = "فروش اقساطی برای پیشفاکتور مجاز نیست";
inline constexpr std::string_view only_for_sales = "فروش اقساطی فقط برای فاکتور فروش مجاز است";
inline constexpr std::string_view delete_has_payments =
    "این دفترچه اقساط پرداختشده دارد و حذف نمیشود؛ ابتدا باید اقساط پرداختشده را کنسل کنید";
// The description of the document payment an installment payment leaves.
inline constexpr std::string_view payment_of_installment = "پرداخت قسط شماره ";
}  // namespace texts

// ---- the plan's arithmetic ------------------------------------------------------

// The stored period word: "monthly" (also for the empty text), "daily",
// "weekly", "bimonthly", "quarterly", "semiannual", "yearly" from their English
// or Persian names, matched exactly after trimming; any other text as trimmed.
std::string normalize_installment_period(std::string_view period);
// Months of one period for the profit: a day is 1/30, a week 0.25.
double installment_period_months(std::string_view period);
// The profit on the financed amount: simple (also for no method and unknown
// words), linear or compound, rounded halves away from zero.
std::int64_t compute_installment_profit(std::int64_t financed, double percentage, std::int32_t count,
                                        std::string_view period, const std::optional<std::string>& method);

struct ScheduledInstallment {
  std::string due_date;
  std::int64_t amount = 0;
  bool operator==(const ScheduledInstallment&) const = default;
};
// Splits `total` over `count` installments: each a whole thousand of the even
// share, the last one the rest; due dates counted from the start by the period.
std::vector<ScheduledInstallment> plan_schedule(std::int64_t total, std::int32_t count, const calendar::Day& start,
                                                std::string_view period);

// Import words for installment and sale statuses.
std::string normalize_installment_status(std::string_view status);
std::string normalize_installment_sale_status(std::string_view status);

// Whether an installment with that due date and status is overdue today (local
// clock), and by how many whole days.
std::pair<bool, std::int32_t> installment_overdue_state(std::string_view due_date, std::string_view status);

// ---- the stored sale ------------------------------------------------------------

// Creates the document's sale from the plan, its installments and its down
// payment (as a document payment with its money movement); answers the sale id.
// The caller checks the document's type and kind.
std::int64_t create_installment_sale(db::Connection& db, std::int64_t document_id,
                                     const CreateInstallmentPlanInput& plan);

std::optional<InstallmentSale> query_installment_sale_by_document(db::Connection& db, std::int64_t document_id);
std::optional<InstallmentPlan> load_installment_plan(db::Connection& db, std::int64_t document_id);

// The sale's paid figures and status from its installments, then the
// document's payable amount (total with profit plus down payment) and its
// settlement.
void refresh_installment_sale_totals(db::Connection& db, std::int64_t sale_id);
void sync_installment_document_totals(db::Connection& db, std::int64_t document_id);

// Re-plans the document's sale for a new payable amount (the invoice's own
// total, before profit); answers the sale id, none when the document has none.
// Refused while any installment carries a payment.
std::optional<std::int64_t> reprice_installment_sale(db::Connection& db, std::int64_t document_id,
                                                     std::int64_t payable_amount);

void refresh_installment_overdue_flags(db::Connection& db);

// ---- the commands' work -----------------------------------------------------------

InstallmentPlan create_document_installment_plan(db::Connection& db, std::int64_t document_id,
                                                 const CreateInstallmentPlanInput& plan);
InstallmentPlan apply_installment_payment(db::Connection& db, std::int64_t installment_id,
                                          const PayInstallmentInput& payment);
InstallmentPlan revert_installment_payment(db::Connection& db, std::int64_t installment_id);
// The work of revert_installment_payment inside the caller's transaction: every
// payment of the installment goes with its ledger rows, the installment is
// unpaid again and its sale and document are settled anew. Refused when the
// installment holds no payment.
InstallmentPlan unpay_installment(db::Connection& db, std::int64_t installment_id);
// One payment of the installment taken back inside the caller's transaction:
// that payment goes with its ledger rows, the installment keeps what its other
// payments paid, and its sale and document are settled anew.
InstallmentPlan unpay_installment_payment(db::Connection& db, std::int64_t installment_id, std::int64_t payment_id);
std::vector<OverdueInstallment> fetch_overdue_installments(db::Connection& db);
std::map<std::int64_t, std::int64_t> sum_contact_installment_debts(db::Connection& db);
void remove_installment_sale(db::Connection& db, std::int64_t document_id);

// The statement of the overdue list (benchmarks run it bare beside the command).
std::string_view overdue_list_sql();

}  // namespace orv::installments
