// One bulk send: the request, the result record and one log row per number
// that went out, and the refusals made before anything is sent.
#include <gtest/gtest.h>

#include "commands/crm_sms/sms_fixture.h"

namespace orv::test {
namespace {

class BulkSms : public SmsTest {
 protected:
  json send(json input) { return t.ok("send_bulk_sms", {{"input", input}}); }
  std::string log() {
    return dump_rows(
        "SELECT COALESCE(contact_id, 'null') || '/' || phone || '/' || message || '/' || status || '/' || "
        "COALESCE(response, 'null') || '/' || COALESCE(campaign_id, 'null') FROM sms_log ORDER BY id");
  }
  std::string dump_rows(const std::string& sql) {
    auto g = t.db();
    auto s = g->prepare(sql);
    std::string out;
    while (s.step()) out += s.text(0) + "\n";
    return out;
  }
};

TEST_F(BulkSms, ASendLogsEveryNumberThatWentOutWithItsContact) {
  auto ali = contact("علی");
  fake.then({201, R"({"packId": 7})"});
  auto r = send({{"phones", {"0912 111 1111", "۰۹۱۲۲۲۲۲۲۲۲", "---", "09123333333", "09124444444"}},
                 {"message", "  سلام  "},
                 {"contact_ids", {ali, 999, ali, 12345}}});
  EXPECT_EQ(r, json::parse(R"({"success":true,"sent_count":4,"failed_count":0,"message":"پیامک با موفقیت ارسال شد",
      "response":"{\"packId\":7}"})"));
  ASSERT_EQ(fake.count(), 1u);
  // The number without a digit is left out; the message goes as typed.
  EXPECT_EQ(
      fake.asked()[0].body,
      R"({"lineNumber":"3000","messageText":"  سلام  ","mobiles":["989121111111","989122222222","989123333333","989124444444"],"sendDateTime":null})");
  // Contact ids by position (the third phone's id belongs to the dropped one);
  // one naming no contact is logged without a contact.
  EXPECT_EQ(log(), std::to_string(ali) +
                       "/989121111111/سلام/sent/null/null\n"
                       "null/989122222222/سلام/sent/null/null\n"
                       "null/989123333333/سلام/sent/null/null\n"
                       "null/989124444444/سلام/sent/null/null\n");
}

TEST_F(BulkSms, ARefusedSendIsAResultWithOneFailedRowPerNumber) {
  fake.then({400, R"({"message":"اعتبار کافی نیست"})"});
  auto r = send({{"phones", {"09121111111", "09121111111"}}, {"message", "m"}});
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["sent_count"], 0);
  EXPECT_EQ(r["failed_count"], 2);
  EXPECT_EQ(r["message"], "خطا در ارسال پیامک (400): اعتبار کافی نیست");
  EXPECT_TRUE(r["response"].is_null());
  EXPECT_EQ(log(),
            "null/989121111111/m/failed/خطا در ارسال پیامک (400): اعتبار کافی نیست/null\n"
            "null/989121111111/m/failed/خطا در ارسال پیامک (400): اعتبار کافی نیست/null\n");
  // A body that is not JSON still counts as success.
  fake.then({200, "OK"});
  EXPECT_EQ(send({{"phones", json::array()}, {"message", ""}})["response"], "null");
  EXPECT_EQ(fake.count(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log"), 2);
}

TEST_F(BulkSms, NothingIsSentWithoutKeyAndLineOrTheRight) {
  t.ok("set_sms_setting", {{"key", "line_number"}, {"value", ""}});
  EXPECT_EQ(t.fails("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}}),
            "لطفاً ابتدا کلید API و شماره خط را در تنظیمات پیامک وارد کنید");
  EXPECT_EQ(t.fails("send_bulk_sms", {{"input", {{"phones", {"0912"}}}}}),
            "invalid args `input` for command `send_bulk_sms`: missing field `message`");
  EXPECT_EQ(t.fails("send_bulk_sms", {{"input", json::array({json::array(), "m"})}}),
            "invalid args `input` for command `send_bulk_sms`: invalid length 2, expected struct BulkSmsInput with 3 "
            "elements");
  t.ok("set_sms_setting", {{"key", "line_number"}, {"value", "3000"}});
  // The cheques right is enough; the viewer has neither right.
  session::set_desktop_user(user_with_role("viewer1", 6));
  EXPECT_EQ(t.fails("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}}),
            "دسترسی لازم برای این عملیات را ندارید");
  EXPECT_EQ(t.fails("test_sms_connection"), "دسترسی لازم برای این عملیات را ندارید");
  EXPECT_EQ(fake.count(), 0u);
  session::set_desktop_user(user_with_role("cheques1", role_with("cheques-only", {"cheques.manage"})));
  fake.then({200, "{}"});
  EXPECT_EQ(t.ok("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}})["success"], true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log"), 1);
}

// The log's page count is the number of rows the log lists under the same
// search and contact: a phone, a message or the name of the contact a row
// belongs to matches, and a row whose contact is gone matches by its own
// texts only.
TEST_F(BulkSms, TheLogCountIsTheNumberOfRowsTheLogListsUnderTheSameFilter) {
  auto ali = contact("علی رضایی");
  auto sara = contact("سارا");
  const std::string rows[][3] = {
      {std::to_string(ali), "09121111111", "تخفیف ویژه"},
      {std::to_string(ali), "09122222222", "سلام"},
      {std::to_string(sara), "09123333333", "سلام علی"},
      {std::to_string(sara), "09124444444", "رضایی"},
      {"", "09125555555", "پیام 100%"},
      {"", "09126666666", "علی"},
  };
  for (const auto& r : rows)
    t.db()->run("INSERT INTO sms_log (contact_id, phone, message, status) VALUES (?1, ?2, ?3, 'sent')",
                r[0].empty() ? std::optional<std::int64_t>() : std::optional<std::int64_t>(std::stoll(r[0])), r[1],
                r[2]);
  const struct {
    json args;
    std::size_t rows;
  } cases[] = {
      {json::object(), 6},
      {{{"search", "علی"}}, 4},  // two by the contact's name, two by the message
      {{{"search", "رضایی"}}, 3},
      {{{"search", "  0912333  "}}, 1},
      {{{"search", "100%"}}, 1},
      {{{"search", "نیست"}}, 0},
      {{{"search", "   "}}, 6},
      {{{"contactId", ali}}, 2},
      {{{"contactId", sara}, {"search", "علی"}}, 1},
      {{{"contactId", ali}, {"search", "رضایی"}}, 2},
  };
  for (const auto& c : cases) {
    json listed = c.args;
    listed["limit"] = 1000;
    EXPECT_EQ(t.ok("get_sms_log", listed).size(), c.rows) << c.args.dump();
    EXPECT_EQ(t.ok("get_sms_log_count", c.args), static_cast<std::int64_t>(c.rows)) << c.args.dump();
  }
}

}  // namespace
}  // namespace orv::test
