#pragma once
// One clock for "now" and "today" in local time; tests may pin it.
#include <ctime>
#include <optional>
#include <string>

namespace orv::clock {

std::time_t now();
// "YYYY-MM-DD HH:MM:SS" in local time.
std::string now_timestamp();
// "YYYY-MM-DD" in local time.
std::string today();
// The clock's local time in any strftime format (file names, stamps).
std::string local_time_text(const char* format);
// Pins the clock (tests); none returns to the real time.
void set_for_tests(std::optional<std::time_t> t);

}  // namespace orv::clock
