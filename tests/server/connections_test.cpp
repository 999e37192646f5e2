// Clients that trickle bytes, stay quiet or open many connections cannot keep
// the server's workers from everyone else, and large bodies sent without a
// session leave no memory behind.
#include <fcntl.h>
#include <poll.h>

#include <fstream>
#include <future>

#include "core/memory.h"
#include "server/body.h"
#include "server/connections.h"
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
  std::string token = token_for("admin", kAdminPassword);
  std::string body = R"({"command":"get_products","payload":null})" + std::string(200, ' ');
  struct Case {
    const char* name;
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
  std::string token = token_for("admin", kAdminPassword);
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

}  // namespace
}  // namespace orv::test
