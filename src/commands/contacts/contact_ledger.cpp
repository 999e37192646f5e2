#include "commands/contacts/contact_ledger.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "commands/contacts/contact_summaries.h"
#include "commands/ledger/payment_settlement.h"
#include "core/trim.h"
#include "db/checked_sum.h"
#include "db/typed_read.h"
#include "records/compact_rows.h"
#include "records/merged_rows.h"
#include "records/write.h"
#include "table/command.h"

namespace orv::contact_ledger {

namespace {

namespace typed = db::typed;

// The document's type as the statement reads it: the trimmed document_type,
// else the trimmed older type, else "sale" (SQL TRIM, spaces only).
#define ORV_LEDGER_DOC_TYPE "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')"
#define ORV_NOT_PROFORMA "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'"
// A draft or a cancelled document owes nothing, as the receivables read it: the
// statement still lists it, as a neutral row, and no balance counts it. Money
// paid on it did move, so its payments keep their rows and their flows.
#define ORV_OWES_NOTHING "COALESCE(TRIM(d.status), '') IN ('draft', 'cancelled')"

// Reads one row with `read`; a row whose columns do not fit is left out, as
// the statement does for every kind of row but the manual debts. A failing
// step still ends the statement.
template <class F>
void each_readable_row(db::Stmt& s, F&& read) {
  while (s.step()) {
    try {
      read();
    } catch (const Failure&) {
      continue;
    }
  }
}

// The ledger type as a view of a fixed text: the trimmed type when it is
// purchase, return_sale or return_purchase, else "sale".
std::string_view ledger_type_of(std::string_view type) {
  auto t = text::trim(type);
  if (t == "purchase") return "purchase";
  if (t == "return_sale") return "return_sale";
  if (t == "return_purchase") return "return_purchase";
  return "sale";
}

bool is_purchase_side(std::string_view ledger_type) {
  return ledger_type == "purchase" || ledger_type == "return_sale";
}

// The statuses in which a cheque pays nothing, as its booking counts them: a
// returned cheque was handed back unpaid and gave the invoices their debt back.
bool is_void_cheque_status(std::string_view status) {
  return status == "cancelled" || status == "bounced" || status == "returned";
}

// An id or amount in decimal, for the texts a row is made of.
class Dec {
 public:
  explicit Dec(std::int64_t v) : end_(std::to_chars(buf_, buf_ + sizeof buf_, v).ptr) {}
  operator std::string_view() const { return {buf_, static_cast<std::size_t>(end_ - buf_)}; }

 private:
  char buf_[24];
  char* end_;
};

// Each kind of row comes from a statement that reads it newest first, and
// the kinds are merged into one statement as it is written
// (records/merged_rows.h): each kind holds its next row in slots, its texts
// in a block of its own beside the fixed texts its rows share, kept once.
using Line = ContactLedgerRow;
using Span = rec::TextSpan;

class Ledger : public rec::CompactRows<Line> {
 public:
  Ledger() {
    for (std::size_t i = 0; i < kFixedCount; ++i) fixed_[i] = keep(kFixed[i]);
  }

  enum Fixed : unsigned {
    kDocument,
    kDocumentPayment,
    kManual,
    kInstallment,
    kManualDebtPayment,
    kManualDebt,
    kChequeReceived,
    kChequeIssued,
    kDebit,
    kCredit,
    kNeutral,
    kCheque,
    kReceived,
    kIssued,
    kPayToCustomer,
    kReceiveFromCustomer,
    kSurplusCredit,
    kPaidToCustomer,
    kReceivedFromCustomer,
    kDebtPayment,
    kClaimCollection,
    kFixedCount
  };
  Span fixed(Fixed f) const { return fixed_[f]; }

  // Newest first by the date text, byte by byte; equal dates keep the order
  // in which the rows were added.
  void sort() { sort_by_text<&Line::transaction_date>(rec::TextOrder::descending); }

 private:
  static constexpr std::string_view kFixed[kFixedCount] = {"document",
                                                           "document_payment",
                                                           "manual",
                                                           "installment",
                                                           "manual_debt_payment",
                                                           "manual_debt",
                                                           "cheque_received",
                                                           "cheque_issued",
                                                           "debit",
                                                           "credit",
                                                           "neutral",
                                                           "cheque",
                                                           "received",
                                                           "issued",
                                                           "pay_to_customer",
                                                           "receive_from_customer",
                                                           texts::surplus_credit,
                                                           texts::paid_to_customer,
                                                           texts::received_from_customer,
                                                           texts::debt_payment,
                                                           texts::claim_collection};

  Span fixed_[kFixedCount];
};

using Row = Ledger::Row;
// The kinds newest first by date, a tie going to the kind added first.
using Merged = rec::MergedRows<Line, &Line::transaction_date, Ledger>;
using Statement = std::shared_ptr<db::Stmt>;

Statement of_contact(db::Connection& db, std::string_view sql, std::int64_t contact) {
  auto s = std::make_shared<db::Stmt>(db.prepare(sql));
  s->bind(1, contact);
  return s;
}

// The next row of `s` that `fill` lists into `r`: it answers false for a row
// the statement leaves out, and a row whose columns do not fit is left out
// too, as the statement does for every kind of row but the manual debts. A
// failing step still ends the statement.
template <class F>
bool next_readable_row(db::Stmt& s, Row& r, F&& fill) {
  while (s.step()) {
    try {
      if (fill()) return true;
    } catch (const Failure&) {
    }
    r = Row();
  }
  return false;
}

Span with_remaining(Ledger& l, std::string_view status, std::int64_t remaining) {
  return l.join({status, texts::remaining_label, Dec(remaining), ")"});
}

void add_documents(Merged& m, db::Connection& db, std::int64_t contact) {
  Statement held =
      of_contact(db,
                 "SELECT d.id, d.date, d.invoice_number, d.payable_amount, d.payment_status, "
                 "d.paid_amount, d.remaining_amount, " ORV_LEDGER_DOC_TYPE ", " ORV_OWES_NOTHING
                 " FROM documents d WHERE d.contact_id = ?1 AND " ORV_NOT_PROFORMA " AND " ORV_LEDGER_DOC_TYPE
                 " IN ('sale', 'purchase', 'return_sale', 'return_purchase') "
                 "ORDER BY d.date DESC, d.id DESC",
                 contact);
  m.add([&](Ledger&) {
    return [held](Ledger& l, Row& r) {
      db::Stmt& s = *held;
      return next_readable_row(s, r, [&] {
        std::int64_t id = typed::i64(s, 0);
        auto date = typed::text_view(s, 1);
        auto number = typed::opt_text_view(s, 2);
        std::int64_t amount = typed::i64(s, 3);
        auto status = typed::text_view(s, 4);
        std::int64_t paid = typed::i64(s, 5);
        std::int64_t remaining = typed::i64(s, 6);
        auto type = typed::text_view(s, 7);
        bool owes_nothing = typed::i64(s, 8) != 0;
        std::string_view lt = ledger_type_of(type);
        std::string_view label = lt == "purchase"          ? texts::purchase_invoice
                                 : lt == "return_sale"     ? texts::sale_return
                                 : lt == "return_purchase" ? texts::purchase_return
                                                           : texts::sale_invoice;
        Dec id_text(id);
        r.set<&Line::row_key>(l.join({"doc-", id_text}));
        r.set<&Line::source>(l.fixed(Ledger::kDocument));
        r.set<&Line::transaction_date>(l.keep(date));
        r.set<&Line::title>(l.join({label, " ", number ? *number : std::string_view(id_text)}));
        r.set<&Line::amount>(amount);
        r.set<&Line::flow>(l.fixed(owes_nothing           ? Ledger::kNeutral
                                   : is_purchase_side(lt) ? Ledger::kCredit
                                                          : Ledger::kDebit));
        r.set<&Line::document_id>(id);
        r.set<&Line::invoice_number>(l.keep(number));
        r.set<&Line::status>(l.keep(status));
        r.set<&Line::paid_amount>(paid);
        r.set<&Line::remaining_amount>(remaining);
        r.set<&Line::document_type>(l.keep(type));
        return true;
      });
    };
  });
}

// Payments made by a manual payment are shown in that payment's row instead.
void add_document_payments(Merged& m, db::Connection& db, std::int64_t contact) {
  Statement held =
      of_contact(db,
                 "SELECT dp.id, dp.payment_date, dp.payment_amount, dp.payment_method, dp.description, "
                 "dp.status, dp.document_id, d.invoice_number, " ORV_LEDGER_DOC_TYPE
                 ", dp.manual_payment_id "
                 "FROM document_payments dp JOIN documents d ON d.id = dp.document_id "
                 "WHERE d.contact_id = ?1 AND " ORV_NOT_PROFORMA " ORDER BY dp.payment_date DESC, dp.id DESC",
                 contact);
  m.add([&](Ledger&) {
    return [held](Ledger& l, Row& r) {
      db::Stmt& s = *held;
      return next_readable_row(s, r, [&] {
        std::int64_t id = typed::i64(s, 0);
        auto date = typed::text_view(s, 1);
        std::int64_t amount = typed::i64(s, 2);
        auto method = typed::text_view(s, 3);
        auto description = typed::opt_text_view(s, 4);
        auto status = typed::text_view(s, 5);
        std::int64_t doc = typed::i64(s, 6);
        auto number = typed::opt_text_view(s, 7);
        auto type = typed::text_view(s, 8);
        if (typed::opt_i64(s, 9)) return false;
        bool purchase = is_purchase_side(ledger_type_of(type));
        r.set<&Line::row_key>(l.join({"pay-", Dec(id)}));
        r.set<&Line::source>(l.fixed(Ledger::kDocumentPayment));
        r.set<&Line::transaction_date>(l.keep(date));
        r.set<&Line::title>(description ? l.keep(*description)
                                        : l.join({purchase ? texts::purchase_payment : texts::sale_receipt,
                                                  number ? *number : std::string_view(Dec(doc))}));
        r.set<&Line::amount>(amount);
        r.set<&Line::flow>(l.fixed(purchase ? Ledger::kDebit : Ledger::kCredit));
        r.set<&Line::document_id>(doc);
        r.set<&Line::invoice_number>(l.keep(number));
        r.set<&Line::status>(l.keep(status));
        r.set<&Line::payment_method>(l.keep(method));
        r.set<&Line::document_type>(l.keep(type));
        return true;
      });
    };
  });
}

void add_manual_payments(Merged& m, db::Connection& db, std::int64_t contact) {
  m.add([&](Ledger& l) {
    struct PaymentCheque {
      std::int64_t id = 0;
      bool received = true;
      std::optional<Span> number, due_date, bank_name, status;
    };
    // What each payment's row shows beside its own columns, found for all the
    // contact's payments before their rows are read.
    struct Found {
      std::unordered_map<std::int64_t, std::int64_t> batch_open;
      std::unordered_map<std::int64_t, rec::ListRun> allocations;
      std::unordered_map<std::int64_t, std::int64_t> debt_part;
      std::unordered_map<std::int64_t, PaymentCheque> cheques;
    };
    auto found = std::make_shared<Found>();
    // What stays open of the auto-credit rows a payment out left, by that payment.
    auto& batch_open = found->batch_open;
    {
      auto s = db.prepare(
          "SELECT x.batch_source_id, COALESCE(SUM(MAX(x.remaining_amount, 0)), 0) FROM contact_manual_payments x "
          "JOIN contact_manual_payments p ON p.id = x.batch_source_id WHERE x.contact_id = ?1 "
          "AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled' AND p.status <> 'cancelled' "
          "GROUP BY x.batch_source_id");
      s.bind(1, contact);
      each_readable_row(s, [&] { batch_open[typed::i64(s, 0)] = typed::i64(s, 1); });
    }
    // The invoice payments, debt settlements and cheques of all the contact's
    // manual payments, each in one pass, by payment.
    auto& allocations = found->allocations;  // each payment's run
    {
      std::vector<std::pair<std::int64_t, AllocatedInvoice>> read;
      // The contact's payments first, then each one's rows by its index (CROSS
      // JOIN holds that order): with statistics that show most invoice
      // payments linked to no manual payment, the planner would rather read
      // every invoice payment of the file in id order.
      auto s = db.prepare(
          "SELECT dp.manual_payment_id, dp.document_id, d.invoice_number, dp.payment_amount "
          "FROM contact_manual_payments m CROSS JOIN document_payments dp ON dp.manual_payment_id = m.id "
          "LEFT JOIN documents d ON d.id = dp.document_id WHERE m.contact_id = ?1 ORDER BY dp.id");
      s.bind(1, contact);
      each_readable_row(s, [&] {
        std::int64_t mp = typed::i64(s, 0);
        std::int64_t doc = typed::i64(s, 1);
        auto number = typed::opt_text_view(s, 2);
        std::int64_t amount = typed::i64(s, 3);
        read.push_back(
            {mp, AllocatedInvoice{doc, number ? std::optional<std::string>(*number) : std::nullopt, amount}});
      });
      // Each payment's entries together, still in the order of the payments' ids.
      std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<AllocatedInvoice> entries;
      entries.reserve(read.size());
      for (auto& e : read) entries.push_back(std::move(e.second));
      for (std::size_t i = 0; i < read.size();) {
        std::size_t j = i;
        while (j < read.size() && read[j].first == read[i].first) ++j;
        allocations[read[i].first] = l.add_list<&Line::allocations>(std::span(entries).subspan(i, j - i));
        i = j;
      }
    }
    auto& debt_part = found->debt_part;
    {
      // Settlements whose debt no longer exists are not counted. The
      // contact's payments first, each one's settlements by its index: led by
      // the settlements, the statement reads those of every contact.
      auto s = db.prepare(
          "SELECT s.manual_payment_id, COALESCE(SUM(s.amount), 0) FROM contact_manual_payments m "
          "CROSS JOIN manual_payment_settlements s ON s.manual_payment_id = m.id "
          "JOIN manual_debts md ON md.id = s.target_id WHERE m.contact_id = ?1 AND s.target_kind = 'manual_debt' "
          "GROUP BY s.manual_payment_id");
      s.bind(1, contact);
      while (s.step()) debt_part[typed::i64(s, 0)] = typed::i64(s, 1);
    }
    auto& cheques = found->cheques;  // the first one per payment, received first
    {
      auto s = db.prepare(
          "SELECT c.manual_payment_id, 0 AS k, c.id, c.cheque_number, c.due_date, c.bank_name, c.status "
          "FROM contact_manual_payments m CROSS JOIN cheques_received c ON c.manual_payment_id = m.id WHERE m.contact_id = ?1 "
          "UNION ALL SELECT c.manual_payment_id, 1 AS k, c.id, c.cheque_number, c.due_date, c.bank_name, c.status "
          "FROM contact_manual_payments m CROSS JOIN cheques_issued c ON c.manual_payment_id = m.id WHERE m.contact_id = ?1 "
          "ORDER BY 1, 2, 3");
      s.bind(1, contact);
      while (s.step()) {
        std::int64_t mp = typed::i64(s, 0);
        if (cheques.count(mp)) continue;
        PaymentCheque c;
        c.received = typed::i64(s, 1) == 0;
        c.id = typed::i64(s, 2);
        auto number = typed::opt_text_view(s, 3);
        auto due_date = typed::opt_text_view(s, 4);
        auto bank_name = typed::opt_text_view(s, 5);
        auto status = typed::opt_text_view(s, 6);
        c.number = l.keep(number);
        c.due_date = l.keep(due_date);
        c.bank_name = l.keep(bank_name);
        c.status = l.keep(status);
        cheques.emplace(mp, c);
      }
    }

    Statement held = of_contact(
        db,
        "SELECT id, payment_type, payment_date, amount, payment_method, description, status, remaining_amount, "
        "is_auto_credit, batch_source_id FROM contact_manual_payments WHERE contact_id = ?1 AND status <> 'cancelled' "
        "ORDER BY payment_date DESC, id DESC",
        contact);
    return [held, found](Ledger& l, Row& r) {
      db::Stmt& s = *held;
      const Found& f = *found;
      return next_readable_row(s, r, [&] {
        std::int64_t id = typed::i64(s, 0);
        auto type = typed::text_view(s, 1);
        auto date = typed::text_view(s, 2);
        std::int64_t amount = typed::i64(s, 3);
        auto method = typed::text_view(s, 4);
        auto description = typed::opt_text_view(s, 5);
        auto status = typed::text_view(s, 6);
        std::int64_t remaining = typed::i64(s, 7);
        bool auto_credit = typed::i64(s, 8) != 0;
        auto batch = typed::opt_i64(s, 9);
        // An open auto-credit row is shown on its payment out's row.
        if (auto_credit && batch && f.batch_open.count(*batch)) return false;

        auto own_open = f.batch_open.find(id);
        std::int64_t credit = remaining + (own_open == f.batch_open.end() ? 0 : own_open->second);
        Ledger::Fixed type_title, flow;
        if (auto_credit) {
          type_title = Ledger::kSurplusCredit;
          flow = Ledger::kDebit;
        } else if (type == "pay_to_customer") {
          type_title = Ledger::kPaidToCustomer;
          flow = Ledger::kDebit;
        } else {
          type_title = Ledger::kReceivedFromCustomer;
          flow = Ledger::kCredit;
        }
        r.set<&Line::row_key>(l.join({"manual-", Dec(id)}));
        r.set<&Line::source>(l.fixed(Ledger::kManual));
        r.set<&Line::transaction_date>(l.keep(date));
        r.set<&Line::title>(description ? l.keep(*description) : l.fixed(type_title));
        r.set<&Line::amount>(amount);
        r.set<&Line::flow>(l.fixed(flow));
        r.set<&Line::manual_payment_id>(batch ? *batch : id);
        r.set<&Line::status>(with_remaining(l, status, credit));
        r.set<&Line::payment_method>(l.keep(method));
        r.set<&Line::remaining_amount>(credit);
        if (credit > 0) r.set<&Line::credit_portion>(credit);
        if (auto a = f.allocations.find(id); a != f.allocations.end()) r.set<&Line::allocations>(a->second);
        if (auto d = f.debt_part.find(id); d != f.debt_part.end() && d->second > 0)
          r.set<&Line::debt_settled_amount>(d->second);
        if (!auto_credit) {
          if (auto c = f.cheques.find(id); c != f.cheques.end()) {
            r.set<&Line::cheque_id>(c->second.id);
            r.set<&Line::cheque_kind>(l.fixed(c->second.received ? Ledger::kReceived : Ledger::kIssued));
            r.set<&Line::cheque_number>(c->second.number);
            r.set<&Line::cheque_due_date>(c->second.due_date);
            r.set<&Line::cheque_bank_name>(c->second.bank_name);
            r.set<&Line::cheque_status>(c->second.status);
          }
        }
        r.set<&Line::manual_payment_type>(auto_credit ? l.fixed(Ledger::kPayToCustomer) : l.keep(type));
        r.set<&Line::is_payment_excess>(auto_credit);
        return true;
      });
    };
  });
}

void add_installments(Merged& m, db::Connection& db, std::int64_t contact) {
  Statement held = of_contact(
      db,
      "SELECT i.id, i.due_date, i.amount, i.remaining_amount, i.status, i.installment_number, d.id, d.invoice_number "
      "FROM installments i JOIN documents d ON d.id = i.document_id WHERE d.contact_id = ?1 "
      "ORDER BY i.due_date DESC, i.id DESC",
      contact);
  m.add([&](Ledger&) {
    return [held](Ledger& l, Row& r) {
      db::Stmt& s = *held;
      return next_readable_row(s, r, [&] {
        std::int64_t id = typed::i64(s, 0);
        auto date = typed::text_view(s, 1);
        std::int64_t amount = typed::i64(s, 2);
        std::int64_t remaining = typed::i64(s, 3);
        auto status = typed::text_view(s, 4);
        std::int64_t number = typed::i64(s, 5);
        if (number < INT32_MIN || number > INT32_MAX) return false;
        std::int64_t doc = typed::i64(s, 6);
        auto invoice = typed::opt_text_view(s, 7);
        r.set<&Line::row_key>(l.join({"inst-", Dec(id)}));
        r.set<&Line::source>(l.fixed(Ledger::kInstallment));
        r.set<&Line::transaction_date>(l.keep(date));
        r.set<&Line::title>(l.join({texts::installment, Dec(number), texts::installment_invoice,
                                    invoice ? *invoice : std::string_view(Dec(doc))}));
        r.set<&Line::amount>(amount);
        r.set<&Line::flow>(l.fixed(remaining > 0 ? Ledger::kDebit : Ledger::kCredit));
        r.set<&Line::document_id>(doc);
        r.set<&Line::invoice_number>(l.keep(invoice));
        r.set<&Line::status>(with_remaining(l, status, remaining));
        r.set<&Line::remaining_amount>(remaining);
        return true;
      });
    };
  });
}

// A debt's row shows what its repayments and settlements explain; a paid part
// nothing explains is taken off its amount. Rows here are read strictly: one
// that does not fit fails the statement. A debt's repayments are dated on
// their own, so its rows are gathered before the others are read and sorted
// newest first among themselves.
void add_manual_debts(Merged& m, db::Connection& db, std::int64_t contact) {
  m.add([&](Ledger& l) {
    struct Entry {
      std::int64_t id;
      Span date;
      std::int64_t amount;
      std::optional<Span> description;
    };
    std::unordered_map<std::int64_t, std::vector<Entry>> entries;
    {
      // The contact's debts first, each one's ledger rows by their source
      // (CROSS JOIN holds that order): led by the ledger, the statement reads
      // the repayments of every debt in the file.
      auto s = db.prepare(
          "SELECT e.source_id, e.id, e.entry_date, ABS(e.amount), e.description FROM manual_debts m "
          "CROSS JOIN account_ledger_entries e ON e.source_type = 'manual_debt_payment' AND e.source_id = m.id "
          "WHERE m.contact_id = ?1 AND COALESCE(m.status, '') <> 'cancelled' ORDER BY e.entry_date, e.id");
      s.bind(1, contact);
      while (s.step()) {
        std::int64_t debt = typed::i64(s, 0);
        std::int64_t id = typed::i64(s, 1);
        auto date = typed::text_view(s, 2);
        std::int64_t amount = typed::i64(s, 3);
        auto description = typed::opt_text_view(s, 4);
        entries[debt].push_back(Entry{id, l.keep(date), amount, l.keep(description)});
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
      auto debt_type = typed::text_view(s, 1);
      std::int64_t amount = typed::i64(s, 2);
      std::int64_t remaining = typed::i64(s, 3);
      auto issue_date = typed::text_view(s, 4);
      auto description = typed::opt_text_view(s, 5);
      auto status = typed::text_view(s, 6);
      std::int64_t settled = typed::i64(s, 7);
      bool payable = debt_type == "payable";

      std::int64_t traced = settled;
      auto it = entries.find(id);
      if (it != entries.end()) {
        for (const auto& e : it->second) {
          traced += e.amount;
          Row r;
          r.set<&Line::row_key>(l.join({"mdpay-", Dec(e.id)}));
          r.set<&Line::source>(l.fixed(Ledger::kManualDebtPayment));
          r.set<&Line::transaction_date>(e.date);
          r.set<&Line::title>(e.description ? *e.description
                                            : l.fixed(payable ? Ledger::kDebtPayment : Ledger::kClaimCollection));
          r.set<&Line::amount>(e.amount);
          r.set<&Line::flow>(l.fixed(payable ? Ledger::kDebit : Ledger::kCredit));
          r.set<&Line::manual_debt_id>(id);
          r.set<&Line::manual_payment_type>(l.fixed(payable ? Ledger::kPayToCustomer : Ledger::kReceiveFromCustomer));
          l.add(r);
        }
      }
      std::int64_t paid = amount - remaining;
      std::int64_t untraced = std::max<std::int64_t>(paid - traced, 0);
      std::int64_t shown = amount - untraced;
      if (shown <= 0) continue;
      std::string_view title = texts::lent_claim;
      if (description && !text::trim(*description).empty())
        title = text::trim(*description);
      else if (payable)
        title = texts::borrowed_debt;
      Row r;
      r.set<&Line::row_key>(l.join({"mdebt-", Dec(id)}));
      r.set<&Line::source>(l.fixed(Ledger::kManualDebt));
      r.set<&Line::transaction_date>(l.keep(issue_date));
      r.set<&Line::title>(l.keep(title));
      r.set<&Line::amount>(shown);
      r.set<&Line::flow>(l.fixed(payable ? Ledger::kCredit : Ledger::kDebit));
      r.set<&Line::manual_debt_id>(id);
      r.set<&Line::status>(with_remaining(l, status, remaining));
      r.set<&Line::paid_amount>(paid);
      r.set<&Line::remaining_amount>(remaining);
      l.add(r);
    }
    l.sort();
    auto at = std::make_shared<std::size_t>(0);
    return [at](Ledger& l, Row& r) {
      if (*at == l.size()) return false;
      r = l.row((*at)++);
      return true;
    };
  });
}

// Cheques held by a live manual payment are shown on that payment's row.
void add_cheques(Merged& m, db::Connection& db, std::int64_t contact, bool received) {
  Statement held = of_contact(
      db,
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
            "FROM cheques_issued c WHERE c.contact_id = ?1 ORDER BY c.due_date DESC, c.id DESC",
      contact);
  m.add([&](Ledger&) {
    return [held, received](Ledger& l, Row& r) {
      db::Stmt& s = *held;
      return next_readable_row(s, r, [&] {
        std::int64_t id = typed::i64(s, 0);
        auto number = typed::text_view(s, 1);
        auto bank = typed::text_view(s, 2);
        std::int64_t amount = typed::i64(s, 3);
        typed::text_view(s, 4);  // the issue date must read, though it is not shown
        auto due_date = typed::text_view(s, 5);
        auto document = typed::opt_i64(s, 6);
        auto document_number = typed::opt_text_view(s, 7);
        auto status = typed::text_view(s, 8);
        auto description = typed::opt_text_view(s, 9);
        auto payment_status = typed::opt_text_view(s, 10);
        bool applied = typed::i64(s, 11) != 0;
        if (payment_status && *payment_status != "cancelled") return false;
        Ledger::Fixed flow = received                                                      ? Ledger::kNeutral
                             : issued_cheque_flow(status, document.has_value()) == "debit" ? Ledger::kDebit
                                                                                           : Ledger::kNeutral;
        Span date = l.keep(due_date), status_text = l.keep(status);
        r.set<&Line::row_key>(l.join({received ? "cheque-recv-" : "cheque-issued-", Dec(id)}));
        r.set<&Line::source>(l.fixed(received ? Ledger::kChequeReceived : Ledger::kChequeIssued));
        r.set<&Line::transaction_date>(date);
        r.set<&Line::title>(description ? l.keep(*description)
                                        : l.join({received ? texts::received_cheque : texts::issued_cheque, number}));
        r.set<&Line::amount>(amount);
        r.set<&Line::flow>(l.fixed(flow));
        r.set<&Line::document_id>(document);
        r.set<&Line::invoice_number>(l.keep(document_number));
        r.set<&Line::status>(status_text);
        r.set<&Line::payment_method>(l.fixed(Ledger::kCheque));
        r.set<&Line::cheque_id>(id);
        r.set<&Line::cheque_kind>(l.fixed(received ? Ledger::kReceived : Ledger::kIssued));
        r.set<&Line::cheque_number>(l.keep(number));
        r.set<&Line::cheque_due_date>(date);
        r.set<&Line::cheque_bank_name>(l.keep(bank));
        r.set<&Line::cheque_status>(status_text);
        r.set<&Line::cheque_unapplied>(!applied && !is_void_cheque_status(status) &&
                                       (received || document.has_value()));
        return true;
      });
    };
  });
}

// Every kind of row of the contact's statement, in the order their ties take.
Merged contact_rows(db::Connection& db, std::int64_t contact_id) {
  Merged m(rec::TextOrder::descending);
  add_documents(m, db, contact_id);
  add_document_payments(m, db, contact_id);
  add_manual_payments(m, db, contact_id);
  add_installments(m, db, contact_id);
  add_manual_debts(m, db, contact_id);
  add_cheques(m, db, contact_id, true);
  add_cheques(m, db, contact_id, false);
  return m;
}

}  // namespace

std::string ledger_document_type(std::string_view type) { return std::string(ledger_type_of(type)); }

std::string issued_cheque_flow(std::string_view status, bool linked_to_document) {
  if (linked_to_document) return "neutral";
  auto t = text::trim(status);
  return t == "issued" || t == "cashed" || t == "delivered" ? "debit" : "neutral";
}

std::string manual_debt_title(std::string_view debt_type, const std::optional<std::string>& description) {
  if (description) {
    auto t = text::trim(*description);
    if (!t.empty()) return std::string(t);
  }
  return std::string(debt_type == "payable" ? texts::borrowed_debt : texts::lent_claim);
}

std::vector<ContactLedgerRow> build_contact_ledger(db::Connection& db, std::int64_t contact_id) {
  Merged m = contact_rows(db, contact_id);
  std::vector<ContactLedgerRow> rows;
  while (m.next([&](const Ledger& l, const Row& r) { rows.push_back(l.record_of(r)); })) {
  }
  return rows;
}

NetBalance ledger_net_balance(const std::vector<ContactLedgerRow>& rows) {
  NetBalance n;
  for (const auto& r : rows) {
    if (r.source == "installment") continue;
    std::int64_t amount = r.amount;
    if (r.source == "manual") {
      if (r.status && r.status->find("cancelled") != std::string::npos) continue;
      amount = r.debt_settled_amount.value_or(0);
      if (r.allocations)
        for (const auto& a : *r.allocations) amount += a.amount;
      amount += std::max<std::int64_t>(0, r.remaining_amount.value_or(r.amount));
    }
    if (amount <= 0) continue;
    if (r.flow == "debit")
      n.debit += amount;
    else if (r.flow == "credit")
      n.credit += amount;
  }
  n.net = n.debit - n.credit;
  return n;
}

namespace {
// The balances are a reply's sums: one past the range fails the reply.
std::int64_t net_add(std::int64_t a, std::int64_t b) {
  return db::checked_add(a, b, contact_summaries::texts::too_large);
}
std::int64_t net_sub(std::int64_t a, std::int64_t b) {
  return db::checked_sub(a, b, contact_summaries::texts::too_large);
}
}  // namespace

std::map<std::int64_t, std::int64_t> contact_net_balances(db::Connection& db) {
  std::map<std::int64_t, std::int64_t> net;

  // Manual debts and their repayments are read strictly, as the statement
  // reads them: a row that does not fit fails the count, with the text the
  // statement of its contact gives.
  if (auto bad =
          db.one_i64("SELECT m.contact_id FROM manual_debts m WHERE m.contact_id IS NOT NULL "
                     "AND COALESCE(m.status, '') <> 'cancelled' AND (typeof(m.id) <> 'integer' "
                     "OR typeof(m.debt_type) <> 'text' OR typeof(m.amount) <> 'integer' "
                     "OR typeof(m.remaining_amount) <> 'integer' OR typeof(m.issue_date) <> 'text' "
                     "OR typeof(m.status) <> 'text' OR (m.description IS NOT NULL AND typeof(m.description) <> 'text') "
                     "OR EXISTS(SELECT 1 FROM account_ledger_entries e WHERE e.source_type = 'manual_debt_payment' "
                     "AND e.source_id = m.id AND (typeof(e.entry_date) <> 'text' OR typeof(ABS(e.amount)) <> 'integer' "
                     "OR (e.description IS NOT NULL AND typeof(e.description) <> 'text')))) LIMIT 1")) {
    build_contact_ledger(db, *bad);
  }

  // Documents: sales and returns to suppliers are debits, purchases and
  // customers' returns credits; drafts and cancelled documents are neutral.
  {
    auto s = db.prepare(
        "SELECT d.contact_id, " ORV_LEDGER_DOC_TYPE
        ", SUM(d.payable_amount) FROM documents d "
        "WHERE d.contact_id IS NOT NULL AND " ORV_NOT_PROFORMA " AND NOT " ORV_OWES_NOTHING " AND " ORV_LEDGER_DOC_TYPE
        " IN ('sale', 'purchase', 'return_sale', 'return_purchase') "
        "AND typeof(d.date) = 'text' AND typeof(d.payment_status) = 'text' AND typeof(d.payable_amount) = 'integer' "
        "AND typeof(d.paid_amount) = 'integer' AND typeof(d.remaining_amount) = 'integer' "
        "AND (d.invoice_number IS NULL OR typeof(d.invoice_number) = 'text') AND d.payable_amount > 0 "
        "GROUP BY 1, 2");
    while (s.step()) {
      std::int64_t sum = s.i64(2);
      auto& n = net[s.i64(0)];
      n = is_purchase_side(ledger_document_type(s.text(1))) ? net_sub(n, sum) : net_add(n, sum);
    }
  }
  // Document payments not made by a manual payment: paid out on purchases
  // is a debit, received on sales a credit. The payments lead, each finding
  // its document by id; led by the documents in contact order, both tables
  // would be read in scattered pages.
  {
    auto s = db.prepare(
        "SELECT d.contact_id, " ORV_LEDGER_DOC_TYPE
        ", SUM(dp.payment_amount) FROM document_payments dp "
        "CROSS JOIN documents d ON d.id = dp.document_id WHERE d.contact_id IS NOT NULL AND " ORV_NOT_PROFORMA
        " AND dp.manual_payment_id IS NULL AND typeof(dp.payment_date) = 'text' "
        "AND typeof(dp.payment_amount) = 'integer' AND typeof(dp.payment_method) = 'text' "
        "AND typeof(dp.status) = 'text' AND (dp.description IS NULL OR typeof(dp.description) = 'text') "
        "AND (d.invoice_number IS NULL OR typeof(d.invoice_number) = 'text') AND dp.payment_amount > 0 "
        "GROUP BY 1, 2");
    while (s.step()) {
      std::int64_t sum = s.i64(2);
      auto& n = net[s.i64(0)];
      n = is_purchase_side(ledger_document_type(s.text(1))) ? net_add(n, sum) : net_sub(n, sum);
    }
  }
  // Manual payments: what each applied to invoices and debts plus what stays
  // open of it (with the open auto-credit its payment out left). Payments out
  // and auto-credit rows are debits, receipts credits. An open auto-credit row
  // is counted on its payment out.
  {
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
      auto& n = net[s.i64(0)];
      n = s.i64(1) ? net_add(n, sum) : net_sub(n, sum);
    }
  }
  // Manual debts: the shown amount of the debt, and each repayment the other way.
  {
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
      std::int64_t shown = amount - std::max<std::int64_t>(amount - remaining - (repaid + settled), 0);
      std::int64_t owed = shown > 0 ? shown : 0;
      auto& n = net[s.i64(0)];
      n = net_add(n, payable ? net_sub(repaid, owed) : net_sub(owed, repaid));
    }
  }
  // Issued cheques outside any live manual payment and without a document
  // count as money paid to the contact while issued, cashed or delivered.
  {
    auto s = db.prepare(
        "SELECT c.contact_id, c.status, SUM(c.amount) FROM cheques_issued c "
        "WHERE c.contact_id IS NOT NULL AND c.document_id IS NULL AND c.amount > 0 "
        "AND COALESCE((SELECT m.status FROM contact_manual_payments m WHERE m.id = c.manual_payment_id), "
        "'cancelled') = 'cancelled' "
        "AND typeof(c.cheque_number) = 'text' AND typeof(c.bank_name) = 'text' AND typeof(c.amount) = 'integer' "
        "AND typeof(c.issue_date) = 'text' AND typeof(c.due_date) = 'text' AND typeof(c.status) = 'text' "
        "AND (c.document_number IS NULL OR typeof(c.document_number) = 'text') "
        "AND (c.description IS NULL OR typeof(c.description) = 'text') GROUP BY 1, 2");
    while (s.step())
      if (issued_cheque_flow(s.text(1), false) == "debit") {
        auto& n = net[s.i64(0)];
        n = net_add(n, s.i64(2));
      }
  }
  return net;
}

void resettle_installment_documents(db::Connection& db, std::optional<std::int64_t> contact_id) {
  std::vector<std::int64_t> docs;
  {
    auto s = contact_id ? db.prepare(
                              "SELECT ist.document_id FROM installment_sales ist "
                              "JOIN documents d ON d.id = ist.document_id WHERE d.contact_id = ?1")
                        : db.prepare(
                              "SELECT ist.document_id FROM installment_sales ist "
                              "JOIN documents d ON d.id = ist.document_id WHERE d.contact_id IS NOT NULL");
    if (contact_id) s.bind(1, *contact_id);
    while (s.step()) docs.push_back(typed::i64(s, 0));
  }
  if (docs.empty()) return;
  // All of them or none: a failure half-way would leave some documents
  // re-settled and others not.
  std::optional<db::Tx> tx;
  if (!db.in_transaction()) tx.emplace(db);
  for (auto doc : docs) payment_settlement::settle_document_payments(db, doc);
  if (tx) tx->commit();
}

ContactBalance build_contact_balance(db::Connection& db, std::int64_t contact_id) {
  auto contact = find_contact(db, contact_id);
  if (!contact) fail(std::string(texts::contact_not_found));
  resettle_installment_documents(db, contact_id);
  auto rows = build_contact_ledger(db, contact_id);

  ContactBalance b;
  b.contact = std::move(*contact);
  for (const auto& r : rows) {
    if (r.source == "document") {
      std::string t = ledger_document_type(r.document_type.value_or("sale"));
      (is_purchase_side(t) ? b.total_purchases : b.total_sales) += r.amount;
    }
    bool manual = r.source == "manual" && !r.is_payment_excess;
    bool paid_out = r.manual_payment_type && *r.manual_payment_type == "pay_to_customer";
    if ((manual && !paid_out) ||
        (r.source == "manual_debt_payment" &&
         r.manual_payment_type == std::optional<std::string>("receive_from_customer")) ||
        (r.source == "document_payment" && r.flow == "credit"))
      b.total_received += r.amount;
    if ((manual && paid_out) || (r.source == "manual_debt_payment" && paid_out) ||
        ((r.source == "cheque_issued" || r.source == "document_payment") && r.flow == "debit"))
      b.total_paid += r.amount;
  }
  b.net_balance = ledger_net_balance(rows).net;
  b.invoice_debt = b.total_receivable = std::max<std::int64_t>(b.net_balance, 0);
  b.total_payable = b.net_balance < 0 ? -b.net_balance : 0;
  // These two figures are informative: a query that fails gives 0.
  try {
    b.installment_debt = db.one_i64(
                               "SELECT COALESCE(SUM(ist.remaining_amount), 0) FROM installment_sales ist "
                               "JOIN documents d ON d.id = ist.document_id "
                               "WHERE d.contact_id = ?1 AND ist.remaining_amount > 0 AND NOT " ORV_OWES_NOTHING,
                               contact_id)
                             .value_or(0);
  } catch (const Failure&) {
    b.installment_debt = 0;
  }
  try {
    b.manual_balance =
        db.one_i64(
              "SELECT COALESCE(SUM(CASE WHEN payment_type = 'pay_to_customer' OR COALESCE(is_auto_credit, 0) = 1 "
              "THEN remaining_amount WHEN payment_type = 'receive_from_customer' THEN -remaining_amount "
              "ELSE 0 END), 0) FROM contact_manual_payments WHERE contact_id = ?1 AND status = 'active'",
              contact_id)
            .value_or(0);
  } catch (const Failure&) {
    b.manual_balance = 0;
  }
  return b;
}

// Written into the reply a row at a time as the kinds' statements step.
Result<rec::TextRows<ContactLedgerRow>> get_contact_transactions(db::Connection& db, std::int64_t contact_id) {
  return contact_rows(db, contact_id).rows();
}

Result<ContactBalance> get_contact_ledger(db::Connection& db, std::int64_t contact_id) {
  return build_contact_balance(db, contact_id);
}

static const Registration contact_ledger_commands{
    command("get_contact_transactions", Runs::task, get_contact_transactions, arg<std::int64_t>("contactId")),
    command("get_contact_ledger", Runs::task, get_contact_ledger, arg<std::int64_t>("contactId")),
};

}  // namespace orv::contact_ledger
