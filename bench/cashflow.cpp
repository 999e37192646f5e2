// Incomes, expenses and profit and loss as ratios to their own SQL stepped
// bare in the same run. The two sides of a ratio are timed in turns, nine
// times each after one untimed run, and their medians compared, so that a
// change in the machine's load falls on both:
//   get_profit_loss_report  on 100,000 documents (300,000 items), 20,000
//                           incomes and 20,000 expenses, against its four
//                           statements
//   growth                  the same report on ten times less data: the time
//                           of the large file over ten times that of the small
//   get_incomes             100,000 incomes through the page's path, against
//                           its SELECT
//   export_all_data growth  the full export, every section and the health
//                           report, of the same two files: the time of the
//                           large one over ten times that of the small
//
//   build/cashflow [documents] [incomes]      (100000 100000 when none given)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.h"
#include "support/data_gen.h"
#include "support/held_call.h"
#include "support/temp_db.h"
#include "support/timing.h"
#include "table/command.h"

using namespace orv;

namespace {

// The medians of `a` and `b`, run in turns.
std::pair<double, double> paired_ms(const std::function<void()>& a, const std::function<void()>& b) {
  a();
  b();
  std::vector<double> ta, tb;
  for (int i = 0; i < 9; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    a();
    ta.push_back(bench::ms_since(t0));
    auto t1 = std::chrono::steady_clock::now();
    b();
    tb.push_back(bench::ms_since(t1));
  }
  return {bench::median(ta), bench::median(tb)};
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

struct File {
  bench::TempDatabase tmp = bench::open_temp_database();
  std::unique_ptr<db::DbState> state;
  App app;
  File(std::int64_t documents, std::int64_t incomes, std::int64_t expenses) {
    auto& c = *tmp;
    bench::generate(
        c, {.contacts = 2000, .products = 1000, .documents = documents, .items_per_document = 3, .exact_items = true});
    {
      db::Tx tx(c);
      bench::add_cashflow_rows(c, "incomes", "income_categories", "income_number", "income_date", "INC-", incomes);
      bench::add_cashflow_rows(c, "expenses", "expense_categories", "expense_number", "expense_date", "EXP-", expenses);
      tx.commit();
    }
    c.exec("ANALYZE");
    state = std::make_unique<db::DbState>(std::move(tmp.conn), (tmp.dir / "bench.db").string());
    app.db = state.get();
  }
  ~File() { state.reset(); }
  void page(const std::string& name, const json& args = json::object()) {
    Invoke inv;
    inv.name = name;
    inv.args = args;
    auto r = find_command(name)->run_local(app, inv, nullptr);
    if (!r.ok()) die(name + ": " + r.error());
  }
  // The same where statements_of traces its statements.
  void held_page(const std::string& name, const json& args = json::object()) {
    auto r = bench::held_call(app, name, args);
    if (!r.ok()) die(name + ": " + r.error());
  }
  std::vector<std::string> statements_of(const std::function<void()>& run) { return bench::statements_of(*state, run); }
  void bare(const std::vector<std::string>& sqls) {
    auto g = state->lock();
    for (const auto& sql : sqls) {
      auto s = g->prepare(sql);
      bench::bare_rows(s);
    }
  }
};

void line(const char* what, double ms, double floor) {
  std::printf("%-24s %9.2f ms   bare SQL %9.2f ms   ratio %.2f\n", what, ms, floor, ms / floor);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t documents = argc > 1 ? std::atoll(argv[1]) : 100000;
  const std::int64_t incomes = argc > 2 ? std::atoll(argv[2]) : 100000;
  const json all = {{"filters", json::object()}};
  {
    File small(documents / 10, 2000, 2000);
    File big(documents, 20000, 20000);
    auto sqls = big.statements_of([&] { big.page("get_profit_loss_report", all); });
    if (sqls.size() != 4) die("get_profit_loss_report ran " + std::to_string(sqls.size()) + " statements, not 4");
    auto [ms, floor] = paired_ms([&] { big.page("get_profit_loss_report", all); }, [&] { big.bare(sqls); });
    line("get_profit_loss_report", ms, floor);
    auto [large, tenth] =
        paired_ms([&] { big.page("get_profit_loss_report", all); }, [&] { small.page("get_profit_loss_report", all); });
    std::printf("%-24s 10x the data takes %.2fx the time   growth ratio %.2f\n", "get_profit_loss_report growth",
                large / tenth, large / tenth / 10);
    // The page asks for the whole export in one call; its reply is written too.
    auto [whole, whole_tenth] = paired_ms([&] { big.page("export_all_data"); }, [&] { small.page("export_all_data"); });
    std::printf("%-24s 10x the data takes %.2fx the time   growth ratio %.2f\n", "export_all_data growth",
                whole / whole_tenth, whole / whole_tenth / 10);
  }
  {
    File list(0, incomes, 0);
    auto sqls = list.statements_of([&] { list.held_page("get_incomes"); });
    if (sqls.empty()) die("get_incomes ran no statement");
    auto [ms, floor] = paired_ms([&] { list.page("get_incomes"); }, [&] { list.bare({sqls.back()}); });
    line("get_incomes", ms, floor);
  }
  return 0;
}
