/*
 * Brings a document's stored paid and remaining figures, its installments and its installment sale
 * in line with its completed payments, and writes, re-amounts and removes those payments together
 * with their ledger rows. Settling first cuts payments that exceed the payable amount, then
 * updates the document, its installments and the sale, in that order. Inserting a payment or
 * changing its amount leaves the document's own totals untouched, so they match again only after a
 * settle. No transaction is opened here and ledger refusals are thrown by `.take()`, so a caller
 * that wants all or nothing needs its own transaction.
 */
#include "commands/ledger/payment_settlement.h"

#include <algorithm>

#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/typed_read.h"

namespace orv::payment_settlement {

namespace {

namespace t = db::typed;

// The part of a payment that settling works on. In settle_invoice an id of -1 marks a row that
// could not be read.
struct PaymentRow {
  std::int64_t id = 0;
  std::int64_t amount = 0;
  std::optional<std::string> description;
  // Set when the payment was taken from a manual receipt; it decides whether a ledger row may be
  // made and where cut money is returned.
  std::optional<std::int64_t> manual_payment_id;
};

// The document's completed payments in id order (descending when asked); a
// row that cannot be read is left out, as if it were not there.
std::vector<PaymentRow> completed_payments(db::Connection& db, std::int64_t document_id, bool newest_first) {
  auto s = db.prepare(newest_first ? "SELECT id, payment_amount, description, manual_payment_id FROM document_payments "
                                     "WHERE document_id = ?1 AND status = 'completed' ORDER BY id DESC"
                                   : "SELECT id, payment_amount, description, manual_payment_id FROM document_payments "
                                     "WHERE document_id = ?1 AND status = 'completed' ORDER BY id ASC");
  s.bind(1, document_id);
  std::vector<PaymentRow> out;
  while (s.step()) {
    try {
      out.push_back(PaymentRow{t::i64(s, 0), t::i64(s, 1), t::opt_text(s, 2), t::opt_i64(s, 3)});
    } catch (const Failure&) {
    }
  }
  return out;
}

std::int64_t completed_sum(db::Connection& db, std::int64_t document_id) {
  return db
      .one_i64(
          "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
          "status = 'completed'",
          document_id)
      .value_or(0);
}

// Recognised by exact description alone, so a payment whose text was edited, or that has none,
// counts as entered by hand and is cut only in the pro-rata pass.
bool is_automatic(const std::optional<std::string>& d) {
  return d && (*d == texts::down_payment || *d == texts::initial_at_issue || *d == texts::full_at_issue);
}

// A payment taken from a manual receipt moves no money of its own: its
// movement is synced only when it has one, and none is ever made for it.
void reamount(db::Connection& db, const PaymentRow& p, std::int64_t amount) {
  // Only the id and manual_payment_id of `p` are used, never its amount, so callers may pass a row
  // with the other fields left empty.
  bool sync = !p.manual_payment_id ||
              db.exists("SELECT 1 FROM account_ledger_entries WHERE source_type = ?1 AND source_id = ?2",
                        ledger::source::document_payment, p.id);
  if (sync) ledger::sync_document_payment_ledger_entry(db, p.id, amount).take();
  db.run("UPDATE document_payments SET payment_amount = ?1 WHERE id = ?2", amount, p.id);
}

// The ledger rows go first, each giving its amount back to its account; deleting the payment alone
// would leave the balance moved by a payment that no longer exists.
void remove_payment(db::Connection& db, std::int64_t payment_id) {
  ledger::remove_account_ledger_entries(db, ledger::source::document_payment, payment_id).take();
  db.run("DELETE FROM document_payments WHERE id = ?1", payment_id);
}

// Sums over money that the 64-bit range still holds; a total beyond it is held
// at the limit rather than wrapped.
std::int64_t clamp_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  // A subtraction overflows upward only when b is negative and downward only when it is positive,
  // so the sign of b picks the limit.
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

}  // namespace

// The payable test comes first, so a document with nothing to pay is "paid" even with no payment.
// With payable 100, paid 0 gives "unpaid", 40 "partial" and 100 or more "paid".
std::string derive_payment_status(std::int64_t payable, std::int64_t paid) {
  if (payable <= 0) return "paid";
  if (paid <= 0) return "unpaid";
  if (paid < payable) return "partial";
  return "paid";
}

// Splits `amount` over the entries in proportion to their amounts, never giving one more than it
// holds. Amounts of 100, 50 and 50 with 101 to split round down to 50, 25 and 25, and the missing
// 1 goes to the first entry, making 51, 25 and 25. Entry order therefore decides who takes the
// rounding; entries with no share are dropped and the rest keep their order.
std::vector<ProRataEntry> split_amount_pro_rata(const std::vector<ProRataEntry>& entries, std::int64_t amount) {
  // 128 bits hold the sum of many 64-bit amounts, and the product of an amount and the cap below,
  // without overflow.
  __int128 w = 0;
  for (const auto& e : entries) w += std::max<std::int64_t>(e.amount, 0);
  if (amount <= 0 || w <= 0) return {};
  // No more than the entries hold together can be handed out; a larger `amount` takes every
  // positive entry in full.
  __int128 cap = std::min<__int128>(w, amount);
  std::vector<ProRataEntry> out = entries;
  __int128 given = 0;
  for (auto& e : out) {
    e.share = static_cast<std::int64_t>(static_cast<__int128>(std::max<std::int64_t>(e.amount, 0)) * cap / w);
    given += e.share;
  }
  __int128 r = cap - given;
  for (auto& e : out) {
    if (r <= 0) break;
    // Limited by what the entry still has beyond its share, so the rounding remainder cannot push
    // a share above its own amount.
    __int128 add = std::min<__int128>(r, std::max<std::int64_t>(e.amount, 0) - e.share);
    e.share += static_cast<std::int64_t>(add);
    r -= add;
  }
  out.erase(std::remove_if(out.begin(), out.end(), [](const ProRataEntry& e) { return e.share <= 0; }), out.end());
  return out;
}

namespace {

// Settles an invoice of `payable`; `known_sum`, when given, is the sum of its
// completed payments as they stand now.
void settle_invoice(db::Connection& db, std::int64_t document_id, std::int64_t payable,
                    std::optional<std::int64_t> known_sum) {
  // An invoice issued as fully paid stays fully paid when its total changes.
  // Only a lone payment matters, so at most two rows are read, however many
  // payments the document has.
  {
    auto s = db.prepare(
        "SELECT id, payment_amount, description, manual_payment_id FROM document_payments "
        "WHERE document_id = ?1 AND status = 'completed' ORDER BY id ASC LIMIT 2");
    s.bind(1, document_id);
    std::vector<PaymentRow> first;
    while (s.step()) {
      try {
        first.push_back(PaymentRow{t::i64(s, 0), t::i64(s, 1), t::opt_text(s, 2), t::opt_i64(s, 3)});
      } catch (const Failure&) {
        // An unreadable row is left out, as if it were not there; a later
        // row may still be the lone readable one.
        first.push_back(PaymentRow{-1, 0, std::nullopt, std::nullopt});
      }
    }
    // With one of the two rows unreadable, a third or later row could still be readable, so only
    // then is the whole list read to learn whether exactly one payment counts.
    if (first.size() == 2 && (first[0].id < 0 || first[1].id < 0)) first = completed_payments(db, document_id, false);
    std::erase_if(first, [](const PaymentRow& p) { return p.id < 0; });
    if (first.size() == 1 && first[0].description == std::string(texts::full_at_issue) && first[0].amount != payable) {
      reamount(db, first[0], payable);
      // The caller's sum was taken before this payment changed, so it is dropped and the sum is
      // read afresh below.
      known_sum.reset();
    }
  }

  std::int64_t sum = known_sum ? *known_sum : completed_sum(db, document_id);
  const bool trimmed = sum > payable;
  if (trimmed) {
    std::int64_t excess = clamp_sub(sum, payable);
    // First pass: automatic payments give way before those entered by hand, newest first. With
    // payable 100, a hand-entered 80 and an automatic 50, the excess is 30 and the automatic
    // payment shrinks to 20. The list is complete before the loop starts, so the deletes do not
    // disturb a running query.
    for (const auto& p : completed_payments(db, document_id, true)) {
      if (excess <= 0) break;
      if (!is_automatic(p.description)) continue;
      if (p.amount - excess > 0) {
        reamount(db, p, p.amount - excess);
        excess = 0;
      } else {
        remove_payment(db, p.id);
        excess -= p.amount;
      }
    }
    // Second pass: every automatic payment read above is gone and the sum is still too high, so
    // all remaining payments share the cut. With payable 100 and payments of 90 and 60, the excess
    // of 50 splits into 30 and 20, leaving 60 and 40. The rows are read again because the first
    // pass changed them.
    if (excess > 0) {
      std::vector<ProRataEntry> entries;
      for (const auto& p : completed_payments(db, document_id, true))
        entries.push_back(ProRataEntry{p.id, p.amount, p.manual_payment_id, 0});
      for (const auto& e : split_amount_pro_rata(entries, excess)) {
        PaymentRow p{e.payment_id, e.amount, std::nullopt, e.manual_payment_id};
        if (e.amount - e.share <= 0)
          remove_payment(db, e.payment_id);
        else
          reamount(db, p, e.amount - e.share);
        // The receipt this payment was drawn from gets the cut share back, so it can be used
        // elsewhere.
        if (e.manual_payment_id) restore_manual_payment_remaining(db, *e.manual_payment_id, e.share);
      }
    }
  }

  // Only a trimmed excess changed the sum since it was read.
  if (trimmed) sum = completed_sum(db, document_id);
  // Held at payable at most, so an excess that could not be cut never shows as more paid than
  // owed.
  std::int64_t paid = std::min(payable, std::max<std::int64_t>(sum, 0));
  std::int64_t remaining = std::max<std::int64_t>(clamp_sub(payable, paid), 0);
  db.run(
      "UPDATE documents SET paid_amount = ?1, remaining_amount = ?2, payment_status = ?3, payment_type = ?4 "
      "WHERE id = ?5",
      paid, remaining, derive_payment_status(payable, paid), remaining > 0 ? "credit" : "cash", document_id);

  // An installment that lost a payment (a receipt taken back, an excess cut)
  // is brought back in line with what its payments still bring.
  db.run(
      "UPDATE installments SET paid_amount = x.paid, remaining_amount = MAX(amount - x.paid, 0), "
      "status = CASE WHEN amount - x.paid <= 0 THEN 'paid' WHEN x.paid > 0 THEN 'partial' ELSE 'unpaid' END, "
      "is_overdue = CASE WHEN amount - x.paid <= 0 THEN 0 ELSE is_overdue END, "
      "overdue_days = CASE WHEN amount - x.paid <= 0 THEN 0 ELSE overdue_days END, "
      "updated_at = CURRENT_TIMESTAMP "
      "FROM (SELECT i.id AS id, (SELECT COALESCE(SUM(p.payment_amount), 0) FROM document_payments p "
      "      WHERE p.installment_id = i.id AND p.status = 'completed') AS paid "
      "      FROM installments i WHERE i.document_id = ?1) x "
      "WHERE installments.id = x.id AND installments.paid_amount IS NOT x.paid",
      document_id);

  // The installment sale's own paid figures follow the document's payments.
  std::int64_t sale_id = 0, total = 0, down = 0;
  {
    // A document without an installment sale is finished here; everything below concerns the sale
    // row only.
    auto s = db.prepare("SELECT id, total_with_profit, down_payment FROM installment_sales WHERE document_id = ?1");
    s.bind(1, document_id);
    if (!s.step()) return;
    sale_id = s.i64(0);
    total = s.i64(1);
    down = s.i64(2);
  }
  std::int64_t by_installments =
      db.one_i64(
            "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
            "status = 'completed' AND installment_id IS NOT NULL",
            document_id)
          .value_or(0);
  std::int64_t other =
      db.one_i64(
            "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
            "status = 'completed' AND installment_id IS NULL",
            document_id)
          .value_or(0);
  // Payments not tied to an installment count only for the part above the down payment, and a
  // shortfall there takes nothing from the installments' money. With total 1200, down 200, other
  // 300 and by_installments 400, sale_paid is 400 + 100 = 500 and 700 remains.
  std::int64_t sale_paid = std::min(total, by_installments + std::max<std::int64_t>(clamp_sub(other, down), 0));
  std::int64_t sale_remaining = std::max<std::int64_t>(clamp_sub(total, sale_paid), 0);
  std::string status;
  if (clamp_sub(total, sale_paid) <= 0) {
    status = "completed";
  } else {
    try {
      status = db.one_text("SELECT status FROM installment_sales WHERE id = ?1", sale_id).value_or("active");
    } catch (const Failure&) {
      status = "active";
    }
  }
  // The counts read the installments' status, so this must run after the installment update above
  // or they would be those of the previous state.
  db.run(
      "UPDATE installment_sales SET paid_amount = ?1, remaining_amount = ?2, status = ?3, "
      "paid_installments = (SELECT COUNT(*) FROM installments WHERE installment_sale_id = ?4 AND status = 'paid'), "
      "remaining_installments = MAX(number_of_installments - (SELECT COUNT(*) FROM installments "
      "  WHERE installment_sale_id = ?4 AND status = 'paid'), 0), "
      "updated_at = CURRENT_TIMESTAMP WHERE id = ?4",
      sale_paid, sale_remaining, status, sale_id);
}

}  // namespace

void settle_document_payments(db::Connection& db, std::int64_t document_id) {
  std::int64_t payable = 0;
  std::string kind;
  try {
    auto s = db.prepare(
        "SELECT payable_amount, COALESCE(NULLIF(TRIM(invoice_kind), ''), 'invoice') FROM documents WHERE id = ?1");
    s.bind(1, document_id);
    // Thrown into the catch below, so a missing document and one whose payable amount cannot be
    // read end with the same message.
    if (!s.step()) fail(db::kNoRows);
    payable = t::i64(s, 0);
    kind = t::text(s, 1);
  } catch (const Failure&) {
    fail(std::string(ledger::texts::document_not_found));
  }
  if (kind == "proforma") return;  // a pre-invoice keeps whatever it has
  settle_invoice(db, document_id, payable, std::nullopt);
}

// The documents row is not read here, so the pre-invoice check does not run: the caller must have
// ruled that kind out. The given sum must match the rows as they stand, since the excess to cut is
// computed from it.
void settle_document_payments(db::Connection& db, std::int64_t document_id, const KnownSettlement& known) {
  settle_invoice(db, document_id, known.payable, known.completed_sum);
}

// Spreads one payment over the open installments, earliest due first, with one payment row for
// each installment it reaches. With 300 open on each of two and a payment of 500, the first gets
// 300 and becomes "paid", the second 200 and "partial". Any amount beyond the open remainders gets
// no row; the returned ids cover only what was placed.
std::vector<std::int64_t> pay_open_installments(db::Connection& db, const NewDocumentPayment& p) {
  struct Open {
    std::int64_t id, amount, paid, remaining;
  };
  // Collected in full before any write, because the loop below changes status and
  // remaining_amount, the columns this query filters on.
  std::vector<Open> open;
  {
    auto s = db.prepare(
        "SELECT id, amount, paid_amount, remaining_amount FROM installments WHERE document_id = ?1 "
        "AND status IN ('unpaid', 'partial', 'overdue') AND remaining_amount > 0 "
        "ORDER BY due_date ASC, installment_number ASC, id ASC");
    s.bind(1, p.document_id);
    while (s.step()) open.push_back({t::i64(s, 0), t::i64(s, 1), t::i64(s, 2), t::i64(s, 3)});
  }
  std::vector<std::int64_t> ids;
  std::int64_t left = p.payment_amount;
  // Each installment records the method as its payment row stores it.
  const std::string_view method = normalize_payment_method(p.payment_method);
  for (const auto& i : open) {
    if (left <= 0) break;
    const std::int64_t part = std::min(i.remaining, left);
    const std::int64_t paid = i.paid + part;
    const bool done = i.amount - paid <= 0;
    // Each share copies the whole payment, so date, method, account and reference are the same on
    // every row; only the amount and the installment differ.
    NewDocumentPayment share = p;
    share.payment_amount = part;
    share.installment_id = i.id;
    ids.push_back(insert_document_payment(db, share));
    db.run(
        "UPDATE installments SET paid_amount = ?1, remaining_amount = ?2, status = ?3, payment_date = ?4, "
        "payment_method = ?5, reference_number = ?6, is_overdue = CASE WHEN ?7 THEN 0 ELSE is_overdue END, "
        "overdue_days = CASE WHEN ?7 THEN 0 ELSE overdue_days END, updated_at = CURRENT_TIMESTAMP WHERE id = ?8",
        paid, std::max<std::int64_t>(i.amount - paid, 0), done ? "paid" : "partial", p.payment_date, method,
        p.reference_number, done ? 1 : 0, i.id);
    left -= part;
  }
  return ids;
}

// Adds the amount back to what the receipt can still pay, capped at the receipt's own amount: 450
// left of 500 plus 100 gives 500. A cancelled receipt is left alone, and one restored in full
// stays active, unlike in release_manual_payment_amount.
void restore_manual_payment_remaining(db::Connection& db, std::int64_t manual_payment_id, std::int64_t amount) {
  if (amount <= 0) return;
  db.run(
      "UPDATE contact_manual_payments SET remaining_amount = MIN(amount, MAX(remaining_amount, 0) + ?1), "
      "status = 'active', updated_at = CURRENT_TIMESTAMP WHERE id = ?2 AND status <> 'cancelled'",
      amount, manual_payment_id);
}

// An amount of 0 or less removes the payment's ledger row but keeps the payment row itself, with
// that amount.
void set_document_payment_amount(db::Connection& db, std::int64_t payment_id, std::int64_t amount) {
  auto linked = db.one_i64("SELECT manual_payment_id FROM document_payments WHERE id = ?1", payment_id);
  reamount(db, PaymentRow{payment_id, 0, std::nullopt, linked}, amount);
}

// Takes a use of the receipt back, and cancels the receipt once nothing of it is used. With a
// total of 500 and 200 remaining, releasing 100 leaves it active with 300, while releasing 300
// reaches the total and cancels it. A missing or already cancelled receipt is left as it is, so a
// repeated release after cancelling changes nothing.
void release_manual_payment_amount(db::Connection& db, std::int64_t manual_payment_id, std::int64_t amount) {
  std::int64_t total = 0, remaining = 0;
  std::string status;
  {
    auto s = db.prepare("SELECT amount, remaining_amount, status FROM contact_manual_payments WHERE id = ?1");
    s.bind(1, manual_payment_id);
    if (!s.step()) return;
    total = t::i64(s, 0);
    remaining = t::i64(s, 1);
    status = s.opt_text(2).value_or("");
  }
  if (total <= 0 || status == "cancelled") return;
  std::int64_t back;
  // A sum too large for 64 bits is treated like one that reaches the total.
  if (!__builtin_add_overflow(remaining, amount, &back) && back < total) {
    db.run(
        "UPDATE contact_manual_payments SET remaining_amount = ?1, status = 'active', "
        "updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
        back, manual_payment_id);
    return;
  }
  // Nothing of it stays used: the whole receipt goes, its money with it.
  ledger::remove_account_ledger_entries(db, ledger::source::manual_payment, manual_payment_id).take();
  db.run(
      "UPDATE contact_manual_payments SET remaining_amount = 0, status = 'cancelled', "
      "updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
      manual_payment_id);
}

// Payments of every status are listed, and the LEFT JOIN keeps those without an account, such as a
// cheque stored with none.
std::vector<DocumentPayment> list_document_payments(db::Connection& db, std::int64_t document_id) {
  auto s = db.prepare(
      "SELECT dp.id, dp.document_id, dp.payment_date, dp.payment_amount, dp.payment_method, dp.reference_number, "
      "dp.bank_name, dp.account_number, dp.cheque_number, dp.cheque_date, dp.description, dp.status, "
      "dp.account_id, fa.name AS account_name, dp.created_at FROM document_payments dp "
      "LEFT JOIN financial_accounts fa ON fa.id = dp.account_id WHERE dp.document_id = ?1 "
      "ORDER BY dp.payment_date ASC, dp.id ASC");
  s.bind(1, document_id);
  return db::read_records<DocumentPayment>(s);
}

std::int64_t insert_document_payment(db::Connection& db, const NewDocumentPayment& p) {
  const std::string_view method = normalize_payment_method(p.payment_method);
  const bool cheque = method == payment_method::cheque;
  std::optional<std::int64_t> account = p.account_id;
  // Resolved before the insert, so a refused account stops the call before any row is written. A
  // cheque keeps the account as given, possibly none, because no money moves yet.
  if (!cheque) account = ledger::resolve_account_id(db, p.account_id).take();
  const std::string date = text::trimmed(p.payment_date);
  const auto id = db.insert(
      "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, reference_number, "
      "bank_name, account_number, cheque_number, cheque_date, description, status, account_id, installment_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'completed', ?11, ?12)",
      p.document_id, date, p.payment_amount, method, p.reference_number, p.bank_name, p.account_number, p.cheque_number,
      p.cheque_date, p.description, account, p.installment_id);
  // Booking follows the insert because the ledger row carries the new payment's id as its source,
  // which later syncs and removals search by.
  if (p.book_ledger && !cheque && account) {
    // A caller that already knows the document type spares a read of the document for each
    // payment.
    const std::string type =
        p.document_type ? *p.document_type : text::trimmed(ledger::read_document_type(db, p.document_id).take());
    ledger::book_document_payment_ledger_entry(db, id, *account, type, date, p.payment_amount, p.description).take();
  }
  return id;
}

// Undoes the money movements of all the document's payments, whatever their status. The payment
// rows themselves stay, and a payment without a ledger row is no error.
void remove_document_payment_ledger_entries(db::Connection& db, std::int64_t document_id) {
  std::vector<std::int64_t> ids;
  {
    auto s = db.prepare("SELECT id FROM document_payments WHERE document_id = ?1");
    s.bind(1, document_id);
    while (s.step()) ids.push_back(s.i64(0));
  }
  for (auto id : ids) ledger::remove_account_ledger_entries(db, ledger::source::document_payment, id).take();
}

}  // namespace orv::payment_settlement
