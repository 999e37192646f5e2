// The desktop window with a real WebKit web view: the page from our own
// scheme under its policy, the bridge's answers on the main thread, the
// navigation rules, the close request the page may hold, the native boxes and
// file dialogs, and a screenshot of the program's own page.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

#include "config/app_config.h"
#include "host/gtk/window_host.h"
#include "host/serve.h"
#include "main/setup.h"
#include "records/text_rows.h"
#include "support/test_app.h"
#include "support/window_page.h"
#include "table/command.h"

extern const orv::host::EmbeddedTable orv_fixture_table;
extern const orv::host::EmbeddedTable orv_embedded_table;

namespace orv::host::gtk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::thread::id main_thread_id;
std::atomic<int> inline_runs{0};

Result<bool> window_test_on_main(App&) {
  ++inline_runs;
  return std::this_thread::get_id() == main_thread_id;
}
Result<std::string> window_test_task(App&, std::string text) {
  std::this_thread::sleep_for(20ms);
  return "task:" + text + (std::this_thread::get_id() == main_thread_id ? ":main" : ":worker");
}
Result<std::vector<std::string>> window_test_rows(App&, std::int64_t count) {
  std::vector<std::string> rows;
  for (std::int64_t i = 0; i < count; ++i) rows.push_back("ردیف \"" + std::to_string(i) + "\", [سطر]");
  return rows;
}
// A long list of records written a row at a time, as the listings write
// theirs, a day and an empty field the same from row to row: it stops
// halfway until the page says it holds the list's ticket (so that what the
// page has then came before the list was whole), and fails at `fail_at`.
// (No page contract holds the probes: the rows' type names no fields.)
std::atomic<bool> page_holds_ticket{false};
std::atomic<bool> ticket_came_midway{false};
constexpr std::string_view kStreamFailure = "فهرست نیمه‌کاره ماند: دیسک پر است";
Result<bool> window_test_mark(App&) {
  page_holds_ticket = true;
  return true;
}
// The page's reply worker reads the list packed: past its first piece the
// rows are written as cells, counted here.
std::atomic<int> packed_rows{0};
Result<rec::TextRows<std::string>> window_test_stream(App&, std::int64_t count, std::int64_t fail_at) {
  page_holds_ticket = false;
  ticket_came_midway = false;
  packed_rows = 0;
  auto at = std::make_shared<std::int64_t>(0);
  // Whether there is a next row; fails at `fail_at`, waits halfway.
  auto next = [at, count, fail_at] {
    if (*at == count) return false;
    if (*at == fail_at) throw std::runtime_error(std::string(kStreamFailure));
    if (count >= 1000 && *at == count / 2) {
      for (int i = 0; i < 1000 && !page_holds_ticket; ++i) std::this_thread::sleep_for(10ms);
      ticket_came_midway = page_holds_ticket.load();
    }
    return true;
  };
  auto text = [](std::int64_t i) { return "ردیف \"" + std::to_string(i) + "\", [سطر] " + std::string(100, 'x'); };
  auto day = [](std::int64_t i) { return "1403-01-" + std::to_string(10 + i / 1000); };
  rec::TextRows<std::string> rows;
  rows.write_next = [at, next, text, day](std::string& out, rec::KeyOrder) {
    if (!next()) return false;
    out += "{\"n\":" + std::to_string(*at) + ",\"text\":";
    rec::write_string(out, text(*at));
    out += ",\"day\":\"" + day(*at) + "\",\"none\":null}";
    ++*at;
    return true;
  };
  rows.pack_next = [at, next, text, day](rec::PackedCells& cells, rec::KeyOrder) {
    if (!next()) return false;
    cells.integer(*at);
    cells.text(text(*at));
    cells.text(day(*at));
    cells.null();
    ++*at;
    ++packed_rows;
    return true;
  };
  return rows;
}

const Registration window_probes{
    command("window_test_mark", Runs::inline_, window_test_mark),
    command("window_test_stream", Runs::task, window_test_stream, arg<std::int64_t>("count"),
            arg<std::int64_t>("failAt")),
    command("window_test_on_main", Runs::inline_, window_test_on_main),
    command("window_test_task", Runs::task, window_test_task, arg<std::string>("text")),
    command("window_test_rows", Runs::task, window_test_rows, arg<std::int64_t>("count")),
};

template <class F>
bool spin_until(F done, std::chrono::milliseconds timeout = 20s) {
  return test::spin_until(done, timeout);
}
void spin_for(std::chrono::milliseconds d) {
  auto until = std::chrono::steady_clock::now() + d;
  spin_until([&] { return std::chrono::steady_clock::now() > until; }, d + 1s);
}

// Runs an async function body in the page and returns its value as JSON.
json js(WebKitWebView* view, const std::string& body) {
  test::PageAnswer a = test::run_in_page(view, body, 20s);
  EXPECT_TRUE(a.done) << body;
  EXPECT_EQ(a.error, "") << body;
  return a.result.empty() ? json() : json::parse(a.result);
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    main_thread_id = std::this_thread::get_id();
    ctx = config::build_app_context(orv_fixture_table);
    host = std::make_unique<WindowHost>(ctx, profile.path());
    host->set_launcher([this](const std::string& uri) -> Result<void> {
      launched.push_back(uri);
      return ok();
    });
    t.app.host = host.get();
  }
  void TearDown() override {
    host.reset();
    spin_for(50ms);
  }
  void start_page() {
    host->start(t.app);
    ASSERT_TRUE(spin_until([&] { return host->page_loaded(); }));
    ASSERT_TRUE(spin_until([&] { return js(host->view(), "return window.fixtureReady === true;") == true; }));
  }
  json call(const std::string& op, const json& args) {
    return js(host->view(), "return await window.call(" + json(op).dump() + ", " + args.dump() + ");");
  }

  test::TempDir profile;
  test::TestApp t;
  config::AppContext ctx;
  std::unique_ptr<WindowHost> host;
  std::vector<std::string> launched;
};

TEST_F(Window, IsTheConfiguredMainWindow) {
  GtkWindow* w = host->window();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(gtk_window_get_title(w), "OrvandiMax");
  EXPECT_STREQ(gtk_window_get_role(w), "main");
  EXPECT_NE(gtk_window_get_icon(w), nullptr);
  int dw = 0, dh = 0;
  gtk_window_get_default_size(w, &dw, &dh);
  EXPECT_EQ(dw, 1400);
  EXPECT_EQ(dh, 900);
  // It cannot be made smaller than 1200 × 700.
  gtk_window_unmaximize(w);
  gtk_window_resize(w, 800, 500);
  spin_for(300ms);
  int cw = 0, ch = 0;
  gtk_window_get_size(w, &cw, &ch);
  EXPECT_GE(cw, 1200);
  EXPECT_GE(ch, 700);
}

TEST_F(Window, ThePageComesFromOurSchemeUnderItsPolicy) {
  start_page();
  json probe = js(host->view(), R"(
    const font = await fetch('/assets/fonts/Sample%20Font.ttf');
    const route = await fetch('/documents/7');
    return {
      title: document.title, origin: location.origin, secure: window.isSecureContext,
      inline: window.inlineScriptRan === true, eval: window.evalAllowed,
      background: getComputedStyle(document.getElementById('root')).backgroundColor,
      fontType: font.headers.get('content-type'), fontSize: (await font.arrayBuffer()).byteLength,
      policy: font.headers.get('content-security-policy'),
      route: (await route.text()).includes('<div id="root"></div>'),
    };)");
  EXPECT_EQ(probe["title"], "صفحهٔ آزمایشی");
  EXPECT_EQ(probe["origin"], "orvandimax://localhost");
  EXPECT_EQ(probe["secure"], true);
  EXPECT_EQ(probe["inline"], false);  // inline scripts are refused by the policy
  EXPECT_EQ(probe["eval"], false);
  EXPECT_EQ(probe["background"], "rgb(255, 210, 74)");  // the crossorigin style sheet loaded
  EXPECT_EQ(probe["fontType"], "font/ttf");
  EXPECT_EQ(probe["fontSize"],
            fs::file_size(fs::path(ORV_SOURCE_DIR) / "tests/host/fixture_site/assets/fonts/Sample Font.ttf"));
  EXPECT_EQ(probe["policy"], kContentSecurityPolicy);
  EXPECT_EQ(probe["route"], true);
}

TEST_F(Window, BridgeCallsAreAnsweredOnTheMainThread) {
  start_page();
  EXPECT_EQ(call("invoke", {{"cmd", "window_test_on_main"}}), (json{{"ok", true}, {"value", true}}));
  EXPECT_EQ(call("invoke", {{"cmd", "window_test_task"}, {"args", {{"text", "سلام"}}}}),
            (json{{"ok", true}, {"value", "task:سلام:worker"}}));
  EXPECT_EQ(call("invoke", {{"cmd", "no_such_command"}}),
            (json{{"ok", false}, {"error", "Command no_such_command not found"}}));
  EXPECT_EQ(call("invoke", {{"cmd", "plugin:sql|select"}, {"args", {{"db", "sqlite:orvandimax.db"}}}}),
            (json{{"ok", false}, {"error", "Command plugin:sql|select not allowed by ACL"}}));

  // Several calls in flight, answered in any order, each to its own caller.
  json many = js(host->view(), R"(
    const names = ['a', 'b', 'c', 'd', 'e'];
    const got = await Promise.all(names.map((n) => window.bridge('invoke', {cmd: 'window_test_task', args: {text: n}})));
    return got;)");
  EXPECT_EQ(many, json({"task:a:worker", "task:b:worker", "task:c:worker", "task:d:worker", "task:e:worker"}));

  EXPECT_EQ(call("zoom", {{"factor", 1.5}}), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(host->view()), 1.5);
  EXPECT_EQ(call("zoom", {{"factor", 7}})["ok"], false);
  EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(host->view()), 1.5);

  EXPECT_EQ(call("open", {{"url", "https://example.org/help"}})["ok"], true);
  EXPECT_EQ(call("open", {{"url", "file:///etc/passwd"}})["ok"], false);
  EXPECT_EQ(call("invoke", {{"cmd", "plugin:shell|open"}, {"args", {{"path", "mailto:support@example.org"}}}})["ok"],
            true);
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/help", "mailto:support@example.org"}));
}

// A reply goes to the page as the text the command wrote, which the page
// reads as JSON: a long one, and characters that JSON escapes or that
// JavaScript source treats apart, arrive as the value they encode, and an
// error as its text.
TEST_F(Window, RepliesReachThePageAsTheValueTheirTextEncodes) {
  start_page();
  json got = js(host->view(), R"(
    const piece = 'سلام "quoted" back\\slash \u2028 \u2029 </script> \x01 \t ' + String.fromCodePoint(0x1F600);
    const long = piece.repeat(40000);
    const r = await window.bridge('invoke', {cmd: 'window_test_task', args: {text: long}});
    const e = await window.call('invoke', {cmd: 'no_such_"command"'});
    return [long.length > 1000000, r === 'task:' + long + ':worker', e];)");
  EXPECT_EQ(got, json({true, true, {{"ok", false}, {"error", "Command no_such_\"command\" not found"}}}));
}

// A page that reads replies over the loopback bridge says so in its call: a
// long reply then comes as a ticket, which the page (of its own origin, not
// the bridge's) fetches once with the bridge's token, and a short one or an
// error comes as ever. Nothing is handed out without the token, twice, or
// to another origin.
TEST_F(Window, LongRepliesAreHeldOnTheLoopbackBridgeForThePage) {
  start_page();
  json got = js(host->view(), R"(
    const h = window.__orvandimaxHost;
    const send = (cmd, text) => new Promise((resolve) => {
      h.held = (id, reply) => resolve({held: reply});
      window.webkit.messageHandlers.orvandimax.postMessage(JSON.stringify(
        {id: 1000 + text.length, op: 'invoke', cmd, args: {text}, bridgeReplies: true}));
      const before = h.resolve;
      h.resolve = (id, ok, payload) => { h.resolve = before; resolve({ok, payload}); };
    });
    const long = 'ردیف '.repeat(20000);
    const short = await send('window_test_task', 'کوتاه');
    const failed = await send('no_such_command', long);
    const {held} = await send('window_test_task', long);
    const fetchReply = (token, ticket) => fetch(held.address + '/__host/reply', {method: 'POST',
      headers: {'Content-Type': 'application/json', 'X-Orvandimax-Token': token}, body: JSON.stringify({ticket})});
    const refused = await fetchReply('0'.repeat(64), held.ticket);
    const first = await fetchReply(held.token, held.ticket);
    const value = (await first.json()).value;
    const again = await fetchReply(held.token, held.ticket);
    return {short, failed, address: held.address, refused: refused.status, status: first.status,
            whole: value === 'task:' + long + ':worker', again: again.status, gone: (await again.json()).error};)");
  EXPECT_EQ(got["short"], (json{{"ok", true}, {"payload", "task:کوتاه:worker"}}));
  EXPECT_EQ(got["failed"]["ok"], false);
  EXPECT_EQ(got["address"].get<std::string>().rfind("http://127.0.0.1:", 0), 0u) << got.dump();
  EXPECT_EQ(got["refused"], 403);
  EXPECT_EQ(got["status"], 200);
  EXPECT_EQ(got["whole"], true);
  EXPECT_EQ(got["again"], 404);
  EXPECT_EQ(got["gone"], "پاسخ برنامه دیگر در دسترس نیست. دوباره تلاش کنید.");
}

TEST_F(Window, MessagesThatAreNoRequestsAreDropped) {
  start_page();
  int before = inline_runs;
  // Not JSON, no id, no op: nothing runs; an answerable one gets an error.
  json r = js(host->view(), R"(
    const h = window.webkit.messageHandlers.orvandimax;
    h.postMessage('not json');
    h.postMessage(JSON.stringify({op: 'invoke', cmd: 'window_test_on_main'}));
    h.postMessage({id: 99, op: 'invoke', cmd: 'window_test_on_main'});
    return await window.call('nope', {});)");
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["error"], "Unknown host operation: nope");
  spin_for(200ms);
  EXPECT_EQ(inline_runs, before);
}

// A mouse click at (x, y) of the widget, delivered as GTK delivers the pointer's.
void click(GtkWidget* w, double x, double y) {
  GdkWindow* gw = gtk_widget_get_window(w);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gw)));
  for (GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    if (type == GDK_MOTION_NOTIFY) {
      e->motion.window = GDK_WINDOW(g_object_ref(gw));
      e->motion.x = x;
      e->motion.y = y;
      e->motion.time = GDK_CURRENT_TIME;
    } else {
      e->button.window = GDK_WINDOW(g_object_ref(gw));
      e->button.x = x;
      e->button.y = y;
      e->button.button = 1;
      e->button.time = GDK_CURRENT_TIME;
      if (type == GDK_BUTTON_RELEASE) e->button.state = GDK_BUTTON1_MASK;
    }
    gdk_event_set_device(e, pointer);
    gtk_widget_event(w, e);
    gdk_event_free(e);
    spin_for(30ms);
  }
}

TEST_F(Window, ThePageNeverLeavesItsOrigin) {
  start_page();
  // Scripts run from the test count as the user's gesture, so the address
  // goes to the system browser; the view itself stays on our page.
  js(host->view(), "location.href = 'https://example.org/elsewhere'; return null;");
  spin_for(500ms);
  EXPECT_STREQ(webkit_web_view_get_uri(host->view()), kPageUri);
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/elsewhere"}));

  launched.clear();
  // A real click on a link that opens a new window, as the user makes it.
  for (std::string_view href : {"ftp://example.org/x", "https://example.org/new"}) {
    js(host->view(), std::string(R"(
      document.querySelectorAll('a').forEach((a) => a.remove());
      const a = document.createElement('a');
      a.href = ')") + std::string(href) +
                         R"('; a.target = '_blank'; a.textContent = 'link';
      a.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:200px;display:block;z-index:9';
      a.addEventListener('click', () => { window.clicks = (window.clicks || 0) + 1; }); document.body.appendChild(a); return null;)");
    spin_for(100ms);
    click(GTK_WIDGET(host->view()), 50, 50);
    spin_for(500ms);
  }
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/new"}));  // never the ftp one
  EXPECT_EQ(js(host->view(), "return window.clicks;"), 2);                     // both clicks arrived
  int shown = 0;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) shown += gtk_widget_get_visible(GTK_WIDGET(l->data)) ? 1 : 0;
  g_list_free(tops);
  EXPECT_EQ(shown, 1);  // no second window

  webkit_web_view_load_uri(host->view(), "file:///etc/hostname");  // as a dropped file would
  spin_for(500ms);
  EXPECT_STREQ(webkit_web_view_get_uri(host->view()), kPageUri);
  EXPECT_EQ(js(host->view(), "return window.fixtureReady;"), true);  // the same page, not reloaded
}

TEST_F(Window, TheCloseButtonAsksThePageWhichMayHoldIt) {
  start_page();
  js(host->view(), "window.holdClose = true; return null;");
  gtk_window_close(host->window());
  ASSERT_TRUE(spin_until([&] { return js(host->view(), "return window.events.length;") == 1; }));
  spin_for(300ms);
  EXPECT_FALSE(host->window_gone());
  EXPECT_EQ(js(host->view(), "return window.events;"), json({"close-requested"}));

  // Asked again, it holds again; then the page lets it close.
  gtk_window_close(host->window());
  ASSERT_TRUE(spin_until([&] { return js(host->view(), "return window.events.length;") == 2; }));
  EXPECT_FALSE(host->window_gone());
  // No answer is waited for here: the web view goes with the window as the
  // page's call is taken, and an answer still on its way goes with it.
  webkit_web_view_evaluate_javascript(host->view(), "window.bridge('close', {})", -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  EXPECT_TRUE(spin_until([&] { return host->window_gone(); }));
}

// Counts the program's own warnings while it lives.
class Warnings {
 public:
  Warnings()
      : handler_(g_log_set_handler(
            nullptr, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
            [](const gchar*, GLogLevelFlags, const gchar* text, gpointer p) {
              static_cast<std::vector<std::string>*>(p)->push_back(text);
            },
            &texts_)) {}
  ~Warnings() { g_log_remove_handler(nullptr, handler_); }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
  guint handler_;
};

// The window the page closes goes at once, before the page has taken the
// answer to its close: the answer went out, and no failure is logged.
TEST_F(Window, ThePageClosesItsWindowWithoutAFailedReply) {
  start_page();
  Warnings warnings;
  // The page's thread stays busy after it asks, so that its answer is still
  // to be taken when the window goes.
  webkit_web_view_evaluate_javascript(host->view(),
                                      "window.bridge('close', {}); const until = performance.now() + 300;"
                                      "while (performance.now() < until) {}",
                                      -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(spin_until([&] { return host->window_gone(); }));
  spin_for(500ms);
  EXPECT_EQ(warnings.texts(), std::vector<std::string>{});
}

TEST_F(Window, WithNoListenerTheWindowCloses) {
  start_page();
  gtk_window_close(host->window());
  EXPECT_TRUE(spin_until([&] { return host->window_gone(); }));
}

TEST_F(Window, BeforeThePageRunsTheWindowClosesAtOnce) {
  gtk_window_close(host->window());
  EXPECT_TRUE(spin_until([&] { return host->window_gone(); }, 2s));
}

GtkWidget* find_toplevel(GType type) {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

TEST_F(Window, ConfirmAndMessageBoxesAnswerWhatWasClicked) {
  start_page();
  for (auto [response, expect] : {std::pair{GTK_RESPONSE_OK, true}, std::pair{GTK_RESPONSE_CANCEL, false}}) {
    js(host->view(),
       "window.confirmed = undefined; window.bridge('confirm', {text: 'حذف شود؟', title: 'تأیید'})"
       ".then((v) => { window.confirmed = v; }); return null;");
    GtkWidget* box = nullptr;
    ASSERT_TRUE(spin_until([&] { return (box = find_toplevel(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "تأیید");
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    EXPECT_STREQ(text, "حذف شود؟");
    g_free(text);
    gtk_dialog_response(GTK_DIALOG(box), response);
    ASSERT_TRUE(spin_until([&] { return js(host->view(), "return window.confirmed !== undefined;") == true; }));
    EXPECT_EQ(js(host->view(), "return window.confirmed;"), expect);
  }
  js(host->view(),
     "window.told = false; window.bridge('message', {text: 'ذخیره شد'}).then(() => { window.told = true; }); return "
     "null;");
  GtkWidget* box = nullptr;
  ASSERT_TRUE(spin_until([&] { return (box = find_toplevel(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "OrvandiMax");
  gtk_widget_destroy(box);  // closed without a button: still answered
  EXPECT_TRUE(spin_until([&] { return js(host->view(), "return window.told;") == true; }));
}

// Answers the next file chooser that appears, from inside its own loop.
struct ChooserScript {
  GtkResponseType response = GTK_RESPONSE_NONE;
  bool answered = false;
  std::vector<std::string> filter_names;
};

// Answers every chooser it sees until the test removes it: a response given
// before the dialog's own loop is listening can be lost, so it is given again.
gboolean answer_chooser(gpointer p) {
  auto* s = static_cast<ChooserScript*>(p);
  GtkWidget* d = find_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  if (!d) return G_SOURCE_CONTINUE;
  if (!s->answered) {
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(d));
    for (GSList* f = filters; f; f = f->next)
      s->filter_names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
    g_slist_free(filters);
  }
  gtk_dialog_response(GTK_DIALOG(d), s->response);
  s->answered = true;
  return G_SOURCE_CONTINUE;
}

TEST_F(Window, FileDialogsAskedFromATaskRunOnTheMainThread) {
  test::TempDir where;
  DialogRequest save;
  save.kind = DialogRequest::Kind::save_file;
  save.title = "ذخیره پشتیبان";
  save.filters = {{"SQLite Database", {"db"}}};
  save.default_path = (where.path() / "backup.db").string();

  for (auto [response, expect] :
       {std::pair{GTK_RESPONSE_ACCEPT, std::optional<std::string>((where.path() / "backup.db").string())},
        std::pair{GTK_RESPONSE_CANCEL, std::optional<std::string>()}}) {
    ChooserScript script;
    script.response = response;
    guint source = g_timeout_add(100, answer_chooser, &script);
    auto chosen = std::async(std::launch::async, [&] { return host->file_dialog(save); });
    ASSERT_TRUE(spin_until([&] { return chosen.wait_for(0s) == std::future_status::ready; }));
    g_source_remove(source);
    EXPECT_TRUE(script.answered);
    EXPECT_EQ(chosen.get(), expect);
    EXPECT_EQ(script.filter_names, std::vector<std::string>{"SQLite Database"});
  }
}

// The program's own page reads a long reply over the window's loopback
// bridge, a list in slices and any other value whole, through the reader it
// shares with browser mode; a short one still comes as a message.
TEST(WindowProgram, ThePageReadsLongRepliesOverTheLoopbackBridge) {
  main_thread_id = std::this_thread::get_id();
  test::TempDir data;
  auto ctx = config::build_app_context(orv_embedded_table);
  App app;
  app.app_data = data.path();
  WindowHost host(ctx, app.app_data);
  app.host = &host;
  ASSERT_TRUE(setup_app(app).ok());
  host.start(app);
  ASSERT_TRUE(spin_until([&] { return host.page_loaded(); }, 30s));
  ASSERT_TRUE(spin_until(
      [&] { return js(host.view(), "return typeof window.__orvandimaxHost?.call === 'function';") == true; }, 30s));
  json got = js(host.view(), R"(
    const h = window.__orvandimaxHost;
    let held = 0;
    const fetchHeld = h.held.bind(h);
    h.held = (id, reply) => { held++; fetchHeld(id, reply); };
    const rows = await h.call('invoke', {cmd: 'window_test_rows', args: {count: 5000}});
    const afterRows = held;
    const long = 'ردیف '.repeat(20000);
    const text = await h.call('invoke', {cmd: 'window_test_task', args: {text: long}});
    const afterText = held;
    const short = await h.call('invoke', {cmd: 'window_test_rows', args: {count: 3}});
    return {count: rows.length, first: rows[0], last: rows[4999], afterRows, text: text === 'task:' + long + ':worker',
            afterText, short, afterShort: held};)");
  EXPECT_EQ(got["count"], 5000);
  EXPECT_EQ(got["first"], "ردیف \"0\", [سطر]");
  EXPECT_EQ(got["last"], "ردیف \"4999\", [سطر]");
  EXPECT_EQ(got["afterRows"], 1);
  EXPECT_EQ(got["text"], true);
  EXPECT_EQ(got["afterText"], 2);
  EXPECT_EQ(got["short"], json({"ردیف \"0\", [سطر]", "ردیف \"1\", [سطر]", "ردیف \"2\", [سطر]"}));
  EXPECT_EQ(got["afterShort"], 2);
}

// A long list goes out to the page while its command still writes it, and
// the page's reader takes it whole and in order; a command that fails after
// some rows went out fails in the page with its own text, never as a
// shorter list.
TEST(WindowProgram, TheLongListsReachThePageWhileTheyAreWritten) {
  main_thread_id = std::this_thread::get_id();
  test::TempDir data;
  auto ctx = config::build_app_context(orv_embedded_table);
  App app;
  app.app_data = data.path();
  WindowHost host(ctx, app.app_data);
  app.host = &host;
  ASSERT_TRUE(setup_app(app).ok());
  host.start(app);
  ASSERT_TRUE(spin_until([&] { return host.page_loaded(); }, 30s));
  ASSERT_TRUE(spin_until(
      [&] { return js(host.view(), "return typeof window.__orvandimaxHost?.call === 'function';") == true; }, 30s));
  const std::string calls = R"(
    const h = window.__orvandimaxHost;
    const fetchHeld = h.held.bind(h);
    h.held = (id, reply) => {
      window.webkit.messageHandlers.orvandimax.postMessage(JSON.stringify(
        {id: 1e9, op: 'invoke', cmd: 'window_test_mark'}));
      fetchHeld(id, reply);
    };
    const call = (args) => h.call('invoke', {cmd: 'window_test_stream', args}).then(
      (rows) => ({rows: rows.length,
                  ordered: rows.every((r, i) => r.n === i && r.text.startsWith('ردیف "' + i + '", [سطر] x') &&
                                                r.day === '1403-01-' + (10 + Math.floor(i / 1000)) && r.none === null &&
                                                Object.keys(r).join() === 'n,text,day,none'),
                  last: rows[rows.length - 1].text}),
      (e) => ({error: e.message}));
  )";
  // The page's reply worker starts with the page; once it has fetched a long
  // reply it has surely run, and the page asks for its lists packed.
  (void)js(
      host.view(),
      "return (await window.__orvandimaxHost.call('invoke', {cmd: 'window_test_rows', args: {count: 5000}})).length;");
  spin_for(500ms);
  json whole = js(host.view(), calls + "return await call({count: 20000, failAt: -1});");
  EXPECT_TRUE(ticket_came_midway);
  EXPECT_GT(packed_rows, 10000);
  EXPECT_EQ(whole["rows"], 20000) << whole.dump();
  EXPECT_EQ(whole["ordered"], true);
  EXPECT_EQ(whole["last"], "ردیف \"19999\", [سطر] " + std::string(100, 'x'));
  json failed = js(host.view(), calls + "return await call({count: 20000, failAt: 15000});");
  EXPECT_TRUE(ticket_came_midway);
  EXPECT_EQ(failed, json({{"error", kStreamFailure}}));
  EXPECT_GT(packed_rows, 5000);
  // A short list never streams: it comes as a message.
  json small = js(host.view(), calls + "return await call({count: 3, failAt: -1});");
  EXPECT_EQ(small["rows"], 3);
}

TEST(WindowProgram, ShowsTheProgramsOwnPage) {
  // The program's start, minus main(): the window, the setup hook, the page.
  main_thread_id = std::this_thread::get_id();
  test::TempDir data;
  auto ctx = config::build_app_context(orv_embedded_table);
  App app;
  app.app_data = data.path();
  WindowHost host(ctx, app.app_data);
  app.host = &host;
  ASSERT_TRUE(setup_app(app).ok());
  ASSERT_NE(app.db, nullptr);
  host.start(app);
  ASSERT_TRUE(spin_until([&] { return host.page_loaded(); }, 30s));
  EXPECT_EQ(js(host.view(), "return document.title;"), "OrvandiMax — صدور فاکتور فروش");
  // The page has drawn itself before a picture of the window is kept.
  ASSERT_TRUE(spin_until(
      [&] { return js(host.view(), "return document.getElementById('root')?.childElementCount > 0;") == true; }, 15s))
      << "the page put nothing into #root within 15 s";
  // The window repaints on its own frame clock, and a loaded machine may take a
  // while: capture again until something is drawn (a blank window has a single
  // colour) or the time is up.
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(host.window()));
  ASSERT_NE(gw, nullptr);
  auto count_colours = [](GdkPixbuf* shot) {
    std::set<std::uint32_t> colours;
    const guchar* px = gdk_pixbuf_get_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), nch = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); y += 7)
      for (int x = 0; x < gdk_pixbuf_get_width(shot); x += 7) {
        const guchar* p = px + y * stride + x * nch;
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
      }
    return colours.size();
  };
  GdkPixbuf* shot = nullptr;
  std::size_t colours = 0;
  auto until = std::chrono::steady_clock::now() + 30s;
  do {
    if (shot) g_object_unref(shot);
    gtk_widget_queue_draw(GTK_WIDGET(host.window()));
    spin_for(500ms);
    shot = gdk_pixbuf_get_from_window(gw, 0, 0, gdk_window_get_width(gw), gdk_window_get_height(gw));
    ASSERT_NE(shot, nullptr);
    colours = count_colours(shot);
  } while (colours <= 2 && std::chrono::steady_clock::now() < until);
  fs::path dir = fs::path(ORV_SOURCE_DIR) / "test-artifacts";
  fs::create_directories(dir);
  GError* e = nullptr;
  EXPECT_TRUE(gdk_pixbuf_save(shot, (dir / "window.png").c_str(), "png", &e, nullptr)) << (e ? e->message : "");
  if (e) g_error_free(e);
  EXPECT_GT(colours, 2u);
  g_object_unref(shot);
}

}  // namespace
}  // namespace orv::host::gtk
