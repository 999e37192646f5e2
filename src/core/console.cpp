/*
 * Writes whole lines to stdout or stderr under one lock that both share, so their lines do not mix
 * on a common terminal.
 */
#include "core/console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace orv {

namespace {
void write_line(std::FILE* to, std::string_view line) {
  static std::mutex m;
  // Joined before locking, to keep the lock short.
  std::string whole(line);
  whole += '\n';
  std::lock_guard lock(m);
  std::fwrite(whole.data(), 1, whole.size(), to);
  std::fflush(to);
}
}  // namespace

void print_line(std::string_view line) { write_line(stdout, line); }
void print_error_line(std::string_view line) { write_line(stderr, line); }

}  // namespace orv
