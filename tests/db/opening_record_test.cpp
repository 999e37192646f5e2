// What the opening skips on a file it already prepared, and what brings the
// full preparation back: a file whose record is missing or from another
// preparation, whose schema lost a column, index or trigger, or whose seeded
// rows were removed; and the marks that settle payments and tags in between.
#include <gtest/gtest.h>

#include "db/db_support.h"
#include "db/schema.h"
#include "db/upgrades.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {

// A value cleared by hand, which the back-fills put right on either way.
constexpr std::string_view kClearPaymentType = "UPDATE documents SET payment_type = NULL WHERE id = 1";
constexpr std::string_view kPaymentType = "SELECT COALESCE(payment_type, 'NULL') FROM documents WHERE id = 1";
// Only the full preparation writes the record again (as a new row): moved
// aside beforehand, the record's row tells which way the opening went.
constexpr std::string_view kMoveRecord = "UPDATE opening_record SET rowid = 100";
constexpr std::string_view kRecordRow = "SELECT rowid FROM opening_record WHERE key = 'prepared'";

struct Case {
  std::string_view name;
  std::string_view change;  // run on a prepared file, after kClearPaymentType
  std::string_view check;   // one value read after the next opening
  std::string_view want;
  bool full;  // the next opening prepared the file in full
};

TEST(DbOpeningRecord, APreparedFileSkipsThePreparationUnlessItsRecordOrShapeChanged) {
  const Case cases[] = {
      {"prepared-1 nothing changed", "SELECT 1", "SELECT 'x'", "x", false},
      {"record-1 removed", "DELETE FROM opening_record", "SELECT 'x'", "x", true},
      {"record-2 of another preparation", "UPDATE opening_record SET value = 'other ' || value", "SELECT 'x'", "x",
       true},
      // A file an earlier version prepared: its record names that version's
      // preparation, and it lacks the indexes added since.
      {"record-3 of an earlier version without the later indexes",
       "DROP INDEX idx_stock_movements_date; DROP INDEX idx_document_payments_date;"
       " DROP INDEX idx_contact_manual_payments_date; DROP INDEX idx_contacts_name;"
       " UPDATE opening_record SET value = 'earlier ' || value",
       "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('idx_stock_movements_date', "
       "'idx_document_payments_date', 'idx_contact_manual_payments_date', 'idx_contacts_name')",
       "4", true},
      {"shape-1 column dropped", "ALTER TABLE products DROP COLUMN note",
       "SELECT COUNT(*) FROM pragma_table_info('products') WHERE name = 'note'", "1", true},
      {"shape-2 index dropped", "DROP INDEX idx_cost_layers_open",
       "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_cost_layers_open'", "1", true},
      {"shape-3 trigger dropped", "DROP TRIGGER payment_totals_payment_insert",
       "SELECT COUNT(*) FROM sqlite_master WHERE name = 'payment_totals_payment_insert'", "1", true},
      {"rows-1 seeded setting deleted", "DELETE FROM settings WHERE key = 'theme'",
       "SELECT value FROM settings WHERE key = 'theme'", "light", true},
      {"rows-2 grant deleted", "DELETE FROM role_permissions WHERE role_id = 6",
       "SELECT COUNT(*) FROM role_permissions WHERE role_id = 6", "4", true},
      {"rows-3 setting re-keyed", "UPDATE settings SET key = 'theme2' WHERE key = 'theme'",
       "SELECT value FROM settings WHERE key = 'theme'", "light", true},
      // A user's own value in a seeded row is no reason to prepare again.
      {"rows-4 setting value changed", "UPDATE settings SET value = 'dark' WHERE key = 'theme'",
       "SELECT value FROM settings WHERE key = 'theme'", "dark", false},
      // Statistics another tool left would steer the planner away from the
      // plans the listings are written for: they go, and the schema changed.
      {"stats-1 analyzed by another tool", "ANALYZE",
       "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'sqlite_stat%'", "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir.path() / "orvandimax.db";
    {
      auto conn = open_ok(file);
      ASSERT_TRUE(conn);
      conn->exec("INSERT INTO contacts (id, name) VALUES (1, 'a')");
      conn->exec("INSERT INTO documents (id, contact_id, date) VALUES (1, 1, '2024-01-01')");
    }
    {
      auto conn = open_ok(file);  // prepared, with its record
      ASSERT_TRUE(conn);
      EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM opening_record WHERE key = 'prepared'"), 1);
      conn->exec(kMoveRecord);
      conn->exec(kClearPaymentType);
      conn->exec(c.change);
    }
    auto conn = open_ok(file);
    ASSERT_TRUE(conn);
    EXPECT_EQ(*conn->one_text(c.check), c.want);
    EXPECT_EQ(*conn->one_text(kPaymentType), "cash");
    EXPECT_EQ(conn->one_i64(kRecordRow).value_or(0) != 100, c.full);
    // Whichever way it opened, the file holds a valid record again.
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM opening_record WHERE key = 'prepared'"), 1);
  }
}

// Writes that the opening must still follow on a prepared file are marked by
// triggers, whoever makes them; the marks are cleared once dealt with.
TEST(DbOpeningRecord, MarkedPaymentsAndTagsAreSettledOnAPreparedFile) {
  TempDir dir;
  auto file = dir.path() / "orvandimax.db";
  { auto conn = open_ok(file); }
  {
    auto conn = open_ok(file);
    ASSERT_TRUE(conn);
    conn->exec("INSERT INTO contacts (id, name, tags) VALUES (1, 'a', '[\"x\", \"y\"]')");
    conn->exec(
        "INSERT INTO documents (id, contact_id, date, payable_amount, paid_amount, remaining_amount, "
        "payment_status) VALUES (1, 1, '2024-01-01', 200, 0, 200, 'unpaid'), "
        "(2, 1, '2024-01-01', 300, 0, 300, 'unpaid')");
  }
  {
    auto conn = open_ok(file);
    ASSERT_TRUE(conn);
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM contact_tags WHERE contact_id = 1"), 2);
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM payment_totals_pending"), 0);
    EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM contact_tags_pending"), 0);
    conn->exec(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, status) "
        "VALUES (1, '2024-01-02', 50, 'completed')");
    conn->exec("DELETE FROM contact_tags WHERE contact_id = 1");
    // Amounts put out of step by hand on a document no write marks are left.
    conn->exec("DELETE FROM payment_totals_pending WHERE document_id = 2");
  }
  auto conn = open_ok(file);
  ASSERT_TRUE(conn);
  EXPECT_EQ(rows(*conn, "SELECT paid_amount, remaining_amount FROM documents ORDER BY id"),
            (std::vector<std::string>{"50 | 150", "0 | 300"}));
  // Removed tags are no mark: the text was moved once and stays so.
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM contact_tags WHERE contact_id = 1"), 0);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM payment_totals_pending"), 0);
}

}  // namespace
}  // namespace orv::test::dbtest

namespace orv::test::dbtest {
namespace {

// The plan of a statement, one detail line each.
std::vector<std::string> plan(db::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  auto st = c.prepare("EXPLAIN QUERY PLAN " + sql);
  while (st.step()) out.push_back(st.text(3));
  return out;
}

// On a prepared file every back-fill runs at each opening: each one must
// reach its rows through an index, never by reading its whole table.
TEST(DbOpeningRecord, EveryBackfillOfAPreparedFileReadsAnIndexNotItsTable) {
  TempDir dir;
  auto conn = open_ok(dir.path() / "orvandimax.db");
  ASSERT_TRUE(conn);
  std::vector<std::string> statements{std::string(db::schema::kSellerAddressDetailBackfill)};
  for (auto g :
       {db::upgrade::kBackfillPaymentType, db::upgrade::kBackfillContacts, db::upgrade::kBackfillDocumentsEarly,
        db::upgrade::kBackfillDocumentsLate, db::upgrade::kBackfillLayerSalePrice})
    for (std::string_view s : g) statements.emplace_back(s);
  for (std::string_view s : db::upgrade::kBackfillPaymentTotals)
    statements.push_back(std::string(s) + " AND documents.id IN (SELECT document_id FROM payment_totals_pending)");
  for (const auto& sql : statements) {
    for (const auto& step : plan(*conn, sql)) {
      bool whole_table = step.rfind("SCAN ", 0) == 0 && step.find("USING") == std::string::npos &&
                         step.find("payment_totals_pending") == std::string::npos;
      EXPECT_FALSE(whole_table) << step << "\n  in " << sql;
    }
  }
}

}  // namespace
}  // namespace orv::test::dbtest
