#pragma once
// Keeping a document's payments in line with its payable amount, and giving
// back what a document's payments took when the document goes.
//
// After every change of a document's payable amount or of its payments the
// writer calls settle_document_payments: the completed payments are cut to
// fit the payable amount (the payments recorded at issue first, newest first,
// then the rest in proportion), cuts taken from a contact's manual receipt or
// payment go back to it, and the document's paid and remaining amounts,
// payment status and payment type (and its installment sale's paid figures)
// are written from what is left. A pre-invoice is never touched.
//
// These operations run on the caller's connection inside its transaction;
// they open, commit and roll back nothing and report a failure by throwing
// orv::Failure with its text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "records/json.h"

namespace orv {

// One payment of a document, as the document detail lists it.
struct DocumentPayment {
  std::int64_t id = 0;
  std::int64_t document_id = 0;
  std::string payment_date;
  std::int64_t payment_amount = 0;
  std::string payment_method;
  std::optional<std::string> reference_number;
  std::optional<std::string> bank_name;
  std::optional<std::string> account_number;
  std::optional<std::string> cheque_number;
  std::optional<std::string> cheque_date;
  std::optional<std::string> description;
  std::string status;
  std::optional<std::int64_t> account_id;
  std::optional<std::string> account_name;
  std::string created_at;
};

}  // namespace orv

ORV_RECORD(orv::DocumentPayment, "DocumentPayment", field("id", &orv::DocumentPayment::id),
           field("document_id", &orv::DocumentPayment::document_id),
           field("payment_date", &orv::DocumentPayment::payment_date),
           field("payment_amount", &orv::DocumentPayment::payment_amount),
           field("payment_method", &orv::DocumentPayment::payment_method),
           field("reference_number", &orv::DocumentPayment::reference_number),
           field("bank_name", &orv::DocumentPayment::bank_name),
           field("account_number", &orv::DocumentPayment::account_number),
           field("cheque_number", &orv::DocumentPayment::cheque_number),
           field("cheque_date", &orv::DocumentPayment::cheque_date),
           field("description", &orv::DocumentPayment::description), field("status", &orv::DocumentPayment::status),
           field("account_id", &orv::DocumentPayment::account_id),
           field("account_name", &orv::DocumentPayment::account_name),
           field("created_at", &orv::DocumentPayment::created_at));

namespace orv::payment_settlement {

namespace texts {
// The descriptions of the payments the system records by itself; only these
// are cut first when a document's payments exceed its payable amount.
inline constexpr std::string_view down_payment = "پیشپرداخت فروش اقساطی";
inline constexpr std::string_view initial_at_issue = "پرداخت اولیه هنگام صدور فاکتور";
inline constexpr std::string_view full_at_issue = "پرداخت کامل هنگام صدور فاکتور";
}  // namespace texts

// "paid" when nothing is payable; else "unpaid", "partial" or "paid".
std::string derive_payment_status(std::int64_t payable, std::int64_t paid);

struct ProRataEntry {
  std::int64_t payment_id = 0;
  std::int64_t amount = 0;
  std::optional<std::int64_t> manual_payment_id;
  std::int64_t share = 0;
};
// Splits `amount` over the entries in proportion to their positive amounts,
// the rounding remainder going to the first ones; only shares above 0 return.
std::vector<ProRataEntry> split_amount_pro_rata(const std::vector<ProRataEntry>& entries, std::int64_t amount);

void settle_document_payments(db::Connection& db, std::int64_t document_id);

// What a writer has already read of an invoice (never a pre-invoice) in its
// transaction: its payable amount and the sum of its completed payments as
// the writer's own changes left it. Settling then reads neither again.
struct KnownSettlement {
  std::int64_t payable = 0;
  std::int64_t completed_sum = 0;
};
void settle_document_payments(db::Connection& db, std::int64_t document_id, const KnownSettlement& known);

// A cut of settlement given back to a manual receipt or payment.
void restore_manual_payment_remaining(db::Connection& db, std::int64_t manual_payment_id, std::int64_t amount);
// A deleted document payment's amount given back to the manual payment it came
// from; when none of it stays used, the manual payment is cancelled with its
// money movement.
void release_manual_payment_amount(db::Connection& db, std::int64_t manual_payment_id, std::int64_t amount);

// A completed payment given a new amount above 0, with its money movement
// when it has one of its own: a payment taken from a manual receipt moves no
// money of its own and gets none.
void set_document_payment_amount(db::Connection& db, std::int64_t payment_id, std::int64_t amount);

// One payment as its writers give it; every writer of document_payments
// goes through insert_document_payment.
struct NewDocumentPayment {
  std::int64_t document_id = 0;
  std::string payment_date;
  std::int64_t payment_amount = 0;
  std::string payment_method;  // any label; stored in its canonical form
  std::optional<std::int64_t> account_id;
  std::optional<std::string> reference_number;
  std::optional<std::string> bank_name;
  std::optional<std::string> account_number;
  std::optional<std::string> cheque_number;
  std::optional<std::string> cheque_date;
  std::optional<std::string> description;
  // False when the money already moved with the contact's receipt or payment
  // the amount was taken from.
  bool book_ledger = true;
  std::optional<std::int64_t> installment_id;
  // The document's type, when the caller has read it already (trimmed, as
  // ledger::read_document_type gives it).
  std::optional<std::string> document_type;
};

// Writes one completed payment and answers its id. A payment by cheque keeps
// the account it was given without looking it up and moves no money; any
// other lands on the resolved account and, when booked, moves its amount in
// or out by the document's type. Callers check the amount, date and document
// first; a refusal or database failure throws, leaving the caller's
// transaction to take the row back.
std::int64_t insert_document_payment(db::Connection& db, const NewDocumentPayment& p);

// Spreads a payment over the document's open installments, oldest due first:
// each share is a payment of its installment, and the installment's paid
// figures follow at once. Answers the payments written; what the installments
// no longer ask for is left unplaced. The caller settles the document.
std::vector<std::int64_t> pay_open_installments(db::Connection& db, const NewDocumentPayment& p);

// Every payment of the document, whatever its status, by date then id.
std::vector<DocumentPayment> list_document_payments(db::Connection& db, std::int64_t document_id);

// The money movements of the document's payments, taken out of the accounts.
void remove_document_payment_ledger_entries(db::Connection& db, std::int64_t document_id);

}  // namespace orv::payment_settlement
