#include "server/server.h"
#include "core/ascii.h"
#include "core/console.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>
#include <system_error>

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <optional>

#include "records/write.h"
#include "server/body.h"
#include "server/connections.h"
#include "server/routes.h"
#include "server/send.h"
#include "server/state.h"
#include "server/streamed_body.h"
#include "table/command.h"

namespace orv::server {

bool is_allowed_origin(std::string_view origin) {
  return std::find(kAllowedOrigins.begin(), kAllowedOrigins.end(), origin) != kAllowedOrigins.end();
}

namespace {

struct Route {
  std::string_view path;
  std::string_view method;
};
constexpr Route kRoutes[] = {
    {"/api/health", "GET"},       {"/api/auth/login", "POST"}, {"/api/auth/reset-with-recovery-code", "POST"},
    {"/api/auth/logout", "POST"}, {"/api/invoke", "POST"},
};

// Whether the HTTP library hands this request's body to a content reader, so
// that a refusal can drain it instead of leaving it on the connection.
bool body_reaches_handler(const httplib::Request& req) {
  if (!carries_body(req)) return false;
  const std::string& m = req.method;
  return m == "POST" || m == "PUT" || m == "PATCH" || (m == "DELETE" && find_header(req.headers, "Content-Length"));
}

// A refused body is read and dropped up to this much, so that the client
// gets its reply instead of a reset connection; beyond it the connection ends.
constexpr std::size_t kDrainLimit = 2 * kMaxBodyBytes;

// The LAN server's bodies run on the thread that sends their reply, which
// writes its next reply into the same room; the room of a listing longer
// than a thread keeps goes to the next long reply of any worker.
void send(httplib::Response& res, Reply r) { send_reply(res, std::move(r), ReplyRoom::given_back); }

void drain(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Response& res) {
  if (!drain_body(req, reader, kDrainLimit)) res.set_header("Connection", "close");
}

// One Content-Length, or several that all agree, each only digits, and no
// Transfer-Encoding beside it; anything else leaves the body's end in doubt
// (two readers of the same bytes may disagree on it), and the request is refused.
bool content_length_is_sound(const httplib::Request& req) {
  const std::string* first = nullptr;
  bool transfer_encoding = false;
  for (const auto& [name, v] : req.headers) {
    if (ascii::iequals(name, "Transfer-Encoding")) transfer_encoding = true;
    if (!ascii::iequals(name, "Content-Length")) continue;
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (first && *first != v) return false;
    first = &v;
  }
  return !(first && transfer_encoding);
}

void add_cors_headers(const httplib::Request& req, httplib::Response& res) {
  if (const std::string* origin = find_header(req.headers, "Origin"); origin && is_allowed_origin(*origin))
    res.set_header("Access-Control-Allow-Origin", *origin);
  if (const std::string* asks = find_header(req.headers, "Access-Control-Request-Private-Network");
      asks && *asks == "true")
    res.set_header("Access-Control-Allow-Private-Network", "true");
  res.set_header("Vary", "origin, access-control-request-method, access-control-request-headers");
}

// The origin check, then the router's refusals (404 for a path outside the
// table, 405 for a method the path does not serve); none: on to the route.
std::optional<Reply> refusal(const httplib::Request& req) {
  if (const std::string* origin = find_header(req.headers, "Origin"); origin && !is_allowed_origin(*origin))
    return Reply::text(403, "Origin not allowed");
  std::string_view method = req.method == "HEAD" ? std::string_view("GET") : std::string_view(req.method);
  const Route* match = nullptr;
  for (const Route& r : kRoutes)
    if (r.path == req.path) match = &r;
  if (!match) return Reply{404, "", ""};
  if (match->method != method) return Reply{405, "", ""};
  return std::nullopt;
}

// The cross-origin layer, outermost: its headers go on every reply, and it
// answers preflight requests itself, before the origin check.
httplib::Server::HandlerResponse front(const httplib::Request& req, httplib::Response& res) {
  add_cors_headers(req, res);
  if (!content_length_is_sound(req)) {
    res.set_header("Connection", "close");  // where the body ends is not known
    send(res, Reply::text(400, "Conflicting or invalid Content-Length headers"));
    return httplib::Server::HandlerResponse::Handled;
  }
  if (req.method == "OPTIONS") {
    res.status = 200;
    res.set_header("Access-Control-Allow-Methods", "*");
    res.set_header("Access-Control-Allow-Headers", "*");
    if (carries_body(req)) res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  }
  // A request with a readable body is checked in its handler, after the body
  // has been drained.
  if (body_reaches_handler(req)) return httplib::Server::HandlerResponse::Unhandled;
  if (carries_body(req)) res.set_header("Connection", "close");  // a body the library will not read
  if (auto r = refusal(req)) {
    send(res, *r);
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// The body of a JSON route, or the refusal already placed in `res`.
std::optional<std::string> read_body(const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
  auto refuse = [&](const BodyRejection& r) {
    send(res, Reply::text(r.status, r.text));
    return std::nullopt;
  };
  if (const std::string* type = find_header(req.headers, "Content-Type"); !type || !is_json_content_type(*type)) {
    drain(req, reader, res);
    return refuse(wrong_media_type());
  }
  BodyRead read = read_limited_body(req, reader, kMaxBodyBytes);
  if (read.close_connection) res.set_header("Connection", "close");
  if (read.refusal) return refuse(*read.refusal);
  return std::move(read.body);
}

// The origin check for a route that has a body; a refused body is drained.
bool admitted(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
  auto r = refusal(req);
  if (!r) return true;
  drain(req, reader, res);
  send(res, *r);
  return false;
}

Reply whole_invoke(ServerState& s, ReadyInvoke& call) {
  Result<std::string> out = run_invoke(s, call, nullptr);
  if (!out.ok()) return Reply::envelope(200, ApiResponse::fail(out.error()));
  return Reply::envelope(200, ApiResponse::ok_text(std::move(out).value()));
}

constexpr std::string_view kDataOpen = R"({"success":true,"data":)";
constexpr std::string_view kDataFailed = R"(],"success":false,"error":)";

// A listing's reply goes out while its command writes it (server/streamed_body.h);
// the command runs once the reply's head is on its way, on this worker.
void send_streamed(httplib::Response& res, std::shared_ptr<ServerState> state, std::shared_ptr<ReadyInvoke> call) {
  res.status = 200;
  res.set_chunked_content_provider(std::string(kStreamedJsonType), [state, call](std::size_t, httplib::DataSink& sink) {
    StreamedBody body(kDataOpen, kDataFailed);
    Result<std::string> out = [&]() -> Result<std::string> {
      try {
        return run_invoke(*state, *call, &body);
      } catch (const std::exception& e) {
        return err(e.what());
      }
    }();
    bool sent = false;
    if (body.started())
      sent = body.end(out.ok(), out.ok() ? std::string_view(out.value()) : std::string_view(out.error()), sink);
    else if (out.ok())
      sent = body.whole(kDataOpen, out.value(), "}", sink);
    else
      sent = body.whole(write_envelope(ApiResponse::fail(out.error())), {}, {}, sink);
    // Its room is this worker's for its next reply, as a whole reply's is.
    if (out.ok()) {
      std::string room = std::move(out).value();
      if (room.capacity() <= kKeptReplyRoom)
        rec::give_back_reply_room(std::move(room));
      else
        rec::keep_sent_room(std::move(room));
    }
    return sent;
  });
}

template <class F>
void guarded(httplib::Response& res, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    send(res, Reply::envelope(500, ApiResponse::fail(e.what())));
  }
}

}  // namespace

// The HTTP library's server with the listening socket it made.
struct Http {
  GuardedServer server;
  std::shared_ptr<std::atomic<int>> listen_fd = std::make_shared<std::atomic<int>>(-1);

  explicit Http(ConnectionLimits limits) : server(limits) {
    // Only SO_REUSEADDR: a port another program holds must fail to bind.
    auto fd = listen_fd;
    server.set_socket_options([fd](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      fd->store(sock);
    });
  }

  // Binds (port 0: any free port) and gives the bound port, or none.
  std::optional<std::uint16_t> bind(const std::string& host, std::uint16_t port) {
    int bound = port;
    if (port == 0) {
      bound = server.bind_to_any_port(host);
      if (bound <= 0) return std::nullopt;
    } else if (!server.bind_to_port(host, port)) {
      return std::nullopt;
    }
    // The library listens with a queue of five connections; many clients
    // connecting at once would then wait out retransmissions and time out.
    int fd = listen_fd->load();
    if (fd >= 0) ::listen(fd, SOMAXCONN);
    return static_cast<std::uint16_t>(bound);
  }
};

namespace {

std::unique_ptr<Http> build_http(const std::shared_ptr<ServerState>& state, ConnectionLimits limits) {
  limits.sent_room_kept = kLanSentRoomKept;
  auto owner = std::make_unique<Http>(limits);
  httplib::Server* http = &owner->server;
  // A quiet connection is closed soon; a request's body that was not read
  // ahead, and every reply, waits at most these for each read and write.
  http->set_keep_alive_timeout(2);
  http->set_keep_alive_max_count(100);
  http->set_read_timeout(5, 0);
  http->set_write_timeout(5, 0);
  http->set_payload_max_length(kDrainLimit);
  // Replies go out as a header write and a body write; without this each
  // would wait for the client's delayed acknowledgement.
  http->set_tcp_nodelay(true);
  http->set_pre_routing_handler(front);

  http->Get("/api/health", [](const httplib::Request&, httplib::Response& res) { send(res, handle_health()); });
  http->Post("/api/auth/login",
             [state](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
               guarded(res, [&] {
                 if (!admitted(req, res, reader)) return;
                 if (auto body = read_body(req, res, reader)) send(res, handle_login(*state, req.remote_addr, *body));
               });
             });
  http->Post("/api/auth/reset-with-recovery-code",
             [state](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
               guarded(res, [&] {
                 if (!admitted(req, res, reader)) return;
                 if (auto body = read_body(req, res, reader))
                   send(res, handle_reset_with_recovery_code(*state, req.remote_addr, *body));
               });
             });
  http->Post("/api/auth/logout",
             [state](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
               if (!admitted(req, res, reader)) return;
               // The body means nothing here; it is only taken off the connection.
               drain(req, reader, res);
               send(res, handle_logout(*state, req.headers));
             });
  http->Post("/api/invoke",
             [state](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
               guarded(res, [&] {
                 if (!admitted(req, res, reader)) return;
                 // The session first, from the header: a stranger's body is
                 // taken off the connection unread.
                 auto session = invoke_session(*state, req.headers);
                 if (!session) {
                   drain(req, reader, res);
                   send(res, authentication_required());
                   return;
                 }
                 auto body = read_body(req, res, reader);
                 if (!body) return;
                 auto checked = check_invoke(*state, *session, *body);
                 if (auto* refused = std::get_if<Reply>(&checked)) return send(res, std::move(*refused));
                 auto call = std::make_shared<ReadyInvoke>(std::move(std::get<ReadyInvoke>(checked)));
                 const Command* c = find_command(call->request.command);
                 if (c && c->reach == Reach::everywhere && replies_list(*c)) return send_streamed(res, state, call);
                 send(res, whole_invoke(*state, *call));
               });
             });
  // Every other request with a body: refused like any request outside the
  // table, once its body is off the connection.
  auto elsewhere = [](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    drain(req, reader, res);
    send(res, refusal(req).value_or(Reply{404, "", ""}));
  };
  http->Post(".*", elsewhere);
  http->Put(".*", elsewhere);
  http->Patch(".*", elsewhere);
  http->Delete(".*", elsewhere);
  return owner;
}

}  // namespace

void start_http_server(App& app, std::uint16_t port) {
  auto state = std::make_shared<ServerState>(app);
  std::shared_ptr<Http> http;
  try {
    http = build_http(state, ConnectionLimits{});
  } catch (const std::system_error& e) {
    // The worker threads could not be started.
    print_error_line(std::string("Failed to create the HTTP server's worker threads: ") + e.what());
    return;
  }
  std::string address = "0.0.0.0:" + std::to_string(port);
  try {
    std::thread([http, state, address, port] {
      if (!http->bind("0.0.0.0", port)) {
        print_error_line(std::string("Failed to bind HTTP server: ") + std::strerror(errno));
        return;
      }
      print_line("[Server] HTTP server listening on " + address);
      try {
        if (!http->server.listen_after_bind())
          print_error_line(std::string("HTTP server error: ") + std::strerror(errno));
      } catch (const std::exception& e) {
        print_error_line(std::string("HTTP server error: ") + e.what());
      }
    }).detach();
  } catch (const std::system_error& e) {
    fail(std::string("failed to spawn thread: ") + e.what());
  }
}

Server::Server(App app, MonoClock clock, ConnectionLimits limits)
    : state_(std::make_shared<ServerState>(app, std::move(clock))), http_(build_http(state_, limits)) {}

Server::~Server() { stop(); }

Result<std::uint16_t> Server::listen(const std::string& host, std::uint16_t port) {
  auto bound = http_->bind(host, port);
  if (!bound) return err(std::string("Failed to bind HTTP server: ") + std::strerror(errno));
  thread_ = std::thread([this] { http_->server.listen_after_bind(); });
  return *bound;
}

std::size_t Server::open_from(const std::string& address) const { return http_->server.open_from(address); }

void Server::stop() {
  if (!thread_.joinable()) return;
  http_->server.stop();
  thread_.join();
  http_->server.halt();
}

}  // namespace orv::server
