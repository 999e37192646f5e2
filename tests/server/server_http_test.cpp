// The server's front: cross-origin handling, the origin check, the router's
// refusals, the health probe and the refusals of request bodies, over HTTP.
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "server/body.h"
#include "server_http_support.h"

namespace orv::test {
namespace {

using ServerHttp = ServerHttpTest;

// Expected on refusals and preflights as well as on successful replies, since the answer depends
// on these request headers even when it is a 403 or a 404.
constexpr std::string_view kVary = "origin, access-control-request-method, access-control-request-headers";

// The origin is compared as an exact string. Port 1930 on localhost passes, while the same origin
// with a trailing slash, an upper-case scheme or no port gets 403. A request without the header is
// served, but gets no Access-Control-Allow-Origin back.
TEST_F(ServerHttp, OriginCheck) {
  struct Case {
    std::optional<std::string_view> origin;  // none: no Origin header
    int status;
    bool echoed;
  };
  const Case cases[] = {
      {std::nullopt, 200, false},
      {"http://orvandimax.localhost", 200, true},
      {"https://orvandimax.localhost", 200, true},
      {"orvandimax://localhost", 200, true},
      {"http://localhost:1930", 200, true},
      {"http://127.0.0.1:1930", 200, true},
      {"http://localhost:1930/", 403, false},
      {"HTTP://localhost:1930", 403, false},
      {"http://localhost", 403, false},
      {"null", 403, false},
      {"http://evil.example", 403, false},
  };
  for (const auto& c : cases) {
    httplib::Headers h;
    if (c.origin) h.emplace("Origin", *c.origin);
    auto cl = client();
    auto r = cl.Get("/api/health", h);
    const std::string_view shown = c.origin.value_or("none");
    ASSERT_TRUE(r) << shown;
    EXPECT_EQ(r->status, c.status) << shown;
    EXPECT_EQ(r->has_header("Access-Control-Allow-Origin"), c.echoed) << shown;
    if (c.echoed) {
      EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), *c.origin);
    }
    EXPECT_EQ(r->get_header_value("Vary"), kVary);
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Credentials"));
    if (c.status == 403) {
      EXPECT_EQ(r->body, "Origin not allowed");
      EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }
  }
}

// A preflight gets 200 whatever its origin or path, even for a route that does not exist. What
// differs is Access-Control-Allow-Origin: a browser that does not find it there will not send the
// real request. The private-network header appears in the reply to the request that asked for it.
TEST_F(ServerHttp, PreflightIsAnsweredForEveryOrigin) {
  auto cl = client();
  auto foreign =
      cl.Options("/api/invoke", {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}});
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 200);
  EXPECT_EQ(foreign->body, "");
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
  EXPECT_EQ(foreign->get_header_value("Access-Control-Allow-Methods"), "*");
  EXPECT_EQ(foreign->get_header_value("Access-Control-Allow-Headers"), "*");
  EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Private-Network"));
  EXPECT_FALSE(foreign->has_header("Access-Control-Max-Age"));

  auto own = client().Options(
      "/no/such/path", {{"Origin", "orvandimax://localhost"}, {"Access-Control-Request-Private-Network", "true"}});
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
  EXPECT_EQ(own->get_header_value("Access-Control-Allow-Origin"), "orvandimax://localhost");
  EXPECT_EQ(own->get_header_value("Access-Control-Allow-Private-Network"), "true");
  EXPECT_EQ(own->get_header_value("Vary"), kVary);

  // The preflight's 200 grants nothing: the POST itself from the same foreign origin is stopped by
  // the origin check.
  auto refused = post("/api/invoke", R"({"command":"get_products"})", {{"Origin", "http://evil.example"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(refused->body, "Origin not allowed");
}

// The rows fix the order of the checks. The origin comes first, so a foreign origin on an unknown
// path gets 403 and not 404. A known path with the wrong method gives 405. Paths match exactly, so
// a trailing slash or different case gives 404.
TEST_F(ServerHttp, RouterRefusals) {
  struct Case {
    std::string_view method;
    std::string path;
    std::optional<std::string_view> origin;  // none: no Origin header
    int status;
  };
  const Case cases[] = {
      {"GET", "/api/invoke", std::nullopt, 405},       {"GET", "/api/auth/login", std::nullopt, 405},
      {"POST", "/api/health", std::nullopt, 405},      {"DELETE", "/api/auth/logout", std::nullopt, 405},
      {"GET", "/nowhere", std::nullopt, 404},          {"GET", "/nowhere", "http://localhost:1930", 404},
      {"GET", "/nowhere", "http://evil.example", 403}, {"GET", "/api/health/", std::nullopt, 404},
      {"GET", "/API/health", std::nullopt, 404},       {"POST", "/api/invoke/", std::nullopt, 404},
  };
  for (const auto& c : cases) {
    httplib::Headers h;
    if (c.origin) h.emplace("Origin", *c.origin);
    auto cl = client();
    // Whatever is neither GET nor POST is sent as DELETE, so a row with another method needs its
    // own branch here.
    httplib::Result r = c.method == "GET"    ? cl.Get(c.path, h)
                        : c.method == "POST" ? cl.Post(c.path, h, "", "application/json")
                                             : cl.Delete(c.path, h);
    ASSERT_TRUE(r) << c.method << " " << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
    // A 403 carries the origin check's text, while the router's own 404 and 405 replies have empty
    // bodies.
    if (c.status != 403) {
      EXPECT_EQ(r->body, "") << c.method << " " << c.path;
    }
    EXPECT_EQ(r->get_header_value("Vary"), kVary);
  }
}

// Browsers ask for brotli; compressing a large list at the library's highest
// quality took seconds, so replies go as plain text, under the JSON type.
TEST_F(ServerHttp, RepliesAreNotCompressedForClientsThatAcceptBrotli) {
  std::string token = token_for("admin", std::string(kAdminPassword));
  // 300 KiB makes the stored value, and so the later get_setting reply, large enough to be worth
  // compressing.
  const std::string long_value(300 * 1024, 'x');
  ASSERT_EQ(body_json(invoke(token, "set_setting", {{"key", "note"}, {"value", long_value}}))["success"], true);
  auto cl = client();
  // Without this the client would unpack a compressed reply itself, and the body comparisons below
  // would pass even if the server had compressed it.
  cl.set_decompress(false);
  const httplib::Headers accepts{{"Accept-Encoding", "gzip, deflate, br"}, {"X-Session-Token", token}};
  auto health = cl.Get("/api/health", accepts);
  auto small =
      cl.Post("/api/invoke", accepts, R"({"command":"get_setting","payload":{"key":"theme"}})", "application/json");
  auto large =
      cl.Post("/api/invoke", accepts, R"({"command":"get_setting","payload":{"key":"note"}})", "application/json");
  // The results are visited through pointers because httplib::Result can be moved but not copied.
  for (auto* r : {&health, &small, &large}) {
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->status, 200);
    EXPECT_EQ((*r)->get_header_value("Content-Encoding"), "");
    EXPECT_EQ((*r)->get_header_value("Content-Type"), "application/json");
  }
  EXPECT_EQ(health->body, R"({"status":"ok","version":"3.8.7"})");
  EXPECT_EQ(large->body, R"({"success":true,"data":")" + long_value + "\"}");
}

TEST_F(ServerHttp, HealthAndLogoutAnswerWhileTheRequestLockIsHeld) {
  // The permit stays with this test until the end of its scope, so a route that needed the request
  // lock would have to wait for the test itself.
  auto permit = state().request_lock.acquire();
  auto started = std::chrono::steady_clock::now();
  auto health = client().Get("/api/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, R"({"status":"ok","version":"3.8.7"})");
  EXPECT_EQ(health->get_header_value("Content-Type"), "application/json");
  auto logout = post("/api/auth/logout", "");
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->body, R"({"success":true,"data":{"logged_out":true}})");
  // The client waits up to 60 seconds for a reply, so without this bound a long delay could still
  // end in correct bodies and go unnoticed.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// The status tells which stage refused the body: 415 for the content type, 400 for text that
// cannot be read as JSON to its end, 422 for valid JSON of the wrong shape. The media type is
// matched without regard to case and may carry a charset parameter.
TEST_F(ServerHttp, BodyRefusals) {
  struct Case {
    std::string_view what;
    std::string body;
    std::string_view content_type;
    int status;
    std::string text;
  };
  const std::string syntax = "Failed to parse the request body as JSON: ";
  const std::string data = "Failed to deserialize the JSON body into the target type: ";
  const Case cases[] = {
      {"text/plain", R"({"username":"a","password":"b"})", "text/plain", 415,
       "Expected request with `Content-Type: application/json`"},
      {"form", "username=a", "application/x-www-form-urlencoded", 415,
       "Expected request with `Content-Type: application/json`"},
      {"empty", "", "application/json", 400, syntax + "EOF while parsing a value at line 1 column 0"},
      {"broken on line 2", "{\"username\":\"a\",\n\"password\" 5}", "application/json", 400,
       syntax + "password: expected `:` at line 2 column 12"},
      {"missing field", R"({"username":"abcde"})", "application/json; charset=utf-8", 422,
       data + "missing field `password` at line 1 column 20"},
      {"wrong type", R"({"username":5})", "Application/Json", 422,
       data + "username: invalid type: integer `5`, expected a string at line 1 column 13"},
      {"three elements", R"(["a","b","c"])", "application/json", 400,
       syntax + "trailing characters at line 1 column 10"},
  };
  for (const auto& c : cases) {
    auto r = post("/api/auth/login", c.body, {}, std::string(c.content_type));
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
    EXPECT_EQ(r->body, c.text) << c.what;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8") << c.what;
  }
  // Valid JSON without any Content-Type (the client library always names one).
  std::string body = R"({"username":"a","password":"b"})";
  std::string reply =
      raw_exchange({"POST /api/auth/login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                    "Content-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body});
  // rfind with position 0 can match only at the very start, so this checks that the reply begins
  // with the status line.
  EXPECT_EQ(reply.rfind("HTTP/1.1 415", 0), 0u) << reply;
  EXPECT_NE(reply.find("Content-Type: text/plain; charset=utf-8\r\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("\r\n\r\nExpected request with `Content-Type: application/json`"), std::string::npos) << reply;
  // Nothing above was a sign-in attempt.
  EXPECT_EQ(state().login_limiter.tracked_addresses(), 0u);
}

// A client that asks before sending its body gets the interim answer while
// it waits, although a reply's short writes are otherwise held back to go out
// together: held back here, it would leave both sides waiting.
TEST_F(ServerHttp, TheInterimContinueReachesAClientWaitingToSendItsBody) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // If the interim answer were held back, recv would give up after three seconds and the
  // comparison below would fail on an empty string, where the test would otherwise hang.
  timeval tv{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string body = R"({"command":"get_setting","payload":{"key":"x"}})";
  const std::string head =
      "POST /api/invoke HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
      "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  char buf[4096];
  // The body has not been sent yet, so the server has no more than the header to answer. Comparing
  // the whole read with the interim line also shows that no final reply came with it.
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  std::string interim = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
  std::string reply;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << reply;  // no session: refused once the body is read
  EXPECT_NE(reply.find("\r\n\r\n{\"success\":false"), std::string::npos) << reply;
}

TEST_F(ServerHttp, BodySizeLimit) {
  // {"command":"x","payload":"<padding>"} padded to exactly the limit.
  const std::string head = R"({"command":"x","payload":")";
  const std::string tail = R"("})";
  // The padding fills what the head and tail leave over, so the complete JSON text, not just the
  // payload, is exactly kMaxBodyBytes long.
  std::string exact = head + std::string(server::kMaxBodyBytes - head.size() - tail.size(), 'a') + tail;
  ASSERT_EQ(exact.size(), server::kMaxBodyBytes);

  std::string token = token_for("admin", std::string(kAdminPassword));
  httplib::Headers h{{"X-Session-Token", token}};
  auto read = post("/api/invoke", exact, h);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);  // decoded and dispatched
  // The name x can be quoted back only if the body was accepted and parsed, so this error proves
  // that a body at the limit gets through.
  EXPECT_EQ(body_json(read)["error"], "Unknown command: x");

  // One byte more than the accepted body, so the two requests pin down both sides of the limit.
  std::string over = head + std::string(server::kMaxBodyBytes - head.size() - tail.size() + 1, 'a') + tail;
  auto refused = post("/api/invoke", over, h);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_EQ(refused->body, "Failed to buffer the request body: length limit exceeded");
  // A chunked body has no length to refuse it by: it is refused as it grows.
  auto chunked = client().Post(
      "/api/invoke", h,
      [&](std::size_t offset, httplib::DataSink& sink) {
        // offset counts the bytes handed over so far. The upload would end 1 MiB past the
        // oversized text, which leaves room for the refusal to come while data is still being
        // sent.
        if (offset >= over.size() + 1024 * 1024) {
          sink.done();
          return true;
        }
        // Takes at most 64 KiB of what remains of the text. The inner min keeps the subtraction
        // from wrapping below zero once offset has passed the end; n is then 0 and the next line
        // turns it into a full block of blanks.
        std::size_t n = std::min<std::size_t>(64 * 1024, over.size() - std::min(offset, over.size()));
        if (n == 0) n = 64 * 1024;
        // Blanks after a JSON value are valid, so the padding gives no reason for a refusal other
        // than its size.
        std::string part = offset < over.size() ? over.substr(offset, n) : std::string(n, ' ');
        return sink.write(part.data(), part.size());
      },
      "application/json");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413);
  EXPECT_EQ(chunked->body, "Failed to buffer the request body: length limit exceeded");
  // Without a session the body is not read at all.
  auto stranger = post("/api/invoke", over);
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->status, 401);
}

// Where a body ends must not be in doubt: Content-Length headers that
// disagree, or a value that is not a plain number, are refused and the
// connection is closed (the bytes after the header are never read as a request).
TEST_F(ServerHttp, ConflictingOrMalformedContentLengthsAreRefused) {
  const std::string body = R"({"username":"admin","password":"x"})";
  // Sent straight after the login body. If the server misjudged where that body ends, these bytes
  // would be answered as a health probe, which the checks below look for.
  const std::string smuggled = "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string n = std::to_string(body.size());
  char size_line[16];
  // A chunk's size is written in hexadecimal: the body is 35 bytes long, so the line is 23
  // followed by CRLF. The zero-size chunk added below ends the body.
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", body.size());
  const std::string chunked = size_line + body + "\r\n0\r\n\r\n";
  struct Case {
    std::string_view name;
    std::string lengths;  // the Content-Length lines
    bool refused;
    bool chunked = false;  // the body sent in chunks
  };
  const Case cases[] = {
      {"two-differ", "Content-Length: " + n + "\r\nContent-Length: 0\r\n", true},
      {"two-differ-other-order", "Content-Length: 0\r\nContent-Length: " + n + "\r\n", true},
      {"list", "Content-Length: " + n + ", " + n + "\r\n", true},
      {"sign", "Content-Length: +" + n + "\r\n", true},
      {"letters", "Content-Length: " + n + "abc\r\n", true},
      {"with chunked", "Content-Length: " + n + "\r\nTransfer-Encoding: chunked\r\n", true, true},
      {"chunked first", "Transfer-Encoding: chunked\r\nContent-Length: " + n + "\r\n", true, true},
      {"two-agree", "Content-Length: " + n + "\r\ncontent-length: " + n + "\r\n", false},
      {"one", "Content-Length: " + n + "\r\n", false},
  };
  for (const auto& c : cases) {
    // Each lengths entry ends its own last line, so the extra CRLF is the blank line that closes
    // the header.
    std::string reply = raw_exchange({"POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n" +
                                      c.lengths + "\r\n" + (c.chunked ? chunked : body) + smuggled});
    if (c.refused) {
      EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << c.name << ": " << reply;
      EXPECT_NE(reply.find("\r\n\r\nConflicting or invalid Content-Length headers"), std::string::npos) << c.name;
      EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.name;
      EXPECT_EQ(reply.find("\"status\":\"ok\""), std::string::npos) << c.name << ": the body was read as a request";
    } else {
      // The password is wrong, so 401 shows that the request got past the length check and was
      // handled as a sign-in. That covers repeated lengths that agree, even when the header names
      // differ in case.
      EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << c.name << ": " << reply;
    }
  }
  // Both accepted cases come from the loopback address, so two failed sign-ins leave a single
  // tracked entry.
  EXPECT_EQ(state().login_limiter.tracked_addresses(), 1u);  // only the sound ones were sign-ins
}

TEST_F(ServerHttp, ARefusedRequestsBodyIsNeverTakenForTheNextRequest) {
  // Refused before its body mattered; the body itself looks like a request.
  // The next request on the same connection must be the one that follows.
  std::string body = "GET /from-the-body HTTP/1.1\r\nHost: x\r\n\r\n";
  // The head brings the request line and, in one case, an Origin header. The declared length
  // matches the body exactly, so the server has what it needs to find the start of the next
  // request.
  auto refused = [&](const std::string& head) {
    return head + "Host: x\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  // Asks for the connection to be closed, so raw_exchange sees the end of the stream right after
  // this reply and need not run into its timeout.
  const std::string next = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // Four ways to answer without using the body: a foreign origin, an unknown path, a wrong method,
  // and logout, which succeeds but takes nothing from it.
  for (const std::string& head :
       {std::string("POST /api/invoke HTTP/1.1\r\nOrigin: http://evil.example\r\n"),
        std::string("POST /elsewhere HTTP/1.1\r\n"), std::string("PUT /api/invoke HTTP/1.1\r\n"),
        std::string("POST /api/auth/logout HTTP/1.1\r\n")}) {
    // The probe follows as a second part after a pause, so the server has time to answer the first
    // request and must keep the connection open for the next one.
    std::string reply = raw_exchange({refused(head), next});
    EXPECT_NE(reply.find("{\"status\":\"ok\",\"version\":\"3.8.7\"}"), std::string::npos) << head << reply;
    // Exactly two replies: the refusal (or logout) and the health probe; a
    // body taken for a request would add a third.
    std::size_t count = 0;
    // Counts status lines. Each search starts one character past the last match, so the same line
    // is not found twice.
    for (std::size_t at = reply.find("HTTP/1.1 "); at != std::string::npos; at = reply.find("HTTP/1.1 ", at + 1))
      ++count;
    EXPECT_EQ(count, 2u) << head << reply;
  }
}

}  // namespace
}  // namespace orv::test
