/*
 * Translates a cheque's money part into a manual payment input and passes it to the contact-money
 * operations, which do all the settling. Each result is unwrapped with take(), so a refusal leaves
 * here as a thrown Failure and the caller's transaction decides what is kept.
 */
#include "commands/money/cheque_engine.h"

#include "commands/ledger/payment_method.h"
#include "commands/money/contact_money.h"

namespace orv::cheques::engine {

namespace {

// Fields not set here keep the defaults of ManualPaymentInput, so no money account is named.
contact_money::ManualPaymentInput money_part(const ChequeMoney& m) {
  contact_money::ManualPaymentInput in;
  in.payment_date = m.payment_date;
  in.payment_amount = m.payment_amount;
  in.payment_method = std::string(payment_method::cheque);
  in.bank_name = m.bank_name;
  in.account_number = m.account_number;
  in.cheque_number = m.cheque_number;
  in.cheque_date = m.cheque_date;
  in.description = m.description;
  return in;
}

}  // namespace

BookingOutcome apply_receipt(db::Connection& db, std::int64_t contact_id, const ChequeMoney& money,
                             const BookingSettlement& settlement) {
  auto in = money_part(money);
  // The chosen flag alone picks the path: when set, first_document_id is ignored, even if the
  // allocations are empty; otherwise the allocations are ignored.
  auto r = settlement.chosen
               ? contact_money::apply_contact_receipt_to_invoices(db, contact_id, in, settlement.allocations).take()
               : contact_money::apply_contact_receipt(db, contact_id, in, settlement.first_document_id).take();
  BookingOutcome out;
  // Read before the move below, which may leave r emptied.
  out.manual_payment_id = r.manual_payment_id;
  out.receipt_result = std::move(r);
  return out;
}

std::int64_t apply_payment_out(db::Connection& db, std::int64_t contact_id, const ChequeMoney& money,
                               const BookingSettlement& settlement) {
  auto in = money_part(money);
  auto ids =
      settlement.chosen
          ? contact_money::apply_contact_payment_out_to_invoices(db, contact_id, in, settlement.allocations).take()
          : contact_money::apply_contact_payment_out(db, contact_id, in, settlement.first_document_id).take();
  return ids.first;
}

void cancel_manual_payment(db::Connection& db, std::int64_t manual_payment_id, bool hard_delete) {
  // Without take() a refused cancellation would go unnoticed.
  contact_money::cancel_manual_payment(db, manual_payment_id, hard_delete).take();
}

}  // namespace orv::cheques::engine
