/*
 * Keeps received and issued cheques together with the payments, settlements and account ledger
 * rows that follow from them. The writers in the middle do the work and report failure by
 * throwing; they open no transaction themselves, so a caller must hold one, as the command bodies
 * below do through in_tx. A new cheque is checked, stored and then booked, while an edit or a
 * status change first reads the stored state, because the old values decide what has to be taken
 * back or moved. Listings and statistics only read, and share the column lists defined at the top.
 */
#include "commands/money/cheques.h"

#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/cheque_booking_internal.h"
#include "commands/money/cheque_engine.h"
#include "commands/money/cheque_sum_texts.h"
#include "core/clock.h"
#include "core/trim.h"
#include "db/checked_sum.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::cheques {

namespace t = db::typed;

namespace {

// The columns of the two records, in their order; a NULL document type reads
// as the kind's own default.
constexpr std::string_view kIssuedSelect =
    "SELECT id, cheque_number, bank_name, branch_name, branch_code, account_number, account_holder, amount, "
    "issue_date, due_date, contact_id, payee_name, payee_phone, payee_national_id, document_id, document_number, "
    "COALESCE(document_type, 'purchase') AS document_type, description, internal_notes, status, cashed_date, "
    "cashed_bank, cashed_reference, sayadi_number, serial_number, cheque_book_id, status_note, created_at, "
    "updated_at FROM cheques_issued";
// Both column lists end at the table name, so that a caller can append its own WHERE and ORDER BY.
// Columns are read into the record under these names, so an added field needs its column here too.
constexpr std::string_view kReceivedSelect =
    "SELECT id, cheque_number, bank_name, branch_name, account_number, account_holder, amount, issue_date, "
    "due_date, contact_id, contact_name, contact_phone, document_id, document_number, "
    "COALESCE(document_type, 'sale') AS document_type, description, internal_notes, status, cashed_date, "
    "cashed_bank, cashed_reference, sayadi_number, serial_number, branch_code, status_note, transferred_to, "
    "transferred_date, transferred_to_contact_id, transferred_document_id, created_at, updated_at "
    "FROM cheques_received";

// Throws, so code after a call is not reached. Inside the try blocks below, the Failure it raises
// is caught and raised again with the same text.
[[noreturn]] void not_found() { fail(std::string(texts::not_found)); }

std::string with(std::string_view head, std::string_view tail) {
  std::string s(head);
  s += tail;
  return s;
}

// The references a cheque row holds are checked before it is written, so that
// an unknown contact or document is answered in words rather than by the
// database's foreign-key message.
void check_contact(db::Connection& db, const std::optional<std::int64_t>& id) {
  // An absent id passes, since a cheque may be stored without a contact; only an id that is given
  // must exist.
  if (id && !db.exists("SELECT 1 FROM contacts WHERE id = ?1", *id)) fail(std::string(texts::person_not_found));
}
// Works like check_contact: no document is accepted, an unknown one is refused.
void check_document(db::Connection& db, const std::optional<std::int64_t>& id) {
  if (id && !db.exists("SELECT 1 FROM documents WHERE id = ?1", *id))
    fail(std::string(ledger::texts::document_not_found));
}

// Reduces the mode to "manual", "auto" or nothing. " auto " is accepted after trimming, but
// "Manual" counts as no mode, since the comparison is exact. The returned view points into the
// caller's string, which must outlive it.
std::optional<std::string_view> mode_of(const std::optional<std::string>& mode) {
  if (!mode) return std::nullopt;
  std::string_view m = text::trim(*mode);
  if (m == "manual" || m == "auto") return m;
  return std::nullopt;
}

// The settlement a new cheque's record asks for.
BookingSettlement new_settlement(const std::optional<std::string>& mode,
                                 const std::optional<std::vector<InvoiceAllocation>>& allocations,
                                 std::optional<std::int64_t> document_id) {
  // Has three outcomes. "manual" marks the settlement as chosen and keeps the positive
  // allocations, even if that leaves an empty list; "auto" leaves the default settlement and
  // ignores the document; without a mode, the cheque's own document is put first.
  BookingSettlement s;
  auto m = mode_of(mode);
  if (m == "manual") {
    s.chosen = true;
    s.allocations = positive_invoice_allocations(allocations.value_or(std::vector<InvoiceAllocation>{}));
  } else if (!m) {
    s.first_document_id = document_id;
  }
  return s;
}

// An edit asks for a settlement only by its mode, or by naming a document the
// cheque does not hold yet.
std::optional<BookingSettlement> edit_settlement(const std::optional<std::string>& mode,
                                                 const std::optional<std::vector<InvoiceAllocation>>& allocations,
                                                 std::optional<std::int64_t> document_id,
                                                 std::optional<std::int64_t> stored_document_id) {
  // A valid mode wins over the document, which is therefore not passed on. Otherwise, with
  // document 7 stored, sending 7 again or sending none asks for nothing, while sending 9 puts 9
  // first. Clearing the document in the form is thus not a request to settle anew.
  if (mode_of(mode)) return new_settlement(mode, allocations, std::nullopt);
  if (document_id && stored_document_id != document_id) {
    BookingSettlement s;
    s.first_document_id = document_id;
    return s;
  }
  return std::nullopt;
}

// Tries the cheque's payment booking first. Only when that comes back empty is the cheque recorded
// as a direct invoice payment, so that one cheque is not counted in both ways. The outcome carries
// the new id and the booking, if there is one.
InsertOutcome book_new(db::Connection& db, Kind kind, std::int64_t id, const BookingSettlement& settlement) {
  InsertOutcome out{id, book_cheque_payment(db, kind, id, settlement)};
  if (!out.booking) record_cheque_invoice_payment(db, kind, id);
  return out;
}

// What an edit needs from the row before overwriting it: the status decides whether it may go on,
// the document whether the settlement changes.
struct StatusDocument {
  std::string status;
  std::optional<std::int64_t> document_id;
};
// Reads the stored status and document by id. A Failure raised while preparing or reading is also
// answered as not found, so callers see a single error text from here.
StatusDocument query_status_document_row(db::Connection& db, Kind kind, std::int64_t id) {
  try {
    auto s = db.prepare(with(with("SELECT status, document_id FROM ", table_of(kind)), " WHERE id=?1"));
    s.bind(1, id);
    if (!s.step()) not_found();
    StatusDocument r;
    r.status = t::text(s, 0);
    r.document_id = t::opt_i64(s, 1);
    return r;
  } catch (const Failure&) {
    not_found();
  }
}

// A cashed or cancelled cheque is closed to edits; other statuses, such as bounced, pass. To edit
// a cashed cheque, its status has to be changed first, which also takes its cashing entry back.
void check_editable(std::string_view st) {
  if (st == status::cashed || st == status::cancelled) fail(std::string(texts::not_editable));
}

// Money from a received cheque enters an account, money for an issued one leaves it. The same
// direction is used to add, move and remove ledger rows, so the three find each other's entries.
std::string_view direction_of(Kind kind) { return kind == Kind::received ? ledger::in : ledger::out; }

// Both kinds use the same source type, and their ids come from separate tables. Received cheque 5
// and issued cheque 5 can both exist, so the direction is what keeps the removal from reaching the
// other kind's entry.
void remove_cashing_entries(db::Connection& db, Kind kind, std::int64_t id) {
  ledger::remove_account_ledger_entries(db, ledger::source::cheque_cashed, id, direction_of(kind)).take();
}

// The one "cheque_cashed" row of a cheque follows its entering and leaving
// "cashed"; a cheque that stays cashed keeps the row it has, moved onto the
// account the cheque now names, so the account holds the money it says.
void sync_cheque_cashing_entry(db::Connection& db, Kind kind, std::int64_t id, std::string_view old_status,
                               std::string_view new_status, std::int64_t amount, std::optional<std::int64_t> account,
                               const UpdateChequeStatusInput& in) {
  // Cashed to cashed only moves the existing row; adding one here would count the money twice. Its
  // date and amount are left as they were.
  if (new_status == status::cashed && old_status == status::cashed) {
    if (account)
      ledger::move_account_ledger_entries(db, ledger::source::cheque_cashed, id, direction_of(kind), *account).take();
  } else if (new_status == status::cashed) {
    // A missing or blank cashing date falls back to today, since the ledger row needs a date. A
    // date that is given is used as sent, without trimming.
    std::string date = in.cashed_date && !text::trim(*in.cashed_date).empty() ? *in.cashed_date : clock::today();
    // Both callers here have already resolved the account when the new status is cashed, so the
    // second lookup serves only a call made without one.
    std::int64_t cashed_into = account ? *account : ledger::resolve_account_id(db, in.cashed_account_id).take();
    ledger::add_account_ledger_entry(
        db, {.account_id = cashed_into,
             .entry_date = date,
             .amount = amount,
             .direction = direction_of(kind),
             .source_type = ledger::source::cheque_cashed,
             .source_id = id,
             .counterparty_account_id = std::nullopt,
             .description = std::string(kind == Kind::received ? ledger::texts::received_cheque_cashed
                                                               : ledger::texts::issued_cheque_cashed)})
        .take();
  } else if (old_status == status::cashed && new_status != status::cashed) {
    remove_cashing_entries(db, kind, id);
  }
}

// Gives an account only for the status cashed. For another status the result is empty, so the
// UPDATE that follows writes NULL and the cheque no longer names an account it was once cashed
// into.
std::optional<std::int64_t> cashing_account(db::Connection& db, const UpdateChequeStatusInput& in) {
  if (in.status != status::cashed) return std::nullopt;
  return ledger::resolve_account_id(db, in.cashed_account_id).take();
}

// Takes back the payment a received cheque's transfer recorded, and the link.
void undo_cheque_transfer_payment(db::Connection& db, std::int64_t id) {
  // The link has two parts: the payment's id and the kind that tells which sort of payment the id
  // belongs to. The document is read as well, because it must be settled again once its payment is
  // gone.
  std::optional<std::int64_t> payment, document;
  std::optional<std::string> kind;
  try {
    auto s = db.prepare(
        "SELECT transferred_payment_id, transferred_payment_kind, transferred_document_id "
        "FROM cheques_received WHERE id=?1");
    s.bind(1, id);
    if (!s.step()) not_found();
    payment = t::opt_i64(s, 0);
    kind = t::opt_text(s, 1);
    document = t::opt_i64(s, 2);
  } catch (const Failure&) {
    not_found();
  }
  // Without a recorded payment there is nothing to take back. This is the usual case, as callers
  // run this for cheques that were never transferred too.
  if (!payment) return;
  if (kind == "manual") {
    engine::cancel_manual_payment(db, *payment, true);
  } else if (kind == "document" && document) {
    // The ledger rows are found by the payment's id and go first, then the payment itself. The
    // document is settled last, so that its remaining payments are weighed without the deleted
    // one.
    ledger::remove_account_ledger_entries(db, ledger::source::document_payment, *payment).take();
    db.run("DELETE FROM document_payments WHERE id=?1", *payment);
    payment_settlement::settle_document_payments(db, *document);
  }
  // Clearing the link makes a second call do nothing, so the same payment cannot be taken back
  // twice.
  db.run("UPDATE cheques_received SET transferred_payment_id=NULL, transferred_payment_kind=NULL WHERE id=?1", id);
}

}  // namespace

// Tells whether a payment carries a cheque worth recording: the method must be a cheque method,
// details must be present, and the number must not be blank. A number of only spaces counts as
// none.
bool cheque_part_counts(std::string_view payment_method, const std::optional<ChequeDetailsInput>& cheque) {
  return is_cheque_payment(payment_method) && cheque && !text::trim(cheque->cheque_number).empty();
}

// Merges the cheque's own details with the payment it belongs to. Number and bank are trimmed, the
// rest is copied as given. Amount, contact, issue date and description come from the payment, so
// the cheque agrees with it.
ChequeReceivedInput received_cheque_from_details(const ChequeDetailsInput& d, const ChequePaymentFields& p) {
  ChequeReceivedInput c;
  c.cheque_number = text::trimmed(d.cheque_number);
  c.bank_name = text::trimmed(d.bank_name);
  c.due_date = d.due_date;
  c.branch_name = d.branch_name;
  c.branch_code = d.branch_code;
  c.account_number = d.account_number;
  c.account_holder = d.account_holder;
  c.sayadi_number = d.sayadi_number;
  c.serial_number = d.serial_number;
  c.internal_notes = d.internal_notes;
  c.contact_id = p.contact_id;
  c.contact_name = p.contact_name;
  c.amount = p.amount;
  c.issue_date = p.payment_date;
  c.description = p.description;
  // Document, allocations and settlement mode are not filled in here. A caller that wants a
  // particular settlement passes it to insert_cheque_received as its own argument.
  return c;
}

// The issued counterpart of received_cheque_from_details: the payment's contact becomes the payee
// and its date the issue date.
ChequeIssuedInput issued_cheque_from_details(const ChequeDetailsInput& d, const ChequePaymentFields& p) {
  ChequeIssuedInput c;
  c.cheque_number = text::trimmed(d.cheque_number);
  c.bank_name = text::trimmed(d.bank_name);
  c.due_date = d.due_date;
  c.branch_name = d.branch_name;
  c.branch_code = d.branch_code;
  c.account_number = d.account_number;
  c.account_holder = d.account_holder;
  c.sayadi_number = d.sayadi_number;
  c.serial_number = d.serial_number;
  c.internal_notes = d.internal_notes;
  c.payee_national_id = d.payee_national_id;
  // When a leaf id is present, insert_cheque_issued fills that existing cheque-book leaf instead
  // of adding a row, and the number and bank copied above are then not written.
  c.unused_cheque_id = d.unused_cheque_id;
  c.cheque_book_id = d.cheque_book_id;
  c.contact_id = p.contact_id;
  c.payee_name = p.contact_name;
  c.amount = p.amount;
  c.issue_date = p.payment_date;
  c.description = p.description;
  return c;
}

// ---- writers -----------------------------------------------------------------

InsertOutcome insert_cheque_received(db::Connection& db, const ChequeReceivedInput& in,
                                     std::optional<BookingSettlement> settlement) {
  // These checks come before the INSERT so that a refusal carries their own wording. The caller
  // must already hold a transaction, since the booking after the INSERT can still fail and the new
  // row must then go too.
  check_contact(db, in.contact_id);
  check_document(db, in.document_id);
  std::int64_t id = db.insert(
      "INSERT INTO cheques_received (cheque_number, bank_name, branch_name, branch_code, account_number, "
      "account_holder, amount, issue_date, due_date, contact_id, contact_name, contact_phone, document_id, "
      "document_number, document_type, description, internal_notes, sayadi_number, serial_number, status) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, 'pending')",
      in.cheque_number, in.bank_name, in.branch_name, in.branch_code, in.account_number, in.account_holder, in.amount,
      in.issue_date, in.due_date, in.contact_id, in.contact_name, in.contact_phone, in.document_id, in.document_number,
      in.document_type.value_or("sale"), in.description, in.internal_notes, in.sayadi_number, in.serial_number);
  // A settlement passed as an argument replaces whatever mode, allocations or document the input
  // asks for; the input decides only when the argument is absent.
  return book_new(db, Kind::received, id,
                  settlement ? *settlement : new_settlement(in.settlement_mode, in.allocations, in.document_id));
}

InsertOutcome insert_cheque_issued(db::Connection& db, const ChequeIssuedInput& in,
                                   std::optional<BookingSettlement> settlement) {
  check_contact(db, in.contact_id);
  check_document(db, in.document_id);
  // Settled once for both ways of storing the cheque, so a filled leaf and a new row get the same
  // default type.
  const std::string type = in.document_type.value_or("purchase");
  std::int64_t id = 0;
  if (in.unused_cheque_id) {
    // The leaf keeps its number, bank, branch, account and book; the guard
    // on "unused" makes it fillable once.
    int changed = db.run(
        "UPDATE cheques_issued SET amount=?1, issue_date=?2, due_date=?3, contact_id=?4, payee_name=?5, "
        "payee_phone=?6, payee_national_id=?7, document_id=?8, document_number=?9, document_type=?10, "
        "description=?11, internal_notes=?12, sayadi_number=?13, serial_number=COALESCE(?14, serial_number), "
        "branch_code=COALESCE(?15, branch_code), account_holder=COALESCE(?16, account_holder), status='issued', "
        "updated_at=CURRENT_TIMESTAMP WHERE id=?17 AND status='unused'",
        in.amount, in.issue_date, in.due_date, in.contact_id, in.payee_name, in.payee_phone, in.payee_national_id,
        in.document_id, in.document_number, type, in.description, in.internal_notes, in.sayadi_number, in.serial_number,
        in.branch_code, in.account_holder, *in.unused_cheque_id);
    // No changed row means that the id is unknown or the leaf is no longer unused. Stopping here
    // keeps an existing cheque from being booked a second time.
    if (changed == 0) fail(std::string(texts::leaf_already_used));
    id = *in.unused_cheque_id;
  } else {
    // Without a leaf id the cheque is a row of its own, issued at once. It may still name a cheque
    // book.
    id = db.insert(
        "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, branch_code, account_number, "
        "account_holder, amount, issue_date, due_date, contact_id, payee_name, payee_phone, payee_national_id, "
        "document_id, document_number, document_type, description, internal_notes, sayadi_number, serial_number, "
        "cheque_book_id, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
        "?17, ?18, ?19, ?20, ?21, 'issued')",
        in.cheque_number, in.bank_name, in.branch_name, in.branch_code, in.account_number, in.account_holder, in.amount,
        in.issue_date, in.due_date, in.contact_id, in.payee_name, in.payee_phone, in.payee_national_id, in.document_id,
        in.document_number, type, in.description, in.internal_notes, in.sayadi_number, in.serial_number,
        in.cheque_book_id);
  }
  // Both paths meet here with the id of the written row, so a filled leaf is booked just like a
  // newly added cheque.
  return book_new(db, Kind::issued, id,
                  settlement ? *settlement : new_settlement(in.settlement_mode, in.allocations, in.document_id));
}

void edit_cheque_received(db::Connection& db, std::int64_t id, const ChequeReceivedInput& in) {
  // The status check runs before anything is written, so an unknown, cashed or cancelled cheque is
  // refused untouched.
  StatusDocument stored = query_status_document_row(db, Kind::received, id);
  check_editable(stored.status);
  // Must be taken before the UPDATE: it is the state the existing booking was made from, and the
  // rebooking below is handed it beside the new row. Read later, it would show the new values and
  // hide the change.
  BookingBasis old = cheque_booking_state(db, Kind::received, id);
  check_contact(db, in.contact_id);
  // Status, document id and document number are not in this list. A newly named document acts only
  // through the settlement request below, which compares it with the stored one.
  db.run(
      "UPDATE cheques_received SET cheque_number=?1, bank_name=?2, branch_name=?3, branch_code=?4, "
      "account_number=?5, account_holder=?6, amount=?7, issue_date=?8, due_date=?9, contact_id=?10, "
      "contact_name=?11, contact_phone=?12, document_type=?13, description=?14, internal_notes=?15, "
      "sayadi_number=?16, serial_number=?17, updated_at=CURRENT_TIMESTAMP WHERE id=?18",
      in.cheque_number, in.bank_name, in.branch_name, in.branch_code, in.account_number, in.account_holder, in.amount,
      in.issue_date, in.due_date, in.contact_id, in.contact_name, in.contact_phone, in.document_type.value_or("sale"),
      in.description, in.internal_notes, in.sayadi_number, in.serial_number, id);
  // The last argument carries two separate wishes: a manual payment to link the cheque to, and a
  // settlement, which is empty when the edit asks for none.
  rebook_cheque_after_edit(db, Kind::received, id, old,
                           {in.link_manual_payment_id,
                            edit_settlement(in.settlement_mode, in.allocations, in.document_id, stored.document_id)});
}

void edit_cheque_issued(db::Connection& db, std::int64_t id, const ChequeIssuedInput& in) {
  // Takes the same steps in the same order as edit_cheque_received, with the payee's fields in
  // place of the contact's.
  StatusDocument stored = query_status_document_row(db, Kind::issued, id);
  check_editable(stored.status);
  BookingBasis old = cheque_booking_state(db, Kind::issued, id);
  check_contact(db, in.contact_id);
  // The cheque book is not rewritten, so a leaf stays in its book, and the input's
  // unused_cheque_id has no effect on an edit. Unlike filling a leaf, serial number, branch code
  // and holder are overwritten here even when absent.
  db.run(
      "UPDATE cheques_issued SET cheque_number=?1, bank_name=?2, branch_name=?3, branch_code=?4, "
      "account_number=?5, account_holder=?6, amount=?7, issue_date=?8, due_date=?9, contact_id=?10, "
      "payee_name=?11, payee_phone=?12, payee_national_id=?13, document_type=?14, description=?15, "
      "internal_notes=?16, sayadi_number=?17, serial_number=?18, updated_at=CURRENT_TIMESTAMP WHERE id=?19",
      in.cheque_number, in.bank_name, in.branch_name, in.branch_code, in.account_number, in.account_holder, in.amount,
      in.issue_date, in.due_date, in.contact_id, in.payee_name, in.payee_phone, in.payee_national_id,
      in.document_type.value_or("purchase"), in.description, in.internal_notes, in.sayadi_number, in.serial_number, id);
  rebook_cheque_after_edit(db, Kind::issued, id, old,
                           {in.link_manual_payment_id,
                            edit_settlement(in.settlement_mode, in.allocations, in.document_id, stored.document_id)});
}

bool remove_cheque_received(db::Connection& db, std::int64_t id) {
  // The transfer goes first because its payment is known only from this row; once the row is
  // deleted, the payment could no longer be found. This step also refuses an unknown id.
  undo_cheque_transfer_payment(db, id);
  // The result reports what the unbooking did, not whether the cheque row was deleted; the cascade
  // command passes it on in its reply.
  bool deleted = unbook_cheque(db, Kind::received, id);
  remove_cashing_entries(db, Kind::received, id);
  db.run("DELETE FROM cheques_received WHERE id=?1", id);
  return deleted;
}

bool remove_cheque_issued(db::Connection& db, std::int64_t id) {
  // Issued cheques have no transfer to take back, so removal begins with the booking. The row
  // itself still goes last, after what refers to its id.
  bool deleted = unbook_cheque(db, Kind::issued, id);
  remove_cashing_entries(db, Kind::issued, id);
  db.run("DELETE FROM cheques_issued WHERE id=?1", id);
  return deleted;
}

bool change_cheque_issued_status(db::Connection& db, std::int64_t id, const UpdateChequeStatusInput& in) {
  // The old status and the amount are read before the UPDATE: the old status is overwritten by it,
  // yet both sync steps below need to know which change took place.
  std::string old;
  std::int64_t amount = 0;
  try {
    auto s = db.prepare("SELECT status, amount FROM cheques_issued WHERE id=?1");
    s.bind(1, id);
    if (!s.step()) not_found();
    old = t::text(s, 0);
    amount = t::i64(s, 1);
  } catch (const Failure&) {
    not_found();
  }
  // Resolved once, so the cheque row and the ledger entry name the same account.
  auto account = cashing_account(db, in);
  if (old == status::cashed && in.status != status::cashed) remove_cashing_entries(db, Kind::issued, id);
  // The cashing fields and the note are replaced as a whole: a value absent from the input becomes
  // NULL, even if the status stays the same. Callers must send again what they want kept.
  db.run(
      "UPDATE cheques_issued SET status=?1, cashed_date=?2, cashed_bank=?3, cashed_reference=?4, "
      "cashed_account_id=?5, status_note=?6, updated_at=CURRENT_TIMESTAMP WHERE id=?7",
      in.status, in.cashed_date, in.cashed_bank, in.cashed_reference, account, in.status_note, id);
  // The cashing entry follows the change into or out of cashed, and then the booking follows the
  // status. The booking's answer is the return value.
  sync_cheque_cashing_entry(db, Kind::issued, id, old, in.status, amount, account, in);
  return sync_cheque_booking_on_status(db, Kind::issued, id, old, in.status);
}

bool change_cheque_received_status(db::Connection& db, std::int64_t id, const UpdateChequeStatusInput& in) {
  // Beyond status and amount, these are the cheque's particulars that a payment made by
  // transferring it has to repeat.
  std::string old, cheque_number, bank_name, issue_date, due_date;
  std::optional<std::string> account_number;
  std::int64_t amount = 0;
  try {
    auto s = db.prepare(
        "SELECT status, amount, cheque_number, bank_name, account_number, issue_date, due_date "
        "FROM cheques_received WHERE id=?1");
    s.bind(1, id);
    if (!s.step()) not_found();
    old = t::text(s, 0);
    amount = t::i64(s, 1);
    cheque_number = t::text(s, 2);
    bank_name = t::text(s, 3);
    account_number = t::opt_text(s, 4);
    issue_date = t::text(s, 5);
    due_date = t::text(s, 6);
  } catch (const Failure&) {
    not_found();
  }
  auto account = cashing_account(db, in);
  // The transfer's contact and document are stored with every change.
  check_contact(db, in.transferred_to_contact_id);
  check_document(db, in.transferred_document_id);
  if (old == status::cashed && in.status != status::cashed) remove_cashing_entries(db, Kind::received, id);
  // Runs on each status change, even from transferred to transferred. The earlier payment is taken
  // back and, if still wanted, recorded anew for the contact or document now named, so one cheque
  // never holds two transfer payments.
  undo_cheque_transfer_payment(db, id);

  std::optional<std::int64_t> transfer_payment;
  std::optional<std::string> transfer_kind;
  // A payment is recorded only when the transfer names a contact. A transfer described just by the
  // free text in transferred_to stores the status and leaves both payment columns NULL.
  if (in.status == status::transferred && in.transferred_to_contact_id) {
    if (in.transferred_document_id) {
      // The cheque pays the named document with its full amount. The payment is dated by the
      // cheque's issue date, while its due date goes into cheque_date.
      payment_settlement::NewDocumentPayment p;
      p.document_id = *in.transferred_document_id;
      p.payment_date = issue_date;
      p.payment_amount = amount;
      p.payment_method = std::string(payment_method::cheque);
      p.bank_name = bank_name;
      p.account_number = account_number;
      p.cheque_number = cheque_number;
      p.cheque_date = due_date;
      p.description = in.status_note;
      transfer_payment = payment_settlement::insert_document_payment(db, p);
      // Settled after the insert so that the new payment is counted, mirroring what
      // undo_cheque_transfer_payment does after deleting one.
      payment_settlement::settle_document_payments(db, *in.transferred_document_id);
      transfer_kind = "document";
    } else {
      // Without a document, the payment is recorded against the contact alone. The kind stored
      // with it, "manual" or "document", is what a later undo uses to choose how to take the
      // payment back.
      transfer_payment = record_cheque_payment_to_contact(db, *in.transferred_to_contact_id, amount, issue_date,
                                                          cheque_number, due_date, bank_name, in.status_note);
      transfer_kind = "manual";
    }
  }
  // Writes the new payment link together with the status. For a change that is not a transfer the
  // link is NULL, which agrees with the undo above.
  db.run(
      "UPDATE cheques_received SET status=?1, cashed_date=?2, cashed_bank=?3, cashed_reference=?4, "
      "cashed_account_id=?5, status_note=?6, transferred_to=?7, transferred_date=?8, transferred_to_contact_id=?9, "
      "transferred_document_id=?10, transferred_payment_id=?11, transferred_payment_kind=?12, "
      "updated_at=CURRENT_TIMESTAMP WHERE id=?13",
      in.status, in.cashed_date, in.cashed_bank, in.cashed_reference, account, in.status_note, in.transferred_to,
      in.transferred_date, in.transferred_to_contact_id, in.transferred_document_id, transfer_payment, transfer_kind,
      id);
  sync_cheque_cashing_entry(db, Kind::received, id, old, in.status, amount, account, in);
  return sync_cheque_booking_on_status(db, Kind::received, id, old, in.status);
}

// These two let code outside this file read cheques with the very columns the records expect,
// adding only its own condition.
std::string_view cheque_issued_select() { return kIssuedSelect; }
std::string_view cheque_received_select() { return kReceivedSelect; }

Result<rec::TextRows<ChequeIssued>> get_cheques_issued(db::Connection& db) {
  // The size hint is the whole book: counting the table without a condition
  // reads its smallest index, while counting by status read every row. Room
  // reserved for the unused cheques is never written, so never touched.
  auto n = db.one_i64("SELECT COUNT(*) FROM cheques_issued").value_or(0);
  return db::record_text_rows<ChequeIssued>(
      db.prepare(with(kIssuedSelect, " WHERE status != 'unused' ORDER BY due_date ASC")), static_cast<std::size_t>(n));
}

Result<rec::TextRows<ChequeReceived>> get_cheques_received(db::Connection& db) {
  // Received cheques have no unused leaves to leave out, so the count matches the rows listed.
  auto n = db.one_i64("SELECT COUNT(*) FROM cheques_received").value_or(0);
  return db::record_text_rows<ChequeReceived>(db.prepare(with(kReceivedSelect, " ORDER BY due_date ASC")),
                                              static_cast<std::size_t>(n));
}

// ---- command bodies ------------------------------------------------------------

namespace {

// An unknown id gives an empty answer, not an error. Unlike the list, this also finds a leaf that
// is still unused.
Result<std::optional<ChequeIssued>> get_cheque_issued_by_id(db::Connection& db, std::int64_t id) {
  auto s = db.prepare(with(kIssuedSelect, " WHERE id=?1"));
  s.bind(1, id);
  db::RecordReader<ChequeIssued> rows(s);
  if (!s.step()) return std::optional<ChequeIssued>();
  return std::optional<ChequeIssued>(rows.read(s));
}

// `pending` and `from` are pasted into the SQL text, so they must be fixed fragments from this
// code, never user input. The total covers each row that `from` selects: amounts of 100 issued, 50
// cashed and 30 cancelled give a count of 3, a total of 180, 100 pending, 50 cashed and 0 bounced.
ChequeStats read_stats(db::Connection& db, std::string_view pending, std::string_view from,
                       std::string_view too_large) {
  return db::with_sums_checked(too_large, [&] {
    std::string q = "SELECT COUNT(*) AS total_count, COALESCE(SUM(amount),0) AS total_amount, COALESCE(SUM(CASE WHEN ";
    q += pending;
    q += " THEN amount ELSE 0 END),0) AS pending_amount, COALESCE(SUM(CASE WHEN status='cashed' THEN amount ELSE 0 "
         "END),0) AS cashed_amount, COALESCE(SUM(CASE WHEN status='bounced' THEN amount ELSE 0 END),0) AS "
         "bounced_amount ";
    q += from;
    auto s = db.prepare(q);
    db::RecordReader<ChequeStats> rows(s);
    // An aggregate without GROUP BY yields exactly one row, even from an empty table, so the
    // result of the step needs no check; COALESCE turns the NULL sums of that case into 0.
    s.step();
    return rows.read(s);
  });
}

Result<ChequeStats> get_cheque_issued_stats(db::Connection& db) {
  // An issued cheque is pending both before and after it is handed over. Unused leaves are
  // excluded so that they do not raise the count.
  return read_stats(db, "status IN ('issued','delivered')", "FROM cheques_issued WHERE status != 'unused'",
                    texts::issued_stats_too_large);
}

Result<ChequeStats> get_cheque_received_stats(db::Connection& db) {
  return read_stats(db, "status='pending'", "FROM cheques_received", texts::received_stats_too_large);
}

// The window has only an upper bound, today's date in UTC plus `days`: every
// open cheque due by then is listed, however long overdue.
Result<std::vector<UpcomingCheque>> get_upcoming_cheques(db::Connection& db, std::int32_t days) {
  auto s = db.prepare(
      "SELECT 'received' as kind, id, cheque_number, bank_name, amount, due_date, contact_name as party_name, "
      "status FROM cheques_received WHERE status='pending' AND due_date <= date('now', ?1) "
      "UNION ALL SELECT 'issued' as kind, id, cheque_number, bank_name, amount, due_date, payee_name as "
      "party_name, status FROM cheques_issued WHERE status IN ('issued','delivered') AND due_date <= "
      "date('now', ?1) ORDER BY due_date ASC");
  // For 7 days this binds "+7 days", a SQLite date modifier. Both halves use ?1, so a single bind
  // sets the same limit for them.
  s.bind(1, "+" + std::to_string(days) + " days");
  return db::read_records<UpcomingCheque>(s);
}

// Each write is one transaction: the cheque, its booking, its payments and its
// ledger rows stand or fall together.
template <class F>
auto in_tx(db::Connection& db, F&& f) {
  // The body must report failure by throwing: that skips the commit. A result that is merely
  // returned is committed, whatever it says.
  db::Tx tx(db);
  // A void body needs its own branch because its result cannot be held in a variable until after
  // the commit.
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    tx.commit();
  } else {
    auto r = f();
    tx.commit();
    return r;
  }
}

Result<std::int64_t> add_cheque_issued(db::Connection& db, const ChequeIssuedInput& in) {
  // Only the id is answered. The booking in the outcome is for callers that use
  // insert_cheque_issued directly.
  return in_tx(db, [&] { return insert_cheque_issued(db, in).id; });
}
Result<std::int64_t> add_cheque_received(db::Connection& db, const ChequeReceivedInput& in) {
  return in_tx(db, [&] { return insert_cheque_received(db, in).id; });
}
Result<void> update_cheque_issued(db::Connection& db, std::int64_t id, const ChequeIssuedInput& in) {
  in_tx(db, [&] { edit_cheque_issued(db, id, in); });
  return ok();
}
Result<void> update_cheque_received(db::Connection& db, std::int64_t id, const ChequeReceivedInput& in) {
  in_tx(db, [&] { edit_cheque_received(db, id, in); });
  return ok();
}
Result<CascadeResult> delete_cheque_issued_cascade(db::Connection& db, std::int64_t id) {
  // The flag from the removal is wrapped only after the commit, so a reply is never given for a
  // deletion that did not last.
  return CascadeResult{in_tx(db, [&] { return remove_cheque_issued(db, id); })};
}
Result<CascadeResult> delete_cheque_received_cascade(db::Connection& db, std::int64_t id) {
  return CascadeResult{in_tx(db, [&] { return remove_cheque_received(db, id); })};
}
Result<CascadeResult> update_cheque_issued_status_cascade(db::Connection& db, std::int64_t id,
                                                          const UpdateChequeStatusInput& in) {
  return CascadeResult{in_tx(db, [&] { return change_cheque_issued_status(db, id, in); })};
}
Result<CascadeResult> update_cheque_received_status_cascade(db::Connection& db, std::int64_t id,
                                                            const UpdateChequeStatusInput& in) {
  return CascadeResult{in_tx(db, [&] { return change_cheque_received_status(db, id, in); })};
}

// The plain commands run their cascade twin and answer nothing.
template <class R>
Result<void> dropped(Result<R>&& r) {
  // Only the value is discarded; an error is passed on unchanged, so the plain command fails in
  // the same words as its twin.
  if (!r.ok()) return err(r.error());
  return ok();
}
Result<void> delete_cheque_issued(db::Connection& db, std::int64_t id) {
  return dropped(delete_cheque_issued_cascade(db, id));
}
Result<void> delete_cheque_received(db::Connection& db, std::int64_t id) {
  return dropped(delete_cheque_received_cascade(db, id));
}
Result<void> update_cheque_issued_status(db::Connection& db, std::int64_t id, const UpdateChequeStatusInput& in) {
  return dropped(update_cheque_issued_status_cascade(db, id, in));
}
Result<void> update_cheque_received_status(db::Connection& db, std::int64_t id, const UpdateChequeStatusInput& in) {
  return dropped(update_cheque_received_status_cascade(db, id, in));
}

Result<ChequeSettlement> get_cheque_settlement(db::Connection& db, const std::string& kind, std::int64_t id) {
  auto k = parse_kind(kind);
  // The kind arrives as text and chooses the table, so an unknown one is answered before the
  // database is read.
  if (!k.ok()) return err(k.error());
  return build_cheque_settlement(db, *k, id);
}

Result<std::vector<LinkableManualPayment>> get_linkable_manual_payments(db::Connection& db, const std::string& kind,
                                                                        std::int64_t id) {
  auto k = parse_kind(kind);
  if (!k.ok()) return err(k.error());
  return list_linkable_manual_payments(db, *k, id);
}

Result<std::vector<OpenInvoice>> get_contact_open_invoices(db::Connection& db, std::int64_t contact_id,
                                                           const std::string& kind) {
  auto k = parse_kind(kind);
  if (!k.ok()) return err(k.error());
  return list_contact_open_invoices(db, contact_id, *k);
}

// One transaction: the removal of a cancelled booking or of a direct invoice
// payment and the new link stand or fall together.
Result<void> link_cheque_to_manual_payment(db::Connection& db, const std::string& kind, std::int64_t id,
                                           std::int64_t manual_payment_id) {
  // Parsed outside the transaction, so an unknown kind returns its error without opening one. A
  // failure while linking is thrown from the body instead and skips the commit.
  auto k = parse_kind(kind);
  if (!k.ok()) return err(k.error());
  in_tx(db, [&] { attach_cheque_to_manual_payment(db, *k, id, manual_payment_id); });
  return ok();
}

// The two lists are long listings: like the others they run on a worker and
// read their rows apart from the lock, so that neither the window's thread
// nor a call behind them waits for the whole list.
const Registration cheques_commands{
    command("get_cheques_issued", Runs::task, get_cheques_issued),
    command("get_cheque_issued_by_id", Runs::inline_, get_cheque_issued_by_id, arg<std::int64_t>("id")),
    command("get_cheques_received", Runs::task, get_cheques_received),
    command("get_cheque_issued_stats", Runs::inline_, get_cheque_issued_stats),
    command("get_cheque_received_stats", Runs::inline_, get_cheque_received_stats),
    command("get_upcoming_cheques", Runs::inline_, get_upcoming_cheques, arg<std::int32_t>("days")),
    command("add_cheque_issued", Runs::inline_, add_cheque_issued, arg<ChequeIssuedInput>("cheque")),
    command("add_cheque_received", Runs::inline_, add_cheque_received, arg<ChequeReceivedInput>("cheque")),
    command("update_cheque_issued", Runs::inline_, update_cheque_issued, arg<std::int64_t>("id"),
            arg<ChequeIssuedInput>("cheque")),
    command("update_cheque_received", Runs::inline_, update_cheque_received, arg<std::int64_t>("id"),
            arg<ChequeReceivedInput>("cheque")),
    command("delete_cheque_issued", Runs::inline_, delete_cheque_issued, arg<std::int64_t>("id")),
    command("delete_cheque_issued_cascade", Runs::inline_, delete_cheque_issued_cascade, arg<std::int64_t>("id")),
    command("delete_cheque_received", Runs::inline_, delete_cheque_received, arg<std::int64_t>("id")),
    command("delete_cheque_received_cascade", Runs::inline_, delete_cheque_received_cascade, arg<std::int64_t>("id")),
    command("update_cheque_issued_status", Runs::inline_, update_cheque_issued_status, arg<std::int64_t>("id"),
            arg<UpdateChequeStatusInput>("input")),
    command("update_cheque_issued_status_cascade", Runs::inline_, update_cheque_issued_status_cascade,
            arg<std::int64_t>("id"), arg<UpdateChequeStatusInput>("input")),
    command("update_cheque_received_status", Runs::inline_, update_cheque_received_status, arg<std::int64_t>("id"),
            arg<UpdateChequeStatusInput>("input")),
    command("update_cheque_received_status_cascade", Runs::inline_, update_cheque_received_status_cascade,
            arg<std::int64_t>("id"), arg<UpdateChequeStatusInput>("input")),
    command("get_cheque_settlement", Runs::inline_, get_cheque_settlement, arg<std::string>("kind"),
            arg<std::int64_t>("id")),
    command("get_linkable_manual_payments", Runs::inline_, get_linkable_manual_payments, arg<std::string>("kind"),
            arg<std::int64_t>("id")),
    command("get_contact_open_invoices", Runs::inline_, get_contact_open_invoices, arg<std::int64_t>("contactId"),
            arg<std::string>("kind")),
    command("link_cheque_to_manual_payment", Runs::inline_, link_cheque_to_manual_payment, arg<std::string>("kind"),
            arg<std::int64_t>("id"), arg<std::int64_t>("manualPaymentId")),
};

}  // namespace

}  // namespace orv::cheques
