#pragma once
// The money figures of every contact with activity, for the contact list and
// the full data export: documents and sales, what is unpaid of them, manual
// receipts and payments, open installment debt, cheque use, and the net
// balance of the contact's statement.
#include <cstdint>
#include <map>
#include <string_view>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

struct ContactSummary {
  std::int64_t document_count = 0;
  std::int64_t purchase_total = 0;
  std::int64_t debt_total = 0;
  std::int64_t manual_receipt_total = 0;
  std::int64_t manual_payment_total = 0;
  std::int64_t installment_debt_total = 0;
  std::int64_t net_balance = 0;
  bool has_cheque = false;
};

// By contact id; written as an object whose member names are the ids.
using ContactSummaries = std::map<std::int64_t, ContactSummary>;

}  // namespace orv

ORV_RECORD(orv::ContactSummary, "ContactSummary", field("document_count", &orv::ContactSummary::document_count),
           field("purchase_total", &orv::ContactSummary::purchase_total),
           field("debt_total", &orv::ContactSummary::debt_total),
           field("manual_receipt_total", &orv::ContactSummary::manual_receipt_total),
           field("manual_payment_total", &orv::ContactSummary::manual_payment_total),
           field("installment_debt_total", &orv::ContactSummary::installment_debt_total),
           field("net_balance", &orv::ContactSummary::net_balance),
           field("has_cheque", &orv::ContactSummary::has_cheque));

namespace orv::contact_summaries {

// Every figure but the net balance, from five grouped queries. A row that
// cannot be read is left out; a query that cannot be prepared throws its text.
ContactSummaries compute_contact_summaries(db::Connection& db);

// Sets each summary's net balance from the contact's statement (counted for
// all contacts at once), writing nothing. Nothing happens for an empty map.
void fill_contact_net_balances(db::Connection& db, ContactSummaries& summaries);

// Every sum checked where it is added; one past the 64-bit range fails the
// reply with this text (the contacts themselves still list).
Result<ContactSummaries> get_contact_summaries(db::Connection& db);

namespace texts {
inline constexpr std::string_view too_large =
    "مبالغ خلاصه حساب طرف‌های حساب از بیشترین مقدار قابل نمایش بیشتر است";
}  // namespace texts

}  // namespace orv::contact_summaries
