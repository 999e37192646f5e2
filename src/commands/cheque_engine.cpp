/*
 * Refuses each contact-money operation by throwing through fail without using the connection, so
 * nothing is written here; linking a cheque to an existing payment has its own text, the others
 * share one.
 */
#include "commands/cheque_engine.h"

namespace orv::cheques::engine {

BookingOutcome apply_receipt(db::Connection&, std::int64_t, const ChequeMoney&, const BookingSettlement&) {
  fail(std::string(kEngineMissing));
}

std::int64_t apply_payment_out(db::Connection&, std::int64_t, const ChequeMoney&, const BookingSettlement&) {
  fail(std::string(kEngineMissing));
}

void cancel_manual_payment(db::Connection&, std::int64_t, bool) { fail(std::string(kEngineMissing)); }

void attach_cheque_to_manual_payment(db::Connection&, Kind, std::int64_t, std::int64_t) {
  fail(std::string(kLinkMissing));
}

}  // namespace orv::cheques::engine
