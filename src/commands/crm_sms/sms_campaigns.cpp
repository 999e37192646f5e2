// SMS campaigns. A campaign is sent once, while it is created: its row and all
// its recipient rows are written together, then the numbers go out in
// batches of 50, one request after another. Each batch's outcome (its
// recipients' marks, their log rows and the campaign's two counts) is
// written together as the batch is handled, so a campaign cut off by the end
// of the process keeps what went out; start-up closes such a campaign.
//
// Nobody can know how a request cut off by the end of the process ended: the
// gateway may have taken the numbers. So a batch's recipients are marked
// "sending" (handed to the gateway) before the request goes out, and start-up
// turns those still so into "unknown", never "failed": resending the failures
// then leaves them out unless the user asks for them too.
#include <sqlite3.h>

#include "commands/crm_sms/sms.h"
#include "core/clock.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::sms {

namespace {

struct Recipient {
  std::int64_t row_id = 0;
  std::int64_t contact_id = 0;
  std::string phone;
};

std::string id_list(const std::vector<std::int64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

// The chosen contacts in one statement, whatever their number. A row that
// cannot be read is left out.
std::vector<std::pair<std::int64_t, std::optional<std::string>>> load_recipient_contacts(
    db::Connection& db, const std::vector<std::int64_t>& ids) {
  std::vector<std::pair<std::int64_t, std::optional<std::string>>> out;
  auto s = db.prepare(
      "SELECT id, name, COALESCE(NULLIF(TRIM(phone_fax), ''), phone) FROM contacts "
      "WHERE id IN (SELECT value FROM json_each(?1))");
  s.bind(1, id_list(ids));
  while (s.step()) {
    if (s.type(0) != SQLITE_INTEGER || s.type(1) != SQLITE_TEXT) continue;
    int phone_type = s.type(2);
    if (phone_type != SQLITE_TEXT && phone_type != SQLITE_NULL) continue;
    out.emplace_back(s.i64(0), s.opt_text(2));
  }
  return out;
}

namespace status {
constexpr std::string_view handed = "sending";
constexpr std::string_view unknown = "unknown";
}  // namespace status

constexpr std::string_view kUnknownOutcome =
    "برنامه پیش از رسیدن پاسخ سرویس پیامک بسته شد؛ معلوم نیست این پیامک ارسال شده است یا نه";

bool campaign_exists(db::Connection& db, std::int64_t id) {
  return db.exists("SELECT 1 FROM sms_campaigns WHERE id = ?1", id);
}

std::string final_status(std::int64_t sent, std::int64_t failed) {
  if (failed == 0) return "completed";
  return sent > 0 ? "partial" : "failed";
}

std::string id_list_of(const std::vector<Recipient>& batch) {
  std::vector<std::int64_t> ids;
  ids.reserve(batch.size());
  for (const auto& r : batch) ids.push_back(r.row_id);
  return id_list(ids);
}

// One batch's outcome. When the campaign was deleted while its batch was in
// flight, the messages that went out are still logged, without a campaign.
void record_batch(db::Connection& db, std::int64_t campaign, const std::vector<Recipient>& batch,
                  const Result<json>& outcome, const std::string& logged, std::int64_t sent, std::int64_t failed) {
  db::Tx tx(db);
  const bool went = outcome.ok();
  std::optional<std::string> error = went ? std::nullopt : std::optional<std::string>(outcome.error());
  if (!campaign_exists(db, campaign)) {
    for (const auto& r : batch)
      db.run(
          "INSERT INTO sms_log (contact_id, phone, message, direction, status, response) "
          "VALUES ((SELECT id FROM contacts WHERE id = ?1), ?2, ?3, 'outbound', ?4, ?5)",
          r.contact_id, r.phone, logged, went ? "sent" : "failed", error);
    tx.commit();
    return;
  }
  std::string rows = id_list_of(batch);
  if (went)
    db.run(
        "UPDATE sms_campaign_recipients SET status = 'sent', sent_at = ?1 WHERE id IN (SELECT value FROM "
        "json_each(?2))",
        clock::now_timestamp(), rows);
  else
    db.run(
        "UPDATE sms_campaign_recipients SET status = 'failed', error_message = ?1 WHERE id IN (SELECT value FROM "
        "json_each(?2))",
        *error, rows);
  db.run(
      "INSERT INTO sms_log (contact_id, phone, message, direction, status, campaign_id, response) "
      "SELECT r.contact_id, r.phone, ?1, 'outbound', ?2, r.campaign_id, ?3 FROM sms_campaign_recipients r "
      "WHERE r.id IN (SELECT value FROM json_each(?4)) ORDER BY r.id",
      logged, went ? "sent" : "failed", error, rows);
  db.run("UPDATE sms_campaigns SET sent_count = ?1, failed_count = ?2 WHERE id = ?3", sent, failed, campaign);
  tx.commit();
}

}  // namespace

Result<std::int64_t> create_sms_campaign(App& app, SmsCampaignInput input) {
  Gateway g = load_gateway(*app.db);
  if (g.api_key.empty() || g.line_number.empty()) return err(std::string(texts::not_configured));
  if (g.origin.empty()) return err(std::string(texts::no_address));

  std::vector<Recipient> recipients;
  std::int64_t campaign = 0;
  {
    auto held = app.db->lock();
    db::Connection& db = held.conn();
    auto contacts = load_recipient_contacts(db, input.contact_ids);
    if (contacts.empty()) return err(std::string(texts::no_contact));
    for (const auto& [id, phone] : contacts) {
      if (!phone) continue;
      if (auto m = mobile_number(*phone)) recipients.push_back({0, id, *m});
    }
    if (recipients.empty()) return err(std::string(texts::no_mobile));
    // The campaign and its recipients stand or fall together.
    db::Tx tx(db);
    campaign = db.insert(
        "INSERT INTO sms_campaigns (title, template_id, message_text, status, recipient_count) "
        "VALUES (?1, ?2, ?3, 'sending', ?4)",
        text::trimmed(input.title), input.template_id, text::trimmed(input.message_text),
        static_cast<std::int64_t>(recipients.size()));
    auto ins = db.prepare(
        "INSERT INTO sms_campaign_recipients (campaign_id, contact_id, phone, status) VALUES (?1, ?2, ?3, 'pending')");
    for (auto& r : recipients) {
      ins.reset();
      ins.bind_all(campaign, r.contact_id, r.phone);
      ins.run();
      r.row_id = db.last_insert_rowid();
    }
    tx.commit();
  }

  const std::string logged = text::trimmed(input.message_text);
  std::int64_t sent = 0, failed = 0;
  for (std::size_t at = 0; at < recipients.size(); at += kBatchSize) {
    std::vector<Recipient> batch(
        recipients.begin() + static_cast<std::ptrdiff_t>(at),
        recipients.begin() + static_cast<std::ptrdiff_t>(std::min(at + kBatchSize, recipients.size())));
    {
      // A campaign deleted meanwhile is not sent any further. The batch is
      // marked as handed to the gateway before it goes (one statement).
      auto held = app.db->lock();
      if (!campaign_exists(held.conn(), campaign)) break;
      try {
        held->run("UPDATE sms_campaign_recipients SET status = ?1 WHERE id IN (SELECT value FROM json_each(?2))",
                  status::handed, id_list_of(batch));
      } catch (const Failure&) {
        // Unmarked, a cut-off batch reads as failed at the next start, as before.
      }
    }
    std::vector<std::string> numbers;
    numbers.reserve(batch.size());
    for (const auto& r : batch) numbers.push_back(r.phone);
    auto outcome = post_bulk_sms(g, numbers, input.message_text);
    (outcome.ok() ? sent : failed) += static_cast<std::int64_t>(batch.size());
    auto held = app.db->lock();
    try {
      record_batch(held.conn(), campaign, batch, outcome, logged, sent, failed);
    } catch (const Failure&) {
      // The next batch still goes out; the start-up close mends the counts.
    }
  }

  {
    auto held = app.db->lock();
    try {
      held->run("UPDATE sms_campaigns SET status = ?1, sent_count = ?2, failed_count = ?3 WHERE id = ?4",
                final_status(sent, failed), sent, failed, campaign);
    } catch (const Failure&) {
    }
  }
  return campaign;
}

void close_cut_off_campaigns(db::Connection& db) {
  db::Tx tx(db);
  db.run("UPDATE sms_campaign_recipients SET status = ?1, error_message = ?2 WHERE status = ?3", status::unknown,
         kUnknownOutcome, status::handed);
  db.run(
      "UPDATE sms_campaigns SET "
      "sent_count = (SELECT COUNT(*) FROM sms_campaign_recipients r WHERE r.campaign_id = sms_campaigns.id AND "
      "r.status = 'sent'), "
      "failed_count = (SELECT COUNT(*) FROM sms_campaign_recipients r WHERE r.campaign_id = sms_campaigns.id AND "
      "r.status IS NOT 'sent' AND r.status IS NOT ?1) WHERE status = 'sending'",
      status::unknown);
  // Unknown outcomes make a campaign neither complete nor wholly failed.
  db.run(
      "UPDATE sms_campaigns SET status = CASE WHEN sent_count + failed_count < recipient_count THEN 'partial' "
      "WHEN failed_count = 0 THEN 'completed' WHEN sent_count > 0 THEN 'partial' ELSE 'failed' END "
      "WHERE status = 'sending'");
  tx.commit();
}

namespace {

// The lists are written into the reply straight from their rows.
Result<rec::TextRows<SmsCampaign>> get_sms_campaigns(db::Connection& db) {
  return db::record_text_rows<SmsCampaign>(
      db.prepare("SELECT id, title, template_id, message_text, status, recipient_count, sent_count, failed_count, "
                 "created_at, scheduled_at, CASE WHEN status = 'sending' THEN 0 ELSE MAX(0, recipient_count - "
                 "sent_count - failed_count) END AS unknown_count FROM sms_campaigns ORDER BY created_at DESC"),
      0);
}

Result<rec::TextRows<SmsCampaignRecipient>> get_sms_campaign_recipients(db::Connection& db, std::int64_t campaign_id,
                                                                        std::optional<std::string> status) {
  std::string sql =
      "SELECT r.id AS id, r.contact_id AS contact_id, c.name AS contact_name, r.phone AS phone, r.status AS status, "
      "r.error_message AS error_message, r.sent_at AS sent_at FROM sms_campaign_recipients r "
      "LEFT JOIN contacts c ON c.id = r.contact_id WHERE r.campaign_id = ?1";
  bool filtered = status && !status->empty();
  if (filtered) sql += " AND r.status = ?2";
  sql +=
      " ORDER BY CASE r.status WHEN 'failed' THEN 0 WHEN 'unknown' THEN 1 WHEN 'pending' THEN 2 WHEN 'sent' THEN 3 "
      "ELSE 4 END, r.id";
  auto s = db.prepare(sql);
  s.bind(1, campaign_id);
  if (filtered) s.bind(2, *status);
  return db::record_text_rows<SmsCampaignRecipient>(std::move(s), 0);
}

// Its recipients go with it; its log rows stay, without the campaign. A send
// still in progress stops before its next batch.
Result<void> delete_sms_campaign(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM sms_campaigns WHERE id = ?1", id);
  return ok();
}

const Registration sms_campaigns_commands{
    command("create_sms_campaign", Runs::task, create_sms_campaign, arg<SmsCampaignInput>("campaign"))
        .not_offered()
        .waits_on_network(),
    command("get_sms_campaigns", Runs::task, get_sms_campaigns).not_offered(),
    command("get_sms_campaign_recipients", Runs::task, get_sms_campaign_recipients, arg<std::int64_t>("campaignId"),
            arg<std::optional<std::string>>("status"))
        .not_offered(),
    command("delete_sms_campaign", Runs::task, delete_sms_campaign, arg<std::int64_t>("id")).not_offered(),
};

}  // namespace

}  // namespace orv::sms
