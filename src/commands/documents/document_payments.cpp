#include "commands/documents/document_payments.h"

#include <sqlite3.h>

#include <algorithm>

#include "commands/documents/installments.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "core/trim.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::document_payments {

namespace {

namespace t = db::typed;

std::string text_of(std::string_view s) { return std::string(s); }

// The document as the document list shows it; every failure is "not found".
Document load_document_record(db::Connection& db, std::int64_t document_id) {
  Result<Document> d = err("");
  try {
    d = documents::query_document_by_id(db, document_id);
  } catch (const std::exception&) {
  }
  if (!d.ok()) fail(text_of(texts::document_not_found));
  return std::move(d).value();
}

}  // namespace

std::optional<std::string> validate_document_payment(const DocumentPaymentInput& p) {
  if (p.payment_amount <= 0) return text_of(texts::amount_not_positive);
  if (text::trim(p.payment_date).empty()) return text_of(texts::date_required);
  if (is_cheque_payment(p.payment_method) && (!p.cheque_date || text::trim(*p.cheque_date).empty()))
    return text_of(texts::cheque_date_required);
  return std::nullopt;
}

// A payment within what the document still owes is its own document payment
// with its money movement; a larger one goes through the contact's account
// (see the header). Either way the whole change is one transaction, and the
// document and the sum of its payments are read once, at its start: the
// settlement goes on from what the payment added to them.
Result<Document> add_document_payment(db::Connection& db, std::int64_t document_id, DocumentPaymentInput payment) {
  if (auto bad = validate_document_payment(payment)) return err(*bad);
  payment.payment_method = std::string(normalize_payment_method(payment.payment_method));

  db::Tx tx(db);
  std::int64_t payable = 0;
  std::string kind, ledger_type;
  // The surplus path's own reading of the type and contact; a value it cannot
  // read refuses only that path.
  std::optional<std::string> surplus_type;
  std::optional<std::int64_t> contact;
  try {
    auto s = db.prepare(
        "SELECT payable_amount, COALESCE(NULLIF(TRIM(invoice_kind), ''), 'invoice'), document_type, type, "
        "COALESCE(document_type, type, 'sale'), contact_id FROM documents WHERE id = ?1");
    s.bind(1, document_id);
    if (!s.step()) fail(db::kNoRows);
    payable = t::i64(s, 0);
    kind = t::text(s, 1);
    ledger_type = ledger::document_type_of(s.text(2), s.text(3));
    try {
      surplus_type = t::text(s, 4);
      contact = t::opt_i64(s, 5);
    } catch (const Failure&) {
      surplus_type.reset();
    }
  } catch (const Failure&) {
    return err(text_of(texts::document_not_found));
  }
  if (kind == "proforma") return err(text_of(texts::proforma_refused));
  std::int64_t paid = 0;
  // A sum of whole amounts goes on exactly with the new one; a file whose
  // amounts are not all whole (hand edits) is summed again after the write.
  bool paid_exact = false;
  {
    auto s = db.prepare(
        "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
        "status = 'completed'");
    s.bind(1, document_id);
    if (s.step()) {
      paid = s.opt_i64(0).value_or(0);
      paid_exact = s.type(0) == SQLITE_INTEGER;
    }
  }
  std::int64_t owed;
  if (__builtin_sub_overflow(payable, paid, &owed)) owed = paid < 0 ? INT64_MAX : 0;
  const std::int64_t remaining = std::max<std::int64_t>(owed, 0);

  if (payment.payment_amount <= remaining) {
    payment_settlement::NewDocumentPayment p;
    p.document_id = document_id;
    p.payment_date = text::trimmed(payment.payment_date);
    p.payment_amount = payment.payment_amount;
    p.payment_method = payment.payment_method;
    p.account_id = payment.account_id;
    p.reference_number = payment.reference_number;
    p.bank_name = payment.bank_name;
    p.account_number = payment.account_number;
    p.cheque_number = payment.cheque_number;
    p.cheque_date = payment.cheque_date;
    p.description = payment.description;
    p.document_type = ledger_type;
    payment_settlement::insert_document_payment(db, p);
    // Within what is owed, the new sum stays within the payable amount.
    if (paid_exact)
      payment_settlement::settle_document_payments(db, document_id, {payable, paid + payment.payment_amount});
    else
      payment_settlement::settle_document_payments(db, document_id);
    tx.commit();
    return load_document_record(db, document_id);
  }

  if (!surplus_type) return err(text_of(texts::document_not_found));
  if (!contact)
    return err(text_of(texts::surplus_a) + std::to_string(payment.payment_amount) + text_of(texts::surplus_b) +
               std::to_string(remaining) + text_of(texts::surplus_c));
  contact_money::ManualPaymentInput in = payment;
  in.payment_date = text::trimmed(payment.payment_date);
  if (*surplus_type == "purchase" || *surplus_type == "return_sale")
    contact_money::apply_contact_payment_out(db, *contact, in, document_id).take();
  else
    contact_money::apply_contact_receipt(db, *contact, in, document_id).take();
  tx.commit();
  return load_document_record(db, document_id);
}

namespace {

// Whether the installment is marked as (partly) paid.
bool installment_marked_paid(db::Connection& db, std::int64_t installment_id) {
  try {
    return db.one_i64("SELECT paid_amount > 0 AND status <> 'unpaid' FROM installments WHERE id = ?1", installment_id)
               .value_or(0) != 0;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace

std::optional<std::int64_t> remove_document_payment(db::Connection& db, std::int64_t payment_id) {
  std::int64_t document_id = 0, amount = 0;
  std::optional<std::int64_t> manual, installment;
  try {
    auto s = db.prepare(
        "SELECT document_id, payment_amount, manual_payment_id, installment_id FROM document_payments WHERE id = ?1");
    s.bind(1, payment_id);
    if (!s.step()) return std::nullopt;
    document_id = t::i64(s, 0);
    amount = t::i64(s, 1);
    manual = t::opt_i64(s, 2);
    installment = t::opt_i64(s, 3);
  } catch (const Failure&) {
    return std::nullopt;
  }
  if (installment && installment_marked_paid(db, *installment)) {
    installments::unpay_installment_payment(db, *installment, payment_id);
  } else {
    ledger::remove_account_ledger_entries(db, ledger::source::document_payment, payment_id).take();
    if (db.run("DELETE FROM document_payments WHERE id = ?1", payment_id) == 0) return std::nullopt;
    payment_settlement::settle_document_payments(db, document_id);
  }
  if (manual) payment_settlement::release_manual_payment_amount(db, *manual, amount);
  return document_id;
}

// The payment's money movement goes back out of its account, the document is
// re-settled, and a receipt it was taken from gets the amount back (the
// receipt is cancelled once nothing of it stays used).
Result<Document> delete_document_payment(db::Connection& db, std::int64_t payment_id) {
  db::Tx tx(db);
  auto document_id = remove_document_payment(db, payment_id);
  if (!document_id) return err(text_of(texts::payment_not_found));
  tx.commit();
  return load_document_record(db, *document_id);
}

Result<std::vector<DocumentPayment>> get_document_payments(db::Connection& db, std::int64_t document_id) {
  return payment_settlement::list_document_payments(db, document_id);
}

namespace {

const Registration document_payments_commands{
    command("add_document_payment", Runs::task, add_document_payment, arg<std::int64_t>("documentId"),
            arg<DocumentPaymentInput>("payment")),
    command("delete_document_payment", Runs::task, delete_document_payment, arg<std::int64_t>("paymentId")),
    command("get_document_payments", Runs::task, get_document_payments, arg<std::int64_t>("documentId")),
};

}  // namespace

}  // namespace orv::document_payments
