#pragma once
// Payments recorded against a document after it was issued, taken back one by
// one, and listed. A payment beyond what the document still owes is not
// refused when the document has a contact: its whole amount becomes a manual
// receipt from the contact (a payment out for a purchase or a sale return)
// that pays this document before the contact's other invoices, the rest
// staying with the contact. Every change re-settles the document's paid and
// remaining amounts in the same transaction.
#include <cstdint>
#include <string_view>

#include "commands/documents/documents.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/contact_money.h"

namespace orv {

// The same ten keys as the money part of a receipt; all ten in the array form.
struct DocumentPaymentInput : contact_money::ManualPaymentInput {};

}  // namespace orv

ORV_RECORD(orv::DocumentPaymentInput, "DocumentPaymentInput", ORV_MANUAL_PAYMENT_FIELDS(orv::DocumentPaymentInput));

namespace orv::document_payments {

namespace texts {
inline constexpr std::string_view amount_not_positive = "مبلغ پرداخت باید بیشتر از صفر باشد";
inline constexpr std::string_view date_required = "تاریخ پرداخت الزامی است";
inline constexpr std::string_view cheque_date_required = "برای پرداخت با چک، تاریخ چک الزامی است";
inline constexpr std::string_view document_not_found = "فاکتور یافت نشد";
inline constexpr std::string_view proforma_refused = "برای پیشفاکتور امکان ثبت پرداخت وجود ندارد";
// "مبلغ پرداخت ({}) بیشتر از مانده فاکتور ({}) است و طرف حساب برای تخصیص مازاد ثبت نشده"
inline constexpr std::string_view surplus_a = "مبلغ پرداخت (";
inline constexpr std::string_view surplus_b = ") بیشتر از مانده فاکتور (";
inline constexpr std::string_view surplus_c = ") است و طرف حساب برای تخصیص مازاد ثبت نشده";
inline constexpr std::string_view payment_not_found = "پرداخت یافت نشد";
}  // namespace texts

// The checks a payment passes before the document is read, in this order:
// amount above 0, a date that is not blank, a cheque date for a cheque.
std::optional<std::string> validate_document_payment(const DocumentPaymentInput& p);

// Takes one payment back completely inside the caller's transaction: its
// money movement leaves its account, the row goes, its document is settled
// again and an amount drawn from a manual payment goes back to that payment.
// The payment of an installment takes the installment's paid mark with it, as
// cancelling the installment's payment does (with every other payment of that
// installment), so the installment never reads as paid with its money gone.
// Answers the payment's document, or none when there is no such payment.
std::optional<std::int64_t> remove_document_payment(db::Connection& db, std::int64_t payment_id);

Result<Document> add_document_payment(db::Connection& db, std::int64_t document_id, DocumentPaymentInput payment);
Result<Document> delete_document_payment(db::Connection& db, std::int64_t payment_id);
Result<std::vector<DocumentPayment>> get_document_payments(db::Connection& db, std::int64_t document_id);

}  // namespace orv::document_payments
