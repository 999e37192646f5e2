#pragma once
// Money that changes hands with a contact outside a document: manual receipts
// and payments out, applied at once to what is open between the business and
// the contact, and cancelled later by reversing exactly what they did.
//
// A manual payment is a row of contact_manual_payments of one of three kinds:
//   receipt      'receive_from_customer', is_auto_credit 0; what it leaves
//                unapplied stays on it as the contact's credit;
//   payment out  'pay_to_customer', written 'settled' with remaining 0; it
//                regains a remaining amount only when an amount is given back;
//   auto-credit  'receive_from_customer', is_auto_credit 1, batch_source_id =
//                the payment out whose unapplied rest it holds (money the
//                contact owes back); it books no money of its own.
// A receipt consumes open payments out and auto-credit rows, then receivable
// manual debts, then open sale and purchase-return invoices; a payment out
// consumes open receipts, then payable debts, then purchase and sale-return
// invoices. Every consumption leaves a trace: a manual_payment_settlements
// row (another manual payment or a debt consumed) or a completed document
// payment carrying the manual payment's id (an invoice paid). The money moves
// once, on the manual payment's own ledger row for its whole amount (none for
// a cheque); the document payments it writes move none.
//
// Traceability, kept by every writer here and checked by the tests after
// every command: for each manual payment that is not cancelled,
//   amount - MAX(remaining_amount, 0) =
//       Σ its linked document payments + Σ settlements it is the source of
//     + Σ settlements it is the target of + Σ its live auto-credit rows.
// A payment for which the left side is larger (older data) is never
// cancelled automatically.
//
// Own transaction rule: the engine functions below run inside the caller's
// transaction when one is open (and then neither commit nor roll back: a
// failure is the caller's to roll back); called in autocommit mode they open
// "BEGIN DEFERRED" themselves, commit at the end and roll back on failure.
// Every failure comes back as the Result's error text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::contact_money {

// ---- records --------------------------------------------------------------------

// The share of a receipt, payment or cheque given to one chosen invoice.
struct InvoiceAllocation {
  std::int64_t document_id = 0;
  std::int64_t amount = 0;
};

// The money part of a receipt or payment out, with the same keys as a
// document payment.
struct ManualPaymentInput {
  std::string payment_date;
  std::int64_t payment_amount = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> bank_name;
  std::optional<std::string> account_number;
  std::optional<std::string> cheque_number;
  std::optional<std::string> cheque_date;
  std::optional<std::string> description;
  std::optional<std::int64_t> account_id;
};

// The cheque given with a receipt or payment out.
struct ChequeDetailsInput {
  std::string cheque_number;
  std::string bank_name;
  std::string due_date;
  std::optional<std::string> branch_name;
  std::optional<std::string> branch_code;
  std::optional<std::string> account_number;
  std::optional<std::string> account_holder;
  std::optional<std::string> sayadi_number;
  std::optional<std::string> serial_number;
  std::optional<std::string> payee_national_id;
  std::optional<std::string> internal_notes;
  std::optional<std::int64_t> unused_cheque_id;
  std::optional<std::int64_t> cheque_book_id;
};

// The whole record of a receipt or payment out: three keys of its own and the
// money part's keys at the same level of one JSON object (no array form).
struct ContactMoneyInput : ManualPaymentInput {
  std::optional<ChequeDetailsInput> cheque;
  std::optional<std::string> settlement_mode;
  std::optional<std::vector<InvoiceAllocation>> allocations;
};

struct InvoicePaymentShare {
  std::int64_t document_id = 0;
  std::optional<std::string> invoice_number;
  std::int64_t payment_amount = 0;
};

// What applying a receipt did. total_payment = allocated_to_manual +
// allocated_to_invoices + credit_remaining, and credit_remaining is the
// receipt's final remaining amount.
struct ContactPaymentResult {
  std::int64_t manual_payment_id = 0;
  std::string message;
  std::int64_t total_payment = 0;
  std::int64_t allocated_to_manual = 0;
  std::int64_t allocated_to_invoices = 0;
  std::int64_t credit_remaining = 0;
  std::vector<InvoicePaymentShare> processed_invoices;
};

// Reads a ContactMoneyInput: first its own three keys (their errors come
// first), then the money part from the members left over.
std::optional<std::string> decode_contact_money_input(const json& v, ContactMoneyInput& out);

}  // namespace orv::contact_money

ORV_RECORD(orv::contact_money::InvoiceAllocation, "InvoiceAllocation",
           field("document_id", &orv::contact_money::InvoiceAllocation::document_id),
           field("amount", &orv::contact_money::InvoiceAllocation::amount));

#define ORV_MANUAL_PAYMENT_FIELDS(T)                                                                \
  field("payment_date", &T::payment_date), field("payment_amount", &T::payment_amount),             \
      field("payment_method", &T::payment_method), field("reference_number", &T::reference_number), \
      field("bank_name", &T::bank_name), field("account_number", &T::account_number),               \
      field("cheque_number", &T::cheque_number), field("cheque_date", &T::cheque_date),             \
      field("description", &T::description), field("account_id", &T::account_id)

ORV_RECORD(orv::contact_money::ManualPaymentInput, "ManualPaymentInput",
           ORV_MANUAL_PAYMENT_FIELDS(orv::contact_money::ManualPaymentInput));

// Three required texts; the ten after them may be left off the end of an array.
ORV_RECORD(orv::contact_money::ChequeDetailsInput, "ChequeDetailsInput",
           field("cheque_number", &orv::contact_money::ChequeDetailsInput::cheque_number),
           field("bank_name", &orv::contact_money::ChequeDetailsInput::bank_name),
           field("due_date", &orv::contact_money::ChequeDetailsInput::due_date),
           defaulted("branch_name", &orv::contact_money::ChequeDetailsInput::branch_name),
           defaulted("branch_code", &orv::contact_money::ChequeDetailsInput::branch_code),
           defaulted("account_number", &orv::contact_money::ChequeDetailsInput::account_number),
           defaulted("account_holder", &orv::contact_money::ChequeDetailsInput::account_holder),
           defaulted("sayadi_number", &orv::contact_money::ChequeDetailsInput::sayadi_number),
           defaulted("serial_number", &orv::contact_money::ChequeDetailsInput::serial_number),
           defaulted("payee_national_id", &orv::contact_money::ChequeDetailsInput::payee_national_id),
           defaulted("internal_notes", &orv::contact_money::ChequeDetailsInput::internal_notes),
           defaulted("unused_cheque_id", &orv::contact_money::ChequeDetailsInput::unused_cheque_id),
           defaulted("cheque_book_id", &orv::contact_money::ChequeDetailsInput::cheque_book_id));

template <>
struct orv::rec::Record<orv::contact_money::ContactMoneyInput> {
  static constexpr std::string_view name = "ContactMoneyInput";
  static constexpr bool array_form = false;
  static constexpr auto fields() {
    using orv::rec::field;
    using T = orv::contact_money::ContactMoneyInput;
    return std::make_tuple(field("cheque", &T::cheque), field("settlement_mode", &T::settlement_mode),
                           field("allocations", &T::allocations), ORV_MANUAL_PAYMENT_FIELDS(T));
  }
  static Refusal decode(const json& v, orv::contact_money::ContactMoneyInput& out) {
    return orv::contact_money::decode_contact_money_input(v, out);
  }
};

ORV_RECORD(orv::contact_money::InvoicePaymentShare, "InvoicePaymentShare",
           field("document_id", &orv::contact_money::InvoicePaymentShare::document_id),
           field("invoice_number", &orv::contact_money::InvoicePaymentShare::invoice_number),
           field("payment_amount", &orv::contact_money::InvoicePaymentShare::payment_amount));

ORV_RECORD(orv::contact_money::ContactPaymentResult, "ContactPaymentResult",
           field("manual_payment_id", &orv::contact_money::ContactPaymentResult::manual_payment_id),
           field("message", &orv::contact_money::ContactPaymentResult::message),
           field("total_payment", &orv::contact_money::ContactPaymentResult::total_payment),
           field("allocated_to_manual", &orv::contact_money::ContactPaymentResult::allocated_to_manual),
           field("allocated_to_invoices", &orv::contact_money::ContactPaymentResult::allocated_to_invoices),
           field("credit_remaining", &orv::contact_money::ContactPaymentResult::credit_remaining),
           field("processed_invoices", &orv::contact_money::ContactPaymentResult::processed_invoices));

namespace orv::contact_money {

namespace texts {
inline constexpr std::string_view contact_not_found = "شخص یافت نشد";
inline constexpr std::string_view counterparty_not_found = "طرفحساب یافت نشد";
inline constexpr std::string_view amount_not_positive = "مبلغ باید بیشتر از صفر باشد";
inline constexpr std::string_view date_required = "تاریخ پرداخت الزامی است";
inline constexpr std::string_view receipt_label = "دریافت دستی";
inline constexpr std::string_view payment_out_label = "پرداخت دستی";
inline constexpr std::string_view invoice_part = " — فاکتور ";
inline constexpr std::string_view dash_part = " — ";
inline constexpr std::string_view payment_to_customer = "پرداخت به مشتری";
inline constexpr std::string_view receipt_as_credit =
    "دریافت به‌عنوان طلبکاری (اعتبار مشتری) ثبت شد";
inline constexpr std::string_view receipt_with_surplus =
    "دریافت ثبت شد؛ بخشی به فاکتورها تخصیص یافت و مازاد به‌عنوان طلبکاری مانده است";
inline constexpr std::string_view receipt_allocated = "دریافت و تخصیص به بدهی‌ها انجام شد";
inline constexpr std::string_view chosen_with_credit =
    "دریافت ثبت شد؛ فاکتورهای انتخاب‌شده تسویه شد و مانده به‌عنوان طلبکاری ثبت شد";
inline constexpr std::string_view chosen_settled =
    "دریافت ثبت شد و فاکتورهای انتخاب‌شده تسویه شد";
inline constexpr std::string_view invoice_chosen_twice = "یک فاکتور دو بار در تسویه انتخاب شده است";
// "فاکتور #{} باز نیست یا متعلق به این طرفحساب نیست"
inline constexpr std::string_view invoice_not_open_a = "فاکتور #";
inline constexpr std::string_view invoice_not_open_b = " باز نیست یا متعلق به این طرفحساب نیست";
// "مبلغ تخصیص به فاکتور {} ({}) از ماندهی آن ({}) بیشتر است"
inline constexpr std::string_view allocation_above_remaining_a = "مبلغ تخصیص به فاکتور ";
inline constexpr std::string_view allocation_above_remaining_b = " از ماندهی آن (";
inline constexpr std::string_view allocation_above_remaining_c = ") بیشتر است";
// "جمع تخصیص به فاکتورها ({}) از مبلغ ({}) بیشتر است"
inline constexpr std::string_view allocations_above_total_a = "جمع تخصیص به فاکتورها (";
inline constexpr std::string_view allocations_above_total_b = ") از مبلغ (";
inline constexpr std::string_view allocations_above_total_c = ") بیشتر است";
inline constexpr std::string_view manual_payment_not_found = "پرداخت دستی یافت نشد";
// An auto-credit row is only the unapplied part of a payment out; cancelled on
// its own it would leave that payment's surplus untraced and uncancellable.
inline constexpr std::string_view auto_credit_not_cancellable =
    "این ردیف مازاد یک پرداخت است و جداگانه لغو نمیشود؛ خود پرداخت را لغو کنید";
// "این دریافت/پرداخت در نسخههای قبلی ثبت شده و {} از مبلغ آن ..."
inline constexpr std::string_view untraced_a = "این دریافت/پرداخت در نسخههای قبلی ثبت شده و ";
inline constexpr std::string_view untraced_b =
    " از مبلغ آن صرف تسویهی دریافت/پرداختهای دیگری شده که ثبت نشده کدام بودهاند. لغو خودکار آن ماندهی حساب "
    "را خراب میکند؛ برای اصلاح، یک دریافت یا پرداخت مخالف به همان مبلغ ثبت کنید.";
inline constexpr std::string_view cancelled_surplus_receipt = "دریافت بابت مازاد پرداختیِ لغوشده";
inline constexpr std::string_view debt_not_found = "طلب/بدهی یافت نشد";
inline constexpr std::string_view payment_amount_not_positive = "مبلغ پرداخت باید بیشتر از صفر باشد";
inline constexpr std::string_view max_payable = "حداکثر مبلغ قابل پرداخت: ";
inline constexpr std::string_view invalid_cheque_kind = "نوع چک نامعتبر است: ";
inline constexpr std::string_view receipt_cheque_not_booked = "ثبت دریافت چک انجام نشد";
inline constexpr std::string_view payment_cheque_not_booked = "ثبت پرداخت چک انجام نشد";
inline constexpr std::string_view cancelled_from_contact_card = "لغو از کارت حساب طرفحساب";
}  // namespace texts

// Digits in groups of three separated by ",", with "-" in front when
// negative: 1000000 -> "1,000,000", -4567 -> "-4,567".
std::string format_amount(std::int64_t amount);

// One open invoice of a contact, oldest first.
struct OpenInvoice {
  std::int64_t document_id = 0;
  std::optional<std::string> invoice_number;
  std::int64_t remaining_amount = 0;
};
// Reads rows of (id, invoice_number, remaining_amount) as open invoices; a row
// that cannot be read is skipped, a failure while stepping ends the list.
std::vector<OpenInvoice> read_open_invoices(db::Stmt& s);
// The contact's documents of the two types (COALESCE(document_type, type)),
// of kind invoice (NULL counts as invoice), not sold on installments, with
// something remaining; by date, then id. Rows that cannot be read are skipped.
std::vector<OpenInvoice> list_open_invoices(db::Connection& db, std::int64_t contact_id, std::string_view type1,
                                            std::string_view type2);

// Pays one invoice from a manual payment: a completed document payment
// ("{label} — فاکتور {number or id}[ — description]") that moves no money and
// carries the manual payment's id, then the invoice re-settled. Throws on
// failure.
void record_linked_invoice_payment(db::Connection& db, std::int64_t manual_payment_id, std::int64_t document_id,
                                   const std::optional<std::string>& invoice_number, std::int64_t amount,
                                   std::string_view method, const ManualPaymentInput& in, std::string_view label);

// ---- applying -------------------------------------------------------------------

// A receipt from the contact, applied oldest first; `first_document_id`, when
// it is one of the contact's open invoices, is paid before the other invoices
// (the document-payment and document commands pass the document they pay).
Result<ContactPaymentResult> apply_contact_receipt(db::Connection& db, std::int64_t contact_id,
                                                   const ManualPaymentInput& in,
                                                   std::optional<std::int64_t> first_document_id);

// (payment-out id, auto-credit id), or (payment-out id, payment-out id) when
// nothing was left for an auto-credit row.
using PaymentOutIds = std::pair<std::int64_t, std::int64_t>;

// A payment out to the contact, applied oldest first; its unapplied rest
// becomes an auto-credit row.
Result<PaymentOutIds> apply_contact_payment_out(db::Connection& db, std::int64_t contact_id,
                                                const ManualPaymentInput& in,
                                                std::optional<std::int64_t> first_document_id);

struct ValidAllocation {
  std::int64_t document_id = 0;
  std::int64_t amount = 0;
  std::optional<std::string> invoice_number;
};
// The chosen allocations with an amount above 0, checked against the contact's
// open invoices of the direction (purchase/return_sale for a payment out).
// Writes nothing.
Result<std::vector<ValidAllocation>> validate_invoice_allocations(db::Connection& db, std::int64_t contact_id,
                                                                  bool payment_out, std::int64_t total,
                                                                  const std::vector<InvoiceAllocation>& allocations);

// A receipt or payment out that pays exactly the chosen invoices, in the order
// given, and nothing else; the rest is credit (receipt) or an auto-credit row.
Result<ContactPaymentResult> apply_contact_receipt_to_invoices(db::Connection& db, std::int64_t contact_id,
                                                               const ManualPaymentInput& in,
                                                               const std::vector<InvoiceAllocation>& allocations);
Result<PaymentOutIds> apply_contact_payment_out_to_invoices(db::Connection& db, std::int64_t contact_id,
                                                            const ManualPaymentInput& in,
                                                            const std::vector<InvoiceAllocation>& allocations);

// A manual debt of the contact paid in full of the payment: a settled manual
// payment (a payment out for a payable debt, else a receipt) whose whole
// amount settles the debt, with its money movement. Answers the payment's id.
// The debt is read by id and contact together ("طلب/بدهی یافت نشد").
Result<std::int64_t> settle_manual_debt_by_payment(db::Connection& db, std::int64_t contact_id, std::int64_t debt_id,
                                                   const ManualPaymentInput& in);

// ---- undoing --------------------------------------------------------------------

// The part of the payment consumed but explained by no trace; 0 or less when
// every unit is accounted for. Reads only.
Result<std::int64_t> untraced_manual_payment_amount(db::Connection& db, std::int64_t payment_id);

// Gives a settled amount back to its target: a debt (capped at its amount,
// 'active' again above 0; a missing debt is skipped) or a manual payment
// (capped at its amount; a cancelled or missing one is skipped).
Result<void> restore_settlement_target(db::Connection& db, std::string_view target_kind, std::int64_t target_id,
                                       std::int64_t amount);

// Every settlement that consumed the target ('manual_debt' or
// 'manual_payment'): its amount goes back to the manual payment that made it
// and the row is deleted. Answers the total given back. The deletion of a
// manual debt calls it.
Result<std::int64_t> reverse_target_settlements(db::Connection& db, std::string_view target_kind,
                                                std::int64_t target_id);

// The auto-credit rows of a cancelled payment out: what consumed them gets its
// part back; a row of which something stays consumed becomes a plain receipt
// of that size ("دریافت بابت مازاد پرداختیِ لغوشده"), an untouched one is
// cancelled (deleted on a hard delete).
Result<void> release_batch_auto_credits(db::Connection& db, std::int64_t source_payment_id, bool hard_delete);

// Cancels the manual payment by undoing every trace it left, in a fixed
// order: its document payments (the invoices re-settled), the settlements it
// made, those that consumed it, its auto-credit rows and its own money
// movement; then it is marked 'cancelled', or removed on a hard delete. A
// payment already cancelled is removed. Refuses a payment whose untraced
// amount is above 0. Does not look at cheques: callers that may meet a
// payment a cheque is booked as go through cancel_manual_payment_and_cheque.
Result<void> cancel_manual_payment(db::Connection& db, std::int64_t payment_id, bool hard_delete);

// Cancels a payment as the contact's account card asks. A payment no cheque
// is booked as goes to cancel_manual_payment. One that a received or issued
// cheque is booked as belongs to the cheque: a hard delete deletes the cheque
// (whose unbooking removes the payment), otherwise the cheque's status becomes
// "cancelled" with the note "لغو از کارت حساب طرفحساب" (which cancels the
// payment and keeps the cheque "voided"). Keeps the own transaction rule.
Result<void> cancel_manual_payment_and_cheque(db::Connection& db, std::int64_t payment_id, bool hard_delete);

// ---- the commands' workers ------------------------------------------------------

// The invoices chosen by the record: a list (maybe empty) when the trimmed
// settlement_mode is "manual", the positive allocations in their order; none
// (oldest first) otherwise.
std::optional<std::vector<InvoiceAllocation>> chosen_invoice_allocations(const ContactMoneyInput& in);
// The cheque details when the method is a cheque and the details carry a cheque
// number that is not blank; none otherwise (the money path then runs).
std::optional<ChequeDetailsInput> payment_cheque_details(const ContactMoneyInput& in);

// The command bodies, inside the command's transaction (they keep the own
// transaction rule). A payment that comes with a cheque (payment_cheque_details)
// stores the cheque, received for a receipt and issued for a payment out, and
// lets the cheque's booking record and apply the manual payment with the
// record's settlement choice; the cheque and its booking stand or fall
// together. Otherwise the money is applied directly.
Result<ContactPaymentResult> register_contact_receipt(db::Connection& db, std::int64_t contact_id,
                                                      const ContactMoneyInput& in);
Result<std::int64_t> register_contact_payment_out(db::Connection& db, std::int64_t contact_id,
                                                  const ContactMoneyInput& in);

}  // namespace orv::contact_money
