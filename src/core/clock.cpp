/*
 * Turns the current second into local-time text. Each reader goes through `now()`, so a pinned
 * time shows in all of them alike.
 */
#include "core/clock.h"

#include <atomic>

namespace orv::clock {
namespace {
// A negative value means not pinned, so a time before 1970 cannot be pinned.
std::atomic<long long> pinned{-1};

std::string format(std::time_t t, const char* fmt) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  // strftime returns 0 when the text does not fit the 64 bytes, which gives an empty string.
  std::size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
  return std::string(buf, n);
}
}  // namespace

std::time_t now() {
  long long p = pinned.load();
  return p >= 0 ? static_cast<std::time_t>(p) : std::time(nullptr);
}
std::string now_timestamp() { return format(now(), "%Y-%m-%d %H:%M:%S"); }
std::string today() { return format(now(), "%Y-%m-%d"); }
std::string local_time_text(const char* fmt) { return format(now(), fmt); }
void set_for_tests(std::optional<std::time_t> t) { pinned.store(t ? static_cast<long long>(*t) : -1); }

}  // namespace orv::clock
