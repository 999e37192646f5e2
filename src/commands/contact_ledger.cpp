/*
 * Builds a contact's statement and the balances drawn from it. The append functions turn
 * documents, payments, installments, debts and cheques into rows of one shape, which are collected
 * in a deque and ordered by date through a list of positions. A debit raises what the contact owes
 * the business and a credit lowers it, so the net is debits less credits. The net of a statement
 * is summed from its rows, while the nets of all contacts come from grouped queries that repeat
 * the same rules in SQL; a change to one side needs the same change on the other. Asking for a
 * contact's balance first re-settles its installment documents, so that path can write.
 */
#include "commands/contact_ledger.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "commands/payment_settlement.h"
#include "core/trim.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::contact_ledger {

namespace {

namespace typed = db::typed;

// The document's type as the statement reads it: the trimmed document_type,
// else the trimmed older type, else "sale" (SQL TRIM, spaces only).
#define ORV_LEDGER_DOC_TYPE "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')"
// A null or blank invoice_kind counts as an ordinary invoice; without the COALESCE the comparison
// would be null and the row would drop out. Both macros expect the documents table under the alias
// d.
#define ORV_NOT_PROFORMA "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'"

// Reads one row with `read`; a row whose columns do not fit is left out, as
// the statement does for every kind of row but the manual debts. A failing
// step still ends the statement.
template <class F>
void each_readable_row(db::Stmt& s, F&& read) {
  while (s.step()) {
    // The callbacks read their columns before they store anything, so a row that throws midway
    // leaves no half-filled entry behind.
    try {
      read();
    } catch (const Failure&) {
      continue;
    }
  }
}

// A purchase and a customer's return both leave the business owing the contact, so the invoice is
// a credit and a payment on it a debit. The argument must already be normalized by
// ledger_document_type, since nothing is trimmed here.
bool is_purchase_side(std::string_view ledger_type) {
  return ledger_type == "purchase" || ledger_type == "return_sale";
}

// Falls back to the id on a null number alone: document 17 without a number shows as 17, but an
// empty number stays empty.
std::string invoice_text(const std::optional<std::string>& number, std::int64_t document_id) {
  return number ? *number : std::to_string(document_id);
}

// The stored status stays at the front of the combined text, which is why ledger_net_balance
// searches for "cancelled" inside it instead of comparing the whole.
std::string with_remaining(const std::string& status, std::int64_t remaining) {
  return status + std::string(texts::remaining_label) + std::to_string(remaining) + ")";
}

// The statuses in which a cheque pays nothing, as its booking counts them: a
// returned cheque was handed back unpaid and gave the invoices their debt back.
bool is_void_cheque_status(std::string_view status) {
  return status == "cancelled" || status == "bounced" || status == "returned";
}

// What a manual payment's row shows of its cheque; kind is "received" or "issued", after the table
// the cheque came from.
struct PaymentCheque {
  std::int64_t id = 0;
  std::string kind;
  std::optional<std::string> number, due_date, bank_name, status;
};

// The order by date and then id, both descending, outlives the final sort: that sort is stable, so
// two documents of one day stay with the higher id first.
void append_documents(db::Connection& db, std::int64_t contact, std::deque<ContactLedgerRow>& out) {
  auto s = db.prepare(
      "SELECT d.id, d.date, d.invoice_number, d.payable_amount, d.payment_status, d.paid_amount, "
      "d.remaining_amount, " ORV_LEDGER_DOC_TYPE " FROM documents d WHERE d.contact_id = ?1 AND " ORV_NOT_PROFORMA
      " AND " ORV_LEDGER_DOC_TYPE " IN ('sale', 'purchase', 'return_sale', 'return_purchase') "
      "ORDER BY d.date DESC, d.id DESC");
  s.bind(1, contact);
  each_readable_row(s, [&] {
    ContactLedgerRow r;
    std::int64_t id = typed::i64(s, 0);
    r.transaction_date = typed::text(s, 1);
    r.invoice_number = typed::opt_text(s, 2);
    r.amount = typed::i64(s, 3);
    r.status = typed::text(s, 4);
    r.paid_amount = typed::i64(s, 5);
    r.remaining_amount = typed::i64(s, 6);
    r.document_type = typed::text(s, 7);
    // The query lets through four types, so the last label below is reached by a plain sale.
    std::string lt = ledger_document_type(*r.document_type);
    std::string_view label = lt == "purchase"          ? texts::purchase_invoice
                             : lt == "return_sale"     ? texts::sale_return
                             : lt == "return_purchase" ? texts::purchase_return
                                                       : texts::sale_invoice;
    // Ids come from different tables and may coincide, so each kind of row has its own prefix:
    // document 7 is doc-7 and payment 7 is pay-7.
    r.row_key = "doc-" + std::to_string(id);
    r.source = "document";
    r.title = std::string(label) + " " + invoice_text(r.invoice_number, id);
    // A sale of 500 is a debit of 500; a receipt of 500 on it is a credit, and the two cancel out
    // in the net.
    r.flow = is_purchase_side(lt) ? "credit" : "debit";
    r.document_id = id;
    out.push_back(std::move(r));
  });
}

// Payments made by a manual payment are shown in that payment's row instead.
void append_document_payments(db::Connection& db, std::int64_t contact, std::deque<ContactLedgerRow>& out) {
  // Unlike the document rows, payments are not filtered by type: ledger_document_type turns a type
  // it does not know into a sale, and the payment then counts as a receipt. The inner join drops
  // payments whose document does not exist.
  auto s = db.prepare(
      "SELECT dp.id, dp.payment_date, dp.payment_amount, dp.payment_method, dp.description, dp.status, "
      "dp.document_id, d.invoice_number, " ORV_LEDGER_DOC_TYPE ", dp.manual_payment_id "
      "FROM document_payments dp JOIN documents d ON d.id = dp.document_id "
      "WHERE d.contact_id = ?1 AND " ORV_NOT_PROFORMA " ORDER BY dp.payment_date DESC, dp.id DESC");
  s.bind(1, contact);
  each_readable_row(s, [&] {
    ContactLedgerRow r;
    std::int64_t id = typed::i64(s, 0);
    r.transaction_date = typed::text(s, 1);
    r.amount = typed::i64(s, 2);
    r.payment_method = typed::text(s, 3);
    auto description = typed::opt_text(s, 4);
    r.status = typed::text(s, 5);
    std::int64_t doc = typed::i64(s, 6);
    r.invoice_number = typed::opt_text(s, 7);
    r.document_type = typed::text(s, 8);
    // Presence decides, whatever the manual payment's status. contact_net_balances applies the
    // same rule with manual_payment_id IS NULL, so both count the same payments.
    if (typed::opt_i64(s, 9)) return;
    bool purchase = is_purchase_side(ledger_document_type(*r.document_type));
    r.row_key = "pay-" + std::to_string(id);
    r.source = "document_payment";
    r.title = description ? *description
                          : std::string(purchase ? texts::purchase_payment : texts::sale_receipt) +
                                invoice_text(r.invoice_number, doc);
    // The opposite of the invoice's own flow, so that a payment works its invoice off: money paid
    // on a purchase is a debit, money received on a sale a credit.
    r.flow = purchase ? "debit" : "credit";
    r.document_id = doc;
    out.push_back(std::move(r));
  });
}

// Loads open auto-credit, invoice shares, debt shares and cheques into maps keyed by payment id,
// then walks the contact's payments once and merges them in. A payment without an entry in a map
// simply lacks that part.
void append_manual_payments(db::Connection& db, std::int64_t contact, std::deque<ContactLedgerRow>& out) {
  // What stays open of the auto-credit rows a payment out left, by that payment.
  std::unordered_map<std::int64_t, std::int64_t> batch_open;
  {
    // The inner MAX clamps each row before the sum, so open amounts of 30 and -10 give 30, not 20.
    // A group that is used up still yields an entry of 0, and it is the entry's presence, not its
    // amount, that hides the auto-credit rows below.
    auto s = db.prepare(
        "SELECT x.batch_source_id, COALESCE(SUM(MAX(x.remaining_amount, 0)), 0) FROM contact_manual_payments x "
        "JOIN contact_manual_payments p ON p.id = x.batch_source_id WHERE x.contact_id = ?1 "
        "AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled' AND p.status <> 'cancelled' "
        "GROUP BY x.batch_source_id");
    s.bind(1, contact);
    // An assignment evaluates its right side first, so a sum that cannot be read throws before the
    // key is inserted; a stray key would hide auto-credit rows.
    each_readable_row(s, [&] { batch_open[typed::i64(s, 0)] = typed::i64(s, 1); });
  }
  // The invoice payments, debt settlements and cheques of all the contact's
  // manual payments, each in one pass, by payment.
  std::unordered_map<std::int64_t, std::vector<AllocatedInvoice>> allocations;
  {
    // The LEFT JOIN keeps a share whose document no longer exists, with a null invoice number, so
    // that its amount still counts in the net. Shares of cancelled payments are loaded too but not
    // used, as the last query leaves those payments out.
    auto s = db.prepare(
        "SELECT dp.manual_payment_id, dp.document_id, d.invoice_number, dp.payment_amount "
        "FROM contact_manual_payments m JOIN document_payments dp ON dp.manual_payment_id = m.id "
        "LEFT JOIN documents d ON d.id = dp.document_id WHERE m.contact_id = ?1 ORDER BY dp.id");
    s.bind(1, contact);
    each_readable_row(s, [&] {
      std::int64_t mp = typed::i64(s, 0);
      // The columns are read before the map is touched, so an unreadable share does not leave an
      // empty list under the payment.
      AllocatedInvoice a{typed::i64(s, 1), typed::opt_text(s, 2), typed::i64(s, 3)};
      allocations[mp].push_back(std::move(a));
    });
  }
  std::unordered_map<std::int64_t, std::int64_t> debt_part;
  {
    // Settlements whose debt no longer exists are not counted.
    auto s = db.prepare(
        "SELECT s.manual_payment_id, COALESCE(SUM(s.amount), 0) FROM contact_manual_payments m "
        "JOIN manual_payment_settlements s ON s.manual_payment_id = m.id "
        "JOIN manual_debts md ON md.id = s.target_id WHERE m.contact_id = ?1 AND s.target_kind = 'manual_debt' "
        "GROUP BY s.manual_payment_id");
    // Read without each_readable_row: a value that does not fit fails the whole statement instead
    // of being skipped.
    s.bind(1, contact);
    while (s.step()) debt_part[typed::i64(s, 0)] = typed::i64(s, 1);
  }
  std::unordered_map<std::int64_t, PaymentCheque> cheques;  // the first one per payment, received first
  {
    auto s = db.prepare(
        "SELECT c.manual_payment_id, 0 AS k, c.id, c.cheque_number, c.due_date, c.bank_name, c.status "
        "FROM contact_manual_payments m JOIN cheques_received c ON c.manual_payment_id = m.id WHERE m.contact_id = ?1 "
        "UNION ALL SELECT c.manual_payment_id, 1 AS k, c.id, c.cheque_number, c.due_date, c.bank_name, c.status "
        "FROM contact_manual_payments m JOIN cheques_issued c ON c.manual_payment_id = m.id WHERE m.contact_id = ?1 "
        "ORDER BY 1, 2, 3");
    // The one parameter ?1 serves both halves of the union, so a single bind is enough.
    s.bind(1, contact);
    while (s.step()) {
      std::int64_t mp = typed::i64(s, 0);
      // Rows arrive by payment, then received before issued, then by id, and the first one is
      // kept: received cheque 9 wins over issued cheque 4 of the same payment.
      if (cheques.count(mp)) continue;
      PaymentCheque c;
      c.kind = typed::i64(s, 1) == 0 ? "received" : "issued";
      c.id = typed::i64(s, 2);
      c.number = typed::opt_text(s, 3);
      c.due_date = typed::opt_text(s, 4);
      c.bank_name = typed::opt_text(s, 5);
      c.status = typed::opt_text(s, 6);
      cheques.emplace(mp, std::move(c));
    }
  }

  // A null status makes the comparison null, so such a payment is left out along with the
  // cancelled ones.
  auto s = db.prepare(
      "SELECT id, payment_type, payment_date, amount, payment_method, description, status, remaining_amount, "
      "is_auto_credit, batch_source_id FROM contact_manual_payments WHERE contact_id = ?1 AND status <> 'cancelled' "
      "ORDER BY payment_date DESC, id DESC");
  s.bind(1, contact);
  each_readable_row(s, [&] {
    std::int64_t id = typed::i64(s, 0);
    std::string type = typed::text(s, 1);
    ContactLedgerRow r;
    r.transaction_date = typed::text(s, 2);
    r.amount = typed::i64(s, 3);
    r.payment_method = typed::text(s, 4);
    auto description = typed::opt_text(s, 5);
    std::string status = typed::text(s, 6);
    std::int64_t remaining = typed::i64(s, 7);
    bool auto_credit = typed::i64(s, 8) != 0;
    auto batch = typed::opt_i64(s, 9);
    // An open auto-credit row is shown on its payment out's row.
    if (auto_credit && batch && batch_open.count(*batch)) return;

    auto own_open = batch_open.find(id);
    // A payment out of 1000 with nothing of its own open, whose auto-credit row still has 300
    // open, shows 300 here. That auto-credit row was skipped above, so the 300 is counted once.
    std::int64_t credit = remaining + (own_open == batch_open.end() ? 0 : own_open->second);
    std::string_view type_title;
    // Tested before the type, so an auto-credit row is a debit whatever payment_type it stores. In
    // the last branch any type but pay_to_customer counts as a receipt.
    if (auto_credit) {
      type_title = texts::surplus_credit;
      r.flow = "debit";
    } else if (type == "pay_to_customer") {
      type_title = texts::paid_to_customer;
      r.flow = "debit";
    } else {
      type_title = texts::received_from_customer;
      r.flow = "credit";
    }
    r.row_key = "manual-" + std::to_string(id);
    r.source = "manual";
    r.title = description ? *description : std::string(type_title);
    // An auto-credit row shown on its own points at the payment that left it, while row_key keeps
    // the row's own id and so stays unique.
    r.manual_payment_id = batch ? *batch : id;
    r.status = with_remaining(status, credit);
    r.remaining_amount = credit;
    if (credit > 0) r.credit_portion = credit;
    if (auto a = allocations.find(id); a != allocations.end()) r.allocations = a->second;
    // Left unset when nothing went to debts; ledger_net_balance reads an unset value as 0.
    if (auto d = debt_part.find(id); d != debt_part.end() && d->second > 0) r.debt_settled_amount = d->second;
    if (!auto_credit) {
      if (auto c = cheques.find(id); c != cheques.end()) {
        r.cheque_id = c->second.id;
        r.cheque_kind = c->second.kind;
        r.cheque_number = c->second.number;
        r.cheque_due_date = c->second.due_date;
        r.cheque_bank_name = c->second.bank_name;
        r.cheque_status = c->second.status;
      }
    }
    // An auto-credit row is reported as a payment out whatever type it stores. The excess mark on
    // the next line makes build_contact_balance leave its amount out of the paid and received
    // totals.
    r.manual_payment_type = auto_credit ? std::string("pay_to_customer") : type;
    r.is_payment_excess = auto_credit;
    out.push_back(std::move(r));
  });
}

// Installments are shown beside the document they belong to. Their rows are left out of the net by
// ledger_net_balance, since the document's own row already carries the money and adding both would
// count it twice.
void append_installments(db::Connection& db, std::int64_t contact, std::deque<ContactLedgerRow>& out) {
  auto s = db.prepare(
      "SELECT i.id, i.due_date, i.amount, i.remaining_amount, i.status, i.installment_number, d.id, d.invoice_number "
      "FROM installments i JOIN documents d ON d.id = i.document_id WHERE d.contact_id = ?1 "
      "ORDER BY i.due_date DESC, i.id DESC");
  s.bind(1, contact);
  each_readable_row(s, [&] {
    ContactLedgerRow r;
    std::int64_t id = typed::i64(s, 0);
    r.transaction_date = typed::text(s, 1);
    r.amount = typed::i64(s, 2);
    std::int64_t remaining = typed::i64(s, 3);
    std::string status = typed::text(s, 4);
    std::int64_t number = typed::i64(s, 5);
    // A number outside 32 bits is treated like a column that does not fit: the row is left out and
    // the statement goes on.
    if (number < INT32_MIN || number > INT32_MAX) return;
    std::int64_t doc = typed::i64(s, 6);
    r.invoice_number = typed::opt_text(s, 7);
    r.row_key = "inst-" + std::to_string(id);
    r.source = "installment";
    r.title = std::string(texts::installment) + std::to_string(number) + std::string(texts::installment_invoice) +
              invoice_text(r.invoice_number, doc);
    // The flow tells open from settled here and has no effect on the net: an installment with 200
    // remaining is a debit, one with 0 a credit.
    r.flow = remaining > 0 ? "debit" : "credit";
    r.document_id = doc;
    r.status = with_remaining(status, remaining);
    r.remaining_amount = remaining;
    out.push_back(std::move(r));
  });
}

// A debt's row shows what its repayments and settlements explain; a paid part
// nothing explains is taken off its amount. Rows here are read strictly: one
// that does not fit fails the statement.
void append_manual_debts(db::Connection& db, std::int64_t contact, std::deque<ContactLedgerRow>& out) {
  struct Entry {
    std::int64_t id;
    std::string date;
    std::int64_t amount;
    std::optional<std::string> description;
  };
  // Repayments by debt id, oldest first within a debt, loaded up front so that the loop below
  // needs no query per debt.
  std::unordered_map<std::int64_t, std::vector<Entry>> entries;
  {
    // ABS drops the sign the ledger entry carries; the direction of the repayment's row is taken
    // from the debt's type instead.
    auto s = db.prepare(
        "SELECT e.source_id, e.id, e.entry_date, ABS(e.amount), e.description FROM manual_debts m "
        "JOIN account_ledger_entries e ON e.source_type = 'manual_debt_payment' AND e.source_id = m.id "
        "WHERE m.contact_id = ?1 AND COALESCE(m.status, '') <> 'cancelled' ORDER BY e.entry_date, e.id");
    s.bind(1, contact);
    while (s.step()) {
      std::int64_t debt = typed::i64(s, 0);
      Entry e{typed::i64(s, 1), typed::text(s, 2), typed::i64(s, 3), typed::opt_text(s, 4)};
      entries[debt].push_back(std::move(e));
    }
  }
  auto s = db.prepare(
      "SELECT m.id, m.debt_type, m.amount, m.remaining_amount, m.issue_date, m.description, m.status, "
      "(SELECT COALESCE(SUM(s.amount), 0) FROM manual_payment_settlements s "
      " WHERE s.target_kind = 'manual_debt' AND s.target_id = m.id) "
      "FROM manual_debts m WHERE m.contact_id = ?1 AND COALESCE(m.status, '') <> 'cancelled' "
      "ORDER BY m.issue_date DESC, m.id DESC");
  s.bind(1, contact);
  while (s.step()) {
    std::int64_t id = typed::i64(s, 0);
    std::string debt_type = typed::text(s, 1);
    std::int64_t amount = typed::i64(s, 2);
    std::int64_t remaining = typed::i64(s, 3);
    std::string issue_date = typed::text(s, 4);
    auto description = typed::opt_text(s, 5);
    std::string status = typed::text(s, 6);
    std::int64_t settled = typed::i64(s, 7);
    bool payable = debt_type == "payable";

    // Settlements count as traced but get no row here, because the manual payment that made them
    // carries the amount as debt_settled_amount on its own row.
    std::int64_t traced = settled;
    auto it = entries.find(id);
    if (it != entries.end()) {
      for (const auto& e : it->second) {
        traced += e.amount;
        // Repayment rows are pushed before the debt's amount is judged, so they appear even when
        // the debt's own row is dropped below.
        ContactLedgerRow r;
        r.row_key = "mdpay-" + std::to_string(e.id);
        r.source = "manual_debt_payment";
        r.transaction_date = e.date;
        r.title = e.description ? *e.description : std::string(payable ? texts::debt_payment : texts::claim_collection);
        r.amount = e.amount;
        // Opposite to the debt's own flow: repaying a payable debt is a debit, collecting a claim
        // a credit.
        r.flow = payable ? "debit" : "credit";
        r.manual_debt_id = id;
        r.manual_payment_type = payable ? "pay_to_customer" : "receive_from_customer";
        out.push_back(std::move(r));
      }
    }
    std::int64_t paid = amount - remaining;
    // Example: a debt of 1000 with 300 remaining has 700 paid; settlements of 200 and repayments
    // of 400 trace 600, so 100 is untraced and 900 is shown. Taking the traced 600 from 900 leaves
    // the 300 still open. If more is traced than paid, the floor of 0 keeps the shown amount from
    // growing past the debt.
    std::int64_t untraced = std::max<std::int64_t>(paid - traced, 0);
    std::int64_t shown = amount - untraced;
    // A debt of 500 paid in full with nothing traced shows 0 and gets no row, as it would add
    // nothing to the net.
    if (shown <= 0) continue;
    ContactLedgerRow r;
    r.row_key = "mdebt-" + std::to_string(id);
    r.source = "manual_debt";
    r.transaction_date = issue_date;
    r.title = manual_debt_title(debt_type, description);
    r.amount = shown;
    r.flow = payable ? "credit" : "debit";
    r.manual_debt_id = id;
    r.status = with_remaining(status, remaining);
    // The full paid part, including what is untraced, so amount and paid_amount on this row need
    // not add up with the remaining: 900 shown, 700 paid, 300 remaining.
    r.paid_amount = paid;
    r.remaining_amount = remaining;
    out.push_back(std::move(r));
  }
}

// Cheques held by a live manual payment are shown on that payment's row.
void append_cheques(db::Connection& db, std::int64_t contact, bool received, std::deque<ContactLedgerRow>& out) {
  // The subquery for the payment's status gives null both when the cheque names no manual payment
  // and when that payment does not exist. The EXISTS looks for a cheque payment of the same number
  // on the cheque's document that no manual payment made.
  auto s = db.prepare(
      received
          ? "SELECT c.id, c.cheque_number, c.bank_name, c.amount, c.issue_date, c.due_date, c.document_id, "
            "c.document_number, c.status, c.description, "
            "(SELECT m.status FROM contact_manual_payments m WHERE m.id = c.manual_payment_id), "
            "EXISTS(SELECT 1 FROM document_payments dp WHERE dp.document_id = c.document_id "
            "AND dp.payment_method = 'cheque' AND dp.cheque_number = c.cheque_number AND dp.manual_payment_id IS NULL) "
            "FROM cheques_received c WHERE c.contact_id = ?1 ORDER BY c.due_date DESC, c.id DESC"
          : "SELECT c.id, c.cheque_number, c.bank_name, c.amount, c.issue_date, c.due_date, c.document_id, "
            "c.document_number, c.status, c.description, "
            "(SELECT m.status FROM contact_manual_payments m WHERE m.id = c.manual_payment_id), "
            "EXISTS(SELECT 1 FROM document_payments dp WHERE dp.document_id = c.document_id "
            "AND dp.payment_method = 'cheque' AND dp.cheque_number = c.cheque_number AND dp.manual_payment_id IS NULL) "
            "FROM cheques_issued c WHERE c.contact_id = ?1 ORDER BY c.due_date DESC, c.id DESC");
  s.bind(1, contact);
  each_readable_row(s, [&] {
    ContactLedgerRow r;
    std::int64_t id = typed::i64(s, 0);
    r.cheque_number = typed::text(s, 1);
    r.cheque_bank_name = typed::text(s, 2);
    r.amount = typed::i64(s, 3);
    typed::text(s, 4);  // the issue date must read, though it is not shown
    r.transaction_date = typed::text(s, 5);
    r.document_id = typed::opt_i64(s, 6);
    r.invoice_number = typed::opt_text(s, 7);
    std::string status = typed::text(s, 8);
    auto description = typed::opt_text(s, 9);
    auto payment_status = typed::opt_text(s, 10);
    bool applied = typed::i64(s, 11) != 0;
    // A cheque whose payment was cancelled gets its own row back, because append_manual_payments
    // no longer shows that payment.
    if (payment_status && *payment_status != "cancelled") return;
    r.row_key = (received ? "cheque-recv-" : "cheque-issued-") + std::to_string(id);
    r.source = received ? "cheque_received" : "cheque_issued";
    r.title = description ? *description
                          : std::string(received ? texts::received_cheque : texts::issued_cheque) + *r.cheque_number;
    // Received cheques stay neutral and so do not touch the net; an issued cheque may count as
    // money paid.
    r.flow = received ? "neutral" : issued_cheque_flow(status, r.document_id.has_value());
    r.status = status;
    r.cheque_status = status;
    r.payment_method = "cheque";
    r.cheque_id = id;
    r.cheque_kind = received ? "received" : "issued";
    r.cheque_due_date = r.transaction_date;
    // With no document the EXISTS finds no match, so a received cheque without one is marked
    // unapplied unless its status is void. An issued cheque is marked just when it names a
    // document that lacks the matching payment.
    r.cheque_unapplied = !applied && !is_void_cheque_status(status) && (received || r.document_id.has_value());
    out.push_back(std::move(r));
  });
}

}  // namespace

// An empty or unknown type counts as a sale. The SQL sums pass their grouped types through here
// too, so rows and sums pick the same side.
std::string ledger_document_type(std::string_view type) {
  auto t = text::trim(type);
  if (t == "purchase" || t == "return_sale" || t == "return_purchase") return std::string(t);
  return "sale";
}

// A cheque linked to a document is neutral in every status; the status matters just for an
// unlinked one. contact_net_balances asks this same function, so the status rule lives in one
// place.
std::string issued_cheque_flow(std::string_view status, bool linked_to_document) {
  if (linked_to_document) return "neutral";
  auto t = text::trim(status);
  return t == "issued" || t == "cashed" || t == "delivered" ? "debit" : "neutral";
}

// A description of blanks falls back to the standard title, whereas the titles of payments and
// cheques fall back on a null description alone.
std::string manual_debt_title(std::string_view debt_type, const std::optional<std::string>& description) {
  if (description) {
    auto t = text::trim(*description);
    if (!t.empty()) return std::string(t);
  }
  return std::string(debt_type == "payable" ? texts::borrowed_debt : texts::lent_claim);
}

namespace {

// The statement's rows where they were collected, and their order. Rows are
// large: kept where they never move again (a vector growing row by row moved
// each one several times, and a second vector in their order was megabytes
// of fresh memory for every statement).
struct CollectedLedger {
  std::deque<ContactLedgerRow> rows;
  // Positions in rows, newest first. Readers move the rows out through these positions, so a
  // collection can be read once.
  std::vector<std::size_t> order;
};

CollectedLedger collect_contact_ledger(db::Connection& db, std::int64_t contact_id) {
  CollectedLedger c;
  auto& rows = c.rows;
  append_documents(db, contact_id, rows);
  append_document_payments(db, contact_id, rows);
  append_manual_payments(db, contact_id, rows);
  append_installments(db, contact_id, rows);
  append_manual_debts(db, contact_id, rows);
  append_cheques(db, contact_id, true, rows);
  append_cheques(db, contact_id, false, rows);
  // Newest first by the date text, byte by byte; equal dates keep the order
  // of the kinds of row above. The positions are sorted, not the rows.
  c.order.resize(rows.size());
  std::iota(c.order.begin(), c.order.end(), std::size_t{0});
  // Comparing text gives calendar order for zero-padded dates that start with the year;
  // "2024-9-01" would sort as newer than "2024-10-01". The comparison must stay strict, since the
  // sort requires that equal dates compare false both ways.
  std::stable_sort(c.order.begin(), c.order.end(), [&rows](std::size_t a, std::size_t b) {
    return rows[a].transaction_date > rows[b].transaction_date;
  });
  return c;
}

}  // namespace

std::vector<ContactLedgerRow> build_contact_ledger(db::Connection& db, std::int64_t contact_id) {
  auto c = collect_contact_ledger(db, contact_id);
  std::vector<ContactLedgerRow> sorted;
  sorted.reserve(c.rows.size());
  // Each position occurs once in the order, so no row is moved from twice.
  for (auto i : c.order) sorted.push_back(std::move(c.rows[i]));
  return sorted;
}

// Sums a finished statement; a positive net means the contact owes the business. Neutral rows add
// to neither side.
NetBalance ledger_net_balance(const std::vector<ContactLedgerRow>& rows) {
  NetBalance n;
  for (const auto& r : rows) {
    // The installment's document already has its amount in the sum.
    if (r.source == "installment") continue;
    std::int64_t amount = r.amount;
    if (r.source == "manual") {
      // The status holds the remaining amount as well, so this is a search within the text and not
      // an equality test.
      if (r.status && r.status->find("cancelled") != std::string::npos) continue;
      // A manual payment counts by what it did plus what is still open, not by its nominal amount:
      // 300 on invoices, 100 on debts and 100 open make 500. The unset debt part stands for 0.
      amount = r.debt_settled_amount.value_or(0);
      if (r.allocations)
        for (const auto& a : *r.allocations) amount += a.amount;
      // A negative open amount adds nothing. The full amount is the fallback for a row without a
      // remaining amount, which append_manual_payments does not produce.
      amount += std::max<std::int64_t>(0, r.remaining_amount.value_or(r.amount));
    }
    // The queries in contact_net_balances carry matching tests for amounts above 0; dropping this
    // one alone would make the two nets differ.
    if (amount <= 0) continue;
    if (r.flow == "debit")
      n.debit += amount;
    else if (r.flow == "credit")
      n.credit += amount;
  }
  n.net = n.debit - n.credit;
  return n;
}

// Gives for every contact at once the net that ledger_net_balance finds in a single statement,
// with grouped sums in place of rows. A contact that none of the queries yields is missing from
// the map rather than present with 0.
std::map<std::int64_t, std::int64_t> contact_net_balances(db::Connection& db) {
  std::map<std::int64_t, std::int64_t> net;

  // Manual debts and their repayments are read strictly, as the statement
  // reads them: a row that does not fit fails the count, with the text the
  // statement of its contact gives.
  if (auto bad = db.one_i64(
          "SELECT m.contact_id FROM manual_debts m WHERE m.contact_id IS NOT NULL "
          "AND COALESCE(m.status, '') <> 'cancelled' AND (typeof(m.id) <> 'integer' "
          "OR typeof(m.debt_type) <> 'text' OR typeof(m.amount) <> 'integer' "
          "OR typeof(m.remaining_amount) <> 'integer' OR typeof(m.issue_date) <> 'text' "
          "OR typeof(m.status) <> 'text' OR (m.description IS NOT NULL AND typeof(m.description) <> 'text') "
          "OR EXISTS(SELECT 1 FROM account_ledger_entries e WHERE e.source_type = 'manual_debt_payment' "
          "AND e.source_id = m.id AND (typeof(e.entry_date) <> 'text' OR typeof(ABS(e.amount)) <> 'integer' "
          "OR (e.description IS NOT NULL AND typeof(e.description) <> 'text')))) LIMIT 1")) {
    // Run for its failure, not its result: the strict reading of this contact's debts is expected
    // to throw on the row just found, which ends the count before any sum is made.
    build_contact_ledger(db, *bad);
  }

  // Documents: sales and returns to suppliers are debits, purchases and
  // customers' returns credits.
  {
    // The typeof tests stand in for each_readable_row: SUM would otherwise take in rows that the
    // statement leaves out. Grouping by type as well as contact gives each sum a single sign.
    auto s = db.prepare(
        "SELECT d.contact_id, " ORV_LEDGER_DOC_TYPE ", SUM(d.payable_amount) FROM documents d "
        "WHERE d.contact_id IS NOT NULL AND " ORV_NOT_PROFORMA " AND " ORV_LEDGER_DOC_TYPE
        " IN ('sale', 'purchase', 'return_sale', 'return_purchase') "
        "AND typeof(d.date) = 'text' AND typeof(d.payment_status) = 'text' AND typeof(d.payable_amount) = 'integer' "
        "AND typeof(d.paid_amount) = 'integer' AND typeof(d.remaining_amount) = 'integer' "
        "AND (d.invoice_number IS NULL OR typeof(d.invoice_number) = 'text') AND d.payable_amount > 0 "
        "GROUP BY 1, 2");
    while (s.step()) {
      std::int64_t sum = s.i64(2);
      // Sales of 1000 and purchases of 400 leave the contact owing 600.
      net[s.i64(0)] += is_purchase_side(ledger_document_type(s.text(1))) ? -sum : sum;
    }
  }
  // Document payments not made by a manual payment: paid out on purchases
  // is a debit, received on sales a credit.
  {
    // The typeof tests cover the columns append_document_payments reads, including the method and
    // status that play no part in the sum, because one unreadable column there removes the whole
    // row.
    auto s = db.prepare(
        "SELECT d.contact_id, " ORV_LEDGER_DOC_TYPE ", SUM(dp.payment_amount) FROM document_payments dp "
        "JOIN documents d ON d.id = dp.document_id WHERE d.contact_id IS NOT NULL AND " ORV_NOT_PROFORMA
        " AND dp.manual_payment_id IS NULL AND typeof(dp.payment_date) = 'text' "
        "AND typeof(dp.payment_amount) = 'integer' AND typeof(dp.payment_method) = 'text' "
        "AND typeof(dp.status) = 'text' AND (dp.description IS NULL OR typeof(dp.description) = 'text') "
        "AND (d.invoice_number IS NULL OR typeof(d.invoice_number) = 'text') AND dp.payment_amount > 0 "
        "GROUP BY 1, 2");
    while (s.step()) {
      std::int64_t sum = s.i64(2);
      // The signs are the reverse of those for documents: 300 received on a sale takes 300 off the
      // net, 300 paid on a purchase adds it.
      net[s.i64(0)] += is_purchase_side(ledger_document_type(s.text(1))) ? sum : -sum;
    }
  }
  // Manual payments: what each applied to invoices and debts plus what stays
  // open of it (with the open auto-credit its payment out left). Payments out
  // and auto-credit rows are debits, receipts credits. An open auto-credit row
  // is counted on its payment out.
  {
    // The effective amount repeats the manual branch of ledger_net_balance. A payment out with 700
    // on invoices, nothing of its own open and 300 open on its auto-credit row counts 1000. The
    // last condition drops that auto-credit row, as batch_open does in the statement, even when
    // nothing of it is open. The instr test matches the search for "cancelled" in the status text.
    auto s = db.prepare(
        "SELECT contact_id, debit, SUM(effective) FROM ("
        " SELECT m.contact_id, "
        "  CASE WHEN m.is_auto_credit <> 0 OR m.payment_type = 'pay_to_customer' THEN 1 ELSE 0 END AS debit, "
        "  (SELECT COALESCE(SUM(s.amount), 0) FROM manual_payment_settlements s "
        "    JOIN manual_debts md ON md.id = s.target_id "
        "    WHERE s.manual_payment_id = m.id AND s.target_kind = 'manual_debt') "
        "  + (SELECT COALESCE(SUM(dp.payment_amount), 0) FROM document_payments dp "
        "    WHERE dp.manual_payment_id = m.id AND typeof(dp.payment_amount) = 'integer' "
        "    AND typeof(dp.document_id) = 'integer') "
        "  + MAX(0, m.remaining_amount + COALESCE((SELECT SUM(MAX(x.remaining_amount, 0)) "
        "    FROM contact_manual_payments x WHERE x.batch_source_id = m.id AND x.contact_id = m.contact_id "
        "    AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled'), 0)) AS effective "
        " FROM contact_manual_payments m WHERE m.status <> 'cancelled' AND instr(m.status, 'cancelled') = 0 "
        "  AND typeof(m.payment_type) = 'text' AND typeof(m.payment_date) = 'text' "
        "  AND typeof(m.amount) = 'integer' AND typeof(m.payment_method) = 'text' AND typeof(m.status) = 'text' "
        "  AND typeof(m.remaining_amount) = 'integer' AND typeof(m.is_auto_credit) = 'integer' "
        "  AND (m.description IS NULL OR typeof(m.description) = 'text') "
        "  AND NOT (m.is_auto_credit <> 0 AND m.batch_source_id IS NOT NULL AND EXISTS("
        "   SELECT 1 FROM contact_manual_payments x JOIN contact_manual_payments p ON p.id = x.batch_source_id "
        "   WHERE x.batch_source_id = m.batch_source_id AND x.contact_id = m.contact_id "
        "   AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled' AND p.status <> 'cancelled'))"
        ") WHERE effective > 0 GROUP BY contact_id, debit");
    while (s.step()) {
      std::int64_t sum = s.i64(2);
      // Column 1 is the debit mark from the CASE: payments out and auto-credit add to the net,
      // receipts lower it.
      net[s.i64(0)] += s.i64(1) ? sum : -sum;
    }
  }
  // Manual debts: the shown amount of the debt, and each repayment the other way.
  {
    // Repayments and settlements are summed in separate subqueries; joining both tables to the
    // debt at once would multiply their rows and inflate both sums.
    auto s = db.prepare(
        "SELECT m.contact_id, m.debt_type = 'payable', m.amount, m.remaining_amount, "
        "(SELECT COALESCE(SUM(ABS(e.amount)), 0) FROM account_ledger_entries e "
        " WHERE e.source_type = 'manual_debt_payment' AND e.source_id = m.id), "
        "(SELECT COALESCE(SUM(s.amount), 0) FROM manual_payment_settlements s "
        " WHERE s.target_kind = 'manual_debt' AND s.target_id = m.id) "
        "FROM manual_debts m WHERE m.contact_id IS NOT NULL AND COALESCE(m.status, '') <> 'cancelled'");
    while (s.step()) {
      bool payable = s.i64(1) != 0;
      std::int64_t amount = s.i64(2), remaining = s.i64(3), repaid = s.i64(4), settled = s.i64(5);
      // The same reckoning as in append_manual_debts: 1000 with 300 remaining, 400 repaid and 200
      // settled shows 900.
      std::int64_t shown = amount - std::max<std::int64_t>(amount - remaining - (repaid + settled), 0);
      // A debt whose shown amount is not above 0 has no row in the statement, but its repayments
      // do, so just the debt's own part is set to 0.
      std::int64_t owed = shown > 0 ? shown : 0;
      // For a claim of 900 shown with 400 repaid this adds 500. The 200 settled comes off through
      // the manual payment's sum above, which leaves the 300 still open. A payable debt takes the
      // same amounts with the signs turned.
      net[s.i64(0)] += payable ? repaid - owed : owed - repaid;
    }
  }
  // Issued cheques outside any live manual payment and without a document
  // count as money paid to the contact while issued, cashed or delivered.
  {
    // The COALESCE treats a cheque without a manual payment like one whose payment was cancelled,
    // which matches the test in append_cheques. Received cheques need no query, being neutral in
    // the statement.
    auto s = db.prepare(
        "SELECT c.contact_id, c.status, SUM(c.amount) FROM cheques_issued c "
        "WHERE c.contact_id IS NOT NULL AND c.document_id IS NULL AND c.amount > 0 "
        "AND COALESCE((SELECT m.status FROM contact_manual_payments m WHERE m.id = c.manual_payment_id), "
        "'cancelled') = 'cancelled' "
        "AND typeof(c.cheque_number) = 'text' AND typeof(c.bank_name) = 'text' AND typeof(c.amount) = 'integer' "
        "AND typeof(c.issue_date) = 'text' AND typeof(c.due_date) = 'text' AND typeof(c.status) = 'text' "
        "AND (c.document_number IS NULL OR typeof(c.document_number) = 'text') "
        "AND (c.description IS NULL OR typeof(c.description) = 'text') GROUP BY 1, 2");
    // Groups are formed on the stored status and judged afterwards, so spellings that differ by
    // surrounding blanks form separate groups but meet the same trimming rule.
    while (s.step())
      if (issued_cheque_flow(s.text(1), false) == "debit") net[s.i64(0)] += s.i64(2);
  }
  return net;
}

// Without a contact id this covers the installment documents of all contacts; documents that have
// no contact are left alone in both cases.
void resettle_installment_documents(db::Connection& db, std::optional<std::int64_t> contact_id) {
  // The ids are gathered first, and the statement is closed by the end of the block, so that
  // settling does not write while a query over the same documents is still being stepped.
  std::vector<std::int64_t> docs;
  {
    auto s = contact_id ? db.prepare("SELECT ist.document_id FROM installment_sales ist "
                                     "JOIN documents d ON d.id = ist.document_id WHERE d.contact_id = ?1")
                        : db.prepare("SELECT ist.document_id FROM installment_sales ist "
                                     "JOIN documents d ON d.id = ist.document_id WHERE d.contact_id IS NOT NULL");
    if (contact_id) s.bind(1, *contact_id);
    while (s.step()) docs.push_back(typed::i64(s, 0));
  }
  // With nothing to settle, no transaction is opened.
  if (docs.empty()) return;
  // All of them or none: a failure half-way would leave some documents
  // re-settled and others not.
  std::optional<db::Tx> tx;
  // SQLite does not nest transactions, so one is begun just when the caller has none.
  if (!db.in_transaction()) tx.emplace(db);
  for (auto doc : docs) payments::settle_document_payments(db, doc);
  // Inside a caller's transaction the commit is left to the caller.
  if (tx) tx->commit();
}

ContactBalance build_contact_balance(db::Connection& db, std::int64_t contact_id) {
  auto contact = find_contact(db, contact_id);
  // Thrown before the re-settlement, so an unknown contact causes no writes.
  if (!contact) fail(std::string(texts::contact_not_found));
  // Must come before the rows are read, so that the statement and the totals show the documents as
  // re-settled.
  resettle_installment_documents(db, contact_id);
  auto rows = build_contact_ledger(db, contact_id);

  ContactBalance b;
  b.contact = std::move(*contact);
  for (const auto& r : rows) {
    if (r.source == "document") {
      std::string t = ledger_document_type(r.document_type.value_or("sale"));
      (is_purchase_side(t) ? b.total_purchases : b.total_sales) += r.amount;
    }
    // Auto-credit rows are kept out of both totals, although they do count in the net.
    bool manual = r.source == "manual" && !r.is_payment_excess;
    bool paid_out = r.manual_payment_type && *r.manual_payment_type == "pay_to_customer";
    // Totals take a manual payment at its nominal amount, while the net takes what it applied plus
    // what is open, so received and paid need not explain the net between them.
    if ((manual && !paid_out) ||
        (r.source == "manual_debt_payment" && r.manual_payment_type == std::optional<std::string>("receive_from_customer")) ||
        (r.source == "document_payment" && r.flow == "credit"))
      b.total_received += r.amount;
    // An issued cheque is a debit just when it has no document and its status counts as paid.
    // Cheques held by a live manual payment have no row of their own, so that money enters once,
    // through the payment.
    if ((manual && paid_out) || (r.source == "manual_debt_payment" && paid_out) ||
        ((r.source == "cheque_issued" || r.source == "document_payment") && r.flow == "debit"))
      b.total_paid += r.amount;
  }
  b.net_balance = ledger_net_balance(rows).net;
  // invoice_debt is the whole net owed by the contact, manual debts and payments included, not a
  // sum over invoices. At most one of receivable and payable is above 0: a net of -250 gives 0 and
  // 250.
  b.invoice_debt = b.total_receivable = std::max<std::int64_t>(b.net_balance, 0);
  b.total_payable = b.net_balance < 0 ? -b.net_balance : 0;
  // These two figures are informative: a query that fails gives 0.
  try {
    b.installment_debt = db.one_i64(
                               "SELECT COALESCE(SUM(ist.remaining_amount), 0) FROM installment_sales ist "
                               "JOIN documents d ON d.id = ist.document_id "
                               "WHERE d.contact_id = ?1 AND ist.remaining_amount > 0",
                               contact_id)
                             .value_or(0);
  } catch (const Failure&) {
    b.installment_debt = 0;
  }
  try {
    // Uses the sign of the net: 300 open on payments out and 100 open on receipts give 200.
    // Auto-credit is tested in the first branch, so it adds to the balance whatever its type, and
    // an unknown type adds 0.
    b.manual_balance =
        db.one_i64("SELECT COALESCE(SUM(CASE WHEN payment_type = 'pay_to_customer' OR COALESCE(is_auto_credit, 0) = 1 "
                   "THEN remaining_amount WHEN payment_type = 'receive_from_customer' THEN -remaining_amount "
                   "ELSE 0 END), 0) FROM contact_manual_payments WHERE contact_id = ?1 AND status = 'active'",
                   contact_id)
            .value_or(0);
  } catch (const Failure&) {
    b.manual_balance = 0;
  }
  return b;
}

// Written in order straight from where the rows were collected.
Result<rec::Rows<ContactLedgerRow>> get_contact_transactions(db::Connection& db, std::int64_t contact_id) {
  // The rows are handed out after this function has returned, so the collection is held by a
  // shared pointer that the closure keeps alive.
  auto c = std::make_shared<CollectedLedger>(collect_contact_ledger(db, contact_id));
  rec::Rows<ContactLedgerRow> rows;
  rows.size_hint = c->rows.size();
  rows.next = [c, at = std::size_t{0}](ContactLedgerRow& r) mutable {
    if (at == c->order.size()) return false;
    // The row is moved out to spare a copy, so the sequence can be walked through once and not
    // restarted.
    r = std::move(c->rows[c->order[at++]]);
    return true;
  };
  return rows;
}

// Unlike get_contact_transactions this can write, because build_contact_balance re-settles the
// contact's installment documents first.
Result<ContactBalance> get_contact_ledger(db::Connection& db, std::int64_t contact_id) {
  return build_contact_balance(db, contact_id);
}

static const Registration reg{
    command("get_contact_transactions", Runs::task, get_contact_transactions, arg<std::int64_t>("contactId")),
    command("get_contact_ledger", Runs::task, get_contact_ledger, arg<std::int64_t>("contactId")),
};

}  // namespace orv::contact_ledger
