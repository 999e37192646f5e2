// The money a document agrees when it is issued, recorded through the payment,
// cheque, contact-money and installment engines: a payment or cheque given
// with the new document, a surplus handed to the contact's receipt or payment,
// an installment sale made from its plan, and the re-planning of that sale
// when the document's amount is edited.
#include "commands/documents/document_issue_money_internal.h"

#include <algorithm>

#include "commands/documents/installments.h"
#include "commands/inventory/stock.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/cheques.h"
#include "commands/money/contact_money.h"
#include "core/trim.h"

namespace orv::documents {

namespace {

// Money comes in for a sale and a purchase return (the contact pays), and goes
// out for every other type.
bool money_comes_in(std::string_view type) { return type == "sale" || type == "return_purchase"; }

struct IssueMoneyContext {
  std::int64_t document_id = 0;
  std::int64_t contact_id = 0;
  std::string type;    // normalised
  std::string date;    // the document's date, trimmed
  std::string method;  // canonical
  std::string label;   // full or initial payment at issue
};

// The cheque given with the document, stored and booked by the cheque writers:
// with a counterparty they record it as the contact's receipt or payment out
// (method cheque, no money moved until it is cashed) applied as `settlement`
// says. The cheque is dated by the document; without a cheque date it falls
// due on the document's date.
void record_cheque_at_issue(db::Connection& db, const IssueMoneyContext& c, const DocumentSettlementInput& s,
                            std::int64_t amount, const cheques::BookingSettlement& settlement) {
  const std::string party =
      db.one_text("SELECT name FROM contacts WHERE id = ?1", c.contact_id).value_or(std::string());
  const std::optional<std::string> number =
      db.one_text("SELECT invoice_number FROM documents WHERE id = ?1", c.document_id);
  const std::string due = s.cheque_date ? *s.cheque_date : c.date;
  if (money_comes_in(c.type)) {
    cheques::ChequeReceivedInput in;
    in.cheque_number = s.cheque_number.value_or(std::string());
    in.bank_name = s.cheque_bank.value_or(std::string());
    in.branch_name = s.cheque_branch;
    in.account_number = s.cheque_account;
    in.account_holder = s.cheque_account_holder;
    in.amount = amount;
    in.issue_date = c.date;
    in.due_date = due;
    in.contact_id = c.contact_id;
    in.contact_name = party;
    in.document_id = c.document_id;
    in.document_number = number;
    in.document_type = c.type;
    in.description = c.label;
    cheques::insert_cheque_received(db, in, settlement);
  } else {
    cheques::ChequeIssuedInput in;
    in.cheque_number = s.cheque_number.value_or(std::string());
    in.bank_name = s.cheque_bank.value_or(std::string());
    in.branch_name = s.cheque_branch;
    in.account_number = s.cheque_account;
    in.amount = amount;
    in.issue_date = c.date;
    in.due_date = due;
    in.contact_id = c.contact_id;
    in.payee_name = party;
    in.document_id = c.document_id;
    in.document_number = number;
    in.document_type = c.type;
    in.description = c.label;
    cheques::insert_cheque_issued(db, in, settlement);
  }
}

// The whole amount paid, beyond what the document owes, as the contact's
// receipt or payment out: it pays this document first, then the contact's
// other open items oldest first, and the rest stays as the contact's credit
// (or, for money paid out, as what the contact owes back).
void record_contact_money_at_issue(db::Connection& db, const IssueMoneyContext& c, const DocumentSettlementInput& s,
                                   std::int64_t whole) {
  contact_money::ManualPaymentInput in;
  in.payment_date = c.date;
  in.payment_amount = whole;
  in.payment_method = c.method;
  in.bank_name = s.cheque_bank;
  in.account_number = s.cheque_account;
  in.cheque_number = s.cheque_number;
  in.cheque_date = s.cheque_date;
  in.description = c.label;
  in.account_id = s.account_id;
  // The account is stored on the contact's payment before its money is
  // booked: an unknown one is answered in words, not by the foreign key.
  if (s.account_id) ledger::ensure_active_account(db, *s.account_id).take();
  if (money_comes_in(c.type))
    contact_money::apply_contact_receipt(db, c.contact_id, in, c.document_id).take();
  else
    contact_money::apply_contact_payment_out(db, c.contact_id, in, c.document_id).take();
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
  // A cheque number that is present counts, even when it is empty.
  const bool cheque_involved = method == payment_method::cheque && s.cheque_number.has_value();
  IssueMoneyContext c{document_id,
                      doc.contact_id.value_or(0),
                      stock::normalize_document_type(doc.document_type),
                      text::trimmed(doc.date),
                      method,
                      std::string(mode == "full" ? payment_settlement::texts::full_at_issue
                                                 : payment_settlement::texts::initial_at_issue)};

  if (a.surplus > 0 && doc.contact_id) {
    const std::int64_t whole = a.amount + a.surplus;
    if (cheque_involved) {
      // The cheque's booking is the contact's receipt or payment out.
      cheques::BookingSettlement first;
      first.first_document_id = document_id;
      record_cheque_at_issue(db, c, s, whole, first);
    } else {
      record_contact_money_at_issue(db, c, s, whole);
    }
    return std::nullopt;
  }

  if (cheque_involved) {
    // The cheque pays exactly this document: booked onto it alone, so that
    // the contact's other open items do not take any of it. Its booking is
    // the document's payment; bouncing the cheque takes it back.
    cheques::BookingSettlement only_this;
    only_this.chosen = true;
    only_this.allocations = {{document_id, a.amount}};
    record_cheque_at_issue(db, c, s, a.amount, only_this);
    return std::nullopt;
  }

  payment_settlement::NewDocumentPayment p;
  p.document_id = document_id;
  p.payment_date = c.date;
  p.payment_amount = a.amount;
  p.payment_method = method;
  p.account_id = s.account_id;
  p.cheque_number = s.cheque_number;
  p.cheque_date = s.cheque_date;
  p.description = c.label;
  payment_settlement::insert_document_payment(db, p);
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
