/*
 * Spreads money received from a contact, or paid to one, over what is open between the two sides,
 * and can undo such a payment. A receipt goes first to open payments out and surplus credits, then
 * receivable debts, then sale-side invoices; a payment out mirrors this with receipts, payable
 * debts and purchase-side invoices, unless the input chooses the invoices. Parts leave traces, as
 * settlement rows or linked document payments, which cancelling reads to give them back. The
 * register functions pick the cheque, chosen or automatic path, and the commands wrap them in one
 * transaction that the inner operations join.
 */
#include "commands/money/contact_money.h"

#include <algorithm>
#include <set>

#include "commands/contacts/contacts.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/cheques.h"
#include "core/trim.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::contact_money {

// Splits the object in two: the three keys named here are decoded straight into the result, and
// the others are collected and decoded as the ManualPaymentInput base. out is written only after
// both halves succeed, so a refusal leaves the caller's value as it was.
std::optional<std::string> decode_contact_money_input(const json& v, ContactMoneyInput& out) {
  if (!v.is_object()) return rec::invalid_type(v, "struct ContactMoneyInput");
  ContactMoneyInput r;
  json rest = json::object();
  for (auto it = v.begin(); it != v.end(); ++it) {  // byte order of keys
    const std::string& k = it.key();
    rec::Refusal bad;
    if (k == "cheque")
      bad = rec::decode_value(it.value(), r.cheque);
    else if (k == "settlement_mode")
      bad = rec::decode_value(it.value(), r.settlement_mode);
    else if (k == "allocations")
      bad = rec::decode_value(it.value(), r.allocations);
    else
      rest[k] = it.value();
    // The first refused key ends the decoding, so a refusal of one of the three keys above is
    // reported before any refusal in the base fields.
    if (bad) return bad;
  }
  // The cast hands over only the base part of r, which leaves the fields decoded in the loop in
  // place.
  if (auto bad = rec::decode_record(rest, static_cast<ManualPaymentInput&>(r))) return bad;
  out = std::move(r);
  return std::nullopt;
}

namespace {

namespace t = db::typed;

// The same two words stand as literals in the SQL below, so a change here has to be made there
// too.
constexpr std::string_view kReceive = "receive_from_customer";
constexpr std::string_view kPayOut = "pay_to_customer";
// These are the stored values of target_kind. They decide whether target_id names a row of
// contact_manual_payments or one of manual_debts, and cancelling relies on them to give an amount
// back to the right table.
constexpr std::string_view kTargetPayment = "manual_payment";
constexpr std::string_view kTargetDebt = "manual_debt";

// The own transaction rule: begins only in autocommit mode; commits what it
// began and rolls it back when it is left uncommitted (a throw on the way).
class OwnTx {
 public:
  // Inside a running transaction this object does nothing, and commit and rollback stay with
  // whoever opened it. A failing operation then leaves its earlier writes pending, so the outer
  // owner must not commit after a failure.
  explicit OwnTx(db::Connection& c) : c_(c), own_(!c.in_transaction()) {
    if (own_) c_.exec("BEGIN DEFERRED");
  }
  OwnTx(const OwnTx&) = delete;
  OwnTx& operator=(const OwnTx&) = delete;
  ~OwnTx() {
    // SQLite may already have rolled the transaction back by itself after some errors, and a
    // second ROLLBACK would then fail, hence the in_transaction test.
    if (own_ && !done_ && c_.in_transaction()) {
      // The destructor can run while another exception is on its way, and letting a second one out
      // would end the program.
      try {
        c_.exec("ROLLBACK");
      } catch (...) {
      }
    }
  }
  void commit() {
    // done_ is set only after COMMIT has returned, so a COMMIT that throws still gets its rollback
    // from the destructor.
    if (own_) c_.exec("COMMIT");
    done_ = true;
  }

 private:
  db::Connection& c_;
  bool own_;
  bool done_ = false;
};

// Runs a worker that throws, answering its failure as the Result's text.
template <class T, class F>
Result<T> answer(F&& f) {
  // The explicit return type lets a worker return a bare T, or a Result that already carries an
  // error.
  return catch_text([&]() -> Result<T> { return f(); });
}

std::string text_of(std::string_view s) { return std::string(s); }

// A money account the payment names must exist before any row stores it: the
// receipt rows keep it as given, and a cheque never looks it up (it moves no
// money), so an unknown one would otherwise end in the database's own words.
// A movement of money needs the account active as well.
void check_named_account(db::Connection& db, const ManualPaymentInput& in, std::string_view method) {
  // Naming no account is accepted here.
  if (!in.account_id) return;
  if (method != payment_method::cheque) {
    ledger::ensure_active_account(db, *in.account_id).take();
    return;
  }
  bool found = false;
  try {
    // A lookup that fails counts as an unknown account, so the caller gets the same readable text
    // in both cases.
    found = db.one_i64("SELECT COUNT(*) FROM financial_accounts WHERE id = ?1", *in.account_id).value_or(0) > 0;
  } catch (const Failure&) {
    found = false;
  }
  if (!found) fail(text_of(ledger::texts::account_not_found));
}

// The checks every apply operation starts with; answers the method text.
std::string opening_checks(db::Connection& db, std::int64_t contact_id, const ManualPaymentInput& in) {
  // The order of the checks decides which message appears when several things are wrong: the
  // amount, then the date, the contact and last the account. They run before the first write, so a
  // refusal here has nothing to undo.
  if (in.payment_amount <= 0) fail(text_of(texts::amount_not_positive));
  if (text::trim(in.payment_date).empty()) fail(text_of(texts::date_required));
  bool found = false;
  try {
    // An error while looking the contact up is reported as a missing contact instead of the
    // database's own text.
    found = find_contact(db, contact_id).has_value();
  } catch (const std::exception&) {
    found = false;
  }
  if (!found) fail(text_of(texts::contact_not_found));
  // The normalized text is what gets stored and what is compared with the cheque method, so
  // callers go on with this answer and not with in.payment_method.
  std::string method(normalize_payment_method(in.payment_method));
  check_named_account(db, in, method);
  return method;
}

// One open row as it was when the list was read. remaining is not refreshed afterwards; the new
// value is computed from it, so a row must be consumed at most once per list.
struct Open {
  std::int64_t id = 0;
  std::int64_t remaining = 0;
};

// A list of (id, remaining): a row that cannot be read is skipped, a failing
// step ends the list; only a failing prepare or bind is an error.
template <class... A>
std::vector<Open> read_open(db::Connection& db, std::string_view sql, A&&... args) {
  // The rows are gathered completely before the function returns, so no cursor is still open on a
  // table that the caller goes on to update.
  auto s = db.prepare(sql);
  s.bind_all(std::forward<A>(args)...);
  std::vector<Open> out;
  while (true) {
    try {
      if (!s.step()) break;
    } catch (const Failure&) {
      break;
    }
    try {
      // The SELECT has to give the id as its first column and the remaining amount as its second.
      out.push_back(Open{t::i64(s, 0), t::i64(s, 1)});
    } catch (const Failure&) {
    }
  }
  return out;
}

// The credits a payment out can use up, oldest first. A surplus row has the same payment_type but
// comes from money paid out, so only is_auto_credit tells it apart; without that condition a
// payment out would consume the surplus of an earlier payment out. A NULL flag counts as 0.
std::vector<Open> list_open_receipt_credits(db::Connection& db, std::int64_t contact_id) {
  return read_open(db,
                   "SELECT id, remaining_amount FROM contact_manual_payments WHERE contact_id = ?1 AND "
                   "payment_type = 'receive_from_customer' AND COALESCE(is_auto_credit, 0) = 0 AND "
                   "status = 'active' AND remaining_amount > 0 ORDER BY payment_date ASC, id ASC",
                   contact_id);
}

// The credits a receipt can use up: payments out that are still open, and the surplus rows of
// payments out. No row can be in both this list and the one for payments out, as the two
// conditions exclude each other.
std::vector<Open> list_open_payments_out_and_credits(db::Connection& db, std::int64_t contact_id) {
  return read_open(db,
                   "SELECT id, remaining_amount FROM contact_manual_payments WHERE contact_id = ?1 AND "
                   "(payment_type = 'pay_to_customer' OR COALESCE(is_auto_credit, 0) = 1) AND "
                   "status = 'active' AND remaining_amount > 0 ORDER BY payment_date ASC, id ASC",
                   contact_id);
}

// debt_type is "receivable" for a receipt and "payable" for a payment out. The id breaks ties
// between debts of the same date, so the order stays the same from run to run.
std::vector<Open> list_open_manual_debts(db::Connection& db, std::int64_t contact_id, std::string_view debt_type) {
  return read_open(db,
                   "SELECT id, remaining_amount FROM manual_debts WHERE contact_id = ?1 AND debt_type = ?2 AND "
                   "status = 'active' AND remaining_amount > 0 ORDER BY issue_date ASC, id ASC",
                   contact_id, debt_type);
}

// Puts one invoice ahead of the others, which keep their order: with 5, 7, 9 and first 9 the list
// becomes 9, 5, 7. An id that is not in the list changes nothing, so a document that is not open
// is simply ignored.
void move_to_front(std::vector<OpenInvoice>& list, std::optional<std::int64_t> first) {
  if (!first || list.empty()) return;
  auto it = std::find_if(list.begin(), list.end(), [&](const OpenInvoice& i) { return i.document_id == *first; });
  // Rotating the range that ends just after the found item shifts the items before it by one
  // place, where a swap would send the oldest invoice to the back.
  if (it != list.end()) std::rotate(list.begin(), it, it + 1);
}

// Writes an ordinary receipt as well as the surplus of a payment out. For a surplus, auto_credit
// is true and batch holds the id of the payment out, which is how cancelling that payment finds
// the row again. remaining must not exceed amount, because restoring caps at the stored amount.
std::int64_t insert_receipt_row(db::Connection& db, std::int64_t contact_id, std::int64_t amount,
                                std::int64_t remaining, const ManualPaymentInput& in, std::string_view method,
                                std::string_view status, bool auto_credit, std::optional<std::int64_t> batch,
                                const std::optional<std::string>& description) {
  return db.insert(
      "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
      "payment_method, reference_number, bank_name, account_number, cheque_number, cheque_date, description, "
      "status, account_id, is_auto_credit, batch_source_id) VALUES (?1, 'receive_from_customer', ?2, ?3, ?4, ?5, "
      "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
      contact_id, amount, remaining, text::trimmed(in.payment_date), method, in.reference_number, in.bank_name,
      in.account_number, in.cheque_number, in.cheque_date, description, status, in.account_id,
      static_cast<std::int64_t>(auto_credit ? 1 : 0), batch);
}

// A payment out is stored as settled with nothing remaining, even when part of it finds no target.
// That part goes into a surplus row of its own, so keeping it open here as well would count it
// twice.
std::int64_t insert_settled_pay_to_customer(db::Connection& db, std::int64_t contact_id, std::int64_t amount,
                                            const ManualPaymentInput& in, std::string_view method) {
  return db.insert(
      "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
      "payment_method, reference_number, bank_name, account_number, cheque_number, cheque_date, description, "
      "status) VALUES (?1, 'pay_to_customer', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'settled')",
      contact_id, amount, std::int64_t{0}, text::trimmed(in.payment_date), method, in.reference_number, in.bank_name,
      in.account_number, in.cheque_number, in.cheque_date, in.description);
}

// Leaves the trace that says which payment settled which row, and by how much. It changes neither
// row's remaining amount, so each call goes together with an update of the target; a missing trace
// would later show up as an untraced amount and block cancelling.
void insert_manual_payment_settlement(db::Connection& db, std::int64_t manual_payment_id, bool debt,
                                      std::int64_t target_id, std::int64_t amount) {
  db.run(
      "INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
      "VALUES (?1, ?2, ?3, ?4)",
      manual_payment_id, debt ? kTargetDebt : kTargetPayment, target_id, amount);
}

// Takes the new remaining amount, not the part paid, and derives the status from it: 0 or less is
// stored as 0 and "paid", anything above is "active". Restoring uses it too, which is how a paid
// debt becomes open again.
void update_manual_debt_remaining(db::Connection& db, std::int64_t debt_id, std::int64_t remaining) {
  db.run("UPDATE manual_debts SET remaining_amount = ?1, status = ?2, updated_at = CURRENT_TIMESTAMP WHERE id = ?3",
         std::max<std::int64_t>(remaining, 0), remaining <= 0 ? "paid" : "active", debt_id);
}

// part must be at most p.remaining, which the callers get from std::min. With 300 remaining and a
// part of 120 the row keeps 180 and stays active; with a part of 300 it keeps 0 and becomes
// settled, which takes it out of the open lists.
void consume_manual_payment(db::Connection& db, const Open& p, std::int64_t part) {
  std::int64_t left = p.remaining - part;
  db.run(
      "UPDATE contact_manual_payments SET remaining_amount = ?1, status = ?2, updated_at = CURRENT_TIMESTAMP "
      "WHERE id = ?3",
      left, left <= 0 ? "settled" : "active", p.id);
}

// Replaces the provisional remaining amount of a new receipt, which is first stored with its full
// amount open, once its parts have been handed out.
void store_receipt_rest(db::Connection& db, std::int64_t receipt_id, std::int64_t left) {
  db.run(
      "UPDATE contact_manual_payments SET remaining_amount = ?1, status = ?2, updated_at = CURRENT_TIMESTAMP "
      "WHERE id = ?3",
      left, left > 0 ? "active" : "settled", receipt_id);
}

// What of a new receipt is accounted for by its own traces. A linked payment
// that the invoice's re-settlement had to cut (a stale remaining amount) counts
// only for what stayed, so the receipt keeps the cut part as credit instead of
// losing it from every trace.
std::int64_t traced_by_new_receipt(db::Connection& db, std::int64_t receipt_id) {
  // Adds the document payments linked to the receipt and the settlements it made. Both sums turn
  // into 0 when there are no rows, as a NULL on either side would make the whole sum NULL.
  return db
      .one_i64(
          "SELECT (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE manual_payment_id = ?1)"
          " + (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements WHERE manual_payment_id = ?1)",
          receipt_id)
      .value_or(0);
}

// Books the whole payment once, under the manual payment's id. The document payments made from it
// are stored with book_ledger off, so the same money does not enter the account a second time.
void book_money(db::Connection& db, std::int64_t payment_id, std::string_view type, std::string_view method,
                const ManualPaymentInput& in) {
  ledger::book_manual_payment_ledger_entry(db, payment_id, type, method, in.account_id, text::trim(in.payment_date),
                                           in.payment_amount, in.description)
      .take();
}

// The surplus row takes over the payment's own description when there is one, else a standard
// text.
std::optional<std::string> auto_credit_description(const ManualPaymentInput& in) {
  if (in.description) return in.description;
  return text_of(texts::payment_to_customer);
}

}  // namespace

// Groups the digits in threes for messages: 1234567 becomes "1,234,567" and -1500 becomes
// "-1,500".
std::string format_amount(std::int64_t amount) {
  // The magnitude as unsigned, so that the smallest value has one too.
  std::uint64_t mag = amount < 0 ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
  std::string digits = std::to_string(mag);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the number of digits still to come is a multiple of three. For
    // 1234567 that is at i = 1 with six left and at i = 4 with three left; i > 0 prevents a
    // leading comma for 123.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return amount < 0 ? "-" + out : out;
}

// Expects the columns id, invoice number and remaining amount in that order. A row that cannot be
// read is left out and a failing step ends the list, so the result may be shorter than the table
// without an error.
std::vector<OpenInvoice> read_open_invoices(db::Stmt& s) {
  std::vector<OpenInvoice> out;
  while (true) {
    try {
      if (!s.step()) break;
    } catch (const Failure&) {
      break;
    }
    try {
      out.push_back(OpenInvoice{t::i64(s, 0), t::opt_text(s, 1), t::i64(s, 2)});
    } catch (const Failure&) {
    }
  }
  return out;
}

// Lists the contact's open invoices of two document types, oldest first. document_type wins over
// type when both are set, and a missing invoice_kind counts as an invoice. The two types are those
// that move money the same way, such as "sale" and "return_purchase" for a receipt.
std::vector<OpenInvoice> list_open_invoices(db::Connection& db, std::int64_t contact_id, std::string_view type1,
                                            std::string_view type2) {
  auto s = db.prepare(
      "SELECT d.id, d.invoice_number, d.remaining_amount FROM documents d "
      "WHERE d.contact_id = ?1 "
      "AND COALESCE(d.document_type, d.type) IN (?2, ?3) AND COALESCE(d.invoice_kind, 'invoice') = 'invoice' "
      "AND d.remaining_amount > 0 ORDER BY d.date ASC, d.id ASC");
  s.bind_all(contact_id, type1, type2);
  return read_open_invoices(s);
}

// Turns one part of a manual payment into payments of one invoice, links them to the manual
// payment and lets the invoice recompute itself. It must run inside the caller's transaction,
// since the manual payment, its links and the invoice only agree once every step is done.
void record_linked_invoice_payment(db::Connection& db, std::int64_t manual_payment_id, std::int64_t document_id,
                                   const std::optional<std::string>& invoice_number, std::int64_t amount,
                                   std::string_view method, const ManualPaymentInput& in, std::string_view label) {
  // The description names the invoice by its number, or by the document id when it has none.
  std::string desc = std::string(label) + std::string(texts::invoice_part) +
                     (invoice_number ? *invoice_number : std::to_string(document_id));
  if (in.description) desc += std::string(texts::dash_part) + *in.description;
  payment_settlement::NewDocumentPayment p;
  p.document_id = document_id;
  p.payment_date = text::trimmed(in.payment_date);
  p.payment_amount = amount;
  p.payment_method = std::string(method);
  p.account_id = in.account_id;
  p.reference_number = in.reference_number;
  p.bank_name = in.bank_name;
  p.account_number = in.account_number;
  p.cheque_number = in.cheque_number;
  p.cheque_date = in.cheque_date;
  p.description = desc;
  // The caller books the full amount under the manual payment, so these rows stay out of the
  // ledger.
  p.book_ledger = false;
  // An invoice sold on installments is paid through its installments, so the
  // plan, the invoice and the receipt keep telling the same story.
  std::vector<std::int64_t> ids;
  if (db.exists("SELECT 1 FROM installment_sales WHERE document_id = ?1", document_id))
    ids = payment_settlement::pay_open_installments(db, p);
  else
    ids.push_back(payment_settlement::insert_document_payment(db, p));
  // Paying installments can produce several document payments for one part. Each needs the link,
  // because both the sum of a receipt's traces and cancelling find them through manual_payment_id.
  for (auto id : ids)
    db.run("UPDATE document_payments SET manual_payment_id = ?1 WHERE id = ?2", manual_payment_id, id);
  // Settling comes after the inserts, so that the recomputed invoice includes them.
  payment_settlement::settle_document_payments(db, document_id);
}

// Applies a receipt automatically. For 1000 against an open credit of 300, a debt of 200 and
// invoices of 400 and 500, the credit takes 300, the debt 200, the first invoice 400 and the
// second the last 100. allocated_to_manual is then 500, allocated_to_invoices 500 and the credit
// left 0. first_document_id only changes the order among the invoices; credits and debts still
// come first.
Result<ContactPaymentResult> apply_contact_receipt(db::Connection& db, std::int64_t contact_id,
                                                   const ManualPaymentInput& in,
                                                   std::optional<std::int64_t> first_document_id) {
  return answer<ContactPaymentResult>([&] {
    const std::string method = opening_checks(db, contact_id, in);
    const std::int64_t x = in.payment_amount;
    auto credits = list_open_payments_out_and_credits(db, contact_id);
    auto debts = list_open_manual_debts(db, contact_id, "receivable");
    auto invoices = list_open_invoices(db, contact_id, "sale", "return_purchase");
    move_to_front(invoices, first_document_id);

    OwnTx tx(db);
    ContactPaymentResult r;
    r.total_payment = x;
    // The receipt row has to exist before anything is settled, because settlements and document
    // payments store its id. It starts with its full amount open and gets its final rest at the
    // end.
    r.manual_payment_id =
        insert_receipt_row(db, contact_id, x, x, in, method, "active", false, std::nullopt, in.description);
    // With nothing open the row is already right as inserted, so only the money is booked and the
    // whole amount stays as credit.
    if (credits.empty() && debts.empty() && invoices.empty()) {
      book_money(db, r.manual_payment_id, kReceive, method, in);
      tx.commit();
      r.message = text_of(texts::receipt_as_credit);
      r.credit_remaining = x;
      return r;
    }
    std::int64_t left = x;
    for (const auto& c : credits) {
      if (left <= 0) break;
      std::int64_t part = std::min(c.remaining, left);
      consume_manual_payment(db, c, part);
      // The receipt is the settling side and the older payment the target. The target's remaining
      // amount and the trace change together, so cancelling the receipt can give exactly this part
      // back.
      insert_manual_payment_settlement(db, r.manual_payment_id, false, c.id, part);
      left -= part;
      r.allocated_to_manual += part;
    }
    for (const auto& d : debts) {
      if (left <= 0) break;
      std::int64_t part = std::min(d.remaining, left);
      update_manual_debt_remaining(db, d.id, d.remaining - part);
      insert_manual_payment_settlement(db, r.manual_payment_id, true, d.id, part);
      left -= part;
      r.allocated_to_manual += part;
    }
    for (const auto& i : invoices) {
      if (left <= 0) break;
      std::int64_t part = std::min(i.remaining_amount, left);
      record_linked_invoice_payment(db, r.manual_payment_id, i.document_id, i.invoice_number, part, method, in,
                                    texts::receipt_label);
      r.processed_invoices.push_back({i.document_id, i.invoice_number, part});
      left -= part;
    }
    // The rest is read back from the stored traces and not taken from the running value. If 1000
    // was handed out but an invoice kept only 60 of its 100, the traces add up to 960 and 40 stays
    // as credit.
    left = x - traced_by_new_receipt(db, r.manual_payment_id);
    store_receipt_rest(db, r.manual_payment_id, left);
    book_money(db, r.manual_payment_id, kReceive, method, in);
    tx.commit();
    r.credit_remaining = left;
    // Derived from the same rest, so the three figures add up to the payment: with 500 on manual
    // rows and 40 left, the invoices account for 460.
    r.allocated_to_invoices = x - r.allocated_to_manual - left;
    r.message = text_of(left > 0 ? texts::receipt_with_surplus : texts::receipt_allocated);
    return r;
  });
}

// The mirror of the automatic receipt, with receipts, payable debts and purchase-side invoices as
// targets. It answers two ids: the payment itself, and the surplus row if one was made, else the
// payment's id again.
Result<PaymentOutIds> apply_contact_payment_out(db::Connection& db, std::int64_t contact_id,
                                                const ManualPaymentInput& in,
                                                std::optional<std::int64_t> first_document_id) {
  return answer<PaymentOutIds>([&] {
    const std::string method = opening_checks(db, contact_id, in);
    const std::int64_t x = in.payment_amount;
    auto receipts = list_open_receipt_credits(db, contact_id);
    auto debts = list_open_manual_debts(db, contact_id, "payable");
    auto invoices = list_open_invoices(db, contact_id, "purchase", "return_sale");
    move_to_front(invoices, first_document_id);

    OwnTx tx(db);
    const std::int64_t p = insert_settled_pay_to_customer(db, contact_id, x, in, method);
    std::int64_t left = x;
    for (const auto& c : receipts) {
      if (left <= 0) break;
      std::int64_t part = std::min(c.remaining, left);
      consume_manual_payment(db, c, part);
      insert_manual_payment_settlement(db, p, false, c.id, part);
      left -= part;
    }
    for (const auto& d : debts) {
      if (left <= 0) break;
      std::int64_t part = std::min(d.remaining, left);
      update_manual_debt_remaining(db, d.id, d.remaining - part);
      insert_manual_payment_settlement(db, p, true, d.id, part);
      left -= part;
    }
    for (const auto& i : invoices) {
      if (left <= 0) break;
      std::int64_t part = std::min(i.remaining_amount, left);
      record_linked_invoice_payment(db, p, i.document_id, i.invoice_number, part, method, in, texts::payment_out_label);
      left -= part;
    }
    // The whole amount is booked here, surplus included, so the surplus row below gets no booking
    // of its own.
    book_money(db, p, kPayOut, method, in);
    // Paying 1000 against 600 of open items leaves 400. The payment stays settled at 1000, and a
    // surplus row of 400 is added that points back to it and that a later receipt can use up.
    std::int64_t a = p;
    if (left > 0)
      a = insert_receipt_row(db, contact_id, left, left, in, method, "active", true, p, auto_credit_description(in));
    tx.commit();
    return PaymentOutIds{p, a};
  });
}

// Checks the chosen parts without writing anything and returns them with their invoice numbers, in
// the order given. Being in the open list already proves that the invoice belongs to the contact,
// has a type fitting the direction and still has something to pay.
Result<std::vector<ValidAllocation>> validate_invoice_allocations(db::Connection& db, std::int64_t contact_id,
                                                                  bool payment_out, std::int64_t total,
                                                                  const std::vector<InvoiceAllocation>& allocations) {
  return answer<std::vector<ValidAllocation>>([&] {
    auto open = payment_out ? list_open_invoices(db, contact_id, "purchase", "return_sale")
                            : list_open_invoices(db, contact_id, "sale", "return_purchase");
    std::vector<ValidAllocation> kept;
    std::set<std::int64_t> seen;
    std::int64_t sum = 0;
    for (const auto& a : allocations) {
      // Empty parts are dropped before the other checks, so a zero entry for a closed or repeated
      // invoice causes no refusal.
      if (a.amount <= 0) continue;
      // A repeated invoice has to be refused because each entry is compared with the full
      // remaining amount on its own: two entries of 80 on an invoice with 100 left would both
      // pass.
      if (seen.count(a.document_id)) fail(text_of(texts::invoice_chosen_twice));
      auto o =
          std::find_if(open.begin(), open.end(), [&](const OpenInvoice& i) { return i.document_id == a.document_id; });
      if (o == open.end())
        fail(text_of(texts::invoice_not_open_a) + std::to_string(a.document_id) + text_of(texts::invoice_not_open_b));
      if (a.amount > o->remaining_amount)
        fail(text_of(texts::allocation_above_remaining_a) +
             (o->invoice_number ? *o->invoice_number : std::to_string(a.document_id)) + " (" + format_amount(a.amount) +
             ")" + text_of(texts::allocation_above_remaining_b) + format_amount(o->remaining_amount) +
             text_of(texts::allocation_above_remaining_c));
      seen.insert(a.document_id);
      kept.push_back({a.document_id, a.amount, o->invoice_number});
      // Each part is at most its invoice's remaining amount; a sum beyond the
      // 64-bit range is above any total.
      if (__builtin_add_overflow(sum, a.amount, &sum)) sum = INT64_MAX;
    }
    // Staying below the payment is fine, as the rest becomes credit. For a payment of 1000, parts
    // of 600 and 300 pass, while 600 and 500 add up to 1100 and are refused.
    if (sum > total)
      fail(text_of(texts::allocations_above_total_a) + format_amount(sum) + text_of(texts::allocations_above_total_b) +
           format_amount(total) + text_of(texts::allocations_above_total_c));
    return kept;
  });
}

// Pays only the chosen invoices and leaves open credits and debts alone, even when money is left
// over. With 1000 received and 600 assigned, 400 stays on the receipt as credit for later payments
// out.
Result<ContactPaymentResult> apply_contact_receipt_to_invoices(db::Connection& db, std::int64_t contact_id,
                                                               const ManualPaymentInput& in,
                                                               const std::vector<InvoiceAllocation>& allocations) {
  return answer<ContactPaymentResult>([&] {
    const std::string method = opening_checks(db, contact_id, in);
    const std::int64_t x = in.payment_amount;
    // Validation runs before the transaction and the first insert, so a refused choice writes no
    // receipt.
    auto kept = validate_invoice_allocations(db, contact_id, false, x, allocations).take();

    OwnTx tx(db);
    ContactPaymentResult r;
    r.total_payment = x;
    r.manual_payment_id =
        insert_receipt_row(db, contact_id, x, x, in, method, "active", false, std::nullopt, in.description);
    for (const auto& k : kept) {
      record_linked_invoice_payment(db, r.manual_payment_id, k.document_id, k.invoice_number, k.amount, method, in,
                                    texts::receipt_label);
      r.processed_invoices.push_back({k.document_id, k.invoice_number, k.amount});
    }
    std::int64_t left = x - traced_by_new_receipt(db, r.manual_payment_id);
    store_receipt_rest(db, r.manual_payment_id, left);
    book_money(db, r.manual_payment_id, kReceive, method, in);
    tx.commit();
    // The receipt made no settlements on manual rows here, so everything that does not remain went
    // to invoices.
    r.allocated_to_invoices = x - left;
    r.credit_remaining = left;
    r.message = text_of(left > 0 ? texts::chosen_with_credit : texts::chosen_settled);
    return r;
  });
}

// Pays only the chosen invoices, and turns what they do not cover into a surplus row tied to the
// payment.
Result<PaymentOutIds> apply_contact_payment_out_to_invoices(db::Connection& db, std::int64_t contact_id,
                                                            const ManualPaymentInput& in,
                                                            const std::vector<InvoiceAllocation>& allocations) {
  return answer<PaymentOutIds>([&] {
    const std::string method = opening_checks(db, contact_id, in);
    const std::int64_t x = in.payment_amount;
    auto kept = validate_invoice_allocations(db, contact_id, true, x, allocations).take();

    OwnTx tx(db);
    const std::int64_t p = insert_settled_pay_to_customer(db, contact_id, x, in, method);
    std::int64_t sum = 0;
    for (const auto& k : kept) {
      record_linked_invoice_payment(db, p, k.document_id, k.invoice_number, k.amount, method, in,
                                    texts::payment_out_label);
      sum += k.amount;
    }
    book_money(db, p, kPayOut, method, in);
    // Validation has kept the sum within the payment, so the rest cannot be negative and adding
    // the parts up cannot overflow. With 1000 paid and 700 assigned, 300 becomes the surplus.
    std::int64_t left = x - sum;
    std::int64_t a = p;
    if (left > 0)
      a = insert_receipt_row(db, contact_id, left, left, in, method, "active", true, p, auto_credit_description(in));
    tx.commit();
    return PaymentOutIds{p, a};
  });
}

// Pays one debt, in part or in full. A payable debt is settled by a payment out, any other by a
// receipt. The payment may not exceed what is left on the debt, so it is used up at once: the
// receipt is stored with 0 remaining and no surplus row is needed.
Result<std::int64_t> settle_manual_debt_by_payment(db::Connection& db, std::int64_t contact_id, std::int64_t debt_id,
                                                   const ManualPaymentInput& in) {
  return answer<std::int64_t>([&] {
    std::string debt_type;
    std::int64_t remaining = 0;
    try {
      // Asking for the contact together with the id keeps a debt of another contact from being
      // paid here.
      auto s = db.prepare("SELECT debt_type, remaining_amount FROM manual_debts WHERE id = ?1 AND contact_id = ?2");
      s.bind_all(debt_id, contact_id);
      // This failure is caught just below and given the same text as any other failed lookup.
      if (!s.step()) fail(db::kNoRows);
      debt_type = t::text(s, 0);
      remaining = t::i64(s, 1);
    } catch (const Failure&) {
      fail(text_of(texts::debt_not_found));
    }
    if (in.payment_amount <= 0) fail(text_of(texts::payment_amount_not_positive));
    if (in.payment_amount > remaining) fail(text_of(texts::max_payable) + format_amount(remaining));

    const std::string method(normalize_payment_method(in.payment_method));
    check_named_account(db, in, method);
    OwnTx tx(db);
    const bool payable = debt_type == "payable";
    std::int64_t id = payable ? insert_settled_pay_to_customer(db, contact_id, in.payment_amount, in, method)
                              : insert_receipt_row(db, contact_id, in.payment_amount, 0, in, method, "settled", false,
                                                   std::nullopt, in.description);
    insert_manual_payment_settlement(db, id, true, debt_id, in.payment_amount);
    // With 500 left and 200 paid the debt stays active at 300; paying the full 500 makes it
    // "paid".
    update_manual_debt_remaining(db, debt_id, remaining - in.payment_amount);
    book_money(db, id, payable ? kPayOut : kReceive, method, in);
    tx.commit();
    return id;
  });
}

// Computes how much of a payment was used without a row that says where. From the amount it takes
// the remaining part, the linked document payments, the settlements made by it and against it, and
// its live surplus rows. A receipt of 1000 with 200 left, 500 on invoices and 300 on debts gives
// 0; with only 100 on debts it gives 200. A negative remaining amount counts as 0.
Result<std::int64_t> untraced_manual_payment_amount(db::Connection& db, std::int64_t payment_id) {
  return answer<std::int64_t>([&]() -> std::int64_t {
    auto s = db.prepare(
        "SELECT m.amount - MAX(m.remaining_amount, 0) "
        "- (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE manual_payment_id = m.id) "
        "- (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements WHERE manual_payment_id = m.id) "
        "- (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements "
        "   WHERE target_kind = 'manual_payment' AND target_id = m.id) "
        "- (SELECT COALESCE(SUM(x.amount), 0) FROM contact_manual_payments x WHERE x.batch_source_id = m.id "
        "   AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled') "
        "FROM contact_manual_payments m WHERE m.id = ?1");
    s.bind(1, payment_id);
    if (!s.step()) fail(db::kNoRows);
    return t::i64(s, 0);
  });
}

// Gives an amount back to a row that had been settled and makes it active again, without going
// above its original amount. A debt of 500 with 400 remaining that gets 200 back ends at 500, not
// 600. The trace itself is left to the caller, who must delete it so that the amount is not given
// back twice.
Result<void> restore_settlement_target(db::Connection& db, std::string_view target_kind, std::int64_t target_id,
                                       std::int64_t amount) {
  return answer<void>([&]() -> Result<void> {
    if (target_kind == kTargetDebt) {
      auto s = db.prepare("SELECT amount, remaining_amount FROM manual_debts WHERE id = ?1");
      s.bind(1, target_id);
      // A debt that no longer exists has nothing to restore, so undoing a payment does not fail on
      // it.
      if (!s.step()) return ok();
      std::int64_t total = t::i64(s, 0), remaining = t::i64(s, 1);
      std::int64_t back;
      // A sum beyond the 64-bit range is held at the maximum, and the cap at the original amount
      // then applies as usual.
      if (__builtin_add_overflow(remaining, amount, &back)) back = INT64_MAX;
      update_manual_debt_remaining(db, target_id, std::min(total, back));
      return ok();
    }
    // A cancelled payment is skipped, otherwise giving an amount back would bring it to life
    // again.
    db.run(
        "UPDATE contact_manual_payments SET remaining_amount = MIN(amount, remaining_amount + ?1), "
        "status = 'active', updated_at = CURRENT_TIMESTAMP WHERE id = ?2 AND status <> 'cancelled'",
        amount, target_id);
    return ok();
  });
}

// Undoes the settlements that used the given row as their target: each settling payment gets its
// part back, and the trace is deleted. The target's own remaining amount is not changed; the
// returned total lets the caller do that.
Result<std::int64_t> reverse_target_settlements(db::Connection& db, std::string_view target_kind,
                                                std::int64_t target_id) {
  return answer<std::int64_t>([&] {
    struct Row {
      std::int64_t id, source, amount;
    };
    // The rows are copied and the statement closed first, since the loop deletes from the table
    // being read.
    std::vector<Row> rows;
    {
      auto s = db.prepare(
          "SELECT id, manual_payment_id, amount FROM manual_payment_settlements WHERE target_kind = ?1 AND "
          "target_id = ?2");
      s.bind_all(target_kind, target_id);
      while (s.step()) rows.push_back({t::i64(s, 0), t::i64(s, 1), t::i64(s, 2)});
    }
    std::int64_t total = 0;
    for (const auto& r : rows) {
      restore_settlement_target(db, kTargetPayment, r.source, r.amount).take();
      db.run("DELETE FROM manual_payment_settlements WHERE id = ?1", r.id);
      total += r.amount;
    }
    return total;
  });
}

// Dissolves the surplus rows of a payment out that is being cancelled. The first pass takes back
// what later payments settled against them; the second decides about each row from what is then
// still consumed.
Result<void> release_batch_auto_credits(db::Connection& db, std::int64_t source_payment_id, bool hard_delete) {
  return answer<void>([&]() -> Result<void> {
    constexpr std::string_view kRows =
        "SELECT id, amount, remaining_amount FROM contact_manual_payments WHERE batch_source_id = ?1 AND "
        "COALESCE(is_auto_credit, 0) = 1 AND status <> 'cancelled'";
    std::vector<std::int64_t> ids;
    {
      auto s = db.prepare(kRows);
      s.bind(1, source_payment_id);
      while (s.step()) ids.push_back(t::i64(s, 0));
    }
    for (auto id : ids) {
      std::int64_t back = reverse_target_settlements(db, kTargetPayment, id).take();
      // The surplus row gets back what its reversed settlements had taken. With an amount of 400,
      // 100 remaining and 200 reversed, it now has 300 remaining.
      if (back >= 1)
        db.run(
            "UPDATE contact_manual_payments SET remaining_amount = MIN(amount, remaining_amount + ?1) "
            "WHERE id = ?2",
            back, id);
    }
    struct Row {
      std::int64_t id, amount, remaining;
    };
    // The rows are read again because the first pass has changed their remaining amounts.
    std::vector<Row> rows;
    {
      auto s = db.prepare(kRows);
      s.bind(1, source_payment_id);
      while (s.step()) rows.push_back({t::i64(s, 0), t::i64(s, 1), t::i64(s, 2)});
    }
    for (const auto& r : rows) {
      // What is still consumed has no settlement left to undo. In the example above that is 400 -
      // 300 = 100, so the row becomes an ordinary open receipt of 100, cut loose from its source.
      // With nothing consumed the row is deleted or marked cancelled, as hard_delete says.
      std::int64_t consumed = r.amount - std::max<std::int64_t>(r.remaining, 0);
      if (consumed > 0)
        db.run(
            "UPDATE contact_manual_payments SET is_auto_credit = 0, batch_source_id = NULL, amount = ?1, "
            "remaining_amount = ?1, status = 'active', description = ?2, updated_at = CURRENT_TIMESTAMP "
            "WHERE id = ?3",
            consumed, texts::cancelled_surplus_receipt, r.id);
      else if (hard_delete)
        db.run("DELETE FROM contact_manual_payments WHERE id = ?1", r.id);
      else
        db.run("UPDATE contact_manual_payments SET status = 'cancelled', updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
               r.id);
    }
    return ok();
  });
}

// Undoes a payment's effects first and only then marks or removes its row. A payment that is
// already cancelled had its effects undone before, so that step is skipped, as repeating it would
// give amounts back twice; its row is then removed for good, whatever hard_delete says.
Result<void> cancel_manual_payment(db::Connection& db, std::int64_t payment_id, bool hard_delete) {
  return answer<void>([&]() -> Result<void> {
    std::string status;
    {
      auto s = db.prepare("SELECT status FROM contact_manual_payments WHERE id = ?1");
      s.bind(1, payment_id);
      if (!s.step()) fail(text_of(texts::manual_payment_not_found));
      status = s.opt_text(0).value_or("");
    }
    OwnTx tx(db);
    const bool was_cancelled = status == "cancelled";
    if (!was_cancelled) {
      std::int64_t untraced = untraced_manual_payment_amount(db, payment_id).take();
      // If part of the payment was used with no record of where, it cannot be given back, so
      // cancelling is refused before anything is changed. A result below 0 does not block.
      if (untraced > 0) fail(text_of(texts::untraced_a) + format_amount(untraced) + text_of(texts::untraced_b));

      std::vector<std::pair<std::int64_t, std::int64_t>> linked;
      {
        auto s = db.prepare("SELECT id, document_id FROM document_payments WHERE manual_payment_id = ?1");
        s.bind(1, payment_id);
        while (s.step()) linked.emplace_back(t::i64(s, 0), t::i64(s, 1));
      }
      // Several payments of one payment can belong to the same document, as with installments; the
      // set makes each document settle once, after its payments are gone.
      std::set<std::int64_t> documents;
      for (const auto& [dp, doc] : linked) {
        // The ledger entries are found through the document payment's id, so they go before the
        // row does.
        ledger::remove_account_ledger_entries(db, ledger::source::document_payment, dp).take();
        db.run("DELETE FROM document_payments WHERE id = ?1", dp);
        documents.insert(doc);
      }
      for (auto doc : documents) payment_settlement::settle_document_payments(db, doc);

      struct Made {
        std::int64_t id;
        std::string kind;
        std::int64_t target, amount;
      };
      std::vector<Made> made;
      {
        auto s = db.prepare(
            "SELECT id, target_kind, target_id, amount FROM manual_payment_settlements WHERE manual_payment_id = ?1");
        s.bind(1, payment_id);
        while (s.step()) made.push_back({t::i64(s, 0), s.opt_text(1).value_or(""), t::i64(s, 2), t::i64(s, 3)});
      }
      for (const auto& m : made) {
        // Any kind other than a debt, a missing one included, is treated as a manual payment.
        restore_settlement_target(db, m.kind == kTargetDebt ? kTargetDebt : kTargetPayment, m.target, m.amount).take();
        db.run("DELETE FROM manual_payment_settlements WHERE id = ?1", m.id);
      }
      // The other direction: payments that had used this one as their target get their parts back.
      // The total is not needed, because this payment's own row is about to be cancelled.
      reverse_target_settlements(db, kTargetPayment, payment_id).take();
      // The surplus rows are found through batch_source_id, so this has to come before the links
      // to this payment are cleared.
      release_batch_auto_credits(db, payment_id, hard_delete).take();
      ledger::remove_account_ledger_entries(db, ledger::source::manual_payment, payment_id).take();
    }
    if (!hard_delete && !was_cancelled) {
      db.run("UPDATE contact_manual_payments SET status = 'cancelled', updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
             payment_id);
    } else {
      // Removing the row for good means clearing what still names it first. Document payments lose
      // only the link and stay.
      db.run("UPDATE document_payments SET manual_payment_id = NULL WHERE manual_payment_id = ?1", payment_id);
      // The cancelled surplus rows of this payment out mean nothing without
      // it and go with it; one that something still names keeps only its row.
      db.run(
          "DELETE FROM contact_manual_payments WHERE batch_source_id = ?1 AND COALESCE(is_auto_credit, 0) = 1 AND "
          "status = 'cancelled' AND NOT EXISTS (SELECT 1 FROM manual_payment_settlements s WHERE "
          "s.manual_payment_id = contact_manual_payments.id OR (s.target_kind = 'manual_payment' AND s.target_id = "
          "contact_manual_payments.id)) AND NOT EXISTS (SELECT 1 FROM document_payments d WHERE d.manual_payment_id "
          "= contact_manual_payments.id) AND NOT EXISTS (SELECT 1 FROM cheques_received c WHERE c.manual_payment_id "
          "= contact_manual_payments.id OR (c.transferred_payment_kind = 'manual' AND c.transferred_payment_id = "
          "contact_manual_payments.id)) AND NOT EXISTS (SELECT 1 FROM cheques_issued c WHERE c.manual_payment_id = "
          "contact_manual_payments.id)",
          payment_id);
      // This must follow the deletion above, which finds the surplus rows through this very
      // column. Rows that survived it are detached here.
      db.run("UPDATE contact_manual_payments SET batch_source_id = NULL WHERE batch_source_id = ?1", payment_id);
      db.run(
          "DELETE FROM manual_payment_settlements WHERE manual_payment_id = ?1 OR "
          "(target_kind = 'manual_payment' AND target_id = ?1)",
          payment_id);
      db.run("DELETE FROM contact_manual_payments WHERE id = ?1", payment_id);
    }
    tx.commit();
    return ok();
  });
}

namespace {

// The payment recorded when a received cheque was passed on to a contact
// stands for that cheque leaving the business. Cancelling it means the cheque
// was not passed on after all: the cheque comes back into hand through its own
// status change, which takes the payment back and clears the cheque's link to
// it. Removing the payment alone would leave the cheque pointing at a payment
// that no longer exists, and every later change of the cheque would fail. The
// payment goes for good either way, as undoing a transfer always removes it.
Result<void> cancel_transfer_payment_or_payment(db::Connection& db, std::int64_t payment_id, bool hard_delete) {
  std::optional<std::int64_t> cheque;
  {
    auto s = db.prepare(
        "SELECT id FROM cheques_received WHERE transferred_payment_id = ?1 AND transferred_payment_kind = 'manual' "
        "ORDER BY id LIMIT 1");
    s.bind(1, payment_id);
    if (s.step()) cheque = t::i64(s, 0);
  }
  // Without a transferred cheque behind it the payment is cancelled in the ordinary way.
  if (!cheque) return cancel_manual_payment(db, payment_id, hard_delete);
  cheques::UpdateChequeStatusInput back;
  back.status = std::string(cheques::status::pending);
  back.status_note = text_of(texts::cancelled_from_contact_card);
  OwnTx tx(db);
  cheques::change_cheque_received_status(db, *cheque, back);
  tx.commit();
  return ok();
}

}  // namespace

// Cancels a payment through its cheque when there is one, so that cheque and payment do not drift
// apart. A payment booked by a received or issued cheque is undone by removing that cheque or
// setting it to cancelled, depending on hard_delete; otherwise the payment may still stand for a
// cheque passed on, which the helper above handles.
Result<void> cancel_manual_payment_and_cheque(db::Connection& db, std::int64_t payment_id, bool hard_delete) {
  return answer<void>([&]() -> Result<void> {
    std::string kind;
    std::int64_t cheque = 0;
    {
      auto s = db.prepare(
          "SELECT 'received', id FROM cheques_received WHERE manual_payment_id = ?1 UNION ALL "
          "SELECT 'issued', id FROM cheques_issued WHERE manual_payment_id = ?1 LIMIT 1");
      s.bind(1, payment_id);
      if (!s.step()) return cancel_transfer_payment_or_payment(db, payment_id, hard_delete);
      kind = text::trimmed(s.text(0));
      cheque = t::i64(s, 1);
    }
    if (kind != "received" && kind != "issued") fail(text_of(texts::invalid_cheque_kind) + kind);
    const bool received = kind == "received";
    // The cheque's own writers undo its booking, and with it this payment.
    OwnTx tx(db);
    if (hard_delete) {
      if (received)
        cheques::remove_cheque_received(db, cheque);
      else
        cheques::remove_cheque_issued(db, cheque);
    } else {
      cheques::UpdateChequeStatusInput change;
      change.status = std::string(cheques::status::cancelled);
      change.status_note = text_of(texts::cancelled_from_contact_card);
      if (received)
        cheques::change_cheque_received_status(db, cheque, change);
      else
        cheques::change_cheque_issued_status(db, cheque, change);
    }
    tx.commit();
    return ok();
  });
}

// The two kinds of empty answer differ. No value means the automatic order; an empty list means
// manual mode with nothing chosen, so a receipt of 1000 stays entirely as credit and no invoice is
// touched. Parts of 0 or less are dropped.
std::optional<std::vector<InvoiceAllocation>> chosen_invoice_allocations(const ContactMoneyInput& in) {
  if (!in.settlement_mode || text::trim(*in.settlement_mode) != "manual") return std::nullopt;
  std::vector<InvoiceAllocation> out;
  if (in.allocations)
    for (const auto& a : *in.allocations)
      if (a.amount > 0) out.push_back(a);
  return out;
}

// Gives details only for a cheque payment with a cheque number that is not blank. Without them the
// payment takes the ordinary path, and no cheque row is written for it.
std::optional<ChequeDetailsInput> payment_cheque_details(const ContactMoneyInput& in) {
  if (!is_cheque_payment(in.payment_method) || !in.cheque) return std::nullopt;
  if (text::trim(in.cheque->cheque_number).empty()) return std::nullopt;
  return in.cheque;
}

namespace {

// The name the cheque of a receipt or payment is written to.
std::string query_contact_name(db::Connection& db, std::int64_t contact_id) {
  // A missing contact and a failed read end in the same message.
  try {
    auto s = db.prepare("SELECT name FROM contacts WHERE id = ?1");
    s.bind(1, contact_id);
    if (!s.step()) fail(db::kNoRows);
    return t::text(s, 0);
  } catch (const Failure&) {
    fail(text_of(texts::counterparty_not_found));
  }
}

// The settlement a cheque's booking applies: the chosen invoices, or oldest
// first with no invoice ahead of the others.
cheques::BookingSettlement cheque_settlement(const std::optional<std::vector<InvoiceAllocation>>& chosen) {
  cheques::BookingSettlement s;
  if (chosen) {
    s.chosen = true;
    s.allocations = *chosen;
  }
  return s;
}

cheques::ChequePaymentFields cheque_payment_fields(db::Connection& db, std::int64_t contact_id,
                                                   const ContactMoneyInput& in) {
  return {contact_id, query_contact_name(db, contact_id), in.payment_amount, in.payment_date, in.description};
}

}  // namespace

// With cheque details the cheque is stored first and its booking creates the receipt, so the
// receipt must not be applied here again. Otherwise the chosen invoices are paid, or the automatic
// order is used with no invoice put first.
Result<ContactPaymentResult> register_contact_receipt(db::Connection& db, std::int64_t contact_id,
                                                      const ContactMoneyInput& in) {
  auto chosen = chosen_invoice_allocations(in);
  if (auto details = payment_cheque_details(in)) {
    return answer<ContactPaymentResult>([&]() -> ContactPaymentResult {
      auto cheque = cheques::received_cheque_from_details(*details, cheque_payment_fields(db, contact_id, in));
      OwnTx tx(db);
      auto stored = cheques::insert_cheque_received(db, cheque, cheque_settlement(chosen));
      // Failing before the commit undoes the stored cheque, so no cheque is left without its
      // receipt. That holds as well when the caller owns the transaction, provided it does not
      // commit after the error.
      if (!stored.booking || !stored.booking->receipt_result) fail(text_of(texts::receipt_cheque_not_booked));
      tx.commit();
      return std::move(*stored.booking->receipt_result);
    });
  }
  if (chosen) return apply_contact_receipt_to_invoices(db, contact_id, in, *chosen);
  return apply_contact_receipt(db, contact_id, in, std::nullopt);
}

// Follows the same three paths as the receipt, but answers only the payment's id. The id of a
// surplus row is dropped, since the surplus can be found through its link to the payment.
Result<std::int64_t> register_contact_payment_out(db::Connection& db, std::int64_t contact_id,
                                                  const ContactMoneyInput& in) {
  auto chosen = chosen_invoice_allocations(in);
  if (auto details = payment_cheque_details(in)) {
    return answer<std::int64_t>([&]() -> std::int64_t {
      auto cheque = cheques::issued_cheque_from_details(*details, cheque_payment_fields(db, contact_id, in));
      OwnTx tx(db);
      auto stored = cheques::insert_cheque_issued(db, cheque, cheque_settlement(chosen));
      if (!stored.booking) fail(text_of(texts::payment_cheque_not_booked));
      tx.commit();
      return stored.booking->manual_payment_id;
    });
  }
  auto r = chosen ? apply_contact_payment_out_to_invoices(db, contact_id, in, *chosen)
                  : apply_contact_payment_out(db, contact_id, in, std::nullopt);
  if (!r.ok()) return err(r.error());
  return r->first;
}

namespace {

// Each command is one transaction: the apply operations write inside it.
Result<ContactPaymentResult> apply_contact_receipt_command(db::Connection& db, std::int64_t contact_id,
                                                           ContactMoneyInput payment) {
  // This transaction is already open when the operations below create their OwnTx, so those do
  // nothing and the commit here is the one that counts.
  db::Tx tx(db);
  // A failure leaves at take(), before the commit.
  auto r = register_contact_receipt(db, contact_id, payment).take();
  tx.commit();
  return r;
}

Result<std::int64_t> apply_contact_payment_out_command(db::Connection& db, std::int64_t contact_id,
                                                       ContactMoneyInput payment) {
  db::Tx tx(db);
  auto id = register_contact_payment_out(db, contact_id, payment).take();
  tx.commit();
  return id;
}

// Absent hardDelete is a soft cancel.
Result<void> cancel_contact_manual_payment(db::Connection& db, std::int64_t payment_id,
                                           std::optional<bool> hard_delete) {
  db::Tx tx(db);
  // A live surplus row belongs to the payment out that made it and is released together with that
  // payment; cancelling it alone would leave the payment with an amount that nothing accounts for.
  // Once its link is cleared, the row can be cancelled like any other.
  if (db.exists("SELECT 1 FROM contact_manual_payments WHERE id = ?1 AND COALESCE(is_auto_credit, 0) = 1 AND "
                "status <> 'cancelled' AND batch_source_id IS NOT NULL",
                payment_id))
    return err(text_of(texts::auto_credit_not_cancellable));
  cancel_manual_payment_and_cheque(db, payment_id, hard_delete.value_or(false)).take();
  tx.commit();
  return ok();
}

// The command names and argument keys are what callers send, so renaming one breaks them even
// though the code here still compiles.
const Registration contact_money_commands{
    command("apply_contact_receipt_command", Runs::task, apply_contact_receipt_command, arg<std::int64_t>("contactId"),
            arg<ContactMoneyInput>("payment")),
    command("apply_contact_payment_out_command", Runs::task, apply_contact_payment_out_command,
            arg<std::int64_t>("contactId"), arg<ContactMoneyInput>("payment")),
    command("cancel_contact_manual_payment", Runs::task, cancel_contact_manual_payment, arg<std::int64_t>("paymentId"),
            arg<std::optional<bool>>("hardDelete")),
};

}  // namespace

}  // namespace orv::contact_money
