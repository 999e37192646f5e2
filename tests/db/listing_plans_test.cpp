// Statistics may appear in a file while it is open: any tool, or a later
// PRAGMA optimize, can run ANALYZE, and the statistics dropped at opening do
// not help then. Every listing and summary must keep the plan it had
// without them, since a plan chosen from statistics of a small or skewed
// file is how a listing turns quadratic on a large one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/admin.h"
#include "support/listings.h"
#include "support/test_app.h"
#include "table/command.h"

namespace orv::test {
namespace {

// The plan of one statement as one text: each step under its parent's.
std::string plan_of(db::Connection& c, const std::string& sql) {
  auto s = c.prepare("EXPLAIN QUERY PLAN " + sql);
  std::map<int, int> depth{{0, 0}};
  std::string out;
  while (s.step()) {
    const int id = static_cast<int>(s.i64(0)), parent = static_cast<int>(s.i64(1));
    depth[id] = depth[parent] + 1;
    out += std::string(2 * static_cast<std::size_t>(depth[id]), ' ') + s.text(3) + "\n";
  }
  return out;
}

struct Call {
  std::string name;
  json args;
};

// Every call a listing screen makes: the listings offered on both paths that
// need no argument, and those that do with the fixture's arguments.
std::vector<Call> every_listing(const ListingIds& ids) {
  std::vector<Call> out;
  for (const Command* c : all_commands()) {
    if (c->reach != Reach::everywhere) continue;
    if (!(c->name.rfind("get_", 0) == 0 || c->name.rfind("list_", 0) == 0)) continue;
    bool needs_args = false;
    for (const auto& a : c->args) needs_args = needs_args || !a.optional;
    if (!needs_args) out.push_back({c->name, json::object()});
  }
  for (const auto& c : listing_calls(ids)) out.push_back({c.name, c.local});
  return out;
}

class ListingPlans : public ::testing::Test {
 protected:
  ListingPlans() {
    sign_in_admin(t);
    // Enough rows that the statistics tell the planner something: tables of
    // thousands beside tables of a handful.
    ids = fill_listings(t.db().conn(), {.contacts = 300, .products = 120, .documents = 4000, .seed = 11});
  }

  // The reply of one call, the SELECT statements it ran (by their text
  // before their values were bound), and the work they took: the steps of
  // SQLite's virtual machine, which count rows visited whatever the machine's
  // load.
  struct Run {
    std::string reply;
    std::set<std::string> statements;
    std::int64_t steps = 0;
  };
  Run run(const Call& c) {
    InvariantsUnchecked quiet;  // the checks' own statements are none of the listing's
    Run out;
    sqlite3* raw = t.db()->raw();
    sqlite3_trace_v2(
        raw, SQLITE_TRACE_PROFILE,
        [](unsigned, void* ctx, void* p, void*) -> int {
          auto* stmt = static_cast<sqlite3_stmt*>(p);
          auto* r = static_cast<Run*>(ctx);
          r->steps += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
          std::string sql = sqlite3_sql(stmt);
          const auto first = sql.find_first_not_of(" \n\t");
          if (first != std::string::npos &&
              (sql.compare(first, 6, "SELECT") == 0 || sql.compare(first, 4, "WITH") == 0))
            r->statements.insert(sql);
          return 0;
        },
        &out);
    // Under the test's own hold, which the table never ends early, so that
    // every statement runs on the traced connection: a listing the page
    // calls may read on a second connection of the same file instead.
    Reply r;
    {
      const Command* cmd = find_command(c.name);
      EXPECT_NE(cmd, nullptr) << c.name;
      if (!cmd) return out;
      Invoke inv;
      inv.name = c.name;
      inv.args = c.args;
      std::optional<db::DbState::Guard> held;
      if (cmd->takes_db) held.emplace(t.state->lock());
      auto res = cmd->run_local(t.app, inv, held ? &*held : nullptr);
      r = res.ok() ? Reply{true, res.value()} : Reply{false, res.error()};
    }
    sqlite3_trace_v2(raw, 0, nullptr, nullptr);
    EXPECT_TRUE(r.ok) << c.name << " " << c.args.dump() << ": " << r.text;
    out.reply = r.text;
    return out;
  }

  TestApp t;
  ListingIds ids;
};

// The work of each call after ANALYZE against before, with the plans that
// changed shown when it grew: a plan may change on a table of a handful of
// rows and cost nothing, but no listing may do more than half as much work
// again, and none may answer other rows or another order.
TEST_F(ListingPlans, EveryListingKeepsItsWorkAndItsReplyAfterAnalyzeWhileOpen) {
  const auto calls = every_listing(ids);
  ASSERT_GT(calls.size(), 40u);
  std::vector<Run> before;
  std::map<std::string, std::string> plans;  // statement -> plan without statistics
  for (const auto& c : calls) {
    before.push_back(run(c));
    for (const auto& sql : before.back().statements) plans.emplace(sql, plan_of(*t.db(), sql));
  }
  // The fixture reaches the statements that grow with the data.
  for (std::string_view big : {"FROM documents d LEFT JOIN contacts c", "FROM account_ledger_entries e"}) {
    bool seen = false;
    for (const auto& [sql, plan] : plans) seen = seen || sql.find(big) != std::string::npos;
    EXPECT_TRUE(seen) << big;
  }

  {
    auto g = t.db();
    g->exec("ANALYZE");
    ASSERT_TRUE(g->exists("SELECT 1 FROM sqlite_stat1 WHERE tbl = 'documents'"));
    ASSERT_TRUE(g->exists("SELECT 1 FROM sqlite_stat1 WHERE tbl = 'account_ledger_entries'"));
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    Run after = run(c);
    EXPECT_EQ(after.reply, before[i].reply) << c.name << " " << c.args.dump();
    // A few hundred steps of slack: a small table read another way.
    if (after.steps <= before[i].steps * 3 / 2 + 500) continue;
    std::string changed;
    for (const auto& sql : after.statements)
      if (auto p = plan_of(*t.db(), sql); p != plans[sql])
        changed += sql + "\n  without statistics:\n" + plans[sql] + "  with them:\n" + p;
    ADD_FAILURE() << c.name << " " << c.args.dump() << ": " << after.steps << " steps after ANALYZE, "
                  << before[i].steps << " before\n"
                  << changed;
  }
}

// The export writes every sheet in its own order. The sheets that grow with
// the documents walk an index in that order: sorting them costs more than
// linear time and holds the whole sheet in a temporary tree, under the lock.
TEST_F(ListingPlans, TheExportsGrowingSheetsWalkAnIndexInTheirOrder) {
  const Run r = run({"export_all_data", json::object()});
  std::vector<std::pair<std::string, std::string>> sheets;  // table, its sheet's statement
  for (std::string_view table : {"documents", "document_items", "document_payments", "expenses", "incomes",
                                 "account_ledger_entries", "account_transfers", "cheques_received", "cheques_issued",
                                 "contact_manual_payments", "installments", "stock_movements", "product_cost_layers"}) {
    const std::string from = std::string(" FROM \"") + std::string(table) + "\" t ";
    const std::string* sheet = nullptr;
    for (const auto& sql : r.statements)
      if (sql.find(from) != std::string::npos) sheet = &sql;
    ASSERT_NE(sheet, nullptr) << table;
    sheets.emplace_back(table, *sheet);
  }
  // Without statistics, as the file opens, and with them, as any tool may
  // leave them while it is open.
  for (std::string_view stats : {"without statistics", "with statistics"}) {
    if (std::string(stats) == "with statistics") t.db()->exec("ANALYZE");
    for (const auto& [table, sql] : sheets) {
      const std::string plan = plan_of(*t.db(), sql);
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << table << " " << stats << ":\n" << plan;
    }
  }
}

// A long list whose statement sorts writes no row until the sort has read
// the whole table, so its reply cannot start until the command is nearly
// done. These lists are read in their order through an index instead.
TEST_F(ListingPlans, ListsThatStreamWalkAnIndexInTheirOrder) {
  const std::pair<std::string_view, std::string_view> lists[] = {
      {"get_contacts", " FROM contacts ORDER BY name"},
      {"get_crm_tasks", " FROM crm_tasks t "},
      {"get_overdue_crm_tasks", " FROM crm_tasks t "},
  };
  // Tasks of every status, a third of them done, so that the statistics
  // have a skew to choose the status index by.
  for (int i = 0; i < 600; ++i)
    t.db()->run("INSERT INTO crm_tasks (title, due_date, status) VALUES ('کار', date('2024-01-01', ?1), ?2)",
                std::to_string(i % 90) + " days",
                i % 3 == 0   ? "done"
                : i % 3 == 1 ? "pending"
                             : "overdue");
  for (std::string_view stats : {"without statistics", "with statistics"}) {
    if (std::string(stats) == "with statistics") t.db()->exec("ANALYZE");
    for (const auto& [name, statement] : lists) {
      const Run r = run({std::string(name), json::object()});
      const std::string* sql = nullptr;
      for (const auto& s : r.statements)
        if (s.find(statement) != std::string::npos) sql = &s;
      ASSERT_NE(sql, nullptr) << name;
      const std::string plan = plan_of(*t.db(), *sql);
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << name << " " << stats << ":\n" << plan;
    }
  }
}

}  // namespace
}  // namespace orv::test
