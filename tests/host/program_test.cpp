// The real program, started the way a user starts it, with a temporary home:
// start-up failures and their exit codes, browser mode end to end, the server
// line of server mode, and a window under a virtual X server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/process.h"
#include "host/serve.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Program : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env() const { return program_env(home.path()); }
  fs::path app_data() const { return home.path() / "data" / "com.orvandimax.app"; }
  std::unique_ptr<Process> run(std::vector<std::string> args) {
    args.insert(args.begin(), ORV_PROGRAM);
    return std::make_unique<Process>(args, env());
  }
  // Starts browser mode and returns the address it printed.
  std::string start_browser(Process& p) {
    auto line = p.line_starting("http://127.0.0.1:", 30s);
    return line.value_or("");
  }
  static void set_settings(const fs::path& db, const std::vector<std::pair<std::string, std::string>>& kv) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    for (auto& [k, v] : kv) {
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", -1, &st, nullptr),
                SQLITE_OK)
          << sqlite3_errmsg(h);
      sqlite3_bind_text(st, 1, k.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, v.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
      sqlite3_finalize(st);
    }
    sqlite3_close(h);
  }
  static int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    int port = ntohs(a.sin_port);
    close(s);
    return port;
  }
  TempDir home;
};

TEST_F(Program, ADatabaseThatCannotBeUsedEndsStartUpWith101) {
  fs::create_directories(app_data() / "orvandimax.db");  // a folder where the file should be
  auto p = run({"--browser", "--port", "0"});
  ASSERT_TRUE(p->started());
  EXPECT_EQ(p->wait_exit(30s), 101);
  EXPECT_EQ(p->err(), "Failed to setup app: error encountered during setup hook: unable to open database file\n");
  EXPECT_EQ(p->out(), "");  // no address: nothing is served
  // The print preference runs before the database.
  EXPECT_TRUE(fs::exists(app_data() / "Default" / "Preferences"));
}

TEST_F(Program, BadHostOptionsAreAUsageError) {
  auto p = run({"--frobnicate"});
  EXPECT_EQ(p->wait_exit(30s), 2);
  EXPECT_NE(p->err().find("unknown option --frobnicate"), std::string::npos);
  EXPECT_NE(p->err().find("--test-hooks"), std::string::npos);
}

TEST_F(Program, BrowserModeServesThePageAndEndsWithZeroWhenClosed) {
  auto p = run({"--test-hooks", "--port", "0"});
  std::string address = start_browser(*p);
  ASSERT_FALSE(address.empty()) << p->err();
  auto hash = address.find("/#token=");
  ASSERT_NE(hash, std::string::npos);
  std::string token = address.substr(hash + 8);
  EXPECT_EQ(token.size(), 64u);
  int port = std::stoi(address.substr(17, hash - 17));
  EXPECT_TRUE(fs::exists(app_data() / "orvandimax.db"));

  httplib::Client c("127.0.0.1", port);
  auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), host::kContentSecurityPolicy);
  EXPECT_NE(page->body.find("<html lang=\"fa\" dir=\"rtl\">"), std::string::npos);

  auto refused = c.Post("/__host/test/request-close", "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(p->wait_exit(500ms), std::nullopt);  // still running

  auto r =
      c.Post("/__host/invoke", {{"X-Orvandimax-Token", token}}, R"({"cmd":"no_such_command"})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(json::parse(r->body), (json{{"ok", false}, {"error", "Command no_such_command not found"}}));

  // No page listens for events: the close request ends the program.
  // The program may end before its answer is sent, so only the exit is checked.
  c.Post("/__host/test/request-close", {{"X-Orvandimax-Token", token}}, "{}", "application/json");
  EXPECT_EQ(p->wait_exit(30s), 0);
}

TEST_F(Program, ASecondBrowserModeInstanceOnTheSamePortEndsWithItsReason) {
  int port = free_port();
  auto first = run({"--browser", "--port", std::to_string(port)});
  ASSERT_FALSE(start_browser(*first).empty()) << first->err();
  auto second = run({"--browser", "--port", std::to_string(port)});
  EXPECT_EQ(second->wait_exit(30s), 101);
  EXPECT_EQ(second->err(), "error while running OrvandiMax host application: cannot listen on 127.0.0.1:" +
                               std::to_string(port) + ": Address already in use\n");
  EXPECT_EQ(first->wait_exit(200ms), std::nullopt);  // the first one goes on
}

TEST_F(Program, ServerModeStartsTheServerAndSaysSo) {
  // A first run creates the database with its settings table.
  {
    auto p = run({"--test-hooks", "--port", "0"});
    std::string address = start_browser(*p);
    ASSERT_FALSE(address.empty()) << p->err();
    p->terminate();
    p->wait_exit(30s);
  }
  // The port is free when it is chosen, but until the server binds it another
  // test's outgoing connection may take it as its own: the server then says
  // so, and the test tries another.
  int port = 0;
  std::unique_ptr<Process> p;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = free_port();
    set_settings(app_data() / "orvandimax.db", {{"network_mode", "server"}, {"server_port", std::to_string(port)}});
    p = run({"--browser", "--port", "0"});
    auto listening = "[Server] HTTP server listening on 0.0.0.0:" + std::to_string(port);
    auto until = std::chrono::steady_clock::now() + 30s;
    while (!p->any_line_starting(listening, 100ms) && p->err().find("Address already in use") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
    }
    if (p->err().find("Address already in use") == std::string::npos) break;
    p->terminate();
    p->wait_exit(30s);
  }
  std::string expect = "[Server] Network mode is 'server', starting HTTP server on port " + std::to_string(port);
  auto line = p->line_starting("[Server] Network mode", 30s);
  ASSERT_TRUE(line) << p->out() << p->err();
  EXPECT_EQ(*line, expect);
  EXPECT_TRUE(p->any_line_starting("[Server] HTTP server listening on 0.0.0.0:" + std::to_string(port), 30s))
      << p->out() << p->err();
  EXPECT_TRUE(p->any_line_starting("http://127.0.0.1:", 30s)) << p->out();
  p->terminate();
  p->wait_exit(30s);

  // On a terminal both streams land in one place while the server thread
  // announces itself during start-up: no line may run into another.
  auto both = std::make_unique<Process>(
      std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" --browser --port 0 2>&1", ORV_PROGRAM}, env());
  ASSERT_TRUE(both->any_line_starting("http://127.0.0.1:", 30s)) << both->out();
  ASSERT_TRUE(both->any_line_starting("[Server] HTTP server listening on", 30s)) << both->out();
  both->terminate();
  both->wait_exit(30s);
  std::istringstream lines(both->out());
  for (std::string l; std::getline(lines, l);) {
    for (std::string_view start : {"[Server]", "OrvandiMax is running", "http://127.0.0.1:"}) {
      auto at = l.find(start);
      EXPECT_TRUE(at == std::string::npos || at == 0) << "a line run into another: " << l;
    }
  }
}

TEST_F(Program, WithoutADisplayTheProgramFallsBackToBrowserMode) {
  auto p = run({"--port", "0"});  // env() has no DISPLAY
  EXPECT_TRUE(p->line_starting("http://127.0.0.1:", 30s)) << p->err();
  EXPECT_NE(p->err().find("No display found"), std::string::npos);
  p->terminate();
}

TEST_F(Program, OpensItsWindowUnderAVirtualDisplay) {
  // Its own range of display numbers, away from the window tests' X server that
  // may be starting at the same moment (xvfb-run -a alone can race for one).
  std::vector<std::string> args = {
      "xvfb-run", "-a", "-n", std::to_string(200 + getpid() % 300), "-s", "-screen 0 1600x1000x24", ORV_PROGRAM};
  Process p(args, env());
  ASSERT_TRUE(p.started());
  // The setup hook runs once the window exists: the database appears.
  auto until = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(app_data() / "orvandimax.db") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(fs::exists(app_data() / "orvandimax.db")) << p.err();
  // It keeps running with its window (it would have ended on a failure).
  EXPECT_EQ(p.wait_exit(3s), std::nullopt) << p.err();
  EXPECT_EQ(p.out().find("http://127.0.0.1"), std::string::npos);  // not browser mode
  EXPECT_TRUE(fs::exists(app_data() / "webview"));                 // the web view's own profile
  p.terminate();
  p.wait_exit(30s);
}

}  // namespace
}  // namespace orv::test
