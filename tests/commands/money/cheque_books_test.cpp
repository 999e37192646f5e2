// Cheque books through the command table: how leaves are numbered (the
// overflow guard included), what filling a leaf does to the book's counts,
// updates that reach unused leaves only, deletion refused once a leaf is used,
// and the records' decoding on both paths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/money/cheque_books.h"
#include "commands/money/cheques.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

namespace bt = cheque_books::texts;

// GoogleTest builds a new fixture for each test, so every test starts with its own `TestApp`. The
// admin is signed in by the constructor, before a test body sends its first command.
class ChequeBooksTest : public ::testing::Test {
 protected:
  ChequeBooksTest() { test::sign_in_admin(t); }

  // Entries of `over` are written key by key over the defaults, so a test names only what differs.
  // A null in `over` stores a null under its key; it does not remove the key.
  static json book(const std::string& start, std::int64_t pages, json over = json::object()) {
    json b = {{"bank_name", "ملت"}, {"start_cheque_num", start}, {"page_count", pages}, {"c_series", "الف/12"}};
    for (auto it = over.begin(); it != over.end(); ++it) b[it.key()] = it.value();
    return b;
  }
  std::int64_t create(const json& b) { return t.ok("create_cheque_book", {{"input", b}}).get<std::int64_t>(); }

  // `sayadi` is optional so that a leaf without such a number (NULL in the table) stays distinct
  // from one holding empty text.
  struct Leaf {
    std::string number;
    std::optional<std::string> sayadi;
  };
  // Reads the table directly and orders by row id, not by number. The numbers are text, so
  // ordering by them would put "100" before "99" and the first and last leaf would no longer be
  // the ends of the run.
  std::vector<Leaf> leaves(std::int64_t book_id) {
    auto g = t.db();
    auto s = g->prepare("SELECT cheque_number, sayadi_number FROM cheques_issued WHERE cheque_book_id=?1 ORDER BY id");
    s.bind(1, book_id);
    std::vector<Leaf> out;
    while (s.step()) out.push_back({s.text(0), s.opt_text(1)});
    return out;
  }
  // The result is dereferenced unchecked, so the query has to yield a row. The `COUNT(*)` queries
  // passed here do so even on an empty table.
  std::int64_t count(const std::string& sql) { return *t.db()->one_i64(sql); }

  // Turns a blank leaf into a cheque through the ordinary add command, with `unused_cheque_id`
  // naming the leaf. The number and bank sent along are deliberately wrong: if either turned up on
  // the stored cheque, the leaf's own values would have been overwritten.
  std::int64_t fill(std::int64_t leaf, std::int64_t amount, json over = json::object()) {
    json c = {{"cheque_number", "ignored"}, {"bank_name", "ignored"},   {"amount", amount},
              {"issue_date", "2024-05-01"}, {"due_date", "2024-07-01"}, {"payee_name", "فروشنده"},
              {"unused_cheque_id", leaf}};
    for (auto it = over.begin(); it != over.end(); ++it) c[it.key()] = it.value();
    return t.ok("add_cheque_issued", {{"cheque", c}}).get<std::int64_t>();
  }
  json books() { return t.ok("get_cheque_books"); }
  // Looks the book up in the list command's reply, so the counts checked are those a caller sees.
  // An unknown id gives a null value, and comparisons on its fields then fail instead of matching
  // by accident.
  json book_row(std::int64_t id) {
    for (const auto& b : books())
      if (b["id"] == id) return b;
    return json();
  }

  test::TestApp t;
};

TEST_F(ChequeBooksTest, LeavesAreNumberedFromTheDigitsOfTheStart) {
  // `pages` is what the request asks for and `stored_pages` what is left after clamping to 1
  // through 500. `first` and `last` are the numbers of the end leaves, so last equals first plus
  // `stored_pages` minus one.
  struct Case {
    std::string_view name;
    std::string_view start;
    std::optional<std::string_view> sayadi;
    std::int64_t pages;
    std::int64_t stored_pages;
    std::string_view first;
    std::string_view last;
    std::optional<std::string_view> first_sayadi, last_sayadi;
  };
  // Only the digits of the start count, and they are read as a number: "45-67" gives 4567 and
  // 4568, and thirty characters of leading zeros still give 1. A sayadi start needs exactly 16
  // digits once dashes are dropped. It is padded back to 16 while counting, but may grow to 17
  // when 9999999999999999 is followed by one more leaf. With 15 or 17 digits the book is still
  // made, its leaves having no sayadi number.
  const Case cases[] = {
      {"plain", "457", std::nullopt, 25, 25, "457", "481", std::nullopt, std::nullopt},
      {"leading-zeros", "000457", std::nullopt, 3, 3, "457", "459", std::nullopt, std::nullopt},
      {"dashes", "45-67", std::nullopt, 2, 2, "4567", "4568", std::nullopt, std::nullopt},
      {"zero-pages", "10", std::nullopt, 0, 1, "10", "10", std::nullopt, std::nullopt},
      {"negative-pages", "10", std::nullopt, -3, 1, "10", "10", std::nullopt, std::nullopt},
      {"too-many-pages", "1", std::nullopt, 501, 500, "1", "500", std::nullopt, std::nullopt},
      {"sayadi-padded", "1", "0000000000000007", 3, 3, "1", "3", "0000000000000007", "0000000000000009"},
      {"sayadi-grows", "1", "9999999999999999", 2, 2, "1", "2", "9999999999999999", "10000000000000000"},
      {"sayadi-dashed", "1", "1234-5678-9012-3456", 2, 2, "1", "2", "1234567890123456", "1234567890123457"},
      {"sayadi-15", "1", "000000000000007", 2, 2, "1", "2", std::nullopt, std::nullopt},
      {"sayadi-17", "1", "00000000000000007", 2, 2, "1", "2", std::nullopt, std::nullopt},
      {"top-of-range", "18446744073709551615", std::nullopt, 1, 1, "18446744073709551615", "18446744073709551615",
       std::nullopt, std::nullopt},
      {"many-leading-zeros", "000000000000000000000000000001", std::nullopt, 1, 1, "1", "1", std::nullopt,
       std::nullopt},
      {"ends-at-top", "18446744073709551614", std::nullopt, 2, 2, "18446744073709551614", "18446744073709551615",
       std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    json b = book(std::string(c.start), c.pages);
    if (c.sayadi) b["start_sayadi_num"] = *c.sayadi;
    auto r = t.call("create_cheque_book", {{"input", b}});
    // Stops the test here because the id is read from the reply next, which a refused call does
    // not have.
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
    auto id = r.value().get<std::int64_t>();
    auto ls = leaves(id);
    // Must be an assertion that stops the test, since `front()` and `back()` below are undefined
    // on an empty vector.
    ASSERT_EQ(static_cast<std::int64_t>(ls.size()), c.stored_pages) << c.name;
    EXPECT_EQ(ls.front().number, c.first) << c.name;
    EXPECT_EQ(ls.back().number, c.last) << c.name;
    // The expected view is turned into an optional string so that both sides have one type; a case
    // without a sayadi number then expects NULL in the column, not empty text.
    EXPECT_EQ(ls.front().sayadi, c.first_sayadi ? std::optional<std::string>(*c.first_sayadi) : std::nullopt) << c.name;
    EXPECT_EQ(ls.back().sayadi, c.last_sayadi ? std::optional<std::string>(*c.last_sayadi) : std::nullopt) << c.name;
    // The book keeps what was typed and the count after clamping.
    json row = book_row(id);
    // For "000457" the book still shows the zeros although its first leaf is numbered 457.
    EXPECT_EQ(row["start_cheque_num"], c.start) << c.name;
    EXPECT_EQ(row["page_count"], c.stored_pages) << c.name;
    EXPECT_EQ(row["remaining_count"], c.stored_pages) << c.name;
    EXPECT_EQ(row["spent_count"], 0) << c.name;
  }
}

TEST_F(ChequeBooksTest, AStartThatCannotNumberEveryLeafStoresNothing) {
  struct Case {
    std::string_view name;
    std::string_view start;
    std::int64_t pages;
  };
  // The limit is the last leaf's number, not the start alone. 18446744073709551615 fits one leaf
  // but not two. In the final case 900 pages are first clamped to 500, and 18446744073709551200
  // plus 499 is still above the 64-bit maximum. Persian digits do not count as digits, so that
  // start is refused like one with none.
  const Case cases[] = {
      {"no-digit", "الف-ب", 3},
      {"persian-digits", "۴۵۷", 3},
      {"empty", "", 1},
      {"above-64-bits", "18446744073709551616", 1},
      {"last-leaf-overflows", "18446744073709551615", 2},
      {"clamped-run-overflows", "18446744073709551200", 900},
  };
  for (const auto& c : cases) {
    auto r = t.call("create_cheque_book", {{"input", book(std::string(c.start), c.pages)}});
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.text, bt::invalid_start) << c.name;
  }
  // Counted once after all cases, so a book or a partial run of leaves left by any of them shows
  // up. The run whose first leaf still fits is the telling one: its first leaf must not be stored
  // either.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheque_books"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheques_issued"), 0);
}

TEST_F(ChequeBooksTest, LeavesWaitAsBlankRowsAndFillingOneSpendsIt) {
  // Starting at 99 with two leaves gives 99 and 100, a pair whose text order is the reverse of its
  // numeric order; the unused list below depends on that.
  auto id = create(book("99", 2, {{"branch_name", "مرکزی"}, {"account_number", "123"}, {"sheba_number", "IR1"}}));
  {
    auto g = t.db();
    // The dates are compared inside SQLite and come back as 1 or 0, so the test needs no date of
    // its own.
    auto s = g->prepare(
        "SELECT amount, payee_name, status, serial_number, branch_name, account_number, issue_date = date('now'), "
        "due_date = date('now') FROM cheques_issued WHERE cheque_book_id=?1");
    s.bind(1, id);
    // Without this count the checks inside the loop would pass unnoticed if the query returned no
    // rows.
    int n = 0;
    while (s.step()) {
      ++n;
      EXPECT_EQ(s.i64(0), 0);
      EXPECT_EQ(s.text(1), "");
      EXPECT_EQ(s.text(2), "unused");
      EXPECT_EQ(s.text(3), "الف/12");
      EXPECT_EQ(s.text(4), "مرکزی");
      EXPECT_EQ(s.text(5), "123");
      EXPECT_EQ(s.i64(6), 1);
      EXPECT_EQ(s.i64(7), 1);
    }
    EXPECT_EQ(n, 2);
  }
  // Leaves are no cheques yet: not in the issued list nor its figures.
  EXPECT_EQ(t.ok("get_cheques_issued").size(), 0u);
  EXPECT_EQ(t.ok("get_cheque_issued_stats")["total_count"], 0);

  // Text order of the numbers: "100" before "99".
  auto unused = t.ok("get_unused_cheques");
  ASSERT_EQ(unused.size(), 2u);
  EXPECT_EQ(unused[0]["cheque_number"], "100");
  EXPECT_EQ(unused[1]["cheque_number"], "99");
  std::int64_t leaf = unused[1]["id"].get<std::int64_t>();

  // The returned id is the leaf's own: filling updates the blank row in place and adds no second
  // one.
  EXPECT_EQ(fill(leaf, 5000), leaf);
  json row = book_row(id);
  EXPECT_EQ(row["spent_count"], 1);
  EXPECT_EQ(row["remaining_count"], 1);
  // The leaf kept its own number and bank and is now a cheque.
  auto issued = t.ok("get_cheques_issued");
  ASSERT_EQ(issued.size(), 1u);
  EXPECT_EQ(issued[0]["cheque_number"], "99");
  EXPECT_EQ(issued[0]["bank_name"], "ملت");
  EXPECT_EQ(issued[0]["cheque_book_id"], id);
  EXPECT_EQ(t.ok("get_unused_cheques").size(), 1u);
  // Reusing the leaf is refused with its own message, and the amount of 1 sent here must not reach
  // the pending total checked next, which stays at 5000.
  EXPECT_EQ(t.fails("add_cheque_issued", {{"cheque",
                                           {{"cheque_number", "x"},
                                            {"bank_name", "x"},
                                            {"amount", 1},
                                            {"issue_date", "2024-05-01"},
                                            {"due_date", "2024-07-01"},
                                            {"payee_name", "x"},
                                            {"unused_cheque_id", leaf}}}}),
            cheques::texts::leaf_already_used);
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "ملت"}}), 5000);

  // A book with a used leaf stays, even once that cheque is cancelled.
  t.ok("update_cheque_issued_status", {{"id", leaf}, {"input", {{"status", "cancelled"}}}});
  EXPECT_EQ(t.fails("delete_cheque_book", {{"id", id}}), bt::book_has_issued);
  // Two rows remain after the refused deletion, the cancelled cheque and the blank leaf, so the
  // refusal came without removing the unused leaf.
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheques_issued"), 2);
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "ملت"}}), 0);

  // Deleting the cheque takes its leaf with it: it is neither spent nor
  // offered again, and the book is free to go.
  t.ok("delete_cheque_issued", {{"id", leaf}});
  row = book_row(id);
  EXPECT_EQ(row["spent_count"], 0);
  // One leaf is left although `page_count` stays at 2 and nothing is spent. The remaining count
  // therefore follows the leaves that exist and is not the page count less the spent ones.
  EXPECT_EQ(row["remaining_count"], 1);
  EXPECT_EQ(row["page_count"], 2);
  unused = t.ok("get_unused_cheques");
  ASSERT_EQ(unused.size(), 1u);
  EXPECT_EQ(unused[0]["cheque_number"], "100");
  EXPECT_EQ(t.ok("get_cheques_issued").size(), 0u);
  t.ok("delete_cheque_book", {{"id", id}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheques_issued"), 0);
}

TEST_F(ChequeBooksTest, ListsFilterByExactBankAndPendingCountsOnlyOpenCheques) {
  create(book("1", 2));
  create(book("50", 1, {{"bank_name", "صادرات"}}));
  struct Case {
    std::string_view name;
    json args;
    std::size_t leaves;
  };
  // A missing, null or empty bank means no filter and returns all three leaves. Any other text
  // must match exactly: the trailing space is not trimmed, so it finds none.
  const Case cases[] = {
      {"absent", json::object(), 3},          {"null", {{"bankName", nullptr}}, 3},
      {"empty", {{"bankName", ""}}, 3},       {"exact", {{"bankName", "ملت"}}, 2},
      {"other", {{"bankName", "صادرات"}}, 1}, {"trailing-space", {{"bankName", "ملت "}}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(t.ok("get_unused_cheques", c.args).size(), c.leaves) << c.name;

  {
    auto g = t.db();
    // The amounts are chosen so that a wrong sum tells which status slipped in. Only issued and
    // delivered count as pending, 100 + 20 = 120; a cashed cheque counted by mistake would give
    // 3120.
    for (auto [status, amount] : std::vector<std::pair<std::string_view, int>>{
             {"issued", 100}, {"delivered", 20}, {"cashed", 3000}, {"bounced", 4000}, {"cancelled", 5000}})
      g->run(
          "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, "
          "status) VALUES ('7', 'ملت', ?1, '2024-01-01', '2024-02-01', 'p', ?2)",
          amount, status);
    // The same bank name with a trailing space counts as another bank. Trimming would merge the
    // two totals into 1020 instead of 120 and 900.
    g->run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
        "VALUES ('8', 'ملت ', 900, '2024-01-01', '2024-02-01', 'p', 'issued')");
  }
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "ملت"}}), 120);
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "ملت "}}), 900);
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "پاسارگاد"}}), 0);
}

TEST_F(ChequeBooksTest, UpdateReachesUnusedLeavesAndSeriesReachesEveryRow) {
  auto id = create(book("10", 3, {{"branch_name", "قدیم"}, {"description", "d"}}));
  auto unused = t.ok("get_unused_cheques");
  // Of the leaves 10, 11 and 12 the first in text order is also the first created, so the filled
  // cheque is the first entry in `rows()` below.
  std::int64_t written = unused[0]["id"].get<std::int64_t>();
  fill(written, 700);

  // Packs each leaf into one string for comparison. In SQL, joining with NULL gives NULL, so
  // `COALESCE` is needed to keep the row readable, and its "-" tells a NULL apart from an empty
  // value. Each call reads the table anew.
  auto rows = [&] {
    std::vector<std::string> out;
    auto g = t.db();
    auto s = g->prepare(
        "SELECT status || '|' || bank_name || '|' || COALESCE(branch_name, '-') || '|' || "
        "COALESCE(serial_number, '-') FROM cheques_issued WHERE cheque_book_id=?1 ORDER BY id");
    s.bind(1, id);
    while (s.step()) out.push_back(s.text(0));
    return out;
  };

  t.ok("update_cheque_book", {{"book", {{"id", id}, {"bank_name", "تجارت"}, {"c_series", "ب/3"}}}});
  // The update named no branch, so the unused leaves lose theirs, while the written cheque keeps
  // its old bank and branch. The series is the exception and changes on the written cheque too.
  EXPECT_EQ(rows(), (std::vector<std::string>{"issued|ملت|قدیم|ب/3", "unused|تجارت|-|ب/3", "unused|تجارت|-|ب/3"}));
  json b = book_row(id);
  EXPECT_EQ(b["bank_name"], "تجارت");
  EXPECT_TRUE(b["description"].is_null());  // replaced whole
  EXPECT_EQ(b["start_cheque_num"], "10");
  // The pending total goes by the bank on the cheque itself, not by its book's: the 700 stays
  // under the old name after the book has moved to the new one.
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "تجارت"}}), 0);
  EXPECT_EQ(t.ok("get_pending_cheque_total_by_bank", {{"bankName", "ملت"}}), 700);

  // Without a series the book's own is cleared and the rows keep theirs; an
  // empty series is a series.
  t.ok("update_cheque_book", {{"book", {{"id", id}, {"bank_name", "تجارت"}}}});
  EXPECT_TRUE(book_row(id)["c_series"].is_null());
  EXPECT_EQ(rows(), (std::vector<std::string>{"issued|ملت|قدیم|ب/3", "unused|تجارت|-|ب/3", "unused|تجارت|-|ب/3"}));
  t.ok("update_cheque_book", {{"book", {{"id", id}, {"bank_name", "تجارت"}, {"c_series", ""}}}});
  // The series is now empty text on all three rows, hence nothing after the last bar rather than
  // "-".
  EXPECT_EQ(rows(), (std::vector<std::string>{"issued|ملت|قدیم|", "unused|تجارت|-|", "unused|تجارت|-|"}));

  // An id of no book changes nothing.
  auto before = rows();
  // Both commands succeed on an unknown id instead of reporting an error, so only the unchanged
  // rows and book count show that nothing was touched.
  t.ok("update_cheque_book", {{"book", {{"id", id + 100}, {"bank_name", "x"}, {"c_series", "z"}}}});
  t.ok("delete_cheque_book", {{"id", id + 100}});
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheque_books"), 1);
}

TEST_F(ChequeBooksTest, DeletingAnUnusedBookTakesItsLeavesOnly) {
  // Both books start at 1, so their leaves share the numbers 1 and 2. Deletion by cheque number
  // instead of by book would take leaves from the kept one.
  auto keep = create(book("1", 2));
  auto gone = create(book("1", 3));
  t.ok("delete_cheque_book", {{"id", gone}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM cheque_books"), 1);
  EXPECT_EQ(leaves(keep).size(), 2u);
  EXPECT_EQ(leaves(gone).size(), 0u);
}

TEST_F(ChequeBooksTest, RecordsDecodeOnBothPaths) {
  // `ok` holds for both paths, but the error text is compared only for the remote one. For
  // accepted cases `remote_text` is left empty and not read.
  struct Case {
    std::string_view name;
    std::string_view command;
    json payload;                         // remote payload; the local call sends its record under the key
    std::optional<std::string_view> key;  // none: the remote path only
    bool ok;
    std::string_view remote_text;
  };
  json only_required = {{"bank_name", "ملت"}, {"start_cheque_num", "457"}, {"page_count", 25}};
  // A record may also come as an array with its fields by position. The three values that are not
  // null are the required ones; the rest may be null but must be present.
  json twelve =
      json::array({"ملت", nullptr, nullptr, nullptr, "1", nullptr, 2, nullptr, nullptr, nullptr, nullptr, nullptr});
  // Only a trailing null is dropped, and the record is still refused: by position, even an
  // optional field has to be there.
  json eleven = twelve;
  eleven.erase(eleven.end() - 1);
  json thirteen = twelve;
  thirteen.push_back(nullptr);
  // Page counts must be integers within 32 bits: 25.0 is refused although it is whole, and
  // 3000000000 because it exceeds 2147483647. The update of book 7 expects success though no step
  // here makes sure such a book exists, since an unknown id is no error.
  const Case cases[] = {
      {"input-required-only", "create_cheque_book", {{"input", only_required}}, "input", true, ""},
      {"input-as-payload", "create_cheque_book", only_required, std::nullopt, true, ""},
      {"input-array-12", "create_cheque_book", {{"input", twelve}}, "input", true, ""},
      {"input-array-11",
       "create_cheque_book",
       {{"input", eleven}},
       "input",
       false,
       "Invalid parameters: invalid length 11, expected struct ChequeBookInput with 12 elements"},
      {"input-array-13",
       "create_cheque_book",
       {{"input", thirteen}},
       "input",
       false,
       "Invalid parameters: invalid length 13, expected fewer elements in array"},
      {"page-count-missing",
       "create_cheque_book",
       {{"input", {{"bank_name", "a"}, {"start_cheque_num", "1"}}}},
       "input",
       false,
       "Invalid parameters: missing field `page_count`"},
      {"page-count-real",
       "create_cheque_book",
       {{"input", {{"bank_name", "a"}, {"start_cheque_num", "1"}, {"page_count", 25.0}}}},
       "input",
       false,
       "Invalid parameters: invalid type: floating point `25.0`, expected i32"},
      {"page-count-wide",
       "create_cheque_book",
       {{"input", {{"bank_name", "a"}, {"start_cheque_num", "1"}, {"page_count", 3000000000LL}}}},
       "input",
       false,
       "Invalid parameters: invalid value: integer `3000000000`, expected i32"},
      {"start-number",
       "create_cheque_book",
       {{"input", {{"bank_name", "a"}, {"start_cheque_num", 1001}, {"page_count", 1}}}},
       "input",
       false,
       "Invalid parameters: invalid type: integer `1001`, expected a string"},
      {"update-only-id", "update_cheque_book", {{"book", {{"id", 7}, {"bank_name", "a"}}}}, "book", true, ""},
      {"update-array-9",
       "update_cheque_book",
       {{"book", json::array({7, "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})}},
       "book",
       false,
       "Invalid parameters: invalid length 9, expected struct ChequeBookUpdate with 10 elements"},
      {"pending-no-bank", "get_pending_cheque_total_by_bank", json::object(), std::nullopt, false,
       "Invalid param (bank_name): invalid type: null, expected a string"},
      {"unused-bank-number",
       "get_unused_cheques",
       {{"bank_name", 5}},
       std::nullopt,
       false,
       "Invalid param (bank_name): invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = test::remote(t.app, std::string(c.command), c.payload);
    EXPECT_EQ(r.ok(), c.ok) << c.name << ": " << (r.ok() ? r.value().dump() : r.error());
    if (!c.ok) {
      EXPECT_EQ(r.error(), c.remote_text) << c.name;
    }
    if (c.key) {
      // The payload is const here, so looking up a key it lacks would be undefined; a case that
      // sets `key` must carry its record under that same name.
      auto l = t.call(std::string(c.command), {{*c.key, c.payload[std::string(*c.key)]}});
      EXPECT_EQ(l.ok, c.ok) << c.name << " (local): " << l.text;
    }
  }
}

}  // namespace
}  // namespace orv
