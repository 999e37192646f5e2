// The program is killed while a campaign is sent: the real program, started
// the way a user starts it, sends a campaign through its browser-mode bridge
// to a fake gateway on this machine and dies by SIGKILL while the gateway
// holds its second batch. Nobody can know whether that batch went out, so at
// the next start its recipients are unknown, not failed; the campaign says
// how many, and the batch never handed over stays failed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "db/connection.h"
#include "host/process.h"
#include "support/fake_http.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class KilledCampaign : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env() const { return program_env(home.path()); }
  fs::path database() const { return home.path() / "data" / "com.orvandimax.app" / "orvandimax.db"; }

  // Starts the program and signs the administrator in through its bridge.
  std::unique_ptr<httplib::Client> start(std::unique_ptr<Process>& p) {
    p = std::make_unique<Process>(std::vector<std::string>{ORV_PROGRAM, "--browser", "--port", "0"}, env());
    auto address = p->line_starting("http://127.0.0.1:", 30s);
    if (!address) return nullptr;
    auto hash = address->find("/#token=");
    token = address->substr(hash + 8);
    port = std::stoi(address->substr(17, hash - 17));
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_read_timeout(60, 0);
    auto password = invoke(*c, "get_setting", {{"key", "default_admin_password"}})["value"];
    invoke(*c, "bootstrap_admin", {{"password", password}});
    invoke(*c, "login", {{"payload", {{"username", "admin"}, {"password", password}}}});
    return c;
  }
  json invoke(httplib::Client& c, const std::string& cmd, const json& args) {
    auto r = c.Post("/__host/invoke", {{"X-Orvandimax-Token", token}}, json{{"cmd", cmd}, {"args", args}}.dump(),
                    "application/json");
    if (!r) return json{{"ok", false}, {"error", "no answer"}};
    return json::parse(r->body);
  }

  TempDir home;
  std::string token;
  int port = 0;
};

TEST_F(KilledCampaign, RecipientsHandedToTheGatewayWithNoAnswerAreUnknown) {
  FakeService gateway;
  gateway.then({200, R"({"status":1})"});
  gateway.otherwise(FakeAnswer::silent());

  std::unique_ptr<Process> p;
  auto c = start(p);
  ASSERT_TRUE(c) << (p ? p->err() : "");
  for (auto [key, value] : {std::pair{"api_key", "KEY"}, std::pair{"line_number", "3000"}})
    ASSERT_TRUE(invoke(*c, "set_sms_setting", {{"key", key}, {"value", value}})["ok"].get<bool>());
  ASSERT_TRUE(invoke(*c, "set_setting", {{"key", "sms_gateway_url"}, {"value", gateway.origin()}})["ok"].get<bool>());
  std::vector<std::int64_t> ids;
  {
    auto db = db::Connection::open(database().string(), SQLITE_OPEN_READWRITE);
    for (int i = 0; i < 120; ++i)
      ids.push_back(db->insert("INSERT INTO contacts (name, phone) VALUES (?1, ?2)", "c" + std::to_string(i),
                               "0912" + std::to_string(1000000 + i)));
  }

  std::atomic<bool> answered{false};
  std::thread sending([&] {
    httplib::Client own("127.0.0.1", port);
    own.set_read_timeout(60, 0);
    auto r = own.Post("/__host/invoke", {{"X-Orvandimax-Token", token}},
                      json{{"cmd", "create_sms_campaign"},
                           {"args", {{"campaign", {{"title", "t"}, {"message_text", "m"}, {"contact_ids", ids}}}}}}
                          .dump(),
                      "application/json");
    answered = static_cast<bool>(r);
  });
  for (int i = 0; i < 1000 && gateway.count() < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(gateway.count(), 2u);
  p->kill_now();
  sending.join();
  EXPECT_FALSE(answered);
  p.reset();

  // The next start closes the campaign from its rows.
  c = start(p);
  ASSERT_TRUE(c) << (p ? p->err() : "");
  auto db = db::Connection::open(database().string(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(db->one_text("SELECT group_concat(status || ':' || n, ',') FROM (SELECT status, COUNT(*) AS n FROM "
                         "sms_campaign_recipients GROUP BY status ORDER BY status)"),
            "pending:20,sent:50,unknown:50");
  auto campaigns = invoke(*c, "get_sms_campaigns", json::object());
  ASSERT_TRUE(campaigns["ok"].get<bool>()) << campaigns.dump();
  ASSERT_EQ(campaigns["value"].size(), 1u);
  const json& k = campaigns["value"][0];
  EXPECT_EQ(k["status"], "partial");
  EXPECT_EQ(k["sent_count"], 50);
  EXPECT_EQ(k["failed_count"], 20);
  EXPECT_EQ(k["unknown_count"], 50);
  auto failed = invoke(*c, "get_sms_campaign_recipients", {{"campaignId", k["id"]}, {"status", "failed"}});
  EXPECT_EQ(failed["value"].size(), 0u) << "no recipient was refused by the gateway";
  auto unknown = invoke(*c, "get_sms_campaign_recipients", {{"campaignId", k["id"]}, {"status", "unknown"}});
  ASSERT_EQ(unknown["value"].size(), 50u);
  EXPECT_FALSE(unknown["value"][0]["error_message"].get<std::string>().empty());
}

}  // namespace
}  // namespace orv::test
