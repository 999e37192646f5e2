#pragma once
// SMS through the gateway's web service: its settings (the API key and the
// sender line in sms_settings, the gateway's origin in the general settings),
// one bulk send, named templates, campaigns sent in batches of 50 with each
// recipient's outcome, and the log of every message that went out.
//
// The API key goes only into the "X-API-KEY" header of a request and into the
// settings listing; never into an error text, a log row or another reply.
// No database lock is held while a request is in flight.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "db/db_state.h"
#include "records/json.h"
#include "table/app.h"

namespace orv::sms {

namespace texts {
inline constexpr std::string_view not_configured = "لطفاً ابتدا کلید API و شماره خط را در تنظیمات پیامک وارد کنید";
inline constexpr std::string_view no_api_key = "کلید API تنظیم نشده است";
inline constexpr std::string_view no_address =
    "نشانی سرویس پیامک هنوز تنظیم نشده است؛ مدیر سیستم باید آن را در تنظیمات وارد کند";
inline constexpr std::string_view sent = "پیامک با موفقیت ارسال شد";
inline constexpr std::string_view no_contact = "هیچ مخاطب معتبری یافت نشد";
inline constexpr std::string_view no_mobile = "هیچکدام از مخاطبین شماره موبایل معتبر ندارند";
inline constexpr std::string_view unknown_error = "خطای ناشناخته";
inline constexpr std::string_view connect_failed = "خطا در اتصال به سرویس ";
inline constexpr std::string_view service_name = "پیامک";
inline constexpr std::string_view send_failed = "خطا در ارسال پیامک (";
inline constexpr std::string_view credit_failed = "خطا در دریافت اعتبار";
inline constexpr std::string_view bad_credit = "فرمان اعتبار نامعتبر";
// What happened when no reply came.
inline constexpr std::string_view bad_address = "نشانی سرویس نامعتبر است";
inline constexpr std::string_view bad_key = "کلید API شامل نویسه نامعتبر است";
inline constexpr std::string_view refused = "اتصال برقرار نشد";
inline constexpr std::string_view timed_out = "پاسخی در زمان مقرر دریافت نشد";
inline constexpr std::string_view name_not_found = "نام سرور یافت نشد";
inline constexpr std::string_view tls = "ارتباط امن برقرار نشد";
inline constexpr std::string_view broken = "ارتباط قطع شد";
// What was wrong with a reply that came.
inline constexpr std::string_view reply_too_large =
    "پاسخ سرویس بزرگ‌تر از اندازه مجاز است";
inline constexpr std::string_view reply_too_deep = "پاسخ سرویس بیش از اندازه تودرتو است";
}  // namespace texts

// A gateway's answer is a few hundred bytes; more than this is no answer of its.
inline constexpr std::size_t kGatewayReplyBytes = 8 * 1024;

struct Gateway {
  std::string origin;  // the sms_gateway_url setting as stored; empty until one is
  std::string api_key;
  std::string line_number;
};

// The settings as stored (a missing row, NULL or a value that is not text
// reads as empty), under one short hold of the lock.
Gateway load_gateway(db::DbState& state);

// The digits of a typed phone, Persian and Arabic-Indic ones read as ASCII,
// without leading zeros, with "98" in front unless it already starts so.
std::string normalize_mobile_number(std::string_view phone);
// The same, or none for a phone with no digit at all: such a number is never
// sent, since the gateway may refuse the whole batch over it.
std::optional<std::string> mobile_number(std::string_view phone);

// The gateway's reply body (JSON null when it was not JSON), or the error text.
Result<json> post_bulk_sms(const Gateway& g, const std::vector<std::string>& mobiles, const std::string& message);
Result<double> fetch_sms_credit(const Gateway& g);

struct SmsSetting {
  std::string key;
  std::optional<std::string> value;
};

struct BulkSmsInput {
  std::vector<std::string> phones;
  std::string message;
  std::optional<std::vector<std::int64_t>> contact_ids;
};

struct SmsSendResult {
  bool success = false;
  std::int64_t sent_count = 0;
  std::int64_t failed_count = 0;
  std::string message;
  std::optional<std::string> response;
};

struct SmsTemplateInput {
  std::string name;
  std::string body;
};

struct SmsTemplate {
  std::int64_t id = 0;
  std::string name;
  std::string body;
  std::string created_at;
};

struct SmsCampaignInput {
  std::string title;
  std::optional<std::int64_t> template_id;
  std::string message_text;
  std::vector<std::int64_t> contact_ids;
};

struct SmsCampaign {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::int64_t> template_id;
  std::optional<std::string> message_text;
  std::string status;
  std::int64_t recipient_count = 0;
  std::int64_t sent_count = 0;
  std::int64_t failed_count = 0;
  std::string created_at;
  std::optional<std::string> scheduled_at;
  // Recipients handed to the gateway by a run that ended before its answer
  // was written: nobody knows whether their message went out.
  std::int64_t unknown_count = 0;
};

struct SmsCampaignRecipient {
  std::int64_t id = 0;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::string phone;
  std::string status;
  std::optional<std::string> error_message;
  std::optional<std::string> sent_at;
};

struct SmsLogEntry {
  std::int64_t id = 0;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::string phone;
  std::string message;
  std::string direction;
  std::string status;
  std::optional<std::int64_t> campaign_id;
  std::optional<std::string> campaign_title;
  std::optional<std::string> response;
  std::string sent_at;
};

inline constexpr std::size_t kBatchSize = 50;

Result<SmsSendResult> send_bulk_sms(App& app, BulkSmsInput input);
Result<std::int64_t> create_sms_campaign(App& app, SmsCampaignInput campaign);
// A campaign an earlier run left "sending" is closed from its recipient rows:
// a recipient handed to the gateway with no answer written becomes
// "unknown"; sent = the rows sent, failed = the rows failed or never handed
// (its pending rows stay so).
void close_cut_off_campaigns(db::Connection& db);

Result<std::vector<SmsLogEntry>> get_sms_log(db::Connection& db, std::optional<std::int64_t> limit,
                                             std::optional<std::int64_t> offset, std::optional<std::string> search,
                                             std::optional<std::int64_t> contact_id);
Result<std::int64_t> get_sms_log_count(db::Connection& db, std::optional<std::string> search,
                                       std::optional<std::int64_t> contact_id);

}  // namespace orv::sms

ORV_RECORD(orv::sms::SmsSetting, "SmsSetting", field("key", &orv::sms::SmsSetting::key),
           field("value", &orv::sms::SmsSetting::value));
ORV_RECORD(orv::sms::BulkSmsInput, "BulkSmsInput", field("phones", &orv::sms::BulkSmsInput::phones),
           field("message", &orv::sms::BulkSmsInput::message),
           field("contact_ids", &orv::sms::BulkSmsInput::contact_ids));
ORV_RECORD(orv::sms::SmsSendResult, "SmsSendResult", field("success", &orv::sms::SmsSendResult::success),
           field("sent_count", &orv::sms::SmsSendResult::sent_count),
           field("failed_count", &orv::sms::SmsSendResult::failed_count),
           field("message", &orv::sms::SmsSendResult::message), field("response", &orv::sms::SmsSendResult::response));
ORV_RECORD(orv::sms::SmsTemplateInput, "SmsTemplateInput", field("name", &orv::sms::SmsTemplateInput::name),
           field("body", &orv::sms::SmsTemplateInput::body));
ORV_RECORD(orv::sms::SmsTemplate, "SmsTemplate", field("id", &orv::sms::SmsTemplate::id),
           field("name", &orv::sms::SmsTemplate::name), field("body", &orv::sms::SmsTemplate::body),
           field("created_at", &orv::sms::SmsTemplate::created_at));
ORV_RECORD(orv::sms::SmsCampaignInput, "SmsCampaignInput", field("title", &orv::sms::SmsCampaignInput::title),
           field("template_id", &orv::sms::SmsCampaignInput::template_id),
           field("message_text", &orv::sms::SmsCampaignInput::message_text),
           field("contact_ids", &orv::sms::SmsCampaignInput::contact_ids));
ORV_RECORD(orv::sms::SmsCampaign, "SmsCampaign", field("id", &orv::sms::SmsCampaign::id),
           field("title", &orv::sms::SmsCampaign::title), field("template_id", &orv::sms::SmsCampaign::template_id),
           field("message_text", &orv::sms::SmsCampaign::message_text), field("status", &orv::sms::SmsCampaign::status),
           field("recipient_count", &orv::sms::SmsCampaign::recipient_count),
           field("sent_count", &orv::sms::SmsCampaign::sent_count),
           field("failed_count", &orv::sms::SmsCampaign::failed_count),
           field("created_at", &orv::sms::SmsCampaign::created_at),
           field("scheduled_at", &orv::sms::SmsCampaign::scheduled_at),
           field("unknown_count", &orv::sms::SmsCampaign::unknown_count));
ORV_RECORD(orv::sms::SmsCampaignRecipient, "SmsCampaignRecipient", field("id", &orv::sms::SmsCampaignRecipient::id),
           field("contact_id", &orv::sms::SmsCampaignRecipient::contact_id),
           field("contact_name", &orv::sms::SmsCampaignRecipient::contact_name),
           field("phone", &orv::sms::SmsCampaignRecipient::phone),
           field("status", &orv::sms::SmsCampaignRecipient::status),
           field("error_message", &orv::sms::SmsCampaignRecipient::error_message),
           field("sent_at", &orv::sms::SmsCampaignRecipient::sent_at));
ORV_RECORD(orv::sms::SmsLogEntry, "SmsLogEntry", field("id", &orv::sms::SmsLogEntry::id),
           field("contact_id", &orv::sms::SmsLogEntry::contact_id),
           field("contact_name", &orv::sms::SmsLogEntry::contact_name), field("phone", &orv::sms::SmsLogEntry::phone),
           field("message", &orv::sms::SmsLogEntry::message), field("direction", &orv::sms::SmsLogEntry::direction),
           field("status", &orv::sms::SmsLogEntry::status), field("campaign_id", &orv::sms::SmsLogEntry::campaign_id),
           field("campaign_title", &orv::sms::SmsLogEntry::campaign_title),
           field("response", &orv::sms::SmsLogEntry::response), field("sent_at", &orv::sms::SmsLogEntry::sent_at));
