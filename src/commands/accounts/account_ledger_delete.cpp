/*
 * Undoes money movements: one command takes a single ledger entry away, the other removes an
 * account that nothing refers to any more. For an entry, the stored row is read first, and its
 * source_type and source_id then decide which business tables change along with it. The helpers
 * open no transaction of their own; the two command functions do that after their first checks and
 * commit as the last step, so a new helper has to be called between those points.
 */
#include "commands/accounts/account_ledger_delete.h"

#include <optional>
#include <string>

#include "commands/documents/document_payments.h"
#include "commands/ledger/ledger.h"
#include "commands/money/contact_money.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::ledger {

namespace {

namespace t = db::typed;

std::string text_of(std::string_view s) { return std::string(s); }

struct EntryRow {
  std::string source_type;
  // Empty when the column is NULL. Such an entry has no record behind it and is deleted by its own
  // id.
  std::optional<std::int64_t> source_id;
  std::int64_t account_id = 0;
  std::int64_t amount = 0;
  std::string direction;
};

// Columns are read by position, so the SELECT list and the indexes 0 to 4 must change together. An
// unknown id gives nullopt, which the caller reports as entry_not_found.
std::optional<EntryRow> read_entry(db::Connection& db, std::int64_t id) {
  auto s = db.prepare(
      "SELECT source_type, source_id, account_id, amount, direction FROM account_ledger_entries WHERE id = ?1");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  EntryRow r;
  r.source_type = t::text(s, 0);
  r.source_id = t::opt_i64(s, 1);
  r.account_id = t::i64(s, 2);
  r.amount = t::i64(s, 3);
  r.direction = t::text(s, 4);
  return r;
}

// The row alone, its stored amount taken back out of its account.
void delete_row_alone(db::Connection& db, std::int64_t id, const EntryRow& r) {
  db.run("DELETE FROM account_ledger_entries WHERE id = ?1", id);
  // The direction is not consulted, so the sign of the amount decides: with a balance of 2000, an
  // amount of 500 leaves 1500 and an amount of -500 leaves 2500.
  db.run("UPDATE financial_accounts SET balance = balance - ?1 WHERE id = ?2", r.amount, r.account_id);
}

// Selects rows by the record they came from, not by entry id, so one call can take more than the
// row the user picked. Without a direction, the search is not narrowed to one side.
void remove_rows(db::Connection& db, std::string_view source_type, std::int64_t source_id,
                 std::optional<std::string_view> direction = std::nullopt) {
  remove_account_ledger_entries(db, source_type, source_id, direction).take();
}

// A cashed cheque whose cashing row goes: back in hand (received) or issued.
// A cheque that left "cashed" meanwhile keeps its status.
void uncash_cheque(db::Connection& db, std::int64_t cheque_id, std::string_view direction) {
  // Received and issued cheques live in separate tables, so the same id can exist in both. The
  // direction keeps the removal to the cheque meant here, and picks the table to update below.
  remove_rows(db, source::cheque_cashed, cheque_id, direction);
  if (direction == in)
    db.run(
        "UPDATE cheques_received SET status = 'in_hand', cashed_date = NULL, cashed_bank = NULL, "
        "cashed_reference = NULL, cashed_account_id = NULL, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = ?1 AND status = 'cashed'",
        cheque_id);
  else if (direction == out)
    db.run(
        "UPDATE cheques_issued SET status = 'issued', cashed_date = NULL, cashed_bank = NULL, "
        "cashed_reference = NULL, cashed_account_id = NULL, updated_at = CURRENT_TIMESTAMP "
        "WHERE id = ?1 AND status = 'cashed'",
        cheque_id);
}

// A complete deletion of a manual debt. The payments that settled it get
// their part back first, as deleting the debt itself does: otherwise the
// money a contact paid towards it would vanish with it.
void delete_manual_debt(db::Connection& db, std::int64_t debt_id) {
  contact_money::reverse_target_settlements(db, "manual_debt", debt_id).take();
  // Opening and payment rows both carry the debt's id as their source_id, so the same id serves
  // for both kinds.
  remove_rows(db, source::manual_debt_opening, debt_id);
  remove_rows(db, source::manual_debt_payment, debt_id);
  db.run("DELETE FROM manual_debts WHERE id = ?1", debt_id);
}

// Needs a row whose source_id is set, since it is dereferenced without a check; the caller sends
// the others to delete_row_alone.
void delete_by_source(db::Connection& db, std::int64_t entry_id, const EntryRow& r, bool cascade) {
  const std::string_view kind = r.source_type;
  const std::int64_t s = *r.source_id;
  if (kind == source::income || kind == source::expense) {
    // The ledger rows go in both forms. Only the fate of the record depends on cascade: deleted,
    // or kept with its account_id cleared.
    remove_rows(db, kind, s);
    const bool income = kind == source::income;
    if (cascade)
      db.run(income ? "DELETE FROM incomes WHERE id = ?1" : "DELETE FROM expenses WHERE id = ?1", s);
    else
      db.run(income ? "UPDATE incomes SET account_id = NULL WHERE id = ?1"
                    : "UPDATE expenses SET account_id = NULL WHERE id = ?1",
             s);
  } else if (kind == source::transfer) {
    // Both rows of the transfer go, and both balances come back.
    remove_rows(db, source::transfer, s);
    db.run("DELETE FROM account_transfers WHERE id = ?1", s);
  } else if (kind == source::document_payment) {
    if (cascade) {
      // The complete form leaves the whole job to document_payments and removes no ledger row
      // here. A false result is reported as a missing payment.
      if (!document_payments::remove_document_payment(db, s)) fail(text_of(texts::document_payment_not_found));
    } else {
      remove_rows(db, source::document_payment, s);
      db.run("UPDATE document_payments SET account_id = NULL WHERE id = ?1", s);
    }
  } else if (kind == source::manual_payment) {
    if (cascade) {
      contact_money::cancel_manual_payment_and_cheque(db, s, true).take();
    } else {
      remove_rows(db, source::manual_payment, s);
      db.run("UPDATE contact_manual_payments SET account_id = NULL WHERE id = ?1", s);
    }
  } else if (kind == source::manual_debt_opening || kind == source::manual_debt_payment) {
    // Several payments of one debt share its id as source_id, so removal by source could take them
    // all. The plain form therefore deletes by entry id and leaves the debt record as it is.
    if (cascade)
      delete_manual_debt(db, s);
    else
      delete_row_alone(db, entry_id, r);
  } else if (kind == source::cheque_cashed) {
    if (!cascade) fail(text_of(texts::cheque_needs_complete));
    uncash_cheque(db, s, r.direction);
  } else {
    // A source type without a branch above is refused by name, so a new kind of ledger row needs
    // its own branch here before it can be deleted.
    std::string text(texts::unsupported_kind_a);
    text += kind;
    text += texts::unsupported_kind_b;
    fail(text);
  }
}

}  // namespace

Result<void> delete_account_ledger_entry(db::Connection& db, std::int64_t entry_id, bool cascade) {
  auto row = read_entry(db, entry_id);
  if (!row) return err(text_of(texts::entry_not_found));
  if (row->source_type == source::opening || row->source_type == source::opening_adjustment)
    return err(text_of(texts::opening_not_here));
  db::Tx tx(db);
  // With no record to delete or detach, cascade makes no difference here.
  if (!row->source_id)
    delete_row_alone(db, entry_id, *row);
  else
    delete_by_source(db, entry_id, *row, cascade);
  tx.commit();
  return ok();
}

// Every table whose rows may name a money account. A name left behind would
// either block the deletion with the database's own message or point at an
// account that no longer exists.
Result<void> delete_financial_account(db::Connection& db, std::int64_t id) {
  // The single bound id serves every ?1, and the OR of the EXISTS tests yields 0 or 1. A new
  // column that names an account must be added here too.
  static constexpr std::string_view kReferences =
      "SELECT EXISTS(SELECT 1 FROM account_ledger_entries WHERE account_id = ?1 OR counterparty_account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM document_payments WHERE account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM contact_manual_payments WHERE account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM incomes WHERE account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM expenses WHERE account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM cheques_received WHERE cashed_account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM cheques_issued WHERE cashed_account_id = ?1) "
      "OR EXISTS(SELECT 1 FROM account_transfers WHERE source_account_id = ?1 OR destination_account_id = ?1)";
  if (db.one_i64(kReferences, id).value_or(0) != 0) return err(text_of(texts::account_has_movements));
  std::optional<std::int64_t> was_default;
  try {
    // Read before the delete, because the flag disappears with the row. The optional keeps a
    // missing account apart from one whose flag is 0.
    was_default = db.one_i64("SELECT is_default FROM financial_accounts WHERE id = ?1", id);
  } catch (const Failure&) {
    was_default.reset();
  }
  if (!was_default) return err(text_of(texts::account_not_found));

  // The account and the default's new home stand together.
  db::Tx tx(db);
  if (db.run("DELETE FROM financial_accounts WHERE id = ?1", id) == 0) return err(text_of(texts::account_not_found));
  if (*was_default != 0) {
    // Runs after the delete, so the account just removed cannot be chosen again. If default 3 goes
    // while 5 and 8 are active, 5 takes over; with no active account left, no default is set.
    if (auto next = db.one_i64("SELECT id FROM financial_accounts WHERE is_active = 1 ORDER BY id LIMIT 1"))
      db.run("UPDATE financial_accounts SET is_default = 1 WHERE id = ?1", *next);
  }
  tx.commit();
  return ok();
}

namespace {

// The arg entries follow the order of the function parameters after db, so reordering either side
// means changing the other.
const Registration account_ledger_delete_commands{
    command("delete_account_ledger_entry", Runs::task, delete_account_ledger_entry, arg<std::int64_t>("entryId"),
            arg<bool>("cascade")),
    command("delete_financial_account", Runs::task, delete_financial_account, arg<std::int64_t>("id")),
};

}  // namespace

}  // namespace orv::ledger
