// The arithmetic of an installment plan: period words, profit formulas, the
// split of the total and the due dates, and the overdue rule on the clock.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/documents/installments_fixture.h"

namespace orv::test {
namespace {

using installments::ScheduledInstallment;

// Dereferences the parse result without a check, so each start date in the table must be one that
// calendar::parse accepts.
calendar::Day day(std::string_view s) { return *calendar::parse(s); }

// Installment k falls k whole periods after the start, the first on the start date itself, and a
// day the target month lacks becomes that month's last day. All but the last amount are the even
// share cut to whole thousands: 9920000 / 3 gives 3306666, so 3306000 twice, and the last takes
// 9920000 - 6612000 = 3308000. The cut goes toward zero, so -5500 over two gives -2750, then -2000
// and -3500.
TEST(InstallmentSchedule, DueDatesAndAmountsByPeriod) {
  struct Case {
    std::string_view name;
    std::int64_t total;
    int count;
    std::string_view start;
    std::string_view period;
    // Pairs of due date and amount in due order. The whole vector is compared at once, so a wrong
    // length or order fails as well as a wrong value.
    std::vector<ScheduledInstallment> want;
  };
  // Month-end rows show clamping without drift: 29 February 2024 clamps to the 28th in common
  // years, yet the fifth yearly date is the 29th again in 2028. In that row 8000 / 5 = 1600 is cut
  // to 1000, which leaves 4000 for the last.
  const Case cases[] = {
      {"month-ends-in-a-leap-year",
       3000,
       4,
       "2024-01-31",
       "monthly",
       {{"2024-01-31", 0}, {"2024-02-29", 0}, {"2024-03-31", 0}, {"2024-04-30", 3000}}},
      {"the-31st-in-a-common-year",
       4000,
       4,
       "2023-01-31",
       "ماهانه",
       {{"2023-01-31", 1000}, {"2023-02-28", 1000}, {"2023-03-31", 1000}, {"2023-04-30", 1000}}},
      // Counted from the start, never from the previous due date: 30 March
      // stays the 30th after February.
      {"the-30th-after-february",
       2000,
       3,
       "2023-01-30",
       "monthly",
       {{"2023-01-30", 0}, {"2023-02-28", 0}, {"2023-03-30", 2000}}},
      {"across-the-year-end", 2000, 2, "2024-12-15", " monthly ", {{"2024-12-15", 1000}, {"2025-01-15", 1000}}},
      {"yearly-from-29-february",
       8000,
       5,
       "2024-02-29",
       "سالانه",
       {{"2024-02-29", 1000}, {"2025-02-28", 1000}, {"2026-02-28", 1000}, {"2027-02-28", 1000}, {"2028-02-29", 4000}}},
      {"1900-is-a-common-year",
       5000,
       5,
       "1896-02-29",
       "yearly",
       {{"1896-02-29", 1000}, {"1897-02-28", 1000}, {"1898-02-28", 1000}, {"1899-02-28", 1000}, {"1900-02-28", 1000}}},
      {"2000-is-a-leap-year", 2000, 2, "2000-01-31", "monthly", {{"2000-01-31", 1000}, {"2000-02-29", 1000}}},
      {"daily-over-a-month-end",
       3000,
       3,
       "2024-02-28",
       "روزانه",
       {{"2024-02-28", 1000}, {"2024-02-29", 1000}, {"2024-03-01", 1000}}},
      {"weekly-over-a-year-end",
       3000,
       3,
       "2024-12-25",
       "هفتگی",
       {{"2024-12-25", 1000}, {"2025-01-01", 1000}, {"2025-01-08", 1000}}},
      {"bimonthly-from-the-31st",
       3000,
       3,
       "2024-08-31",
       "دو ماهه",
       {{"2024-08-31", 1000}, {"2024-10-31", 1000}, {"2024-12-31", 1000}}},
      {"quarterly-from-the-30th",
       3000,
       3,
       "2023-11-30",
       "quarterly",
       {{"2023-11-30", 1000}, {"2024-02-29", 1000}, {"2024-05-30", 1000}}},
      {"semiannual", 2000, 2, "2024-08-31", "شش ماهه", {{"2024-08-31", 1000}, {"2025-02-28", 1000}}},
      // A word outside the table (letter case counts) steps by one month.
      {"unknown-word-is-monthly", 2000, 2, "2024-01-31", "Monthly", {{"2024-01-31", 1000}, {"2024-02-29", 1000}}},
      // Whole thousands of the even share, the last taking the rest.
      {"last-takes-the-rest",
       9920000,
       3,
       "2024-01-01",
       "monthly",
       {{"2024-01-01", 3306000}, {"2024-02-01", 3306000}, {"2024-03-01", 3308000}}},
      {"below-a-thousand-each",
       2500,
       3,
       "2024-01-01",
       "monthly",
       {{"2024-01-01", 0}, {"2024-02-01", 0}, {"2024-03-01", 2500}}},
      {"negative-total", -5500, 2, "2024-01-01", "monthly", {{"2024-01-01", -2000}, {"2024-02-01", -3500}}},
      // A step beyond the last supported year stays on the start date.
      {"past-the-calendar", 2000, 2, "9999-12-31", "monthly", {{"9999-12-31", 1000}, {"9999-12-31", 1000}}},
      {"daily-past-the-calendar", 2000, 2, "9999-12-31", "daily", {{"9999-12-31", 1000}, {"9999-12-31", 1000}}},
      {"no-installments", 1000, 0, "2024-01-01", "monthly", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(installments::plan_schedule(c.total, c.count, day(c.start), c.period), c.want) << c.name;
}

// The total is 8000000 financed plus the 1920000 simple profit checked in the profit test below.
// 9920000 / 12 is 826666, cut to 826000; eleven of those make 9086000, and the last takes the
// remaining 834000.
TEST(InstallmentSchedule, ThePartWorkedExampleSplitsAsPrinted) {
  auto s = installments::plan_schedule(9920000, 12, day("2024-01-31"), "monthly");
  // ASSERT ends the test on a wrong size, so the indexing below can't run past the end of the
  // vector.
  ASSERT_EQ(s.size(), 12u);
  for (int k = 0; k < 11; ++k) EXPECT_EQ(s[k].amount, 826000) << k;
  EXPECT_EQ(s[11].amount, 834000);
  EXPECT_EQ(s[11].due_date, "2024-12-31");
}

// Known words, Persian or English, are trimmed and stored as the English word, and an empty one
// becomes monthly. An unknown word is kept as typed apart from the trimming but still counts as
// one month; "دوماهه" without its space is such a word.
TEST(InstallmentPeriods, WordsAndMonths) {
  struct Case {
    std::string_view word;
    std::string_view stored;
    // Fractional because a day counts as 1/30 month and a week as a quarter. Due dates don't
    // follow these fractions: the weekly schedule above steps by seven days. The comparison is
    // exact, so 1.0 / 30 must come out as the same double.
    double months;
  };
  const Case cases[] = {
      {"monthly", "monthly", 1},       {"", "monthly", 1},
      {" ماهانه ", "monthly", 1},      {"daily", "daily", 1.0 / 30},
      {"روزانه", "daily", 1.0 / 30},   {"weekly", "weekly", 0.25},
      {"هفتگی", "weekly", 0.25},       {"bimonthly", "bimonthly", 2},
      {"دو ماهه", "bimonthly", 2},     {"quarterly", "quarterly", 3},
      {"سه ماهه", "quarterly", 3},     {"semiannual", "semiannual", 6},
      {"شش ماهه", "semiannual", 6},    {"yearly", "yearly", 12},
      {"سالانه", "yearly", 12},        {"Monthly", "Monthly", 1},
      {" fortnight ", "fortnight", 1}, {"دوماهه", "دوماهه", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(installments::normalize_installment_period(c.word), c.stored) << c.word;
    EXPECT_EQ(installments::installment_period_months(c.word), c.months) << c.word;
  }
}

// Simple profit is financed × pct/100 × n × period months / 12: eight weeks are two months, so
// 1000000 at 24% gives 40000. Compound grows by 2% a month here, 8000000 × (1.02^12 - 1) = 2145934
// after rounding. The linear figure equals the simple 1920000 times (12 + 1) / 2 = 6.5.
TEST(InstallmentProfit, FormulasOfEachMethod) {
  struct Case {
    std::string_view name;
    std::int64_t financed;
    double pct;
    int n;
    std::string_view period;
    // No method, an empty one and an unknown word all mean simple. Letter case counts, so "Linear"
    // gives the simple 1920000, not the linear 12480000.
    std::optional<std::string> method;
    std::int64_t want;
  };
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so the results are
  // pinned: NaN gives 0 and too large a profit stops at INT64_MAX.
  const double nan = std::nan("");
  const Case cases[] = {
      {"simple", 8000000, 24, 12, "monthly", std::nullopt, 1920000},
      {"simple-by-empty-word", 8000000, 24, 12, "monthly", "", 1920000},
      {"simple-by-unknown-word", 8000000, 24, 12, "monthly", "Linear", 1920000},
      {"compound", 8000000, 24, 12, "monthly", "compound", 2145934},
      {"compound-persian-trimmed", 8000000, 24, 12, "monthly", " مرکب ", 2145934},
      {"linear", 8000000, 24, 12, "monthly", "linear", 12480000},
      {"linear-persian", 8000000, 24, 12, "monthly", "خطی", 12480000},
      {"weekly", 1000000, 24, 8, "weekly", std::nullopt, 40000},
      {"daily", 3000000, 18, 30, "daily", std::nullopt, 45000},
      {"yearly", 1000000, 10, 3, "yearly", std::nullopt, 300000},
      {"no-rate", 8000000, 0, 12, "monthly", "compound", 0},
      {"negative-rate", 1000000, -12, 2, "monthly", std::nullopt, -20000},
      {"one-installment-counts-as-one", 1200000, 12, 1, "monthly", std::nullopt, 12000},
      {"half-away-from-zero", 1, 600, 1, "monthly", std::nullopt, 1},  // 0.5
      {"not-a-number", 1000, nan, 2, "monthly", std::nullopt, 0},
      {"beyond-the-range", INT64_MAX, 1e6, 12, "monthly", std::nullopt, INT64_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(installments::compute_installment_profit(c.financed, c.pct, c.n, c.period, c.method), c.want) << c.name;
}

// An installment is overdue from the day after its due date, and the days are calendar days:
// 2023-03-31 to 2024-03-31 is 366 because 29 February 2024 lies between.
TEST(InstallmentOverdue, WholeDaysPastTheDueDateOnTheLocalClock) {
  // Must stay a named local: its destructor releases the clock, so a temporary would unpin it
  // before the cases run.
  PinnedDay today("2024-03-31");
  struct Case {
    std::string_view due;
    std::string_view status;
    bool overdue;
    int days;
  };
  // Only the exact words "paid" and "cancelled" stop the count here; "Paid" still runs up 1551
  // days. An empty date or one not written as YYYY-MM-DD is never overdue, while surrounding
  // spaces are accepted.
  const Case cases[] = {
      {"2024-03-31", "unpaid", false, 0},  {"2024-03-30", "unpaid", true, 1},
      {"2024-03-01", "partial", true, 30}, {" 2024-03-01 ", "overdue", true, 30},
      {"2023-03-31", "unpaid", true, 366}, {"2024-04-01", "unpaid", false, 0},
      {"2020-01-01", "paid", false, 0},    {"2020-01-01", "cancelled", false, 0},
      {"2020-01-01", "Paid", true, 1551},  {"", "unpaid", false, 0},
      {"2024/01/05", "unpaid", false, 0},  {"05-01-2024", "unpaid", false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(installments::installment_overdue_state(c.due, c.status), std::make_pair(c.overdue, c.days))
        << c.due << " " << c.status;
}

// Unlike period words, an unknown status isn't kept: an installment falls back to "unpaid" and a
// sale to "active".
TEST(InstallmentStatuses, ImportWords) {
  using installments::normalize_installment_sale_status;
  using installments::normalize_installment_status;
  EXPECT_EQ(normalize_installment_status(" پرداخت شده "), "paid");
  EXPECT_EQ(normalize_installment_status("پرداخت جزئی"), "partial");
  EXPECT_EQ(normalize_installment_status("معوق"), "overdue");
  EXPECT_EQ(normalize_installment_status("لغو شده"), "cancelled");
  // Matching is case-sensitive, so the capitalised word is unknown and takes the fallback.
  EXPECT_EQ(normalize_installment_status("Paid"), "unpaid");
  EXPECT_EQ(normalize_installment_sale_status("تکمیل شده"), "completed");
  EXPECT_EQ(normalize_installment_sale_status("overdue"), "overdue");
  // "paid" is a status of an installment, not of a sale, whose finished state is "completed", so
  // here it takes the sale fallback.
  EXPECT_EQ(normalize_installment_sale_status("paid"), "active");
}

}  // namespace
}  // namespace orv::test
