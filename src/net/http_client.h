#pragma once
// One HTTP request and its whole reply, for the program's few outside web
// services (the SMS gateway, the announcement feed). Each call makes its own
// client and drops it; nothing is pooled, retried or redirected.
//
// The address must be https://, or http:// to this machine only (127.0.0.1,
// ::1, localhost); certificates are verified. A header whose name or value
// holds a control character is never sent: the request is refused before any
// connection is made. Every request ends within its total time-out, and a
// reply body is kept only up to the request's size limit: the transfer stops
// as soon as more arrives, so a huge reply never sits in memory.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::net {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";  // GET or POST
  std::string url;             // origin and path, without the query
  Pairs query;                 // form-encoded after "?", in this order
  Pairs headers;               // sent in this order
  std::optional<std::string> body;
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds total_timeout{30000};
  std::size_t max_body = 64 * 1024;  // bytes of the reply body kept at most
};

// Why no reply was obtained.
enum class Failure { none, bad_address, bad_header, refused, timed_out, name_not_found, tls, broken, too_large };

struct Reply {
  Failure failure = Failure::none;  // none: a status and a body came back
  long status = 0;
  std::string body;
  std::string url;  // the address asked, query included
};

Reply send(const Request& r);

// Whether `origin` may be asked: https, or http to a loopback host.
bool allowed_origin(const std::string& url);

// Tests shorten every time-out to these (none: the request's own).
void set_timeouts_for_tests(std::optional<std::chrono::milliseconds> connect,
                            std::optional<std::chrono::milliseconds> total);

}  // namespace orv::net
