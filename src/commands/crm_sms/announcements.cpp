/*
 * Fetches announcements from a configured address and stores the new ones as notification rows. A
 * sync reads the last seen id from its file, asks the feed for what follows, decodes the reply
 * strictly, inserts the new entries in one transaction and then moves the id in the file forward.
 * Decoding is all or nothing, so one malformed entry refuses the whole reply. The database lock is
 * taken in short blocks and is not held while the network request runs.
 */
#include "commands/crm_sms/announcements.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "commands/crm_sms/notifications.h"
#include "commands/settings/settings.h"
#include "core/trim.h"
#include "db/text.h"
#include "net/http_client.h"
#include "records/json.h"
#include "records/strict_json.h"
#include "table/command.h"

namespace orv::announcements {

namespace {

// Read just to seed a missing file; the sync does not write the advanced id back to this setting.
inline constexpr std::string_view kLastSeenSetting = "last_seen_announcement_id";
inline constexpr std::string_view kProductPrefix = "ORVM";

// Thrown by the decoding helpers below for any value of the wrong form and caught in
// decode_announcements, which turns it into an error result.
struct Bad {};

// A decimal integer text with an optional sign and nothing else.
std::optional<std::int64_t> parse_strict(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  // from_chars takes a minus but no plus, so the sign is put back only when negative: "+12" is
  // read as "12". Parsing with the minus in place also lets the lowest 64-bit value through, whose
  // positive counterpart would overflow.
  std::string s = (negative ? "-" : "") + std::string(t);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Takes an integer or a string of one, so 7 and "7" give the same id; a fraction such as 7.0, a
// boolean or null throws.
std::int64_t id_of(const json& v) {
  // The parser keeps non-negative numbers unsigned: above the signed range is no id.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw Bad{};
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_string()) {
    if (auto n = parse_strict(v.get<std::string>())) return *n;
  }
  throw Bad{};
}

// The reference points into v, so it is valid only while that JSON value lives.
const std::string& text_of(const json& v) {
  if (!v.is_string()) throw Bad{};
  return v.get_ref<const std::string&>();
}

std::optional<std::string> optional_text(const json& v) {
  if (v.is_null()) return std::nullopt;
  return text_of(v);
}

// An entry comes either as an array of exactly four values in the order id, level, title, message,
// or as an object with those keys. In the object only message may be absent; in the array its
// place must be filled, with null for none.
RemoteAnnouncement announcement(const json& v) {
  RemoteAnnouncement a;
  if (v.is_array()) {
    if (v.size() != 4) throw Bad{};
    a.id = id_of(v[0]);
    a.level = text_of(v[1]);
    a.title = text_of(v[2]);
    a.message = optional_text(v[3]);
    return a;
  }
  if (!v.is_object()) throw Bad{};
  auto need = [&](const char* key) -> const json& {
    auto it = v.find(key);
    if (it == v.end()) throw Bad{};
    return *it;
  };
  a.id = id_of(need("id"));
  a.level = text_of(need("level"));
  a.title = text_of(need("title"));
  if (auto it = v.find("message"); it != v.end()) a.message = optional_text(*it);
  return a;
}

}  // namespace

std::optional<std::int64_t> parse_id_text(std::string_view text) { return parse_strict(text::trim(text)); }

Result<std::vector<RemoteAnnouncement>> decode_announcements(const std::string& body) {
  auto read = rec::strict::read_value(body, true);
  if (auto* e = std::get_if<rec::strict::ReadError>(&read))
    return err(std::string(e->too_deep ? texts::reply_too_deep : texts::decode_failed));
  const json& v = std::get<json>(read);
  try {
    const json* list = nullptr;
    // Static because list may point at it. An object without data, or an empty outer array, counts
    // as no announcements, while a data of null is refused below.
    static const json empty = json::array();
    if (v.is_object()) {
      auto it = v.find("data");
      list = it == v.end() ? &empty : &*it;
    } else if (v.is_array()) {
      // The array form wraps the list once more: [[[5,"info","T",null]]] is a list of one
      // announcement.
      if (v.size() > 1) throw Bad{};
      list = v.empty() ? &empty : &v[0];
    } else {
      throw Bad{};
    }
    if (!list->is_array()) throw Bad{};
    std::vector<RemoteAnnouncement> out;
    for (const auto& e : *list) out.push_back(announcement(e));
    return out;
  } catch (const Bad&) {
    return err(std::string(texts::decode_failed));
  }
}

namespace {

// The file's text, or the file error's own words and its path.
Result<std::string> read_file(const std::filesystem::path& p) {
  std::error_code ec;
  if (std::filesystem::is_directory(p, ec)) return err(std::string(std::strerror(EISDIR)) + ": " + p.string());
  // Cleared so that an older errno is not reported as the cause of this open.
  errno = 0;
  std::ifstream in(p, std::ios::binary);
  if (!in) return err(std::string(std::strerror(errno ? errno : EACCES)) + ": " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  if (!db::valid_utf8(text)) return err("stream did not contain valid UTF-8: " + p.string());
  return text;
}

bool write_file(const std::filesystem::path& p, const std::string& text) {
  auto tmp = p;
  // The text goes to a neighbouring file that is renamed over the real one, so a failed write
  // leaves the previous id in place. The inner block closes the stream before the rename.
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, p, ec);
  return !ec;
}

// The last id seen; a missing file is seeded from the setting.
Result<std::int64_t> load_last_seen(App& app, const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    auto text = read_file(file);
    if (!text.ok()) return err(text.error());
    // A file that can be read but holds no integer counts as 0, whereas an unreadable one stops
    // the sync.
    return parse_id_text(text.value()).value_or(0);
  }
  std::int64_t seed = 0;
  {
    auto held = app.db->lock();
    if (auto v = settings::stored_text(held.conn(), kLastSeenSetting)) seed = parse_id_text(*v).value_or(0);
  }
  write_file(file, std::to_string(seed));
  return seed;
}

// Syncs run one at a time, so the file is read and advanced by one of them only.
std::mutex& sync_turn() {
  static std::mutex m;
  return m;
}

// Answers the number of rows added, which is also 0 when no address is stored or the status is
// outside 200 to 299.
Result<std::int64_t> sync_remote_announcements(App& app) {
  std::lock_guard<std::mutex> one(sync_turn());
  std::error_code ec;
  std::filesystem::create_directories(app.app_data, ec);
  if (ec) return err(ec.message());
  const auto file = app.app_data / std::string(kLastSeenFile);
  auto seen = load_last_seen(app, file);
  if (!seen.ok()) return err(seen.error());
  const std::int64_t last = seen.value();

  std::string origin;
  {
    auto held = app.db->lock();
    origin = settings::stored_text(held.conn(), settings::keys::kAnnouncementsUrl).value_or("");
  }
  origin = std::string(text::trim(origin));
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  // The built-in address is only offered: until the administrator stores
  // one, the feed is off and nothing leaves the machine.
  if (origin.empty()) return std::int64_t{0};
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  net::Request r;
  r.url = origin + std::string(kFeedPath);
  // The time in milliseconds makes each address different, so a cache does not answer with an
  // older reply.
  r.query = {{"since_id", std::to_string(last)},
             {"product_prefix", std::string(kProductPrefix)},
             {"_", std::to_string(ms.count() < 0 ? 0 : ms.count())}};
  r.headers = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
  r.connect_timeout = std::chrono::seconds(10);
  r.total_timeout = std::chrono::seconds(10);
  r.max_body = kFeedReplyBytes;
  auto reply = net::send(r);
  if (reply.failure == net::Failure::too_large) return err(std::string(texts::reply_too_large));
  if (reply.failure != net::Failure::none) return err(std::string(texts::send_failed) + reply.url + ")");
  if (reply.status < 200 || reply.status > 299) return std::int64_t{0};
  auto list = decode_announcements(reply.body);
  if (!list.ok()) return err(list.error());

  // The oldest new ones, at most a sync's worth; the last id seen moves only
  // past those stored, so the next sync brings the rest.
  std::vector<const RemoteAnnouncement*> fresh;
  for (const auto& a : list.value())
    if (a.id > last) fresh.push_back(&a);
  std::stable_sort(fresh.begin(), fresh.end(), [](auto* a, auto* b) { return a->id < b->id; });
  // With last at 40 and new ids 41 to 190, this keeps 41 to 140; the file then says 140 and the
  // next sync asks from there.
  if (fresh.size() > kAnnouncementsPerSync) fresh.resize(kAnnouncementsPerSync);

  std::int64_t highest = last, added = 0;
  if (!fresh.empty()) {
    // One sync's announcements are stored together, under one hold of the lock.
    auto held = app.db->lock();
    db::Connection& db = held.conn();
    db::Tx tx(db);
    auto ins =
        db.prepare("INSERT OR IGNORE INTO notifications (level, title, message, remote_id) VALUES (?1, ?2, ?3, ?4)");
    for (const auto* a : fresh) {
      // SQLite refuses new bindings on a statement that has been stepped until it is reset.
      ins.reset();
      ins.bind_all(notifications::normalize_notification_level(a->level), a->title, a->message, a->id);
      ins.run();
      // An ignored insert changes no row and adds 0, yet its id still raises highest, so it is not
      // asked for again.
      added += db.changes();
      highest = std::max(highest, a->id);
    }
    tx.commit();
  }
  // Written only after the commit: the other order could skip announcements whose transaction
  // failed. If this write fails, the rows stay stored and the next sync asks for them again.
  if (highest != last && !write_file(file, std::to_string(highest))) return err("Permission denied: " + file.string());
  return added;
}

const Registration announcements_commands{
    command("sync_remote_announcements", Runs::task, sync_remote_announcements).not_offered().waits_on_network(),
};

}  // namespace

}  // namespace orv::announcements
