// Clients that trickle bytes, stay quiet or open many connections cannot keep
// the server's workers from everyone else, and large bodies sent without a
// session leave no memory behind.
#include <fcntl.h>
#include <poll.h>

#include <fstream>
#include <future>
#include <string_view>

#include "core/memory.h"
#include "records/write.h"
#include "server/body.h"
#include "server/connections.h"
#include "server/send.h"
#include "server/server_http_support.h"

namespace orv::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A connection to the server from the given loopback address.
int connect_from(const char* source, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &src.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has closed the connection (a read sees its end or a reset).
bool closed_by_server(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  auto until = Clock::now() + wait;
  char buf[512];
  while (Clock::now() < until) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return n == 0 || errno != EAGAIN;
  }
  return false;
}

// One health request from the given address, with a receive timeout.
std::string health_from(const char* source, std::uint16_t port, std::chrono::seconds timeout) {
  int fd = connect_from(source, port);
  if (fd < 0) return "connect failed";
  timeval tv{static_cast<time_t>(timeout.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string req = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[1024];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

class ServerSlowClients : public ServerHttpTest {
 protected:
  server::ConnectionLimits limits() const override {
    server::ConnectionLimits l;
    l.request_deadline = 1500ms;
    return l;
  }
};

// A thousand connections that trickle a header, all from one address: the
// address keeps only a few of them, those few lose their workers at the
// deadline, and everyone else is still served.
TEST_F(ServerSlowClients, AThousandTricklingConnectionsLeaveHealthAnswering) {
  std::vector<int> fds;
  for (int i = 0; i < 1000; ++i) {
    int fd = connect_from("127.0.0.2", port);
    ASSERT_GE(fd, 0) << i;
    ::send(fd, "G", 1, MSG_NOSIGNAL);
    fds.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string header = "ET /api/health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    for (std::size_t k = 0; !stop; ++k) {
      char c = k < header.size() ? header[k] : 'a';
      for (int fd : fds) ::send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      for (int w = 0; w < 10 && !stop; ++w) std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_LE(http_server().open_from("127.0.0.2"), server::ConnectionLimits{}.per_address);
  for (int round = 0; round < 3; ++round) {
    auto started = Clock::now();
    std::string reply = health_from("127.0.0.1", port, 5s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << round << ": " << reply;
    EXPECT_LT(Clock::now() - started, 1s) << round;
    std::this_thread::sleep_for(700ms);
  }
  // The slow address itself is told why when it asks for more.
  int extra = connect_from("127.0.0.2", port);
  std::this_thread::sleep_for(200ms);
  char buf[256] = {};
  ssize_t n = ::recv(extra, buf, sizeof buf - 1, MSG_DONTWAIT);
  ::close(extra);
  if (n > 0) {
    EXPECT_EQ(std::string(buf).rfind("HTTP/1.1 503", 0), 0u) << buf;
  }
  stop = true;
  trickle.join();
  // The deadline ends every trickling request, those admitted last included.
  std::size_t open = 0;
  auto until = Clock::now() + 4s;
  for (int fd : fds) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (!closed_by_server(fd, std::max(left, std::chrono::milliseconds(10)))) ++open;
    ::close(fd);
  }
  EXPECT_EQ(open, 0u);
}

// Each request's header and body must arrive within the deadline, however
// steadily the bytes come; a connection that stays quiet between requests is
// closed after the keep-alive time.
TEST_F(ServerSlowClients, SlowHeadersBodiesAndIdleConnectionsAreClosed) {
  std::string token = token_for("admin", std::string(kAdminPassword));
  std::string body = R"({"command":"get_products","payload":null})" + std::string(200, ' ');
  struct Case {
    std::string_view name;
    std::string start;    // sent at once
    std::string trickle;  // then one byte every 100 ms
    std::chrono::milliseconds closed_within;
  };
  const Case cases[] = {
      {"header", "GET /api/health HTTP/1.1\r\n", "X-Slow: " + std::string(100, 'a') + "\r\n\r\n", 3000ms},
      {"body",
       "POST /api/invoke HTTP/1.1\r\nHost: x\r\nX-Session-Token: " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n",
       body, 3000ms},
      {"idle after a reply", "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n", "", 3500ms},
  };
  for (const auto& c : cases) {
    int fd = connect_from("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    auto started = Clock::now();
    ::send(fd, c.start.data(), c.start.size(), MSG_NOSIGNAL);
    bool closed = false;
    for (std::size_t k = 0; k < c.trickle.size() && !closed; ++k) {
      ::send(fd, &c.trickle[k], 1, MSG_NOSIGNAL);
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      closed = n == 0 || (n < 0 && errno != EAGAIN);
      std::this_thread::sleep_for(100ms);
    }
    if (!closed)
      closed = closed_by_server(fd, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        c.closed_within - (Clock::now() - started) + 200ms));
    EXPECT_TRUE(closed) << c.name;
    EXPECT_LT(Clock::now() - started, c.closed_within + 500ms) << c.name;
    ::close(fd);
  }
}

class ServerManySlowClients : public ServerHttpTest {
 protected:
  server::ConnectionLimits limits() const override {
    server::ConnectionLimits l;
    l.per_address = 10;
    return l;
  }
};

// A thousand slow connections from a hundred addresses, each within the
// address' limit: quiet ones, ones trickling a header and ones trickling a
// body. None of them holds a worker, so another client's health probe and
// signed-in call are answered at once.
TEST_F(ServerManySlowClients, SlowConnectionsFromManyAddressesCostNoWorker) {
  std::string token = token_for("admin", std::string(kAdminPassword));
  ASSERT_FALSE(token.empty());
  const std::string body = R"({"command":"get_session_info","payload":null})";
  const std::string body_head =
      "POST /api/invoke HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  std::vector<int> fds;
  for (int a = 0; a < 100; ++a) {
    std::string source = "127.0.1." + std::to_string(a + 1);
    for (int k = 0; k < 10; ++k) {
      int fd = connect_from(source.c_str(), port);
      ASSERT_GE(fd, 0) << source;
      if (k % 3 == 1) ::send(fd, "G", 1, MSG_NOSIGNAL);
      if (k % 3 == 2) ::send(fd, body_head.data(), body_head.size(), MSG_NOSIGNAL);
      fds.push_back(fd);
    }
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string header = "ET /api/health HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    for (std::size_t k = 0; !stop; ++k) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (i % 3 == 0) continue;
        char c = i % 3 == 1 ? (k < header.size() ? header[k] : 'a') : (k + 1 < body.size() ? body[k] : ' ');
        ::send(fds[i], &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      for (int w = 0; w < 5 && !stop; ++w) std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(http_server().open_from("127.0.1.7"), 10u);
  for (int round = 0; round < 3; ++round) {
    auto started = Clock::now();
    std::string reply = health_from("127.0.0.1", port, 5s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << round << ": " << reply;
    EXPECT_LT(Clock::now() - started, 1s) << round;

    started = Clock::now();
    auto cl = client();
    cl.set_read_timeout(5, 0);
    auto call = cl.Post("/api/invoke", {{"X-Session-Token", token}}, body, "application/json");
    ASSERT_TRUE(call) << round;
    EXPECT_EQ(call->status, 200) << round << ": " << call->body;
    EXPECT_LT(Clock::now() - started, 1s) << round;
    std::this_thread::sleep_for(300ms);
  }
  stop = true;
  trickle.join();
  for (int fd : fds) ::close(fd);
}

// A client may send its request and then close its side at once: the
// request is answered all the same, whatever its length.
TEST_F(ServerSlowClients, ARequestFollowedByTheClientsEndIsAnswered) {
  for (std::size_t total : {std::size_t{200}, std::size_t{32 * 1024}}) {
    const std::string start =
        "POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: ";
    std::string head = start + "00000\r\n\r\n";
    std::string body = R"({"username":"nobody","password":"x"})";
    body += std::string(total - head.size() - body.size(), ' ');
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05zu", body.size());
    head = start + digits + "\r\n\r\n";
    const std::string request = head + body;
    ASSERT_EQ(request.size(), total);
    int fd = connect_from("127.0.0.1", port);
    ASSERT_GE(fd, 0);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 401", 0), 0u) << total << ": " << reply;
  }
}

class ServerManyClients : public ServerHttpTest {
 protected:
  server::ConnectionLimits limits() const override {
    server::ConnectionLimits l;
    l.per_address = 64;
    return l;
  }
};

// Many keep-alive connections at once, each sending requests one after the
// other and some two in one write: whichever worker a connection's next bytes
// wake, every reply comes once, whole and in its request's order.
TEST_F(ServerManyClients, EachConnectionGetsItsRepliesWholeAndInOrder) {
  const std::string health = "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string missing = "GET /api/none HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::string last = "GET /api/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::atomic<int> wrong{0};
  std::vector<std::thread> clients;
  for (int k = 0; k < 32; ++k)
    clients.emplace_back([&, k] {
      int fd = connect_from("127.0.0.1", port);
      if (fd < 0) {
        ++wrong;
        return;
      }
      timeval tv{10, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string expected, got;
      // Reads until the replies so far are all in.
      auto read_until = [&](std::size_t statuses) {
        char buf[4096];
        auto count = [&] {
          std::size_t n = 0;
          for (std::size_t at = 0; (at = got.find("HTTP/1.1 ", at)) != std::string::npos; ++at) ++n;
          return n;
        };
        while (count() < statuses) {
          ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) return;
          got.append(buf, static_cast<std::size_t>(n));
        }
      };
      std::size_t sent = 0;
      for (int i = 0; i < 60; ++i) {
        std::string batch = (i + k) % 3 ? health : missing;
        expected += (i + k) % 3 ? "200" : "404";
        if (i % 4 == 0) {
          batch += missing;  // two requests in one write
          expected += "404";
          ++sent;
        }
        ::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL);
        read_until(++sent);
      }
      ::send(fd, last.data(), last.size(), MSG_NOSIGNAL);
      expected += "200";
      char buf[4096];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got.append(buf, static_cast<std::size_t>(n));
      ::close(fd);
      std::string statuses;
      for (std::size_t at = 0; (at = got.find("HTTP/1.1 ", at)) != std::string::npos; at += 9)
        statuses += got.substr(at + 9, 3);
      if (statuses != expected) ++wrong;
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

// When a request is handed on to be served: only once it is whole, or at once when
// where it ends is in doubt or its body is too long to read ahead.
TEST(RequestScan, ARequestIsHandedOnWhenWholeOrWhenInDoubt) {
  using State = server::RequestScan::State;
  const std::string post = "POST /api/invoke HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    std::string_view name;
    std::string in;
    State state;
    std::size_t end = 0;  // for whole ones
    bool expects_continue = false;
  };
  const std::string get = "GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n";
  const Case cases[] = {
      {"header half", "GET /api/health HTTP/1.1\r\nHo", State::more},
      {"header whole", get, State::whole, get.size()},
      {"pipelined", get + get, State::whole, get.size()},
      {"bare line ends do not end it", "GET / HTTP/1.1\nHost: x\n\n", State::more},
      {"header too long", "GET / HTTP/1.1\r\nX: " + std::string(70 * 1024, 'a'), State::now},
      {"body half", post + "Content-Length: 10\r\n\r\n12345", State::more},
      {"body whole", post + "content-length: 5\r\n\r\n12345GET", State::whole, post.size() + 21 + 5},
      {"lengths agree", post + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab", State::whole, post.size() + 40 + 2},
      {"lengths differ", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n", State::now},
      {"length with a sign", post + "Content-Length: +2\r\n\r\n", State::now},
      {"length too long", post + "Content-Length: 2000\r\n\r\n", State::now},
      {"length and chunked", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", State::now},
      {"other coding", post + "Transfer-Encoding: gzip\r\n\r\n", State::now},
      {"chunks half", post + "Transfer-Encoding: chunked\r\n\r\n5\r\nabc", State::more},
      {"chunks without the last", post + "Transfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", State::more},
      {"chunks whole", post + "Transfer-Encoding: chunked\r\n\r\n5;x=1\r\nabcde\r\n0\r\n\r\nGET", State::whole,
       post.size() + 30 + 19},
      {"chunk size not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", State::now},
      {"chunks too long", post + "Transfer-Encoding: chunked\r\n\r\n800\r\n", State::now},
      {"waits for continue", post + "Expect: 100-continue\r\nContent-Length: 4\r\n\r\n", State::more, 0, true},
      {"continue not needed", post + "Expect: 100-continue\r\nContent-Length: 0\r\n\r\n", State::whole,
       post.size() + 43, false},
  };
  for (const auto& c : cases) {
    auto r = server::scan_request(c.in, 1024);
    EXPECT_EQ(r.state, c.state) << c.name;
    if (c.state == State::whole) {
      EXPECT_EQ(r.end, c.end) << c.name;
    }
    EXPECT_EQ(r.expects_continue, c.expects_continue) << c.name;
    if (r.expects_continue) {
      EXPECT_EQ(c.in.substr(r.expect_begin, r.expect_end - r.expect_begin), "Expect: 100-continue\r\n");
    }
  }
}

std::size_t resident_bytes() {
  std::ifstream in("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class ServerMemory : public ServerHttpTest {
 protected:
  static void SetUpTestSuite() { bound_heap_memory(); }  // as main does, before the workers start
  server::ConnectionLimits limits() const override {
    server::ConnectionLimits l;
    l.per_address = 64;
    return l;
  }
};

// Bodies of 2 MiB: strangers' are refused from the header and never kept; a
// signed-in client's are read, and the workers do not keep what they held.
TEST_F(ServerMemory, LargeBodiesLeaveResidentMemoryBounded) {
  std::string token = token_for("admin", std::string(kAdminPassword));
  const std::string head = R"({"command":"get_setting","payload":{"key":"theme","pad":")";
  const std::string tail = R"("}})";
  const std::string body = head + std::string(server::kMaxBodyBytes - head.size() - tail.size(), 'a') + tail;
  auto send_many = [&](int count, const std::string& session, int expected) {
    std::atomic<int> next{0}, wrong{0};
    std::vector<std::thread> senders;
    for (int w = 0; w < 24; ++w)
      senders.emplace_back([&] {
        while (next++ < count) {
          httplib::Headers h;
          if (!session.empty()) h.emplace("X-Session-Token", session);
          auto r = post("/api/invoke", body, h);
          if (!r || r->status != expected) ++wrong;
        }
      });
    for (auto& s : senders) s.join();
    return wrong.load();
  };
  EXPECT_EQ(send_many(1000, "", 401), 0);
  EXPECT_EQ(send_many(150, token, 200), 0);
  EXPECT_LT(resident_bytes(), 150u * 1000 * 1000);
}

// A reply longer than a worker keeps for itself leaves its room for the next
// long reply of any worker, and the room goes once no long reply has come
// for a while, however many short ones come meanwhile.
TEST_F(ServerMemory, TheRoomOfTheLongestReplyIsKeptForTheNextUntilNoLongReplyFollows) {
  (void)rec::release_sent_room();
  const std::size_t length = server::kKeptReplyRoom + (1u << 20);
  t.db()->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('long', ?1)", std::string(length, 'a'));
  const std::string token = token_for("admin", std::string(kAdminPassword));
  auto r = post("/api/invoke", R"({"command":"get_setting","payload":{"key":"long"}})", {{"X-Session-Token", token}});
  ASSERT_TRUE(r && r->status == 200);
  ASSERT_GT(r->body.size(), length);
  std::string kept = rec::release_sent_room();
  EXPECT_GE(kept.capacity(), length) << "the room of the reply was freed once it was sent";
  rec::keep_sent_room(std::move(kept));
  const auto until = std::chrono::steady_clock::now() + server::kLanSentRoomKept + std::chrono::milliseconds(500);
  while (std::chrono::steady_clock::now() < until) {
    auto small =
        post("/api/invoke", R"({"command":"get_setting","payload":{"key":"theme"}})", {{"X-Session-Token", token}});
    ASSERT_TRUE(small && small->status == 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_LT(rec::release_sent_room().capacity(), length) << "short replies kept the room of a long one";
}

}  // namespace
}  // namespace orv::test
