#pragma once
// The contact-money operations a cheque's booking runs: recording a manual
// receipt or payment out for the cheque and applying it to the contact's
// invoices and debts, and cancelling that payment again. They are the
// contact-money engine's own operations (contact_money.h), called with the
// money part a cheque stands for; only the translation lives here.
//
// Each runs on the caller's connection inside its transaction and throws
// orv::Failure with its text on a refusal. They write no cheque: the cheque
// writers call them, never the other way round, so a cheque is booked once.
#include <cstdint>
#include <optional>
#include <string>

#include "commands/money/cheques.h"
#include "db/connection.h"

namespace orv::cheques::engine {

// The manual payment recorded for a cheque: method "cheque", no money account
// (a cheque moves money only when it is cashed).
struct ChequeMoney {
  std::string payment_date;  // the cheque's issue date
  std::int64_t payment_amount = 0;
  std::string bank_name;
  std::optional<std::string> account_number;
  std::string cheque_number;
  std::string cheque_date;  // the cheque's due date
  std::optional<std::string> description;
};

// A receipt from the contact (received cheque), applied oldest first with
// `first_document_id` ahead, or to exactly the chosen invoices.
BookingOutcome apply_receipt(db::Connection& db, std::int64_t contact_id, const ChequeMoney& money,
                             const BookingSettlement& settlement);
// A payment out to the contact (issued cheque); answers the payment's id, never
// the id of the auto-credit row that may hold its unapplied rest.
std::int64_t apply_payment_out(db::Connection& db, std::int64_t contact_id, const ChequeMoney& money,
                               const BookingSettlement& settlement);
// Undoes everything the manual payment settled; deletes it (hard) or marks it
// "cancelled". Looks at no cheque.
void cancel_manual_payment(db::Connection& db, std::int64_t manual_payment_id, bool hard_delete);

}  // namespace orv::cheques::engine
