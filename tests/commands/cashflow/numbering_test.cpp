// The next income and expense number: the highest counter directly after the
// prefix, plus one, written with at least six digits; and the largest counter,
// past which there is no next number.
#include <gtest/gtest.h>

#include "commands/cashflow/cashflow.h"
#include "commands/cashflow/cashflow_fixture.h"
#include "commands/cashflow/numbering.h"

namespace orv::test {
namespace {

// The next number is worked out from the rows present, so each case clears both tables and inserts
// its own.
TEST_F(CashflowTest, TheNextNumberFollowsTheHighestCounterInUse) {
  struct Case {
    std::vector<std::string_view> incomes, expenses;
    std::string_view next_income;
    std::string_view next_expense;
  };
  // Digits are read up to the first other character and the prefix matches in either case: INC-7,
  // INC-12abc, INC-xyz and INC- give 7, 12 and twice nothing, so 13 follows. Six digits are a
  // minimum, and 999999 goes on to 1000000. A counter too large for 64 bits is passed over, which
  // leaves INC-3 to be followed by 4.
  const Case cases[] = {
      {{}, {}, "INC-000001", "EXP-000001"},
      {{"INC-000001", "INC-000010"}, {}, "INC-000011", "EXP-000001"},
      {{"inc-000050"}, {"exp-7"}, "INC-000051", "EXP-000008"},
      {{"INC-7", "INC-12abc", "INC-xyz", "INC-"}, {}, "INC-000013", "EXP-000001"},
      {{"INC-0042", "X-900", "INC"}, {}, "INC-000043", "EXP-000001"},
      {{"INC-999999"}, {}, "INC-1000000", "EXP-000001"},
      {{"EXP-000500"}, {"INC-000500"}, "INC-000001", "EXP-000001"},
      {{"INC-99999999999999999999", "INC-3"}, {}, "INC-000004", "EXP-000001"},
      {{"INC-9223372036854775806"}, {}, "INC-9223372036854775807", "EXP-000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next_income);
    {
      auto g = t.db();
      // Plain SQL is enough here: the rows are pending and were inserted without the commands, so
      // no ledger rows belong to them.
      g->run("DELETE FROM incomes");
      g->run("DELETE FROM expenses");
      for (std::string_view n : c.incomes)
        g->run(
            "INSERT INTO incomes (income_number, income_date, category_id, amount, total_amount, payment_status) "
            "VALUES (?1, '2024-01-01', ?2, 1, 1, 'pending')",
            n, income_category);
      for (std::string_view n : c.expenses)
        g->run(
            "INSERT INTO expenses (expense_number, expense_date, category_id, amount, total_amount, "
            "payment_status) VALUES (?1, '2024-01-01', ?2, 1, 1, 'pending')",
            n, expense_category);
    }
    EXPECT_EQ(t.ok("generate_income_number"), c.next_income);
    EXPECT_EQ(t.ok("generate_income_number"), c.next_income);  // nothing is reserved
    EXPECT_EQ(t.ok("generate_expense_number"), c.next_expense);
  }
}

TEST_F(CashflowTest, AtTheLargestCounterNumberingRefusesAndNothingIsWritten) {
  {
    auto g = t.db();
    // The counter is 2^63 - 1, the largest signed 64-bit value, so adding one would overflow.
    g->run(
        "INSERT INTO incomes (income_number, income_date, category_id, amount, total_amount, payment_status) "
        "VALUES ('INC-9223372036854775807', '2024-01-01', ?1, 1, 1, 'pending')",
        income_category);
  }
  const std::string exhausted(cashflow::texts::numbering_exhausted);
  EXPECT_EQ(t.fails("generate_income_number"), exhausted);
  const std::string before = state();
  // No number is given, so the add has to take the next one and fails for the same reason.
  EXPECT_EQ(t.fails("add_income", {{"income", income(50)}}), exhausted);
  EXPECT_EQ(state(), before);
  // A number given by hand still records.
  add_income(income(50, {{"income_number", "دستی"}}));
}

TEST_F(CashflowTest, DeletingTheHighestNumberGivesItAgain) {
  add_income(income(5));
  std::int64_t second = add_income(income(5));
  EXPECT_EQ(text_of("SELECT income_number FROM incomes WHERE id = " + std::to_string(second)), "INC-000002");
  t.ok("delete_income", {{"id", second}});
  // With INC-000002 deleted the highest counter is 1 again, so 2 is given out a second time.
  EXPECT_EQ(t.ok("generate_income_number"), "INC-000002");
  add_income(income(5, {{"income_number", " INC-000040 "}}));
  // The count goes on from 40; the gap between 1 and 40 is not filled.
  EXPECT_EQ(t.ok("generate_income_number"), "INC-000041");
}

}  // namespace
}  // namespace orv::test
