// The program is killed while it imports: the real program, started the way
// a user starts it, runs `run_import` through its browser-mode bridge and
// dies by SIGKILL in the middle of the import's one transaction. The file it
// leaves holds exactly the rows of before and passes its integrity check.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/process.h"
#include "support/qx_dump.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class KilledImport : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env() const { return program_env(home.path()); }
  fs::path database() const { return home.path() / "data" / "com.orvandimax.app" / "orvandimax.db"; }
  std::string write(std::string_view name, const std::string& text) const {
    auto p = home.path() / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

  // One command through the bridge, as the page sends it.
  json invoke(httplib::Client& c, const std::string& cmd, const json& args) {
    auto r = c.Post("/__host/invoke", {{"X-Orvandimax-Token", token}}, json{{"cmd", cmd}, {"args", args}}.dump(),
                    "application/json");
    if (!r) return json{{"ok", false}, {"error", "no answer"}};
    return json::parse(r->body);
  }

  // Every table the import writes or clears, read by a connection of our own.
  std::string rows() const {
    auto c = db::Connection::open(database().string(), SQLITE_OPEN_READWRITE);
    return dump_tables(*c, {"products", "contacts", "documents", "document_items", "document_payments",
                            "stock_movements", "installment_sales", "installments", "contact_manual_payments",
                            "expenses", "incomes", "expense_categories", "income_categories", "import_meta",
                            "product_cost_layers", "account_ledger_entries", "financial_accounts"});
  }

  // True while some connection holds the database's write transaction.
  bool write_held() const {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(database().c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(h);
      return false;
    }
    bool held = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
    if (!held) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return held;
  }

  TempDir home;
  std::string token;
};

TEST_F(KilledImport, LeavesTheDatabaseAsItWas) {
  Process p({ORV_PROGRAM, "--browser", "--port", "0"}, env());
  auto address = p.line_starting("http://127.0.0.1:", 30s);
  ASSERT_TRUE(address) << p.err();
  auto hash = address->find("/#token=");
  ASSERT_NE(hash, std::string::npos);
  token = address->substr(hash + 8);
  const int port = std::stoi(address->substr(17, hash - 17));
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(300, 0);

  auto password = invoke(c, "get_setting", {{"key", "default_admin_password"}});
  ASSERT_TRUE(password["ok"].get<bool>()) << password.dump();
  ASSERT_TRUE(invoke(c, "bootstrap_admin", {{"password", password["value"]}})["ok"].get<bool>());
  auto login = invoke(c, "login", {{"payload", {{"username", "admin"}, {"password", password["value"]}}}});
  ASSERT_TRUE(login["ok"].get<bool>()) << login.dump();
  auto first =
      invoke(c, "run_import", {{"sourcePath", write("small.sql", qx::generate(qx::Spec{}))}, {"mode", "replace"}});
  ASSERT_TRUE(first["ok"].get<bool>()) << first.dump();
  ASSERT_TRUE(first["value"]["success"].get<bool>()) << first.dump();
  const std::string before = rows();

  qx::Spec big;
  big.invoices = 60000;
  big.customers = 300;
  big.products = 300;
  auto path = write("big.sql", qx::generate(big));
  std::atomic<bool> answered{false};
  std::thread importing([&] {
    httplib::Client own("127.0.0.1", port);
    own.set_read_timeout(300, 0);
    auto r = own.Post("/__host/invoke", {{"X-Orvandimax-Token", token}},
                      json{{"cmd", "run_import"}, {"args", {{"sourcePath", path}, {"mode", "replace"}}}}.dump(),
                      "application/json");
    answered = static_cast<bool>(r);
  });
  // Mid-way: the import says it is writing rows and has written some, and
  // another connection cannot take the write lock. Asked of the import
  // itself, not guessed from the time, so a slow machine waits longer.
  auto writing = [&] {
    auto v = invoke(c, "get_import_progress", json::object());
    return v["ok"] == true && v["value"]["stage"] == "writing" && v["value"]["done"].get<std::uint64_t>() > 0;
  };
  auto until = std::chrono::steady_clock::now() + 120s;
  while (!answered && !writing() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  const bool mid_way = !answered && write_held();
  p.kill_now();
  importing.join();
  ASSERT_TRUE(mid_way) << "the import was not caught inside its transaction";
  EXPECT_FALSE(answered) << "the import answered although it was killed";

  // A fresh connection sees what a restart would.
  auto conn = db::Connection::open(database().string(), SQLITE_OPEN_READWRITE);
  EXPECT_EQ(conn->one_text("PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(rows() == before) << "the rows differ from those before the import";
  // The copy taken before the import holds them too.
  std::size_t copies = 0;
  for (const auto& e : fs::directory_iterator(database().parent_path()))
    copies += e.path().filename().string().rfind("orvandimax_pre_import_", 0) == 0 ? 1 : 0;
  EXPECT_EQ(copies, 2u);
}

}  // namespace
}  // namespace orv::test
