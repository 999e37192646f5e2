#pragma once
// Lines the program prints for the person or script that started it. Threads
// print at the same time (the server announces itself while the setup goes
// on), so each line goes out whole, in one write, and is flushed at once.
#include <string_view>

namespace orv {

void print_line(std::string_view line);
// The same on standard error, for failures.
void print_error_line(std::string_view line);

}  // namespace orv
