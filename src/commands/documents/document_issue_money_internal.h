#pragma once
// Money agreed when a document is issued: a payment given with a new
// document, or an installment sale made from its plan; and the re-planning of
// an installment sale when its document's amount is edited. These record
// through the same engines as the payment and installment commands
// (payment_settlement::insert_document_payment, installments::create_installment_sale,
// installments::reprice_installment_sale).
//
// A cheque given at issue is stored and booked by the cheque writers, and a
// payment beyond the payable amount leaves its surplus to the contact's
// receipt or payment-out engine, which applies it to the contact's other
// invoices.
//
// The functions run on the caller's connection inside its transaction and
// report a refusal by throwing orv::Failure.
#include <cstdint>
#include <optional>
#include <string_view>

#include "commands/documents/documents.h"
#include "db/connection.h"

namespace orv::documents {

// What the settlement at issue records for the document.
struct IssueAmounts {
  std::int64_t amount = 0;   // settled on this document
  std::int64_t surplus = 0;  // beyond its payable amount, left to the contact's other invoices
};
IssueAmounts settlement_amounts(const DocumentInput& doc, std::string_view mode);

// Records the payment or cheque given with a new document, or creates its
// installment sale from the plan; answers the sale's id when one was created.
// Nothing is recorded for a pre-invoice, a document without settlement, or a
// settlement that carries no money.
std::optional<std::int64_t> record_settlement_at_issue(db::Connection& db, std::int64_t document_id,
                                                       const DocumentInput& doc, std::string_view invoice_kind,
                                                       const DocumentSettlementTerms& terms);

// Re-plans the document's installment sale to a new payable amount; none when
// the document has no installment sale.
std::optional<std::int64_t> reprice_installment_sale(db::Connection& db, std::int64_t document_id,
                                                     std::int64_t payable_amount);

// Brings an installment sale's totals, its document's payable amount (the
// total with profit plus the down payment) and settlement, and the overdue
// flags up to date. Runs before the document's own settlement, inside its
// transaction: settled against the invoice's bare total, the payments of an
// installment document would be cut by the profit.
void refresh_installment_sale(db::Connection& db, std::int64_t sale_id);

}  // namespace orv::documents
