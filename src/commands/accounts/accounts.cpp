/*
 * Lists, adds and changes money accounts and moves money between them. Each command that writes
 * checks its input first, then opens one transaction in which the account or transfer row and its
 * ledger entries are committed together. No statement here sets a balance after the insert: a
 * change in the opening balance or a transfer is booked as ledger entries. Adding and updating
 * share the same trimming and type rules, and clear the default flag elsewhere before giving it to
 * an account.
 */
#include "commands/accounts/accounts.h"

#include "commands/ledger/ledger.h"
#include "core/clock.h"
#include "core/trim.h"
#include "db/filter.h"
#include "db/record_row.h"
#include "table/command.h"

namespace orv::accounts {
namespace {

using ledger::trim_optional_text;

// The columns of a listed account, named as the record's keys.
constexpr std::string_view kAccountColumns =
    "SELECT id, name, account_type, initial_balance, balance, bank_name, account_number, card_number, iban, "
    "branch_name, color, is_default, is_active, notes, created_at, holder_name FROM financial_accounts";

// Takes the flag from every account but `keep` (from all of them without one).
void clear_default_accounts(db::Connection& db, std::optional<std::int64_t> keep) {
  // Runs inside the caller's transaction, before the caller writes its own row, so the old flag
  // and the new one change together. Rows already at 0 are left out of the update.
  db::Filter q("UPDATE financial_accounts SET is_default = 0");
  q.where("is_default <> 0");
  if (keep) q.compare("id", db::Op::ne, *keep);
  q.run(db);
}

// What add and update share before the database is touched.
struct Prepared {
  // The name is trimmed and not empty. The type views one of the two constants cash and bank, so
  // it stays valid however long the input lives.
  std::string name;
  std::string_view type;
};
Result<Prepared> prepare(const FinancialAccountInput& in) {
  std::string name = text::trimmed(in.name);
  if (name.empty()) return err(std::string(texts::name_required));
  return Prepared{std::move(name), normalize_account_type(in.account_type)};
}

// Bank details belong to bank accounts only; a cash account keeps none.
AccountTexts trimmed_texts(const FinancialAccountInput& in, std::string_view type) {
  // Every text starts as none. An update that turns a bank account into a cash account therefore
  // passes none for the six bank details and overwrites what was stored.
  AccountTexts t;
  if (type == bank) {
    t.bank_name = trim_optional_text(in.bank_name);
    t.account_number = trim_optional_text(in.account_number);
    t.card_number = trim_optional_text(in.card_number);
    t.iban = trim_optional_text(in.iban);
    t.branch_name = trim_optional_text(in.branch_name);
    t.holder_name = trim_optional_text(in.holder_name);
  }
  // Color and notes apply to both types, so they stay outside the test.
  t.color = trim_optional_text(in.color);
  t.notes = trim_optional_text(in.notes);
  return t;
}

// Books an entry dated today with no source id and no counterparty. The direction carries the
// sign, so callers pass a positive amount: a drop of 300 is 300 with ledger::out.
void book_opening(db::Connection& db, std::int64_t account_id, std::string_view source_type, std::string_view direction,
                  std::int64_t amount, std::string_view description) {
  ledger::add_account_ledger_entry(db, {.account_id = account_id,
                                        .entry_date = clock::today(),
                                        .amount = amount,
                                        .direction = direction,
                                        .source_type = source_type,
                                        .source_id = std::nullopt,
                                        .counterparty_account_id = std::nullopt,
                                        .description = std::string(description)})
      .take();
}

}  // namespace

// The comparison is case-sensitive, so "Cash" gives bank. The result views a constant and not the
// argument.
std::string_view normalize_account_type(const std::optional<std::string>& type) {
  if (!type) return bank;
  std::string_view t = text::trim(*type);
  return (t == "cash" || t == "نقد" || t == "صندوق") ? cash : bank;
}

Result<std::vector<FinancialAccount>> get_financial_accounts(db::Connection& db) {
  // The default account comes first and the others follow by name; inactive accounts are left out.
  auto s = db::Filter(kAccountColumns).where("is_active = 1").prepare(db, " ORDER BY is_default DESC, name ASC");
  // Values read the way SQLite converts them, but created_at is required: a
  // NULL there fails the listing.
  return db::read_records<FinancialAccount>(s, db::Reads::lenient, {"created_at"});
}

Result<std::optional<std::int64_t>> get_default_financial_account_id(db::Connection& db) {
  auto id = ledger::resolve_account_id(db, std::nullopt);
  // Every error from the resolver becomes a successful answer of none, so a caller cannot tell the
  // reasons apart.
  if (!id.ok()) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(*id);
}

Result<std::int64_t> add_financial_account(db::Connection& db, const FinancialAccountInput& in) {
  auto prepared = prepare(in);
  if (!prepared.ok()) return err(prepared.error());
  const Prepared& p = *prepared;
  // None, zero and a negative amount all become 0; -500 is not refused.
  std::int64_t opening = in.initial_balance.value_or(0) > 0 ? *in.initial_balance : 0;
  bool requested = in.is_default.value_or(false);

  // Opened before the counts are read, so the default is decided and stored within one
  // transaction.
  db::Tx tx(db);
  // With three active accounts, none of them flagged, and no request, the leftover flags are
  // cleared but the new account is still stored as not default, because active is 3.
  std::int64_t active_defaults = 0, active = 0;
  {
    // SUM over no rows is NULL, hence the COALESCE to 0. The block ends the statement before the
    // writes below begin.
    auto s =
        db.prepare("SELECT COALESCE(SUM(is_default = 1), 0), COUNT(*) FROM financial_accounts WHERE is_active = 1");
    s.step();
    active_defaults = s.i64(0);
    active = s.i64(1);
  }
  // Flags left on inactive accounts go too when no active account holds one.
  if (requested || active_defaults == 0) clear_default_accounts(db, std::nullopt);
  // The first active account becomes the default on its own.
  bool make_default = requested || active == 0;

  AccountTexts t = trimmed_texts(in, p.type);
  // The balance starts at 0 even when there is an opening amount. With an opening of 500 the row
  // stores 0 and the ledger entry below brings the 500; writing it here as well would count it
  // twice.
  std::int64_t id = db.insert(
      "INSERT INTO financial_accounts (name, account_type, initial_balance, balance, bank_name, account_number, "
      "card_number, iban, branch_name, holder_name, color, is_default, is_active, notes) "
      "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 1, ?12)",
      p.name, p.type, opening, t.bank_name, t.account_number, t.card_number, t.iban, t.branch_name, t.holder_name,
      t.color, make_default, t.notes);
  // Comes after the insert because the entry needs the new id. An opening of 0 books nothing.
  if (opening > 0)
    book_opening(db, id, ledger::source::opening, ledger::in, opening, ledger::texts::opening_description);
  tx.commit();
  return id;
}

// Only the opening balance and the default flag keep their stored value when the input has none.
// The type falls back to bank and the texts are overwritten with none, so a caller must send those
// in full. The balance and the active flag are not touched by the UPDATE.
Result<void> update_financial_account(db::Connection& db, std::int64_t id, const FinancialAccountInput& in) {
  auto prepared = prepare(in);
  if (!prepared.ok()) return err(prepared.error());
  const Prepared& p = *prepared;

  std::int64_t stored_opening = 0;
  bool stored_default = false;
  try {
    auto s = db.prepare("SELECT initial_balance, is_default FROM financial_accounts WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return err(std::string(ledger::texts::account_not_found));
    stored_opening = s.i64(0);
    stored_default = s.boolean(1);
  } catch (const Failure&) {
    // A failed read gives the same answer as a missing row.
    return err(std::string(ledger::texts::account_not_found));
  }
  // A given amount below 1 withdraws the opening balance: with 500 stored and -20 given, the
  // opening becomes 0 and 500 is booked out.
  std::int64_t opening = in.initial_balance.value_or(stored_opening);
  if (opening < 1) opening = 0;
  // An explicit false takes the flag from this account and hands it to no other.
  bool make_default = in.is_default.value_or(stored_default);

  db::Tx tx(db);
  if (make_default) clear_default_accounts(db, id);
  AccountTexts t = trimmed_texts(in, p.type);
  db.run(
      "UPDATE financial_accounts SET name = ?1, account_type = ?2, initial_balance = ?3, bank_name = ?4, "
      "account_number = ?5, card_number = ?6, iban = ?7, branch_name = ?8, holder_name = ?9, color = ?10, "
      "is_default = ?11, notes = ?12 WHERE id = ?13",
      p.name, p.type, opening, t.bank_name, t.account_number, t.card_number, t.iban, t.branch_name, t.holder_name,
      t.color, make_default, t.notes, id);
  // The balance follows the opening balance by exactly the difference.
  std::int64_t difference = opening - stored_opening;
  // With 500 stored, a new opening of 800 books 300 in and one of 200 books 300 out; an equal one
  // books nothing.
  if (difference > 0)
    book_opening(db, id, ledger::source::opening_adjustment, ledger::in, difference,
                 ledger::texts::opening_adjustment_description);
  else if (difference < 0)
    book_opening(db, id, ledger::source::opening_adjustment, ledger::out, -difference,
                 ledger::texts::opening_adjustment_description);
  tx.commit();
  return ok();
}

Result<void> transfer_between_accounts(db::Connection& db, const AccountTransferInput& in) {
  // The input alone decides these, before anything is read.
  if (in.source_account_id == in.destination_account_id) return err(std::string(texts::same_accounts));
  std::string date = text::trimmed(in.transfer_date);
  if (date.empty()) return err(std::string(texts::transfer_date_required));
  if (in.amount <= 0) return err(std::string(texts::transfer_amount_not_positive));

  ledger::ensure_active_account(db, in.source_account_id).take();
  ledger::ensure_active_account(db, in.destination_account_id).take();
  // A missing balance counts as 0, so the transfer is refused. The whole balance may be moved: 300
  // out of 300 passes.
  auto balance = db.one_i64("SELECT balance FROM financial_accounts WHERE id = ?1", in.source_account_id);
  if (balance.value_or(0) < in.amount) return err(std::string(texts::insufficient_source_balance));

  // The transfer row keeps the description as optional, while the ledger rows get the standard
  // text when there is none.
  std::optional<std::string> description = trim_optional_text(in.description);
  std::string entry_description = description.value_or(std::string(texts::transfer_description));

  db::Tx tx(db);
  // Inserted first because both ledger rows carry its id as their source_id, which is how a
  // cancellation finds them.
  std::int64_t transfer_id = db.insert(
      "INSERT INTO account_transfers (source_account_id, destination_account_id, amount, transfer_date, "
      "description) VALUES (?1, ?2, ?3, ?4, ?5)",
      in.source_account_id, in.destination_account_id, in.amount, date, description);
  ledger::add_account_ledger_entry(db, {.account_id = in.source_account_id,
                                        .entry_date = date,
                                        .amount = in.amount,
                                        .direction = ledger::out,
                                        .source_type = ledger::source::transfer,
                                        .source_id = transfer_id,
                                        .counterparty_account_id = in.destination_account_id,
                                        .description = entry_description})
      .take();
  // The mirror of the entry above: same date, amount and source id, with the direction and the two
  // accounts swapped. The two rows together leave the total over both accounts unchanged.
  ledger::add_account_ledger_entry(db, {.account_id = in.destination_account_id,
                                        .entry_date = date,
                                        .amount = in.amount,
                                        .direction = ledger::in,
                                        .source_type = ledger::source::transfer,
                                        .source_id = transfer_id,
                                        .counterparty_account_id = in.source_account_id,
                                        .description = entry_description})
      .take();
  tx.commit();
  return ok();
}

// The transfer row is deleted, so cancelling the same transfer a second time ends here with
// transfer_not_found.
Result<void> cancel_account_transfer(db::Connection& db, std::int64_t transfer_id) {
  if (!db.exists("SELECT 1 FROM account_transfers WHERE id = ?1", transfer_id))
    return err(std::string(texts::transfer_not_found));
  db::Tx tx(db);
  // Both rows go, so the source regains the amount and the destination gives it
  // back, even when that leaves the destination below zero.
  ledger::remove_account_ledger_entries(db, ledger::source::transfer, transfer_id).take();
  // Shares the transaction with the ledger removal, so a transfer row does not outlast its
  // entries.
  db.run("DELETE FROM account_transfers WHERE id = ?1", transfer_id);
  tx.commit();
  return ok();
}

namespace {
// The arg names follow the order of each function's parameters after the connection.
const Registration accounts_commands{
    command("get_financial_accounts", Runs::task, get_financial_accounts),
    command("get_default_financial_account_id", Runs::task, get_default_financial_account_id),
    command("add_financial_account", Runs::task, add_financial_account, arg<FinancialAccountInput>("account")),
    command("update_financial_account", Runs::task, update_financial_account, arg<std::int64_t>("id"),
            arg<FinancialAccountInput>("account")),
    command("transfer_between_accounts", Runs::task, transfer_between_accounts, arg<AccountTransferInput>("transfer")),
    command("cancel_account_transfer", Runs::task, cancel_account_transfer, arg<std::int64_t>("transferId")),
};
}  // namespace

}  // namespace orv::accounts
