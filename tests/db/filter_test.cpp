// The clause-and-value builder of filtered SQL: the text it writes, and the
// rows its bound values select (a value is never SQL).
#include <gtest/gtest.h>

#include "db/filter.h"

namespace orv::test {
namespace {

// Runs statements written by db::Filter against a small in-memory table and checks both the SQL
// text and the rows it touches. Each case pairs a filter with its exact text and the ids it must
// select, so a misnumbered placeholder and a wrongly bound value show up separately. SetUp fills a
// new database for each test, so the update in one is not seen by the other.
class DbFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The doubled quote in row 4 stores a single one, so its name is x' OR 1=1 --. Rows 1 and 3
    // share a name, so one value can select two rows.
    c->exec(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount REAL, active INTEGER);"
        "INSERT INTO t VALUES (1, 'a', 1.5, 1), (2, 'b', 2.5, 0), (3, 'a', 3.5, 1), (4, 'x'' OR 1=1 --', 0, 1);");
  }
  std::vector<std::int64_t> ids(const db::Filter& q) {
    auto s = q.prepare(*c, " ORDER BY id");
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.i64(0));
    return out;
  }

  std::unique_ptr<db::Connection> c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
};

TEST_F(DbFilter, WritesOneNumberedClausePerCondition) {
  struct Case {
    std::string_view name;
    db::Filter q;
    std::string_view sql;
    std::vector<std::int64_t> ids;
  };
  // Pasted into the statement, this quote would end the literal and OR 1=1 would select each row.
  // Bound as a value it equals no name, so its case expects none.
  const std::string injected = "a' OR 1=1 --";
  // A fixed condition takes no number: after active = 1 the first bound value is still ?1.
  Case cases[] = {
      {"none", db::Filter("SELECT id FROM t"), "SELECT id FROM t ORDER BY id", {1, 2, 3, 4}},
      {"one",
       db::Filter("SELECT id FROM t").equal("name", "a"),
       "SELECT id FROM t WHERE name = ?1 ORDER BY id",
       {1, 3}},
      {"two",
       db::Filter("SELECT id FROM t").equal("name", std::string("a")).equal("active", 1),
       "SELECT id FROM t WHERE name = ?1 AND active = ?2 ORDER BY id",
       {1, 3}},
      {"fixed-then-bound",
       db::Filter("SELECT id FROM t").where("active = 1").compare("amount", db::Op::ge, 1.5),
       "SELECT id FROM t WHERE active = 1 AND amount >= ?1 ORDER BY id",
       {1, 3}},
      {"each-operator",
       db::Filter("SELECT id FROM t")
           .compare("id", db::Op::ne, 3)
           .compare("id", db::Op::gt, 0)
           .compare("id", db::Op::lt, 4)
           .compare("id", db::Op::le, 9),
       "SELECT id FROM t WHERE id <> ?1 AND id > ?2 AND id < ?3 AND id <= ?4 ORDER BY id",
       {1, 2}},
      {"bool-binds-as-integer",
       db::Filter("SELECT id FROM t").equal("active", false),
       "SELECT id FROM t WHERE active = ?1 ORDER BY id",
       {2}},
      {"quote-in-value-stays-a-value",
       db::Filter("SELECT id FROM t").equal("name", injected),
       "SELECT id FROM t WHERE name = ?1 ORDER BY id",
       {}},
      {"value-matched-byte-for-byte",
       db::Filter("SELECT id FROM t").equal("name", "x' OR 1=1 --"),
       "SELECT id FROM t WHERE name = ?1 ORDER BY id",
       {4}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.q.sql(" ORDER BY id"), k.sql) << k.name;
    EXPECT_EQ(ids(k.q), k.ids) << k.name;
  }
}

TEST_F(DbFilter, RunsAnUpdateWithItsConditions) {
  // Rows 1, 3 and 4 are active; leaving out 3 changes two rows and keeps 3 as the only active one.
  db::Filter q("UPDATE t SET active = 0");
  q.where("active <> 0").compare("id", db::Op::ne, 3);
  EXPECT_EQ(q.run(*c), 2);
  EXPECT_EQ(c->one_text("SELECT group_concat(id) FROM t WHERE active = 1"), "3");
}

}  // namespace
}  // namespace orv::test
