// What the read rights cost on the page's path: a one-row read and the whole
// document list, called through the gate by a user whose role grants the read
// (the administrator test and the key list run first), against the same call
// with no check, and the check's two statements stepped bare, in the same run.
//
//   build-release/read_rights [documents] [calls]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <utility>

#include <unistd.h>

#include "db/db_state.h"
#include "db/open.h"
#include "local_session/current_user.h"
#include "support/data_gen.h"
#include "support/timing.h"
#include "table/command.h"

using namespace orv;

namespace {

namespace fs = std::filesystem;
using bench::best_of;

// One call as the page makes it, waited for; false when it failed.
bool call(App& app, const char* name, bool gated) {
  std::promise<bool> done;
  Invoke inv;
  inv.name = name;
  inv.resolve = [&done](bool ok, const std::string&) { done.set_value(ok); };
  bool found = gated ? invoke_gate(app, std::move(inv)) : dispatch_invoke(app, std::move(inv));
  return found && done.get_future().get();
}

// The best per-call time of `calls` calls through the gate and without it,
// the two taken in turns so that a busy machine weighs on both alike.
std::pair<double, double> per_call_us(App& app, const char* name, int calls) {
  auto batch = [&](bool gated) {
    return best_of(1, [&] {
      for (int i = 0; i < calls; ++i)
        if (!call(app, name, gated)) {
          std::fprintf(stderr, "%s failed\n", name);
          std::exit(1);
        }
    });
  };
  double gated = 1e18, open = 1e18;
  for (int round = 0; round < 7; ++round) {
    gated = std::min(gated, batch(true));
    open = std::min(open, batch(false));
  }
  return {gated * 1000.0 / calls, open * 1000.0 / calls};
}

}  // namespace

int main(int argc, char** argv) {
  const long documents = argc > 1 ? std::atol(argv[1]) : 100000;
  const int calls = argc > 2 ? std::atoi(argv[2]) : 5000;

  fs::path dir = fs::temp_directory_path() / ("orv-bench-rights-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "bench.db";
  auto opened = db::open_database(file);
  if (!opened.ok()) {
    std::fprintf(stderr, "open: %s\n", opened.error().c_str());
    return 1;
  }
  db::DbState state(std::move(opened).value(), file.string());
  App app;
  app.db = &state;
  app.app_data = dir;

  std::int64_t cashier = 0;
  {
    auto g = state.lock();
    bench::GenOptions o;
    o.documents = documents;
    bench::generate(g.conn(), o);
    cashier = g->insert("INSERT INTO users (username, password_hash, is_active) VALUES ('cashier', 'x', 1)");
    g->run("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE name = 'cashier'", cashier);
  }
  session::set_desktop_user(cashier);

  // The check's own statements, as the gate runs them for a role that passes.
  double check_us = 0;
  {
    auto g = state.lock();
    const char* admin =
        "SELECT COUNT(*) FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
        "WHERE ur.user_id = ?1 AND r.name = 'admin'";
    const char* keys =
        "SELECT p.key FROM permissions p JOIN role_permissions rp ON rp.permission_id = p.id "
        "JOIN user_roles ur ON ur.role_id = rp.role_id WHERE ur.user_id = ?1";
    check_us = best_of(3,
                       [&] {
                         for (int i = 0; i < calls; ++i) {
                           auto a = g->prepare(admin);
                           a.bind(1, cashier);
                           bench::bare_rows(a);
                           auto k = g->prepare(keys);
                           k.bind(1, cashier);
                           bench::bare_rows(k);
                         }
                       }) *
               1000.0 / calls;
  }

  auto [one_gated, one_open] = per_call_us(app, "get_default_financial_account_id", calls);
  std::printf("one-row read, %d calls: gated %.1f us, unchecked %.1f us, the check bare %.1f us\n", calls, one_gated,
              one_open, check_us);
  std::printf("  gated / unchecked %.2f; added per call %.1f us = %.2f x the bare check\n", one_gated / one_open,
              one_gated - one_open, (one_gated - one_open) / check_us);

  auto [list_gated, list_open] = per_call_us(app, "get_documents", 1);
  std::printf("document list of %ld documents: gated %.1f ms, unchecked %.1f ms, gated / unchecked %.3f\n", documents,
              list_gated / 1000.0, list_open / 1000.0, list_gated / list_open);

  session::set_desktop_user(std::nullopt);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
