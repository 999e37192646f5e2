// The money reports as ratios to their own SQL stepped bare in the same run
// (medians of 5 runs after one untimed run, the command's and the bare
// statements' runs alternating), on files of 10,000 contacts and
// 100,000 and 1,000,000 documents:
//   receivables  get_receivables_summary, get_receivables and get_payables
//   summaries    get_contact_summaries
//   growth       each of them at 1,000,000 documents against 100,000
//   analyze      each of them, the account ledger and one contact's statement,
//                after ANALYZE against before
//   statement    get_contact_transactions of one contact with about 10,000 rows
//   ledger       get_account_ledger of an account with 100,000 rows
//   profit_loss  get_profit_loss_report of one month against one aggregate
//                pass over the same month's rows (its items, incomes and
//                expenses), at each size, and the month at 1,000,000
//                documents against the same month at 100,000
//
//   build/reports [section] [documents...]  (all sections, 100,000 and 1,000,000 documents when none is named)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "db/db_state.h"
#include "db/open.h"
#include "support/data_gen.h"
#include "support/held_call.h"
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
  // The same where statements_of traces its statements.
  std::size_t held_page(const std::string& name, const json& args = json::object()) {
    auto r = bench::held_call(app, name, args);
    if (!r.ok()) die(name + ": " + r.error());
    return r.value().size();
  }
  // The statements stepped with every column read once.
  void step_bare(const std::vector<std::string>& sqls) {
    auto g = state->lock();
    for (const auto& sql : sqls) {
      auto s = g->prepare(sql);
      bench::step_reading_every_column(s);
    }
  }
  double bare(const std::vector<std::string>& sqls) {
    return time_ms(5, [&] { step_bare(sqls); });
  }
  // The read statements `run` has SQLite run, their bound values written in.
  std::vector<std::string> statements_of(const std::function<void()>& run) { return bench::statements_of(*state, run); }
  void report(const char* what, double ms, double floor) {
    std::printf("%-12s %9.2f ms   bare SQL %9.2f ms   ratio %.2f\n", what, ms, floor, ms / floor);
  }
};

void fill_large(db::Connection& c, std::int64_t documents) {
  bench::generate(c, {.contacts = 10000, .documents = documents});
  bench::generate_money(c, {});
}

// A command against its own statements, as it ran them, stepped bare. The
// runs alternate, so that a slower stretch of a shared machine falls on both
// sides alike instead of on whichever ran in it.
struct Figure {
  double ms = 0, bare = 0;
};
Figure measure(Book& b, const std::string& name, const json& args = json::object()) {
  const auto sqls = b.statements_of([&] { b.held_page(name, args); });
  b.page(name, args);
  b.step_bare(sqls);
  std::vector<double> ms, bare;
  for (int i = 0; i < 5; ++i) {
    auto a = Clock::now();
    b.page(name, args);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    a = Clock::now();
    b.step_bare(sqls);
    bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
  }
  return {median(ms), median(bare)};
}

const char* const kListings[] = {"get_receivables_summary", "get_receivables", "get_payables", "get_contact_summaries"};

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
  auto sqls = b.statements_of([&] { b.held_page("get_contact_transactions", {{"contactId", contact}}); });
  double floor = b.bare(sqls);
  std::printf("(statement reply %zu bytes, %zu statements)\n", rows, sqls.size());
  b.report("statement", ms, floor);
}

std::int64_t ledger_account(Book& b) {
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
  return account;
}

void ledger_section(Book& b, std::int64_t account) {
  Figure f = measure(b, "get_account_ledger", {{"accountId", account}});
  b.report("ledger", f.ms, f.bare);
}

// A tenth as many incomes and expenses as documents, on the documents' days.
void fill_cashflow(db::Connection& c, std::int64_t documents) {
  db::Tx tx(c);
  for (const char* table : {"expense_categories", "income_categories"})
    for (int i = 0; i < 8; ++i)
      c.run("INSERT INTO " + std::string(table) + " (name) VALUES (?1)", "دسته " + std::to_string(i));
  for (auto [table, categories, date] : {std::tuple{"expenses", "expense_categories", "expense_date"},
                                         std::tuple{"incomes", "income_categories", "income_date"}}) {
    const std::string sql = "INSERT INTO " + std::string(table) + " (" + date +
                            ", category_id, amount, total_amount, payment_status) VALUES (?1, (SELECT MIN(id) FROM " +
                            categories + ") + ?2, ?3, ?3, ?4)";
    for (std::int64_t i = 0; i < documents / 10; ++i)
      c.run(sql, bench::detail::date_after("2023-01-01", i / 5), i % 8, 1000 + (i * 37) % 90000,
            i % 17 == 0 ? "cancelled" : "paid");
  }
  tx.commit();
}

// One month in the middle of the smaller file, which holds the same rows in
// both files (fifty documents a day whatever the size).
constexpr const char* kMonthFrom = "2024-06-01";
constexpr const char* kMonthTo = "2024-06-28";

// The least a report of the month can do: one aggregate pass over the
// month's counted items, incomes and expenses.
const std::vector<std::string>& month_aggregate_sql() {
  static const std::vector<std::string> sqls = {
      std::string("SELECT COUNT(*), SUM(di.line_total), SUM(di.quantity * COALESCE(di.unit_cost, 0)), "
                  "SUM(di.quantity) FROM documents d CROSS JOIN document_items di ON di.document_id = d.id "
                  "WHERE d.date >= '") +
          kMonthFrom + "' AND d.date <= '" + kMonthTo +
          "' AND COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') IN ('sale', "
          "'return_sale') AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed' AND "
          "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'",
      std::string("SELECT COUNT(*), SUM(total_amount) FROM expenses WHERE expense_date >= '") + kMonthFrom +
          "' AND expense_date <= '" + kMonthTo + "' AND COALESCE(payment_status, '') != 'cancelled'",
      std::string("SELECT COUNT(*), SUM(total_amount) FROM incomes WHERE income_date >= '") + kMonthFrom +
          "' AND income_date <= '" + kMonthTo + "' AND COALESCE(payment_status, '') != 'cancelled'",
  };
  return sqls;
}

void profit_loss_section(const std::vector<std::int64_t>& sizes) {
  const json month = {{"filters", {{"from_date", kMonthFrom}, {"to_date", kMonthTo}}}};
  std::vector<double> at;
  for (std::int64_t n : sizes) {
    Book b("profit-loss", [&](db::Connection& c) {
      fill_large(c, n);
      fill_cashflow(c, n);
    });
    std::vector<double> ms, bare;
    b.page("get_profit_loss_report", month);
    b.step_bare(month_aggregate_sql());
    for (int i = 0, runs = bench::runs_or(9); i < runs; ++i) {
      auto a = Clock::now();
      b.page("get_profit_loss_report", month);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
      a = Clock::now();
      b.step_bare(month_aggregate_sql());
      bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - a).count());
    }
    const std::int64_t rows = b.state->lock()->one_i64(month_aggregate_sql()[0]).value_or(0);
    std::printf("(profit and loss of one month at %lld documents: %lld items)\n", static_cast<long long>(n),
                static_cast<long long>(rows));
    std::printf("%-16s %9.2f ms   one aggregate pass %9.2f ms   ratio %.2f (limit 2.00)\n",
                ("profit_loss " + std::to_string(n / 1000) + "k").c_str(), median(ms), median(bare),
                median(ms) / median(bare));
    // ORV_BENCH_EACH=1 times each of its statements alone.
    if (std::getenv("ORV_BENCH_EACH"))
      for (const auto& sql : b.statements_of([&] { b.held_page("get_profit_loss_report", month); }))
        std::printf("%9.2f ms  %.150s\n", time_ms(5, [&] { b.step_bare({sql}); }), sql.c_str());
    // Where the rest goes: the report against its own statements, as it ran them, stepped bare.
    const Figure own = measure(b, "get_profit_loss_report", month);
    std::printf("%-16s %9.2f ms   its own statements %9.2f ms   ratio %.2f\n", "  (own SQL)", own.ms, own.bare,
                own.ms / own.bare);
    at.push_back(median(ms));
  }
  if (at.size() >= 2)
    std::printf("%-34s %lldk -> %lldk documents: %9.2f -> %9.2f ms   ratio %.2f (limit 1.30)\n",
                "get_profit_loss_report one month", static_cast<long long>(sizes.front() / 1000),
                static_cast<long long>(sizes.back() / 1000), at.front(), at.back(), at.back() / at.front());
}

}  // namespace

int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  std::vector<std::int64_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {100000, 1000000};
  auto wanted = [&](const char* s) { return only.empty() || only == s; };
  if (wanted("receivables") || wanted("summaries") || wanted("ledger") || wanted("growth") || wanted("analyze")) {
    std::vector<std::vector<Figure>> at;  // per size, per listing
    for (std::int64_t n : sizes) {
      Book large("reports", [&](db::Connection& c) { fill_large(c, n); });
      std::printf("(%lld documents)\n", static_cast<long long>(n));
      std::vector<Figure> figures;
      for (const char* name : kListings) {
        figures.push_back(measure(large, name));
        if (wanted("receivables") || wanted("summaries"))
          large.report((std::string(name + 4) + " " + std::to_string(n / 1000) + "k").c_str(), figures.back().ms,
                       figures.back().bare);
      }
      at.push_back(figures);
      if (n != sizes.front()) continue;
      // The account ledger and, with it, every listing again once ANALYZE has
      // left its statistics: the plans must not turn on them.
      std::int64_t account = ledger_account(large);
      double ledger_before = time_ms(5, [&] { large.page("get_account_ledger", {{"accountId", account}}); });
      // One contact's statement among 10,000 contacts: a plan led by what
      // the whole file holds reads every contact's rows for it.
      const std::int64_t contact =
          large.state->lock()
              ->one_i64("SELECT contact_id FROM documents GROUP BY contact_id ORDER BY COUNT(*) DESC LIMIT 1")
              .value_or(0);
      const json of_contact = {{"contactId", contact}};
      double statement_before = time_ms(5, [&] { large.page("get_contact_transactions", of_contact); });
      if (wanted("ledger")) ledger_section(large, account);
      large.state->lock()->exec("ANALYZE");
      if (wanted("analyze")) {
        for (std::size_t i = 0; i < std::size(kListings); ++i) {
          double after = time_ms(5, [&] { large.page(kListings[i]); });
          std::printf("%-34s after ANALYZE %9.2f ms   before %9.2f ms   ratio %.2f\n", kListings[i], after,
                      figures[i].ms, after / figures[i].ms);
        }
        double after = time_ms(5, [&] { large.page("get_account_ledger", {{"accountId", account}}); });
        std::printf("%-34s after ANALYZE %9.2f ms   before %9.2f ms   ratio %.2f\n", "get_account_ledger", after,
                    ledger_before, after / ledger_before);
        after = time_ms(5, [&] { large.page("get_contact_transactions", of_contact); });
        std::printf("%-34s after ANALYZE %9.2f ms   before %9.2f ms   ratio %.2f\n", "get_contact_transactions", after,
                    statement_before, after / statement_before);
      }
    }
    if (wanted("growth") && at.size() >= 2)
      for (std::size_t i = 0; i < std::size(kListings); ++i)
        std::printf("%-34s %lldk -> %lldk documents: %9.2f -> %9.2f ms   ratio %.2f\n", kListings[i],
                    static_cast<long long>(sizes.front() / 1000), static_cast<long long>(sizes.back() / 1000),
                    at.front()[i].ms, at.back()[i].ms, at.back()[i].ms / at.front()[i].ms);
  }
  if (wanted("statement")) statement_section();
  if (wanted("profit_loss")) profit_loss_section(sizes);
  return 0;
}
