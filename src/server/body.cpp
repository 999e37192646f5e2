/*
 * Turns a request's bytes into a typed record or into a BodyRejection holding the status and text
 * to reply with. read_limited_body takes the body off the connection under a byte limit,
 * is_json_content_type judges the header, and the decode functions parse the text strictly.
 * Nothing here keeps state between calls, and the decoders check neither size nor media type, so a
 * caller has to do both first. Failures come back as values: 413 for size, 400 for a failed read
 * or bad syntax, 415 for the media type and 422 for JSON that does not fit the record.
 */
#include "server/body.h"

#include <charconv>
#include <optional>
#include <vector>

#include "core/ascii.h"
#include "records/strict_json.h"

namespace orv::server {

BodyRejection wrong_media_type() { return {415, std::string(body_texts::wrong_media_type)}; }
BodyRejection body_too_large() {
  return {413, std::string(body_texts::buffer_failed) + std::string(body_texts::length_limit)};
}
BodyRejection body_read_failed(const std::string& description) {
  return {400, std::string(body_texts::buffer_failed) + description};
}

// ---- reading from the connection ---------------------------------------------

const std::string* find_header(const httplib::Headers& headers, std::string_view name) {
  // Names equal but for case sit together in the map, in the order they came.
  for (const auto& [key, value] : headers)
    if (ascii::iequals(key, name)) return &value;
  return nullptr;
}

bool carries_body(const httplib::Request& req) {
  if (find_header(req.headers, "Transfer-Encoding")) return true;
  const std::string* length = find_header(req.headers, "Content-Length");
  // The length is compared as text, so "00" still counts as a body.
  return length && *length != "0";
}

bool drain_body(const httplib::Request& req, const httplib::ContentReader& reader, std::size_t limit) {
  if (!carries_body(req)) return true;
  std::size_t seen = 0;
  // Returning false makes the library stop reading, and its result is then false too. Exactly
  // `limit` bytes still pass.
  return reader([&](const char*, std::size_t n) {
    seen += n;
    return seen <= limit;
  });
}

BodyRead read_limited_body(const httplib::Request& req, const httplib::ContentReader& reader, std::size_t limit) {
  BodyRead out;
  if (!carries_body(req)) {
    out.body = std::string();
    return out;
  }
  if (const std::string* length = find_header(req.headers, "Content-Length")) {
    const std::string& len = *length;
    std::uint64_t n = 0;
    // A length that is not a number leaves n at 0 and falls through to the counted read below,
    // which enforces the limit by itself.
    auto r = std::from_chars(len.data(), len.data() + len.size(), n);
    if (r.ec == std::errc::result_out_of_range || (r.ec == std::errc() && n > limit)) {
      // An overflowing length leaves n at 0, so the error code must be tested as well as n. With a
      // 2 MiB limit, a declared 3 MiB is drained and the connection can stay open, while 5 MiB
      // closes it without draining.
      out.refusal = body_too_large();
      // Known too large before a byte is read: none of it is kept.
      out.close_connection = r.ec != std::errc() || n > 2 * limit || !drain_body(req, reader, 2 * limit);
      return out;
    }
  }
  std::string body;
  std::size_t seen = 0;
  bool complete = reader([&](const char* data, std::size_t n) {
    seen += n;
    if (seen <= limit)
      body.append(data, n);
    else if (!body.empty())
      std::string().swap(body);  // refused from here on: nothing more is kept
    return seen <= 2 * limit;
  });
  // Size is tested before completeness: a reader stopped at twice the limit also reports failure,
  // and would otherwise be answered with 400 instead of 413.
  if (seen > limit) {
    out.refusal = body_too_large();
    out.close_connection = !complete;
    return out;
  }
  if (!complete) {
    out.refusal = body_read_failed("error reading a body from connection");
    out.close_connection = true;
    return out;
  }
  out.body = std::move(body);
  return out;
}

// ---- media type --------------------------------------------------------------

namespace {

bool is_token_char(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

using ascii::iequals;

}  // namespace

bool is_json_content_type(std::string_view v) {
  // Applies to the whole header, so a non-ASCII byte is refused even inside a quoted parameter.
  for (unsigned char c : v)
    if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
  std::size_t i = 0, n = v.size();
  // Takes the longest run of token characters at i; an empty result means none stood there and i
  // has not moved.
  auto token = [&]() -> std::string_view {
    std::size_t start = i;
    while (i < n && is_token_char(static_cast<unsigned char>(v[i]))) ++i;
    return v.substr(start, i - start);
  };
  auto skip_ws = [&] {
    while (i < n && (v[i] == ' ' || v[i] == '\t')) ++i;
  };
  std::string_view type = token();
  if (type.empty() || i >= n || v[i] != '/') return false;
  ++i;
  std::string_view subtype = token();
  if (subtype.empty()) return false;
  // Parameters are read only to see that the header is well formed.
  for (;;) {
    skip_ws();
    if (i >= n) break;
    if (v[i] != ';') return false;
    ++i;
    skip_ws();
    // A trailing semicolon is accepted, as in "application/json;".
    if (i >= n) break;
    if (token().empty() || i >= n || v[i] != '=') return false;
    ++i;
    if (i < n && v[i] == '"') {
      ++i;
      while (i < n && v[i] != '"') {
        if (v[i] == '\\') ++i;
        ++i;
      }
      // A backslash skips two characters, so i can end at n + 1 when the text stops right after
      // one; hence >= and not ==.
      if (i >= n) return false;
      ++i;
    } else if (token().empty()) {
      return false;
    }
  }
  // Tested only after the parameters, so "application/json; x" is refused for its missing "=".
  if (!iequals(type, "application")) return false;
  if (iequals(subtype, "json")) return true;
  return subtype.size() >= 5 && iequals(subtype.substr(subtype.size() - 5), "+json");
}

// ---- strict JSON reading -----------------------------------------------------

namespace {

using rec::strict::FieldDef;
using rec::strict::FieldKind;

// The record's fields, or the refusal.
std::variant<std::vector<json>, BodyRejection> decode(std::string_view body, std::string_view name,
                                                      const std::vector<FieldDef>& fields) {
  auto r = rec::strict::read_record(body, name, fields);
  if (auto* fields_read = std::get_if<std::vector<json>>(&r)) return std::move(*fields_read);
  const auto& e = std::get<rec::strict::ReadError>(r);
  // Text that is not JSON gets 400; JSON of the wrong shape gets 422.
  if (e.syntax) return BodyRejection{400, std::string(body_texts::syntax) + rec::strict::describe(e, body)};
  return BodyRejection{422, std::string(body_texts::data) + rec::strict::describe(e, body)};
}

}  // namespace

std::variant<json, BodyRejection> decode_json_value(std::string_view body) {
  auto r = rec::strict::read_value(body);
  if (auto* v = std::get_if<json>(&r)) return std::move(*v);
  return BodyRejection{
      400, std::string(body_texts::syntax) + rec::strict::describe(std::get<rec::strict::ReadError>(r), body)};
}

std::variant<LoginRequest, BodyRejection> decode_login_request(std::string_view body) {
  auto r = decode(body, "LoginRequest", {{"username", FieldKind::text, true}, {"password", FieldKind::text, true}});
  if (auto* rej = std::get_if<BodyRejection>(&r)) return *rej;
  // Values are taken by position, so the indexes must follow the order of the field list passed to
  // decode.
  auto& v = std::get<std::vector<json>>(r);
  return LoginRequest{v[0].get<std::string>(), v[1].get<std::string>()};
}

std::variant<ResetAdminPasswordRequest, BodyRejection> decode_reset_request(std::string_view body) {
  auto r = decode(body, "ResetAdminPasswordRequest",
                  {{"recovery_code", FieldKind::text, true}, {"new_password", FieldKind::text, true}});
  if (auto* rej = std::get_if<BodyRejection>(&r)) return *rej;
  auto& v = std::get<std::vector<json>>(r);
  return ResetAdminPasswordRequest{v[0].get<std::string>(), v[1].get<std::string>()};
}

std::variant<InvokeRequest, BodyRejection> decode_invoke_request(std::string_view body) {
  // The payload may be of any kind and may be absent; only the command is required.
  auto r = decode(body, "InvokeRequest", {{"command", FieldKind::text, true}, {"payload", FieldKind::any, false}});
  if (auto* rej = std::get_if<BodyRejection>(&r)) return *rej;
  auto& v = std::get<std::vector<json>>(r);
  // The payload is moved so that a large JSON tree is not copied.
  return InvokeRequest{v[0].get<std::string>(), std::move(v[1])};
}

}  // namespace orv::server
