#pragma once
// The reply envelope of the server's routes: {"success":…,"data":…,"error":…}
// in that order, `data` written whenever the reply carries a value (also
// null), `error` only when there is one.
#include <optional>
#include <string>
#include <string_view>

#include "records/json.h"

namespace orv::server {

// Compact JSON: UTF-8 kept as it is; only the quotation mark, the reverse
// solidus and control characters are escaped. Objects come out in the byte
// order of their keys.
std::string write_json(const json& v);

struct ApiResponse {
  bool success = false;
  std::optional<std::string> data;  // the value's JSON text, keys in byte order
  std::optional<std::string> error;

  static ApiResponse ok(const json& data) { return ApiResponse{true, write_json(data), std::nullopt}; }
  // A value already written as JSON text (a command's reply).
  static ApiResponse ok_text(std::string data) { return ApiResponse{true, std::move(data), std::nullopt}; }
  static ApiResponse fail(std::string text) { return ApiResponse{false, std::nullopt, std::move(text)}; }
};

std::string write_envelope(const ApiResponse& r);
// The same, built in the text of `data` itself.
std::string write_envelope(ApiResponse&& r);

// The type of every JSON reply (the library's compression is kept off by
// the way replies are sent, see server/send.h).
inline constexpr std::string_view kJsonContentType = "application/json";

// A route's answer before it becomes an HTTP reply. The body is sent as
// `before`, `body` and `after` one after the other: a command's reply goes
// out between the envelope's opening and its closing brace as it was
// written, never copied or moved to make room for them.
struct Reply {
  int status = 200;
  std::string content_type;  // empty: no body
  std::string body;
  std::string_view before{}, after{};  // texts that live as long as the program

  static Reply envelope(int status, const ApiResponse& r) {
    return Reply{status, std::string(kJsonContentType), write_envelope(r)};
  }
  static Reply envelope(int status, ApiResponse&& r);
  static Reply text(int status, std::string body) {
    return Reply{status, "text/plain; charset=utf-8", std::move(body)};
  }
  std::size_t size() const { return before.size() + body.size() + after.size(); }
  // The whole body in one text.
  std::string joined() &&;
};

}  // namespace orv::server
