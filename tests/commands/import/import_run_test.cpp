// The import of older dumps end to end, through the commands the page calls:
// replace and merge on generated dumps whose figures the tests work out, the
// faults that must leave the database as it was, and the rows that must
// never point at data they did not belong to.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "db/open.h"
#include "support/admin.h"
#include "support/ledger_invariant.h"
#include "support/qx_dump.h"
#include "support/stock_invariant.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
namespace db_texts = orv::detail::texts;
using qx::null;
using qx::v;

const std::string kFailed = "ورود داده انجام نشد و هیچ تغییری در پایگاه داده ثبت نشد: ";

// The first line where two dumps of the tables differ.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, r;
  while (true) {
    bool more_l = static_cast<bool>(std::getline(x, l)), more_r = static_cast<bool>(std::getline(y, r));
    if (!more_l && !more_r) return "";
    if (l != r || more_l != more_r) return "\n  now:    " + l + "\n  before: " + r;
  }
}

struct Import : ::testing::Test {
  TestApp t;
  void SetUp() override { sign_in_admin(t); }

  std::int64_t count(const std::string& sql) {
    auto g = t.db();
    return g->one_i64(sql).value_or(-1);
  }
  json run(const std::string& path, std::string_view mode) {
    return t.ok("run_import", {{"sourcePath", path}, {"mode", mode}});
  }
  std::string dump_path(const std::string& text, std::string_view name = "backup.sql") {
    return write_file(t.dir.path() / name, text);
  }
  // Every table the import writes or clears, row by row (the stamps that the
  // recomputation of installments renews left out).
  std::string state() {
    auto g = t.db();
    return dump_tables(g.conn(),
                       {"products", "contacts", "documents", "document_items", "document_payments", "stock_movements",
                        "contact_manual_payments", "expenses", "incomes", "expense_categories", "income_categories",
                        "import_meta", "product_cost_layers", "contact_tags", "manual_debts", "cheques_received",
                        "account_ledger_entries", "financial_accounts"}) +
           dump_queries(g.conn(), {"SELECT id, document_id, paid_amount, remaining_amount, status FROM "
                                   "installment_sales ORDER BY id",
                                   "SELECT id, installment_sale_id, installment_number, paid_amount, status FROM "
                                   "installments ORDER BY id",
                                   // The schema too: a failed import leaves every index as it was.
                                   "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"});
  }
  std::string integrity() {
    auto g = t.db();
    return g->one_text("PRAGMA integrity_check").value_or("");
  }
  std::int64_t foreign_key_faults() {
    auto g = t.db();
    auto s = g->prepare("PRAGMA foreign_key_check");
    std::int64_t n = 0;
    while (s.step()) ++n;
    return n;
  }
  // The landed checks of money and stock, and no row pointing at nothing.
  void expect_consistent(const std::string& after) {
    auto g = t.db();
    EXPECT_TRUE(ledger_consistent(g.conn())) << after;
    EXPECT_TRUE(stock_consistent(g.conn())) << after;
    EXPECT_TRUE(stock_matches_movements(g.conn())) << after;
    EXPECT_TRUE(layers_cover_stock(g.conn())) << after;
    auto s = g->prepare("PRAGMA foreign_key_check");
    std::string broken;
    while (s.step()) broken += " " + s.text(0) + " row " + s.text(1) + " -> " + s.text(2) + ";";
    EXPECT_EQ(broken, "") << after;
  }
  // A fault of the database with the given code, raised from inside the
  // statement that `when` names, as the disk or the file would raise it.
  static void raise_fault(sqlite3_context* c, int, sqlite3_value** v) {
    sqlite3_result_error_code(c, sqlite3_value_int(v[0]));
  }
  void inject(const std::string& when, const std::string& body) {
    auto g = t.db();
    ASSERT_EQ(sqlite3_create_function_v2(g.conn().raw(), "fault", 1, SQLITE_UTF8, nullptr, &raise_fault, nullptr,
                                         nullptr, nullptr),
              SQLITE_OK);
    g->exec("DROP TRIGGER IF EXISTS temp.fault_here; CREATE TEMP TRIGGER fault_here " + when + " BEGIN " + body +
            "; END;");
  }
  void clear_fault() {
    auto g = t.db();
    g->exec("DROP TRIGGER IF EXISTS temp.fault_here");
  }
  // Refusal reasons by "table:line".
  static std::map<std::string, std::string> reasons(const json& report) {
    std::map<std::string, std::string> out;
    for (const auto& r : report["refusals"])
      out[r["table"].get<std::string>() + ":" + std::to_string(r["line"].get<int>())] = r["reason"];
    return out;
  }
};

// The line of a text where `needle` first stands.
std::size_t line_of(const std::string& text, const std::string& needle) {
  auto at = text.find(needle);
  return at == std::string::npos ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

const std::vector<std::string> kTables = {"products",           "customers",         "invoices",     "invoice_items",
                                          "invoice_payments",   "installment_sales", "installments", "manual_payments",
                                          "expense_categories", "income_categories", "expenses",     "incomes",
                                          "product_kardex"};

TEST_F(Import, ReplaceTakesEveryRowWithItsMoneyAndStock) {
  qx::Spec spec;  // 3 customers, 4 products, 5 invoices of 2 items and 1 payment each
  auto report = run(dump_path(qx::generate(spec)), "replace");
  ASSERT_TRUE(report["success"].get<bool>()) << report.dump();
  const std::map<std::string, int> expected = {
      {"products", 4},           {"customers", 3},         {"invoices", 5},     {"invoice_items", 10},
      {"invoice_payments", 5},   {"installment_sales", 1}, {"installments", 2}, {"manual_payments", 2},
      {"expense_categories", 1}, {"income_categories", 1}, {"expenses", 2},     {"incomes", 2},
      {"product_kardex", 14}};  // 4 purchases and one sale per item
  for (const auto& [table, n] : expected) {
    EXPECT_EQ(report["imported_tables"][table], n) << table;
    EXPECT_EQ(report["refused_tables"][table], 0) << table;
  }
  EXPECT_EQ(report["skipped_tables"], json({{"cheques_received", 1}}));
  EXPECT_EQ(report["ignored_statements"], 1);  // the SET NAMES of the header
  EXPECT_EQ(report["warnings"].front(), "دادههای قبلی کالا، اشخاص و فاکتورها حذف شد.");
  std::string last = report["warnings"].back();
  EXPECT_EQ(last.rfind("پشتیبان خودکار: ", 0), 0u) << last;

  // Invoice i pays 100 * i, and invoice 1 also the 500 of its first installment.
  EXPECT_EQ(count("SELECT SUM(payment_amount) FROM document_payments"), 100 * (1 + 2 + 3 + 4 + 5) + 500);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_payments WHERE installment_id IS NOT NULL AND description = "
                  "'پرداخت قسط شماره 1'"),
            1);
  for (int i = 2; i <= 5; ++i) {
    long long payable = 0;
    for (int k = 0; k < 2; ++k) payable += qx::item_price(qx::item_product(spec, i, k));
    auto g = t.db();
    auto s = g->prepare(
        "SELECT payable_amount, paid_amount, remaining_amount, payment_status FROM documents "
        "WHERE invoice_number = ?1");
    s.bind(1, "F-" + std::to_string(i));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.i64(0), payable);
    EXPECT_EQ(s.i64(1), 100 * i);
    EXPECT_EQ(s.i64(2), payable - 100 * i);
    EXPECT_EQ(s.text(3), "partial");
  }
  // The plan of invoice 1 sets its payable amount: 2000 with no down payment.
  EXPECT_EQ(count("SELECT paid_amount FROM documents WHERE invoice_number = 'F-1'"), 600);
  EXPECT_EQ(count("SELECT payable_amount FROM documents WHERE invoice_number = 'F-1'"), 2000);
  // Products 1..4 sold 2, 3, 3 and 2 of the 100 each came in with.
  const std::vector<int> stock = {98, 97, 97, 98};
  for (int p = 1; p <= 4; ++p) {
    auto g = t.db();
    EXPECT_EQ(g->one_f64("SELECT current_stock FROM products WHERE code = ?1", "P" + std::to_string(p)), stock[p - 1]);
    EXPECT_EQ(g->one_f64("SELECT quantity_remaining FROM product_cost_layers l JOIN products p ON p.id = "
                         "l.product_id WHERE p.code = ?1 AND l.source_type = 'initial'",
                         "P" + std::to_string(p)),
              stock[p - 1]);
  }
  EXPECT_EQ(count("SELECT SUM(amount) FROM contact_manual_payments"), 250 + 500);
  EXPECT_EQ(count("SELECT SUM(amount) FROM expenses"), 30000);
  EXPECT_EQ(count("SELECT SUM(amount) FROM incomes"), 60000);
  EXPECT_EQ(count("SELECT MIN(id) FROM contacts"), 1);
  EXPECT_EQ(foreign_key_faults(), 0);
}

TEST_F(Import, ASecondMergeTakesNothing) {
  auto path = dump_path(qx::generate(qx::Spec{}));
  auto first = run(path, "merge");
  ASSERT_TRUE(first["success"].get<bool>()) << first.dump();
  EXPECT_EQ(first["imported_tables"]["invoice_payments"], 5);
  auto after_first = state();
  for (int round = 0; round < 2; ++round) {
    auto again = run(path, "merge");
    ASSERT_TRUE(again["success"].get<bool>()) << again.dump();
    for (const auto& table : kTables) {
      EXPECT_EQ(again["imported_tables"][table], 0) << table;
      EXPECT_EQ(again["refused_tables"][table], first["imported_tables"][table]) << table;
    }
    auto now = state();
    EXPECT_TRUE(now == after_first) << "round " << round << first_difference(now, after_first);
  }
  // A replace, then a merge of the same dump: the merge recognises it all.
  run(path, "replace");
  auto replaced = state();
  auto merged = run(path, "merge");
  EXPECT_EQ(merged["imported_tables"]["invoices"], 0);
  EXPECT_EQ(merged["imported_tables"]["manual_payments"], 0);
  EXPECT_TRUE(state() == replaced);
}

TEST_F(Import, RowsNotTakenAreCountedWithTheirLineAndReason) {
  qx::Writer w;
  w.header(std::string("7"), std::nullopt);
  w.insert("products", {{v(1), v(7), v("P1"), v("Pen")},
                        {v(2), v(7), v(" "), v("blank code")},
                        {v(3), v(7), v("P1"), v("same code")},
                        {v(4), v(7), v("P4"), v("x"), null, null, null, v("99999999999999999999")}});
  w.insert("invoices", {{v(1), v(7), v("A-1"), v("2023-05-01"), null, null, null, null, null, null, v(10), v(0), v(0),
                         v(10), v(0), v(10)},
                        {v(2), v(7), v("A-2"), v("1402-13-45"), null, null, null, null, null, null, v(10), v(0), v(0),
                         v(10), v(0), v(10)}});
  w.insert("invoice_payments", {{v(1), v(7), v(9), v("2023-05-01"), v(5)}, {v(2), v(7), v(1), v("2023-05-01"), v(0)}});
  w.line("INSERT INTO `customers` VALUES ('1','7','C1' stray);");
  auto report = run(dump_path(w.text()), "replace");
  EXPECT_FALSE(report["success"].get<bool>());  // the repeated code failed on the unique rule
  EXPECT_EQ(report["imported_tables"]["products"], 1);
  EXPECT_EQ(report["refused_tables"]["products"], 3);
  EXPECT_EQ(report["refused_tables"]["invoice_payments"], 2);
  EXPECT_EQ(report["refused_tables"]["customers"], 1);
  EXPECT_EQ(report["errors"].size(), 1u);
  EXPECT_EQ(report["errors"][0].get<std::string>().rfind("کالا P1: ", 0), 0u);
  std::map<std::string, std::string> reasons;
  for (const auto& r : report["refusals"])
    reasons[r["table"].get<std::string>() + ":" + std::to_string(r["line"].get<int>())] = r["reason"];
  EXPECT_EQ(reasons["products:7"], "کد کالا خالی است.");
  EXPECT_EQ(reasons["products:8"], "ثبت نشد: مقدار تکراری است.");
  EXPECT_NE(reasons["products:9"].find("99999999999999999999"), std::string::npos);
  EXPECT_EQ(reasons["invoice_payments:14"], "فاکتور این ردیف وارد نشده است.");
  EXPECT_EQ(reasons["invoice_payments:15"], "مبلغ صفر یا منفی است.");
  EXPECT_EQ(reasons["customers:16"], "ردیف خوانا نیست (نقل‌قول یا پرانتز ناتمام).");
  // An impossible date refuses its row: a day guessed would put its money
  // on another day.
  EXPECT_EQ(reasons["invoices:12"], "تاریخ ناممکن است: 1402-13-45");
  EXPECT_EQ(report["imported_tables"]["invoices"], 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE invoice_number = 'A-2'"), 0);
}

TEST_F(Import, StatementsOfTheFileNeverRun) {
  qx::Writer w;
  w.header(std::string("7"), std::nullopt);
  w.line("DROP TABLE `products`;").line("ATTACH DATABASE '/tmp/x.db' AS x;").line("PRAGMA foreign_keys=OFF;");
  w.line("CREATE TRIGGER t AFTER INSERT ON products BEGIN DELETE FROM contacts; END;");
  w.insert("products", {{v(1), v(7), v("P1'); DROP TABLE contacts; --"), v("Robert'); DELETE FROM products;")}});
  w.insert("invoices", {{v(1), v(7), v("insert into `incomes` values ('1')")}});
  // Inserts that would decide for themselves what happens to a row already
  // there are no plain inserts: their rows are not taken.
  w.line("REPLACE INTO `products` VALUES ('2','7','P2','replaced');");
  w.line("INSERT IGNORE INTO `products` VALUES ('3','7','P3','ignored'),('4','7','P4','ignored');");
  w.line("insert  ignore  into `customers` VALUES ('1','7','C1','ignored');");
  auto report = run(dump_path(w.text()), "replace");
  EXPECT_EQ(report["source_kind"], "qx_invoice_sql_v1");  // a marker inside a value is no statement
  EXPECT_EQ(report["imported_tables"]["products"], 1);
  EXPECT_EQ(report["refused_tables"]["products"], 0);
  EXPECT_EQ(report["imported_tables"]["customers"], 0);
  // SET NAMES, DROP, ATTACH, PRAGMA, the trigger as two statements (its
  // body's ';' ends one), REPLACE and the two INSERT IGNOREs.
  EXPECT_EQ(report["ignored_statements"], 9);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE code = 'P1''); DROP TABLE contacts; --'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = 't'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'x'"), 0);
}

// Faults that are no rule of a row end the whole import, after its wipe
// has run: every row comes back, and the answer says what failed in Persian
// where the fault is one the user can act on, else in the database's words.
TEST_F(Import, AFatalFaultLeavesEveryRowAsItWas) {
  run(dump_path(qx::generate(qx::Spec{})), "replace");
  auto before = state();
  qx::Spec other;
  other.seed = 9;
  other.invoices = 40;
  std::string text = qx::generate(other);
  auto path = dump_path(text, "other.sql");
  struct Fault {
    std::string_view name;
    std::string_view when;
    int code;
    std::string answer;
  };
  const Fault faults[] = {
      {"full disk among the invoices", "AFTER INSERT ON main.documents WHEN NEW.invoice_number = 'F-30'", SQLITE_FULL,
       kFailed + std::string(db_texts::disk_full)},
      {"I/O error in an installment's payment",
       "AFTER INSERT ON main.document_payments WHEN NEW.installment_id IS NOT NULL", SQLITE_IOERR,
       kFailed + std::string(db_texts::disk_io_error)},
      {"damaged file while a plan is recomputed", "AFTER UPDATE ON main.installment_sales", SQLITE_CORRUPT,
       kFailed + std::string(db_texts::database_damaged)},
      {"I/O error while a plan's document follows it", "AFTER UPDATE OF payable_amount ON main.documents", SQLITE_IOERR,
       kFailed + std::string(db_texts::disk_io_error)},
      {"no memory in the stock card", "AFTER INSERT ON main.stock_movements WHEN NEW.movement_type = 'sale'",
       SQLITE_NOMEM, kFailed + std::string(db_texts::out_of_memory)},
      {"another error in the opening layers", "AFTER INSERT ON main.product_cost_layers", SQLITE_ERROR,
       kFailed + "SQL logic error"},
  };
  for (const auto& f : faults) {
    inject(std::string(f.when), "SELECT fault(" + std::to_string(f.code) + ")");
    EXPECT_EQ(t.fails("run_import", {{"sourcePath", path}, {"mode", "replace"}}), f.answer) << f.name;
    clear_fault();
    EXPECT_TRUE(state() == before) << f.name << first_difference(state(), before);
    EXPECT_EQ(integrity(), "ok") << f.name;
  }
  // The same dump imports once nothing fails.
  EXPECT_EQ(run(path, "replace")["imported_tables"]["invoices"], 40);

  // An invalid byte near the end is found before anything is written.
  before = state();
  text.insert(text.size() - 20, "\xC3\x28");
  auto bad = dump_path(text, "bad.sql");
  auto why = t.fails("run_import", {{"sourcePath", bad}, {"mode", "replace"}});
  EXPECT_EQ(why.rfind("خواندن فایل SQL: ", 0), 0u) << why;
  EXPECT_TRUE(state() == before);
  EXPECT_EQ(t.fails("preview_import", {{"sourcePath", bad}}), why);
}

// A row and what belongs to it stand or fall together: a plan of
// installments with its installments and their payments. A rule of the
// schema that any of them breaks leaves the whole plan out, and the invoice
// keeps the figures of its own payments.
TEST_F(Import, AnInstallmentSaleStandsOrFallsWithItsInstallments) {
  qx::Spec spec;
  spec.installments = false;
  std::string plain = qx::generate(spec);
  qx::Writer plans;
  plans.insert("installment_sales", {{v(1), v(7), v(1), v(2000), v(0), v(1000), v(0), v(0), v(2000), v(2), v("ماهانه"),
                                      v("2023-05-01"), v(0), v(2000), v(0), v(2), v("فعال"), null, null}});
  auto installments = [](int second_number) {
    qx::Writer w;
    w.insert("installments", {{v(1), v(7), v(1), v(1), v(1), v("2023-06-01"), v(1000), v(500), v(500), null, null, null,
                               null, null, null, v("پرداخت جزئی"), v("0"), v(0), v("first")},
                              {v(2), v(7), v(1), v(1), v(second_number), v("2023-07-01"), v(1000), v(0), v(1000), null,
                               null, null, null, null, null, null, null, v(0), v("second")}});
    return w.text();
  };
  struct Case {
    std::string_view name;
    std::string dump;
    std::optional<std::string_view> refusing_trigger;  // a rule the payments of installments break
    std::string failing_row;                           // the text that names the tuple that broke a rule
    std::string_view reason;
    std::string_view error_label;
  };
  const Case cases[] = {
      {"an installment number used twice in its plan", plain + plans.text() + installments(1), std::nullopt, "'second'",
       "ثبت نشد: مقدار تکراری است.", "قسط 2: "},
      {"an installment whose payment breaks a rule", plain + plans.text() + installments(2),
       "BEFORE INSERT ON main.document_payments WHEN NEW.installment_id IS NOT NULL", "'first'",
       "ثبت نشد: با قواعد پایگاه داده سازگار نیست.", "پرداخت قسط 1: "},
  };
  for (const auto& c : cases) {
    if (c.refusing_trigger)
      inject(std::string(*c.refusing_trigger), "SELECT RAISE(ABORT, 'installment payments refused')");
    auto report = run(dump_path(c.dump), "replace");
    clear_fault();
    EXPECT_FALSE(report["success"].get<bool>()) << c.name;
    EXPECT_EQ(report["imported_tables"]["installment_sales"], 0) << c.name;
    EXPECT_EQ(report["imported_tables"]["installments"], 0) << c.name;
    EXPECT_EQ(report["refused_tables"]["installment_sales"], 1) << c.name;
    EXPECT_EQ(report["refused_tables"]["installments"], 2) << c.name;
    EXPECT_EQ(report["imported_tables"]["invoices"], 5) << c.name;
    EXPECT_EQ(report["imported_tables"]["invoice_payments"], 5) << c.name;
    ASSERT_EQ(report["errors"].size(), 1u) << c.name << report["errors"].dump();
    EXPECT_EQ(report["errors"][0].get<std::string>().rfind(c.error_label, 0), 0u) << c.name << report["errors"][0];
    auto why = reasons(report);
    const std::size_t first = line_of(c.dump, "'first'"), second = line_of(c.dump, "'second'");
    const std::size_t failing = line_of(c.dump, c.failing_row), other = failing == first ? second : first;
    EXPECT_EQ(why["installments:" + std::to_string(failing)], c.reason) << c.name;
    EXPECT_EQ(why["installments:" + std::to_string(other)], "فروش اقساطی این ردیف وارد نشده است.") << c.name;
    EXPECT_EQ(why["installment_sales:" + std::to_string(line_of(c.dump, "('1','7','1','2000'"))],
              "یکی از اقساط این فروش یا پرداخت آن ثبت نشد؛ فروش با همه اقساطش وارد نشد.")
        << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM installment_sales"), 0) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM installments"), 0) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM import_meta WHERE legacy_table IN ('installment_sales', 'installments')"), 0)
        << c.name;
    EXPECT_EQ(count("SELECT SUM(payment_amount) FROM document_payments"), 100 * (1 + 2 + 3 + 4 + 5)) << c.name;
    // Invoice 1 keeps its items' payable amount and its own payment of 100.
    const std::int64_t payable =
        qx::item_price(qx::item_product(spec, 1, 0)) + qx::item_price(qx::item_product(spec, 1, 1));
    auto g = t.db();
    auto s =
        g->prepare("SELECT payable_amount, paid_amount, remaining_amount FROM documents WHERE invoice_number = 'F-1'");
    ASSERT_TRUE(s.step()) << c.name;
    EXPECT_EQ(s.i64(0), payable) << c.name;
    EXPECT_EQ(s.i64(1), 100) << c.name;
    EXPECT_EQ(s.i64(2), payable - 100) << c.name;
  }
}

// The round: a replace, then a later dump of the same store merged
// twice. The first merge takes only what the later dump added, the second
// nothing; after each the money and stock checks hold.
TEST_F(Import, ReplaceThenMergeTwiceKeepsEveryCheck) {
  qx::Spec first;  // 5 invoices
  auto replaced = run(dump_path(qx::generate(first)), "replace");
  ASSERT_TRUE(replaced["success"].get<bool>()) << replaced.dump();
  expect_consistent("the replace");
  qx::Spec later = first;
  later.invoices = 8;
  auto path = dump_path(qx::generate(later), "later.sql");
  auto merged = run(path, "merge");
  ASSERT_TRUE(merged["success"].get<bool>()) << merged.dump();
  const std::map<std::string, std::pair<int, int>> taken_refused = {
      {"products", {0, 4}},           {"customers", {0, 3}},        {"invoices", {3, 5}},
      {"invoice_items", {6, 10}},     {"invoice_payments", {3, 5}}, {"installment_sales", {0, 1}},
      {"installments", {0, 2}},       {"manual_payments", {0, 2}},  {"expense_categories", {0, 1}},
      {"income_categories", {0, 1}},  {"expenses", {0, 2}},         {"incomes", {0, 2}},
      {"product_kardex", {0, 4 + 16}}};  // the card of a database with a card stays its own
  for (const auto& [table, n] : taken_refused) {
    EXPECT_EQ(merged["imported_tables"][table], n.first) << table;
    EXPECT_EQ(merged["refused_tables"][table], n.second) << table;
  }
  expect_consistent("the first merge");
  // Invoices 6 to 8 come in with their items and their payments of 100 * i.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 8);
  EXPECT_EQ(count("SELECT SUM(payment_amount) FROM document_payments"),
            100 * (1 + 2 + 3 + 4 + 5) + 500 + 600 + 700 + 800);
  for (int i = 6; i <= 8; ++i) {
    std::int64_t payable = 0;
    for (int k = 0; k < 2; ++k) payable += qx::item_price(qx::item_product(later, i, k));
    auto g = t.db();
    auto s = g->prepare(
        "SELECT d.payable_amount, d.paid_amount, d.remaining_amount, d.payment_status, c.customer_code, "
        "(SELECT COUNT(*) FROM document_items WHERE document_id = d.id) FROM documents d JOIN contacts c ON "
        "c.id = d.contact_id WHERE d.invoice_number = ?1");
    s.bind(1, "F-" + std::to_string(i));
    ASSERT_TRUE(s.step()) << i;
    EXPECT_EQ(s.i64(0), payable) << i;
    EXPECT_EQ(s.i64(1), 100 * i) << i;
    EXPECT_EQ(s.i64(2), payable - 100 * i) << i;
    EXPECT_EQ(s.text(3), "partial") << i;
    EXPECT_EQ(s.text(4), "C" + std::to_string((i - 1) % 3 + 1)) << i;
    EXPECT_EQ(s.i64(5), 2) << i;
  }
  // The stock stays what the replace's card set.
  EXPECT_EQ(count("SELECT SUM(current_stock) FROM products"), 4 * 100 - 10);
  auto after_first = state();
  auto again = run(path, "merge");
  ASSERT_TRUE(again["success"].get<bool>()) << again.dump();
  for (const auto& [table, n] : taken_refused) {
    EXPECT_EQ(again["imported_tables"][table], 0) << table;
    EXPECT_EQ(again["refused_tables"][table], n.first + n.second) << table;
  }
  EXPECT_TRUE(state() == after_first) << first_difference(state(), after_first);
  expect_consistent("the second merge");
}

// The disk fills in the middle of a replacing import, after its wipe: the
// whole import goes back, the wipe with it.
TEST_F(Import, AFullDiskMidImportRollsBackTheWipeToo) {
  run(dump_path(qx::generate(qx::Spec{})), "replace");
  auto before = state();
  qx::Spec big;
  big.invoices = 3000;
  auto path = dump_path(qx::generate(big), "big.sql");
  {
    auto g = t.db();
    auto pages = g->one_i64("PRAGMA page_count").value();
    g->exec("PRAGMA max_page_count = " + std::to_string(pages + 20));
  }
  EXPECT_EQ(t.fails("run_import", {{"sourcePath", path}, {"mode", "replace"}}),
            kFailed + std::string(db_texts::disk_full));
  {
    auto g = t.db();
    g->exec("PRAGMA max_page_count = 4294967294");
  }
  EXPECT_TRUE(state() == before);
  EXPECT_EQ(integrity(), "ok");
}

TEST_F(Import, ReplaceRemovesTheRowsThatReferredToTheOldData) {
  {
    auto g = t.db();
    auto& c = g.conn();
    auto contact = c.insert("INSERT INTO contacts (name) VALUES ('old customer')");
    auto tag = c.insert("INSERT INTO tags (name) VALUES ('vip')");
    c.run("INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (?1, ?2, 1)", contact, tag);
    c.run(
        "INSERT INTO manual_debts (contact_id, debt_type, amount, remaining_amount, issue_date) VALUES (?1, "
        "'receivable', 900, 900, '2024-01-01')",
        contact);
    c.run(
        "INSERT INTO manual_debts (contact_name, debt_type, amount, remaining_amount, issue_date) VALUES "
        "('nobody', 'receivable', 50, 50, '2024-01-01')");
    auto doc =
        c.insert("INSERT INTO documents (contact_id, date, invoice_number) VALUES (?1, '2024-01-01', 'L-1')", contact);
    c.run(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, contact_id, document_id, issue_date, due_date, contact_name) "
        "VALUES ('1', 'b', 100, ?1, ?2, '2024-01-01', '2024-02-01', 'old customer')",
        contact, doc);
    auto account = c.one_i64("SELECT id FROM financial_accounts ORDER BY id LIMIT 1").value();
    auto pay = c.insert(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, account_id) "
        "VALUES (?1, '2024-01-02', 300, ?2)",
        doc, account);
    c.run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "VALUES (?1, '2024-01-02', 300, 'in', 'document_payment', ?2)",
        account, pay);
    c.run("UPDATE financial_accounts SET balance = balance + 300 WHERE id = ?1", account);
  }
  auto report = run(dump_path(qx::generate(qx::Spec{})), "replace");
  ASSERT_TRUE(report["success"].get<bool>()) << report.dump();
  EXPECT_EQ(foreign_key_faults(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contact_tags"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM manual_debts WHERE contact_id IS NOT NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM manual_debts"), 1);  // the debt of no contact stays
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheques_received"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'document_payment'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM financial_accounts a WHERE balance <> COALESCE((SELECT SUM(amount) FROM "
                  "account_ledger_entries l WHERE l.account_id = a.id), 0)"),
            0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts WHERE name = 'old customer'"), 0);
}

TEST_F(Import, MergeMatchesOnlyWhatCameFromTheSameStore) {
  {
    // A local document with the number of an older invoice, and a local
    // customer whose code is blank.
    auto g = t.db();
    g->run("INSERT INTO documents (date, invoice_number, payable_amount) VALUES ('2024-01-01', 'F-1', 77)");
    g->run("INSERT INTO contacts (name, customer_code) VALUES ('local', '')");
  }
  qx::Writer w;
  w.header(std::string("7"), std::nullopt);
  w.insert("customers", {{v(1), v(7), v(" "), v("a")}, {v(2), v(7), v(""), v("b")}, {v(3), v(7), null, v("c")}});
  w.insert("invoices", {{v(1), v(7), v("F-1"), v("2023-05-01"), null, v(1), null, null, null, null, v(10), v(0), v(0),
                         v(10), v(0), v(10)}});
  w.insert("invoice_payments", {{v(1), v(7), v(1), v("2023-05-02"), v(4)}});
  w.insert("invoice_items",
           {{v(1), v(1), null, null, v("نام بی‌کد"), null, v(1), null, v(5), null, null, null, null, v(5)},
            {v(2), v(1), null, null, v("نام بی‌کد"), null, v(1), null, v(5), null, null, null, null, v(5)}});
  auto report = run(dump_path(w.text()), "merge");
  ASSERT_TRUE(report["success"].get<bool>()) << report.dump();
  EXPECT_EQ(report["imported_tables"]["customers"], 3);  // blank codes never match
  EXPECT_EQ(report["imported_tables"]["invoices"], 1);
  EXPECT_EQ(report["imported_tables"]["invoice_items"], 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE code LIKE 'QX-IMPORT-%'"), 1);
  EXPECT_EQ(count("SELECT payable_amount FROM documents WHERE id = 1"), 77);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_payments WHERE document_id = 1"), 0);
  bool warned = false;
  for (const auto& x : report["warnings"]) warned |= x.get<std::string>().find("سند دیگری") != std::string::npos;
  EXPECT_TRUE(warned) << report["warnings"].dump();
}

// A NUL byte is damage a dump writer never writes (it escapes NUL as \0):
// where it is a value's byte the value keeps it, elsewhere it refuses at most
// the tuple it breaks, and it never hides the rows after it.
TEST_F(Import, NulBytesInADumpNeverHideARow) {
  qx::Writer w;
  w.header(std::string("7"), std::nullopt);
  w.line("INSERT INTO `products` VALUES ('1','7','P1','Pe\0n');"s);
  w.line("\0"s);
  w.line("INSERT INTO `products` VALUES ('2','7','P2','after a NUL');");
  w.line("INSERT INTO `products` VALUES\n('3','7','P3','x'),\n('4','7','P4',\0'y');"s);
  w.line("INSERT INTO `customers` VALUES ('1','7','C1','\0');"s);
  w.insert("invoices", {{v(1), v(7), v("A-1")}});
  std::string text = w.text();
  auto report = run(dump_path(text), "replace");
  EXPECT_EQ(report["imported_tables"]["products"], 3);
  EXPECT_EQ(report["refused_tables"]["products"], 1);
  EXPECT_EQ(report["imported_tables"]["customers"], 1);
  EXPECT_EQ(reasons(report)["products:" + std::to_string(line_of(text, "('4'"))],
            "ردیف خوانا نیست (نقل‌قول یا پرانتز ناتمام).");
  auto g = t.db();
  EXPECT_EQ(g->one_text("SELECT name FROM products WHERE code = 'P1'"), "Pe\0n"s);
  EXPECT_EQ(g->one_text("SELECT name FROM products WHERE code = 'P2'"), "after a NUL");
  EXPECT_EQ(g->one_text("SELECT name FROM contacts WHERE customer_code = 'C1'"), "\0"s);
}

// Matching and closing go through what was loaded once: a dump three times
// the size runs exactly as many reads and updates (inserts are one per row
// by nature, anything else is not).
TEST_F(Import, AMergeReadsAndUpdatesNothingRowByRow) {
  struct Counted {
    std::atomic<long> reads{0};
  };
  auto statements_of = [](const qx::Spec& spec) {
    TestApp fresh;
    sign_in_admin(fresh);
    auto path = write_file(fresh.dir.path() / "d.sql", qx::generate(spec));
    Counted counted;
    {
      auto g = fresh.db();
      sqlite3_trace_v2(
          g.conn().raw(), SQLITE_TRACE_STMT,
          [](unsigned, void* ctx, void*, void* sql) {
            std::string_view text(static_cast<const char*>(sql));
            if (text.rfind("SELECT", 0) == 0 || text.rfind("UPDATE", 0) == 0 || text.rfind("DELETE", 0) == 0)
              ++static_cast<Counted*>(ctx)->reads;
            return 0;
          },
          &counted);
    }
    auto report = call_ok(fresh.app, "run_import", {{"sourcePath", path}, {"mode", "merge"}});
    EXPECT_TRUE(report["success"].get<bool>()) << report.dump();
    EXPECT_EQ(report["imported_tables"]["product_kardex"], spec.products + spec.invoices * spec.items_per_invoice);
    EXPECT_EQ(report["imported_tables"]["incomes"], spec.incomes);
    {
      auto g = fresh.db();
      sqlite3_trace_v2(g.conn().raw(), 0, nullptr, nullptr);
    }
    return counted.reads.load();
  };
  qx::Spec small;
  qx::Spec large;
  large.customers = 9;
  large.products = 12;
  large.invoices = 15;
  large.manual_payments = 6;
  large.expenses = 6;
  large.incomes = 6;
  EXPECT_EQ(statements_of(large), statements_of(small));
}

TEST_F(Import, PreImportCopiesNeverOverwriteEachOther) {
  clock::set_for_tests(1700000000);
  auto path = dump_path(qx::generate(qx::Spec{}));
  run(path, "replace");
  run(path, "replace");
  clock::set_for_tests(std::nullopt);
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(t.dir.path()))
    if (e.path().filename().string().rfind("orvandimax_pre_import_", 0) == 0) copies.push_back(e.path().filename());
  std::sort(copies.begin(), copies.end());
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(copies[1].find("_2.db"), std::string::npos) << copies[1];
  // The first copy holds the database before any import; the second the first import.
  auto open_count = [&](const std::string& name) {
    auto c = db::open_database(t.dir.path() / name);
    return c.ok() ? c.value()->one_i64("SELECT COUNT(*) FROM documents").value_or(-1) : -1;
  };
  EXPECT_EQ(open_count(copies[0]), 0);
  EXPECT_EQ(open_count(copies[1]), 5);
}

}  // namespace
}  // namespace orv::test
