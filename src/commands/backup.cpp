// Backup, restore and the program's own lifecycle commands.
#include <cstdio>
#include <unistd.h>

#include "table/command.h"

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
    // The process's own exit: never a server's, and the page always asks its own desktop.
    command("force_exit", Runs::inline_, force_exit).not_offered().page_asks_host_in_client_mode(true),
};

}  // namespace
}  // namespace orv
