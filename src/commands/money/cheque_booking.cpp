// A cheque's booking as the cheque writers share it: what booking needs of one
// cheque read in one row, the manual payment its counterparty's cheque books
// (or an existing one it is attached to), its invoice payments, and the
// booking kept in line when the cheque is edited or changes status.
#include "commands/money/cheque_booking_internal.h"

#include <algorithm>

#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/cheque_engine.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/typed_read.h"

namespace orv::cheques {

namespace t = db::typed;

namespace {

// The table name cannot be a bound parameter, so it is joined into the text; it comes from
// table_of, so it is one of two fixed names. All other values belong in the ?N parameters.
std::string sql(std::string_view head, Kind kind, std::string_view tail) {
  std::string s(head);
  s += table_of(kind);
  s += tail;
  return s;
}

// Thrown both for a cheque that is absent and, from the catch blocks below, for one whose row
// cannot be read, so callers see the same text in either case.
[[noreturn]] void not_found() { fail(std::string(texts::not_found)); }

}  // namespace

std::string_view table_of(Kind kind) { return kind == Kind::received ? "cheques_received" : "cheques_issued"; }
std::string_view payment_type_of(Kind kind) {
  return kind == Kind::received ? "receive_from_customer" : "pay_to_customer";
}

// Surrounding space is trimmed, but the word itself must match exactly: " issued " is accepted,
// "Issued" is refused. The refusal carries the trimmed text.
Result<Kind> parse_kind(std::string_view text) {
  std::string_view k = text::trim(text);
  if (k == "received") return Kind::received;
  if (k == "issued") return Kind::issued;
  return err(std::string(texts::invalid_kind) + std::string(k));
}

// The cheque's own contact wins; without one, the contact of its document stands in as
// counterparty, and the LEFT JOIN keeps a cheque that has no document. When both are missing,
// details stays empty, which the callers take as "no counterparty". A failed read is reported as
// not found.
BookingRow load_cheque_booking_row(db::Connection& db, Kind kind, std::int64_t id) {
  try {
    auto s =
        db.prepare(sql("SELECT c.status, COALESCE(c.contact_id, d.contact_id) AS contact_id, c.amount, c.issue_date, "
                       "c.due_date, c.cheque_number, c.bank_name, c.account_number, c.description, "
                       "c.manual_payment_id, c.document_id FROM ",
                       kind, " c LEFT JOIN documents d ON d.id = c.document_id WHERE c.id = ?1"));
    s.bind(1, id);
    if (!s.step()) not_found();
    // The details are read only for a cheque with a counterparty: without one
    // nothing looks at them, and a value unfit to read there fails nothing.
    BookingRow row = db::RecordReader<BookingRow>(s, db::Reads::strict, {},
                                                  {"contact_id", "amount", "issue_date", "due_date", "cheque_number",
                                                   "bank_name", "account_number", "description"})
                         .read(s);
    // Column 1 is contact_id, so the order of the SELECT matters here. The one row feeds two
    // records, and each reader is given the names of the columns that belong to the other.
    if (!s.is_null(1))
      row.details =
          db::RecordReader<BookingDetails>(s, db::Reads::strict, {}, {"status", "manual_payment_id", "document_id"})
              .read(s);
    return row;
  } catch (const Failure&) {
    not_found();
  }
}

// A snapshot of what a booking rests on: status, counterparty and amount. rebook_cheque_after_edit
// compares such a snapshot, taken before the edit is written, with the row as it stands
// afterwards.
BookingBasis cheque_booking_state(db::Connection& db, Kind kind, std::int64_t id) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  BookingBasis b;
  b.status = row.status;
  if (row.details) {
    b.has_counterparty = true;
    b.contact_id = row.details->contact_id;
    b.amount = row.details->amount;
    return b;
  }
  // Without counterparty the amount is read on its own; an unreadable one is 0.
  try {
    auto s = db.prepare(sql("SELECT amount FROM ", kind, " WHERE id = ?1"));
    s.bind(1, id);
    if (s.step()) b.amount = t::i64(s, 0);
  } catch (const Failure&) {
    b.amount = 0;
  }
  return b;
}

// Empty both when the cheque has no link and when the linked payment's row no longer exists. A
// caller that must tell the two apart also looks at the cheque's own manual_payment_id, as
// cancel_cheque_manual_payment does.
std::optional<LinkedPayment> read_linked_manual_payment(db::Connection& db, std::optional<std::int64_t> id) {
  if (!id) return std::nullopt;
  auto s = db.prepare("SELECT id, status FROM contact_manual_payments WHERE id = ?1");
  s.bind(1, *id);
  if (!s.step()) return std::nullopt;
  return LinkedPayment{t::i64(s, 0), t::text(s, 1)};
}

// The statuses in which an existing booking may still be replaced by an edit;
// rebook_cheque_after_edit refuses in the others. A received cheque has one such status, an issued
// cheque three.
bool is_open_cheque_status(Kind kind, std::string_view st) {
  if (kind == Kind::received) return st == status::pending;
  return st == status::issued || st == status::unused || st == status::delivered;
}

// A returned cheque (given back unpaid, often after bouncing) pays nothing
// either: leaving "bounced" for "returned" must not book it again.
bool is_void_status(std::string_view st) {
  return st == status::bounced || st == status::cancelled || st == status::returned;
}

// Books the whole cheque amount for its counterparty and links the resulting manual payment.
// Without a counterparty it writes nothing and answers empty, leaving the caller to decide what
// happens instead. An existing link is overwritten without a look, so a live or voided payment
// must be cancelled first, or it would stay behind with no cheque pointing at it.
std::optional<BookingOutcome> book_cheque_payment(db::Connection& db, Kind kind, std::int64_t id,
                                                  const BookingSettlement& settlement) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  if (!row.details) return std::nullopt;
  const BookingDetails& d = *row.details;
  // Checked before the engine runs, so a zero or negative cheque leaves no payment behind.
  if (d.amount <= 0) fail(std::string(texts::amount_not_positive));
  engine::ChequeMoney money{d.issue_date,    d.amount,   d.bank_name,  d.account_number,
                            d.cheque_number, d.due_date, d.description};
  BookingOutcome out;
  if (kind == Kind::received)
    out = engine::apply_receipt(db, d.contact_id, money, settlement);
  else
    out.manual_payment_id = engine::apply_payment_out(db, d.contact_id, money, settlement);
  // Must follow the engine call: the link also copies the first invoice paid, which is found
  // through the document payments of the new manual payment.
  write_cheque_payment_link(db, kind, id, out.manual_payment_id);
  return out;
}

// Several payments on one invoice are summed into one entry: 300 and 200 on document 7 come back
// as {7, 500}. Cancelled or otherwise uncompleted payments do not count. The invoice with the
// earliest date comes first, the lower id on a tie, and write_cheque_payment_link relies on that
// order when it takes the front entry.
std::vector<InvoiceAllocation> list_manual_payment_invoice_allocations(db::Connection& db,
                                                                       std::int64_t manual_payment_id) {
  auto s = db.prepare(
      "SELECT dp.document_id, SUM(dp.payment_amount) FROM document_payments dp "
      "JOIN documents d ON d.id = dp.document_id WHERE dp.manual_payment_id = ?1 AND dp.status = 'completed' "
      "GROUP BY dp.document_id ORDER BY MIN(d.date), dp.document_id");
  s.bind(1, manual_payment_id);
  std::vector<InvoiceAllocation> out;
  while (s.step()) out.push_back({t::i64(s, 0), t::i64(s, 1)});
  return out;
}

void write_cheque_payment_link(db::Connection& db, Kind kind, std::int64_t id, std::int64_t manual_payment_id) {
  // The cheque's document fields mirror the first invoice its payment paid.
  auto paid = list_manual_payment_invoice_allocations(db, manual_payment_id);
  std::optional<std::int64_t> document;
  std::optional<std::string> number;
  // If the payment reached no invoice, both values stay empty and the update clears the cheque's
  // document fields, whatever they held before. Code that still needs the old document must use it
  // before this call.
  if (!paid.empty()) {
    document = paid.front().document_id;
    number = db.one_text("SELECT invoice_number FROM documents WHERE id = ?1", *document);
  }
  db.run(sql("UPDATE ", kind,
             " SET manual_payment_id = ?1, document_id = ?2, document_number = ?3, "
             "updated_at = CURRENT_TIMESTAMP WHERE id = ?4"),
         manual_payment_id, document, number, id);
}

// Only the payment link goes; document_id stays, so the cheque can still be traced to its invoice.
void clear_cheque_manual_payment_link(db::Connection& db, Kind kind, std::int64_t id) {
  db.run(sql("UPDATE ", kind, " SET manual_payment_id = NULL WHERE id = ?1"), id);
}

// A soft cancel voids the payment and keeps the link; a hard one drops the link as well, making
// room for a new booking. The answer is true only when this call ended a live payment, so a hard
// cancel of an already voided one clears the link yet answers false.
bool cancel_cheque_manual_payment(db::Connection& db, Kind kind, std::int64_t id, bool hard) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  auto linked = read_linked_manual_payment(db, row.manual_payment_id);
  if (!linked) {
    // The link points at a payment that is gone; clearing it is all that is left to do.
    if (hard && row.manual_payment_id) clear_cheque_manual_payment_link(db, kind, id);
    return false;
  }
  const bool was_cancelled = linked->status == status::cancelled;
  if (hard) {
    clear_cheque_manual_payment_link(db, kind, id);
    engine::cancel_manual_payment(db, linked->id, true);
    return !was_cancelled;
  }
  if (was_cancelled) return false;
  // The link stays, so that the cheque is "voided" and can be booked again.
  engine::cancel_manual_payment(db, linked->id, false);
  return true;
}

// Takes back the payment of a cheque that paid its document directly, without a manual payment.
// There is no link to follow, so it is found by document, method and the number the cheque holds
// at this moment, and the newest match is removed. The cheque's document_id must still be in place
// when this is called.
bool remove_legacy_cheque_payment(db::Connection& db, Kind kind, std::int64_t id) {
  std::optional<std::int64_t> document;
  std::string number;
  try {
    auto s = db.prepare(sql("SELECT document_id, cheque_number FROM ", kind, " WHERE id = ?1"));
    s.bind(1, id);
    if (!s.step()) not_found();
    document = t::opt_i64(s, 0);
    number = t::text(s, 1);
  } catch (const Failure&) {
    not_found();
  }
  if (!document) return false;
  auto payment = db.one_i64(
      "SELECT id FROM document_payments WHERE document_id = ?1 AND payment_method = 'cheque' AND "
      "cheque_number = ?2 AND manual_payment_id IS NULL ORDER BY id DESC LIMIT 1",
      *document, number);
  if (!payment) return false;
  // The ledger entries are keyed by the payment's id, so they are taken out along with it.
  // Settling comes last because it writes the document's paid and remaining amounts from the
  // payments that are left.
  ledger::remove_account_ledger_entries(db, ledger::source::document_payment, *payment).take();
  db.run("DELETE FROM document_payments WHERE id = ?1", *payment);
  payment_settlement::settle_document_payments(db, *document);
  return true;
}

namespace {

// A cheque that paid its document directly lost that payment on entering a
// void status; standing again, it pays the document again. A cheque that
// still holds its payment there (never lost it) is left alone.
bool restore_legacy_cheque_payment(db::Connection& db, Kind kind, std::int64_t id,
                                   std::optional<std::int64_t> document) {
  // The document may have been deleted since, and insert_document_payment leaves checking it to
  // its callers.
  if (!document || !db.exists("SELECT 1 FROM documents WHERE id = ?1", *document)) return false;
  if (db.exists(sql("SELECT 1 FROM document_payments dp JOIN ", kind,
                    " c ON c.id = ?2 WHERE dp.document_id = ?1 AND dp.payment_method = 'cheque' "
                    "AND dp.cheque_number = c.cheque_number AND dp.manual_payment_id IS NULL"),
                *document, id))
    return false;
  record_cheque_invoice_payment(db, kind, id);
  return true;
}

}  // namespace

// The choice rests on the cheque's link, not on whether the linked payment still exists: a cheque
// with a dangling link has it cleared and answers false, and no direct payment is looked for.
bool unbook_cheque(db::Connection& db, Kind kind, std::int64_t id) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  if (row.manual_payment_id) return cancel_cheque_manual_payment(db, kind, id, true);
  return remove_legacy_cheque_payment(db, kind, id);
}

// Carries edited details over to a booking that otherwise stands. The amount and counterparty are
// deliberately absent: a change in those needs a new booking, which rebook_cheque_after_edit
// makes. The due date becomes cheque_date and the issue date becomes payment_date.
void copy_cheque_details_to_manual_payment(db::Connection& db, Kind kind, std::int64_t id) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  auto linked = read_linked_manual_payment(db, row.manual_payment_id);
  if (!linked || !row.details) return;
  const BookingDetails& d = *row.details;
  db.run(
      "UPDATE contact_manual_payments SET cheque_number = ?1, bank_name = ?2, account_number = ?3, "
      "cheque_date = ?4, payment_date = ?5, description = ?6, updated_at = CURRENT_TIMESTAMP WHERE id = ?7",
      d.cheque_number, d.bank_name, d.account_number, d.due_date, d.issue_date, d.description, linked->id);
  // Reaches the payments on all invoices this manual payment was spread over. Their descriptions
  // are left alone, since settlement goes by the description when it picks the payments to cut
  // first.
  db.run(
      "UPDATE document_payments SET cheque_number = ?1, bank_name = ?2, account_number = ?3, cheque_date = ?4, "
      "payment_date = ?5 WHERE manual_payment_id = ?6",
      d.cheque_number, d.bank_name, d.account_number, d.due_date, d.issue_date, linked->id);
}

// Puts the cheque's full amount on its document as a direct payment, with no manual payment behind
// it. Does nothing for a cheque without a document. It does not look for an earlier payment of the
// same cheque, so callers remove or rule that out first; otherwise the cheque would be counted
// twice.
void record_cheque_invoice_payment(db::Connection& db, Kind kind, std::int64_t id) {
  std::optional<std::int64_t> document;
  payment_settlement::NewDocumentPayment p;
  try {
    auto s =
        db.prepare(sql("SELECT document_id, amount, issue_date, due_date, cheque_number, bank_name, "
                       "account_number, description FROM ",
                       kind, " WHERE id = ?1"));
    s.bind(1, id);
    if (!s.step()) not_found();
    document = t::opt_i64(s, 0);
    p.payment_amount = t::i64(s, 1);
    p.payment_date = t::text(s, 2);
    p.cheque_date = t::text(s, 3);
    p.cheque_number = t::text(s, 4);
    p.bank_name = t::text(s, 5);
    p.account_number = t::opt_text(s, 6);
    p.description = t::opt_text(s, 7);
  } catch (const Failure&) {
    not_found();
  }
  if (!document) return;
  p.document_id = *document;
  p.payment_method = std::string(payment_method::cheque);
  payment_settlement::insert_document_payment(db, p);  // a cheque moves no money
  // Settling may cut what was just inserted: a cheque of 500 on an invoice with 300 payable and no
  // other payment ends as a payment of 300.
  payment_settlement::settle_document_payments(db, *document);
}

// Both tables are counted because a manual payment's id may be held by a cheque of either kind.
// attach_cheque_to_manual_payment accepts only a count of zero.
std::int64_t count_cheques_by_manual_payment(db::Connection& db, std::int64_t manual_payment_id) {
  return db
      .one_i64(
          "SELECT (SELECT COUNT(*) FROM cheques_received WHERE manual_payment_id = ?1) + "
          "(SELECT COUNT(*) FROM cheques_issued WHERE manual_payment_id = ?1)",
          manual_payment_id)
      .value_or(0);
}

// Ties the cheque to a manual payment that already exists instead of booking a new one. All
// refusals come before the first write. A cheque whose earlier payment was voided may be attached
// again; one with a live payment may not.
void attach_cheque_to_manual_payment(db::Connection& db, Kind kind, std::int64_t id, std::int64_t manual_payment_id) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  auto linked = read_linked_manual_payment(db, row.manual_payment_id);
  if (linked && linked->status != status::cancelled) fail(std::string(texts::already_booked));
  if (!row.details) fail(std::string(texts::link_needs_counterparty));
  // A void cheque pays nothing; linked, it would stand as booked while its
  // payment keeps counting in the contact's account.
  if (is_void_status(row.status)) fail(std::string(texts::void_cannot_be_applied));
  std::int64_t contact = 0, amount = 0;
  std::string type, payment_status;
  bool auto_credit = false;
  try {
    auto s = db.prepare(
        "SELECT contact_id, payment_type, amount, status, COALESCE(is_auto_credit, 0) FROM contact_manual_payments "
        "WHERE id = ?1");
    s.bind(1, manual_payment_id);
    // This failure is caught just below, so an absent payment and an unreadable one give the same
    // text.
    if (!s.step()) fail(db::kNoRows);
    contact = t::i64(s, 0);
    type = t::text(s, 1);
    amount = t::i64(s, 2);
    payment_status = t::text(s, 3);
    auto_credit = t::i64(s, 4) != 0;
  } catch (const Failure&) {
    fail(std::string(texts::link_payment_not_found));
  }
  // The payment must belong to the cheque's counterparty, run in the cheque's direction and still
  // be live. A received cheque, for example, cannot take a "pay_to_customer" payment.
  if (contact != row.details->contact_id || type != payment_type_of(kind) || payment_status == status::cancelled)
    fail(std::string(texts::link_payment_mismatch));
  if (amount != row.details->amount)
    fail(std::string(texts::link_amount_a) + std::to_string(amount) + std::string(texts::link_amount_b) +
         std::to_string(row.details->amount) + std::string(texts::link_amount_c));
  // The cheque's own link cannot be what is counted here: a live one was refused at the start, and
  // a cancelled payment was refused just above.
  if (count_cheques_by_manual_payment(db, manual_payment_id) >= 1) fail(std::string(texts::payment_linked_elsewhere));
  if (auto_credit) fail(std::string(texts::link_auto_credit));
  // The cheque's money moves when it is cashed; a payment that already moved
  // its own (cash, card, transfer) would bring it in a second time.
  if (db.exists("SELECT 1 FROM account_ledger_entries WHERE source_type = ?1 AND source_id = ?2",
                ledger::source::manual_payment, manual_payment_id))
    fail(std::string(texts::link_payment_moved_money));

  // By now an old link can lead only to a cancelled payment or to none. The order of these four
  // steps matters: the direct payment is found through the cheque's document_id, which writing the
  // new link replaces, and the details are copied through that new link.
  if (row.manual_payment_id) cancel_cheque_manual_payment(db, kind, id, true);
  remove_legacy_cheque_payment(db, kind, id);
  write_cheque_payment_link(db, kind, id, manual_payment_id);
  copy_cheque_details_to_manual_payment(db, kind, id);
}

// Compares as sets of entries, so the order in which invoices were chosen does not matter. A
// request with nothing chosen never matches. Entries are not merged: a request of {7, 300} and {7,
// 200} differs from a current {7, 500} and leads to a new booking.
bool same_invoice_allocations(const BookingSettlement& requested, const std::vector<InvoiceAllocation>& current) {
  if (!requested.chosen) return false;
  auto sorted = [](std::vector<InvoiceAllocation> v) {
    // The amount breaks ties, so that repeated entries for one document line up the same way on
    // both sides.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      return a.document_id != b.document_id ? a.document_id < b.document_id : a.amount < b.amount;
    });
    return v;
  };
  auto a = sorted(requested.allocations), b = sorted(current);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].document_id != b[i].document_id || a[i].amount != b[i].amount) return false;
  return true;
}

// Runs after the edit is written, with `old` read before it. A requested link takes precedence
// over all else. Otherwise an unbooked or voided cheque is booked only on request, a live booking
// unaffected in money gets just the new details, and a live booking whose basis or allocations
// changed is cancelled and made again.
void rebook_cheque_after_edit(db::Connection& db, Kind kind, std::int64_t id, const BookingBasis& old,
                              const EditRequest& request) {
  if (request.link_manual_payment_id) {
    attach_cheque_to_manual_payment(db, kind, id, *request.link_manual_payment_id);
    return;
  }
  BookingRow row = load_cheque_booking_row(db, kind, id);
  bool changed = false;
  // Only the counterparty and the amount count. Moving a cheque of 500 from contact 4 to contact 9
  // is a change; a new due date or bank name is not.
  if (!row.details)
    changed = old.has_counterparty;
  else
    changed = old.amount != row.details->amount || !old.has_counterparty || old.contact_id != row.details->contact_id;

  auto linked = read_linked_manual_payment(db, row.manual_payment_id);
  if (!linked || linked->status == status::cancelled) {
    if (!request.settlement) return;
    if (is_void_status(row.status)) fail(std::string(texts::void_cannot_be_applied));
    // Both earlier forms of payment are cleared before booking, so the cheque never pays twice.
    if (linked) cancel_cheque_manual_payment(db, kind, id, true);
    remove_legacy_cheque_payment(db, kind, id);
    // A cheque without counterparty goes back onto its document, as a new
    // cheque does, so that asking for a settlement never leaves the invoice
    // unpaid while the cheque still stands for it.
    if (!book_cheque_payment(db, kind, id, *request.settlement)) record_cheque_invoice_payment(db, kind, id);
    return;
  }

  auto current = list_manual_payment_invoice_allocations(db, linked->id);
  if (!changed && (!request.settlement || same_invoice_allocations(*request.settlement, current))) {
    copy_cheque_details_to_manual_payment(db, kind, id);
    return;
  }
  // The status from before the edit decides, so an edit cannot open a fixed booking by changing
  // the status along with the amount.
  if (!is_open_cheque_status(kind, old.status)) fail(std::string(texts::booking_fixed_in_status));
  // Without a request the booking is made with default settings; the allocations of the old one
  // are not carried over.
  BookingSettlement settlement = request.settlement.value_or(BookingSettlement{});
  cancel_cheque_manual_payment(db, kind, id, true);
  // If the edit took the counterparty away, nothing is booked here and the cheque is left without
  // a manual payment.
  book_cheque_payment(db, kind, id, settlement);
}

// Acts only when the status crosses between void and standing: pending to bounced takes the
// payment back, bounced to pending books it again, and bounced to returned does nothing. The
// answer tells whether a payment was changed.
bool sync_cheque_booking_on_status(db::Connection& db, Kind kind, std::int64_t id, std::string_view old_status,
                                   std::string_view new_status) {
  const bool was_void = is_void_status(old_status), is_void = is_void_status(new_status);
  if (!was_void && is_void) {
    // A soft cancel, because the kept link is how the way back recognises a cheque that had a
    // manual payment. When no live one was cancelled, a direct payment on the document is looked
    // for instead.
    if (cancel_cheque_manual_payment(db, kind, id, false)) return true;
    return remove_legacy_cheque_payment(db, kind, id);
  }
  if (was_void && !is_void) {
    BookingRow row = load_cheque_booking_row(db, kind, id);
    auto linked = read_linked_manual_payment(db, row.manual_payment_id);
    if (!linked) return restore_legacy_cheque_payment(db, kind, id, row.document_id);
    // A payment that is still live already stands for the cheque; booking again would double it.
    if (linked->status != status::cancelled) return false;
    cancel_cheque_manual_payment(db, kind, id, true);
    BookingSettlement settlement;
    // The row was read before the cancel, so the invoice the cheque last pointed at can be handed
    // to the new booking.
    settlement.first_document_id = row.document_id;
    return book_cheque_payment(db, kind, id, settlement).has_value();
  }
  return false;
}

// Describes the booking without changing it. The state is "unbooked", "legacy_invoice" for a
// direct payment on the document, "voided" for a cancelled manual payment, or "booked"; only the
// last lists allocations and an unapplied amount.
ChequeSettlement build_cheque_settlement(db::Connection& db, Kind kind, std::int64_t id) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  // Read separately because the row carries an amount only when there is a counterparty.
  std::int64_t amount = cheque_booking_state(db, kind, id).amount;
  auto linked = read_linked_manual_payment(db, row.manual_payment_id);
  ChequeSettlement out;
  if (!linked) {
    out.state = "unbooked";
    if (row.document_id) {
      auto s = db.prepare(sql("SELECT EXISTS(SELECT 1 FROM document_payments dp JOIN ", kind,
                              " c ON c.id = ?2 WHERE dp.document_id = ?1 AND dp.payment_method = 'cheque' "
                              "AND dp.cheque_number = c.cheque_number AND dp.manual_payment_id IS NULL)"));
      s.bind(1, *row.document_id).bind(2, id);
      // SELECT EXISTS yields exactly one row, 0 or 1, so there is no empty result to handle.
      s.step();
      if (s.i64(0) != 0) out.state = "legacy_invoice";
    }
    return out;
  }
  out.manual_payment_id = linked->id;
  if (linked->status == status::cancelled) {
    out.state = "voided";
    return out;
  }
  out.state = "booked";
  auto s = db.prepare(
      "SELECT d.id AS document_id, d.invoice_number, d.date, d.payable_amount, d.remaining_amount, "
      "SUM(dp.payment_amount) AS amount FROM document_payments dp JOIN documents d ON d.id = dp.document_id "
      "WHERE dp.manual_payment_id = ?1 AND dp.status = 'completed' GROUP BY d.id ORDER BY d.date, d.id");
  s.bind(1, linked->id);
  out.allocations = db::read_records<SettlementAllocation>(s);
  std::int64_t sum = 0;
  for (const auto& a : out.allocations) sum += a.amount;
  // Measured against the cheque's amount: 1000 with 600 and 300 allocated leaves 100. Allocations
  // above the cheque's amount give 0, not a negative figure.
  out.unapplied_amount = std::max<std::int64_t>(amount - sum, 0);
  return out;
}

// A received cheque can pay documents on which the contact owes money, sales and purchase returns;
// an issued one pays purchases and sale returns. A document without an invoice_kind counts as an
// invoice, while other kinds are left out. The oldest come first.
std::vector<OpenInvoice> list_contact_open_invoices(db::Connection& db, std::int64_t contact_id, Kind kind) {
  const bool received = kind == Kind::received;
  auto s = db.prepare(
      "SELECT d.id AS document_id, d.invoice_number, d.date, d.payable_amount, d.remaining_amount "
      "FROM documents d "
      "WHERE d.contact_id = ?1 AND COALESCE(d.document_type, d.type) IN (?2, ?3) "
      "AND COALESCE(d.invoice_kind, 'invoice') = 'invoice' AND d.remaining_amount > 0 "
      "ORDER BY d.date ASC, d.id ASC");
  s.bind(1, contact_id).bind(2, received ? "sale" : "purchase").bind(3, received ? "return_purchase" : "return_sale");
  return db::read_records<OpenInvoice>(s);
}

// Applies the same conditions on the payment as attach_cheque_to_manual_payment, and the two must
// be kept in step, with one difference: payments of another amount are listed too, after those
// that match, though attaching them is refused. Without a counterparty the list is empty.
std::vector<LinkableManualPayment> list_linkable_manual_payments(db::Connection& db, Kind kind, std::int64_t id) {
  BookingRow row = load_cheque_booking_row(db, kind, id);
  if (!row.details) return {};
  auto s = db.prepare(
      "SELECT m.id, m.payment_date, m.amount, m.remaining_amount, m.payment_method, m.cheque_number, "
      "m.description FROM contact_manual_payments m "
      "WHERE m.contact_id = ?1 AND m.payment_type = ?2 AND m.status <> 'cancelled' "
      "AND COALESCE(m.is_auto_credit, 0) = 0 "
      "AND NOT EXISTS (SELECT 1 FROM cheques_received c WHERE c.manual_payment_id = m.id) "
      "AND NOT EXISTS (SELECT 1 FROM cheques_issued c WHERE c.manual_payment_id = m.id) "
      // One that moved its own money is refused by the link; it is not offered.
      "AND NOT EXISTS (SELECT 1 FROM account_ledger_entries l WHERE l.source_type = ?4 AND l.source_id = m.id) "
      "ORDER BY (m.amount = ?3) DESC, (m.payment_method = 'cheque') DESC, m.payment_date DESC, m.id DESC");
  s.bind(1, row.details->contact_id)
      .bind(2, payment_type_of(kind))
      .bind(3, row.details->amount)
      .bind(4, ledger::source::manual_payment);
  return db::read_records<LinkableManualPayment>(s);
}

// Records a cheque handed to a contact as a payment out and sets it against the contact's open
// receipts, oldest first. With an amount of 500 and receipts of 300 and 400 left, the first is
// settled, the second keeps 200, and the new payment is stored as settled with nothing remaining.
std::int64_t record_cheque_payment_to_contact(db::Connection& db, std::int64_t contact_id, std::int64_t amount,
                                              const std::string& payment_date,
                                              const std::optional<std::string>& cheque_number,
                                              const std::optional<std::string>& cheque_date,
                                              const std::optional<std::string>& bank_name,
                                              const std::optional<std::string>& description) {
  if (!db.exists("SELECT 1 FROM contacts WHERE id = ?1", contact_id)) fail(std::string(texts::person_not_found));
  struct Credit {
    std::int64_t id, remaining;
  };
  // The receipts are collected before any is updated, so the query is finished by the time the
  // columns it filters on change.
  std::vector<Credit> credits;
  {
    auto s = db.prepare(
        "SELECT id, remaining_amount FROM contact_manual_payments WHERE contact_id = ?1 AND "
        "payment_type = 'receive_from_customer' AND COALESCE(is_auto_credit, 0) = 0 AND status = 'active' AND "
        "remaining_amount > 0 ORDER BY payment_date ASC, id ASC");
    s.bind(1, contact_id);
    while (s.step()) credits.push_back({s.i64(0), s.i64(1)});
  }
  std::int64_t left = amount;
  std::vector<std::pair<std::int64_t, std::int64_t>> taken;
  for (const auto& c : credits) {
    if (left <= 0) break;
    // Both figures are above 0 here, so each step takes something and never more than the receipt
    // has or the cheque still needs.
    std::int64_t take = std::min(c.remaining, left);
    std::int64_t rest = c.remaining - take;
    db.run(
        "UPDATE contact_manual_payments SET remaining_amount = ?1, status = ?2, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = ?3",
        rest, rest <= 0 ? "settled" : "active", c.id);
    taken.emplace_back(c.id, take);
    left -= take;
  }
  // Inserted after the loop because `left` is its remaining amount: a cheque of 500 against a
  // single receipt of 300 is stored as active with 200 remaining.
  std::int64_t id = db.insert(
      "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
      "payment_method, bank_name, cheque_number, cheque_date, description, status) "
      "VALUES (?1, 'pay_to_customer', ?2, ?3, ?4, 'cheque', ?5, ?6, ?7, ?8, ?9)",
      contact_id, amount, left, payment_date, bank_name, cheque_number, cheque_date, description,
      left <= 0 ? "settled" : "active");
  // These rows need the new payment's id, hence the list kept in `taken`. They record how much
  // came from which receipt.
  for (const auto& [credit, part] : taken)
    db.run(
        "INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
        "VALUES (?1, 'manual_payment', ?2, ?3)",
        id, credit, part);
  return id;
}

// Drops zero and negative amounts and keeps the order; repeated documents are not merged.
std::vector<InvoiceAllocation> positive_invoice_allocations(const std::vector<InvoiceAllocation>& list) {
  std::vector<InvoiceAllocation> out;
  for (const auto& a : list)
    if (a.amount > 0) out.push_back(a);
  return out;
}

// Keeps ASCII digits only, leading zeros included: "012-34" becomes "01234". Persian digits are
// multi-byte in UTF-8 and are dropped like any other character.
std::string digits_only(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

}  // namespace orv::cheques
