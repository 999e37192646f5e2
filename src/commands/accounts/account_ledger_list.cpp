// The ledger of one money account, newest first, and the total of all active
// accounts. Each ledger row names who the money came from or went to, derived
// from the record behind it, and a manual payment's row names the invoices it
// paid.
#include <utility>

#include "commands/ledger/ledger.h"
#include "db/record_text.h"
#include "table/command.h"

namespace orv::ledger {

namespace {

// The counterparty is the first name found: the other account of a transfer,
// the contact of the paid document, of the manual payment, of the debt, the
// supplier of an expense, the customer of an income, the party of a cashed
// cheque (direction tells the cheque's table), then the category of the
// expense or income. Opening rows have none. The invoices a manual payment
// paid are found from its payments (CROSS JOIN keeps that order whatever
// statistics the file holds): the other way round reads every document for
// each ledger row.
constexpr std::string_view kLedgerSql =
    "SELECT e.id AS id, e.account_id AS account_id, e.entry_date AS entry_date, e.amount AS amount, "
    "e.direction AS direction, e.source_type AS source_type, e.source_id AS source_id, "
    "e.counterparty_account_id AS counterparty_account_id, "
    "COALESCE(ca.name, dc.name, mc.name, md.contact_name, ex.supplier_name, inc.customer_name, cr.contact_name, "
    "ci.payee_name, exc.name, incc.name) AS counterparty_account_name, "
    "e.description AS description, e.created_at AS created_at, "
    "CASE WHEN e.source_type = 'manual_payment' THEN (SELECT GROUP_CONCAT(DISTINCT ld.invoice_number) "
    " FROM document_payments lp CROSS JOIN documents ld ON ld.id = lp.document_id "
    " WHERE lp.manual_payment_id = e.source_id) "
    "END AS linked_invoice_numbers "
    "FROM account_ledger_entries e "
    "LEFT JOIN financial_accounts ca ON ca.id = e.counterparty_account_id "
    "LEFT JOIN document_payments dp ON e.source_type = 'document_payment' AND dp.id = e.source_id "
    "LEFT JOIN documents d ON d.id = dp.document_id "
    "LEFT JOIN contacts dc ON dc.id = d.contact_id "
    "LEFT JOIN contact_manual_payments mp ON e.source_type = 'manual_payment' AND mp.id = e.source_id "
    "LEFT JOIN contacts mc ON mc.id = mp.contact_id "
    "LEFT JOIN manual_debts md ON e.source_type IN ('manual_debt_payment', 'manual_debt_opening') "
    " AND md.id = e.source_id "
    "LEFT JOIN expenses ex ON e.source_type = 'expense' AND ex.id = e.source_id "
    "LEFT JOIN incomes inc ON e.source_type = 'income' AND inc.id = e.source_id "
    "LEFT JOIN expense_categories exc ON exc.id = ex.category_id "
    "LEFT JOIN income_categories incc ON incc.id = inc.category_id "
    "LEFT JOIN cheques_received cr ON e.source_type = 'cheque_cashed' AND e.direction = 'in' AND cr.id = e.source_id "
    "LEFT JOIN cheques_issued ci ON e.source_type = 'cheque_cashed' AND e.direction = 'out' AND ci.id = e.source_id "
    "WHERE e.account_id = ?1 ORDER BY e.entry_date DESC, e.id DESC";

}  // namespace

// Written row by row straight from the statement into the reply: no record is
// filled on the way (the columns are the entry's fields in their order).
Result<rec::TextRows<AccountLedgerEntry>> get_account_ledger(db::Connection& db, std::int64_t account_id) {
  ensure_active_account(db, account_id).take();
  auto n = db.one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE account_id = ?1", account_id).value_or(0);
  auto s = db.prepare(kLedgerSql);
  s.bind(1, account_id);
  return db::record_text_rows<AccountLedgerEntry>(std::move(s), static_cast<std::size_t>(n));
}

// [total balance, number of accounts], both over the active accounts.
Result<std::pair<std::int64_t, std::int64_t>> get_accounts_summary(db::Connection& db) {
  std::int64_t total =
      db.one_i64("SELECT COALESCE(SUM(balance), 0) FROM financial_accounts WHERE is_active = 1").value_or(0);
  std::int64_t count = db.one_i64("SELECT COUNT(*) FROM financial_accounts WHERE is_active = 1").value_or(0);
  return std::pair<std::int64_t, std::int64_t>{total, count};
}

static const Registration account_ledger_list_commands{
    command("get_account_ledger", Runs::task, get_account_ledger, arg<std::int64_t>("accountId")),
    command("get_accounts_summary", Runs::task, get_accounts_summary),
};

}  // namespace orv::ledger
