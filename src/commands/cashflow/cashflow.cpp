/*
 * Adds, changes, deletes and lists incomes and expenses through one set of functions. What differs
 * between the two sits in a CashflowKind, so the commands are thin calls that pick a kind. An add
 * or update checks the input and brings it to its stored form, then saves the row in a transaction
 * and books an account movement if the record is settled and not paid by cheque. An update or
 * delete first takes out the old movement, found by source type and record id. A write that
 * returns before its commit leaves row and ledger as they were.
 */
#include "commands/cashflow/cashflow.h"

#include <algorithm>
#include <utility>

#include "commands/cashflow/numbering.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "core/trim.h"
#include "db/record_text.h"
#include "table/command.h"

namespace orv::cashflow {

// The table and column names go into SQL text as they are, so they must be fixed identifiers and
// never input. default_status doubles as the settled status: an income posts to the ledger only as
// status::received, an expense only as status::paid.
const CashflowKind income_kind{
    .table = "incomes",
    .category_table = "income_categories",
    .number_column = "income_number",
    .date_column = "income_date",
    .party_prefix = "customer",
    .number_prefix = "INC-",
    .default_status = status::received,
    .direction = ledger::in,
    .source_type = ledger::source::income,
    .date_required = texts::income_date_required,
    .number_required = texts::income_number_required,
    .not_found = texts::income_not_found,
};

const CashflowKind expense_kind{
    .table = "expenses",
    .category_table = "expense_categories",
    .number_column = "expense_number",
    .date_column = "expense_date",
    .party_prefix = "supplier",
    .number_prefix = "EXP-",
    .default_status = status::paid,
    .direction = ledger::out,
    .source_type = ledger::source::expense,
    .date_required = texts::expense_date_required,
    .number_required = texts::expense_number_required,
    .not_found = texts::expense_not_found,
};

// Whatever is not recognised counts as settled: a missing label, a blank one or an unknown word
// gives the kind's default, which for an income is status::received. " لغو " is trimmed first and
// gives status::cancelled. The result is never a view into `label`, so it does not depend on the
// label's lifetime.
std::string_view normalize_status(const CashflowKind& kind, const std::optional<std::string>& label) {
  if (!label) return kind.default_status;
  std::string_view t = text::trim(*label);
  if (t == "لغو" || t == status::cancelled) return status::cancelled;
  if (t == status::pending || t == "در انتظار") return status::pending;
  return kind.default_status;
}

// Both arguments are normalised here, so they may be passed in raw or stored wording. A settled
// cash record posts; a pending one does not, nor does a settled one paid by cheque.
bool posts_to_ledger(const CashflowKind& kind, std::string_view method, std::string_view stored_status) {
  if (normalize_status(kind, std::string(stored_status)) != kind.default_status) return false;
  return normalize_payment_method(method) != payment_method::cheque;
}

namespace {

std::string text_of(std::string_view s) { return std::string(s); }

// The checks every add and update makes before it touches the database, in
// this order; the total, never below the amount.
Result<std::int64_t> checked_total(const CashflowKind& kind, const CashflowInput& in) {
  if (text::trim(in.date).empty()) return err(text_of(kind.date_required));
  if (in.amount <= 0) return err(text_of(texts::amount_not_positive));
  // With amount 100, a total of 80 becomes 100, a total of 120 stays 120 and no total gives 100.
  return in.total_amount ? std::max(*in.total_amount, in.amount) : in.amount;
}

// The sixteen stored columns, in the order both the insert and the update bind
// them (?1 to ?16).
std::string column_list(const CashflowKind& k) {
  // For income_kind the party columns become customer_name, customer_phone and customer_address. A
  // column added here also needs its placeholder in insert_sql, its assignment in update_sql and
  // its value in bind_columns, at the same position.
  std::string p(k.party_prefix);
  return std::string(k.number_column) + ", " + std::string(k.date_column) +
         ", category_id, amount, total_amount, description, payment_method, payment_status, reference_number, "
         "receipt_number, " +
         p + "_name, " + p + "_phone, " + p + "_address, tax_amount, notes, account_id";
}

std::string insert_sql(const CashflowKind& k) {
  return "INSERT INTO " + std::string(k.table) + " (" + column_list(k) +
         ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";
}

std::string update_sql(const CashflowKind& k) {
  std::string p(k.party_prefix);
  // The row id is ?17, outside the sixteen that bind_columns fills, so update_record binds it
  // itself.
  return "UPDATE " + std::string(k.table) + " SET " + std::string(k.number_column) + " = ?1, " +
         std::string(k.date_column) +
         " = ?2, category_id = ?3, amount = ?4, total_amount = ?5, description = ?6, payment_method = ?7, "
         "payment_status = ?8, reference_number = ?9, receipt_number = ?10, " +
         p + "_name = ?11, " + p + "_phone = ?12, " + p +
         "_address = ?13, tax_amount = ?14, notes = ?15, account_id = ?16 WHERE id = ?17";
}

// What a record stores besides its number: every free text trimmed (none when
// blank), method and status in their canonical form.
struct Stored {
  std::string date;
  std::string method;
  std::string status;
  std::optional<std::string> description;
};

Stored stored_values(const CashflowKind& kind, const CashflowInput& in) {
  // Worked out once and used for both the row and the ledger entry, so the two agree on date and
  // description. A method left out counts as "cash".
  return {.date = text::trimmed(in.date),
          .method = std::string(normalize_payment_method(in.payment_method.value_or("cash"))),
          .status = std::string(normalize_status(kind, in.payment_status)),
          .description = ledger::trim_optional_text(in.description)};
}

void bind_columns(db::Stmt& s, const std::string& number, const Stored& v, const CashflowInput& in,
                  std::int64_t total) {
  using ledger::trim_optional_text;
  // A tax left out is stored as 0, whereas a blank free text is stored as none. The account goes
  // in as given, perhaps none; book_movement replaces it when the record posts.
  s.bind_all(number, v.date, in.category_id, in.amount, total, v.description, v.method, v.status,
             trim_optional_text(in.reference_number), trim_optional_text(in.receipt_number),
             trim_optional_text(in.party_name), trim_optional_text(in.party_phone),
             trim_optional_text(in.party_address), in.tax_amount.value_or(0), trim_optional_text(in.notes),
             in.account_id);
}

// The record's one ledger row, on the account resolve_account_id picks, which
// the record then names.
void book_movement(db::Connection& db, const CashflowKind& kind, std::int64_t id, const Stored& v,
                   const CashflowInput& in, std::int64_t total) {
  // A record that does not post keeps the account it was given and gets no ledger row.
  if (!posts_to_ledger(kind, v.method, v.status)) return;
  std::int64_t account = ledger::resolve_account_id(db, in.account_id).take();
  db.run("UPDATE " + std::string(kind.table) + " SET account_id = ?1 WHERE id = ?2", account, id);
  // The total is booked, not `amount`. Source type and record id are what an update or delete
  // finds the entry by. Earlier entries are not removed here, so booking a record again needs
  // remove_account_ledger_entries first, or it would have two.
  ledger::add_account_ledger_entry(db, {.account_id = account,
                                        .entry_date = v.date,
                                        .amount = total,
                                        .direction = kind.direction,
                                        .source_type = kind.source_type,
                                        .source_id = id,
                                        .counterparty_account_id = std::nullopt,
                                        .description = v.description})
      .take();
}

// A number given is stored trimmed; none (or a blank one) takes the next free
// number, found before anything is written.
Result<std::int64_t> add_record(db::Connection& db, const CashflowKind& kind, const CashflowInput& in) {
  auto total = checked_total(kind, in);
  if (!total.ok()) return err(total.error());
  std::string number = in.number ? text::trimmed(*in.number) : std::string();
  if (number.empty()) number = generate_prefixed_number(db, kind).take();
  Stored v = stored_values(kind, in);
  // From here to the commit, the insert, the account update and the ledger row stand or fall
  // together.
  db::Tx tx(db);
  auto s = db.prepare(insert_sql(kind));
  bind_columns(s, number, v, in, total.value());
  s.run();
  // Read at once, because the ledger entry booked next is an insert of its own and would change
  // the last row id.
  std::int64_t id = db.last_insert_rowid();
  book_movement(db, kind, id, v, in, total.value());
  tx.commit();
  return id;
}

// The record's movement is taken back and written again from the new values,
// so a change of amount, account, status or method leaves exactly what the
// new values own.
Result<void> update_record(db::Connection& db, const CashflowKind& kind, std::int64_t id, const CashflowInput& in) {
  auto total = checked_total(kind, in);
  if (!total.ok()) return err(total.error());
  std::string number = in.number ? text::trimmed(*in.number) : std::string();
  // Unlike an add, an update never makes up a number: a missing or blank one is refused.
  if (number.empty()) return err(text_of(kind.number_required));
  Stored v = stored_values(kind, in);
  db::Tx tx(db);
  ledger::remove_account_ledger_entries(db, kind.source_type, id).take();
  auto s = db.prepare(update_sql(kind));
  bind_columns(s, number, v, in, total.value());
  s.bind(17, id);
  s.run();
  // db.changes() speaks of the statement just run, so it is read before book_movement runs others.
  // Returning here without a commit also undoes the removal of the ledger entries above.
  if (db.changes() == 0) return err(text_of(kind.not_found));
  book_movement(db, kind, id, v, in, total.value());
  tx.commit();
  return ok();
}

// The movement and the row go together: a delete that fails leaves both.
Result<void> delete_record(db::Connection& db, const CashflowKind& kind, std::int64_t id) {
  db::Tx tx(db);
  ledger::remove_account_ledger_entries(db, kind.source_type, id).take();
  // No deleted row means the id is unknown, and the transaction is then left uncommitted.
  if (db.run("DELETE FROM " + std::string(kind.table) + " WHERE id = ?1", id) == 0) return err(text_of(kind.not_found));
  tx.commit();
  return ok();
}

// Every record whose category exists, latest date first, then the later one,
// written into the reply straight from its row.
template <class R>
rec::TextRows<R> list_records(db::Connection& db, const CashflowKind& k) {
  // The aliases depend on the kind, such as income_date and customer_name, so R has to be the
  // record of the same kind.
  const std::string num(k.number_column), date(k.date_column), p(k.party_prefix);
  const std::string sql = "SELECT t.id AS id, t." + num + " AS " + num + ", t." + date + " AS " + date +
                          ", t.category_id AS category_id, c.name AS category_name, t.amount AS amount, "
                          "t.total_amount AS total_amount, t.description AS description, "
                          "t.payment_method AS payment_method, t.payment_status AS payment_status, "
                          "t.reference_number AS reference_number, t.receipt_number AS receipt_number, t." +
                          p + "_name AS " + p + "_name, t." + p + "_phone AS " + p + "_phone, t." + p + "_address AS " +
                          p +
                          "_address, t.tax_amount AS tax_amount, t.notes AS notes, t.created_at AS created_at, "
                          "t.account_id AS account_id FROM " +
                          std::string(k.table) + " t INNER JOIN " + std::string(k.category_table) +
                          " c ON t.category_id = c.id ORDER BY t." + date + " DESC, t.id DESC";
  // Counts the whole table without the category join, so it can exceed the number of rows listed.
  auto n = db.one_i64("SELECT COUNT(*) FROM " + std::string(k.table)).value_or(0);
  return db::record_text_rows<R>(db.prepare(sql), static_cast<std::size_t>(n));
}

// Both input types are passed on as a CashflowInput, so the kind given beside them decides the
// table and has to match the command.
Result<std::int64_t> add_income(db::Connection& db, IncomeInput income) { return add_record(db, income_kind, income); }
Result<std::int64_t> add_expense(db::Connection& db, ExpenseInput expense) {
  return add_record(db, expense_kind, expense);
}
Result<void> update_income(db::Connection& db, std::int64_t id, IncomeInput income) {
  return update_record(db, income_kind, id, income);
}
Result<void> update_expense(db::Connection& db, std::int64_t id, ExpenseInput expense) {
  return update_record(db, expense_kind, id, expense);
}
Result<void> delete_income(db::Connection& db, std::int64_t id) { return delete_record(db, income_kind, id); }
Result<void> delete_expense(db::Connection& db, std::int64_t id) { return delete_record(db, expense_kind, id); }
Result<rec::TextRows<Income>> get_incomes(db::Connection& db) { return list_records<Income>(db, income_kind); }
Result<rec::TextRows<Expense>> get_expenses(db::Connection& db) { return list_records<Expense>(db, expense_kind); }

// The arg texts are the names callers send, in the order of the handler's parameters after `db`.
const Registration cashflow_commands{
    command("add_income", Runs::task, add_income, arg<IncomeInput>("income")),
    command("update_income", Runs::task, update_income, arg<std::int64_t>("id"), arg<IncomeInput>("income")),
    command("delete_income", Runs::task, delete_income, arg<std::int64_t>("id")),
    command("get_incomes", Runs::task, get_incomes),
    command("add_expense", Runs::task, add_expense, arg<ExpenseInput>("expense")),
    command("update_expense", Runs::task, update_expense, arg<std::int64_t>("id"), arg<ExpenseInput>("expense")),
    command("delete_expense", Runs::task, delete_expense, arg<std::int64_t>("id")),
    command("get_expenses", Runs::task, get_expenses),
};

}  // namespace

}  // namespace orv::cashflow
