#include "core/calendar.h"

#include <fmt/format.h>

#include <charconv>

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

}  // namespace orv::calendar
