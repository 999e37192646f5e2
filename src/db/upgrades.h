#pragma once
// Bringing a file written by an older version up to the current shape: the
// add-column statements, the back-fills of new columns from older data, the
// rebuild of the first versions' documents table and the move of the contact
// tags from a JSON text into their own tables.
#include <span>
#include <string_view>

#include "db/connection.h"

namespace orv::db::upgrade {

// One group of add-column statements, run in order. Each text is a complete
// "ALTER TABLE t ADD COLUMN c definition".
using Group = std::span<const std::string_view>;

extern const Group kGroupA, kGroupB, kGroupC, kGroupD, kGroupE, kGroupF, kGroupG, kGroupH, kGroupI, kGroupJ;
extern const std::string_view kNotificationsRemoteId;
// Run before the schema exists, failure ignored: the main batch indexes these
// columns, which tables of the first versions lack.
extern const std::string_view kEarlyContactsType;
extern const std::string_view kEarlyDocumentsInvoiceNumber;

// Runs one add-column statement; an existing column counts as success. Any
// other failure throws.
void add_column_if_missing(Connection& c, std::string_view alter);
void add_columns(Connection& c, Group g);

// Back-fills, each one statement; the opening ignores their failures.
extern const Group kBackfillPaymentType;     // after group A
extern const Group kBackfillContacts;        // after group B
extern const Group kBackfillDocumentsEarly;  // before the rebuild
extern const Group kBackfillDocumentsLate;   // after group C
extern const Group kBackfillPaymentTotals;   // after the cheque tables
extern const Group kBackfillLayerSalePrice;  // after group H

// Settles the paid and remaining amounts of open documents from their
// completed payments (kBackfillPaymentTotals), of every document or only of
// those marked in payment_totals_pending, then clears the marks. Failures
// are ignored like the other back-fills'.
void settle_payment_totals(Connection& c, bool marked_only);

// Adds documents.document_type to a table that lacks it, taking each row's
// kind from its type (the column's default would call every old purchase
// and return a sale). Throws on failure.
void add_document_type_from_type(Connection& c);

// Rebuilds a documents table whose type is still limited to 'in' and 'out'
// (and never mentions 'sale'); any other table is left alone. Throws on failure.
void rebuild_legacy_documents_table(Connection& c);

// Creates the tag tables and gives every contact that has none yet the tags
// of its JSON text (at most six, in order), of every contact or only of those
// marked in contact_tags_pending; then clears the marks. Each text is taken
// into account once (contact_tags_moved): a contact whose tags were removed
// after its text was moved keeps none. Throws on failure.
void migrate_contact_tags(Connection& c, bool marked_only = false);

}  // namespace orv::db::upgrade
