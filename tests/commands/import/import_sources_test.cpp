// What the preview and the import make of the file they are given: dumps of
// both versions, this program's own database, and everything else.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "commands/data/backup.h"
#include "support/admin.h"
#include "support/qx_dump.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// Writes files of many kinds into the test app's own directory, passes their paths to
// preview_import and run_import, and checks what each is taken for, with which text it is refused
// and what is left behind. An administrator is signed in before each test body, so a refusal
// concerns the file or the mode. The preview names kind, counts and warnings; the tests that go on
// to run_import check that it agrees. Rows are read from the database only where the import's
// effect on them matters.
struct Sources : ::testing::Test {
  TestApp t;
  void SetUp() override { sign_in_admin(t); }
  // Only joins the name to the app's directory and creates nothing, so a name no test has written,
  // such as missing.sql, stays a missing file.
  fs::path at(std::string_view name) { return t.dir.path() / name; }
};

// A raw string, so the backslash pairs in the invoice's description reach the importer as a dump
// holds them and not as C++ escapes. The rows carry their own traps: the second product's code
// equals the first once trimmed, a quoted value contains a semicolon, and the second payment is
// labelled as an installment although no plan exists.
constexpr std::string_view kSample = R"SQL(-- Quenlix SQL backup
-- Store ID: 7
-- Store Name:  Shop  
CREATE TABLE `invoices` (`id` int NOT NULL);
INSERT INTO `products` VALUES
('1','7','P1','Pen','کالا','Office','عدد','1,500','0','0','0','10','2','0','0','0','2023-01-02 10:00:00','0','1000','0','0','2025-12-31'),
('2','7',' P1 ','Pen copy','کالا',NULL,NULL,'1500','0','0','0','0','0','0','0','0',NULL,'0','900','0','0',NULL),
('3','7','S1','Repair','خدمات',NULL,'',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,'',NULL,'0',NULL,NULL,NULL);
INSERT INTO `customers` VALUES
('1','7','C1',' Ali ',NULL,'0012345678',NULL,'411','R-1','021-111',NULL,NULL,'Tehran St','12345','Tehran','Tehran',NULL,NULL,NULL,'2023-01-01 09:00:00');
INSERT INTO `invoices` VALUES
('1','7','A-100','2023-05-01 10:20:30','فروش','1',NULL,NULL,NULL,NULL,'3000','0','0','3000','1000','2000',NULL,'پرداخت جزئی',NULL,'2023-06-01','it''s \'ok\'\nline2; really',NULL,NULL,'2023-05-01 10:20:30');
INSERT INTO `invoice_items` VALUES
('1','1','1','P1','Pen',NULL,'2',NULL,'1500',NULL,NULL,NULL,NULL,'3000');
INSERT INTO `invoice_payments` VALUES
('1','7','1','2023-05-01','1000','نقدی',NULL,NULL,NULL,NULL,NULL,'پیش پرداخت','انجام شده','2023-05-01 10:21:00'),
('2','7','1','2023-05-02','500','نقدی',NULL,NULL,NULL,NULL,NULL,'پرداخت قسط 1','انجام شده',NULL);
INSERT INTO `manual_payments` VALUES
('1','7','1','payment_from_customer','500','2023-05-10','کارت به کارت',NULL,NULL,NULL,NULL,NULL,'علی الحساب',NULL,NULL);
INSERT INTO `cheques_received` VALUES
('1','7','123456','Bank',NULL);
)SQL";

TEST_F(Sources, PreviewOfADump) {
  auto path = write_file(at("sample.sql"), std::string(kSample));
  // The blanks around the path must not keep the file from being found, yet source_path answers
  // with the text exactly as it was given.
  auto p = t.ok("preview_import", {{"sourcePath", "  " + path + " "}});
  EXPECT_EQ(p["source_kind"], "qx_invoice_sql_v1");
  EXPECT_EQ(p["source_path"], "  " + path + " ");
  EXPECT_EQ(p["store_id"], "7");
  // The header line has blanks around the name; the preview drops them.
  EXPECT_EQ(p["store_name"], "Shop");
  EXPECT_EQ(p["warnings"], json::array());
  EXPECT_TRUE(p["can_import"].get<bool>());
  // Pairs in a vector, so the order is checked with the numbers: larger counts first, then the
  // five tables of one row each in a fixed order.
  std::vector<std::pair<std::string, int>> counts;
  for (const auto& c : p["table_counts"]) counts.emplace_back(c["table"], c["count"]);
  EXPECT_EQ(counts, (std::vector<std::pair<std::string, int>>{{"products", 3},
                                                              {"invoice_payments", 2},
                                                              {"invoices", 1},
                                                              {"invoice_items", 1},
                                                              {"customers", 1},
                                                              {"cheques_received", 1},
                                                              {"manual_payments", 1}}));
  // Picked by position in the order checked above: 1 is invoice_payments, 6 is manual_payments.
  // The zero-width non-joiner is written as an escape because it cannot be seen in the source.
  EXPECT_EQ(p["table_counts"][1]["label"], "پرداخت\u200cهای فاکتور");
  EXPECT_EQ(p["table_counts"][6]["label"], "پرداخت\u200cهای دستی");

  // The preview counted three products because it counts rows in the file; that two of them share
  // a code shows only when they are imported.
  auto r = t.ok("run_import", {{"sourcePath", path}, {"mode", "replace"}});
  EXPECT_EQ(r["errors"].size(), 1u) << r.dump();  // " P1 " trims to the code of the first product
  auto g = t.db();
  // Both ways of quoting an apostrophe, doubled and with a backslash, are undone, \n becomes a
  // line break, and the semicolon inside the value does not end the statement.
  EXPECT_EQ(g->one_text("SELECT description FROM documents"), "it's 'ok'\nline2; really");
  EXPECT_EQ(g->one_i64("SELECT COUNT(*) FROM document_payments"), 1);  // the installment payment waits for its plan
}

TEST_F(Sources, DumpVersionsFollowTheStatementsFound) {
  struct K {
    std::string text;
    std::string_view kind;
    bool can_import;
  };
  // Creating the invoices table is enough for a kind, but only rows make the file importable.
  // cheques_issued raises the version to 2, cheques_received does not. Keywords and table names
  // match in either case, and a statement quoted inside a value counts for nothing: the products
  // row stays unknown, the last invoices row stays version 1.
  for (const K& k : std::vector<K>{
           {"CREATE TABLE `invoices` (x int);", "qx_invoice_sql_v1", false},
           {"create table `INVOICES` (x int); INSERT INTO `invoices` VALUES ('1');", "qx_invoice_sql_v1", true},
           {"INSERT INTO `invoices` VALUES ('1'); CREATE TABLE `cheques_issued` (x int);", "qx_invoice_sql_v2", true},
           {"INSERT INTO `invoices` VALUES ('1'); INSERT INTO `cheques_received` VALUES ('1');", "qx_invoice_sql_v1",
            true},
           {"INSERT INTO `products` VALUES ('insert into `invoices` values');", "unknown", false},
           {"INSERT INTO `invoices` VALUES ('create table `incomes`');", "qx_invoice_sql_v1", true},
       }) {
    // The same file is overwritten each round, so an answer remembered by path would show up as
    // the previous round's kind.
    auto p = t.ok("preview_import", {{"sourcePath", write_file(at("k.sql"), k.text)}});
    EXPECT_EQ(p["source_kind"], k.kind) << k.text;
    EXPECT_EQ(p["can_import"], k.can_import) << k.text;
  }
  // Items without invoices draw three warnings at once, and their order is part of the check.
  auto p =
      t.ok("preview_import", {{"sourcePath", write_file(at("k.sql"), "INSERT INTO `invoice_items` VALUES ('1');")}});
  EXPECT_EQ(p["warnings"], json({"جدول invoices در فایل یافت نشد.", "اقلام فاکتور بدون فاکتور والد شناسایی شد.",
                                 "فایل شبیه پشتیبان Quenlix نیست."}));
  // An unrecognised file is no failed command: the call succeeds and its report says success
  // false, with the same text as message and as the only error.
  auto r = t.ok("run_import", {{"sourcePath", write_file(at("k.sql"), "hello")}, {"mode", "merge"}});
  EXPECT_FALSE(r["success"].get<bool>());
  EXPECT_EQ(r["message"], "نوع فایل شناخته نشد.");
  EXPECT_EQ(r["errors"], json({"نوع فایل شناخته نشد."}));
}

TEST_F(Sources, PathsThatAreNoImportableFile) {
  // The folder, the pipe and the link all end in .sql, so the extension cannot be what refuses
  // them.
  fs::create_directory(at("folder.sql"));
  // Opening a pipe for reading waits until someone writes to it, so the kind of file has to be
  // checked before it is opened.
  ASSERT_EQ(mkfifo(at("pipe.sql").c_str(), 0600), 0);
  // Reading this link never reaches an end.
  fs::create_symlink("/dev/zero", at("zero.sql"));
  write_file(at("notes.txt"), "x");
  write_file(at("noext"), "x");
  write_file(at("a.sql.bak"), "x");
  {
    // Seeking past the end and writing one byte gives a file of 83886081 bytes without writing the
    // rest; the limit is 80 * 1024 * 1024 = 83886080.
    std::ofstream big(at("big.sql"), std::ios::binary);
    big.seekp(83886080);
    big.put('\n');  // one byte over the limit
  }
  struct P {
    fs::path path;
    std::string_view text;
  };
  // The last extension decides, so a.sql.bak is refused like notes.txt, and a name without one
  // gets the same text.
  for (const P& p : std::vector<P>{{at("missing.sql"), "فایل یافت نشد."},
                                   {at("folder.sql"), "فقط فایل معمولی قابل ورود است."},
                                   {at("pipe.sql"), "فقط فایل معمولی قابل ورود است."},
                                   {at("zero.sql"), "فقط فایل معمولی قابل ورود است."},
                                   {at("notes.txt"), "فرمت پشتیبانینشده. فقط .sql یا .db مجاز است."},
                                   {at("noext"), "فرمت پشتیبانینشده. فقط .sql یا .db مجاز است."},
                                   {at("a.sql.bak"), "فرمت پشتیبانینشده. فقط .sql یا .db مجاز است."},
                                   {at("big.sql"), "حجم فایل بیش از حد مجاز است (حداکثر 80 مگابایت)."}}) {
    // Catches a refusal that comes only after reading much of the file.
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(t.fails("preview_import", {{"sourcePath", p.path.string()}}), p.text) << p.path;
    EXPECT_EQ(t.fails("run_import", {{"sourcePath", p.path.string()}, {"mode", "replace"}}), p.text) << p.path;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << p.path;
  }
  // Exactly the limit is accepted; the mode is checked before the file.
  fs::resize_file(at("big.sql"), 83886080);
  // One byte shorter, the file holds nothing but zero bytes: it passes the size check and is read,
  // but no statement gives it a kind.
  EXPECT_EQ(t.ok("preview_import", {{"sourcePath", at("big.sql").string()}})["source_kind"], "unknown");
  // The file is missing, so its own text would appear if it were looked at first. The mode is
  // compared as given: other case, a leading blank and an empty text are all refused.
  for (std::string_view mode : {"Merge", "REPLACE", " merge", ""})
    EXPECT_EQ(t.fails("run_import", {{"sourcePath", at("missing.sql").string()}, {"mode", mode}}),
              "mode باید merge یا replace باشد.");
}

TEST_F(Sources, DatabaseFilesAreInspectedWithoutAChange) {
  {
    auto g = t.db();
    g->run("INSERT INTO products (code, name) VALUES ('A', 'a'), ('B', 'b')");
  }
  // The mixed case is deliberate: the extension must be accepted however it is written.
  auto own = at("copy.SQLite3");
  {
    auto g = t.db();
    ASSERT_TRUE(backup::copy_database_to(g.conn(), own.string()).ok());
  }
  // A foreign file with a trigger that would write if anything ran in it.
  auto foreign = at("other.db");
  {
    // WAL mode is stored in the file itself, so even a later reader could create -wal and -shm
    // files beside it.
    sqlite3* h = nullptr;
    sqlite3_open(foreign.c_str(), &h);
    sqlite3_exec(h,
                 "PRAGMA journal_mode=WAL; CREATE TABLE products (x); CREATE TABLE log (x); CREATE TRIGGER t AFTER "
                 "INSERT ON products BEGIN INSERT INTO log VALUES (1); END;",
                 nullptr, nullptr, nullptr);
    // Closing the last connection removes the log files, so any found at the end come from the
    // inspection.
    sqlite3_close(h);
  }
  auto text_db = at("text.db");
  write_file(text_db, "just text");
  auto damaged = at("damaged.db");
  {
    // The first 100 bytes, SQLite's file header, stay intact, so the file still looks like a
    // database and fails only when its contents are read.
    std::string b = file_bytes(own);
    b.replace(100, 4000, std::string(4000, '\x5a'));
    write_file(damaged, b);
  }
  // Taken once all four files are finished and before the first command sees them.
  std::map<fs::path, std::string> before;
  for (const auto& p : {own, foreign, text_db, damaged}) before[p] = file_bytes(p);

  auto p = t.ok("preview_import", {{"sourcePath", own.string()}});
  EXPECT_EQ(p["source_kind"], "orvandi_max_sqlite_db");
  EXPECT_EQ(p["table_counts"], json::parse(R"([{"table":"products","label":"کالا و خدمات","count":2}])"));
  EXPECT_EQ(p["warnings"], json({"برای جایگزینی کامل دیتابیس از دکمه «بازیابی» در همین بخش استفاده کنید."}));
  EXPECT_EQ(p["store_id"], nullptr);
  // The program's own database gets a report pointing to the restore function, whereas the three
  // files below fail the command itself.
  auto r = t.ok("run_import", {{"sourcePath", own.string()}, {"mode", "replace"}});
  EXPECT_FALSE(r["success"].get<bool>());
  EXPECT_EQ(r["message"], "برای فایل .db از «بازیابی» در بخش دیتابیس استفاده کنید.");
  for (const auto& f : {foreign, text_db, damaged})
    EXPECT_EQ(t.fails("preview_import", {{"sourcePath", f.string()}}), "این فایل پایگاه داده OrvandiMax نیست.") << f;
  for (const auto& [path, bytes] : before) {
    EXPECT_EQ(file_bytes(path), bytes) << path;
    EXPECT_FALSE(fs::exists(path.string() + "-wal")) << path;
    EXPECT_FALSE(fs::exists(path.string() + "-shm")) << path;
  }
  // Replace was asked for above, yet no pre-import copy may appear, because nothing was going to
  // be imported.
  for (const auto& e : fs::directory_iterator(t.dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("orvandimax_pre_import_", 0), std::string::npos);
}

TEST_F(Sources, PickingTheFileOffersDumpsAndDatabases) {
  // One answer is queued for two calls: the first uses it up, the second finds none and counts as
  // cancelled.
  t.host.answers.push_back(std::string("/tmp/x.sql"));
  EXPECT_EQ(t.ok("pick_import_file"), "/tmp/x.sql");
  ASSERT_EQ(t.host.requests.size(), 1u);
  EXPECT_EQ(t.host.requests[0].filters.at(0).extensions, (std::vector<std::string>{"sql", "db", "sqlite", "sqlite3"}));
  EXPECT_EQ(t.ok("pick_import_file"), nullptr);  // cancelled
}

}  // namespace
}  // namespace orv::test
