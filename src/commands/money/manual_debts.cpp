/*
 * Keeps debts that have no document behind them and, in the same transaction as each change to a
 * debt, keeps its ledger rows in step. Adding and updating first pass the shared input check;
 * paying and updating also read the stored row before any write, because the settled part limits
 * what is allowed. Opening rows are found again only by source type and debt id, so an update
 * removes and rebooks them instead of editing them. Payments split on whether the debt has a
 * contact: with one, the contact_money code settles it, without one the row and ledger are written
 * here. The list derives its money flag from the opening rows, and a static table exposes the
 * operations as commands.
 */
#include "commands/money/manual_debts.h"

#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "commands/money/contact_money.h"
#include "core/clock.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::manual_debts {

namespace {

namespace t = db::typed;

std::string text_of(std::string_view s) { return std::string(s); }

// A cheque wins over the flag: moves_money = true with a cheque still gives false, so no opening
// row is booked. by_default counts only when the input leaves the flag out; a new debt passes
// true, an update passes whether an opening row existed.
bool moves_money(const ManualDebtInput& d, bool by_default) {
  return d.moves_money.value_or(by_default) && !is_cheque_payment(d.payment_method.value_or("cash"));
}

// " — description" when the description is not blank, else nothing.
std::string dash_part(const std::optional<std::string>& description) {
  if (!description) return {};
  // The trimmed view points into the description, so it is copied into a new string before
  // returning.
  auto t = text::trim(*description);
  if (t.empty()) return {};
  return std::string(contact_money::texts::dash_part) + std::string(t);
}

std::string opening_title(const ManualDebtInput& d) {
  std::string s = text_of(d.debt_type == "payable" ? texts::opening_payable : texts::opening_receivable);
  s += dash_part(d.description);
  if (d.contact_name) {
    auto n = text::trim(*d.contact_name);
    if (!n.empty()) s += " (" + std::string(n) + ")";
  }
  return s;
}

// The opening row of a debt that moves money, on the account given, else the
// one resolve_account_id picks.
void book_opening(db::Connection& db, std::int64_t id, const ManualDebtInput& d, std::optional<std::int64_t> account) {
  std::int64_t a = ledger::resolve_account_id(db, account).take();
  // The row carries the full amount of the debt, not what remains; later payments are booked as
  // rows of their own. The debt id in source_id is what lets update and delete find this row.
  ledger::add_account_ledger_entry(db, {.account_id = a,
                                        .entry_date = d.issue_date,
                                        .amount = d.amount,
                                        .direction = d.debt_type == "payable" ? ledger::in : ledger::out,
                                        .source_type = ledger::source::manual_debt_opening,
                                        .source_id = id,
                                        .counterparty_account_id = std::nullopt,
                                        .description = opening_title(d)})
      .take();
}

std::optional<std::int64_t> first_opening_account(db::Connection& db, std::int64_t id) {
  auto s = db.prepare(
      "SELECT account_id FROM account_ledger_entries WHERE source_type = 'manual_debt_opening' AND source_id = ?1 "
      "ORDER BY id ASC LIMIT 1");
  s.bind(1, id);
  // No row is a normal answer: the debt moved no money when it arose. The update relies on this to
  // tell the two kinds of debt apart.
  if (!s.step()) return std::nullopt;
  return t::i64(s, 0);
}

}  // namespace

std::optional<std::string> validate_manual_debt_input(const ManualDebtInput& d) {
  if (d.amount <= 0) return text_of(texts::amount_not_positive);
  // The match is exact, which lets the later code treat everything that is not "payable" as a
  // receivable.
  if (d.debt_type != "receivable" && d.debt_type != "payable") return text_of(texts::invalid_type);
  if (text::trim(d.issue_date).empty()) return text_of(texts::date_required);
  return std::nullopt;
}

// The row and its opening movement stand or fall together.
Result<std::int64_t> add_manual_debt(db::Connection& db, ManualDebtInput debt) {
  if (auto bad = validate_manual_debt_input(debt)) return err(*bad);
  db::Tx tx(db);
  // ?4 fills both amount and remaining_amount, so a new debt starts with nothing settled.
  std::int64_t id = db.insert(
      "INSERT INTO manual_debts (contact_id, contact_name, debt_type, amount, remaining_amount, issue_date, "
      "due_date, description, status) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6, ?7, 'active')",
      debt.contact_id, debt.contact_name, debt.debt_type, debt.amount, debt.issue_date, debt.due_date,
      debt.description);
  if (moves_money(debt, true)) book_opening(db, id, debt, debt.account_id);
  tx.commit();
  return id;
}

// Once part of a debt is settled, its amount may not fall below that part and
// its type and contact stay; the opening movement is booked again from the new
// values, on the account it had unless another is given.
Result<void> update_manual_debt(db::Connection& db, std::int64_t id, ManualDebtInput debt) {
  if (auto bad = validate_manual_debt_input(debt)) return err(*bad);
  std::int64_t amount = 0, remaining = 0;
  std::optional<std::int64_t> contact;
  std::string type;
  try {
    auto s = db.prepare("SELECT amount, remaining_amount, contact_id, debt_type FROM manual_debts WHERE id = ?1");
    s.bind(1, id);
    // A missing row is raised as a Failure so that it takes the same way out as a failed read: the
    // catch below turns both into the not_found message.
    if (!s.step()) fail(db::kNoRows);
    amount = t::i64(s, 0);
    remaining = t::i64(s, 1);
    contact = t::opt_i64(s, 2);
    type = t::text(s, 3);
  } catch (const Failure&) {
    return err(text_of(texts::not_found));
  }
  // With amount 1000 and remaining 700, settled is 300. A new amount of 299 is refused, 300 leaves
  // 0 and makes the debt paid, and 500 leaves 200 and keeps it active.
  const std::int64_t settled = amount - remaining;
  if (settled > 0) {
    if (debt.amount < settled)
      return err(text_of(texts::below_settled_a) + contact_money::format_amount(settled) +
                 text_of(texts::below_settled_b));
    if (debt.debt_type != type) return err(text_of(texts::type_locked));
    // Two empty contacts compare equal, so a partly settled debt without contact can still be
    // edited, but it cannot be given a contact. The contact name is not locked.
    if (debt.contact_id != contact) return err(text_of(texts::contact_locked));
  }
  const std::int64_t left = debt.amount - settled;
  db::Tx tx(db);
  db.run(
      "UPDATE manual_debts SET contact_id = ?1, contact_name = ?2, debt_type = ?3, amount = ?4, "
      "remaining_amount = ?5, status = ?6, issue_date = ?7, due_date = ?8, description = ?9, "
      "updated_at = CURRENT_TIMESTAMP WHERE id = ?10",
      debt.contact_id, debt.contact_name, debt.debt_type, debt.amount, left, left <= 0 ? "paid" : "active",
      debt.issue_date, debt.due_date, debt.description, id);
  // Must be read before the removal below, which deletes the row that holds the account.
  auto former = first_opening_account(db, id);
  ledger::remove_account_ledger_entries(db, ledger::source::manual_debt_opening, id).take();
  // With the flag left out, a debt that had no opening row gets none. An explicit false drops the
  // old row without a new one, and an explicit true can add a first one; if neither the input nor
  // a former row gives an account, book_opening lets resolve_account_id choose.
  if (moves_money(debt, former.has_value())) book_opening(db, id, debt, debt.account_id ? debt.account_id : former);
  tx.commit();
  return ok();
}

// The manual payments that paid the debt stay, with their amounts open again.
// An id without a row changes nothing.
Result<void> delete_manual_debt(db::Connection& db, std::int64_t id) {
  db::Tx tx(db);
  contact_money::reverse_target_settlements(db, "manual_debt", id).take();
  ledger::remove_account_ledger_entries(db, ledger::source::manual_debt_opening, id).take();
  // Payments of a debt without contact exist only as ledger rows under the debt's id, so they are
  // removed here and not through the settlements above.
  ledger::remove_account_ledger_entries(db, ledger::source::manual_debt_payment, id).take();
  db.run("DELETE FROM manual_debts WHERE id = ?1", id);
  tx.commit();
  return ok();
}

Result<void> pay_manual_debt(db::Connection& db, std::int64_t id, PayManualDebtInput payment) {
  if (payment.amount <= 0) return err(text_of(texts::payment_not_positive));
  std::string type;
  std::int64_t remaining = 0;
  std::optional<std::int64_t> contact;
  std::optional<std::string> name, description;
  try {
    auto s = db.prepare(
        "SELECT debt_type, remaining_amount, contact_id, contact_name, description FROM manual_debts WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) fail(db::kNoRows);
    type = t::text(s, 0);
    remaining = t::i64(s, 1);
    contact = t::opt_i64(s, 2);
    name = t::opt_text(s, 3);
    description = t::opt_text(s, 4);
  } catch (const Failure&) {
    return err(text_of(texts::not_found));
  }
  // Paying exactly what remains is allowed: with 700 open, 700 passes and 701 is refused. A paid
  // debt has 0 open, so every positive payment is refused.
  if (remaining < payment.amount) return err(text_of(texts::max_payable) + contact_money::format_amount(remaining));
  // Normalized once, so that the stored method and the cheque test below work on the same form.
  const std::string method(normalize_payment_method(payment.payment_method.value_or("cash")));
  std::string date = payment.payment_date ? text::trimmed(*payment.payment_date) : std::string();
  if (date.empty()) date = clock::today();
  const std::string label = text_of(type == "payable" ? texts::payment_payable : texts::payment_receivable);

  db::Tx tx(db);
  // This branch does not touch manual_debts itself; lowering the remaining amount is left to the
  // settling call, and doing it here too would count the payment twice.
  if (contact) {
    contact_money::ManualPaymentInput in;
    in.payment_date = date;
    in.payment_amount = payment.amount;
    in.payment_method = method;
    in.description = label + dash_part(description);
    in.account_id = payment.account_id;
    contact_money::settle_manual_debt_by_payment(db, *contact, id, in).take();
  } else {
    const std::int64_t left = remaining - payment.amount;
    // The debt is lowered for a cheque as well; only the ledger row below depends on the method.
    db.run("UPDATE manual_debts SET remaining_amount = ?1, status = ?2, updated_at = CURRENT_TIMESTAMP WHERE id = ?3",
           left, left > 0 ? "active" : "paid", id);
    if (method != payment_method::cheque) {
      std::int64_t account = ledger::resolve_account_id(db, payment.account_id).take();
      std::string title = label + dash_part(description);
      if (name && !name->empty()) title += " (" + *name + ")";
      ledger::book_manual_debt_payment_ledger_entry(db, id, type, account, date, payment.amount, title).take();
    }
  }
  tx.commit();
  return ok();
}

Result<std::vector<ManualDebt>> get_manual_debts(db::Connection& db) {
  // The subquery picks the lowest-id opening row, the same choice as first_opening_account, and
  // yields null when there is none. Debts created at the same time are ordered by id, newest
  // first.
  auto s = db.prepare(
      "SELECT d.id, d.contact_id, d.contact_name, d.debt_type, d.amount, d.remaining_amount, d.issue_date, "
      "d.due_date, d.description, d.status, (SELECT l.account_id FROM account_ledger_entries l WHERE "
      "l.source_type = 'manual_debt_opening' AND l.source_id = d.id ORDER BY l.id ASC LIMIT 1) AS account_id "
      "FROM manual_debts d ORDER BY d.created_at DESC, d.id DESC");
  db::RecordReader<ManualDebt> rows(s);
  std::vector<ManualDebt> out;
  while (s.step()) {
    ManualDebt& m = out.emplace_back(rows.read(s));
    // The query has no such column; the flag is set from the account just read.
    m.moves_money = m.account_id.has_value();
  }
  return out;
}

namespace {

// Nothing refers to this object by name; constructing it at program start does the registering.
// The strings are the command and argument names, so renaming one changes what callers must send.
const Registration manual_debts_commands{
    command("add_manual_debt", Runs::task, add_manual_debt, arg<ManualDebtInput>("debt")),
    command("update_manual_debt", Runs::task, update_manual_debt, arg<std::int64_t>("id"),
            arg<ManualDebtInput>("debt")),
    command("delete_manual_debt", Runs::task, delete_manual_debt, arg<std::int64_t>("id")),
    command("pay_manual_debt", Runs::task, pay_manual_debt, arg<std::int64_t>("id"),
            arg<PayManualDebtInput>("payment")),
    command("get_manual_debts", Runs::task, get_manual_debts),
};

}  // namespace

}  // namespace orv::manual_debts
