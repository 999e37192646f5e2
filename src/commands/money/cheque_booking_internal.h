#pragma once
// The steps of a cheque's booking that the cheque writers share: reading what
// booking needs of one cheque, booking and unbooking it, and keeping the
// booking in line with an edit or a status change. They run on the caller's
// connection inside its transaction and throw orv::Failure with their text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/money/cheques.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::cheques {

// The kind's own table and the manual payment type of its booking. Only these
// fixed names ever reach SQL text.
std::string_view table_of(Kind kind);
std::string_view payment_type_of(Kind kind);

// Present only for a cheque with a counterparty.
struct BookingDetails {
  std::int64_t contact_id = 0;
  std::int64_t amount = 0;
  std::string issue_date, due_date, cheque_number, bank_name;
  std::optional<std::string> account_number, description;
};
struct BookingRow {
  std::string status;
  std::optional<BookingDetails> details;
  std::optional<std::int64_t> manual_payment_id;
  std::optional<std::int64_t> document_id;
};
// Every failure reads as "چک یافت نشد".
BookingRow load_cheque_booking_row(db::Connection& db, Kind kind, std::int64_t id);

struct BookingBasis {
  bool has_counterparty = false;
  std::int64_t contact_id = 0;
  std::string status;
  std::int64_t amount = 0;
};
BookingBasis cheque_booking_state(db::Connection& db, Kind kind, std::int64_t id);

struct LinkedPayment {
  std::int64_t id = 0;
  std::string status;
};
// A missing row is no link.
std::optional<LinkedPayment> read_linked_manual_payment(db::Connection& db, std::optional<std::int64_t> id);

bool is_open_cheque_status(Kind kind, std::string_view status);
bool is_void_status(std::string_view status);

// None: the cheque has no counterparty and nothing was written.
std::optional<BookingOutcome> book_cheque_payment(db::Connection& db, Kind kind, std::int64_t id,
                                                  const BookingSettlement& settlement);
bool unbook_cheque(db::Connection& db, Kind kind, std::int64_t id);
void write_cheque_payment_link(db::Connection& db, Kind kind, std::int64_t id, std::int64_t manual_payment_id);
bool cancel_cheque_manual_payment(db::Connection& db, Kind kind, std::int64_t id, bool hard);
void clear_cheque_manual_payment_link(db::Connection& db, Kind kind, std::int64_t id);
bool remove_legacy_cheque_payment(db::Connection& db, Kind kind, std::int64_t id);
void copy_cheque_details_to_manual_payment(db::Connection& db, Kind kind, std::int64_t id);
void record_cheque_invoice_payment(db::Connection& db, Kind kind, std::int64_t id);

// Books the cheque onto an existing manual payment M of its counterparty
// instead of recording a new one: M keeps its amount and everything it
// settled, and only its cheque fields follow the cheque. Refused, before
// anything is written, for a cheque already booked or without counterparty,
// and for an M that is missing, of another contact or type, cancelled, of
// another amount, or already named by a cheque. A cancelled booking or a
// direct invoice payment the cheque had is removed first.
void attach_cheque_to_manual_payment(db::Connection& db, Kind kind, std::int64_t id, std::int64_t manual_payment_id);
// How many cheques, of both kinds, name the manual payment.
std::int64_t count_cheques_by_manual_payment(db::Connection& db, std::int64_t manual_payment_id);

// What an edit asks of the booking; `settlement` none keeps it as it is.
struct EditRequest {
  std::optional<std::int64_t> link_manual_payment_id;
  std::optional<BookingSettlement> settlement;
};
void rebook_cheque_after_edit(db::Connection& db, Kind kind, std::int64_t id, const BookingBasis& old,
                              const EditRequest& request);
bool same_invoice_allocations(const BookingSettlement& requested, const std::vector<InvoiceAllocation>& current);
bool sync_cheque_booking_on_status(db::Connection& db, Kind kind, std::int64_t id, std::string_view old_status,
                                   std::string_view new_status);

std::vector<OpenInvoice> list_contact_open_invoices(db::Connection& db, std::int64_t contact_id, Kind kind);
std::vector<LinkableManualPayment> list_linkable_manual_payments(db::Connection& db, Kind kind, std::int64_t id);

}  // namespace orv::cheques

// The booking rows are read by column name (load_cheque_booking_row); the
// details are a record of their own, read only when there is a counterparty.
ORV_RECORD(orv::cheques::BookingDetails, "BookingDetails",
           field("contact_id", &orv::cheques::BookingDetails::contact_id),
           field("amount", &orv::cheques::BookingDetails::amount),
           field("issue_date", &orv::cheques::BookingDetails::issue_date),
           field("due_date", &orv::cheques::BookingDetails::due_date),
           field("cheque_number", &orv::cheques::BookingDetails::cheque_number),
           field("bank_name", &orv::cheques::BookingDetails::bank_name),
           field("account_number", &orv::cheques::BookingDetails::account_number),
           field("description", &orv::cheques::BookingDetails::description));
ORV_RECORD(orv::cheques::BookingRow, "BookingRow", field("status", &orv::cheques::BookingRow::status),
           field("manual_payment_id", &orv::cheques::BookingRow::manual_payment_id),
           field("document_id", &orv::cheques::BookingRow::document_id));
