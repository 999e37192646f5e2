#include "commands/document_issue_money.h"

#include <algorithm>

#include "commands/installments.h"
#include "commands/payment_method.h"
#include "commands/payment_settlement.h"
#include "core/trim.h"

namespace orv::documents {

namespace {

// The two kinds of money at issue whose engines are not in this version: a
// cheque (its row in the cheque tables) and a surplus beyond the payable
// amount (the contact's receipt or payment out, which settles this document
// first and leaves the rest as credit). Both refuse the whole document until
// those engines replace these lines.
void refuse_until_engines_exist(const IssueAmounts& a, bool cheque_involved) {
  if (a.surplus > 0) fail(texts::kMoneyAtIssueMissing);
  if (cheque_involved) fail(texts::kMoneyAtIssueMissing);
}

}  // namespace

IssueAmounts settlement_amounts(const DocumentInput& doc, std::string_view mode) {
  if (mode == "full") return {doc.payable_amount, 0};
  if (mode == "partial") {
    std::int64_t paid = 0;
    if (doc.settlement && doc.settlement->initial_paid_amount && *doc.settlement->initial_paid_amount > 0)
      paid = *doc.settlement->initial_paid_amount;
    std::int64_t amount = std::min(doc.payable_amount, paid);
    return {amount, paid - amount};
  }
  return {};  // an installment sale records its down payment itself
}

std::optional<std::int64_t> record_settlement_at_issue(db::Connection& db, std::int64_t document_id,
                                                       const DocumentInput& doc, std::string_view invoice_kind,
                                                       const DocumentSettlementTerms& terms) {
  if (invoice_kind == "proforma" || !doc.settlement) return std::nullopt;
  const DocumentSettlementInput& s = *doc.settlement;
  const std::string mode = normalize_settlement_mode(doc.settlement);
  if (mode == "installment") {
    if (!terms.installment_plan) return std::nullopt;
    return installments::create_installment_sale(db, document_id, *terms.installment_plan);
  }
  const IssueAmounts a = settlement_amounts(doc, mode);
  if (a.amount <= 0 && a.surplus <= 0) return std::nullopt;
  const std::string method(normalize_payment_method(s.payment_method ? *s.payment_method : std::string("cash")));
  const bool cheque_involved = method == payment_method::cheque && s.cheque_number.has_value();
  refuse_until_engines_exist(a, cheque_involved);

  payments::NewDocumentPayment p;
  p.document_id = document_id;
  p.payment_date = text::trimmed(doc.date);
  p.payment_amount = a.amount;
  p.payment_method = method;
  p.account_id = s.account_id;
  p.cheque_number = s.cheque_number;
  p.cheque_date = s.cheque_date;
  p.description = mode == "full" ? payments::texts::kFullAtIssue : payments::texts::kInitialAtIssue;
  payments::insert_document_payment(db, p);
  return std::nullopt;
}

std::optional<std::int64_t> reprice_installment_sale(db::Connection& db, std::int64_t document_id,
                                                     std::int64_t payable_amount) {
  return installments::reprice_installment_sale(db, document_id, payable_amount);
}

void refresh_installment_sale(db::Connection& db, std::int64_t sale_id) {
  installments::refresh_installment_sale_totals(db, sale_id);
  installments::refresh_installment_overdue_flags(db);
}

}  // namespace orv::documents
