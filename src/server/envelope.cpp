/*
 * Writes an ApiResponse as JSON envelope text, or as a Reply that keeps the opening and closing
 * brace apart from the value until they are sent or joined.
 */
#include "server/envelope.h"

#include "records/write.h"

namespace orv::server {

// Invalid UTF-8 becomes the replacement character; the default handler would throw.
std::string write_json(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string write_envelope(const ApiResponse& r) {
  std::string out = r.success ? "{\"success\":true" : "{\"success\":false";
  if (r.data) {
    out += ",\"data\":";
    out += *r.data;
  }
  if (r.error) {
    out += ",\"error\":";
    rec::write_string(out, *r.error);
  }
  out += '}';
  return out;
}

namespace {

constexpr std::string_view kDataAfterSuccess = "{\"success\":true,\"data\":";
constexpr std::string_view kDataAfterFailure = "{\"success\":false,\"data\":";

}  // namespace

std::string write_envelope(ApiResponse&& r) { return Reply::envelope(200, std::move(r)).joined(); }

Reply Reply::envelope(int status, ApiResponse&& r) {
  // The split form closes with a bare brace, so a reply without data or with an error is written
  // out whole instead.
  if (!r.data || r.error) return envelope(status, static_cast<const ApiResponse&>(r));
  Reply out{status, std::string(kJsonContentType), std::move(*r.data)};
  out.before = r.success ? kDataAfterSuccess : kDataAfterFailure;
  out.after = "}";
  return out;
}

std::string Reply::joined() && {
  // With nothing around it, the body is moved out uncopied.
  if (before.empty() && after.empty()) return std::move(body);
  std::string out;
  out.reserve(size());
  out.append(before).append(body).append(after);
  return out;
}

}  // namespace orv::server
