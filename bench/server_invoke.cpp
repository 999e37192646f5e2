// What the network path costs: one light command (get_setting) invoked over
// HTTP by eight clients at once, against the same command run in-process
// through the dispatcher, once from one thread and once from eight. Then how
// long a cheap read (get_setting) and a cheap write (set_setting) wait when
// sent 5 ms into a get_documents of 100,000 documents on another connection,
// of the same session and of another, against the same call alone: the
// listing holds the server's one permit only while it holds the database.
//
//   build/server_invoke [calls per client] [clients] [documents]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <unistd.h>

#include "commands/auth/auth.h"
#include "db/db_state.h"
#include "db/open.h"
#include "local_session/current_user.h"
#include "server/dispatch.h"
#include "server/server.h"
#include "support/data_gen.h"
#include "support/timing.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Times one light command in-process and over HTTP, then times a cheap call sent while a long
// listing runs on another connection. main fills a temporary database and starts a server in this
// same process on the App that the in-process runs also use, so both paths read the same rows.
// run_threads drives any callable that offers prepare() and a call operator, and report turns the
// resulting Run into one line. The database must be filled before the server listens, and both
// logins must succeed before any measured call, since requests carry their tokens.
struct Run {
  double seconds = 0;
  std::vector<double> latencies_us;
  long failures = 0;
};

// Takes the Run by value because the percentiles need sorted samples and the caller's copy should
// keep its order.
static void report(const char* name, Run r, long calls) {
  std::sort(r.latencies_us.begin(), r.latencies_us.end());
  auto pct = [&](double p) {
    if (r.latencies_us.empty()) return 0.0;
    // The index is the truncated product, capped at the last element: 16,000 samples give index
    // 8,000 for p50 and 15,840 for p99.
    return r.latencies_us[std::min(r.latencies_us.size() - 1, static_cast<std::size_t>(p * r.latencies_us.size()))];
  };
  std::printf("%-34s %8ld calls %9.0f calls/s  p50 %8.1f us  p99 %8.1f us  failures %ld\n", name, calls,
              calls / r.seconds, pct(0.50), pct(0.99), r.failures);
}

// Each thread calls prepare() once for its own state, then makes its calls one after another, so
// at most one call per thread is in flight. A false result counts as a failure, but its latency is
// still recorded.
template <class F>
static Run run_threads(int threads, int per_thread, F&& one_call) {
  Run out;
  // One vector per thread, sized before the threads start, lets each thread append to its own
  // without a lock. They are merged only after the joins.
  std::vector<std::vector<double>> lat(threads);
  std::atomic<long> failures{0};
  auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      // Preparation falls outside the per-call latencies but inside the total seconds, as does
      // starting the threads.
      auto state = one_call.prepare();
      for (int i = 0; i < per_thread; ++i) {
        auto s = Clock::now();
        if (!one_call(state)) ++failures;
        lat[t].push_back(std::chrono::duration<double, std::micro>(Clock::now() - s).count());
      }
    });
  for (auto& th : pool) th.join();
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& l : lat) out.latencies_us.insert(out.latencies_us.end(), l.begin(), l.end());
  out.failures = failures;
  return out;
}

int main(int argc, char** argv) {
  int per_client = argc > 1 ? std::atoi(argv[1]) : 2000;
  int clients = argc > 2 ? std::atoi(argv[2]) : 8;
  const std::int64_t documents = argc > 3 ? std::atoll(argv[3]) : 100000;

  // The process id in the name keeps two benchmarks running at once from sharing a database.
  fs::path dir = fs::temp_directory_path() / ("orv-bench-server-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "bench.db";
  auto conn = orv::db::open_database(file);
  if (!conn.ok()) {
    std::fprintf(stderr, "open failed: %s\n", conn.error().c_str());
    return 1;
  }
  orv::db::DbState state(std::move(conn).value(), file.string());
  orv::App app;
  app.db = &state;
  app.app_data = dir;
  std::int64_t admin = 0;
  {
    // The guard lives only in this block, so the database lock is released before the server and
    // the in-process calls need it.
    auto g = state.lock();
    if (!orv::auth::bootstrap_admin(g.conn(), "bench-pass").ok()) return 1;
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('bench_key', 'bench value')");
    // The in-process runs have no session token, so they need the user's id itself.
    admin = g->one_i64("SELECT id FROM users WHERE username = 'admin'").value_or(0);
    orv::bench::generate(g.conn(), {.contacts = 10000, .documents = documents});
  }

  // The clients all come from this one address, where a LAN's would come
  // from machines of their own: the per-address limit is lifted above them.
  orv::server::ConnectionLimits limits;
  // Eight clients give a limit of 16, which leaves room for the two extra connections of the
  // listing part.
  limits.per_address = static_cast<std::size_t>(clients) * 2;
  orv::server::Server server(app, orv::server::steady_now, limits);
  // Port 0 lets the system pick a free port; the value returned is the one clients must connect
  // to.
  auto port = server.listen("127.0.0.1", 0);
  if (!port.ok()) {
    std::fprintf(stderr, "%s\n", port.error().c_str());
    return 1;
  }
  std::string token;
  {
    httplib::Client c("127.0.0.1", port.value());
    auto r = c.Post("/api/auth/login", R"({"username":"admin","password":"bench-pass"})", "application/json");
    if (!r || r->status != 200) {
      std::fprintf(stderr, "login failed\n");
      return 1;
    }
    token = orv::json::parse(r->body)["data"]["token"].get<std::string>();
  }
  // A second login of the same user, so the later comparison changes the session and not the user.
  std::string second_token;
  {
    httplib::Client c("127.0.0.1", port.value());
    auto r = c.Post("/api/auth/login", R"({"username":"admin","password":"bench-pass"})", "application/json");
    if (!r || r->status != 200) return 1;
    second_token = orv::json::parse(r->body)["data"]["token"].get<std::string>();
  }
  const std::string body = R"({"command":"get_setting","payload":{"key":"bench_key"}})";
  const std::string expected = R"({"success":true,"data":"bench value"})";

  // Holds references to strings in main, which outlive every run. Each thread gets its own client
  // from prepare(), so a kept-alive connection is never shared between threads.
  struct Http {
    std::uint16_t port;
    const std::string& token;
    const std::string& body;
    const std::string& expected;
    std::unique_ptr<httplib::Client> prepare() const {
      auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
      c->set_keep_alive(true);
      c->set_tcp_nodelay(true);
      return c;
    }
    bool operator()(std::unique_ptr<httplib::Client>& c) const {
      auto r = c->Post("/api/invoke", {{"X-Session-Token", token}}, body, "application/json");
      // The whole body is compared, so a quick error reply counts as a failure and not as a fast
      // success.
      return r && r->status == 200 && r->body == expected;
    }
  } http{port.value(), token, body, expected};

  struct InProcess {
    orv::App& app;
    std::int64_t user;
    // There is no connection to set up; the int only satisfies the shape run_threads expects.
    int prepare() const { return 0; }
    bool operator()(int&) const {
      orv::session::RequestUserScope scope(user);
      auto r = orv::server::dispatch_command(app, "get_setting", orv::json{{"key", "bench_key"}});
      // The dispatcher's value is the bare JSON string, quotes included, without the success and
      // data wrapper that the HTTP reply has.
      return r.ok() && r.value() == "\"bench value\"";
    }
  } local{app, admin};

  run_threads(clients, 50, http);  // warm-up
  long total = static_cast<long>(per_client) * clients;
  // The single thread makes as many calls as all clients together, 16,000 by default, so every
  // report line covers the same total.
  report("in-process, 1 thread", run_threads(1, per_client * clients, local), total);
  report(("in-process, " + std::to_string(clients) + " threads").c_str(), run_threads(clients, per_client, local),
         total);
  report(("HTTP invoke, " + std::to_string(clients) + " clients").c_str(), run_threads(clients, per_client, http),
         total);

  // ---- a cheap call behind a listing --------------------------------------
  auto keep = [&] {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port.value());
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    // The listing's reply can be long in coming, so the client waits up to 120 seconds for data.
    c->set_read_timeout(120, 0);
    return c;
  };
  auto post = [](httplib::Client& c, const std::string& tok, const std::string& b) {
    auto r = c.Post("/api/invoke", {{"X-Session-Token", tok}}, b, "application/json");
    // Only the start of the body is checked, because the listing's full text is not known
    // beforehand.
    return r && r->status == 200 && r->body.rfind(R"({"success":true)", 0) == 0;
  };
  const std::string listing = R"({"command":"get_documents","payload":{}})";
  const struct {
    const char* figure;
    std::string body;
  } cheap[] = {
      {"cheap read behind the listing / alone", body},
      {"cheap write behind the listing / alone",
       R"({"command":"set_setting","payload":{"key":"bench_written","value":"written"}})"},
  };
  const int runs = orv::bench::runs_or(5);
  auto big = keep();
  // A connection separate from the listing's, so the small call does not queue behind it on the
  // client side.
  auto small = keep();
  for (const auto& c : cheap)
    for (const std::string* tok : {&token, &second_token}) {
      std::vector<double> alone, waits, listed;
      for (int i = 0; i < runs; ++i) {
        // The lone call is timed afresh in every round, just before the contended one, so both
        // meet similar conditions.
        auto a = Clock::now();
        if (!post(*small, *tok, c.body)) return 1;
        alone.push_back(orv::bench::ms_since(a));
        std::atomic<bool> sent{false};
        double took = 0;
        std::thread t([&] {
          sent = true;
          auto b = Clock::now();
          if (!post(*big, token, listing)) std::fprintf(stderr, "get_documents failed\n");
          took = orv::bench::ms_since(b);
        });
        while (!sent) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        a = Clock::now();
        if (!post(*small, *tok, c.body)) return 1;
        waits.push_back(orv::bench::ms_since(a));
        // The join must come before took is read, since the thread writes that plain double last.
        t.join();
        listed.push_back(took);
      }
      std::printf("%s, %s session, sent 5 ms into a get_documents of %lld documents (%.0f ms)\n", c.figure,
                  tok == &token ? "the same" : "another", static_cast<long long>(documents),
                  orv::bench::median(listed));
      // The ratio divides one median by the other; it is not the median of per-round ratios. The
      // limit is only printed, and the exit code does not depend on it.
      std::printf("  %-44s %10.2f ms  floor %10.2f ms  ratio %6.2f  (limit: 100 ms)\n", "waited / alone",
                  orv::bench::median(waits), orv::bench::median(alone),
                  orv::bench::median(waits) / orv::bench::median(alone));
    }

  server.stop();
  std::error_code ec;
  // The error_code overload does not throw on a filesystem error, so a failed cleanup leaves the
  // result as it is.
  fs::remove_all(dir, ec);
  return 0;
}
