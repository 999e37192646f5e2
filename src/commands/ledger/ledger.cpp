/*
 * Books money movements on financial accounts and keeps each account's balance in line with its
 * ledger entries. An entry's amount is stored signed, negative for money out, and each insert,
 * change, move or delete of an entry is paired with the matching change of the balance. The
 * booking functions for document, manual and debt payments choose a direction and a source, then
 * share one insert. Source type and source id are the key by which entries are later found, moved
 * or removed. The code begins no transaction, so the paired writes stand or fall together only
 * inside the caller's.
 */
#include "commands/ledger/ledger.h"

#include <vector>

#include "commands/ledger/payment_method.h"
#include "core/trim.h"
#include "db/filter.h"

namespace orv::ledger {
namespace {

// The sum is done inside the UPDATE, so the balance need not be read first. An id without an
// account matches no row and raises no error here.
void move_balance(db::Connection& db, std::int64_t account_id, std::int64_t delta) {
  db.run("UPDATE financial_accounts SET balance = balance + ?1 WHERE id = ?2", delta, account_id);
}

std::string as_text(std::string_view v) { return std::string(v); }

}  // namespace

// Buying and taking back a sale cost money; every other text, an empty one included, counts as
// money in.
std::string_view document_payment_direction(std::string_view document_type) {
  std::string_view t = text::trim(document_type);
  return (t == "return_sale" || t == "purchase") ? out : in;
}

// Callers pass a positive amount and a direction, and the sign is applied here alone. An amount of
// 500 with direction out is stored as -500 and lowers the balance by 500. Zero or less is refused
// before anything is written, since a negative amount would turn the direction round.
Result<void> add_account_ledger_entry(db::Connection& db, const NewEntry& e) {
  if (e.amount <= 0) return err(as_text(texts::amount_not_positive));
  return catch_text([&]() -> Result<void> {
    std::int64_t stored = e.direction == out ? -e.amount : e.amount;
    db.run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id, "
        "counterparty_account_id, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        e.account_id, e.entry_date, stored, e.direction, e.source_type, e.source_id, e.counterparty_account_id,
        e.description);
    move_balance(db, e.account_id, stored);
    return ok();
  });
}

// Without a direction, the entries of both directions are removed. Finding none is a success, so
// the call can be made without knowing whether anything was booked.
Result<void> remove_account_ledger_entries(db::Connection& db, std::string_view source_type, std::int64_t source_id,
                                           std::optional<std::string_view> direction) {
  return catch_text([&]() -> Result<void> {
    struct Row {
      std::int64_t id, account_id, amount;
    };
    std::vector<Row> rows;
    {
      // Every row is read before the first delete, so the read is finished.
      db::Filter q("SELECT id, account_id, amount FROM account_ledger_entries");
      q.equal("source_type", source_type).equal("source_id", source_id);
      if (direction) q.equal("direction", *direction);
      auto s = q.prepare(db);
      while (s.step()) rows.push_back({s.i64(0), s.i64(1), s.i64(2)});
    }
    for (const Row& r : rows) {
      db.run("DELETE FROM account_ledger_entries WHERE id = ?1", r.id);
      // The stored amount is already signed, so subtracting it undoes either direction: removing
      // an entry of -500 raises the balance by 500.
      db.run("UPDATE financial_accounts SET balance = balance - ?1 WHERE id = ?2", r.amount, r.account_id);
    }
    return ok();
  });
}

// Reassigns the entries of one source and direction to another account. The target is not checked
// here for being present or active, so that is up to the caller.
Result<void> move_account_ledger_entries(db::Connection& db, std::string_view source_type, std::int64_t source_id,
                                         std::string_view direction, std::int64_t account_id) {
  return catch_text([&]() -> Result<void> {
    struct Row {
      std::int64_t id, account_id, amount;
    };
    std::vector<Row> rows;
    {
      // Entries already on the target account are left out, so repeating the call changes nothing.
      // The rows are collected first because the loop below rewrites account_id, the very column
      // this query filters on.
      auto s = db.prepare(
          "SELECT id, account_id, amount FROM account_ledger_entries WHERE source_type = ?1 AND source_id = ?2 AND "
          "direction = ?3 AND account_id <> ?4");
      s.bind(1, source_type).bind(2, source_id).bind(3, direction).bind(4, account_id);
      while (s.step()) rows.push_back({s.i64(0), s.i64(1), s.i64(2)});
    }
    for (const Row& r : rows) {
      db.run("UPDATE account_ledger_entries SET account_id = ?1 WHERE id = ?2", account_id, r.id);
      // The signed amount leaves the old account and enters the new one. Moving an entry of -500
      // gives the old account 500 back and takes 500 from the new one, so the total over both
      // stays the same.
      move_balance(db, r.account_id, -r.amount);
      move_balance(db, account_id, r.amount);
    }
    return ok();
  });
}

// An inactive account gives the same error as one that does not exist.
Result<void> ensure_active_account(db::Connection& db, std::int64_t account_id) {
  return catch_text([&]() -> Result<void> {
    auto n = db.one_i64("SELECT COUNT(*) FROM financial_accounts WHERE id = ?1 AND is_active = 1", account_id);
    if (n.value_or(0) == 0) return err(as_text(texts::account_not_found));
    return ok();
  });
}

// An account named by the caller is either accepted or refused, never replaced by another. Only
// when none is named does the search fall to the active default account, then to the active
// account with the lowest id.
Result<std::int64_t> resolve_account_id(db::Connection& db, std::optional<std::int64_t> account_id) {
  if (account_id) {
    auto r = ensure_active_account(db, *account_id);
    if (!r.ok()) return err(r.error());
    return *account_id;
  }
  // Either lookup failing only means trying the next rule.
  auto first_id = [&](std::string_view sql) -> std::optional<std::int64_t> {
    try {
      return db.one_i64(sql);
    } catch (const Failure&) {
      return std::nullopt;
    }
  };
  if (auto id = first_id("SELECT id FROM financial_accounts WHERE is_default = 1 AND is_active = 1 LIMIT 1"))
    return *id;
  if (auto id = first_id("SELECT id FROM financial_accounts WHERE is_active = 1 ORDER BY id LIMIT 1")) return *id;
  return err(as_text(texts::no_active_account));
}

// A failed read is reported as a missing document too, so callers have one error to handle.
Result<std::string> read_document_type(db::Connection& db, std::int64_t document_id) {
  try {
    auto s = db.prepare("SELECT document_type, type FROM documents WHERE id = ?1");
    s.bind(1, document_id);
    if (!s.step()) return err(as_text(texts::document_not_found));
    return document_type_of(s.text(0), s.text(1));
  } catch (const Failure&) {
    return err(as_text(texts::document_not_found));
  }
}

// The first text that is not blank wins: ("  ", "purchase") gives "purchase", and two blanks give
// "sale". The result is trimmed but its spelling is not otherwise changed.
std::string document_type_of(std::string_view document_type, std::string_view type) {
  std::string t = text::trimmed(document_type);
  if (t.empty()) t = text::trimmed(type);
  if (t.empty()) t = "sale";
  return t;
}

// The account must already be chosen, as no default is looked up here. The amount goes in
// unsigned, because the shared insert applies the sign.
Result<void> book_document_payment_ledger_entry(db::Connection& db, std::int64_t payment_id, std::int64_t account_id,
                                                std::string_view document_type, std::string_view entry_date,
                                                std::int64_t amount, std::optional<std::string> description) {
  return add_account_ledger_entry(db, {.account_id = account_id,
                                       .entry_date = std::string(entry_date),
                                       .amount = amount,
                                       .direction = document_payment_direction(document_type),
                                       .source_type = source::document_payment,
                                       .source_id = payment_id,
                                       .counterparty_account_id = std::nullopt,
                                       .description = std::move(description)});
}

Result<void> book_manual_payment_ledger_entry(db::Connection& db, std::int64_t payment_id,
                                              std::string_view payment_type, std::string_view payment_method,
                                              std::optional<std::int64_t> account_id, std::string_view entry_date,
                                              std::int64_t amount, std::optional<std::string> description) {
  // These cases succeed without an entry, and the account is not even looked up, so a cheque
  // payment passes with no active account at all.
  if (amount <= 0 || is_cheque_payment(payment_method)) return ok();
  auto account = resolve_account_id(db, account_id);
  if (!account.ok()) return err(account.error());
  auto stored = catch_text([&]() -> Result<void> {
    // The resolved account is written back to the payment, so that the payment names the account
    // its entry is booked on even when the caller gave none.
    db.run("UPDATE contact_manual_payments SET account_id = ?1 WHERE id = ?2", *account, payment_id);
    return ok();
  });
  if (!stored.ok()) return stored;
  return add_account_ledger_entry(db, {.account_id = *account,
                                       .entry_date = std::string(entry_date),
                                       .amount = amount,
                                       .direction = payment_type == "pay_to_customer" ? out : in,
                                       .source_type = source::manual_payment,
                                       .source_id = payment_id,
                                       .counterparty_account_id = std::nullopt,
                                       .description = std::move(description)});
}

// Settling a "payable" debt takes money out; any other type brings it in. The source id is the
// debt's, so all entries booked for one debt share it, and removing by that source takes them all.
Result<void> book_manual_debt_payment_ledger_entry(db::Connection& db, std::int64_t debt_id, std::string_view debt_type,
                                                   std::int64_t account_id, std::string_view entry_date,
                                                   std::int64_t amount, std::optional<std::string> description) {
  return add_account_ledger_entry(db, {.account_id = account_id,
                                       .entry_date = std::string(entry_date),
                                       .amount = amount,
                                       .direction = debt_type == "payable" ? out : in,
                                       .source_type = source::manual_debt_payment,
                                       .source_id = debt_id,
                                       .counterparty_account_id = std::nullopt,
                                       .description = std::move(description)});
}

// Brings the ledger entry of a document payment to a new amount: it is removed at zero or below,
// adjusted when present and booked when absent. The payment row itself supplies the account,
// method, date and description.
Result<void> sync_document_payment_ledger_entry(db::Connection& db, std::int64_t payment_id, std::int64_t new_amount) {
  if (new_amount <= 0) return remove_account_ledger_entries(db, source::document_payment, payment_id);

  struct Payment {
    std::int64_t document_id;
    std::optional<std::int64_t> account_id;
    std::string method, date;
    std::optional<std::string> description;
  };
  std::optional<Payment> p;
  try {
    auto s = db.prepare(
        "SELECT document_id, account_id, payment_method, payment_date, description FROM document_payments "
        "WHERE id = ?1");
    s.bind(1, payment_id);
    if (s.step()) p = Payment{s.i64(0), s.opt_i64(1), s.text(2), s.text(3), s.opt_text(4)};
  } catch (const Failure&) {
    p.reset();
  }
  if (!p) return err(as_text(texts::payment_not_found));
  // A cheque payment gets no entry here, so the ledger is left as it stands.
  if (is_cheque_payment(p->method)) return ok();

  auto type = read_document_type(db, p->document_id);
  if (!type.ok()) return err(type.error());
  // Signed the same way as a stored entry, so that the two can be subtracted directly below.
  std::int64_t signed_amount = document_payment_direction(*type) == out ? -new_amount : new_amount;

  return catch_text([&]() -> Result<void> {
    struct Row {
      std::int64_t id, amount, account_id;
    };
    std::optional<Row> row;
    {
      auto s = db.prepare(
          "SELECT id, amount, account_id FROM account_ledger_entries WHERE source_type = ?1 AND source_id = ?2 "
          "LIMIT 1");
      s.bind(1, source::document_payment).bind(2, payment_id);
      if (s.step()) row = Row{s.i64(0), s.i64(1), s.i64(2)};
    }
    if (row) {
      // Only the difference reaches the balance. If a purchase payment goes from 500 to 800, the
      // entry goes from -500 to -800 and the balance moves by -300.
      std::int64_t difference = signed_amount - row->amount;
      if (difference == 0) return ok();
      // The row keeps its own account even when the payment's has changed since.
      db.run("UPDATE account_ledger_entries SET amount = ?1 WHERE id = ?2", signed_amount, row->id);
      move_balance(db, row->account_id, difference);
      return ok();
    }
    // With no entry yet, the account is settled and saved on the payment first. The booking then
    // gets new_amount rather than signed_amount, since it refuses negative amounts and sets the
    // sign itself.
    auto account = resolve_account_id(db, p->account_id);
    if (!account.ok()) return err(account.error());
    db.run("UPDATE document_payments SET account_id = ?1 WHERE id = ?2", *account, payment_id);
    return book_document_payment_ledger_entry(db, payment_id, *account, *type, p->date, new_amount, p->description);
  });
}

// Blank text becomes no value, so an optional field left empty and one holding only spaces end up
// alike.
std::optional<std::string> trim_optional_text(std::optional<std::string> s) {
  if (!s) return std::nullopt;
  std::string_view t = text::trim(*s);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

}  // namespace orv::ledger
