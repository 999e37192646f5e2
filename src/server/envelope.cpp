#include "server/envelope.h"

#include "records/write.h"

namespace orv::server {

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

std::string write_envelope(ApiResponse&& r) {
  if (!r.data || r.error) return write_envelope(static_cast<const ApiResponse&>(r));
  std::string out = std::move(*r.data);
  out.insert(0, r.success ? "{\"success\":true,\"data\":" : "{\"success\":false,\"data\":");
  out += '}';
  return out;
}

}  // namespace orv::server
