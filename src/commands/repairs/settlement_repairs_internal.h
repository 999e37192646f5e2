#pragma once
// Settlements that older versions left unrecorded, made good once per
// database by the opening's repair steps: credit of receipts (and surpluses
// of payments to a contact) never applied to return invoices, and invoice
// payments written for a receipt or payment without naming it.
//
// Both run inside the repair step's transaction on the caller's connection;
// they open, commit and roll back nothing, and any failure comes back as its
// text for the step to undo everything. Run again over their own output they
// apply nothing twice: an application lowers both the credit and the invoice,
// and a linked receipt has nothing untraced left.
#include <cstdint>
#include <string_view>
#include <vector>

#include "commands/money/contact_money.h"
#include "core/result.h"
#include "db/connection.h"

namespace orv::contact_money {

// The contact's open invoices of one type (COALESCE(document_type, type)),
// of kind invoice (NULL counts as invoice), not sold on installments, created
// no later than `latest` (text comparison); by date, then id. Unreadable rows
// are skipped; a failing step ends the list with what was read.
std::vector<OpenInvoice> list_open_return_invoices(db::Connection& db, std::int64_t contact_id, std::string_view type,
                                                   std::string_view latest);

// Receipt credit onto the contact's purchase returns, untouched payment
// surpluses onto its sale returns, oldest credit first; answers the number of
// document payments written.
Result<std::int64_t> settle_credits_on_returns(db::Connection& db);

// A receipt or payment, alone at its creation time, whose untraced amount the
// contact's unlinked manual invoice payments of that same second match
// exactly, is linked to them; answers the number of receipts or payments linked.
Result<std::int64_t> link_legacy_invoice_allocations(db::Connection& db);

}  // namespace orv::contact_money
