/*
 * Sends text messages through an HTTP gateway and keeps the settings, templates and log that go
 * with them. A send copies the gateway's settings out under the database lock, posts one request
 * for all the numbers without holding it, then takes the lock again to write one log row per
 * number. A failed post becomes an error text, which a send turns into an unsuccessful result and
 * logs. The gateway key is blanked in answers before they are passed on. The log listing and its
 * count build their conditions from one shared filter, so they have to be changed together.
 */
#include "commands/crm_sms/sms.h"

#include <sqlite3.h>

#include "access_control/access.h"
#include "commands/settings/settings.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "net/http_client.h"
#include "records/strict_json.h"
#include "table/command.h"

namespace orv::sms {

namespace {

// Both the settings listing and the setter compare against this name to decide when the
// administrator is needed, and load_gateway reads the same row.
constexpr std::string_view kApiKey = "api_key";

// A missing row, a null, a value that is not text and a failed query all come back as an empty
// string, which the callers take as "not set".
std::string read_sms_setting(db::Connection& db, std::string_view key) {
  try {
    auto s = db.prepare("SELECT value FROM sms_settings WHERE key = ?1");
    s.bind(1, key);
    if (!s.step() || s.type(0) != SQLITE_TEXT) return {};
    return s.text(0);
  } catch (const Failure&) {
    return {};
  }
}

// The request paths begin with a slash, so every one at the end of the address goes: "host//"
// becomes "host". An address of slashes only becomes empty and so counts as none.
std::string without_trailing_slash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Callers rule out Failure::none first, since it would fall to the default and read as a broken
// connection. A bad header is reported as a bad key because the key is the only header value that
// is not a constant here.
std::string_view what_happened(net::Failure f) {
  switch (f) {
    case net::Failure::bad_address:
      return texts::bad_address;
    case net::Failure::bad_header:
      return texts::bad_key;
    case net::Failure::refused:
      return texts::refused;
    case net::Failure::timed_out:
      return texts::timed_out;
    case net::Failure::name_not_found:
      return texts::name_not_found;
    case net::Failure::tls:
      return texts::tls;
    case net::Failure::too_large:
      return texts::reply_too_large;
    default:
      return texts::broken;
  }
}

// The reply body as JSON (null when it is no JSON), or the refusal of a body
// nested past the reader's limit: such a value is never built, walked or kept.
Result<json> body_value(const std::string& body) {
  // The reader answers with either a value or an error. A body that is not JSON becomes null
  // instead of a refusal, which leaves the decision to the status: a 200 with such a body still
  // counts as sent.
  auto v = rec::strict::read_value(body);
  if (auto* value = std::get_if<json>(&v)) return std::move(*value);
  if (std::get<rec::strict::ReadError>(v).too_deep) return err(std::string(texts::reply_too_deep));
  return json();
}

std::string without_key(std::string text, const std::string& api_key) {
  // An empty key would be found at every position, so without this check the loop would keep
  // inserting and never end.
  if (!api_key.empty())
    for (auto at = text.find(api_key); at != std::string::npos; at = text.find(api_key, at))
      text.replace(at, api_key.size(), "***");
  return text;
}

// Whatever the gateway answers goes on into replies and the log, so a key it
// echoes back is blanked in every text of the answer.
void blank_key(json& value, const std::string& api_key) {
  // Arrays and objects are walked recursively. The depth is bounded because body_value has already
  // refused anything nested past the reader's limit.
  if (api_key.empty()) return;
  if (value.is_string())
    value = without_key(value.get<std::string>(), api_key);
  else if (value.is_structured())
    for (auto& member : value) blank_key(member, api_key);
}

// The gateway's own explanation, with the key blanked should it echo it back.
std::string explanation(const json& body, const std::string& api_key) {
  // Only a text under "message" at the top level is used. Any other shape, including the null that
  // stands for a body that is not JSON, gives the unknown error text.
  if (!body.is_object()) return std::string(texts::unknown_error);
  auto it = body.find("message");
  if (it == body.end() || !it->is_string()) return std::string(texts::unknown_error);
  return without_key(it->get<std::string>(), api_key);
}

}  // namespace

// Returns a copy, so the lock is held for the three reads only and callers can go to the network
// without it. What is not stored stays an empty string, and callers must check for that before
// sending.
Gateway load_gateway(db::DbState& state) {
  auto g = state.lock();
  Gateway out;
  // The built-in address is only offered to the administrator: no request
  // goes out until one is stored.
  out.origin = without_trailing_slash(
      std::string(text::trim(settings::stored_text(g.conn(), settings::keys::kSmsGatewayUrl).value_or(""))));
  out.api_key = read_sms_setting(g.conn(), kApiKey);
  out.line_number = read_sms_setting(g.conn(), "line_number");
  return out;
}

namespace {

// Reads one code point at `i` and tells the ASCII digit it stands for, if any.
std::optional<char> digit_at(std::string_view s, std::size_t& i) {
  // The caller guarantees that i is inside the text. The cast matters because a plain char may be
  // signed, and a byte such as 0xDB would then compare as a negative number.
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c >= '0' && c <= '9') {
    ++i;
    return static_cast<char>(c);
  }
  // The length check keeps a text that ends after the first byte of a pair from being read past
  // its end.
  if ((c == 0xDB || c == 0xD9) && i + 1 < s.size()) {
    unsigned char d = static_cast<unsigned char>(s[i + 1]);
    // U+06F0..U+06F9 is DB B0..B9; U+0660..U+0669 is D9 A0..A9.
    if (c == 0xDB && d >= 0xB0 && d <= 0xB9) {
      // Both bytes are consumed. For example DB B5 gives 0xB5 - 0xB0 = 5, so '5'.
      i += 2;
      return static_cast<char>('0' + (d - 0xB0));
    }
    if (c == 0xD9 && d >= 0xA0 && d <= 0xA9) {
      // In the same way D9 A3 gives 0xA3 - 0xA0 = 3, so '3'.
      i += 2;
      return static_cast<char>('0' + (d - 0xA0));
    }
  }
  // Anything else is passed one byte at a time, which also guarantees that the caller's loop ends.
  // The later bytes of a longer UTF-8 character lie in 80..BF, so they are never taken for a digit
  // or for the start of a pair.
  ++i;
  return std::nullopt;
}

// Signs, spaces and letters drop out and the other digit forms become ASCII: "+98 (912)" gives
// "98912".
std::string digits_of(std::string_view phone) {
  std::string out;
  for (std::size_t i = 0; i < phone.size();)
    if (auto d = digit_at(phone, i)) out += *d;
  return out;
}

}  // namespace

// Brings the usual spellings to one form that starts with 98: "0912", "912", "+98912" and
// "0098912" all become "98912". A text without digits would give a bare "98", so callers that may
// meet one go through mobile_number.
std::string normalize_mobile_number(std::string_view phone) {
  std::string d = digits_of(phone);
  // The zeros go before the prefix is looked at, otherwise "0098912" would not be seen to start
  // with 98 and would get it twice. When there is nothing but zeros, the whole text is erased.
  d.erase(0, d.find_first_not_of('0') == std::string::npos ? d.size() : d.find_first_not_of('0'));
  if (d.size() >= 2 && d.compare(0, 2, "98") == 0) return d;
  return "98" + d;
}

// Empty means that the text holds no digit at all, which is how send_bulk_sms knows which entries
// to skip.
std::optional<std::string> mobile_number(std::string_view phone) {
  if (digits_of(phone).empty()) return std::nullopt;
  return normalize_mobile_number(phone);
}

// One request carries all the numbers, so the answer stands for the whole batch. The value
// returned is the gateway's reply body with the key blanked.
Result<json> post_bulk_sms(const Gateway& g, const std::vector<std::string>& mobiles, const std::string& message) {
  ojson body = ojson::object();
  body["lineNumber"] = g.line_number;
  body["messageText"] = message;
  body["mobiles"] = mobiles;
  body["sendDateTime"] = nullptr;
  net::Request r;
  r.method = "POST";
  r.url = g.origin + "/v1/send/bulk";
  r.headers = {{"X-API-KEY", g.api_key}, {"Content-Type", "application/json"}};
  // The replace handler puts a replacement character where the message is not valid UTF-8; the
  // default handler would throw instead.
  r.body = body.dump(-1, ' ', false, ojson::error_handler_t::replace);
  r.max_body = kGatewayReplyBytes;
  auto reply = net::send(r);
  // Without a completed exchange there is no status to report, so this is settled before status
  // and body are looked at.
  if (reply.failure != net::Failure::none)
    return err(std::string(texts::connect_failed) + std::string(texts::service_name) + ": " +
               std::string(what_happened(reply.failure)));
  auto read = body_value(reply.body);
  // The status follows texts::send_failed directly and only the closing bracket is added here, so
  // that text has to bring the opening one. The credit errors below add both brackets themselves.
  if (!read.ok()) return err(std::string(texts::send_failed) + std::to_string(reply.status) + "): " + read.error());
  json value = std::move(read.value());
  // Only these two statuses count as sent; a 202, for example, is reported as a failure.
  if (reply.status == 200 || reply.status == 201) {
    blank_key(value, g.api_key);
    return value;
  }
  return err(std::string(texts::send_failed) + std::to_string(reply.status) + "): " + explanation(value, g.api_key));
}

// Needs only the address and the key, not the line number. Transport failures, a status other than
// 200 and a reply without a usable number each give their own error.
Result<double> fetch_sms_credit(const Gateway& g) {
  net::Request r;
  r.url = g.origin + "/v1/credit";
  r.headers = {{"X-API-KEY", g.api_key}};
  r.max_body = kGatewayReplyBytes;
  auto reply = net::send(r);
  if (reply.failure != net::Failure::none)
    return err(std::string(texts::credit_failed) + ": " + std::string(what_happened(reply.failure)));
  auto read = body_value(reply.body);
  if (!read.ok())
    return err(std::string(texts::credit_failed) + " (" + std::to_string(reply.status) + "): " + read.error());
  json value = std::move(read.value());
  if (reply.status != 200)
    return err(std::string(texts::credit_failed) + " (" + std::to_string(reply.status) +
               "): " + explanation(value, g.api_key));
  // The credit must be a JSON number under "data": {"data": 12.5} gives 12.5, while "12.5" as a
  // text ends in the bad_credit error.
  if (value.is_object()) {
    auto it = value.find("data");
    if (it != value.end() && it->is_number()) return it->get<double>();
  }
  return err(std::string(texts::bad_credit));
}

namespace {

// With the key anyone could send messages at the shop's expense, so it is
// the administrator's alone, like the gateway's address: anyone else sees
// only whether one is set (its row, with no value) and cannot replace it.
Result<std::vector<SmsSetting>> get_sms_settings(db::Connection& db) {
  auto s = db.prepare("SELECT key, value FROM sms_settings ORDER BY key");
  auto rows = db::read_records<SmsSetting>(s);
  if (access::require_admin(db).ok()) return rows;
  std::vector<SmsSetting> shown;
  for (auto& row : rows) {
    // For anyone but the administrator a stored key "abc" is listed as a row with a null value,
    // and an empty or null one is left out, so the row's presence alone says that a key is set.
    if (row.key == kApiKey) {
      if (!row.value || row.value->empty()) continue;
      row.value.reset();
    }
    shown.push_back(std::move(row));
  }
  return shown;
}

Result<void> set_sms_setting(db::Connection& db, std::string key, std::string value) {
  if (key == kApiKey)
    if (auto admin = access::require_admin(db); !admin) return admin;
  // The upsert relies on a unique key column, so each setting has a single row. Storing an empty
  // value keeps the row, but load_gateway's callers then treat the setting as missing.
  db.run("INSERT INTO sms_settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         key, value);
  return ok();
}

// The missing key is reported before the missing address. A credit request serves as the test, so
// no message is sent.
Result<double> test_sms_connection(App& app) {
  Gateway g = load_gateway(*app.db);
  if (g.api_key.empty()) return err(std::string(texts::no_api_key));
  if (g.origin.empty()) return err(std::string(texts::no_address));
  return fetch_sms_credit(g);
}

}  // namespace

// A number without a digit is left out of the request, the counts and the
// log. A contact id that names no contact is logged as no contact, so that a
// message that went out is never missing from the log.
Result<SmsSendResult> send_bulk_sms(App& app, BulkSmsInput input) {
  Gateway g = load_gateway(*app.db);
  // These refusals come before anything is posted and leave no log rows. From the post onwards a
  // failure is returned inside an SmsSendResult and logged.
  if (g.api_key.empty() || g.line_number.empty()) return err(std::string(texts::not_configured));
  if (g.origin.empty()) return err(std::string(texts::no_address));
  // The two lists grow together, so mobiles[i] and contacts[i] belong to the same recipient when
  // the log is written.
  std::vector<std::string> mobiles;
  std::vector<std::optional<std::int64_t>> contacts;
  for (std::size_t i = 0; i < input.phones.size(); ++i) {
    auto m = mobile_number(input.phones[i]);
    if (!m) continue;
    mobiles.push_back(*m);
    // The id is looked up by the place in the input, not in mobiles: phones "x" and "0912" with
    // ids 5 and 7 leave one number, "98912", paired with 7. The id list may be shorter than the
    // phones, and the rest then have no contact.
    if (input.contact_ids && i < input.contact_ids->size())
      contacts.push_back((*input.contact_ids)[i]);
    else
      contacts.push_back(std::nullopt);
  }
  auto sent = post_bulk_sms(g, mobiles, input.message);
  SmsSendResult out;
  const auto n = static_cast<std::int64_t>(mobiles.size());
  // The counts are all or nothing because the gateway answers for the batch: with three numbers
  // they are 3 and 0, or 0 and 3.
  if (sent.ok()) {
    out = {true, n, 0, std::string(texts::sent), sent.value().dump(-1, ' ', false, json::error_handler_t::replace)};
  } else {
    out = {false, 0, n, sent.error(), std::nullopt};
  }
  // The log keeps the trimmed message, while the gateway was sent the text as it came in.
  std::string logged = text::trimmed(input.message);
  // Only a failure puts a text in the log's response column; rows of a successful send leave it
  // null.
  std::optional<std::string> response = out.success ? std::nullopt : std::optional<std::string>(out.message);
  // The lock is taken only now, after the network call, so a slow gateway does not keep the
  // database from others.
  auto held = app.db->lock();
  db::Connection& db = held.conn();
  // One transaction covers all the rows, which spares a commit for each number in a long list.
  db::Tx tx(db);
  for (std::size_t i = 0; i < mobiles.size(); ++i) {
    try {
      db.run(
          "INSERT INTO sms_log (contact_id, phone, message, direction, status, response) "
          "VALUES ((SELECT id FROM contacts WHERE id = ?1), ?2, ?3, 'outbound', ?4, ?5)",
          contacts[i], mobiles[i], logged, out.success ? "sent" : "failed", response);
    } catch (const Failure&) {
      // One row that cannot be written does not stop the others.
    }
  }
  tx.commit();
  return out;
}

namespace {

Result<std::vector<SmsTemplate>> get_sms_templates(db::Connection& db) {
  auto s = db.prepare("SELECT id, name, body, created_at FROM sms_templates ORDER BY name");
  return db::read_records<SmsTemplate>(s);
}

Result<std::int64_t> add_sms_template(db::Connection& db, SmsTemplateInput t) {
  return db.insert("INSERT INTO sms_templates (name, body) VALUES (?1, ?2)", text::trimmed(t.name),
                   text::trimmed(t.body));
}

// Name and body are both rewritten from the input, trimmed as in add_sms_template; the creation
// time stays.
Result<void> update_sms_template(db::Connection& db, std::int64_t id, SmsTemplateInput t) {
  db.run("UPDATE sms_templates SET name = ?1, body = ?2 WHERE id = ?3", text::trimmed(t.name), text::trimmed(t.body),
         id);
  return ok();
}

// Campaigns written from the template keep their rows without the reference.
Result<void> delete_sms_template(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM sms_templates WHERE id = ?1", id);
  return ok();
}

// What the listing and the count narrow by. An absent member means no condition, which makes four
// combinations that both functions handle one by one.
struct LogFilter {
  std::optional<std::string> pattern;
  std::optional<std::int64_t> contact_id;
};

// The search is trimmed and then matched anywhere in the text: " abc " becomes "%abc%". White
// space only is no search, so it does not turn into a pattern.
LogFilter log_filter(const std::optional<std::string>& search, std::optional<std::int64_t> contact_id) {
  LogFilter f;
  if (search) {
    auto t = text::trim(*search);
    if (!t.empty()) f.pattern = "%" + std::string(t) + "%";
  }
  f.contact_id = contact_id;
  return f;
}

}  // namespace

// The user's "%" and "_" keep their wildcard meaning; the pattern is bound,
// never part of the statement.
Result<std::vector<SmsLogEntry>> get_sms_log(db::Connection& db, std::optional<std::int64_t> limit,
                                             std::optional<std::int64_t> offset, std::optional<std::string> search,
                                             std::optional<std::int64_t> contact_id) {
  auto f = log_filter(search, contact_id);
  // The left joins keep log rows that have no contact or campaign; their name and title come back
  // null.
  std::string sql =
      "SELECT l.id AS id, l.contact_id AS contact_id, c.name AS contact_name, l.phone AS phone, l.message AS message, "
      "l.direction AS direction, l.status AS status, l.campaign_id AS campaign_id, sc.title AS campaign_title, "
      "l.response AS response, l.sent_at AS sent_at FROM sms_log l LEFT JOIN contacts c ON c.id = l.contact_id "
      "LEFT JOIN sms_campaigns sc ON sc.id = l.campaign_id";
  // Left out, these mean the first 100 rows, newest first.
  const std::int64_t lim = limit.value_or(100), off = offset.value_or(0);
  // The brackets around the ORs are needed because AND binds tighter: without them, a matching
  // message of another contact would be listed too.
  if (f.pattern && f.contact_id) {
    auto s = db.prepare(sql +
                        " WHERE l.contact_id = ?1 AND (l.phone LIKE ?2 OR l.message LIKE ?3 OR c.name LIKE ?3) "
                        "ORDER BY l.sent_at DESC LIMIT ?4 OFFSET ?5");
    // The values follow the parameter numbers: contact, pattern for the phone, pattern shared by
    // message and name, limit, offset.
    s.bind_all(*f.contact_id, *f.pattern, *f.pattern, lim, off);
    return db::read_records<SmsLogEntry>(s);
  }
  if (f.pattern) {
    auto s = db.prepare(sql +
                        " WHERE l.phone LIKE ?1 OR l.message LIKE ?2 OR c.name LIKE ?2 ORDER BY l.sent_at DESC "
                        "LIMIT ?3 OFFSET ?4");
    s.bind_all(*f.pattern, *f.pattern, lim, off);
    return db::read_records<SmsLogEntry>(s);
  }
  if (f.contact_id) {
    auto s = db.prepare(sql + " WHERE l.contact_id = ?1 ORDER BY l.sent_at DESC LIMIT ?2 OFFSET ?3");
    s.bind_all(*f.contact_id, lim, off);
    return db::read_records<SmsLogEntry>(s);
  }
  auto s = db.prepare(sql + " ORDER BY l.sent_at DESC LIMIT ?1 OFFSET ?2");
  s.bind_all(lim, off);
  return db::read_records<SmsLogEntry>(s);
}

// The listing's conditions exactly. The contacts whose name matches are
// found once, before the log is read, instead of one contact looked up and
// matched for every row of the log.
Result<std::int64_t> get_sms_log_count(db::Connection& db, std::optional<std::string> search,
                                       std::optional<std::int64_t> contact_id) {
  auto f = log_filter(search, contact_id);
  // The fragment names ?2, so each statement that uses it must bind the pattern second. That is
  // why the contact id is ?3 in the count but ?1 in the listing. A log row without a contact
  // matches by name in neither.
  constexpr std::string_view named = "l.contact_id IN (SELECT id FROM contacts WHERE name LIKE ?2)";
  std::optional<std::int64_t> n;
  if (f.pattern && f.contact_id)
    n = db.one_i64(std::string("SELECT COUNT(*) FROM sms_log l WHERE l.contact_id = ?3 AND (l.phone LIKE ?1 OR "
                               "l.message LIKE ?2 OR ") +
                       std::string(named) + ")",
                   *f.pattern, *f.pattern, *f.contact_id);
  else if (f.pattern)
    n = db.one_i64(std::string("SELECT COUNT(*) FROM sms_log l WHERE l.phone LIKE ?1 OR l.message LIKE ?2 OR ") +
                       std::string(named),
                   *f.pattern, *f.pattern);
  else if (f.contact_id)
    n = db.one_i64("SELECT COUNT(*) FROM sms_log l WHERE l.contact_id = ?1", *f.contact_id);
  else
    n = db.one_i64("SELECT COUNT(*) FROM sms_log l");
  return n.value_or(0);
}

namespace {

// The two commands that call the gateway are also marked as waiting on the network; a new command
// that sends a request belongs with them.
const Registration sms_commands{
    command("get_sms_settings", Runs::task, get_sms_settings).not_offered(),
    command("set_sms_setting", Runs::task, set_sms_setting, arg<std::string>("key"), arg<std::string>("value"))
        .not_offered(),
    command("test_sms_connection", Runs::task, test_sms_connection).not_offered().waits_on_network(),
    command("send_bulk_sms", Runs::task, send_bulk_sms, arg<BulkSmsInput>("input")).not_offered().waits_on_network(),
    command("get_sms_templates", Runs::task, get_sms_templates).not_offered(),
    command("add_sms_template", Runs::task, add_sms_template, arg<SmsTemplateInput>("template")).not_offered(),
    command("update_sms_template", Runs::task, update_sms_template, arg<std::int64_t>("id"),
            arg<SmsTemplateInput>("template"))
        .not_offered(),
    command("delete_sms_template", Runs::task, delete_sms_template, arg<std::int64_t>("id")).not_offered(),
    command("get_sms_log", Runs::task, get_sms_log, arg<std::optional<std::int64_t>>("limit"),
            arg<std::optional<std::int64_t>>("offset"), arg<std::optional<std::string>>("search"),
            arg<std::optional<std::int64_t>>("contactId"))
        .not_offered(),
    command("get_sms_log_count", Runs::task, get_sms_log_count, arg<std::optional<std::string>>("search"),
            arg<std::optional<std::int64_t>>("contactId"))
        .not_offered(),
};

}  // namespace

}  // namespace orv::sms
