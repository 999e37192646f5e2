// The money reports as ratios to their own SQL stepped bare in the same run
// (medians of 5 runs after one untimed run):
//   receivables  get_receivables_summary on 10,000 contacts and 100,000 documents
//   summaries    get_contact_summaries on the same file
//   statement    get_contact_transactions of one contact with about 10,000 rows
//   ledger       get_account_ledger of an account with 100,000 rows
//
//   build/reports [section]        (all sections when none is named)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "db/db_state.h"
#include "db/open.h"
#include "support/data_gen.h"
#include "support/timing.h"
#include "table/command.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace orv;

namespace {

using orv::bench::median;

double time_ms(int runs, const std::function<void()>& f) {
  f();
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  return median(t);
}

void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

struct Book {
  fs::path dir;
  std::unique_ptr<db::DbState> state;
  App app;
  explicit Book(const char* name, const std::function<void(db::Connection&)>& fill) {
    dir = fs::temp_directory_path() / (std::string("orv-bench-") + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto file = dir / "orvandimax.db";
    auto conn = db::open_database(file);
    if (!conn.ok()) die("open: " + conn.error());
    state = std::make_unique<db::DbState>(std::move(conn).value(), file.string());
    app.db = state.get();
    app.app_data = dir;
    auto g = state->lock();
    fill(g.conn());
    g->exec("ANALYZE");
  }
  ~Book() {
    state.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The page's path: reader, body and reply text.
  std::size_t page(const std::string& name, const json& args = json::object()) {
    Invoke inv;
    inv.name = name;
    inv.args = args;
    auto r = find_command(name)->run_local(app, inv, nullptr);
    if (!r.ok()) die(name + ": " + r.error());
    return r.value().size();
  }
  // The statements stepped with every column read once.
  double bare(const std::vector<std::pair<std::string, std::vector<std::int64_t>>>& sqls) {
    return time_ms(5, [&] {
      auto g = state->lock();
      for (const auto& [sql, binds] : sqls) {
        auto s = g->prepare(sql);
        for (std::size_t i = 0; i < binds.size(); ++i) s.bind(static_cast<int>(i + 1), binds[i]);
        while (s.step())
          for (int i = 0; i < s.column_count(); ++i) {
            switch (sqlite3_column_type(s.raw(), i)) {
              case SQLITE_INTEGER:
                (void)sqlite3_column_int64(s.raw(), i);
                break;
              case SQLITE_FLOAT:
                (void)sqlite3_column_double(s.raw(), i);
                break;
              case SQLITE_TEXT:
                (void)sqlite3_column_text(s.raw(), i);
                break;
              default:
                break;
            }
          }
      }
    });
  }
  // The read statements `run` has SQLite run, with their bound values
  // written in, in the order they ran.
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> statements_of(const std::function<void()>& run) {
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> out;
    sqlite3* raw = state->lock()->raw();
    sqlite3_trace_v2(
        raw, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
          auto* st = static_cast<sqlite3_stmt*>(p);
          if (!sqlite3_stmt_readonly(st)) return 0;
          if (char* sql = sqlite3_expanded_sql(st)) {
            static_cast<decltype(out)*>(ctx)->push_back({sql, {}});
            sqlite3_free(sql);
          }
          return 0;
        },
        &out);
    run();
    sqlite3_trace_v2(raw, 0, nullptr, nullptr);
    return out;
  }
  void report(const char* what, double ms, double floor) {
    std::printf("%-12s %9.2f ms   bare SQL %9.2f ms   ratio %.2f\n", what, ms, floor, ms / floor);
  }
};

// The receivables' statements as src/commands/reports/receivables.cpp runs them, once per side.
const char* const kInvoices =
    "SELECT d.id, d.contact_id, c.name, d.invoice_number, d.payable_amount, d.date, d.due_date, "
    "COALESCE(d.payment_status, 'unpaid'), "
    "COALESCE((SELECT SUM(p.payment_amount) FROM document_payments p WHERE p.document_id = d.id), 0) "
    "FROM documents d LEFT JOIN contacts c ON c.id = d.contact_id "
    "WHERE COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') IN ('sale', "
    "'return_purchase') AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
    "AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') ORDER BY d.due_date";
const char* const kOpposite =
    "SELECT d.contact_id, SUM(d.payable_amount - "
    "COALESCE((SELECT SUM(p.payment_amount) FROM document_payments p WHERE p.document_id = d.id), 0)) "
    "FROM documents d WHERE d.contact_id IS NOT NULL "
    "AND COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') IN ('purchase', "
    "'return_sale') AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
    "AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') GROUP BY d.contact_id";

void fill_large(db::Connection& c) {
  bench::generate(c, {.contacts = 10000, .documents = 100000});
  bench::generate_money(c, {});
}

void receivables_section(Book& b) {
  double ms = time_ms(5, [&] { b.page("get_receivables_summary"); });
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> sqls;
  // The payable side runs the same statements with the two groups of types swapped.
  auto swapped = [](std::string sql) {
    const std::string a = "IN ('sale', 'return_purchase')", b = "IN ('purchase', 'return_sale')";
    auto pa = sql.find(a), pb = sql.find(b);
    if (pa != std::string::npos)
      sql.replace(pa, a.size(), b);
    else if (pb != std::string::npos)
      sql.replace(pb, b.size(), a);
    return sql;
  };
  for (int side = 0; side < 2; ++side) {
    sqls.push_back({side == 0 ? std::string(kInvoices) : swapped(kInvoices), {}});
    sqls.push_back({side == 0 ? std::string(kOpposite) : swapped(kOpposite), {}});
    sqls.push_back({side == 0 ? "SELECT id, contact_id, contact_name, cheque_number, bank_name, amount, issue_date, "
                                "due_date, status FROM cheques_received WHERE status NOT IN ('cashed', 'cancelled', "
                                "'returned', 'transferred') ORDER BY due_date"
                              : "SELECT id, contact_id, payee_name, cheque_number, bank_name, amount, issue_date, "
                                "due_date, status FROM cheques_issued WHERE status NOT IN ('cashed', 'cancelled', "
                                "'returned', 'unused') ORDER BY due_date",
                    {}});
    sqls.push_back(
        {"SELECT id, contact_id, contact_name, amount, remaining_amount, issue_date, due_date, "
         "description, status FROM manual_debts WHERE debt_type = " +
             std::string(side == 0 ? "'receivable'" : "'payable'") + " AND status = 'active' ORDER BY due_date",
         {}});
  }
  b.report("receivables", ms, b.bare(sqls));
}

void summaries_section(Book& b) {
  double ms = time_ms(5, [&] { b.page("get_contact_summaries"); });
  // The command's own statements as src/commands/contacts/contact_summaries.cpp and
  // contact_ledger.cpp run them: the five grouped queries of the summaries,
  // the installment documents to re-settle, the strict check of the debts and
  // the five grouped net-balance queries.
  std::vector<std::pair<std::string, std::vector<std::int64_t>>> sqls{
      {"SELECT d.contact_id, COUNT(*), COALESCE(SUM(CASE WHEN COALESCE(d.document_type, d.type, 'sale') = "
       "'sale' THEN d.payable_amount ELSE 0 END), 0), COALESCE(SUM(CASE WHEN COALESCE(d.document_type, "
       "d.type, 'sale') = 'sale' AND COALESCE(NULLIF(TRIM(d.payment_status), ''), 'unpaid') <> 'paid' THEN "
       "MAX(0, d.payable_amount - COALESCE((SELECT SUM(p.payment_amount) FROM document_payments p WHERE "
       "p.document_id = d.id AND p.status = 'completed'), 0)) ELSE 0 END), 0) FROM documents d WHERE "
       "d.contact_id IS NOT NULL AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
       "GROUP BY d.contact_id",
       {}},
      {"SELECT contact_id, payment_type, SUM(amount) FROM contact_manual_payments WHERE status <> "
       "'cancelled' AND is_auto_credit = 0 GROUP BY contact_id, payment_type",
       {}},
      {"SELECT d.contact_id, SUM(ist.remaining_amount) FROM installment_sales ist JOIN documents d ON d.id "
       "= ist.document_id WHERE d.contact_id IS NOT NULL AND ist.status IN ('active', 'overdue') GROUP BY "
       "d.contact_id",
       {}},
      {"SELECT DISTINCT contact_id FROM manual_debts WHERE contact_id IS NOT NULL AND COALESCE(status, '') "
       "<> 'cancelled'",
       {}},
      {"SELECT contact_id FROM contact_manual_payments WHERE payment_method = 'cheque' AND status <> "
       "'cancelled' UNION SELECT d.contact_id FROM documents d WHERE d.contact_id IS NOT NULL AND "
       "EXISTS(SELECT 1 FROM document_payments p WHERE p.document_id = d.id AND p.payment_method = "
       "'cheque')",
       {}},
      {"SELECT ist.document_id FROM installment_sales ist JOIN documents d ON d.id = ist.document_id WHERE "
       "d.contact_id IS NOT NULL",
       {}},
      {"SELECT m.contact_id FROM manual_debts m WHERE m.contact_id IS NOT NULL AND COALESCE(m.status, '') "
       "<> 'cancelled' AND (typeof(m.id) <> 'integer' OR typeof(m.debt_type) <> 'text' OR typeof(m.amount) "
       "<> 'integer' OR typeof(m.remaining_amount) <> 'integer' OR typeof(m.issue_date) <> 'text' OR "
       "typeof(m.status) <> 'text' OR (m.description IS NOT NULL AND typeof(m.description) <> 'text') OR "
       "EXISTS(SELECT 1 FROM account_ledger_entries e WHERE e.source_type = 'manual_debt_payment' AND "
       "e.source_id = m.id AND (typeof(e.entry_date) <> 'text' OR typeof(ABS(e.amount)) <> 'integer' OR "
       "(e.description IS NOT NULL AND typeof(e.description) <> 'text')))) LIMIT 1",
       {}},
      {"SELECT d.contact_id, COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), "
       "'sale'), SUM(d.payable_amount) FROM documents d WHERE d.contact_id IS NOT NULL AND "
       "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma' AND "
       "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') IN ('sale', "
       "'purchase', 'return_sale', 'return_purchase') AND typeof(d.date) = 'text' AND "
       "typeof(d.payment_status) = 'text' AND typeof(d.payable_amount) = 'integer' AND "
       "typeof(d.paid_amount) = 'integer' AND typeof(d.remaining_amount) = 'integer' AND (d.invoice_number "
       "IS NULL OR typeof(d.invoice_number) = 'text') AND d.payable_amount > 0 GROUP BY 1, 2",
       {}},
      {"SELECT d.contact_id, COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), "
       "'sale'), SUM(dp.payment_amount) FROM document_payments dp JOIN documents d ON d.id = "
       "dp.document_id WHERE d.contact_id IS NOT NULL AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), "
       "'invoice') != 'proforma' AND dp.manual_payment_id IS NULL AND typeof(dp.payment_date) = 'text' AND "
       "typeof(dp.payment_amount) = 'integer' AND typeof(dp.payment_method) = 'text' AND typeof(dp.status) "
       "= 'text' AND (dp.description IS NULL OR typeof(dp.description) = 'text') AND (d.invoice_number IS "
       "NULL OR typeof(d.invoice_number) = 'text') AND dp.payment_amount > 0 GROUP BY 1, 2",
       {}},
      {"SELECT contact_id, debit, SUM(effective) FROM ( SELECT m.contact_id, CASE WHEN m.is_auto_credit <> "
       "0 OR m.payment_type = 'pay_to_customer' THEN 1 ELSE 0 END AS debit, (SELECT "
       "COALESCE(SUM(s.amount), 0) FROM manual_payment_settlements s JOIN manual_debts md ON md.id = "
       "s.target_id WHERE s.manual_payment_id = m.id AND s.target_kind = 'manual_debt') + (SELECT "
       "COALESCE(SUM(dp.payment_amount), 0) FROM document_payments dp WHERE dp.manual_payment_id = m.id "
       "AND typeof(dp.payment_amount) = 'integer' AND typeof(dp.document_id) = 'integer') + MAX(0, "
       "m.remaining_amount + COALESCE((SELECT SUM(MAX(x.remaining_amount, 0)) FROM contact_manual_payments "
       "x WHERE x.batch_source_id = m.id AND x.contact_id = m.contact_id AND COALESCE(x.is_auto_credit, 0) "
       "= 1 AND x.status <> 'cancelled'), 0)) AS effective FROM contact_manual_payments m WHERE m.status "
       "<> 'cancelled' AND instr(m.status, 'cancelled') = 0 AND typeof(m.payment_type) = 'text' AND "
       "typeof(m.payment_date) = 'text' AND typeof(m.amount) = 'integer' AND typeof(m.payment_method) = "
       "'text' AND typeof(m.status) = 'text' AND typeof(m.remaining_amount) = 'integer' AND "
       "typeof(m.is_auto_credit) = 'integer' AND (m.description IS NULL OR typeof(m.description) = 'text') "
       "AND NOT (m.is_auto_credit <> 0 AND m.batch_source_id IS NOT NULL AND EXISTS( SELECT 1 FROM "
       "contact_manual_payments x JOIN contact_manual_payments p ON p.id = x.batch_source_id WHERE "
       "x.batch_source_id = m.batch_source_id AND x.contact_id = m.contact_id AND "
       "COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled' AND p.status <> 'cancelled'))) WHERE "
       "effective > 0 GROUP BY contact_id, debit",
       {}},
      {"SELECT m.contact_id, m.debt_type = 'payable', m.amount, m.remaining_amount, (SELECT "
       "COALESCE(SUM(ABS(e.amount)), 0) FROM account_ledger_entries e WHERE e.source_type = "
       "'manual_debt_payment' AND e.source_id = m.id), (SELECT COALESCE(SUM(s.amount), 0) FROM "
       "manual_payment_settlements s WHERE s.target_kind = 'manual_debt' AND s.target_id = m.id) FROM "
       "manual_debts m WHERE m.contact_id IS NOT NULL AND COALESCE(m.status, '') <> 'cancelled'",
       {}},
      {"SELECT c.contact_id, c.status, SUM(c.amount) FROM cheques_issued c WHERE c.contact_id IS NOT NULL "
       "AND c.document_id IS NULL AND c.amount > 0 AND COALESCE((SELECT m.status FROM "
       "contact_manual_payments m WHERE m.id = c.manual_payment_id), 'cancelled') = 'cancelled' AND "
       "typeof(c.cheque_number) = 'text' AND typeof(c.bank_name) = 'text' AND typeof(c.amount) = 'integer' "
       "AND typeof(c.issue_date) = 'text' AND typeof(c.due_date) = 'text' AND typeof(c.status) = 'text' "
       "AND (c.document_number IS NULL OR typeof(c.document_number) = 'text') AND (c.description IS NULL "
       "OR typeof(c.description) = 'text') GROUP BY 1, 2",
       {}},
  };
  b.report("summaries", ms, b.bare(sqls));
}

void statement_section() {
  Book b("statement", [](db::Connection& c) {
    bench::generate(c, {.contacts = 1, .products = 200, .documents = 5400});
    bench::generate_money(c, {});
  });
  std::int64_t contact = 0;
  std::size_t rows = 0;
  {
    auto g = b.state->lock();
    contact = g->one_i64("SELECT MIN(id) FROM contacts").value_or(0);
  }
  double ms = time_ms(5, [&] { rows = b.page("get_contact_transactions", {{"contactId", contact}}); });
  // The statement is built from a dozen statements (the contact's documents,
  // payments, manual payments with their allocations, settlements and
  // cheques, installments, debts with their repayments, both cheque books):
  // the floor is every one of them, as the command ran them, stepped bare.
  auto sqls = b.statements_of([&] { b.page("get_contact_transactions", {{"contactId", contact}}); });
  double floor = b.bare(sqls);
  std::printf("(statement reply %zu bytes, %zu statements)\n", rows, sqls.size());
  b.report("statement", ms, floor);
}

void ledger_section(Book& b) {
  std::int64_t account = 0;
  {
    auto g = b.state->lock();
    account = g->one_i64("SELECT MIN(id) FROM financial_accounts").value_or(0);
    db::Tx tx(g.conn());
    g->run("DELETE FROM account_ledger_entries WHERE account_id = ?1", account);
    g->run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "SELECT ?1, payment_date, payment_amount, 'in', 'document_payment', id FROM document_payments "
        "WHERE manual_payment_id IS NULL LIMIT 90000",
        account);
    g->run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "SELECT ?1, payment_date, amount, 'in', 'manual_payment', id FROM contact_manual_payments "
        "LIMIT 100000 - (SELECT COUNT(*) FROM account_ledger_entries WHERE account_id = ?1)",
        account);
    g->run(
        "UPDATE financial_accounts SET balance = (SELECT SUM(amount) FROM account_ledger_entries "
        "WHERE account_id = ?1), is_active = 1 WHERE id = ?1",
        account);
    tx.commit();
    std::printf(
        "(ledger rows %lld)\n",
        static_cast<long long>(
            g->one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE account_id = ?1", account).value_or(0)));
  }
  double ms = time_ms(5, [&] { b.page("get_account_ledger", {{"accountId", account}}); });
  // The listing's own statement (src/commands/accounts/account_ledger_list.cpp), stepped bare.
  const std::string sql =
      "SELECT e.id, e.account_id, e.entry_date, e.amount, e.direction, e.source_type, e.source_id, "
      "e.counterparty_account_id, COALESCE(ca.name, dc.name, mc.name, md.contact_name, ex.supplier_name, "
      "inc.customer_name, cr.contact_name, ci.payee_name, exc.name, incc.name), e.description, e.created_at, "
      "CASE WHEN e.source_type = 'manual_payment' THEN (SELECT GROUP_CONCAT(DISTINCT ld.invoice_number) "
      " FROM document_payments lp JOIN documents ld ON ld.id = lp.document_id WHERE lp.manual_payment_id = "
      "e.source_id) "
      "END FROM account_ledger_entries e "
      "LEFT JOIN financial_accounts ca ON ca.id = e.counterparty_account_id "
      "LEFT JOIN document_payments dp ON e.source_type = 'document_payment' AND dp.id = e.source_id "
      "LEFT JOIN documents d ON d.id = dp.document_id LEFT JOIN contacts dc ON dc.id = d.contact_id "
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
  b.report("ledger", ms, b.bare({{sql, {account}}}));
}

}  // namespace

int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  auto wanted = [&](const char* s) { return only.empty() || only == s; };
  if (wanted("receivables") || wanted("summaries") || wanted("ledger")) {
    Book large("reports", fill_large);
    if (wanted("receivables")) receivables_section(large);
    if (wanted("summaries")) summaries_section(large);
    if (wanted("ledger")) ledger_section(large);
  }
  if (wanted("statement")) statement_section();
  return 0;
}
