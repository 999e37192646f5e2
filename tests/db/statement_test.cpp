// The statement wrapper answers what the bodies ask of a row besides its
// values: the kind of value a column holds, the column's name, a reset that
// runs the statement again with its bound values, a pointer handed to our
// own SQL function, and what the connection counts of changes and of its
// last failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"

namespace orv::test {
namespace {

class Statement : public ::testing::Test {
 protected:
  std::unique_ptr<db::Connection> c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
};

TEST_F(Statement, NamesTheKindAndTheNameOfEachColumn) {
  auto s = c->prepare("SELECT 1 AS i, 2.5 AS r, 'x' AS t, x'00' AS b, NULL AS n, 1 + 1");
  ASSERT_TRUE(s.step());
  const int want[] = {SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL, SQLITE_INTEGER};
  constexpr std::string_view names[] = {"i", "r", "t", "b", "n", "1 + 1"};
  ASSERT_EQ(s.column_count(), 6);
  for (int col = 0; col < 6; ++col) {
    EXPECT_EQ(s.type(col), want[col]) << col;
    EXPECT_EQ(s.column_name(col), names[col]) << col;
  }
}

TEST_F(Statement, ResetRunsAgainWithTheBoundValues) {
  c->exec("CREATE TABLE t (v INTEGER)");
  auto ins = c->prepare("INSERT INTO t (v) VALUES (?1)");
  ins.bind(1, 7);
  ins.run();
  ins.reset();
  ins.run();  // the same bound 7
  ins.reset();
  ins.bind(1, 8);
  ins.run();
  auto s = c->prepare("SELECT v FROM t ORDER BY rowid");
  std::vector<std::int64_t> seen;
  while (s.step()) seen.push_back(s.i64(0));
  EXPECT_EQ(seen, (std::vector<std::int64_t>{7, 7, 8}));

  // A reading statement reset mid-way starts from its first row again.
  auto r = c->prepare("SELECT v FROM t ORDER BY rowid");
  ASSERT_TRUE(r.step());
  ASSERT_TRUE(r.step());
  EXPECT_EQ(r.i64(0), 7);
  r.reset();
  ASSERT_TRUE(r.step());
  EXPECT_EQ(r.i64(0), 7);
  ASSERT_TRUE(r.step());
  ASSERT_TRUE(r.step());
  EXPECT_EQ(r.i64(0), 8);
}

// A pointer bound to a statement reaches the SQL function that asks for its
// type. A value can be bound again only once the statement is reset; a bind
// while it is still on its rows is refused rather than left undone, so a
// pointer cannot outlive what it points at by a silently ignored unbind.
constexpr char kProbeType[] = "orv_statement_probe";
void probe_pointer(sqlite3_context* ctx, int, sqlite3_value** v) {
  const auto* n = static_cast<const std::int64_t*>(sqlite3_value_pointer(v[0], kProbeType));
  sqlite3_result_int64(ctx, n ? *n : -1);
}

TEST_F(Statement, BindsAPointerForOurOwnFunctionAndLetsItGoOnlyAfterAReset) {
  ASSERT_EQ(sqlite3_create_function_v2(c->raw(), "orv_probe", 1, SQLITE_UTF8, nullptr, probe_pointer, nullptr, nullptr,
                                       nullptr),
            SQLITE_OK);
  std::int64_t n = 42;
  auto s = c->prepare("SELECT orv_probe(?1)");
  s.bind_pointer(1, &n, kProbeType);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.i64(0), 42);
  EXPECT_FALSE(s.step());
  EXPECT_THROW(s.bind(1, std::nullopt), Failure);
  s.reset();
  s.bind(1, std::nullopt);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.i64(0), -1);
}

// A piece of work tells whether it changed anything before it failed by the
// running count, and what kind of failure it was by the extended code's low
// byte, though the connection answers plain codes.
TEST_F(Statement, CountsEveryChangeAndNamesTheLastFailure) {
  c->exec("CREATE TABLE t (v INTEGER UNIQUE)");
  const std::int64_t start = c->total_changes();
  c->exec("INSERT INTO t VALUES (1), (2), (3)");
  EXPECT_EQ(c->changes(), 3);
  c->run("UPDATE t SET v = v + 10 WHERE v > 1");
  EXPECT_EQ(c->total_changes() - start, 5);

  const std::int64_t before = c->total_changes();
  EXPECT_THROW(c->run("INSERT INTO t VALUES (1)"), Failure);
  EXPECT_EQ(c->extended_errcode() & 0xff, SQLITE_CONSTRAINT);
  EXPECT_EQ(c->extended_errcode(), SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(c->total_changes(), before);
}

}  // namespace
}  // namespace orv::test
