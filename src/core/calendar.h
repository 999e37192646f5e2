#pragma once
// Calendar days as the database stores them ("YYYY-MM-DD" text on the
// proleptic Gregorian calendar) and the steps between them that schedules and
// due dates take. The supported range is the years 0 to 9999, the range that
// text can hold; a step that would leave it answers none.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::calendar {

using Day = std::chrono::year_month_day;

// Reads "Y-M-D" with 1 to 4 digits of year and 1 or 2 of month and day, the
// whole text consumed; none for anything else or a day the calendar lacks
// (2024-02-30). The caller trims first.
std::optional<Day> parse(std::string_view text);
// Always "YYYY-MM-DD".
std::string format(const Day& d);

// The month moved on by `months`, carrying into the year, the day lowered to
// the last day of a shorter month (31 January + 1 = 29 February in a leap year).
std::optional<Day> add_months_clamped(const Day& d, std::uint64_t months);
// The same month and day `years` later, 29 February becoming 28 February in a
// common year.
std::optional<Day> add_years_clamped(const Day& d, std::uint64_t years);
std::optional<Day> add_days(const Day& d, std::int64_t days);

// Whole days from `from` to `to` (negative when `to` is earlier).
std::int64_t days_between(const Day& from, const Day& to);

// The Persian (solar hijri) month a day falls in, as "YYYY/MM" ("1405/09"),
// on the same arithmetic calendar the page shows; none outside the years it
// covers (Gregorian 561 to 3798).
std::optional<std::string> persian_month(const Day& d);

}  // namespace orv::calendar
