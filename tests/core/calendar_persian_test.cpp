// The Persian month of a stored day, checked against the dates the page's
// calendar gives: the first and last days of years, of the first half's
// 31-day months and of a leap year's 30-day Esfand, and years far from now.
#include <gtest/gtest.h>

#include "core/calendar.h"

namespace orv::calendar {
namespace {

TEST(PersianMonth, MatchesThePagesCalendarAtEveryKindOfBoundary) {
  const struct {
    std::string_view day;
    std::string_view month;
  } cases[] = {
      {"2026-11-25", "1405/09"}, {"2026-11-21", "1405/08"}, {"2026-11-22", "1405/09"}, {"2026-03-20", "1404/12"},
      {"2026-03-21", "1405/01"}, {"2025-03-20", "1403/12"}, {"2025-03-21", "1404/01"}, {"2024-03-19", "1402/12"},
      {"2024-03-20", "1403/01"}, {"2025-09-22", "1404/06"}, {"2025-09-23", "1404/07"}, {"2024-02-29", "1402/12"},
      {"1999-12-31", "1378/10"}, {"2000-03-20", "1379/01"}, {"2000-03-21", "1379/01"}, {"1600-06-15", "0979/03"},
      {"2100-03-21", "1479/01"}, {"3000-01-01", "2378/10"}, {"2026-12-21", "1405/09"}, {"2026-12-22", "1405/10"},
  };
  for (const auto& c : cases) {
    auto d = parse(c.day);
    ASSERT_TRUE(d) << c.day;
    EXPECT_EQ(persian_month(*d), std::optional<std::string>(c.month)) << c.day;
  }
  EXPECT_EQ(persian_month(*parse("0100-01-01")), std::nullopt);
  EXPECT_EQ(persian_month(*parse("9999-12-31")), std::nullopt);
}

}  // namespace
}  // namespace orv::calendar
