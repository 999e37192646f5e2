/*
 * Starts a server on loopback for one test and sends it requests as a separate client would. SetUp
 * opens the port first and then creates the administrator, whose id later serves add_user. The
 * JSON helpers build on one another: token_for goes through login, and login and invoke go through
 * post, which opens a new connection per call. raw_exchange bypasses the client library for
 * requests that it would not send as written. The server shares the app in t with the test, so
 * changes made directly in the database meet requests already being served.
 */
#pragma once
// A server on a loopback port around a fresh database with an administrator,
// and small helpers for talking to it over real HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands/auth/auth.h"
#include "server/server.h"
#include "server/state.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {

inline constexpr std::string_view kAdminPassword = "admin-pass";

class ServerHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reads skew_seconds whenever the server asks for the time, so a test can move a
    // running server forward without waiting. limits() is called here rather than in a
    // constructor, so a derived fixture's override takes effect.
    server_ = std::make_unique<server::Server>(
        t.app, [this] { return std::chrono::steady_clock::now() + std::chrono::seconds(skew_seconds.load()); },
        limits());
    // Port 0 lets the system pick a free port, so the number must be read back before client() can
    // connect.
    auto p = server_->listen("127.0.0.1", 0);
    ASSERT_TRUE(p.ok()) << p.error();
    port = p.value();
    auto g = t.db();
    ASSERT_TRUE(auth::bootstrap_admin(g.conn(), std::string(kAdminPassword)).ok());
    admin_id = g->one_i64("SELECT id FROM users WHERE username = 'admin'").value();
  }
  void TearDown() override { server_->stop(); }
  // A test that needs other connection limits than the program's says so here.
  virtual server::ConnectionLimits limits() const { return {}; }
  server::Server& http_server() { return *server_; }

  server::ServerState& state() { return server_->state(); }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    c.set_keep_alive(false);
    return c;
  }

  httplib::Result post(const std::string& path, const std::string& body, httplib::Headers headers = {},
                       const std::string& content_type = "application/json") {
    auto c = client();
    return c.Post(path.c_str(), headers, body, content_type.c_str());
  }

  static json body_json(const httplib::Result& r) { return json::parse(r->body); }

  httplib::Result login(const std::string& user, const std::string& password) {
    return post("/api/auth/login", json{{"username", user}, {"password", password}}.dump());
  }
  std::string token_for(const std::string& user, const std::string& password) {
    auto r = login(user, password);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    // The empty string makes invoke leave out the session header, so a failed sign-in shows up
    // later as a request without a session.
    if (!r || r->status != 200) return "";
    return body_json(r)["data"]["token"].get<std::string>();
  }

  httplib::Result invoke(const std::string& token, const std::string& command, const json& payload = nullptr) {
    json body = {{"command", command}};
    // A null payload leaves the key out of the body altogether; it is not sent as an explicit
    // null.
    if (!payload.is_null()) body["payload"] = payload;
    httplib::Headers h;
    if (!token.empty()) h.emplace("X-Session-Token", token);
    return post("/api/invoke", body.dump(), h);
  }

  // A user with one role, created as the desktop's administrator would.
  std::int64_t add_user(const std::string& name, const std::string& password, std::int64_t role_id) {
    auto id = [&] {
      DesktopUser as(admin_id);
      return auth::create_user(t.db().conn(), auth::UserInput{name, std::nullopt, password, {role_id}});
    }();
    EXPECT_TRUE(id.ok()) << id.error();
    return id.ok() ? id.value() : 0;
  }

  // Sends raw bytes on one connection, a pause between parts, and reads
  // until the server closes it.
  std::string raw_exchange(const std::vector<std::string>& parts) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return "connect failed";
    }
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      ::send(fd, parts[i].data(), parts[i].size(), MSG_NOSIGNAL);
    }
    std::string out;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      // Zero means the server closed the connection; a negative value covers errors and the
      // ten-second timeout. Whatever arrived before then is still returned.
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
  }

  TestApp t;
  std::uint16_t port = 0;
  std::int64_t admin_id = 0;
  std::atomic<std::int64_t> skew_seconds{0};

 private:
  // Declared after t, so it is destroyed first, while the app it was given still exists.
  std::unique_ptr<server::Server> server_;
};

}  // namespace orv::test
