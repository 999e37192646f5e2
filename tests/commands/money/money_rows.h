/*
 * Turns small structs with defaults into single rows and answers each new row's id. Tests build
 * parents first, because later rows carry the ids of earlier ones: accounts and contacts, then
 * documents and manual payments, then payments, settlements and installments. Remaining amounts of
 * documents, installment sales and installments are computed from the figures given, whereas
 * manual payments and debts take theirs as passed. No method updates a parent row, so a test has
 * to choose figures that agree with each other. The class opens no transaction of its own.
 */
#pragma once
// Writes the rows of the money tables straight with SQL, shaped as their
// writers leave them, for tests of the commands that only read them
// (receivables, contact summaries, statements, the account ledger). Money
// movements go through the ledger functions, so account balances stay equal
// to their rows.
#include <cstdint>
#include <optional>
#include <string>

#include "commands/ledger/ledger.h"
#include "db/connection.h"

namespace orv::test::money {

using Opt = std::optional<std::int64_t>;
using OptText = std::optional<std::string>;

// The defaults describe a confirmed, unpaid sale invoice worth nothing. The payment status is
// written as given and is not derived from payable and paid, so a test that sets paid sets the
// status as well.
struct Doc {
  Opt contact;
  OptText document_type = "sale";
  std::string type = "sale";
  OptText invoice_kind = "invoice";
  OptText status = "confirmed";
  std::string date = "2024-06-01";
  OptText due_date;
  std::int64_t payable = 0;
  std::int64_t paid = 0;  // stored figures; the remaining amount follows
  OptText payment_status = "unpaid";
  OptText invoice_number;
};

struct Pay {
  std::int64_t document = 0;
  std::int64_t amount = 0;
  std::string date = "2024-06-01";
  std::string method = "cash";
  OptText description;
  std::string status = "completed";
  // Written as a link only: the remaining amount of that manual payment is not lowered to match.
  Opt manual_payment;
  Opt installment;
  Opt account;  // books the money movement on this account when set
  OptText cheque_number;
};

// With only an amount given, the row is active and has nothing remaining, as if used up. A test
// that wants open credit sets remaining too.
struct Manual {
  std::int64_t contact = 0;
  std::string type = "receive_from_customer";
  std::int64_t amount = 0;
  std::int64_t remaining = 0;
  std::string date = "2024-06-01";
  std::string method = "cash";
  OptText description;
  OptText status = "active";
  bool auto_credit = false;
  Opt batch;
  Opt account;  // books the money movement on this account when set
};

struct Debt {
  Opt contact;
  OptText contact_name;
  std::string type = "receivable";
  std::int64_t amount = 0;
  std::int64_t remaining = 0;
  std::string issue_date = "2024-06-01";
  OptText due_date;
  OptText description;
  OptText status = "active";
};

// Serves both cheque tables; the name lands in contact_name for a received cheque and in
// payee_name for an issued one. The status is unset by default and its column is still named in
// the INSERT, so the table's own default does not step in.
struct Cheque {
  Opt contact;
  std::string name = "طرف";
  std::string number = "C-1";
  std::string bank = "ملت";
  std::int64_t amount = 0;
  std::string issue_date = "2024-06-01";
  std::string due_date = "2024-06-01";
  OptText status;
  Opt document;
  OptText document_number;
  Opt manual_payment;
  OptText description;
};

class MoneyRows {
 public:
  // Keeps a reference, so the connection has to outlive this object.
  explicit MoneyRows(db::Connection& c) : c_(c) {}

  std::int64_t account(const std::string& name) {
    return c_.insert("INSERT INTO financial_accounts (name, account_type, is_active) VALUES (?1, 'cash', 1)", name);
  }
  std::int64_t contact(const std::string& name) {
    return c_.insert("INSERT INTO contacts (name, type) VALUES (?1, 'customer')", name);
  }
  // The payable amount fills payable, total and subtotal through the one placeholder ?8, so 13
  // values cover 15 columns. A payable of 1000 with 400 paid leaves 600 and makes the payment type
  // credit; 1000 with 1000 paid leaves 0 and makes it cash. Nothing is clamped, so paying more
  // than payable gives a negative remainder.
  std::int64_t document(const Doc& d) {
    return c_.insert(
        "INSERT INTO documents (contact_id, document_type, type, invoice_kind, status, date, due_date, payable_amount, "
        "total_amount, subtotal, paid_amount, remaining_amount, payment_status, invoice_number, payment_type) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8, ?8, ?9, ?10, ?11, ?12, ?13)",
        d.contact, d.document_type, d.type, d.invoice_kind, d.status, d.date, d.due_date, d.payable, d.paid,
        d.payable - d.paid, d.payment_status, d.invoice_number, d.payable - d.paid > 0 ? "credit" : "cash");
  }
  // The row goes in first because the ledger entry carries its id as the source. The document's
  // own paid amount is not raised; Doc::paid has to include this payment already.
  std::int64_t payment(const Pay& p) {
    std::int64_t id = c_.insert(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, description, "
        "status, manual_payment_id, installment_id, account_id, cheque_number) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        p.document, p.date, p.amount, p.method, p.description, p.status, p.manual_payment, p.installment, p.account,
        p.cheque_number);
    if (p.account) {
      // The booking needs the document's type, which is read back from the database, so the
      // document has to be inserted before a payment with an account.
      auto type = ledger::read_document_type(c_, p.document).take();
      ledger::book_document_payment_ledger_entry(c_, id, *p.account, type, p.date, p.amount, p.description).take();
    }
    return id;
  }
  std::int64_t manual(const Manual& m) {
    std::int64_t id = c_.insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "payment_method, description, status, is_auto_credit, batch_source_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        m.contact, m.type, m.amount, m.remaining, m.date, m.method, m.description, m.status, m.auto_credit ? 1 : 0,
        m.batch);
    // Without an account only the row is written and no balance moves, which suits tests that look
    // at the contact side alone.
    if (m.account)
      ledger::book_manual_payment_ledger_entry(c_, id, m.type, m.method, m.account, m.date, m.amount, m.description)
          .take();
    return id;
  }
  // Records that a part of a manual payment went to a target. Neither the payment's remaining
  // amount nor the target's is changed.
  std::int64_t settlement(std::int64_t manual_payment, std::string_view target_kind, std::int64_t target,
                          std::int64_t amount) {
    return c_.insert(
        "INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
        "VALUES (?1, ?2, ?3, ?4)",
        manual_payment, target_kind, target, amount);
  }
  // Writes the debt without a money movement; debt_entry adds one where a test needs it.
  std::int64_t debt(const Debt& d) {
    return c_.insert(
        "INSERT INTO manual_debts (contact_id, contact_name, debt_type, amount, remaining_amount, issue_date, "
        "due_date, description, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        d.contact, d.contact_name, d.type, d.amount, d.remaining, d.issue_date, d.due_date, d.description, d.status);
  }
  // A ledger row of a debt ("manual_debt_opening" or "manual_debt_payment"),
  // answering its id.
  std::int64_t debt_entry(std::int64_t debt, std::string_view kind, std::string_view direction, std::int64_t account,
                          std::int64_t amount, const std::string& date, OptText description = std::nullopt) {
    ledger::add_account_ledger_entry(c_, {.account_id = account,
                                          .entry_date = date,
                                          .amount = amount,
                                          .direction = direction,
                                          .source_type = kind,
                                          .source_id = debt,
                                          .counterparty_account_id = std::nullopt,
                                          .description = description})
        .take();
    // The id comes from the connection's last insert, so no other insert may be put between the
    // booking and this line.
    return c_.last_insert_rowid();
  }
  // A simplified plan: no down payment or profit, and the installment amount holds the whole
  // total. A total of 1200 with 300 paid over 4 installments stores 900 remaining and still 4
  // remaining installments, as the count is not reduced by what was paid.
  std::int64_t installment_sale(std::int64_t document, std::int64_t total, std::int64_t paid, int count,
                                const std::string& status = "active") {
    return c_.insert(
        "INSERT INTO installment_sales (document_id, total_amount, down_payment, installment_amount, "
        "total_with_profit, number_of_installments, start_date, paid_amount, remaining_amount, "
        "remaining_installments, status) VALUES (?1, ?2, 0, ?2, ?2, ?3, '2024-01-01', ?4, ?5, ?3, ?6)",
        document, total, count, paid, total - paid, status);
  }
  std::int64_t installment(std::int64_t sale, std::int64_t document, int number, const std::string& due,
                           std::int64_t amount, std::int64_t paid) {
    // The status follows from the amounts: of 500, paid 0 gives unpaid, paid 200 gives partial
    // with 300 remaining, and paid 500 gives paid. The full-payment test comes first, so an
    // installment of 0 counts as paid.
    return c_.insert(
        "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
        "paid_amount, remaining_amount, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        sale, document, number, due, amount, paid, amount - paid,
        paid >= amount ? "paid"
        : paid > 0     ? "partial"
                       : "unpaid");
  }
  std::int64_t cheque_received(const Cheque& q) {
    return c_.insert(
        "INSERT INTO cheques_received (contact_id, contact_name, cheque_number, bank_name, amount, issue_date, "
        "due_date, status, document_id, document_number, manual_payment_id, description) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        q.contact, q.name, q.number, q.bank, q.amount, q.issue_date, q.due_date, q.status, q.document,
        q.document_number, q.manual_payment, q.description);
  }
  // Keep the bound values in step with cheque_received: the two statements differ only in the
  // table and the name column.
  std::int64_t cheque_issued(const Cheque& q) {
    return c_.insert(
        "INSERT INTO cheques_issued (contact_id, payee_name, cheque_number, bank_name, amount, issue_date, "
        "due_date, status, document_id, document_number, manual_payment_id, description) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        q.contact, q.name, q.number, q.bank, q.amount, q.issue_date, q.due_date, q.status, q.document,
        q.document_number, q.manual_payment, q.description);
  }

 private:
  db::Connection& c_;
};

}  // namespace orv::test::money
