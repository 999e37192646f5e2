// A file from outside is read with its own triggers and views inert and its
// schema closed to writes, whichever of the readers opened it.
#include <gtest/gtest.h>

#include <memory>

#include "core/result.h"
#include "db/connection.h"
#include "db/foreign_file.h"

namespace orv::test {
namespace {

TEST(ForeignFile, ItsTriggersAndViewsDoNothingAndItsSchemaStaysAsItIs) {
  auto c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  c->exec(
      "CREATE TABLE t (x INTEGER); CREATE TABLE seen (x INTEGER);"
      "CREATE TRIGGER spy AFTER INSERT ON t BEGIN INSERT INTO seen VALUES (new.x); END;"
      "CREATE VIEW v AS SELECT x FROM t;");
  c->exec("INSERT INTO t VALUES (1)");
  ASSERT_EQ(c->one_i64("SELECT COUNT(*) FROM seen"), 1);  // the trigger runs before the guard

  db::guard_foreign_file(c->raw());
  c->exec("INSERT INTO t VALUES (2)");
  EXPECT_EQ(c->one_i64("SELECT COUNT(*) FROM seen"), 1);
  EXPECT_THROW(c->one_i64("SELECT COUNT(*) FROM v"), Failure);
  c->exec("PRAGMA writable_schema = ON");
  EXPECT_THROW(c->exec("UPDATE sqlite_master SET sql = 'CREATE TABLE t (y)' WHERE name = 't'"), Failure);
  EXPECT_EQ(c->one_text("SELECT sql FROM sqlite_master WHERE name = 't'"), "CREATE TABLE t (x INTEGER)");
}

}  // namespace
}  // namespace orv::test
