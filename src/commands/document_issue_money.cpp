#include "commands/document_issue_money.h"

#include <algorithm>

namespace orv::documents {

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

std::optional<std::int64_t> record_settlement_at_issue(db::Connection&, std::int64_t, const DocumentInput& doc,
                                                       std::string_view invoice_kind,
                                                       const DocumentSettlementTerms& terms) {
  if (invoice_kind == "proforma" || !doc.settlement) return std::nullopt;
  const std::string mode = normalize_settlement_mode(doc.settlement);
  if (mode == "installment") {
    if (terms.installment_plan) fail(texts::kMoneyAtIssueMissing);
    return std::nullopt;
  }
  IssueAmounts a = settlement_amounts(doc, mode);
  if (a.amount <= 0 && a.surplus <= 0) return std::nullopt;
  fail(texts::kMoneyAtIssueMissing);
}

std::optional<std::int64_t> reprice_installment_sale(db::Connection& db, std::int64_t document_id,
                                                     std::int64_t) {
  if (!db.exists("SELECT 1 FROM installment_sales WHERE document_id = ?1", document_id)) return std::nullopt;
  fail(texts::kInstallmentEditMissing);
}

void refresh_installment_sale_after_commit(db::Connection&, std::int64_t) {
  // Reached only with a sale id, which the functions above never answer yet.
  fail(texts::kInstallmentEditMissing);
}

}  // namespace orv::documents
