#pragma once
// The contact-money operations a cheque's booking runs: recording a manual
// receipt or payment out for the cheque and applying it to the contact's
// invoices and debts, and cancelling that payment again. They belong to the
// contact-money engine; until it is joined here, each of them refuses with
// kEngineMissing, so that a cheque with a counterparty (or a transfer payment
// to a contact) is refused whole and leaves nothing behind.
//
// Each runs on the caller's connection inside its transaction and throws
// orv::Failure with its text on a refusal.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/cheques.h"
#include "db/connection.h"

namespace orv::cheques::engine {

inline constexpr std::string_view kEngineMissing =
    "ثبت یا لغو دریافت و پرداخت دستی چک در این نسخه هنوز ممکن نیست";

// The manual payment recorded for a cheque: method "cheque", no money account.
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
// A payment out to the contact (issued cheque); answers the payment's id.
std::int64_t apply_payment_out(db::Connection& db, std::int64_t contact_id, const ChequeMoney& money,
                               const BookingSettlement& settlement);
// Books the cheque onto an existing manual payment of its counterparty instead
// of recording a new one (an edit that names link_manual_payment_id).
inline constexpr std::string_view kLinkMissing = "اتصال چک به دریافت/پرداخت موجود در این نسخه هنوز ممکن نیست";
void attach_cheque_to_manual_payment(db::Connection& db, Kind kind, std::int64_t cheque_id,
                                     std::int64_t manual_payment_id);
// Undoes everything the manual payment settled; deletes it (hard) or marks it
// "cancelled".
void cancel_manual_payment(db::Connection& db, std::int64_t manual_payment_id, bool hard_delete);

}  // namespace orv::cheques::engine
