// Backup, restore and the program's own lifecycle commands.
#include <cstdio>
#include <unistd.h>

#include "main/command.h"

namespace orv {
namespace {

// Ends the process at once with code 0: no answer is sent and running tasks
// are not waited for; SQLite's journal keeps the file consistent.
Result<void> force_exit(App&) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

const Registration reg{
    command("force_exit", Runs::inline_, force_exit).not_remote(),
};

}  // namespace
}  // namespace orv
