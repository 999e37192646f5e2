// Filling a record from a row by column name: the names are matched to the
// record's field keys once per statement, and each rule reads as it says.
#include <gtest/gtest.h>

#include "db/record_row.h"

namespace orv::test {
namespace {

// Plain and optional members stand side by side, so a test can tell a NULL that is refused from
// one that becomes an empty optional. The initial values matter: a field that no column names
// keeps them, and describe() shows them, so `SELECT 4 AS id` gives 4||-|-|0.0|false|0. A column
// named tags is refused, as a list cannot be read from a column.
struct Probe {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> note;
  std::optional<std::int64_t> owner;
  double amount = 0;
  bool active = false;
  std::vector<std::string> tags;
};

// Counts stored in 32 bits (an installment's number, a day count).
struct StoredCounts {
  std::int32_t number = 0;
  std::optional<std::int32_t> days;
};

}  // namespace
}  // namespace orv::test

// The macro stands at global scope, so both namespaces are closed before it and opened again
// after. Its quoted keys are what column names are compared with, and the quoted record name is
// the one failure texts cite, as in `is no field of Probe`.
ORV_RECORD(orv::test::Probe, "Probe", field("id", &orv::test::Probe::id), field("name", &orv::test::Probe::name),
           field("note", &orv::test::Probe::note), field("owner", &orv::test::Probe::owner),
           field("amount", &orv::test::Probe::amount), field("active", &orv::test::Probe::active),
           field("tags", &orv::test::Probe::tags));
ORV_RECORD(orv::test::StoredCounts, "Counted", field("number", &orv::test::StoredCounts::number),
           field("days", &orv::test::StoredCounts::days));

namespace orv::test {
namespace {

// id|name|note|owner|amount|active|tags, "-" for none.
std::string describe(const Probe& p) {
  // std::to_string has no overload for a string, so the branch is chosen at compile time. In a
  // generic lambda the branch not taken is not instantiated; a plain `if` would not compile for
  // note.
  auto opt = [](const auto& v) -> std::string {
    if (!v) return "-";
    if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, std::string>)
      return *v;
    else
      return std::to_string(*v);
  };
  // shortest_real gives 3 as 3.0, so an integer read into amount still shows as a real. For tags
  // only the number of entries is shown.
  return std::to_string(p.id) + "|" + p.name + "|" + opt(p.note) + "|" + opt(p.owner) + "|" +
         rec::shortest_real(p.amount) + "|" + (p.active ? "true" : "false") + "|" + std::to_string(p.tags.size());
}

class RecordRow : public ::testing::Test {
 protected:
  std::unique_ptr<db::Connection> c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

  // The first row of `sql` through a reader made with the given rules, or the failure text.
  std::string first(const std::string& sql, db::Reads reads = db::Reads::strict,
                    std::initializer_list<std::string_view> strict_keys = {},
                    std::initializer_list<std::string_view> own = {}) {
    // The try covers preparing, matching the names and reading, so a refusal at any of these
    // points comes back as text that a table can compare. The reader is built before step(),
    // because column names belong to the prepared statement and need no row.
    try {
      auto s = c->prepare(sql);
      db::RecordReader<Probe> rows(s, reads, strict_keys, own);
      if (!s.step()) return "no row";
      return describe(rows.read(s));
    } catch (const Failure& e) {
      return e.what();
    }
  }
};

TEST_F(RecordRow, ReadsEachColumnIntoTheFieldOfItsName) {
  // The initializer_list members only refer to arrays. Initialising them in place inside `cases`
  // keeps those arrays alive as long as `cases`; a Case copied out to live longer would be left
  // pointing at nothing.
  struct Case {
    std::string_view name;
    std::string_view sql;
    db::Reads reads;
    std::initializer_list<std::string_view> strict_keys;
    std::initializer_list<std::string_view> own;
    std::string_view want;
  };
  // The index in a failure text counts columns from 0 in the query's order: name is the second
  // column in strict-null-refused, hence index 1. In the lenient case NULL becomes 0 for id and an
  // empty text for name, '12' becomes 12.0, 5 becomes the text 5, and 2 counts as true.
  const Case cases[] = {
      {"by-name-any-order",
       "SELECT 'x' AS name, 2.5 AS amount, 7 AS id, 1 AS active, 'n' AS note, 3 AS owner",
       db::Reads::strict,
       {},
       {},
       "7|x|n|3|2.5|true|0"},
      {"unnamed-fields-keep-defaults", "SELECT 4 AS id", db::Reads::strict, {}, {}, "4||-|-|0.0|false|0"},
      {"nulls-of-optionals",
       "SELECT 1 AS id, NULL AS note, NULL AS owner",
       db::Reads::strict,
       {},
       {},
       "1||-|-|0.0|false|0"},
      {"integer-reads-as-real", "SELECT 3 AS amount", db::Reads::strict, {}, {}, "0||-|-|3.0|false|0"},
      {"strict-null-refused",
       "SELECT 1 AS id, NULL AS name",
       db::Reads::strict,
       {},
       {},
       "Invalid column type Null at index: 1, name: name"},
      {"strict-real-for-integer-refused",
       "SELECT 1.5 AS id",
       db::Reads::strict,
       {},
       {},
       "Invalid column type Real at index: 0, name: id"},
      {"strict-number-for-text-refused",
       "SELECT 5 AS note",
       db::Reads::strict,
       {},
       {},
       "Invalid column type Integer at index: 0, name: note"},
      {"lenient-converts-as-sqlite",
       "SELECT NULL AS id, NULL AS name, '12' AS amount, 5 AS note, 2 AS active",
       db::Reads::lenient,
       {},
       {},
       "0||5|-|12.0|true|0"},
      {"lenient-with-a-strict-key",
       "SELECT NULL AS id, NULL AS name",
       db::Reads::lenient,
       {"name"},
       {},
       "Invalid column type Null at index: 1, name: name"},
      {"own-columns-skipped",
       "SELECT 9 AS id, 'by hand' AS quantity",
       db::Reads::strict,
       {},
       {"quantity"},
       "9||-|-|0.0|false|0"},
      {"unknown-column-refused",
       "SELECT 1 AS id, 2 AS size",
       db::Reads::strict,
       {},
       {},
       "column `size` of the query is no field of Probe"},
      {"unnamed-expression-refused",
       "SELECT 1 + 1",
       db::Reads::strict,
       {},
       {},
       "column `1 + 1` of the query is no field of Probe"},
      {"list-field-refused",
       "SELECT '[]' AS tags",
       db::Reads::strict,
       {},
       {},
       "field `tags` of Probe cannot be read from a column"},
  };
  for (const auto& k : cases) EXPECT_EQ(first(std::string(k.sql), k.reads, k.strict_keys, k.own), k.want) << k.name;
}

TEST_F(RecordRow, MatchesTheNamesOnceForEveryRowOfTheStatement) {
  c->exec("CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, NULL);");
  auto s = c->prepare("SELECT name, id FROM t ORDER BY id");
  // One reader serves all three rows. The query selects name before id, the reverse of the
  // record's fields, so filling by position would put the values in the wrong members.
  db::RecordReader<Probe> rows(s);
  std::vector<std::string> seen;
  // Kept outside the try, like `seen`, so that after the failure the test can check both the rows
  // read before it and its text. ORDER BY id puts the row with the NULL name last, so two good
  // rows come first.
  std::string failure;
  try {
    while (s.step()) {
      auto p = rows.read(s);
      seen.push_back(std::to_string(p.id) + p.name);
    }
  } catch (const Failure& e) {
    failure = e.what();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1a", "2b"}));
  EXPECT_EQ(failure, "Invalid column type Null at index: 0, name: name");
}

// A 32-bit field takes a stored integer of its range; strictly, a wider one
// is refused rather than cut, and leniently it is taken as SQLite converts it.
TEST_F(RecordRow, ReadsThirtyTwoBitFieldsWithinTheirRange) {
  struct Case {
    std::string_view name;
    std::string_view sql;
    db::Reads reads;
    std::string_view want;
  };
  // 2147483647 is the largest 32-bit value and is taken; 2147483648 is one more and is refused,
  // with a text that gives the value instead of the column's name. Leniently, NULL becomes 0 in
  // the plain field and the text '7' becomes 7 in the optional one.
  const Case cases[] = {
      {"in-range", "SELECT 12 AS number, 2147483647 AS days", db::Reads::strict, "12|2147483647"},
      {"null-optional", "SELECT -3 AS number, NULL AS days", db::Reads::strict, "-3|-"},
      {"strict-too-wide", "SELECT 2147483648 AS number", db::Reads::strict,
       "Integral value out of range at index: 0, value: 2147483648"},
      {"strict-text-refused", "SELECT 'x' AS days", db::Reads::strict,
       "Invalid column type Text at index: 0, name: days"},
      {"lenient-null", "SELECT NULL AS number, '7' AS days", db::Reads::lenient, "0|7"},
  };
  for (const auto& k : cases) {
    std::string got;
    try {
      auto s = c->prepare(k.sql);
      db::RecordReader<StoredCounts> rows(s, k.reads);
      // A failed ASSERT returns from the whole test, so the cases after it would not run. A
      // refused value does not come this way: it throws from read() and is compared as text below.
      ASSERT_TRUE(s.step()) << k.name;
      auto r = rows.read(s);
      got = std::to_string(r.number) + "|" + (r.days ? std::to_string(*r.days) : "-");
    } catch (const Failure& e) {
      got = e.what();
    }
    EXPECT_EQ(got, k.want) << k.name;
  }
}

// A column read beside the reader is found by its name wherever the query
// puts it, and a query that lost it fails with that name.
TEST_F(RecordRow, FindsAnOwnColumnByItsName) {
  auto s = c->prepare("SELECT 3 AS id, 'w' AS word, 'x' AS name");
  // Without "word" in the list of own columns the reader would refuse the query, since Probe has
  // no such field. column_named works on the statement itself, counts from 0 and needs no step()
  // first.
  db::RecordReader<Probe> rows(s, db::Reads::strict, {}, {"word"});
  EXPECT_EQ(db::column_named(s, "word"), 1);
  EXPECT_EQ(db::column_named(s, "name"), 2);
  try {
    db::column_named(s, "kind");
    // Reached only when the lookup above returns instead of throwing; without it a lookup that
    // stopped failing would pass unnoticed.
    ADD_FAILURE() << "a missing column was found";
  } catch (const Failure& e) {
    EXPECT_STREQ(e.what(), "the query has no column `kind`");
  }
}

}  // namespace
}  // namespace orv::test
