// The desktop window's replies: long listings asked for by a page in the
// real window (WebKitGTK), timed in the page from the call to the value it
// resolves to, against their own statements stepped bare, all taking turns
// round by round (medians of the rounds' ratios). Two pages, two paths:
//   - the program's own page, through its transport as its screens call it:
//     a long reply read over the window's loopback bridge while it arrives;
//     also the time to its first rows in the page against the command alone;
//   - a bare page that takes every reply as one string over the script
//     message handler (the message path, which short replies keep).
// On a file of 100,000 documents and 100,000 contacts, with as many incomes,
// expenses, CRM tasks and follow-ups, SMS log rows and notifications:
//   get_documents, get_contacts and every long list of the newer screens
//   (ORV_BENCH_ONLY=name times only the lists whose name holds it, or one
//   of several names parted by commas), each
//   also on a file of a tenth of the rows, for the growth of the page's path
//   against that of its SQL; ORV_BENCH_SPLIT=1 also prints where the page's
//   time goes (the command streamed packed with no page reading it, the
//   ticket's arrival, the transfer read as bytes alone, the page's own
//   parse); the transfer is read packed, as the page's reader
//   asks for its lists, or in the form ORV_BENCH_FORM names (keys-once, or
//   text for the records' own)
// The timing starts once the program's first screen is still, and each
// timed call waits until the web views and the host's other threads are
// quiet (see wait_until_quiet); ORV_BENCH_UNSETTLED=1 times the calls back
// to back from the start instead, as the rounds once ran, for comparison.
//
//   build/window_replies [documents]      (needs a display: bench/run.sh runs it under xvfb-run)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "commands/auth/auth.h"
#include "config/app_config.h"
#include "db/db_state.h"
#include "db/open.h"
#include "host/gtk/window_host.h"
#include "local_session/current_user.h"
#include "support/data_gen.h"
#include "support/held_call.h"
#include "support/timing.h"
#include "support/window_page.h"
#include "table/command.h"

// The small page of the window tests: the window side of the bridge and
// nothing else, so that what is timed is the path, not a screen.
extern const orv::host::EmbeddedTable orv_fixture_table;
extern const orv::host::EmbeddedTable orv_embedded_table;

namespace fs = std::filesystem;
using namespace orv;
using Clock = std::chrono::steady_clock;

namespace {

void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

bool spin_until(const std::function<bool()>& done) { return test::spin_until(done, std::chrono::minutes(10)); }

// ---- quiet -------------------------------------------------------------------
// A timed call leaves work behind it: the page collects the garbage of the
// list it made, the bare page that of its message path's string of tens of
// megabytes, the host frees the reply's text, a first screen draws. Run into
// the next timed call, that work took its cores (four here, for the command,
// its writer, the web views' threads and processes) and was counted in a
// path it was no part of: the collection of a 73 MB string in the bare
// SQL's time, say. Each timed call therefore starts once that work is done.

// The CPU time so far, in nanoseconds (a process's stat counts ticks of
// 10 ms, longer than the quiet looked for), of the threads in `proc` but
// `skip`.
std::int64_t cpu_ns(const fs::path& proc, long skip = -1) {
  std::int64_t ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
    if (std::atol(task.path().filename().c_str()) == skip) continue;
    std::ifstream stat(task.path() / "schedstat");
    std::int64_t on_cpu = 0;
    if (stat >> on_cpu) ns += on_cpu;
  }
  return ns;
}

// That of everything but the timing thread: the web views' processes (this
// process's children) and this process's other threads.
// The web views' processes' alone.
std::int64_t web_views_cpu_ns() {
  const fs::path self = "/proc/self";
  std::int64_t ns = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(self / "task", ec)) {
    std::ifstream children(task.path() / "children");
    for (long pid = 0; children >> pid;) ns += cpu_ns("/proc/" + std::to_string(pid));
  }
  return ns;
}
std::int64_t others_cpu_ns() { return cpu_ns("/proc/self", static_cast<long>(::gettid())) + web_views_cpu_ns(); }

const bool unsettled = std::getenv("ORV_BENCH_UNSETTLED") != nullptr;

struct Quiet {
  int waits = 0, ran_out = 0;
  std::vector<double> waited_ms;
};
Quiet quiet;

// Runs the main loop (the pages' answers, the host's frees) until the
// others have used under 3% of one core for 150 ms; gives up after 5 s,
// which the report counts (a machine busy with others' work may never be).
void wait_until_quiet() {
  if (unsettled) return;
  constexpr auto kSpan = std::chrono::milliseconds(150);
  constexpr std::int64_t kQuietNs = 4'500'000;
  const auto start = Clock::now();
  auto span_start = start;
  std::int64_t span_ns = others_cpu_ns();
  auto last_read = start;
  const bool held = test::spin_until(
      [&] {
        const auto now = Clock::now();
        if (now - last_read < std::chrono::milliseconds(10)) return false;
        last_read = now;
        const std::int64_t ns = others_cpu_ns();
        if (ns - span_ns >= kQuietNs) {
          span_start = now;
          span_ns = ns;
          return false;
        }
        return now - span_start >= kSpan;
      },
      std::chrono::seconds(5));
  ++quiet.waits;
  if (!held) ++quiet.ran_out;
  quiet.waited_ms.push_back(bench::ms_since(start));
}

// Runs an async function body in the page; answers its value as JSON.
json js(WebKitWebView* view, const std::string& body) {
  test::PageAnswer a = test::run_in_page(view, body, std::chrono::minutes(10));
  if (!a.done) die("the page did not answer: " + body);
  if (!a.error.empty()) die("the page failed: " + a.error);
  return json::parse(a.result);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t documents = argc > 1 ? std::atoll(argv[1]) : 100000;
  gtk_init(&argc, &argv);
  const fs::path dir = fs::temp_directory_path() / ("orv-bench-window-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "orvandimax.db";
  auto conn = db::open_database(file);
  if (!conn.ok()) die("open: " + conn.error());
  db::DbState state(std::move(conn).value(), file.string());
  App app;
  app.db = &state;
  app.app_data = dir;
  {
    auto g = state.lock();
    bench::generate(g.conn(), {.contacts = 100000, .documents = documents});
    bench::add_list_rows(g.conn(), documents);
    if (!g->one_i64("SELECT id FROM users WHERE username = 'admin'"))
      if (!auth::bootstrap_admin(g.conn(), "bench-pass").ok()) die("bootstrap_admin");
    // The page's calls are the desktop user's, as after a sign-in.
    session::set_desktop_user(g->one_i64("SELECT id FROM users WHERE username = 'admin'").value());
  }
  // The same tables with a tenth of the rows: the growth of each path.
  const std::int64_t tenth = std::max<std::int64_t>(documents / 10, 1);
  const fs::path small_file = dir / "tenth.db";
  auto small_conn = db::open_database(small_file);
  if (!small_conn.ok()) die("open: " + small_conn.error());
  db::DbState small(std::move(small_conn).value(), small_file.string());
  {
    auto g = small.lock();
    bench::generate(g.conn(), {.contacts = 10000, .documents = tenth});
    bench::add_list_rows(g.conn(), tenth);
    if (!g->one_i64("SELECT id FROM users WHERE username = 'admin'"))
      if (!auth::bootstrap_admin(g.conn(), "bench-pass").ok()) die("bootstrap_admin");
    if (g->one_i64("SELECT id FROM users WHERE username = 'admin'") !=
        state.lock()->one_i64("SELECT id FROM users WHERE username = 'admin'"))
      die("the two files' desktop users differ");
  }

  {
    const config::AppContext bare_ctx = config::build_app_context(orv_fixture_table);
    const config::AppContext page_ctx = config::build_app_context(orv_embedded_table);
    host::gtk::WindowHost bare_window(bare_ctx, {});
    host::gtk::WindowHost page_window(page_ctx, {});
    app.host = &page_window;
    // The time of the first rows the page's reader hands on: the moment its
    // reply worker first posts a slice of rows after the mark. The page
    // starts that worker as it loads, so the watch goes in before the
    // page's own scripts run.
    WebKitUserScript* watch = webkit_user_script_new(
        R"(
      const Base = window.Worker;
      window.firstRowsAt = 0;
      window.Worker = class extends Base {
        constructor(...a) {
          super(...a);
          this.addEventListener('message', (e) => {
            const d = e.data;
            if (d && ('rows' in d || 'part' in d || 'packed' in d)) {
              window.lastRowsAt = performance.now();
              if (!window.firstRowsAt) window.firstRowsAt = window.lastRowsAt;
            }
          });
        }
      };)",
        WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(page_window.view()), watch);
    webkit_user_script_unref(watch);
    bare_window.start(app);
    page_window.start(app);
    if (!spin_until([&] { return bare_window.page_loaded() && page_window.page_loaded(); }) ||
        !spin_until([&] { return js(bare_window.view(), "return window.fixtureReady === true;") == true; }) ||
        !spin_until([&] {
          return js(page_window.view(), "return typeof window.__orvandimaxHost?.call === 'function';") == true;
        }))
      die("the pages did not load");
    // The program's page opens its first screen and reads its settings for a
    // few seconds after it loads; a call timed in that time waits behind them
    // on the page's thread. The timing starts once no answer has come to the
    // page for two seconds, and once the first screen's notices (its hint on
    // a new installation, shown for twelve seconds) have gone and nothing on
    // it moves: the leaving of that hint is drawn in software under a virtual
    // display, seconds of the page's cores, and fell into whichever list was
    // timed at that moment.
    js(page_window.view(), R"(
      const h = window.__orvandimaxHost;
      window.lastHostCallAt = performance.now();
      for (const name of ['resolve', 'held']) {
        const answer = h[name];
        h[name] = (...a) => { window.lastHostCallAt = performance.now(); return answer.apply(h, a); };
      }
      return true;)");
    if (!spin_until([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (unsettled)
            return js(page_window.view(), "return performance.now() - window.lastHostCallAt > 2000;") == true;
          return js(page_window.view(),
                    "return performance.now() - window.lastHostCallAt > 2000 && "
                    "!document.querySelector('.ant-notification-notice, .ant-message-notice') && "
                    "!document.getAnimations().some((a) => a.playState === 'running');") == true;
        }))
      die("the page did not settle");

    const json everything = {{"startDate", "2023-01-01"}, {"endDate", "2025-12-31"}};
    const std::pair<const char*, json> listings[] = {{"get_documents", json::object()},
                                                     {"get_contacts", json::object()},
                                                     {"get_incomes", json::object()},
                                                     {"get_expenses", json::object()},
                                                     {"get_receivables", json::object()},
                                                     {"get_payables", json::object()},
                                                     {"get_crm_tasks", json::object()},
                                                     {"get_overdue_crm_tasks", json::object()},
                                                     {"get_crm_interaction_reminders", json::object()},
                                                     {"get_financial_events", everything},
                                                     {"get_calendar_reminders", everything},
                                                     {"get_sms_log", json::object()},
                                                     {"get_sms_campaigns", json::object()},
                                                     {"get_notifications", json::object()}};
    // ORV_BENCH_ONLY may name several lists, parted by commas: the data is
    // made once for them all.
    const char* names = std::getenv("ORV_BENCH_ONLY");
    std::vector<std::string> only;
    if (names)
      for (std::string_view rest = names; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        if (comma) only.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
    const int rounds = bench::runs_or(7);
    for (const auto& [name, args] : listings) {
      if (names && std::none_of(only.begin(), only.end(),
                                [&](const std::string& o) { return std::string(name).find(o) != std::string::npos; }))
        continue;
      const auto sqls = bench::statements_of(state, [&] {
        if (!bench::held_call(app, name, args).ok()) die(std::string(name) + " failed");
      });
      auto bare = [&] {
        auto g = state.lock();
        for (const auto& sql : sqls) {
          auto s = g->prepare(sql);
          bench::step_reading_every_column(s);
        }
      };
      auto alone = [&] {
        if (!bench::held_call(app, name, args).ok()) die(std::string(name) + " failed");
      };
      // The time the page waits, from its call to the value in hand (and to
      // its first rows), and the rows it received (so that a failed or empty
      // answer cannot pass).
      const std::string cmd = json(name).dump();
      const std::string args_text = args.dump();
      const std::string message_call =
          "const t = performance.now(); const v = await window.bridge('invoke', {cmd: " + cmd + ", args: " + args_text +
          "}); return [performance.now() - t, Array.isArray(v) ? v.length : -1, 0];";
      const std::string page_call =
          "window.firstRowsAt = 0; const t = performance.now(); "
          "const v = await window.__orvandimaxHost.call('invoke', {cmd: " +
          cmd + ", args: " + args_text +
          "}); const end = performance.now(); "
          "return [end - t, Array.isArray(v) ? v.length : -1, (window.firstRowsAt || end) - t];";
      std::int64_t rows = 0;
      auto in_window = [&](WebKitWebView* view, const std::string& call, double* first = nullptr) {
        json r = js(view, call);
        rows = r.at(1).get<std::int64_t>();
        if (rows <= 0) die(std::string(name) + ": the page received no list");
        if (first) *first = r.at(2).get<double>();
        return r.at(0).get<double>();
      };
      in_window(bare_window.view(), message_call);
      in_window(page_window.view(), page_call);
      bare();
      std::vector<double> message_ms, page_ms, first_ms, bare_ms, alone_ms, message_ratios, page_ratios, first_ratios;
      std::vector<double> page_web_cpu_ms, page_cpu_ms;
      for (int i = 0; i < rounds; ++i) {
        wait_until_quiet();
        auto a = Clock::now();
        bare();
        bare_ms.push_back(bench::ms_since(a));
        wait_until_quiet();
        a = Clock::now();
        alone();
        alone_ms.push_back(bench::ms_since(a));
        double first = 0;
        wait_until_quiet();
        // The CPU the page's call took, besides the timing thread's: the
        // web views' processes, and the host's threads (the command, its
        // reply's writer) with them.
        const std::int64_t web_before = web_views_cpu_ns(), others_before = others_cpu_ns();
        page_ms.push_back(in_window(page_window.view(), page_call, &first));
        page_web_cpu_ms.push_back(static_cast<double>(web_views_cpu_ns() - web_before) / 1e6);
        page_cpu_ms.push_back(static_cast<double>(others_cpu_ns() - others_before) / 1e6);
        first_ms.push_back(first);
        wait_until_quiet();
        message_ms.push_back(in_window(bare_window.view(), message_call));
        page_ratios.push_back(page_ms.back() / bare_ms.back());
        first_ratios.push_back(first_ms.back() / alone_ms.back());
        message_ratios.push_back(message_ms.back() / bare_ms.back());
      }
      // The growth: the page's path and the bare SQL on the file of a tenth
      // of the rows, in rounds of their own.
      const std::int64_t big_rows = rows;
      app.db = &small;
      const auto small_sqls = bench::statements_of(small, [&] {
        if (!bench::held_call(app, name, args).ok()) die(std::string(name) + " failed on the smaller file");
      });
      auto small_bare = [&] {
        auto g = small.lock();
        for (const auto& sql : small_sqls) {
          auto st = g->prepare(sql);
          bench::step_reading_every_column(st);
        }
      };
      in_window(page_window.view(), page_call);
      std::vector<double> small_page_ms, small_bare_ms;
      for (int i = 0; i < rounds; ++i) {
        wait_until_quiet();
        auto a = Clock::now();
        small_bare();
        small_bare_ms.push_back(bench::ms_since(a));
        wait_until_quiet();
        small_page_ms.push_back(in_window(page_window.view(), page_call));
      }
      const std::int64_t small_rows = rows;
      rows = big_rows;
      app.db = &state;
      if (std::getenv("ORV_BENCH_SPLIT")) {
        // Where the window's time goes: the call up to the ticket in the page
        // (the command, its text, the hand-over), the fetch of the held text
        // in the form the page's reader asks for, read as bytes and nothing
        // more (the web view's transfer), and the page's full path for
        // comparison.
        // The form the transfer is read in (see the top of the file).
        const char* form = std::getenv("ORV_BENCH_FORM");
        const std::string rows_form = json(form ? form : "packed").dump();
        const std::string split_call =
            "const h = window.__orvandimaxHost; const orig = h.held; let heldAt = 0, readMs = 0, bytes = 0, "
            "firstByte = 0, chunks = 0;"
            "h.held = async (id, r) => { heldAt = performance.now();"
            "  const res = await fetch(r.address + '/__host/reply', {method: 'POST', headers: {'Content-Type': "
            "'application/json', 'X-Orvandimax-Token': r.token, 'X-Orvandimax-Rows': " +
            rows_form +
            "}, body: "
            "JSON.stringify({ticket: r.ticket})});"
            "  const rd = res.body.getReader();"
            "  for (;;) { const {value, done} = await rd.read(); if (done) break; if (!bytes) firstByte = "
            "performance.now() - heldAt; bytes += value.length; ++chunks; }"
            "  readMs = performance.now() - heldAt; h.resolve(id, true, null); };"
            "const t = performance.now(); try { await h.call('invoke', {cmd: " +
            cmd + ", args: " + args_text +
            "}); } finally { h.held = orig; }"
            "return [heldAt - t, readMs, bytes, firstByte, chunks];";
        // The page's own share: its thread's time in decoding and parsing
        // the slices, and when the last slice came to it.
        const std::string page_share =
            "const parse = JSON.parse, decode = TextDecoder.prototype.decode; let parseMs = 0, decodeMs = 0;"
            "JSON.parse = function (...a) { const t0 = performance.now(); try { return parse.apply(this, a); } "
            "finally { parseMs += performance.now() - t0; } };"
            "TextDecoder.prototype.decode = function (...a) { const t0 = performance.now(); try { return "
            "decode.apply(this, a); } finally { decodeMs += performance.now() - t0; } };"
            "window.lastRowsAt = 0; const t = performance.now(); try { await window.__orvandimaxHost.call('invoke', "
            "{cmd: " +
            cmd + ", args: " + args_text +
            "}); } finally { JSON.parse = parse; TextDecoder.prototype.decode = decode; }"
            "const end = performance.now(); return [end - t, window.lastRowsAt - t, parseMs, decodeMs];";
        // The command alone as the window runs it for the page's reader (its
        // list streamed packed, the pieces going nowhere), against the same
        // command writing its whole text, as the rounds above time it, and
        // the bare SQL, in rounds with no page call between them.
        std::vector<double> streamed_ms, text_ms, own_bare_ms;
        double streamed_bytes = 0;
        for (int i = 0; i < rounds; ++i) {
          wait_until_quiet();
          auto a = Clock::now();
          auto sent = bench::streamed_call(app, name, args, true);
          streamed_ms.push_back(bench::ms_since(a));
          if (!sent.ok()) die(std::string(name) + " failed streamed");
          streamed_bytes = static_cast<double>(sent.value());
          wait_until_quiet();
          a = Clock::now();
          alone();
          text_ms.push_back(bench::ms_since(a));
          wait_until_quiet();
          a = Clock::now();
          bare();
          own_bare_ms.push_back(bench::ms_since(a));
        }
        std::printf("  split: the command streamed packed %.1f ms (%.1f MB), as its whole text %.1f, bare %.1f ms\n",
                    bench::median(streamed_ms), streamed_bytes / 1e6, bench::median(text_ms),
                    bench::median(own_bare_ms));
        std::vector<double> share_total, share_last, share_parse, share_decode;
        for (int i = 0; i < rounds; ++i) {
          wait_until_quiet();
          json r = js(page_window.view(), page_share);
          share_total.push_back(r.at(0).get<double>());
          share_last.push_back(r.at(1).get<double>());
          share_parse.push_back(r.at(2).get<double>());
          share_decode.push_back(r.at(3).get<double>());
        }
        std::printf(
            "  split: page path %.1f ms, last slice in the page at %.1f, the page's parse %.1f, decode %.1f ms\n",
            bench::median(share_total), bench::median(share_last), bench::median(share_parse),
            bench::median(share_decode));
        std::vector<double> held_ms, read_ms, first_byte_ms, chunks;
        double bytes = 0;
        for (int i = 0; i < rounds; ++i) {
          wait_until_quiet();
          json r = js(page_window.view(), split_call);
          held_ms.push_back(r.at(0).get<double>());
          read_ms.push_back(r.at(1).get<double>());
          bytes = r.at(2).get<double>();
          first_byte_ms.push_back(r.at(3).get<double>());
          chunks.push_back(r.at(4).get<double>());
        }
        std::printf(
            "  split: bare %.1f, command %.1f, ticket in page %.1f, fetch read %.1f (first byte %.1f, %.1f "
            "MB in %.0f reads), page path %.1f ms\n",
            bench::median(bare_ms), bench::median(alone_ms), bench::median(held_ms), bench::median(read_ms),
            bench::median(first_byte_ms), bytes / 1e6, bench::median(chunks), bench::median(page_ms));
      }
      std::printf("%s, %lld rows\n", name, static_cast<long long>(rows));
      std::printf("  %-44s %10.2f ms  floor %10.2f ms  ratio %6.2f (paired)\n",
                  "window's page (loopback reader) / bare SQL", bench::median(page_ms), bench::median(bare_ms),
                  bench::median(page_ratios));
      std::printf("  %-44s %10.2f ms  floor %10.2f ms  ratio %6.2f (paired)\n",
                  "first rows in the page / command alone", bench::median(first_ms), bench::median(alone_ms),
                  bench::median(first_ratios));
      std::printf("  CPU of each page call: the web views' processes %.1f ms, with the host's threads %.1f ms\n",
                  bench::median(page_web_cpu_ms), bench::median(page_cpu_ms));
      std::printf("  %-44s %10.2f ms  floor %10.2f ms  ratio %6.2f (paired)\n", "window's message path / bare SQL",
                  bench::median(message_ms), bench::median(bare_ms), bench::median(message_ratios));
      std::printf("  growth %lld → %lld rows: window's page ×%.2f (%.2f → %.2f ms), bare SQL ×%.2f\n",
                  static_cast<long long>(small_rows), static_cast<long long>(big_rows),
                  bench::median(page_ms) / bench::median(small_page_ms), bench::median(small_page_ms),
                  bench::median(page_ms), bench::median(bare_ms) / bench::median(small_bare_ms));
      if (quiet.waits) {
        std::printf(
            "  before each timed call: waited a median %.0f ms (longest %.0f) for quiet, %d of %d waits ran out\n",
            bench::median(quiet.waited_ms), *std::max_element(quiet.waited_ms.begin(), quiet.waited_ms.end()),
            quiet.ran_out, quiet.waits);
        quiet = {};
      }
    }
    app.host = nullptr;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
