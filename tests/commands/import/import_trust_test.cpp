// What a shop must be able to trust after an import of older data: the
// dumps the generator gets wrong the way real ones do (figures that disagree
// with the payments, payments beyond what the invoice asks for, values no
// screen can enter, solar-calendar dates, a file cut half-way) go through the
// commands the page calls; then the database is opened again as the program
// opens it, and the rows, the ledger and the health report must still say
// exactly what the import's report said.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <mutex>

#include "db/open.h"
#include "db/prepared_record.h"
#include "import/progress.h"
#include "support/admin.h"
#include "support/ledger_invariant.h"
#include "support/qx_dump.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

struct Trust : ::testing::Test {
  TestApp t;
  void SetUp() override { sign_in_admin(t); }

  std::string dump_path(const std::string& text, std::string_view name = "backup.sql") {
    auto p = t.dir.path() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  json run(const std::string& path, std::string_view mode) {
    return t.ok("run_import", {{"sourcePath", path}, {"mode", mode}});
  }
  std::int64_t one(const std::string& sql) {
    auto g = t.db();
    return g->one_i64(sql).value_or(-1);
  }
  std::string text(const std::string& sql) {
    auto g = t.db();
    return g->one_text(sql).value_or("∅");
  }
  // Closes the database and opens it again the way the program starts.
  void restart() {
    std::string file = t.state->path();
    t.state.reset();
    auto conn = db::open_database(file);
    ASSERT_TRUE(conn.ok()) << conn.error();
    t.state = std::make_unique<db::DbState>(std::move(conn).value(), file);
    t.app.db = t.state.get();
  }
  // Every row an import writes, and the ledger with the accounts.
  std::string rows() {
    auto g = t.db();
    return dump_tables(
        g.conn(), {"products", "contacts", "documents", "document_items", "document_payments", "stock_movements",
                   "contact_manual_payments", "expenses", "incomes", "installment_sales", "installments", "import_meta",
                   "product_cost_layers", "account_ledger_entries", "financial_accounts"});
  }
  std::string schema() {
    auto g = t.db();
    return dump_queries(g.conn(), {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"});
  }
  // The health report without the time it was taken.
  json health() {
    auto h = t.ok("check_accounting_health");
    h.erase("checked_at");
    return h;
  }
  static json adjustment(const json& report, const std::string& kind) {
    for (const auto& a : report["adjustments"])
      if (a["kind"] == kind) return a;
    return json{{"rows", 0}, {"amount", 0}};
  }
  static bool warned(const json& report, const std::string& part) {
    for (const auto& w : report["warnings"])
      if (w.get<std::string>().find(part) != std::string::npos) return true;
    return false;
  }
};

qx::Spec with_every_fault() {
  qx::Spec s;  // 3 customers, 4 products, 5 invoices of 2 items and 1 payment each, a plan on invoice 1
  s.faults = {.figures = true, .overpaid = true, .absurd = true, .solar_dates = true};
  return s;
}

struct FaultyDump : Trust, ::testing::WithParamInterface<std::string_view> {};

TEST_P(FaultyDump, HoldsWhatTheReportSaysAcrossRestarts) {
  std::string_view mode = GetParam();
  {
    const auto accounts_before = [&] {
      auto g = t.db();
      return dump_tables(g.conn(), {"account_ledger_entries", "financial_accounts"});
    }();
    const auto schema_before = schema();
    auto report = run(dump_path(qx::generate(with_every_fault())), mode);
    ASSERT_TRUE(report["success"].get<bool>()) << report.dump();
    const auto written = rows();
    const auto checked = health();
    // The schema is the one the program made, and the file still counts as
    // prepared, so that the next opening does not prepare it again in full.
    EXPECT_EQ(schema(), schema_before);
    {
      auto g = t.db();
      EXPECT_TRUE(db::file_prepared(g.conn()));
    }

    // Whatever the opening would do it did inside the import: nothing
    // changes by itself, however often the program starts.
    for (int start = 0; start < 2; ++start) {
      restart();
      EXPECT_EQ(rows(), written) << "start " << start;
      EXPECT_EQ(health(), checked) << "start " << start;
    }
    EXPECT_EQ(checked["errors"], 0) << checked.dump();

    // No money from nowhere: the import books nothing in any account.
    {
      auto g = t.db();
      EXPECT_EQ(dump_tables(g.conn(), {"account_ledger_entries", "financial_accounts"}), accounts_before);
      EXPECT_TRUE(ledger_consistent(g.conn()));
    }

    // Invoice 1's payments (100 + 1500 + its installment's 1000) were 600
    // beyond its plan's 2000, invoice 2's 200 beyond its 7000: the newest
    // plain payment gave way each time, the installment stays paid in full.
    auto cut = adjustment(report, "payments_cut");
    EXPECT_EQ(cut["rows"], 2);
    EXPECT_EQ(cut["amount"], 800);
    EXPECT_EQ(one("SELECT SUM(payment_amount) FROM document_payments"), 100 + 1500 + 1000 + 200 + 7000 + 300 - 800);
    EXPECT_EQ(text("SELECT status FROM installments WHERE installment_number = 1"), "paid");
    EXPECT_EQ(one("SELECT paid_amount FROM installments WHERE installment_number = 1"), 1000);
    EXPECT_EQ(one("SELECT COUNT(*) FROM installments WHERE is_overdue = 1 AND status = 'paid'"), 0);

    // Every document's figures follow the payments it kept; the report
    // counts the five whose dump figures said otherwise and by how much
    // (1900 + 6800 + 4700 + 400 + 500).
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents d WHERE d.paid_amount IS NOT (SELECT COALESCE(SUM(p.payment_amount), "
                  "0) FROM document_payments p WHERE p.document_id = d.id AND p.status = 'completed') "
                  "OR d.remaining_amount <> d.payable_amount - d.paid_amount"),
              0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents WHERE payment_status <> CASE WHEN paid_amount >= payable_amount "
                  "THEN 'paid' WHEN paid_amount > 0 THEN 'partial' ELSE 'unpaid' END"),
              0);
    auto figures = adjustment(report, "invoice_figures");
    EXPECT_EQ(figures["rows"], 5);
    EXPECT_EQ(figures["amount"], 1900 + 6800 + 4700 + 400 + 500);
    EXPECT_EQ(one("SELECT paid_amount FROM documents WHERE invoice_number = 'F-4'"), 0);
    EXPECT_EQ(adjustment(report, "opening_steps")["rows"], 0);

    // Values beyond what the screens enter are refused as rows and counted;
    // the payment on the impossible day too, with its money.
    EXPECT_EQ(report["refused_tables"]["invoice_payments"], 2);
    EXPECT_EQ(report["refused_tables"]["manual_payments"], 1);
    EXPECT_EQ(report["refused_tables"]["product_kardex"], 2);
    EXPECT_EQ(report["refused_amounts"]["invoice_payments"], 500);
    EXPECT_EQ(one("SELECT MAX(amount) FROM contact_manual_payments"), 500);
    EXPECT_EQ(one("SELECT COUNT(*) FROM stock_movements WHERE quantity > 1000 OR balance_after > 1000"), 0);

    // Solar dates land on their Gregorian day and are counted.
    EXPECT_EQ(report["converted_dates"], json({{"invoices", 1}, {"expenses", 1}}));
    EXPECT_EQ(text("SELECT date FROM documents WHERE invoice_number = 'F-3'"), "2023-05-20");
    EXPECT_EQ(text("SELECT expense_date FROM expenses WHERE expense_number = 'EXP-1'"), "2023-03-21");
    EXPECT_EQ(one("SELECT COUNT(*) FROM documents WHERE date < '1700'"), 0);

    // The sales came without cost, and the report says so once.
    EXPECT_TRUE(warned(report, "بهای تمام‌شده ندارند")) << report["warnings"].dump();
    // The profit and loss counts those lines for the page to say the same.
    const auto sale_lines =
        one("SELECT COUNT(*) FROM document_items di JOIN documents d ON d.id = di.document_id WHERE d.document_type = "
            "'sale' AND d.status = 'confirmed' AND d.invoice_kind = 'invoice'");
    EXPECT_GT(sale_lines, 0);
    EXPECT_EQ(t.ok("get_profit_loss_report", {{"filters", json::object()}})["imported_lines_without_cost"], sale_lines);

    // A second merge of the same dump takes nothing and changes nothing.
    auto again = run(dump_path(qx::generate(with_every_fault())), "merge");
    EXPECT_EQ(again["imported_tables"]["invoice_payments"], 0);
    EXPECT_EQ(adjustment(again, "payments_cut")["rows"], 0);
    EXPECT_EQ(rows(), written);

    // The contacts' sums still add up (an amount of 2^63 - 1 would overflow them).
    t.ok("get_contact_summaries");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultyDump, ::testing::Values("replace", "merge"));

// A file that does not end at the end of a statement is refused whole, by
// the preview and by the import in both modes, and nothing changes: no row,
// no pre-import copy.
TEST_F(Trust, ACutDumpIsRefusedWhole) {
  const std::string whole = qx::generate(qx::Spec{});
  run(dump_path(whole, "first.sql"), "replace");
  const auto before = rows();
  auto copies = [&] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(t.dir.path()))
      n += e.path().filename().string().rfind("orvandimax_pre_import_", 0) == 0;
    return n;
  };
  const int copies_before = copies();
  const auto items = whole.find("INSERT INTO `invoice_items`");
  ASSERT_NE(items, std::string::npos);
  struct Case {
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {"copied half-way through the items", whole.substr(0, items + 150)},
      {"ends inside a quoted value", whole.substr(0, whole.find("'", items + 120) + 1)},
      {"the last statement lacks its ';'", whole.substr(0, whole.rfind(';'))},
      {"a comment that never closes", whole + "/* the rest of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = dump_path(c.text, "cut.sql");
    auto why = t.fails("preview_import", {{"sourcePath", path}});
    EXPECT_EQ(why.rfind("فایل ناقص است", 0), 0u) << why;
    for (std::string_view mode : {"replace", "merge"})
      EXPECT_EQ(t.fails("run_import", {{"sourcePath", path}, {"mode", mode}}), why) << mode;
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(copies(), copies_before);
  }
  // The whole file still imports, and a closed comment at its end is no cut.
  EXPECT_TRUE(run(dump_path(whole + "/* end */\n-- done", "whole.sql"), "merge")["success"].get<bool>());
}

// The importing user sees the stage and the share done: while rows are
// written the progress names the writing stage and counts up to the dump's
// rows; once the import has answered, nothing runs.
std::mutex seen_lock;
std::vector<import::ProgressView> seen;
void look(sqlite3_context* c, int, sqlite3_value**) {
  std::lock_guard<std::mutex> l(seen_lock);
  seen.push_back(import::progress().view());
  sqlite3_result_null(c);
}

TEST_F(Trust, ProgressNamesTheStageAndTheShareDone) {
  seen.clear();
  EXPECT_EQ(t.ok("get_import_progress")["running"], false);
  {
    auto g = t.db();
    ASSERT_EQ(
        sqlite3_create_function_v2(g.conn().raw(), "look", 0, SQLITE_UTF8, nullptr, &look, nullptr, nullptr, nullptr),
        SQLITE_OK);
    g->exec("CREATE TEMP TRIGGER watch AFTER INSERT ON main.documents BEGIN SELECT look(); END;");
  }
  qx::Spec spec;
  spec.invoices = 40;
  auto report = run(dump_path(qx::generate(spec)), "replace");
  ASSERT_TRUE(report["success"].get<bool>());
  ASSERT_EQ(seen.size(), 40u);
  std::uint64_t total = 0;
  for (const auto& [table, n] : report["imported_tables"].items()) total += n.get<std::uint64_t>();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i].running);
    EXPECT_EQ(seen[i].stage, "writing");
    EXPECT_EQ(seen[i].total, total);
    if (i > 0) {
      EXPECT_GT(seen[i].done, seen[i - 1].done);
    }
  }
  EXPECT_LT(seen.back().done, total);  // the stock card and the rest come after the invoices
  auto after = t.ok("get_import_progress");
  EXPECT_EQ(after["running"], false);
  EXPECT_EQ(after["stage"], "");
}

}  // namespace
}  // namespace orv::test
