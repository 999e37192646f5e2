#include "core/console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace orv {

void print_line(std::string_view line) {
  static std::mutex m;
  std::string whole(line);
  whole += '\n';
  std::lock_guard lock(m);
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
}

}  // namespace orv
