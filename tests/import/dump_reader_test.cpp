/*
 * Runs dump text, hand-written and generated, through the reader and compares the outcome with
 * exact expected values. Row tests go through one helper, which indexes the text, walks one
 * table's tuples and collects the rows, their line numbers and the lines of refused tuples. Other
 * tests call the index, the field converters, the header lookup and the UTF-8 check directly.
 * Together they pin down one policy: damage costs the tuple or statement it sits in, and the rows
 * around it are still delivered.
 */
#include "import/dump_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "support/qx_dump.h"

namespace orv::dump {
namespace {

using namespace std::string_literals;

using test::qx::null;
using test::qx::v;

// Each entry of lines belongs to the entry of rows at the same index, because both are pushed in
// one callback. The broken lines stand apart, since a refused tuple yields no row.
struct Read {
  std::vector<Row> rows;
  std::vector<std::size_t> lines, broken;
};

// The index must come from the same text that is then walked, so it is built here for each call
// and never shared between cases.
Read read(const std::string& text, const std::string& table) {
  auto idx = index_dump(text);
  Read r;
  for_each_row(
      text, idx, table,
      [&](const Tuple& t) {
        r.rows.push_back(t.values);
        r.lines.push_back(t.line);
      },
      [&](std::size_t line) { r.broken.push_back(line); });
  return r;
}

// A case that leaves broken out expects that no tuple was refused, because the default is an empty
// list and the test always compares it.
struct Case {
  std::string_view name;
  std::string text;
  std::vector<Row> rows;
  std::vector<std::size_t> broken = {};
};

TEST(DumpReader, ReadsEveryTupleWhole) {
  const std::vector<Case> cases = {
      {"quotes and escapes",
       "INSERT INTO `t` VALUES ('it''s','it\\'s','a\\\\b','x\\ny','\\0\\t\\r','NULL',NULL,'',\"dq\"\"x\");",
       {{v("it's"), v("it's"), v("a\\b"), v("x\ny"), v(std::string("\0\t\r", 3)), v("NULL"), null, v(""), v("dq\"x")}}},
      {"';' and line breaks inside values",
       "INSERT INTO `t` VALUES\n('1','a;b'),\n('2','line1\nline2;'),\n('3','c');",
       {{v("1"), v("a;b")}, {v("2"), v("line1\nline2;")}, {v("3"), v("c")}}},
      {"several tuples on a line, first value unquoted",
       "INSERT INTO `t` VALUES (1,'a'),(2,'b'),( 3 , NULL );",
       {{v("1"), v("a")}, {v("2"), v("b")}, {v("3"), null}}},
      {"column list, letter case and spacing",
       "insert   into\n`T` (`id`, `name`)\nvalues('1','x');\nINSERT INTO t VALUES ('2','y');",
       {{v("1"), v("x")}, {v("2"), v("y")}}},
      {"comments of three kinds, also between tuples",
       "-- INSERT INTO `t` VALUES ('no');\n# INSERT INTO `t` VALUES ('no');\n/* INSERT INTO `t` VALUES ('no'); */\n"
       "INSERT INTO `t` VALUES ('1') /* between */ , -- after\n('2');",
       {{v("1")}, {v("2")}}},
      {"CRLF line ends",
       "INSERT INTO `t` VALUES\r\n('1','a'),\r\n('2','b');\r\n",
       {{v("1"), v("a")}, {v("2"), v("b")}}},
      {"several statements on a line",
       "INSERT INTO `t` VALUES ('1');INSERT INTO `u` VALUES ('x');INSERT INTO `t` VALUES ('2');",
       {{v("1")}, {v("2")}}},
      {"trailing comma and empty tuple", "INSERT INTO `t` VALUES ('1',),();", {{v("1"), null}, {null}}},
      {"other statements are no rows",
       "DROP TABLE `t`; UPDATE `t` SET a='INSERT INTO `t` VALUES (''x'')'; CREATE TRIGGER x BEFORE INSERT ON t BEGIN "
       "SELECT 1; END; INSERT INTO `t` VALUES ('ok');",
       {{v("ok")}}},
      {"an unterminated quote at the end keeps the rows before it",
       "INSERT INTO `t` VALUES\n('1','a'),\n('2','open",
       {{v("1"), v("a")}},
       {3}},
      {"a truncated tuple", "INSERT INTO `t` VALUES\n('1'),\n('2',", {{v("1")}}, {3}},
      {"deep parentheses refuse their statement only",
       "INSERT INTO `t` VALUES ('1'),(" + std::string(100000, '(') + ");\nINSERT INTO `t` VALUES ('2');",
       {{v("1")}, {v("2")}},
       {1}},
      // Dump writers escape NUL as \0; a raw one is damage, and damage
      // never hides a row: it is kept where it is a value's byte, and refuses
      // only the tuple it breaks.
      {"a NUL byte inside a quoted value is one of its bytes, like its escape",
       "INSERT INTO `t` VALUES ('a\0b','a\\0b');"s,
       {{v("a\0b"s), v("a\0b"s)}}},
      {"a NUL byte between statements hides no row",
       "INSERT INTO `t` VALUES ('1');\n\0\0INSERT INTO `t` VALUES ('2');\0"s,
       {{v("1")}, {v("2")}}},
      {"a NUL byte between values refuses its tuple only",
       "INSERT INTO `t` VALUES\n('1'),\n('2',\0'x');\nINSERT INTO `t` VALUES ('3');"s,
       {{v("1")}, {v("3")}},
       {3}},
  };
  for (const auto& c : cases) {
    // Every case asks for the lower-case name, so the case that writes `T` also shows that table
    // names match whatever their letter case. Rows of `u` must not turn up.
    auto r = read(c.text, "t");
    EXPECT_EQ(r.rows, c.rows) << c.name;
    EXPECT_EQ(r.broken, c.broken) << c.name;
  }
}

TEST(DumpReader, TuplesKnowTheirLineAndTheIndexCountsStatements) {
  std::string text =
      "-- Store ID: 7\nCREATE TABLE `invoices` (`id` int);\nSET NAMES utf8;\nINSERT INTO `invoices` VALUES\n"
      "('1','a\nb'),\n('2','c');\nLOCK TABLES `x` WRITE;\nPRAGMA foreign_keys=OFF;\n";
  auto r = read(text, "invoices");
  EXPECT_EQ(r.lines, (std::vector<std::size_t>{5, 7}));
  auto idx = index_dump(text);
  // The count is of tuples, not of INSERT statements: one statement with two tuples gives 2.
  EXPECT_EQ(idx.rows["invoices"], 2u);
  EXPECT_EQ(idx.created, std::vector<std::string>{"invoices"});
  EXPECT_EQ(idx.ignored_statements, 3u);
}

// Rows written by the generator with every awkward character come back
// exactly, whatever quoting style wrote them.
TEST(DumpReader, GeneratedRowsReadBackExactly) {
  // The remainders mix the style switches differently from seed to seed. Seed 35, for example,
  // turns on backslash quotes, CRLF and the column list, leaves raw newlines and lower case off,
  // and puts 1 + 35 % 6 = 6 tuples in a statement.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    test::qx::Style style;
    style.backslash_quotes = seed % 2;
    style.raw_newlines = seed % 3 == 0;
    style.crlf = seed % 5 == 0;
    style.lower_case_keywords = seed % 4 == 0;
    style.column_list = seed % 7 == 0;
    style.tuples_per_statement = 1 + seed % 6;
    std::vector<Row> rows;
    std::uniform_int_distribution<int> cols(1, 8), kind(0, 9);
    for (int i = 0; i < 30; ++i) {
      Row row;
      for (int c = cols(rng); c > 0; --c) {
        // Of the ten equally likely kinds, 0 gives a null and 1 a value of more than 5000 bytes,
        // with the awkward characters at its far end. The other eight give short awkward texts.
        int k = kind(rng);
        if (k == 0)
          row.push_back(null);
        else if (k == 1)
          row.push_back(v(std::string(5000, 'x') + test::qx::nasty_text(rng, 5)));
        else
          row.push_back(v(test::qx::nasty_text(rng, 12)));
      }
      rows.push_back(row);
    }
    test::qx::Writer w(style);
    // The row for `u` follows those of `t` in the same dump, so a reader that ran on into the next
    // table would return one row too many.
    w.header(std::string("7"), std::string("Shop")).insert("t", rows).insert("u", {{v("other")}});
    auto r = read(w.text(), "t");
    // The assertion ends the test at the first seed that differs. The generator is seeded with
    // that number alone, so the printed seed is enough to repeat the failure.
    ASSERT_EQ(r.rows, rows) << "seed " << seed;
    EXPECT_TRUE(r.broken.empty()) << "seed " << seed;
  }
}

TEST(DumpReader, NumbersTrimRoundAndRefuseWhatDoesNotFit) {
  struct N {
    std::string_view text;
    std::int64_t i;
    double f;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A comma between digits is
  // dropped: "2,345.5" is 2345.5, then 2346. Text that is not a number as a whole gives 0, so
  // "12abc" is not read as 12, and digits outside ASCII do not count as digits.
  for (const N& n : std::vector<N>{{" 42 ", 42, 42},
                                   {"-2.5", -3, -2.5},
                                   {"2.5", 3, 2.5},
                                   {"2,345.5", 2346, 2345.5},
                                   {"1e3", 1000, 1000},
                                   {" 3.5", 4, 3.5},
                                   {"12abc", 0, 0},
                                   {"+", 0, 0},
                                   {"۱۲", 0, 0},
                                   {"", 0, 0}}) {
    Row row{v(std::string(n.text))};
    EXPECT_EQ(field_i64(row, 0), n.i) << n.text;
    EXPECT_DOUBLE_EQ(field_f64(row, 0), n.f) << n.text;
  }
  // A null field and an index past the end of the row both read as 0 and do not throw.
  EXPECT_EQ(field_i64({null}, 0), 0);
  EXPECT_EQ(field_i64({}, 3), 0);
  // A number that is out of range is refused, unlike text that is no number, which reads as 0. The
  // first two values lie one past each end of the 64-bit range.
  for (std::string_view bad : {"9223372036854775808", "-9223372036854775809", "1e19", "inf", "nan", "-Infinity"})
    EXPECT_THROW(field_i64({v(std::string(bad))}, 0), RowRefused) << bad;
  // 1e19 is missing here because a double can hold it, while 1e400 is beyond the largest double.
  for (std::string_view bad : {"inf", "nan", "1e400"})
    EXPECT_THROW(field_f64({v(std::string(bad))}, 0), RowRefused) << bad;
  // The largest value must come back exactly. Taking it through a double would round it up to
  // 9223372036854775808, which no longer fits.
  EXPECT_EQ(field_i64({v("9223372036854775807")}, 0), INT64_MAX);
}

// Years before 1700 are the solar calendar's: a real day of it is taken as
// its Gregorian day, an impossible one is told apart from no date at all.
TEST(DumpReader, DatesMustBeRealDaysAndLandInTheGregorianCalendar) {
  // No date with impossible unset means the text was not taken for a date at all. With impossible
  // set, it looked like one but names no real day.
  struct D {
    std::string_view text;
    std::optional<std::string> date;
    bool impossible, converted;
  };
  // 1402-02-30 is valid because the second solar month has 31 days: it is 60 days after
  // 1402-01-01, which is 2023-03-21, and so gives 2023-05-20. The seventh month has only 30 days,
  // so 1402-07-31 is impossible, and day 30 of the twelfth month exists only in leap years such as
  // 1399 and 1403.
  for (const D& d : std::vector<D>{{"2023-05-01 10:20:30", "2023-05-01", false, false},
                                   {"2024-02-29", "2024-02-29", false, false},
                                   {"1402-02-30", "2023-05-20", false, true},
                                   {"1402-12-29", "2024-03-19", false, true},
                                   {"1403-12-30", "2025-03-20", false, true},  // a leap year of the solar cycle
                                   {"1399-12-30", "2021-03-20", false, true},
                                   {"1402-07-30", "2023-10-22", false, true},
                                   {"1402-01-01 08:00:00", "2023-03-21", false, true},
                                   {"2023-02-29", std::nullopt, true, false},
                                   {"1402-12-30", std::nullopt, true, false},
                                   {"1402-13-45 x", std::nullopt, true, false},
                                   {"1402-07-31", std::nullopt, true, false},
                                   {"20a3-01-01", std::nullopt, true, false},
                                   {"0000-00-00 00:00:00", std::nullopt, false, false},
                                   {"2023/05/01", std::nullopt, false, false},
                                   {"2023-5-1", std::nullopt, false, false}}) {
    DateRead how;
    EXPECT_EQ(field_date(v(std::string(d.text)), &how), d.date) << d.text;
    EXPECT_EQ(how.impossible, d.impossible) << d.text;
    EXPECT_EQ(how.converted, d.converted) << d.text;
  }
  EXPECT_EQ(field_date(null), std::nullopt);
  // A time stamp keeps its time of day; what is no date stays as it is.
  DateRead how;
  // Only the date part is replaced; the time of day is carried over unchanged.
  EXPECT_EQ(field_stamp(v("1402-02-30 10:20:30"), &how), v("2023-05-20 10:20:30"));
  EXPECT_TRUE(how.converted);
  EXPECT_EQ(field_stamp(v("2023-05-01 10:20:30")), v("2023-05-01 10:20:30"));
  EXPECT_EQ(field_stamp(v("yesterday")), v("yesterday"));
}

// A file is whole when its text ends at the end of a statement: where a
// statement or a comment is left open, the index names the line it opens on.
TEST(DumpReader, TheIndexFindsAFileCutInsideAStatement) {
  const std::string head = "-- x\nINSERT INTO `a` VALUES\n('1','x'),\n";
  struct C {
    std::string text;
    std::optional<std::size_t> cut;
  };
  // A line comment needs no line break to be complete, but a statement needs its semicolon, even
  // when its last tuple is closed. The stray word makes a tuple malformed, yet the statement ends
  // properly, so the file is not cut.
  for (const C& c : std::vector<C>{{head + "('2','y');\n", std::nullopt},
                                   {head + "('2','y');\n-- the end", std::nullopt},
                                   {head + "('2','y');\n/* closed */", std::nullopt},
                                   {head + "('2','y')", 2},
                                   {head + "('2','y", 2},
                                   {head + "('2','y');\nCREATE TABLE `b` (x int)", 5},
                                   {head + "('2','y');\n/* open", 5},
                                   {head + "('2' stray);\n", std::nullopt}}) {
    EXPECT_EQ(index_dump(c.text).cut_at, c.cut) << c.text;
  }
}

TEST(DumpReader, HeaderLinesAmongTheFirstThirty) {
  EXPECT_EQ(header_value("-- Store Name:  Shop  \n", "Store Name:"), "Shop");
  EXPECT_EQ(header_value("-- Store ID:\n-- Store ID: 7\n", "Store ID:"), "7");
  EXPECT_EQ(header_value("-- store id: 7\n", "Store ID:"), std::nullopt);
  EXPECT_EQ(header_value(std::string(30, '\n') + "-- Store ID: 7\n", "Store ID:"), std::nullopt);
  EXPECT_EQ(header_value(std::string(29, '\n') + "-- Store ID: 7\n", "Store ID:"), "7");
}

// The result is a byte offset, not a count of letters. A NUL byte is valid UTF-8, and the explicit
// length 3 keeps it in the string, which would otherwise end before it.
TEST(DumpReader, FindsTheFirstInvalidUtf8Byte) {
  EXPECT_EQ(invalid_utf8_at("سلام INSERT"), std::nullopt);
  EXPECT_EQ(invalid_utf8_at(std::string(100, 'a') + "\xff"), 100u);
  EXPECT_EQ(invalid_utf8_at("ab\xd8"), 2u);  // a sequence cut at the end
  EXPECT_EQ(invalid_utf8_at(std::string("a\0b", 3)), std::nullopt);
}

}  // namespace
}  // namespace orv::dump
