#pragma once
// Money agreed when a document is issued: a payment, a cheque or an
// installment sale given with a new document, and the re-planning of an
// installment sale when its document's amount is edited. Recording these
// needs the document-payment, contact-ledger, cheque and installment engines,
// which this version does not have yet. Until those engines fill the
// functions below, a document that would record such money is refused
// (inside its transaction, so nothing of it stays), rather than saved as if
// the money had been recorded.
//
// The functions run on the caller's connection inside its transaction and
// report a refusal by throwing orv::Failure.
#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/documents.h"
#include "db/connection.h"

namespace orv::documents {

namespace texts {
inline constexpr const char* kMoneyAtIssueMissing =
    "ثبت پرداخت، چک یا فروش اقساطی همراه با صدور فاکتور در این نسخه هنوز ممکن نیست";
inline constexpr const char* kInstallmentEditMissing =
    "ویرایش فاکتوری که فروش اقساطی دارد در این نسخه هنوز ممکن نیست";
}  // namespace texts

// What the settlement at issue would record for the document.
struct IssueAmounts {
  std::int64_t amount = 0;   // settled on this document
  std::int64_t surplus = 0;  // beyond its payable amount, left to the contact's other invoices
};
IssueAmounts settlement_amounts(const DocumentInput& doc, std::string_view mode);

// Records the payment or cheque given with a new document and creates its
// installment sale; answers the sale's id when one was created. Nothing is
// recorded for a pre-invoice, a document without settlement, or a settlement
// that carries no money.
std::optional<std::int64_t> record_settlement_at_issue(db::Connection& db, std::int64_t document_id,
                                                       const DocumentInput& doc, std::string_view invoice_kind,
                                                       const DocumentSettlementTerms& terms);

// Re-plans the document's installment sale to a new payable amount; none when
// the document has no installment sale.
std::optional<std::int64_t> reprice_installment_sale(db::Connection& db, std::int64_t document_id,
                                                     std::int64_t payable_amount);

// Recomputes an installment sale's totals and the overdue flags of all open
// installments, after the document's transaction is committed.
void refresh_installment_sale_after_commit(db::Connection& db, std::int64_t sale_id);

}  // namespace orv::documents
