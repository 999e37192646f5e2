// SMS campaigns against a fake gateway: batches of 50 in recipient order,
// each batch's outcome written as it is handled, the final status, a campaign
// deleted or cut off while it is sent, the refusals, the listings, and the
// API key kept out of every reply, row and line of output.
#include <gtest/gtest.h>

#include <future>

#include "commands/crm_sms/sms.h"
#include "commands/crm_sms/sms_fixture.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

// Sends campaigns to a fake gateway and compares three things: the requests it received, the rows
// written, and the replies. The helpers make contacts, build the campaign input and create the
// campaign, either waiting for the reply or on a thread of its own when a test must look while
// sending is under way. Answers are queued on the gateway before the call, one for each expected
// batch, and the requests it counts tell a waiting test how far sending has come. One test skips
// the gateway and closes interrupted campaigns straight from hand-made rows.
class Campaigns : public SmsTest {
 protected:
  // n contacts with distinct mobile numbers, in id order.
  std::vector<std::int64_t> contacts(int n, int from = 0) {
    // Adding to 1000000 keeps the last part at seven digits: contact 0 has 09121000000 and contact
    // 119 has 09121000119.
    std::vector<std::int64_t> ids;
    auto g = t.db();
    for (int i = from; i < from + n; ++i)
      ids.push_back(g->insert("INSERT INTO contacts (name, phone) VALUES (?1, ?2)", "c" + std::to_string(i),
                              "0912" + std::to_string(1000000 + i)));
    return ids;
  }
  // The blanks around title and text are there to show where trimming happens. Keys in the second
  // argument replace the defaults or add to them.
  json campaign(const std::vector<std::int64_t>& ids, json over = json::object()) {
    json c = {{"title", " جشنواره "}, {"message_text", " تخفیف "}, {"contact_ids", ids}};
    for (auto it = over.begin(); it != over.end(); ++it) c[it.key()] = it.value();
    return c;
  }
  std::int64_t create(const json& c) { return t.ok("create_sms_campaign", {{"campaign", c}}).get<std::int64_t>(); }
  // The call returns only when sending has ended, so it needs its own thread. The input is copied
  // into the task, and the future must be kept, since destroying it waits for the call to finish.
  std::future<Reply> create_async(const json& c) {
    return std::async(std::launch::async, [this, c] { return t.call("create_sms_campaign", {{"campaign", c}}); });
  }
  std::string row(std::int64_t id) {
    return word(
        "SELECT status || '/' || recipient_count || '/' || sent_count || '/' || failed_count FROM sms_campaigns "
        "WHERE id = ?1",
        id);
  }
  std::int64_t recipients(std::int64_t id, std::string_view status) {
    return count("SELECT COUNT(*) FROM sms_campaign_recipients WHERE campaign_id = ?1 AND status = ?2", id, status);
  }
  // Looks every 10 ms for up to about five seconds, then fails. It returns nothing because ASSERT
  // macros need a void function.
  void wait_for_requests(std::size_t n) {
    for (int i = 0; i < 500 && fake.count() < n; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GE(fake.count(), n);
  }
};

TEST_F(Campaigns, OutcomesOfTheBatchesDecideTheFinalStatus) {
  const FakeAnswer ok{200, "{}"}, refused{500, R"({"message":"down"})"};
  struct Case {
    std::string_view name;
    std::vector<FakeAnswer> answers;
    std::string_view status;
    int sent_rows, failed_rows;
  };
  const Case cases[] = {
      {"all-sent", {ok, ok, ok}, "completed/120/120/0", 120, 0},
      {"second-failed", {ok, refused, ok}, "partial/120/70/50", 70, 50},
      {"all-failed", {refused, refused, refused}, "failed/120/0/120", 0, 120},
  };
  auto ids = contacts(120);
  for (const auto& c : cases) {
    // The cases share one gateway and one database, so requests and log rows are counted from
    // where the previous case ended.
    std::size_t before = fake.count();
    auto log_before = count("SELECT COUNT(*) FROM sms_log");
    // Each answer serves one request, so their order decides which batch is refused.
    for (const auto& a : c.answers) fake.then(a);
    auto id = create(campaign(ids));
    // A refused batch does not stop the ones after it: in the second case 50 and 20 go out around
    // the refused 50, giving 70 sent and 50 failed.
    EXPECT_EQ(row(id), c.status) << c.name;
    auto asked = fake.asked();
    ASSERT_EQ(asked.size() - before, 3u) << c.name;
    // 50, 50 and 20 numbers, in recipient order.
    std::vector<std::string> all;
    for (std::size_t i = before; i < asked.size(); ++i) {
      auto m = mobiles_of(asked[i]);
      EXPECT_EQ(m.size(), i - before < 2 ? 50u : 20u) << c.name;
      all.insert(all.end(), m.begin(), m.end());
      // The gateway receives the message with its blanks as given; only the stored copies are
      // trimmed.
      EXPECT_EQ(json::parse(asked[i].body)["messageText"], " تخفیف ") << c.name;
    }
    // The leading 0 is replaced by 98: 09121000000 goes out as 989121000000.
    EXPECT_EQ(all.front(), "989121000000");
    EXPECT_EQ(all.back(), "989121000119");
    EXPECT_EQ(recipients(id, "sent"), c.sent_rows) << c.name;
    EXPECT_EQ(recipients(id, "failed"), c.failed_rows) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log WHERE campaign_id = ?1 AND status = 'sent'", id), c.sent_rows);
    // The logged response joins the HTTP status with the message the gateway gave in its refusal.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log WHERE campaign_id = ?1 AND status = 'failed' AND response = "
                    "'خطا در ارسال پیامک (500): down'",
                    id),
              c.failed_rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log") - log_before, 120) << c.name;
  }
  // Trimmed where stored, each recipient's own contact in its log row.
  EXPECT_EQ(word("SELECT title || '/' || message_text FROM sms_campaigns LIMIT 1"), "جشنواره/تخفیف");
  // IS NOT also counts a pair where just one side is NULL, which != would pass over. Joining by
  // phone is sound because the numbers within each campaign differ.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log l JOIN sms_campaign_recipients r ON r.campaign_id = l.campaign_id "
                  "AND r.phone = l.phone WHERE l.contact_id IS NOT r.contact_id OR l.message != 'تخفیف'"),
            0);
  // A successful batch shares one local time.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sent_at) FROM sms_campaign_recipients WHERE campaign_id = 1 AND id <= "
                  "(SELECT MIN(id) + 49 FROM sms_campaign_recipients WHERE campaign_id = 1)"),
            1);
}

TEST_F(Campaigns, ANumberInTwoBatchesKeepsEachRecipientsOwnOutcome) {
  // 51 contacts make a batch of 50 and a batch of 1, so the first and the last are sent
  // separately.
  auto ids = contacts(51);
  // Both now share one number, and the second batch is refused. Were outcomes written by phone,
  // the later failure would overwrite the earlier success.
  t.db()->run("UPDATE contacts SET phone = '09120000000' WHERE id IN (?1, ?2)", ids.front(), ids.back());
  fake.then({200, "{}"});
  fake.then({503, "{}"});
  auto id = create(campaign(ids));
  EXPECT_EQ(row(id), "partial/51/50/1");
  auto list = t.ok("get_sms_campaign_recipients", {{"campaignId", id}});
  ASSERT_EQ(list.size(), 51u);
  EXPECT_EQ(list[0]["contact_id"], ids.back());  // failed first
  EXPECT_EQ(list[0]["status"], "failed");
  // The gateway's refusal held no message, so a fixed text for an unknown error takes its place.
  EXPECT_EQ(list[0]["error_message"], "خطا در ارسال پیامک (503): خطای ناشناخته");
  EXPECT_EQ(list[1]["contact_id"], ids.front());
  EXPECT_EQ(list[1]["status"], "sent");
  EXPECT_TRUE(list[1]["error_message"].is_null());
  EXPECT_EQ(list[1]["contact_name"], "c0");
  EXPECT_EQ(word("SELECT group_concat(contact_id || ':' || status, ',') FROM sms_log WHERE phone = '989120000000'"),
            std::to_string(ids.front()) + ":sent," + std::to_string(ids.back()) + ":failed");
  EXPECT_EQ(t.ok("get_sms_campaign_recipients", {{"campaignId", id}, {"status", "failed"}}).size(), 1u);
  // An empty status filters nothing, the same as leaving it out.
  EXPECT_EQ(t.ok("get_sms_campaign_recipients", {{"campaignId", id}, {"status", ""}}).size(), 51u);
}

TEST_F(Campaigns, EachBatchIsWrittenAsItIsHandledAndADeletedCampaignStopsSending) {
  auto ids = contacts(120);
  fake.then({200, "{}"});
  // The late answer holds the second batch open long enough to look at the rows and delete the
  // campaign.
  fake.then({200, "{}", 800ms});
  auto pending = create_async(campaign(ids));
  // The second request is made only after the first batch is dealt with, so its arrival means the
  // rows of the first can be read.
  wait_for_requests(2);
  // While the second batch is in flight the first is already recorded.
  auto id = count("SELECT MAX(id) FROM sms_campaigns");
  // The sent count grows batch by batch while the status is still sending.
  EXPECT_EQ(row(id), "sending/120/50/0");
  EXPECT_EQ(recipients(id, "sent"), 50);
  // The batch in flight is marked as handed to the gateway; the rest wait.
  EXPECT_EQ(recipients(id, "sending"), 50);
  EXPECT_EQ(recipients(id, "pending"), 20);
  // Deletes the campaign under the sender, which still has one batch in flight and one waiting.
  t.ok("delete_sms_campaign", {{"id", id}});
  auto reply = pending.get();
  ASSERT_TRUE(reply.ok) << reply.text;
  // The sender still answers with success and the id, although the row is gone.
  EXPECT_EQ(reply.value(), id);
  // The third batch never went out; the one in flight is logged without a campaign.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(fake.count(), 2u);
  // Both batches that went out stay in the log: the first 50 rows lost their campaign when it was
  // deleted, the next 50 were written after that.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log WHERE campaign_id IS NULL AND status = 'sent'"), 100);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_log WHERE contact_id IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_campaign_recipients"), 0);
  EXPECT_EQ(t.ok("get_sms_campaigns"), json::array());
  EXPECT_EQ(t.ok("delete_sms_campaign", {{"id", 999}}), json());
}

TEST_F(Campaigns, ACampaignCutOffByTheEndOfTheProcessIsClosedFromItsRows) {
  auto ids = contacts(3);
  auto g = t.db();
  // Builds what a killed process leaves behind: a campaign still marked as sending, with
  // recipients in the given states. Each recipient takes the next of the three contacts, so at
  // most three states can be given.
  auto open = [&](std::initializer_list<std::string_view> statuses) {
    auto c = g->insert(
        "INSERT INTO sms_campaigns (title, message_text, status, recipient_count) VALUES ('t', 'm', 'sending', ?1)",
        static_cast<std::int64_t>(statuses.size()));
    int i = 0;
    for (std::string_view s : statuses)
      g->run("INSERT INTO sms_campaign_recipients (campaign_id, contact_id, phone, status) VALUES (?1, ?2, '98', ?3)",
             c, ids[i++], s);
    return c;
  };
  auto partly = open({"sent", "pending", "failed"});
  auto all_sent = open({"sent", "sent"});
  auto nothing = open({"pending"});
  // Handed to the gateway, no answer written: nobody knows, so not failed.
  auto cut = open({"sent", "sending", "failed"});
  auto only_cut = open({"sending", "sending"});
  // Already completed and without recipient rows: a recount would turn its 5 into 0, so an
  // unchanged 5 shows that it was passed over.
  auto done = g->insert(
      "INSERT INTO sms_campaigns (title, status, recipient_count, sent_count) VALUES ('d', "
      "'completed', 5, 5)");
  sms::close_cut_off_campaigns(g.conn());
  auto read = [&](std::int64_t id) {
    return g->one_text("SELECT status || '/' || sent_count || '/' || failed_count FROM sms_campaigns WHERE id = ?1", id)
        .value_or("");
  };
  // A recipient still pending was never handed over and counts as failed: one pending and one
  // failed make 2.
  EXPECT_EQ(read(partly), "partial/1/2");
  EXPECT_EQ(read(all_sent), "completed/2/0");
  EXPECT_EQ(read(nothing), "failed/0/1");
  EXPECT_EQ(read(done), "completed/5/0");
  // The recipient cut off in flight is in neither count, so 1 and 1 do not add up to the three
  // recipients.
  EXPECT_EQ(read(cut), "partial/1/1");
  // With nothing known to be sent or refused, the campaign closes as partial, not as failed.
  EXPECT_EQ(read(only_cut), "partial/0/0");
  // Pending rows keep their status even though the campaign counts them as failed; there is one in
  // partly and one in nothing.
  EXPECT_EQ(g->one_i64("SELECT COUNT(*) FROM sms_campaign_recipients WHERE status = 'pending'"), 2);
  // One from cut and two from only_cut, each with a text saying why.
  EXPECT_EQ(g->one_i64("SELECT COUNT(*) FROM sms_campaign_recipients WHERE status = 'unknown' AND "
                       "error_message IS NOT NULL"),
            3);
  EXPECT_EQ(g->one_i64("SELECT COUNT(*) FROM sms_campaign_recipients WHERE status = 'sending'"), 0);
}

TEST_F(Campaigns, RefusalsWriteNothingAndMakeNoRequest) {
  auto ids = contacts(2);
  // Has no phone and only blanks for a fax number, so neither field yields a mobile number.
  auto blank = t.db()->insert("INSERT INTO contacts (name, phone, phone_fax) VALUES ('b', NULL, '   ')");
  auto letters = t.db()->insert("INSERT INTO contacts (name, phone) VALUES ('l', 'ندارد')");
  struct Case {
    std::string_view name;
    json campaign;
    std::string_view text;
  };
  // The first two cases find no contact, the third finds contacts without a usable number, and the
  // last passes both checks and is stopped by the foreign key.
  const Case cases[] = {
      {"no-ids", campaign({}), "هیچ مخاطب معتبری یافت نشد"},
      {"unknown-ids", campaign({998, 999}), "هیچ مخاطب معتبری یافت نشد"},
      {"no-mobile", campaign({blank, letters}), "هیچکدام از مخاطبین شماره موبایل معتبر ندارند"},
      {"unknown-template", campaign(ids, {{"template_id", 77}}), detail::texts::reference_broken.data()},
  };
  for (const auto& c : cases) EXPECT_EQ(t.fails("create_sms_campaign", {{"campaign", c.campaign}}), c.text) << c.name;
  EXPECT_EQ(t.fails("create_sms_campaign", {{"campaign", {{"title", "t"}, {"contact_ids", ids}}}}),
            "invalid args `campaign` for command `create_sms_campaign`: missing field `message_text`");
  // Emptied only now, because the cases above expect other refusals. The campaign sent next is
  // valid in itself, so the key alone can be the cause.
  t.ok("set_sms_setting", {{"key", "api_key"}, {"value", ""}});
  EXPECT_EQ(t.fails("create_sms_campaign", {{"campaign", campaign(ids)}}),
            "لطفاً ابتدا کلید API و شماره خط را در تنظیمات پیامک وارد کنید");
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_campaigns"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_campaign_recipients"), 0);
  EXPECT_EQ(fake.count(), 0u);
}

// The campaign row and its recipients stand or fall together: a recipient
// that cannot be written leaves no campaign counting recipients it never got.
TEST_F(Campaigns, ARecipientThatCannotBeWrittenLeavesNoCampaign) {
  auto ids = contacts(3);
  // A temporary trigger belongs to the connection that made it. It refuses the third recipient,
  // when the campaign and two recipients have already been inserted, so there is something to roll
  // back.
  t.db()->run(
      "CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON sms_campaign_recipients "
      "WHEN (SELECT COUNT(*) FROM sms_campaign_recipients) >= 2 BEGIN SELECT RAISE(ABORT, 'disk said no'); END");
  EXPECT_FALSE(t.call("create_sms_campaign", {{"campaign", campaign(ids)}}).ok);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_campaigns"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM sms_campaign_recipients"), 0);
  // No batch went out for a campaign whose rows could not all be written.
  EXPECT_EQ(fake.count(), 0u);
}

TEST_F(Campaigns, ChoosesPhonesAndReadsAnyNumberOfContactIds) {
  auto fax =
      t.db()->insert("INSERT INTO contacts (name, phone, phone_fax) VALUES ('f', '09121111111', ' 09122222222 ')");
  // A fax field of blanks does not count as a number, so the phone is used; the contact above has
  // a real one there, which is preferred to its phone.
  auto spaces = t.db()->insert("INSERT INTO contacts (name, phone, phone_fax) VALUES ('s', '09123333333', '  ')");
  auto letters = t.db()->insert("INSERT INTO contacts (name, phone) VALUES ('l', 'ندارد')");
  // More ids than one statement may bind, most of them naming no contact.
  std::vector<std::int64_t> ids{fax, spaces, letters, fax, fax};
  // 40,000 ids that match nothing, above SQLite's default limit of 32,766 bound values.
  for (std::int64_t i = 100000; i < 140000; ++i) ids.push_back(i);
  fake.then({200, "{}"});
  auto id = create(campaign(ids, {{"template_id", nullptr}}));
  // Of 40,005 ids two recipients remain: the repeated contact counts once, and the one with
  // letters for a number and the unknown ids are left out without an error.
  EXPECT_EQ(row(id), "completed/2/2/0");
  ASSERT_EQ(fake.count(), 1u);
  auto m = mobiles_of(fake.asked()[0]);
  // Sorted first, so the check does not depend on which contact was taken first.
  std::sort(m.begin(), m.end());
  EXPECT_EQ(m, (std::vector<std::string>{"989122222222", "989123333333"}));
  auto list = t.ok("get_sms_campaigns");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0]["template_id"].is_null());
  EXPECT_TRUE(list[0]["scheduled_at"].is_null());
  EXPECT_EQ(list[0]["title"], "جشنواره");
}

TEST_F(Campaigns, PageCommandsKeepAnsweringWhileSendsWaitOnTheGateway) {
  // Shortened so that a silent gateway ends each wait within the test.
  net::set_timeouts_for_tests(200ms, 2000ms);
  // Sixty contacts make two batches, of 50 and 10, and both have to run into the time-out.
  auto ids = contacts(60);
  fake.otherwise(FakeAnswer::silent());
  std::vector<std::future<Reply>> sends;
  sends.push_back(create_async(campaign(ids)));
  for (int i = 0; i < 3; ++i)
    sends.push_back(std::async(std::launch::async, [this] {
      return t.call("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}});
    }));
  // One request from the campaign and one from each of the three bulk sends: from here on, all
  // four are waiting on the gateway.
  wait_for_requests(4);
  for (std::string_view name : {"get_contacts", "get_sms_campaigns", "get_sms_log_count"}) {
    // The callback shares ownership of the promise, so an answer that comes after the test has
    // given up still has somewhere to go.
    auto p = std::make_shared<std::promise<bool>>();
    auto answered = p->get_future();
    Invoke inv;
    inv.name = name;
    inv.resolve = [p](bool ok, const std::string&) { p->set_value(ok); };
    // Goes to the gate directly rather than through the blocking call, so that the wait for each
    // answer can be limited to one second.
    ASSERT_TRUE(invoke_gate(t.app, std::move(inv)));
    ASSERT_EQ(answered.wait_for(1s), std::future_status::ready) << name;
    EXPECT_TRUE(answered.get()) << name;
  }
  // The time-out ends every wait: the campaign closes as failed, the sends fail.
  auto campaign_reply = sends[0].get();
  ASSERT_TRUE(campaign_reply.ok) << campaign_reply.text;
  EXPECT_EQ(row(campaign_reply.value()), "failed/60/0/60");
  // A bulk send that times out still gives a reply, with success set to false.
  for (std::size_t i = 1; i < sends.size(); ++i) EXPECT_EQ(sends[i].get().value()["success"], false);
}

TEST_F(Campaigns, TheApiKeyNeverShowsOutsideItsHeader) {
  net::set_timeouts_for_tests(200ms, 400ms);
  auto ids = contacts(3);
  // Capturing starts before the first send, so that whatever the commands print is searched as
  // well.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string replies;
  // A gateway may echo the key in a success as well as in a refusal.
  fake.then({200, std::string(R"({"ok":1,"echo":{"key":")") + std::string(kApiKey) + R"(","list":[")" +
                      std::string(kApiKey) + R"(x"]}})"});
  replies += t.call("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}}).text;
  fake.then({401, std::string(R"({"message":"key )") + std::string(kApiKey) + R"( refused"})"});
  replies += t.call("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}}).text;
  // No answer at all takes the time-out path, whose error text is a further place where the key
  // could turn up.
  fake.then(FakeAnswer::silent());
  replies += t.call("create_sms_campaign", {{"campaign", campaign(ids)}}).text;
  fake.then({500, std::string(R"({"message":")") + std::string(kApiKey) + R"("})"});
  replies += t.call("test_sms_connection").text;
  replies += t.call("get_sms_campaigns").text + t.call("get_sms_log").text;
  // Stores the key with a line break at its end and repeats two calls, so the search also covers
  // what they answer to such a value.
  t.ok("set_sms_setting", {{"key", "api_key"}, {"value", std::string(kApiKey) + "\n"}});
  replies += t.call("send_bulk_sms", {{"input", {{"phones", {"0912"}}, {"message", "m"}}}}).text;
  replies += t.call("test_sms_connection").text;
  std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  // Makes sure the gateway's refusal text did reach the replies; without it, the absence of the
  // key would prove nothing.
  EXPECT_NE(replies.find("refused"), std::string::npos) << replies;
  EXPECT_EQ(replies.find(kApiKey), std::string::npos) << replies;
  EXPECT_EQ(out.find(kApiKey), std::string::npos);
  for (std::string_view table : {"sms_log", "sms_campaigns", "sms_campaign_recipients", "notifications", "settings"})
    EXPECT_EQ(dump(std::string(table)).find(kApiKey), std::string::npos) << table;
  // Only the settings listing shows it.
  EXPECT_NE(t.call("get_sms_settings").text.find(kApiKey), std::string::npos);
}

}  // namespace
}  // namespace orv::test
