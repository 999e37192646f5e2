#include "server/connections.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "records/write.h"

namespace orv::server {

namespace {

using Clock = std::chrono::steady_clock;

std::string numeric_host(const sockaddr_storage& addr, socklen_t len, int* port) {
  char host[NI_MAXHOST] = {};
  char serv[NI_MAXSERV] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "";
  if (port) *port = std::atoi(serv);
  return host;
}

// Waits until the socket is ready for `events` or the time is up.
bool wait_for(int sock, short events, std::chrono::milliseconds timeout) {
  if (timeout.count() <= 0) return false;
  pollfd p{sock, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(timeout.count(), 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

std::chrono::milliseconds to_ms(time_t sec, time_t usec) {
  return std::chrono::milliseconds(static_cast<long long>(sec) * 1000 + usec / 1000);
}

// A connection's stream for the library's request reader and reply writer:
// every read waits at most the read timeout and never past the request's
// deadline, which restarts for each request on the connection.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, std::chrono::milliseconds read_timeout, std::chrono::milliseconds write_timeout)
      : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  void start_request(Clock::time_point deadline) { deadline_ = deadline; }
  // Bytes of the next request already read off the socket.
  bool has_buffered() const { return off_ < len_; }

  bool is_readable() const override {
    if (off_ < len_) return true;
    // Whatever was written before the wait goes out first: the peer may be
    // waiting for it (an interim "100 Continue") before it sends more.
    if (!out_.empty() && !const_cast<DeadlineStream*>(this)->flush()) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return wait_for(sock_, POLLIN, std::min(read_timeout_, left));
  }
  bool is_writable() const override { return wait_for(sock_, POLLOUT, write_timeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (off_ < len_) {
      std::size_t n = std::min(size, len_ - off_);
      std::memcpy(ptr, buf_.data() + off_, n);
      off_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!is_readable()) return -1;
    if (size >= buf_.size()) return receive(ptr, size);
    ssize_t got = receive(buf_.data(), buf_.size());
    if (got <= 0) return got;
    len_ = static_cast<std::size_t>(got);
    std::size_t n = std::min(size, len_);
    std::memcpy(ptr, buf_.data(), n);
    off_ = n;
    return static_cast<ssize_t>(n);
  }

  // The library writes a reply as its header and then its body. Small
  // writes are gathered and go out together with the next large one, or when
  // the request is done (flush), so that a short reply is one send and one
  // packet instead of two: the client then wakes once, not twice.
  ssize_t write(const char* ptr, size_t size) override {
    if (out_.size() + size <= kGather) {
      out_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    while (!out_.empty()) {
      if (!is_writable()) return -1;
      iovec parts[2] = {{out_.data(), out_.size()}, {const_cast<char*>(ptr), size}};
      msghdr m{};
      m.msg_iov = parts;
      m.msg_iovlen = 2;
      ssize_t n = ::sendmsg(sock_, &m, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return n;
      auto sent = static_cast<std::size_t>(n);
      if (sent < out_.size()) {
        out_.erase(0, sent);
        continue;
      }
      sent -= out_.size();
      out_.clear();
      return static_cast<ssize_t>(sent);
    }
    return send_now(ptr, size);
  }
  // Sends what has been gathered; false when the connection failed.
  bool flush() {
    std::size_t off = 0;
    while (off < out_.size()) {
      ssize_t n = send_now(out_.data() + off, out_.size() - off);
      if (n < 0) {
        out_.clear();
        return false;
      }
      off += static_cast<std::size_t>(n);
    }
    out_.clear();
    return true;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = numeric_host(addr, len, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = numeric_host(addr, len, &port);
  }
  socket_t socket() const override { return sock_; }

 private:
  ssize_t send_now(const char* ptr, std::size_t size) {
    if (!is_writable()) return -1;
    for (;;) {
      ssize_t n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }
  ssize_t receive(char* ptr, std::size_t size) {
    for (;;) {
      ssize_t n = ::recv(sock_, ptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  int sock_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  Clock::time_point deadline_{};
  static constexpr std::size_t kGather = 16 * 1024;
  std::array<char, 4096> buf_{};
  std::string out_;  // written, not yet sent
  std::size_t off_ = 0;
  std::size_t len_ = 0;
};

// Set while a reply goes out that ends its connection (a body left unread).
thread_local bool reply_closes = false;

void close_socket(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

std::string peer_address(int sock) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "";
  return numeric_host(addr, len, nullptr);
}

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.get_header_value("Connection") != "close") return;
    reply_closes = true;
    res.headers.erase("Keep-Alive");
  });
}

std::size_t GuardedServer::open_from(const std::string& address) const {
  std::lock_guard<std::mutex> l(m_);
  auto it = open_.find(address);
  return it == open_.end() ? 0 : it->second;
}

bool GuardedServer::admit(const std::string& address) {
  std::lock_guard<std::mutex> l(m_);
  std::size_t& n = open_[address];
  if (n >= limits_.per_address) {
    if (n == 0) open_.erase(address);
    return false;
  }
  ++n;
  return true;
}

void GuardedServer::release(const std::string& address) {
  std::lock_guard<std::mutex> l(m_);
  auto it = open_.find(address);
  if (it != open_.end() && --it->second == 0) open_.erase(it);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  std::string address = peer_address(sock);
  if (!admit(address)) {
    // Refused before anything is read: the worker is free again at once.
    static constexpr std::string_view busy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 38\r\n"
        "Connection: close\r\n\r\nToo many connections from this address";
    (void)::send(sock, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close_socket(sock);
    return false;
  }
  DeadlineStream strm(sock, to_ms(read_timeout_sec_, read_timeout_usec_),
                      to_ms(write_timeout_sec_, write_timeout_usec_));
  const auto idle_limit = std::chrono::seconds(keep_alive_timeout_sec_);
  bool ret = false;
  for (std::size_t left = std::max<std::size_t>(keep_alive_max_count_, 1); left > 0; --left) {
    // Between requests the connection may stay quiet only so long; the wait
    // is cut into slices so that a stopping server does not wait for it.
    auto idle_until = Clock::now() + idle_limit;
    bool ready = strm.has_buffered();
    while (!ready && svr_sock_ != INVALID_SOCKET && Clock::now() < idle_until) {
      if (wait_for(sock, POLLIN, std::chrono::milliseconds(50))) {
        ready = true;
        break;
      }
    }
    if (!ready) break;
    strm.start_request(Clock::now() + limits_.request_deadline);
    bool closed = false;
    reply_closes = false;
    ret = process_request(strm, left == 1, closed, nullptr);
    if (!strm.flush()) ret = false;
    if (!ret || closed || reply_closes) break;
  }
  close_socket(sock);
  release(address);
  rec::drop_reply_room();  // a worker waiting for its next connection holds no reply
  return ret;
}

}  // namespace orv::server
