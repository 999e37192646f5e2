#pragma once
// Issued and received cheques: their rows, their writers, and their booking in
// the counterparty's account.
//
// A cheque moves no money when it is stored. Its money reaches the books in
// two separate ways, and every writer here keeps both in line:
// - booking: a cheque with a counterparty (its own contact, else the contact
//   of the document it names) is recorded as a contact manual payment with
//   method "cheque" that pays the contact's invoices; the cheque's
//   manual_payment_id names that payment. A cheque without counterparty that
//   names a document is recorded straight onto that document as a completed
//   cheque payment ("legacy_invoice"). Bouncing or cancelling a cheque takes
//   the booking back, so the invoices owe again.
// - cashing: a cheque whose status is exactly "cashed" has exactly one
//   account ledger row "cheque_cashed" (received "in", issued "out", which is
//   how the two tables' ids are told apart) on the account it was cashed
//   into; leaving "cashed" removes it, deleting its document keeps it.
//
// The writers run on the caller's connection inside the caller's transaction
// (the commands here open one per call) and report a refusal by throwing
// orv::Failure with its text; the caller's rollback takes back everything
// they had already written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/money/contact_money.h"
#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/rows.h"
#include "records/text_rows.h"

namespace orv::cheques {

// ---- rows as the lists give them -------------------------------------------

struct ChequeIssued {
  std::int64_t id = 0;
  std::string cheque_number;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> branch_code;
  std::optional<std::string> account_number;
  std::optional<std::string> account_holder;
  std::int64_t amount = 0;
  std::string issue_date;
  std::string due_date;
  std::optional<std::int64_t> contact_id;
  std::string payee_name;
  std::optional<std::string> payee_phone;
  std::optional<std::string> payee_national_id;
  std::optional<std::int64_t> document_id;
  std::optional<std::string> document_number;
  std::string document_type;
  std::optional<std::string> description;
  std::optional<std::string> internal_notes;
  std::string status;
  std::optional<std::string> cashed_date;
  std::optional<std::string> cashed_bank;
  std::optional<std::string> cashed_reference;
  std::optional<std::string> sayadi_number;
  std::optional<std::string> serial_number;
  std::optional<std::int64_t> cheque_book_id;
  std::optional<std::string> status_note;
  std::string created_at;
  std::string updated_at;
};

struct ChequeReceived {
  std::int64_t id = 0;
  std::string cheque_number;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> account_number;
  std::optional<std::string> account_holder;
  std::int64_t amount = 0;
  std::string issue_date;
  std::string due_date;
  std::optional<std::int64_t> contact_id;
  std::string contact_name;
  std::optional<std::string> contact_phone;
  std::optional<std::int64_t> document_id;
  std::optional<std::string> document_number;
  std::string document_type;
  std::optional<std::string> description;
  std::optional<std::string> internal_notes;
  std::string status;
  std::optional<std::string> cashed_date;
  std::optional<std::string> cashed_bank;
  std::optional<std::string> cashed_reference;
  std::optional<std::string> sayadi_number;
  std::optional<std::string> serial_number;
  std::optional<std::string> branch_code;
  std::optional<std::string> status_note;
  std::optional<std::string> transferred_to;
  std::optional<std::string> transferred_date;
  std::optional<std::int64_t> transferred_to_contact_id;
  std::optional<std::int64_t> transferred_document_id;
  std::string created_at;
  std::string updated_at;
};

struct UpcomingCheque {
  std::string kind;
  std::int64_t id = 0;
  std::string cheque_number;
  std::string bank_name;
  std::int64_t amount = 0;
  std::string due_date;
  std::string party_name;
  std::string status;
};

struct ChequeStats {
  std::int64_t total_count = 0;
  std::int64_t total_amount = 0;
  std::int64_t pending_amount = 0;
  std::int64_t cashed_amount = 0;
  std::int64_t bounced_amount = 0;
};

struct CascadeResult {
  bool payment_deleted = false;
};

// ---- input records ---------------------------------------------------------

// One invoice and the part of a cheque given to it.
using contact_money::InvoiceAllocation;

struct ChequeIssuedInput {
  std::string cheque_number;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> account_number;
  std::int64_t amount = 0;
  std::string issue_date;
  std::string due_date;
  std::optional<std::int64_t> contact_id;
  std::string payee_name;
  std::optional<std::string> payee_phone;
  std::optional<std::string> payee_national_id;
  std::optional<std::int64_t> document_id;
  std::optional<std::string> document_number;
  std::optional<std::string> document_type;
  std::optional<std::string> description;
  std::optional<std::string> internal_notes;
  std::optional<std::string> sayadi_number;
  std::optional<std::string> serial_number;
  std::optional<std::string> branch_code;
  std::optional<std::int64_t> cheque_book_id;
  std::optional<std::string> account_holder;
  std::optional<std::int64_t> unused_cheque_id;
  // The settlement: "auto", "manual" (with allocations), or none.
  std::optional<std::string> settlement_mode;
  std::optional<std::vector<InvoiceAllocation>> allocations;
  std::optional<std::int64_t> link_manual_payment_id;
};

struct ChequeReceivedInput {
  std::string cheque_number;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> account_number;
  std::optional<std::string> account_holder;
  std::int64_t amount = 0;
  std::string issue_date;
  std::string due_date;
  std::optional<std::int64_t> contact_id;
  std::string contact_name;
  std::optional<std::string> contact_phone;
  std::optional<std::int64_t> document_id;
  std::optional<std::string> document_number;
  std::optional<std::string> document_type;
  std::optional<std::string> description;
  std::optional<std::string> internal_notes;
  std::optional<std::string> sayadi_number;
  std::optional<std::string> serial_number;
  std::optional<std::string> branch_code;
  std::optional<std::string> settlement_mode;
  std::optional<std::vector<InvoiceAllocation>> allocations;
  std::optional<std::int64_t> link_manual_payment_id;
};

struct UpdateChequeStatusInput {
  std::string status;
  std::optional<std::string> cashed_date;
  std::optional<std::string> cashed_bank;
  std::optional<std::string> cashed_reference;
  std::optional<std::int64_t> cashed_account_id;
  std::optional<std::string> status_note;
  std::optional<std::string> transferred_to;
  std::optional<std::string> transferred_date;
  std::optional<std::int64_t> transferred_to_contact_id;
  std::optional<std::int64_t> transferred_document_id;
};

// The cheque part of a contact's receipt or payment out.
using contact_money::ChequeDetailsInput;

// ---- settlement views ------------------------------------------------------

struct SettlementAllocation {
  std::int64_t document_id = 0;
  std::optional<std::string> invoice_number;
  std::string date;
  std::int64_t payable_amount = 0;
  std::int64_t remaining_amount = 0;
  std::int64_t amount = 0;
};

struct ChequeSettlement {
  std::string state;  // "unbooked", "legacy_invoice", "voided" or "booked"
  std::optional<std::int64_t> manual_payment_id;
  std::vector<SettlementAllocation> allocations;
  std::int64_t unapplied_amount = 0;
};

struct OpenInvoice {
  std::int64_t document_id = 0;
  std::optional<std::string> invoice_number;
  std::string date;
  std::int64_t payable_amount = 0;
  std::int64_t remaining_amount = 0;
};

struct LinkableManualPayment {
  std::int64_t id = 0;
  std::string payment_date;
  std::int64_t amount = 0;
  std::int64_t remaining_amount = 0;
  std::string payment_method;
  std::optional<std::string> cheque_number;
  std::optional<std::string> description;
};

}  // namespace orv::cheques

#define ORV_CHEQUE_FIELD(T, name) field(#name, &orv::cheques::T::name)

ORV_RECORD(orv::cheques::ChequeIssued, "ChequeIssued", ORV_CHEQUE_FIELD(ChequeIssued, id),
           ORV_CHEQUE_FIELD(ChequeIssued, cheque_number), ORV_CHEQUE_FIELD(ChequeIssued, bank_name),
           ORV_CHEQUE_FIELD(ChequeIssued, branch_name), ORV_CHEQUE_FIELD(ChequeIssued, branch_code),
           ORV_CHEQUE_FIELD(ChequeIssued, account_number), ORV_CHEQUE_FIELD(ChequeIssued, account_holder),
           ORV_CHEQUE_FIELD(ChequeIssued, amount), ORV_CHEQUE_FIELD(ChequeIssued, issue_date),
           ORV_CHEQUE_FIELD(ChequeIssued, due_date), ORV_CHEQUE_FIELD(ChequeIssued, contact_id),
           ORV_CHEQUE_FIELD(ChequeIssued, payee_name), ORV_CHEQUE_FIELD(ChequeIssued, payee_phone),
           ORV_CHEQUE_FIELD(ChequeIssued, payee_national_id), ORV_CHEQUE_FIELD(ChequeIssued, document_id),
           ORV_CHEQUE_FIELD(ChequeIssued, document_number), ORV_CHEQUE_FIELD(ChequeIssued, document_type),
           ORV_CHEQUE_FIELD(ChequeIssued, description), ORV_CHEQUE_FIELD(ChequeIssued, internal_notes),
           ORV_CHEQUE_FIELD(ChequeIssued, status), ORV_CHEQUE_FIELD(ChequeIssued, cashed_date),
           ORV_CHEQUE_FIELD(ChequeIssued, cashed_bank), ORV_CHEQUE_FIELD(ChequeIssued, cashed_reference),
           ORV_CHEQUE_FIELD(ChequeIssued, sayadi_number), ORV_CHEQUE_FIELD(ChequeIssued, serial_number),
           ORV_CHEQUE_FIELD(ChequeIssued, cheque_book_id), ORV_CHEQUE_FIELD(ChequeIssued, status_note),
           ORV_CHEQUE_FIELD(ChequeIssued, created_at), ORV_CHEQUE_FIELD(ChequeIssued, updated_at));

ORV_RECORD(orv::cheques::ChequeReceived, "ChequeReceived", ORV_CHEQUE_FIELD(ChequeReceived, id),
           ORV_CHEQUE_FIELD(ChequeReceived, cheque_number), ORV_CHEQUE_FIELD(ChequeReceived, bank_name),
           ORV_CHEQUE_FIELD(ChequeReceived, branch_name), ORV_CHEQUE_FIELD(ChequeReceived, account_number),
           ORV_CHEQUE_FIELD(ChequeReceived, account_holder), ORV_CHEQUE_FIELD(ChequeReceived, amount),
           ORV_CHEQUE_FIELD(ChequeReceived, issue_date), ORV_CHEQUE_FIELD(ChequeReceived, due_date),
           ORV_CHEQUE_FIELD(ChequeReceived, contact_id), ORV_CHEQUE_FIELD(ChequeReceived, contact_name),
           ORV_CHEQUE_FIELD(ChequeReceived, contact_phone), ORV_CHEQUE_FIELD(ChequeReceived, document_id),
           ORV_CHEQUE_FIELD(ChequeReceived, document_number), ORV_CHEQUE_FIELD(ChequeReceived, document_type),
           ORV_CHEQUE_FIELD(ChequeReceived, description), ORV_CHEQUE_FIELD(ChequeReceived, internal_notes),
           ORV_CHEQUE_FIELD(ChequeReceived, status), ORV_CHEQUE_FIELD(ChequeReceived, cashed_date),
           ORV_CHEQUE_FIELD(ChequeReceived, cashed_bank), ORV_CHEQUE_FIELD(ChequeReceived, cashed_reference),
           ORV_CHEQUE_FIELD(ChequeReceived, sayadi_number), ORV_CHEQUE_FIELD(ChequeReceived, serial_number),
           ORV_CHEQUE_FIELD(ChequeReceived, branch_code), ORV_CHEQUE_FIELD(ChequeReceived, status_note),
           ORV_CHEQUE_FIELD(ChequeReceived, transferred_to), ORV_CHEQUE_FIELD(ChequeReceived, transferred_date),
           ORV_CHEQUE_FIELD(ChequeReceived, transferred_to_contact_id),
           ORV_CHEQUE_FIELD(ChequeReceived, transferred_document_id), ORV_CHEQUE_FIELD(ChequeReceived, created_at),
           ORV_CHEQUE_FIELD(ChequeReceived, updated_at));

ORV_RECORD(orv::cheques::UpcomingCheque, "UpcomingCheque", ORV_CHEQUE_FIELD(UpcomingCheque, kind),
           ORV_CHEQUE_FIELD(UpcomingCheque, id), ORV_CHEQUE_FIELD(UpcomingCheque, cheque_number),
           ORV_CHEQUE_FIELD(UpcomingCheque, bank_name), ORV_CHEQUE_FIELD(UpcomingCheque, amount),
           ORV_CHEQUE_FIELD(UpcomingCheque, due_date), ORV_CHEQUE_FIELD(UpcomingCheque, party_name),
           ORV_CHEQUE_FIELD(UpcomingCheque, status));

ORV_RECORD(orv::cheques::ChequeStats, "ChequeStats", ORV_CHEQUE_FIELD(ChequeStats, total_count),
           ORV_CHEQUE_FIELD(ChequeStats, total_amount), ORV_CHEQUE_FIELD(ChequeStats, pending_amount),
           ORV_CHEQUE_FIELD(ChequeStats, cashed_amount), ORV_CHEQUE_FIELD(ChequeStats, bounced_amount));

ORV_RECORD(orv::cheques::CascadeResult, "CascadeResult", ORV_CHEQUE_FIELD(CascadeResult, payment_deleted));

// The three settlement fields close both cheque records and may be left off
// the end of the array form.
ORV_RECORD(orv::cheques::ChequeIssuedInput, "ChequeIssuedInput", ORV_CHEQUE_FIELD(ChequeIssuedInput, cheque_number),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, bank_name), ORV_CHEQUE_FIELD(ChequeIssuedInput, branch_name),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, account_number), ORV_CHEQUE_FIELD(ChequeIssuedInput, amount),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, issue_date), ORV_CHEQUE_FIELD(ChequeIssuedInput, due_date),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, contact_id), ORV_CHEQUE_FIELD(ChequeIssuedInput, payee_name),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, payee_phone), ORV_CHEQUE_FIELD(ChequeIssuedInput, payee_national_id),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, document_id), ORV_CHEQUE_FIELD(ChequeIssuedInput, document_number),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, document_type), ORV_CHEQUE_FIELD(ChequeIssuedInput, description),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, internal_notes), ORV_CHEQUE_FIELD(ChequeIssuedInput, sayadi_number),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, serial_number), ORV_CHEQUE_FIELD(ChequeIssuedInput, branch_code),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, cheque_book_id), ORV_CHEQUE_FIELD(ChequeIssuedInput, account_holder),
           ORV_CHEQUE_FIELD(ChequeIssuedInput, unused_cheque_id),
           defaulted("settlement_mode", &orv::cheques::ChequeIssuedInput::settlement_mode),
           defaulted("allocations", &orv::cheques::ChequeIssuedInput::allocations),
           defaulted("link_manual_payment_id", &orv::cheques::ChequeIssuedInput::link_manual_payment_id));

ORV_RECORD(orv::cheques::ChequeReceivedInput, "ChequeReceivedInput",
           ORV_CHEQUE_FIELD(ChequeReceivedInput, cheque_number), ORV_CHEQUE_FIELD(ChequeReceivedInput, bank_name),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, branch_name), ORV_CHEQUE_FIELD(ChequeReceivedInput, account_number),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, account_holder), ORV_CHEQUE_FIELD(ChequeReceivedInput, amount),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, issue_date), ORV_CHEQUE_FIELD(ChequeReceivedInput, due_date),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, contact_id), ORV_CHEQUE_FIELD(ChequeReceivedInput, contact_name),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, contact_phone), ORV_CHEQUE_FIELD(ChequeReceivedInput, document_id),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, document_number), ORV_CHEQUE_FIELD(ChequeReceivedInput, document_type),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, description), ORV_CHEQUE_FIELD(ChequeReceivedInput, internal_notes),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, sayadi_number), ORV_CHEQUE_FIELD(ChequeReceivedInput, serial_number),
           ORV_CHEQUE_FIELD(ChequeReceivedInput, branch_code),
           defaulted("settlement_mode", &orv::cheques::ChequeReceivedInput::settlement_mode),
           defaulted("allocations", &orv::cheques::ChequeReceivedInput::allocations),
           defaulted("link_manual_payment_id", &orv::cheques::ChequeReceivedInput::link_manual_payment_id));

ORV_RECORD(orv::cheques::UpdateChequeStatusInput, "UpdateChequeStatusInput",
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, status), ORV_CHEQUE_FIELD(UpdateChequeStatusInput, cashed_date),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, cashed_bank),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, cashed_reference),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, cashed_account_id),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, status_note),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, transferred_to),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, transferred_date),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, transferred_to_contact_id),
           ORV_CHEQUE_FIELD(UpdateChequeStatusInput, transferred_document_id));

ORV_RECORD(orv::cheques::SettlementAllocation, "SettlementAllocation",
           ORV_CHEQUE_FIELD(SettlementAllocation, document_id), ORV_CHEQUE_FIELD(SettlementAllocation, invoice_number),
           ORV_CHEQUE_FIELD(SettlementAllocation, date), ORV_CHEQUE_FIELD(SettlementAllocation, payable_amount),
           ORV_CHEQUE_FIELD(SettlementAllocation, remaining_amount), ORV_CHEQUE_FIELD(SettlementAllocation, amount));

ORV_RECORD(orv::cheques::ChequeSettlement, "ChequeSettlement", ORV_CHEQUE_FIELD(ChequeSettlement, state),
           ORV_CHEQUE_FIELD(ChequeSettlement, manual_payment_id), ORV_CHEQUE_FIELD(ChequeSettlement, allocations),
           ORV_CHEQUE_FIELD(ChequeSettlement, unapplied_amount));

ORV_RECORD(orv::cheques::OpenInvoice, "OpenInvoice", ORV_CHEQUE_FIELD(OpenInvoice, document_id),
           ORV_CHEQUE_FIELD(OpenInvoice, invoice_number), ORV_CHEQUE_FIELD(OpenInvoice, date),
           ORV_CHEQUE_FIELD(OpenInvoice, payable_amount), ORV_CHEQUE_FIELD(OpenInvoice, remaining_amount));

ORV_RECORD(orv::cheques::LinkableManualPayment, "LinkableManualPayment", ORV_CHEQUE_FIELD(LinkableManualPayment, id),
           ORV_CHEQUE_FIELD(LinkableManualPayment, payment_date), ORV_CHEQUE_FIELD(LinkableManualPayment, amount),
           ORV_CHEQUE_FIELD(LinkableManualPayment, remaining_amount),
           ORV_CHEQUE_FIELD(LinkableManualPayment, payment_method),
           ORV_CHEQUE_FIELD(LinkableManualPayment, cheque_number),
           ORV_CHEQUE_FIELD(LinkableManualPayment, description));

#undef ORV_CHEQUE_FIELD

namespace orv::cheques {

namespace texts {
inline constexpr std::string_view not_found = "چک یافت نشد";
inline constexpr std::string_view invalid_kind = "نوع چک نامعتبر است: ";  // followed by the trimmed kind
inline constexpr std::string_view amount_not_positive = "مبلغ چک باید بیشتر از صفر باشد";
inline constexpr std::string_view void_cannot_be_applied = "چک برگشتی یا باطلشده را نمیتوان روی حساب طرفحساب اعمال کرد";
inline constexpr std::string_view booking_fixed_in_status =
    "در این وضعیت، مبلغ، طرفحساب یا نحوهی تسویهی چک قابل تغییر نیست";
inline constexpr std::string_view leaf_already_used = "این برگهی دستهچک قبلاً استفاده شده است";
inline constexpr std::string_view not_editable = "چکهای نقد شده یا باطل شده قابل ویرایش نیستند";
inline constexpr std::string_view person_not_found = "شخص یافت نشد";
inline constexpr std::string_view already_booked = "این چک از قبل روی حساب طرفحساب ثبت شده است";
inline constexpr std::string_view link_needs_counterparty = "برای اتصال، طرفحساب چک را مشخص کنید";
inline constexpr std::string_view link_payment_not_found = "دریافت/پرداخت انتخابشده یافت نشد";
inline constexpr std::string_view link_payment_mismatch = "این دریافت/پرداخت با طرفحساب یا نوع چک نمیخواند";
// "مبلغ دریافت/پرداخت ({}) با مبلغ چک ({}) برابر نیست", plain decimal amounts
inline constexpr std::string_view link_amount_a = "مبلغ دریافت/پرداخت (";
inline constexpr std::string_view link_amount_b = ") با مبلغ چک (";
inline constexpr std::string_view link_amount_c = ") برابر نیست";
inline constexpr std::string_view payment_linked_elsewhere = "این دریافت/پرداخت به چک دیگری وصل است";
// A payment that booked its own money in an account: the cheque's cashing
// books it once more, so the account would get it twice.
inline constexpr std::string_view link_payment_moved_money =
    "این دریافت/پرداخت پول خود را در حساب ثبت کرده است و به چک وصل نمیشود؛ با وصل شدن، مبلغ دو بار در حساب میآمد";
inline constexpr std::string_view link_auto_credit = "این ردیف مازاد یک پرداخت است و به چک وصل نمیشود";
}  // namespace texts

enum class Kind { received, issued };

// The kind as commands take it: trimmed, then exactly "received" or "issued";
// anything else is refused with the invalid-kind text before the database is
// touched.
Result<Kind> parse_kind(std::string_view text);

// Statuses with an effect of their own, compared exactly.
namespace status {
inline constexpr std::string_view pending = "pending";
inline constexpr std::string_view issued = "issued";
inline constexpr std::string_view unused = "unused";
inline constexpr std::string_view delivered = "delivered";
inline constexpr std::string_view cashed = "cashed";
inline constexpr std::string_view bounced = "bounced";
inline constexpr std::string_view cancelled = "cancelled";
inline constexpr std::string_view transferred = "transferred";
inline constexpr std::string_view returned = "returned";
}  // namespace status

// How a booking applies the cheque's money: oldest open invoices first (the
// first document, when it is one of them, before the others), or exactly the
// chosen invoices.
struct BookingSettlement {
  bool chosen = false;
  std::optional<std::int64_t> first_document_id;  // automatic form
  std::vector<InvoiceAllocation> allocations;     // chosen form
};

// What a booking gave: the manual payment recorded for the cheque and, for a
// received cheque, the receipt's result as the contact-money engine writes it
// (the receipt command passes it on to the page).
struct BookingOutcome {
  std::int64_t manual_payment_id = 0;
  std::optional<contact_money::ContactPaymentResult> receipt_result;
};

// ---- the writers the contact-money and document paths call -----------------

struct InsertOutcome {
  std::int64_t id = 0;
  std::optional<BookingOutcome> booking;  // none: the cheque has no counterparty
};

// Stores a new cheque and books it. `settlement` overrides the one the record's
// settlement fields ask for (the receipt and payment-out commands pass the
// settlement of their payment). A cheque with a counterparty is booked as a
// manual payment of that contact; one without that names a document is
// recorded straight onto the document; one with neither is only stored. An
// issued cheque that names `unused_cheque_id` fills that cheque-book leaf,
// which keeps its own number, bank, branch, account and book, and answers the
// leaf's id. Refuses an unknown contact ("شخص یافت نشد") or document
// ("فاکتور یافت نشد") before writing.
InsertOutcome insert_cheque_received(db::Connection& db, const ChequeReceivedInput& in,
                                     std::optional<BookingSettlement> settlement = std::nullopt);
InsertOutcome insert_cheque_issued(db::Connection& db, const ChequeIssuedInput& in,
                                   std::optional<BookingSettlement> settlement = std::nullopt);

// Edits a stored cheque (refused while it is "cashed" or "cancelled") and keeps
// its booking in line: re-booked when its money changed in an open status,
// its details copied onto its payment otherwise.
void edit_cheque_received(db::Connection& db, std::int64_t id, const ChequeReceivedInput& in);
void edit_cheque_issued(db::Connection& db, std::int64_t id, const ChequeIssuedInput& in);

// Deletes a cheque after taking back its transfer payment (received), its
// booking and its cashing row; true when a booked payment was removed.
bool remove_cheque_received(db::Connection& db, std::int64_t id);
bool remove_cheque_issued(db::Connection& db, std::int64_t id);

// Changes a cheque's status with what it means for the money: cashing books
// the "cheque_cashed" row on the resolved account, cashing again into another
// account moves that row there, leaving "cashed" removes it, entering "bounced", "cancelled" or "returned" takes the
// booking back and leaving them books the cheque again, and a received cheque's transfer payment is taken back at every
// change and recorded anew for "transferred". Cancelling a manual payment that carries a cheque calls these with status
// "cancelled". True when a payment was cancelled, deleted or booked again.
bool change_cheque_received_status(db::Connection& db, std::int64_t id, const UpdateChequeStatusInput& in);
bool change_cheque_issued_status(db::Connection& db, std::int64_t id, const UpdateChequeStatusInput& in);

// The cheque part of a receipt or payment out counts only when the method is
// the cheque method and the trimmed number is not empty.
bool cheque_part_counts(std::string_view payment_method, const std::optional<ChequeDetailsInput>& cheque);

// The money fields of a receipt or payment out that the cheque is made from.
struct ChequePaymentFields {
  std::int64_t contact_id = 0;
  std::string contact_name;
  std::int64_t amount = 0;
  std::string payment_date;
  std::optional<std::string> description;
};
// The cheque a receipt makes (received) or a payment out makes (issued):
// number and bank trimmed, everything else as given; the national id, the
// leaf and the book are a payment out's only.
ChequeReceivedInput received_cheque_from_details(const ChequeDetailsInput& d, const ChequePaymentFields& p);
ChequeIssuedInput issued_cheque_from_details(const ChequeDetailsInput& d, const ChequePaymentFields& p);

// ---- lists ---------------------------------------------------------------

// The select texts of the two records, columns in record order (a NULL
// document type read as "purchase" / "sale"); callers add WHERE and ORDER BY.
std::string_view cheque_issued_select();
std::string_view cheque_received_select();
// The issued list leaves out unfilled book leaves; both are by due date and
// written row by row straight from their statement into the reply.
Result<rec::TextRows<ChequeIssued>> get_cheques_issued(db::Connection& db);
Result<rec::TextRows<ChequeReceived>> get_cheques_received(db::Connection& db);

// ---- booking operations ----------------------------------------------------

// A cheque's booking as it stands: "booked", "voided", "legacy_invoice" or
// "unbooked", with the invoices a booked cheque's payment paid.
ChequeSettlement build_cheque_settlement(db::Connection& db, Kind kind, std::int64_t id);

// The invoices the manual payment's completed document payments paid, summed
// per document, oldest document first.
std::vector<InvoiceAllocation> list_manual_payment_invoice_allocations(db::Connection& db,
                                                                       std::int64_t manual_payment_id);

// A cheque handed to a contact as a payment: a "pay_to_customer" manual payment
// with method cheque that first absorbs the contact's open receipt credits,
// oldest first; no money moves. Answers the new payment's id.
std::int64_t record_cheque_payment_to_contact(db::Connection& db, std::int64_t contact_id, std::int64_t amount,
                                              const std::string& payment_date,
                                              const std::optional<std::string>& cheque_number,
                                              const std::optional<std::string>& cheque_date,
                                              const std::optional<std::string>& bank_name,
                                              const std::optional<std::string>& description);

// Entries with an amount above 0, in their order.
std::vector<InvoiceAllocation> positive_invoice_allocations(const std::vector<InvoiceAllocation>& list);
// Only the ASCII digits of the text, in their order.
std::string digits_only(std::string_view text);

}  // namespace orv::cheques
