#include "core/calendar.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace orv::calendar {

namespace {

using namespace std::chrono;

constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;

bool in_range(const Day& d) { return int(d.year()) >= kFirstYear && int(d.year()) <= kLastYear; }

// The day of month held to the length of the target month.
Day clamped(int y, unsigned m, unsigned day) {
  year_month_day_last last{year(y) / month(m) / std::chrono::last};
  unsigned max_day = unsigned(last.day());
  return year(y) / month(m) / std::chrono::day(day < max_day ? day : max_day);
}

}  // namespace

std::optional<Day> parse(std::string_view s) {
  auto num = [&](std::size_t& pos, std::size_t max_digits, int& out) {
    std::size_t start = pos;
    while (pos < s.size() && pos - start < max_digits && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start) return false;
    std::from_chars(s.data() + start, s.data() + pos, out);
    return true;
  };
  std::size_t pos = 0;
  int y = 0, m = 0, d = 0;
  if (!num(pos, 4, y) || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  if (!num(pos, 2, m) || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  if (!num(pos, 2, d) || pos != s.size()) return std::nullopt;
  Day ymd{year(y), month(static_cast<unsigned>(m)), std::chrono::day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::string format(const Day& d) {
  return fmt::format("{:04}-{:02}-{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

std::optional<Day> add_months_clamped(const Day& d, std::uint64_t months) {
  // Counted in whole months from year 0, so that no step can wrap.
  const std::uint64_t limit = std::uint64_t(kLastYear + 1) * 12;
  const std::uint64_t from = std::uint64_t(int(d.year())) * 12 + (unsigned(d.month()) - 1);
  if (!in_range(d) || months >= limit || from + months >= limit) return std::nullopt;
  const std::uint64_t to = from + months;
  return clamped(static_cast<int>(to / 12), static_cast<unsigned>(to % 12) + 1, unsigned(d.day()));
}

std::optional<Day> add_years_clamped(const Day& d, std::uint64_t years) {
  if (!in_range(d) || years > std::uint64_t(kLastYear - int(d.year()))) return std::nullopt;
  return clamped(int(d.year()) + static_cast<int>(years), unsigned(d.month()), unsigned(d.day()));
}

std::optional<Day> add_days(const Day& d, std::int64_t days) {
  if (!in_range(d)) return std::nullopt;
  // Checked on the day count, before the calendar's short year could wrap.
  const std::int64_t first = sys_days(year(kFirstYear) / January / 1).time_since_epoch().count();
  const std::int64_t last = sys_days(year(kLastYear) / December / 31).time_since_epoch().count();
  const std::int64_t from = sys_days(d).time_since_epoch().count();
  if (days > last - from || days < first - from) return std::nullopt;
  return Day(sys_days(d) + std::chrono::days(days));
}

std::int64_t days_between(const Day& from, const Day& to) { return (sys_days(to) - sys_days(from)).count(); }

namespace {

// Floor division and its remainder, as the calendar's arithmetic needs for
// negative years.
int floor_div(int a, int b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
int floor_mod(int a, int b) { return a - floor_div(a, b) * b; }

// The years at which the 33-year cycles of Persian leap years shift.
constexpr int kBreaks[] = {-61,  9,    38,   199,  426,  686,  756,  818,  1111, 1181,
                           1210, 1635, 2060, 2097, 2192, 2262, 2324, 2394, 2456, 3178};

// The day of March on which the Persian year that starts in Gregorian year
// `gy` begins (its first of Farvardin).
std::optional<int> new_year_march_day(int gy) {
  const int jy = gy - 621;
  if (jy < kBreaks[0] || jy >= kBreaks[std::size(kBreaks) - 1]) return std::nullopt;
  int leap_j = -14, jp = kBreaks[0], jump = 0;
  for (std::size_t i = 1; i < std::size(kBreaks); ++i) {
    const int jm = kBreaks[i];
    jump = jm - jp;
    if (jy < jm) break;
    leap_j += floor_div(jump, 33) * 8 + floor_div(floor_mod(jump, 33), 4);
    jp = jm;
  }
  const int n = jy - jp;
  leap_j += floor_div(n, 33) * 8 + floor_div(floor_mod(n, 33) + 3, 4);
  if (floor_mod(jump, 33) == 4 && jump - n == 4) leap_j += 1;
  const int leap_g = floor_div(gy, 4) - floor_div((floor_div(gy, 100) + 1) * 3, 4) - 150;
  return 20 + leap_j - leap_g;
}

}  // namespace

std::optional<std::string> persian_month(const Day& d) {
  int gy = int(d.year());
  auto march = new_year_march_day(gy);
  if (!march) return std::nullopt;
  Day start = year(gy) / March / std::chrono::day(static_cast<unsigned>(*march));
  if (sys_days(d) < sys_days(start)) {
    --gy;
    march = new_year_march_day(gy);
    if (!march) return std::nullopt;
    start = year(gy) / March / std::chrono::day(static_cast<unsigned>(*march));
  }
  // Six months of 31 days, then five of 30 and the last of 29 or 30.
  const auto k = days_between(start, d);
  const auto m = k < 186 ? 1 + k / 31 : std::min<std::int64_t>(12, 7 + (k - 186) / 30);
  return fmt::format("{:04d}/{:02d}", gy - 621, m);
}

}  // namespace orv::calendar
