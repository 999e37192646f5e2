// Where the one-time conversions run inside the opening, and the frame that
// runs each numbered repair in its own transaction.
#include <gtest/gtest.h>

#include "db/db_support.h"
#include "db/steps.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {

// The steps write here what ran and in which order, and the tests read it back. The static vector
// outlives a single test, so the fixture clears it in SetUp, and a test that opens a database
// twice clears it in between.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Gives one sign for each name, in the order of the list and with the index last, so reordering
// the list changes the meaning of the expected texts. For example +++--- says that the first three
// tables exist while the accounts, the settlements and the index do not yet.
std::string presence(db::Connection& c) {
  std::string s;
  for (std::string_view t :
       {"manual_debts", "tags", "product_cost_layers", "financial_accounts", "manual_payment_settlements"})
    s += c.table_exists(t) ? "+" : "-";
  s += c.exists("SELECT 1 FROM sqlite_master WHERE name = 'idx_account_ledger_source'") ? "+" : "-";
  return s;
}

// The schema is looked at when the step is called, so the entry shows how far the opening had come
// by then. Returning ok() lets the opening go on to its next stage.
Result<void> record_v1(db::Connection& c) {
  journal().push_back("v1 " + presence(c));
  return ok();
}
Result<void> record_cost(db::Connection& c) {
  journal().push_back("cost " + presence(c));
  return ok();
}
Result<void> record_v2(db::Connection& c) {
  journal().push_back("v2 " + presence(c));
  return ok();
}
// Leaves no entry in the journal, so a test that uses it counts only the steps that ran before it.
Result<void> failing(db::Connection&) { return err("boom"); }

// N makes a separate function for each step, so the journal and the printed line tell them apart.
// The UPDATE writes the value it finds, yet SQLite counts the row as changed, and that is what
// gets the returned line printed; compare repair_nothing.
template <int N>
Result<std::string> repair_ok(db::Connection& c) {
  journal().push_back("r" + std::to_string(N));
  c.exec("UPDATE settings SET value = value WHERE key = 'theme'");
  return "[Migration] step " + std::to_string(N) + " done";
}
// Finds nothing to repair.
Result<std::string> repair_nothing(db::Connection& c) {
  journal().push_back("r-");
  // This line is returned but must not be printed: whether a repair has something to say depends
  // on the rows it changed, not on its text.
  return std::string("[Migration] repaired 0 rows");
}
// Changes a row, then fails: nothing of it may stay.
Result<std::string> repair_fails(db::Connection& c) {
  // The entry says r5 because the test puts this function in the place of step 5. The UPDATE comes
  // before the error on purpose, so that there is a change whose undoing can be checked.
  journal().push_back("r5");
  c.exec("UPDATE settings SET value = 'changed' WHERE key = 'theme'");
  return err("credit mismatch");
}
// Here the failure comes from SQLite in the middle of the work and not as a returned err(). The
// last line would be reached only if exec let the missing table pass.
Result<std::string> repair_sql_error(db::Connection& c) {
  c.exec("UPDATE settings SET value = 'changed' WHERE key = 'theme'");
  c.exec("SELECT * FROM no_such_table");
  return std::string("unreachable");
}

// The numbers rise by one because each step leaves the version that the next one starts from. Step
// 5 is at index 2, which the test of a failed repair relies on.
std::vector<db::RepairStep> all_repairs() {
  return {{3, "[Migration] three failed: ", false, repair_ok<3>}, {4, "[Migration] four failed: ", false, repair_ok<4>},
          {5, "[Migration] five failed: ", true, repair_ok<5>},   {6, "[Migration] six failed: ", false, repair_ok<6>},
          {7, "[Migration] seven failed: ", true, repair_ok<7>},  {8, "[Migration] eight failed: ", true, repair_ok<8>},
          {9, "[Migration] nine failed: ", true, repair_ok<9>}};
}

// GoogleTest builds a new fixture for each test, so the same file name can be used in each of
// them. Connections held in a test's body are destroyed before `dir`, so the file is closed by
// then.
class DbSteps : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  TempDir dir;
};

TEST_F(DbSteps, EachConversionRunsAtItsPlaceInTheOpening) {
  db::OpeningSteps steps;
  steps.version_1 = record_v1;
  steps.cost_layers = record_cost;
  steps.version_2 = record_v2;
  steps.repairs = {{3, "[Migration] three failed: ", false, repair_ok<3>}};
  testing::internal::CaptureStdout();
  auto r = db::open_database(dir.path() / "a.db", steps);
  // The captured text is taken before the first ASSERT, which may return from the test: a capture
  // left running would make the next CaptureStdout abort.
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.ok()) << r.error();
  // Presence of: manual_debts, tags, cost layers, accounts, settlements, the last index.
  EXPECT_EQ(journal(), (std::vector<std::string>{"v1 +-----", "cost +++---", "v2 ++++++", "r3"}));
  EXPECT_EQ(out, "[Migration] step 3 done\n");
}

TEST_F(DbSteps, AFailingConversionEndsTheOpening) {
  db::OpeningSteps steps;
  steps.version_1 = record_v1;
  steps.cost_layers = failing;
  steps.version_2 = record_v2;
  auto r = db::open_database(dir.path() / "a.db", steps);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "cost layers migration: boom");
  // The one entry is that of version_1: the cost step failed without writing one, and version_2
  // was not reached. Its error got the prefix `cost layers migration: `, while an error of
  // version_1, below, comes through unchanged.
  EXPECT_EQ(journal().size(), 1u);

  steps.version_1 = failing;
  // A second file is used so that this opening starts from nothing, and not from what the failed
  // one may have left in a.db.
  r = db::open_database(dir.path() / "b.db", steps);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "boom");
}

TEST_F(DbSteps, ANewFileClimbsToTheNewestVersionOnceWithOneLineEach) {
  db::OpeningSteps steps;
  steps.repairs = all_repairs();
  auto file = dir.path() / "a.db";
  testing::internal::CaptureStdout();
  auto r = db::open_database(file, steps);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(out,
            "[Migration] step 3 done\n[Migration] step 4 done\n[Migration] step 5 done\n[Migration] step 6 done\n"
            "[Migration] step 7 done\n[Migration] step 8 done\n[Migration] step 9 done\n");
  EXPECT_EQ(*db::read_user_version(**r), 9);
  EXPECT_EQ(count(**r, "SELECT COUNT(*) FROM repair_log"), 0);
  // Closes the first connection. The assignment below would not do so in time, as its right side
  // opens the file again before the old value of `r` is released.
  r->reset();

  journal().clear();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r = db::open_database(file, steps);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(journal().empty());
}

TEST_F(DbSteps, VersionGates) {
  struct Case {
    int version, step;
    bool runs;
  };
  // Step 5 runs at version 4 but not at 3, where step 4 is still due, nor at 5, where it is done.
  // Step 3 is the first and runs from 0 as well as from 2. A version above the step, such as 11
  // for step 9, is left as it is.
  const std::vector<Case> cases = {{0, 3, true},  {2, 3, true},  {3, 3, false}, {9, 3, false},  {4, 5, true},
                                   {3, 5, false}, {5, 5, false}, {8, 9, true},  {11, 9, false}, {6, 7, true}};
  auto c = open_ok(dir.path() / "a.db");
  ASSERT_TRUE(c);
  for (const auto& k : cases) {
    c->exec("PRAGMA user_version = " + std::to_string(k.version));
    journal().clear();
    // The same repair serves each case, so the version set afterwards can only come from the
    // step's own number.
    db::RepairStep step{k.step, "[Migration] failed: ", false, repair_ok<0>};
    testing::internal::CaptureStdout();
    bool ran = db::run_repair_step(*c, step);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ran, k.runs) << k.version << " " << k.step;
    EXPECT_EQ(*db::read_user_version(*c), k.runs ? k.step : k.version);
    EXPECT_EQ(out.empty(), !k.runs);
  }
}

TEST_F(DbSteps, ARepairThatChangesNothingSaysNothingAndStillSetsItsVersion) {
  auto c = open_ok(dir.path() / "a.db");
  ASSERT_TRUE(c);
  c->exec("PRAGMA user_version = 4");
  db::RepairStep step{5, "[Migration] five failed: ", true, repair_nothing};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // True means that the step was carried out, not that it found something to repair. The version
  // moves from 4 to 5, so the search is not made again at the next opening.
  EXPECT_TRUE(db::run_repair_step(*c, step));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(journal(), (std::vector<std::string>{"r-"}));
  EXPECT_EQ(*db::read_user_version(*c), 5);
}

TEST_F(DbSteps, AFailedRepairIsUndoneAndLaterStepsWait) {
  auto file = dir.path() / "a.db";
  {
    // The inner block closes this connection before open_database opens the same file.
    auto c = open_ok(file);
    ASSERT_TRUE(c);
    c->exec("DROP TABLE repair_log");  // as a file no repair has written to yet
    c->exec("PRAGMA user_version = 4");
  }
  db::OpeningSteps steps;
  steps.repairs = all_repairs();
  steps.repairs[2].repair = repair_fails;  // step 5, the first to create the repair log
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto r = db::open_database(file, steps);
  std::string out = testing::internal::GetCapturedStdout();
  std::string errs = testing::internal::GetCapturedStderr();
  // A failed repair does not fail the opening, unlike a failed conversion: the caller gets a
  // usable connection, and the error goes to stderr after the step's prefix.
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(out, "");
  EXPECT_EQ(errs, "[Migration] five failed: credit mismatch\n");
  EXPECT_EQ(journal(), (std::vector<std::string>{"r5"}));
  // The version stays at 4, which holds back steps 6 to 9 now and lets step 5 run again at the
  // next opening. The missing repair_log shows that creating it belongs to the transaction that
  // was undone.
  EXPECT_EQ(*db::read_user_version(**r), 4);
  EXPECT_EQ(*(*r)->one_text("SELECT value FROM settings WHERE key = 'theme'"), "light");
  EXPECT_FALSE((*r)->table_exists("repair_log"));
  r->reset();

  // Next time step 5 runs first and the rest follow.
  journal().clear();
  steps.repairs = all_repairs();
  testing::internal::CaptureStdout();
  r = db::open_database(file, steps);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(journal(), (std::vector<std::string>{"r5", "r6", "r7", "r8", "r9"}));
  EXPECT_EQ(*db::read_user_version(**r), 9);
}

TEST_F(DbSteps, ADatabaseErrorInsideARepairIsReportedWithItsMessage) {
  auto c = open_ok(dir.path() / "a.db");
  ASSERT_TRUE(c);
  c->exec("DROP TABLE repair_log");
  c->exec("PRAGMA user_version = 0");
  db::RepairStep step{3, "[Migration] settling failed, will retry next start: ", true, repair_sql_error};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(db::run_repair_step(*c, step));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Migration] settling failed, will retry next start: no such table: no_such_table\n");
  // A transaction left open would keep later work on this connection from beginning its own. The
  // checks after it show that the update was undone and that the version is still 0.
  EXPECT_FALSE(c->in_transaction());
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'theme'"), "light");
  EXPECT_FALSE(c->table_exists("repair_log"));
  EXPECT_EQ(*db::read_user_version(*c), 0);
}

}  // namespace
}  // namespace orv::test::dbtest
