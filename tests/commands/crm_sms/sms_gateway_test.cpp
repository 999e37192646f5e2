// The SMS gateway exchanges against a fake gateway on this machine: the
// request bytes, the reading of each kind of reply, the time-outs, a key that
// is no header value, the allowed addresses and the settings commands.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/crm_sms/crm_sms_fixture.h"
#include "commands/crm_sms/sms.h"
#include "net/http_client.h"
#include "support/fake_http.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// The fake gateway is started but no setting is stored, so a test either hands a gateway straight
// to the sms functions or stores the address, key and line itself before it runs a command. Each
// test gets its own fake, so queued answers and recorded requests do not carry over.
class SmsGateway : public CrmSmsTest {
 protected:
  // The time-outs are set through a free function and outlive the test object. Clearing them here
  // also covers a test that a failed ASSERT ended early; otherwise the next test would run with
  // limits of a few hundred milliseconds.
  void TearDown() override { net::set_timeouts_for_tests(std::nullopt, std::nullopt); }
  sms::Gateway gateway(std::string key = "KEY-1") { return {fake.origin(), std::move(key), "3000"}; }
  FakeService fake;
};

// The expected values follow from three steps: keep the digits as ASCII, drop leading zeros, put
// 98 in front unless it is there. "0912 123 4567" becomes 9121234567 and then 989121234567, while
// "0098912" becomes 98912 and stays so. Length is not checked.
TEST(MobileNumbers, AreDigitsWithoutLeadingZerosAfter98) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "98"},
      {"9", "989"},
      {"98", "98"},
      {"9812", "9812"},
      {"0098912", "98912"},
      {"0912 123 4567", "989121234567"},
      {"+98 912-123-4567", "989121234567"},
      {"00989121234567", "989121234567"},
      {"۰۹۱۲۱۲۳۴۵۶۷", "989121234567"},  // Persian digits
      {"٠٩١٢١٢٣٤٥٦٧", "989121234567"},  // Arabic-Indic digits
      {"۰۹۱۲ 123 ٤٥٦٧", "989121234567"},
      {"(abc)", "98"},
  };
  for (const auto& [typed, sent] : cases) EXPECT_EQ(sms::normalize_mobile_number(typed), sent) << typed;
  // Normalizing a text without digits still gives "98", which is no number to send to. This second
  // function tells that case apart by returning nothing, and a single digit is enough for it to
  // return a value.
  EXPECT_EQ(sms::mobile_number("(abc)"), std::nullopt);
  EXPECT_EQ(sms::mobile_number(""), std::nullopt);
  EXPECT_EQ(sms::mobile_number("۹"), "989");
}

TEST(HttpAddresses, AreHttpsOrPlainHttpToThisMachineOnly) {
  const std::pair<std::string_view, bool> cases[] = {
      {"https://sms.example.com", true},
      {"HTTPS://sms.example.com/x", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost/v1", true},
      {"http://[::1]:99", true},
      {"http://example.com", false},
      {"http://127.0.0.1.evil.com", false},
      {"http://user@127.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"https://", false},
      {"", false},
      {"http://localhost\r\n", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(net::allowed_origin(std::string(url)), allowed) << url;
}

TEST_F(SmsGateway, TheBulkRequestCarriesTheKeyAndACompactBodyInOrder) {
  fake.then({200, R"({"status":1,"data":{"packId":"7"}})"});
  // The same number is given twice and the text has blanks at both ends, because both must reach
  // the gateway unchanged: no merging of duplicates and no trimming at this level.
  auto r = sms::post_bulk_sms(gateway(), {"989121234567", "989121234567"}, " سلام ");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), json::parse(R"({"status":1,"data":{"packId":"7"}})"));
  auto asked = fake.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "POST");
  EXPECT_EQ(asked[0].path, "/v1/send/bulk");
  EXPECT_EQ(asked[0].header("x-api-key"), "KEY-1");
  EXPECT_EQ(asked[0].header("content-type"), "application/json");
  // The body is compared as text, not as parsed JSON, so the order of the fields, the absence of
  // spaces, the unescaped Persian letters and the explicit null for sendDateTime are all part of
  // what is checked.
  EXPECT_EQ(
      asked[0].body,
      R"({"lineNumber":"3000","messageText":" سلام ","mobiles":["989121234567","989121234567"],"sendDateTime":null})");

  fake.then({200, R"({"data":2500})"});
  auto credit = sms::fetch_sms_credit(gateway());
  ASSERT_TRUE(credit.ok()) << credit.error();
  EXPECT_EQ(credit.value(), 2500.0);
  // The earlier list is a copy taken before the credit call, so it has to be fetched again. It
  // holds the requests from the start of the test, which puts the credit request at index 1.
  asked = fake.asked();
  EXPECT_EQ(asked[1].method, "GET");
  EXPECT_EQ(asked[1].path, "/v1/credit");
  EXPECT_EQ(asked[1].body, "");
  EXPECT_EQ(asked[1].header("x-api-key"), "KEY-1");
  EXPECT_EQ(asked[1].header("content-type"), "");
}

TEST_F(SmsGateway, EachKindOfReplyIsReadAsThePartsSay) {
  // One table serves both calls because they judge the same reply differently: a bulk send takes
  // 200 and 201 as success, even with a body that is not JSON, while the credit takes 200 alone
  // and needs a number under "data".
  struct Case {
    std::string_view name;
    bool credit;
    int status;
    std::string_view body;
    std::string_view text;  // the error, or "" for success
  };
  // A "message" is quoted in the error only if it is a string; the number 12 gives the same
  // unknown-error text as a body of HTML. A reply that repeats the API key has it masked, so "bad
  // key KEY-1" is shown as "bad key ***".
  const Case cases[] = {
      {"bulk-200", false, 200, R"({"ok":true})", ""},
      {"bulk-201", false, 201, "not json", ""},
      {"bulk-400-json", false, 400, R"({"message":"خط نامعتبر"})", "خطا در ارسال پیامک (400): خط نامعتبر"},
      {"bulk-400-not-json", false, 400, "<html>", "خطا در ارسال پیامک (400): خطای ناشناخته"},
      {"bulk-400-numeric-message", false, 400, R"({"message":12})", "خطا در ارسال پیامک (400): خطای ناشناخته"},
      {"bulk-500-echoes-key", false, 500, R"({"message":"bad key KEY-1"})", "خطا در ارسال پیامک (500): bad key ***"},
      {"credit-200", true, 200, R"({"data":-12.5})", ""},
      {"credit-201", true, 201, R"({"data":5})", "خطا در دریافت اعتبار (201): خطای ناشناخته"},
      {"credit-401", true, 401, R"({"message":"unauthorized"})", "خطا در دریافت اعتبار (401): unauthorized"},
      {"credit-data-string", true, 200, R"({"data":"1500"})", "فرمان اعتبار نامعتبر"},
      {"credit-no-data", true, 200, "{}", "فرمان اعتبار نامعتبر"},
  };
  for (const auto& c : cases) {
    // One answer is queued and one call made per round, which keeps each reply with its own case.
    fake.then({c.status, std::string(c.body)});
    std::string got;
    if (c.credit) {
      auto r = sms::fetch_sms_credit(gateway());
      got = r.ok() ? "" : r.error();
      if (r.ok()) {
        // A single value suffices here, since credit-200 is the only credit case expected to
        // succeed. It also shows that a negative, fractional credit is accepted.
        EXPECT_EQ(r.value(), -12.5) << c.name;
      }
    } else {
      auto r = sms::post_bulk_sms(gateway(), {"98912"}, "m");
      got = r.ok() ? "" : r.error();
      if (r.ok() && c.status == 201) {
        // The 201 case carries a body that is not JSON; the send still succeeds and its value is a
        // JSON null.
        EXPECT_TRUE(r.value().is_null()) << c.name;
      }
    }
    EXPECT_EQ(got, c.text) << c.name;
  }
}

TEST_F(SmsGateway, NoReplyEndsWithinTheTimeOutsAndNamesWhatHappened) {
  net::set_timeouts_for_tests(200ms, 400ms);
  // This answer is the fallback when none is queued, so both calls below meet a gateway that
  // accepts them and stays silent. The bound of 5 seconds is far above the limits set, to leave
  // room for a slow machine.
  fake.otherwise(FakeAnswer::silent());
  auto start = std::chrono::steady_clock::now();
  auto r = sms::post_bulk_sms(gateway(), {"98912"}, "m");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(r.error(), "خطا در اتصال به سرویس پیامک: پاسخی در زمان مقرر دریافت نشد");
  EXPECT_EQ(sms::fetch_sms_credit(gateway()).error(), "خطا در دریافت اعتبار: پاسخی در زمان مقرر دریافت نشد");

  // A port nobody listens on.
  int port = 0;
  {
    // Starting a second fake yields a port that was free, and leaving the block destroys it again.
    // The port is cut out after the last colon, because the scheme has a colon of its own.
    FakeService gone;
    port = std::stoi(gone.origin().substr(gone.origin().rfind(':') + 1));
  }
  sms::Gateway closed{"http://127.0.0.1:" + std::to_string(port), "KEY-1", "3000"};
  EXPECT_EQ(sms::post_bulk_sms(closed, {"98912"}, "m").error(), "خطا در اتصال به سرویس پیامک: اتصال برقرار نشد");
  // Plain http to another machine is refused for its address, so the error names the address and
  // not a failed connection.
  sms::Gateway plain{"http://sms.example.com", "KEY-1", "3000"};
  EXPECT_EQ(sms::fetch_sms_credit(plain).error(), "خطا در دریافت اعتبار: نشانی سرویس نامعتبر است");
}

TEST_F(SmsGateway, AKeyThatIsNoHeaderValueIsNeverSent) {
  // The key with the NUL is built with its length, 5; from the bare literal the string would end
  // at the NUL and be the acceptable key "KEY".
  for (const std::string& key : {std::string("KEY\r\nX-Evil: 1"), std::string("KEY\0x", 5), std::string("KEY\x7f")}) {
    auto r = sms::post_bulk_sms(gateway(key), {"98912"}, "m");
    EXPECT_EQ(r.error(), "خطا در اتصال به سرویس پیامک: کلید API شامل نویسه نامعتبر است");
    EXPECT_EQ(sms::fetch_sms_credit(gateway(key)).error(), "خطا در دریافت اعتبار: کلید API شامل نویسه نامعتبر است");
  }
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(SmsGateway, SettingsAreListedByKeyAndTheConnectionTestAsksForTheCredit) {
  // The address is stored with a slash at its end, yet the path asked for must still be
  // /v1/credit, without a doubled slash.
  t.ok("set_setting", {{"key", "sms_gateway_url"}, {"value", fake.origin() + "/"}});
  EXPECT_EQ(t.fails("test_sms_connection"), "کلید API تنظیم نشده است");
  t.ok("set_sms_setting", {{"key", "line_number"}, {"value", "3000"}});
  t.ok("set_sms_setting", {{"key", "api_key"}, {"value", "first"}});
  t.ok("set_sms_setting", {{"key", "api_key"}, {"value", "  "}});
  t.ok("set_sms_setting", {{"key", "Zeta"}, {"value", ""}});
  // The row is written directly to get a NULL value into the table. The listing has to keep it
  // apart from the empty string stored for Zeta, and it sorts by bytes, so the capital Z comes
  // before the small letters.
  t.db()->run("INSERT INTO sms_settings (key, value) VALUES ('empty', NULL)");
  EXPECT_EQ(t.ok("get_sms_settings"), json::parse(R"([{"key":"Zeta","value":""},{"key":"api_key","value":"  "},
      {"key":"empty","value":null},{"key":"line_number","value":"3000"}])"));
  EXPECT_EQ(fake.count(), 0u);
  // A key of blanks is a key: the gateway decides.
  fake.then({200, R"({"data":1500})"});
  EXPECT_EQ(t.ok("test_sms_connection"), 1500.0);
  ASSERT_EQ(fake.count(), 1u);
  EXPECT_EQ(fake.asked()[0].path, "/v1/credit");
}

TEST_F(SmsGateway, OnlyTheAdministratorMovesTheServiceAddressesOnEitherPath) {
  auto cashier = user_with_role("cashier1", 3);
  session::set_desktop_user(cashier);
  for (std::string_view key : {"sms_gateway_url", "announcements_url"}) {
    EXPECT_EQ(t.fails("set_setting", {{"key", key}, {"value", "http://127.0.0.1:1"}}),
              "این عملیات فقط برای مدیر سیستم مجاز است")
        << key;
    // The scope names the user of a remote request and ends with each round, so the next desktop
    // call is judged by the desktop user again. Both paths must give the same refusal, and the
    // count below confirms that neither stored a row.
    session::RequestUserScope remote_user(cashier);
    auto r = find_command("set_setting")->run_remote(t.app, {{"key", key}, {"value", "http://127.0.0.1:1"}});
    EXPECT_EQ(r.ok() ? "ok" : r.error(), "این عملیات فقط برای مدیر سیستم مجاز است") << key;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings WHERE key IN ('sms_gateway_url', 'announcements_url')"), 0);
  session::set_desktop_user(admin);
  t.ok("set_setting", {{"key", "sms_gateway_url"}, {"value", "http://127.0.0.1:1"}});
  EXPECT_EQ(word("SELECT value FROM settings WHERE key = 'sms_gateway_url'"), "http://127.0.0.1:1");
}

// Whoever answers for the gateway cannot end the program or fill its memory:
// a reply nested past the reader's limit, one larger than a gateway's answer
// and one too slow each fail their own call with a Persian text, and the
// next call is read as usual. A nesting within the limit is still read.
TEST_F(SmsGateway, HostileRepliesFailOnlyTheirOwnCall) {
  net::set_timeouts_for_tests(200ms, 400ms);
  // Deep within a gateway answer's size: the nesting limit refuses it. The
  // 100,000 levels found from outside are refused by the size already.
  const std::string deep = std::string(4000, '[') + std::string(4000, ']');
  const std::string deeper = std::string(100000, '[') + std::string(100000, ']');
  const std::string too_deep = "پاسخ سرویس بیش از اندازه تودرتو است";
  const std::string too_large = "پاسخ سرویس بزرگ‌تر از اندازه مجاز است";
  const std::string late = "پاسخی در زمان مقرر دریافت نشد";
  struct Case {
    std::string_view name;
    FakeAnswer answer;
    std::string bulk, credit;
  };
  // The delay of 2000 ms lies well beyond both limits set above, so the call gives up before the
  // answer comes.
  FakeAnswer slow{200, R"({"data":1})", 2000ms};
  // About four million blanks before "{}" are still valid JSON, so only the size can be the reason
  // for refusal. Sent in chunks, the reply does not announce its length, and the limit has to hold
  // while the body is being read.
  FakeAnswer huge_in_pieces{200, std::string(4 << 20, ' ') + "{}"};
  huge_in_pieces.chunked = true;
  const Case cases[] = {
      {"deep-200", {200, deep}, "خطا در ارسال پیامک (200): " + too_deep, "خطا در دریافت اعتبار (200): " + too_deep},
      {"deep-message-400",
       {400, R"({"message":)" + deep + "}"},
       "خطا در ارسال پیامک (400): " + too_deep,
       "خطا در دریافت اعتبار (400): " + too_deep},
      {"huge",
       {200, std::string(4 << 20, ' ') + "{}"},
       "خطا در اتصال به سرویس پیامک: " + too_large,
       "خطا در دریافت اعتبار: " + too_large},
      {"huge-unannounced", huge_in_pieces, "خطا در اتصال به سرویس پیامک: " + too_large,
       "خطا در دریافت اعتبار: " + too_large},
      {"slow", slow, "خطا در اتصال به سرویس پیامک: " + late, "خطا در دریافت اعتبار: " + late},
  };
  for (const auto& c : cases) {
    // Queued twice, once for the bulk send and once for the credit call. A reply nested too deep
    // is reported with its status, as it was received whole; one too large or too late is reported
    // without a status.
    fake.then(c.answer);
    fake.then(c.answer);
    auto bulk = sms::post_bulk_sms(gateway(), {"98912"}, "m");
    EXPECT_EQ(bulk.ok() ? "ok" : bulk.error(), c.bulk) << c.name;
    auto credit = sms::fetch_sms_credit(gateway());
    EXPECT_EQ(credit.ok() ? "ok" : credit.error(), c.credit) << c.name;
  }
  // The usual limits return first, so that the good reply is not lost to a short time-out. Its 100
  // nested arrays sit in a field the credit does not use, but the reader still has to pass through
  // them.
  net::set_timeouts_for_tests(std::nullopt, std::nullopt);
  fake.then({200, R"({"data":7,"x":)" + std::string(100, '[') + std::string(100, ']') + "}"});
  auto fine = sms::fetch_sms_credit(gateway());
  ASSERT_TRUE(fine.ok()) << fine.error();
  EXPECT_EQ(fine.value(), 7.0);

  // Through the page's commands: the call fails, the send is logged as failed.
  t.ok("set_setting", {{"key", "sms_gateway_url"}, {"value", fake.origin()}});
  t.ok("set_sms_setting", {{"key", "api_key"}, {"value", "KEY-1"}});
  t.ok("set_sms_setting", {{"key", "line_number"}, {"value", "3000"}});
  fake.then({200, deep});
  EXPECT_EQ(t.fails("test_sms_connection"), "خطا در دریافت اعتبار (200): " + too_deep);
  // The arrays are left open, so the text is also incomplete; the depth is met first and is what
  // gets reported. Unlike the connection test, the send command itself succeeds and carries the
  // failure in its result.
  fake.then({200, std::string(4000, '[')});
  auto sent = t.ok("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}});
  EXPECT_EQ(sent["success"], false);
  EXPECT_EQ(sent["message"], "خطا در ارسال پیامک (200): " + too_deep);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log WHERE status = 'failed'"), 1);
}

// The built-in address is a placeholder: until the administrator stores one,
// no gateway call leaves the machine, and each says what is missing.
TEST_F(SmsGateway, NoRequestGoesOutUntilAnAddressIsStored) {
  // Key and line are set first, so the address is the one thing left to complain about.
  t.ok("set_sms_setting", {{"key", "api_key"}, {"value", "KEY-1"}});
  t.ok("set_sms_setting", {{"key", "line_number"}, {"value", "3000"}});
  const std::string missing(sms::texts::no_address);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t.fails("test_sms_connection"), missing);
  EXPECT_EQ(t.fails("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}}), missing);
  auto c = contact("x", "0912");
  EXPECT_EQ(
      t.fails("create_sms_campaign", {{"campaign", {{"title", "t"}, {"message_text", "m"}, {"contact_ids", {c}}}}}),
      missing);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  // Neither count can be negative, so a sum of 0 means both tables are empty: the refusal comes
  // before a log row or a campaign is written.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log") + count("SELECT COUNT(*) FROM sms_campaigns"), 0);
  // The address the administrator is offered is still the built-in one.
  EXPECT_EQ(t.ok("get_setting", {{"key", "sms_gateway_url"}}), "https://api.payamresan.orvandimax.ir");
  // Storing an address is the only change, and the command that failed above now reaches the fake
  // gateway.
  t.ok("set_setting", {{"key", "sms_gateway_url"}, {"value", fake.origin()}});
  fake.then({200, R"({"data":3})"});
  EXPECT_EQ(t.ok("test_sms_connection"), 3.0);
}

}  // namespace
}  // namespace orv::test
