// The import from the separate cheque program's file, on small files the
// tests build with SQL: what is added and how each value is carried over,
// what is skipped, that the file itself is left untouched, and that every
// refused file leaves this database exactly as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "commands/money/cheque_import.h"
#include "db/file_failure.h"
#include "support/admin.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv {
namespace {

namespace it = cheque_import::texts;
namespace fs = std::filesystem;

// Each of the three schemas ends with a semicolon, so a test can join just the tables it wants,
// append its INSERTs and run the lot as one script.
constexpr std::string_view kTemplatesTable =
    "CREATE TABLE print_templates (id INTEGER PRIMARY KEY, name TEXT, width INTEGER, height INTEGER, items TEXT, "
    "is_default INTEGER);";
constexpr std::string_view kBooksTable =
    "CREATE TABLE cheque_books (id INTEGER PRIMARY KEY, bank_name TEXT, branch_name TEXT, branch_code TEXT, "
    "c_series TEXT, start_cheque_num TEXT, start_sayadi_num TEXT, page_count INTEGER, account_number TEXT, "
    "sheba_number TEXT, card_number TEXT, account_holder TEXT, description TEXT, extra TEXT);";
// amount has no declared type, so SQLite converts nothing: 7.5 stays a real, 1000 an integer and
// NULL a null, and the import meets each value as the test wrote it.
constexpr std::string_view kChequesTable =
    "CREATE TABLE cheques (id INTEGER PRIMARY KEY, cheque_number TEXT, receiver_name TEXT, issuer_name TEXT, "
    "receiver_national_id TEXT, amount, type TEXT, due_date TEXT, bank_name TEXT, branch_name TEXT, "
    "branch_code TEXT, serial_number TEXT, sayadi_number TEXT, account_number TEXT, status TEXT, issue_date TEXT, "
    "description TEXT, cheque_book_id INTEGER);";

// One source cheque: number, receiver, issuer, amount, type, due, bank, status, issue.
std::string cheque_row(std::string_view number, std::string_view receiver, std::string_view issuer,
                       std::string_view amount, std::string_view type, std::string_view due, std::string_view bank,
                       std::string_view status, std::string_view issue) {
  // Arguments are pasted in as SQL literals, so text must bring its own quotes and NULL is passed
  // as the bare word. The other values are the same in each row, among them book id 3 and a
  // national id with leading zeros, while branch_code, serial_number and account_number are left
  // out and stay NULL.
  std::ostringstream q;
  q << "INSERT INTO cheques (cheque_number, receiver_name, issuer_name, receiver_national_id, amount, type, "
       "due_date, bank_name, branch_name, sayadi_number, status, issue_date, description, cheque_book_id) VALUES ("
    << number << ", " << receiver << ", " << issuer << ", '0012345678', " << amount << ", " << type << ", " << due
    << ", " << bank << ", 'شعبه', '1234567890123456', " << status << ", " << issue << ", 'شرح', 3);";
  return q.str();
}

// GoogleTest builds a new fixture for each test, so rows imported in one test are not seen by the
// next. Within a test they pile up in the same database, which some cases below rely on.
class ChequeImportTest : public ::testing::Test {
 protected:
  ChequeImportTest() { test::sign_in_admin(t); }

  // A database file of the other program's shape (or any shape), made with SQL.
  std::string source(const std::string& name, const std::string& sql) {
    // Source files get a folder of their own, so counting its entries shows whether the import
    // left anything beside them. A name can be used once per test, since the CREATE statements
    // would fail on a file that already has the tables.
    auto path = (t.dir.path() / "src" / name);
    fs::create_directories(path.parent_path());
    sqlite3* h = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(sqlite3_open(path.string().c_str(), &h), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    // Closed before the path is handed out, so the import finds a finished file that no other
    // connection holds open.
    sqlite3_close(h);
    return path.string();
  }

  // Every row of the four tables the import writes, as text.
  std::string snapshot() {
    return test::dump_tables(*t.db(), {"cheque_print_templates", "cheque_books", "cheques_issued", "cheques_received"});
  }

  test::Reply import(const std::string& path) { return t.call("import_dravelin_database", {{"sourcePath", path}}); }

  static std::string bytes(const std::string& path) {
    // Binary mode and a stream buffer iterator keep every byte, including whitespace that
    // formatted reading would drop.
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  test::TestApp t;
};

// The source holds twelve cheques. Ten are read, of which seven are added and three skipped as
// known; the two others, C6 and C7, are left out without being counted.
TEST_F(ChequeImportTest, CarriesOverTemplatesBooksAndChequesAndSkipsKnownCheques) {
  // A cheque already here, found by number and bank whatever its kind.
  t.db()->run(
      "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name) "
      "VALUES ('K1', 'ملت', 5, '2024-01-01', '2024-01-01', 'x')");
  // T2 has a zero width, a negative height and a default mark of 2, to show that such values are
  // carried over as they are and not corrected.
  std::string sql = std::string(kTemplatesTable) + std::string(kBooksTable) + std::string(kChequesTable) +
                    "INSERT INTO print_templates (name, width, height, items, is_default) VALUES "
                    "('T1', 180, 90, '{\"raw\": true}', 0), ('T2', 0, -5, '[]', 2);"
                    "INSERT INTO cheque_books (bank_name, c_series, start_cheque_num, page_count, sheba_number) "
                    "VALUES ('ملت', 'ج', '000100', 25, 'IR12');";
  // number, receiver, issuer, amount, type, due, bank, status, issue
  sql += cheque_row("'C1'", "'گیرنده'", "'صادرکننده'", "7.5", "'INCOMING'", "'2024-02-01'", "'ملت'", "'DELIVERED'",
                    "'2024-01-01'");
  // With no issuer the contact name falls back to the receiver, and the missing due date takes the
  // issue date. The amount -2.5 becomes -3, as halves round away from zero.
  sql += cheque_row("'C2'", "'گیرنده'", "NULL", "-2.5", "'INCOMING'", "NULL", "'ملت'", "'cashed'", "'2024-01-05'");
  // The type is matched exactly: lower-case 'incoming' does not count as INCOMING, so this cheque
  // lands among the issued ones. Its missing issue date takes the due date.
  sql +=
      cheque_row("'C3'", "'گیرنده'", "'صادرکننده'", "1000", "'incoming'", "'2024-03-01'", "'ملت'", "'PENDING'", "NULL");
  // A missing type also means issued. With neither date there is nothing to fall back on, so both
  // end up empty, and so does the payee, even though an issuer is given. The long s letters
  // upper-case to PASSED, which becomes cashed.
  sql += cheque_row("'C4'", "NULL", "'صادرکننده'", "2000", "NULL", "NULL", "'ملت'", "'pa\u017f\u017fed'", "NULL");
  // Lower-case 'unused' is not taken for UNUSED, so this cheque is read and added with status
  // issued.
  sql += cheque_row("'C5'", "'a'", "NULL", "1", "'OUTGOING'", "'2024-04-01'", "'ملت'", "'unused'", "'2024-04-01'");
  // An exact UNUSED keeps the row out altogether: it is neither added nor counted as skipped.
  sql += cheque_row("'C6'", "'a'", "NULL", "1", "'OUTGOING'", "'2024-04-01'", "'ملت'", "'UNUSED'", "'2024-04-01'");
  // A cheque with no status is left out in the same way as an UNUSED one.
  sql += cheque_row("'C7'", "'a'", "NULL", "1", "'OUTGOING'", "'2024-04-01'", "'ملت'", "NULL", "'2024-04-01'");
  // Without number and bank the cheque is still added, with an empty number and the placeholder
  // bank name. RETURNED becomes bounced.
  sql += cheque_row("NULL", "'a'", "NULL", "3", "'OUTGOING'", "'2024-05-01'", "NULL", "'RETURNED'", "'2024-05-01'");
  // This one also has no number or bank, so it matches the row before it and is skipped, although
  // its kind, receiver and amount differ.
  sql += cheque_row("NULL", "'b'", "NULL", "4", "'INCOMING'", "'2024-05-02'", "NULL", "'ISSUED'", "'2024-05-02'");
  // Same number and bank as the first C1, which this run has just added to the received cheques,
  // so the check for known cheques also covers rows from the same file and the other kind.
  sql += cheque_row("'C1'", "'c'", "NULL", "9", "'OUTGOING'", "'2024-06-01'", "'ملت'", "'ISSUED'", "'2024-06-01'");
  sql += cheque_row("'K1'", "'c'", "NULL", "9", "'OUTGOING'", "'2024-06-01'", "'ملت'", "'ISSUED'", "'2024-06-01'");
  // The number C1 again but at another bank, so it is a different cheque and is added.
  sql += cheque_row("'C1'", "'c'", "NULL", "9", "'OUTGOING'", "'2024-06-01'", "'صادرات'", "'BOUNCED'", "'2024-06-01'");
  std::string path = source("cheques.db", sql);
  const std::string file_before = bytes(path);
  const auto files_before = std::distance(fs::directory_iterator(fs::path(path).parent_path()), {});

  auto sum = import(path);
  EXPECT_EQ(sum.text, R"({"books_imported":1,"cheques_received":2,"cheques_issued":5,"templates_imported":2,)"
                      R"("skipped":3})");

  // Templates: the marked one (kept as 2) is now the only mark.
  {
    auto g = t.db();
    // The items of the template that was here before the import are replaced by a fixed mark, so a
    // change to its layout does not break this test. T1 and T2 show theirs in full, to prove the
    // JSON text is kept character for character.
    auto s = g->prepare(
        "SELECT name || '|' || width || '|' || height || '|' || CASE WHEN name = 'T1' OR name = 'T2' THEN items "
        "ELSE '…' END || '|' || is_default FROM cheque_print_templates ORDER BY id");
    std::vector<std::string> rows;
    while (s.step()) rows.push_back(s.text(0));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"قالب پیشفرض|170|85|…|0", "T1|180|90|{\"raw\": true}|0", "T2|0|-5|[]|2"}));
    // The book comes without leaves.
    EXPECT_EQ(*g->one_text("SELECT start_cheque_num || '|' || page_count || '|' || sheba_number FROM cheque_books"),
              "000100|25|IR12");
  }
  // Zero remain although the book states 25 pages, because page_count is copied but no leaves are
  // made from it.
  EXPECT_EQ(t.ok("get_cheque_books")[0]["remaining_count"], 0);

  // Returns the first column of each row. In SQLite, joining with || gives NULL as soon as one
  // part is NULL, which is why the queries below wrap the columns that may be empty in COALESCE.
  auto lines = [&](std::string_view sql_text) {
    std::vector<std::string> out;
    auto g = t.db();
    auto s = g->prepare(sql_text);
    while (s.step()) out.push_back(s.text(0));
    return out;
  };
  // K1 is left out because the test put it there itself. The last field shows that no contact is
  // linked: the name is stored as text only.
  EXPECT_EQ(lines("SELECT cheque_number || '|' || bank_name || '|' || amount || '|' || issue_date || '|' || due_date "
                  "|| '|' || contact_name || '|' || status || '|' || COALESCE(contact_id, '-') FROM cheques_received "
                  "WHERE cheque_number != 'K1' ORDER BY id"),
            (std::vector<std::string>{"C1|ملت|8|2024-01-01|2024-02-01|صادرکننده|pending|-",
                                      "C2|ملت|-3|2024-01-05|2024-01-05|گیرنده|cashed|-"}));
  // Each source row names book 3, yet the book column shows '-': the link is dropped on import.
  // The national id keeps its leading zeros.
  EXPECT_EQ(lines("SELECT cheque_number || '|' || bank_name || '|' || amount || '|' || issue_date || '|' || due_date "
                  "|| '|' || payee_name || '|' || status || '|' || COALESCE(payee_national_id, '-') || '|' || "
                  "COALESCE(cheque_book_id, '-') || '|' || sayadi_number FROM cheques_issued ORDER BY id"),
            (std::vector<std::string>{
                "C3|ملت|1000|2024-03-01|2024-03-01|گیرنده|issued|0012345678|-|1234567890123456",
                "C4|ملت|2000||||cashed|0012345678|-|1234567890123456",
                "C5|ملت|1|2024-04-01|2024-04-01|a|issued|0012345678|-|1234567890123456",
                "|نامشخص|3|2024-05-01|2024-05-01|a|bounced|0012345678|-|1234567890123456",
                "C1|صادرات|9|2024-06-01|2024-06-01|c|bounced|0012345678|-|1234567890123456",
            }));
  // No money moved for the cashed ones.
  EXPECT_EQ(*t.db()->one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'cheque_cashed'"), 0);

  // The file was only read: same bytes, no journal or other file beside it.
  EXPECT_EQ(bytes(path), file_before);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), {}), files_before);

  // Again: templates and books once more, every cheque read is now known.
  auto again = import(path);
  // The ten skipped are the seven cheques added the first time plus the three skipped then.
  // Templates and books have no such check, so they are added again.
  EXPECT_EQ(again.text, R"({"books_imported":1,"cheques_received":0,"cheques_issued":0,"templates_imported":2,)"
                        R"("skipped":10})");
}

// A cheque_books table that lacks columns is passed over and the cheques are still read, whereas a
// cheques table that lacks columns gets the whole file refused, as the next test shows.
TEST_F(ChequeImportTest, AFileWithSomeOfTheTablesGivesWhatItHas) {
  struct Case {
    std::string_view name;
    std::string sql;
    std::string_view summary;
  };
  const std::string one_cheque =
      cheque_row("'Z1'", "'a'", "NULL", "5", "'OUTGOING'", "'2024-01-01'", "'ملت'", "'ISSUED'", "NULL");
  // The order matters: both cases share one database and the same cheque Z1, so the first adds it
  // and the second reports it as skipped.
  const Case cases[] = {
      {"cheques-only", std::string(kChequesTable) + one_cheque,
       R"({"books_imported":0,"cheques_received":0,"cheques_issued":1,"templates_imported":0,"skipped":0})"},
      {"books-short-of-a-column",
       std::string(kChequesTable) + one_cheque +
           "CREATE TABLE cheque_books (id INTEGER PRIMARY KEY, bank_name TEXT); INSERT INTO cheque_books "
           "(bank_name) VALUES ('x');",
       R"({"books_imported":0,"cheques_received":0,"cheques_issued":0,"templates_imported":0,"skipped":1})"},
  };
  for (const auto& c : cases) {
    auto r = import(source(std::string(c.name) + ".db", c.sql));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
    EXPECT_EQ(r.text, c.summary) << c.name;
  }
}

TEST_F(ChequeImportTest, ARefusedFileLeavesEveryRowAsItWas) {
  t.db()->run(
      "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name) "
      "VALUES ('K1', 'ملت', 5, '2024-01-01', '2024-01-01', 'x')");
  // Taken after K1 is added, so the comparison covers an existing cheque as well as what a new
  // database already holds.
  const std::string before = snapshot();
  const std::string open_failed(it::open_failed);
  namespace ff = db::file_failure_texts;

  fs::path missing = t.dir.path() / "src" / "nowhere.db";
  // The folder must exist so that only the file is missing, and because the pipe and the text file
  // below are made in it before source() is first called.
  fs::create_directories(missing.parent_path());
  fs::path pipe = t.dir.path() / "src" / "pipe.db";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::path text_file = t.dir.path() / "src" / "notes.db";
  std::ofstream(text_file) << "this is not a database file at all, only some words to fill a page of it......";
  // A sound file whose table pages were overwritten afterwards.
  std::string many;
  // Two hundred rows spread the table over several pages, so there is table data to overwrite
  // beyond the first page.
  for (int i = 0; i < 200; ++i)
    many += cheque_row(("'N" + std::to_string(i) + "'").c_str(), "'a'", "NULL", "5", "'OUTGOING'", "'2024-01-01'",
                       "'ملت'", "'ISSUED'", "NULL");
  const std::string damaged = source("damaged.db", std::string(kChequesTable) + many);
  {
    // Opening for both reading and writing keeps the existing content; writing alone would empty
    // the file first.
    std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
    // With SQLite's default page size of 4096 bytes this skips page one, which holds the header
    // and the schema. The file still looks like a database with a cheques table, and the next 8192
    // bytes spoil pages two and three.
    f.seekp(4096);
    const std::string junk(8192, '\x07');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  // A template and cheque A are fine, and only cheque B has no amount. The NULL is refused, not
  // read as zero, and nothing from the good rows may stay behind.
  const std::string good_then_bad =
      std::string(kTemplatesTable) + std::string(kChequesTable) +
      "INSERT INTO print_templates (name, width, height, items, is_default) VALUES ('T', 1, 1, '{}', 1);" +
      cheque_row("'A'", "'a'", "NULL", "5", "'OUTGOING'", "'2024-01-01'", "'ملت'", "'ISSUED'", "NULL") +
      cheque_row("'B'", "'a'", "NULL", "NULL", "'OUTGOING'", "'2024-01-01'", "'ملت'", "'ISSUED'", "NULL");

  struct Case {
    std::string_view name;
    std::string path;
    std::string text;  // the whole text, or the start of it when `prefix`
    bool prefix;
  };
  // The source files are built while this array is filled, before the first import runs. The view
  // offers the cheque columns except id and is still refused for not being a table. The URI text
  // asks for mode=rwc, which would create the file if it were read as a URI. The width 3000000000
  // is above 2147483647, the largest signed 32-bit value.
  const Case cases[] = {
      {"missing-file", missing.string(), open_failed + std::string(ff::cannot_open), false},
      {"empty-path", "", open_failed, true},
      {"folder", (t.dir.path() / "src").string(), open_failed + std::string(it::not_regular_file), false},
      {"uri-text", "file:" + missing.string() + "?mode=rwc", open_failed, true},
      {"not-a-database", text_file.string(), open_failed + std::string(ff::not_a_database), false},
      {"damaged-page", damaged, open_failed + std::string(ff::damaged), false},
      {"foreign-database", source("foreign.db", "CREATE TABLE invoices (id INTEGER, total REAL);"),
       open_failed + std::string(it::not_cheque_file), false},
      {"views-not-tables",
       source("views.db",
              "CREATE VIEW cheques AS SELECT 'X' AS cheque_number, 1 AS receiver_name, 1 AS issuer_name, "
              "1 AS receiver_national_id, 1 AS amount, 1 AS type, 1 AS due_date, 1 AS bank_name, "
              "1 AS branch_name, 1 AS branch_code, 1 AS serial_number, 1 AS sayadi_number, "
              "1 AS account_number, 'ISSUED' AS status, 1 AS issue_date, 1 AS description, "
              "1 AS cheque_book_id;"),
       open_failed + std::string(it::not_cheque_file), false},
      {"cheques-without-book-column",
       source("short.db", "CREATE TABLE cheques (cheque_number TEXT, amount REAL, status TEXT);"),
       open_failed + std::string(it::not_cheque_file), false},
      {"bad-value-after-good-rows", source("bad.db", good_then_bad),
       open_failed + "مقدار ستون «amount» در این فایل از نوع درستی نیست", false},
      {"template-size-beyond-32-bits",
       source("wide.db", std::string(kTemplatesTable) +
                             "INSERT INTO print_templates (name, width, height, items, is_default) VALUES "
                             "('T', 3000000000, 1, '{}', 0);"),
       open_failed + std::string(ff::too_large_number), false},
      // Reading a pipe would wait for a writer for ever.
      {"pipe", pipe.string(), open_failed + std::string(it::not_regular_file), false},
  };
  for (const auto& c : cases) {
    auto r = import(c.path);
    EXPECT_FALSE(r.ok) << c.name;
    if (c.prefix)
      EXPECT_EQ(r.text.substr(0, c.text.size()), c.text) << c.name << ": " << r.text;
    else
      EXPECT_EQ(r.text, c.text) << c.name;
    // Compared after each case, not once at the end, so a leftover row is reported under the name
    // of the file that caused it.
    EXPECT_EQ(snapshot(), before) << c.name;
  }
  // Nothing was created where the missing file was named.
  EXPECT_FALSE(fs::exists(missing));

  // A write that fails here after earlier rows were added takes them all back.
  const std::string good =
      source("good.db",
             std::string(kTemplatesTable) + std::string(kChequesTable) +
                 "INSERT INTO print_templates (name, width, height, items, is_default) VALUES ('T', 1, 1, '{}', 1);" +
                 cheque_row("'A'", "'a'", "NULL", "5", "'OUTGOING'", "'2024-01-01'", "'ملت'", "'ISSUED'", "NULL") +
                 cheque_row("'B'", "'a'", "NULL", "5", "'INCOMING'", "'2024-01-01'", "'ملت'", "'ISSUED'", "NULL"));
  // A TEMP trigger belongs to the connection that made it, so it fires only because the import
  // writes through that same connection. RAISE(ABORT) undoes just the failing INSERT, so the
  // removal of the template and cheque A has to come from the import's own rollback.
  t.db()->exec(
      "CREATE TEMP TRIGGER refuse_received BEFORE INSERT ON cheques_received "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  // The error from the write is passed on as it is, without the open_failed text that starts the
  // messages for refused files.
  EXPECT_EQ(t.fails("import_dravelin_database", {{"sourcePath", good}}), "disk is full");
  EXPECT_EQ(snapshot(), before);
}

TEST(ChequeImportValues, StatusesAreUpperCasedAndAmountsMadeWhole) {
  struct Upper {
    std::string_view in;
    std::string_view out;
  };
  // Upper-casing follows Unicode, not just ASCII: the long s gives S, the dotless i gives I, and
  // the fi ligature grows into two letters. Persian has no case and stays as it is.
  const Upper uppers[] = {{"cashed", "CASHED"},
                          {"Pa\u017f\u017fed", "PASSED"},
                          {"\u0131ssued", "ISSUED"},
                          {"\uFB01le", "FILE"},
                          {"چک", "چک"},
                          {"", ""}};
  for (const auto& u : uppers) EXPECT_EQ(cheque_import::upper_status(u.in), u.out) << u.in;

  struct Whole {
    double in;
    std::int64_t out;
  };
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  // Halves go away from zero, NaN becomes 0, and values out of range stop at the nearest limit,
  // since converting them directly is undefined in C++. 9223372036854775808.0 is 2^63, one more
  // than the maximum, so it is clamped; its negative is exactly the minimum and fits.
  const Whole wholes[] = {{7.5, 8},     {-2.5, -3},
                          {7.49, 7},    {std::nan(""), 0},
                          {1e19, max},  {9223372036854775808.0, max},
                          {-1e19, min}, {-9223372036854775808.0, min}};
  for (const auto& w : wholes) EXPECT_EQ(cheque_import::whole_amount(w.in), w.out) << w.in;
}

}  // namespace
}  // namespace orv
