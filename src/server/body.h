#pragma once
// Request bodies of the sign-in, password-reset and invoke routes: the media
// type, the size limit and the strict decoding into the route's record, with
// the plain-text refusal a client gets when any of it fails.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <httplib.h>

#include "records/json.h"

namespace orv::server {

inline constexpr std::size_t kMaxBodyBytes = 2 * 1024 * 1024;

// A refusal sent as the whole reply, as text/plain.
struct BodyRejection {
  int status;
  std::string text;
};

namespace body_texts {
inline constexpr std::string_view wrong_media_type = "Expected request with `Content-Type: application/json`";
inline constexpr std::string_view buffer_failed = "Failed to buffer the request body: ";
inline constexpr std::string_view length_limit = "length limit exceeded";
inline constexpr std::string_view syntax = "Failed to parse the request body as JSON: ";
inline constexpr std::string_view data = "Failed to deserialize the JSON body into the target type: ";
}  // namespace body_texts

BodyRejection wrong_media_type();
BodyRejection body_too_large();
BodyRejection body_read_failed(const std::string& description);

// A request body read through the HTTP library's content reader, at most
// `limit` bytes of it kept. A longer body is refused with 413 without being
// kept: at once by its Content-Length, or as soon as it grows past the limit.
// Up to `limit` bytes beyond it are read and dropped so that the client gets
// the reply; past that, or when the connection fails, it is closed.
struct BodyRead {
  std::optional<std::string> body;  // none when refused
  std::optional<BodyRejection> refusal;
  bool close_connection = false;
};
BodyRead read_limited_body(const httplib::Request& req, const httplib::ContentReader& reader, std::size_t limit);
// Takes a body off the connection unread (at most `limit` bytes); false when
// more came or the connection failed, and it should close.
bool drain_body(const httplib::Request& req, const httplib::ContentReader& reader, std::size_t limit);
// Whether the request announces a body (Transfer-Encoding, or a Content-Length other than "0").
bool carries_body(const httplib::Request& req);

// The first value of a header (the first one sent of that name), or none,
// the name compared without regard to ASCII case as the library's map does.
// The map's own lookups compare names through the C library a character at
// a time, about 150 ns each, and a call asks some twenty; one pass over the
// few headers of a request costs a fraction of one lookup.
const std::string* find_header(const httplib::Headers& headers, std::string_view name);

// application/json, or application/<anything>+json; letter case and
// parameters do not matter. `value` is the first Content-Type header.
bool is_json_content_type(std::string_view value);

struct LoginRequest {
  std::string username;
  std::string password;
};
struct ResetAdminPasswordRequest {
  std::string recovery_code;
  std::string new_password;
};
struct InvokeRequest {
  std::string command;
  json payload;  // null when the body had none
};

// Any one JSON value (white space may follow it), read with the same nesting
// limit and strictness as the records below; the browser-mode bridge reads
// its calls with it.
std::variant<json, BodyRejection> decode_json_value(std::string_view body);

// Decodes the body (an object, or an array of the fields in order). Only the
// first JSON value is read; what follows it is not looked at.
std::variant<LoginRequest, BodyRejection> decode_login_request(std::string_view body);
std::variant<ResetAdminPasswordRequest, BodyRejection> decode_reset_request(std::string_view body);
std::variant<InvokeRequest, BodyRejection> decode_invoke_request(std::string_view body);

}  // namespace orv::server
