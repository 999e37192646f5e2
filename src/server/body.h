#pragma once
// Request bodies of the sign-in, password-reset and invoke routes: the media
// type, the size limit and the strict decoding into the route's record, with
// the plain-text refusal a client gets when any of it fails.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "records/json.h"

namespace orv::server {

inline constexpr std::size_t kMaxBodyBytes = 2 * 1024 * 1024;

// A refusal sent as the whole reply, as text/plain.
struct BodyRejection {
  int status;
  std::string text;
};

namespace body_texts {
inline constexpr const char* wrong_media_type = "Expected request with `Content-Type: application/json`";
inline constexpr const char* buffer_failed = "Failed to buffer the request body: ";
inline constexpr const char* length_limit = "length limit exceeded";
inline constexpr const char* syntax = "Failed to parse the request body as JSON: ";
inline constexpr const char* data = "Failed to deserialize the JSON body into the target type: ";
}  // namespace body_texts

BodyRejection wrong_media_type();
BodyRejection body_too_large();
BodyRejection body_read_failed(const std::string& description);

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

// Decodes the body (an object, or an array of the fields in order). Only the
// first JSON value is read; what follows it is not looked at.
std::variant<LoginRequest, BodyRejection> decode_login_request(std::string_view body);
std::variant<ResetAdminPasswordRequest, BodyRejection> decode_reset_request(std::string_view body);
std::variant<InvokeRequest, BodyRejection> decode_invoke_request(std::string_view body);

}  // namespace orv::server
