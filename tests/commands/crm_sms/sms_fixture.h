#pragma once
// A configured SMS gateway: a fake one on this machine, its address stored,
// an API key and a line number set.
#include "commands/crm_sms/crm_sms_fixture.h"
#include "net/http_client.h"
#include "support/fake_http.h"

namespace orv::test {

inline constexpr std::string_view kApiKey = "SECRET-KEY-7f3a";

class SmsTest : public CrmSmsTest {
 protected:
  void SetUp() override {
    CrmSmsTest::SetUp();
    t.ok("set_setting", {{"key", "sms_gateway_url"}, {"value", fake.origin()}});
    t.ok("set_sms_setting", {{"key", "api_key"}, {"value", kApiKey}});
    t.ok("set_sms_setting", {{"key", "line_number"}, {"value", "3000"}});
  }
  void TearDown() override { net::set_timeouts_for_tests(std::nullopt, std::nullopt); }
  // The rows of a table as one text, for searching.
  std::string dump(const std::string& table) {
    auto g = t.db();
    auto s = g->prepare("SELECT * FROM " + table);
    std::string out;
    while (s.step())
      for (int i = 0; i < s.column_count(); ++i) out += (s.is_null(i) ? "" : s.text(i)) + "|";
    return out;
  }
  std::vector<std::string> mobiles_of(const Asked& a) {
    return json::parse(a.body)["mobiles"].get<std::vector<std::string>>();
  }

  FakeService fake;
};

}  // namespace orv::test
