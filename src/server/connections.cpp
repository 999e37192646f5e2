#include "server/connections.h"

#include <netdb.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ascii.h"
#include "records/write.h"
#include "server/send.h"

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

}  // namespace

// The two ends of a connection, read off its socket for its first request
// that asks and kept for the others: the library asks for both with every
// request, and each asking is two system calls and a formatting of the
// address, a few per cent of a short call.
struct Endpoints {
  std::optional<std::pair<std::string, int>> remote, local;
};

namespace {

// A connection's stream for the library's request reader and reply writer:
// every read waits at most the read timeout and never past the request's
// deadline, which restarts for each request on the connection.
class DeadlineStream : public httplib::Stream {
 public:
  // `read` holds the bytes already read off the socket, a whole request at least.
  DeadlineStream(int sock, std::chrono::milliseconds read_timeout, std::chrono::milliseconds write_timeout,
                 std::string read, Endpoints& ends)
      : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout), in_(std::move(read)), ends_(ends) {}

  void start_request(Clock::time_point deadline) { deadline_ = deadline; }
  // Bytes read off the socket and not yet taken: the next request's start.
  std::string take_buffered() {
    in_.erase(0, off_);
    off_ = 0;
    return std::move(in_);
  }

  bool is_readable() const override {
    if (off_ < in_.size()) return true;
    // Whatever was written before the wait goes out first: the peer may be
    // waiting for it (an interim "100 Continue") before it sends more.
    if (!out_.empty() && !const_cast<DeadlineStream*>(this)->flush()) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return wait_for(sock_, POLLIN, std::min(read_timeout_, left));
  }
  bool is_writable() const override { return wait_for(sock_, POLLOUT, write_timeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (off_ < in_.size()) {
      std::size_t n = std::min(size, in_.size() - off_);
      std::memcpy(ptr, in_.data() + off_, n);
      off_ += n;
      return static_cast<ssize_t>(n);
    }
    // Only a body that was not read ahead comes from here on.
    if (!is_readable()) return -1;
    if (size >= kRefill) return receive(ptr, size);
    in_.resize(kRefill);
    off_ = 0;
    ssize_t got = receive(in_.data(), kRefill);
    in_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (got <= 0) return got;
    std::size_t n = std::min(size, in_.size());
    std::memcpy(ptr, in_.data(), n);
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
  // Sends what has been gathered, then at once as much of `parts` as the
  // socket takes without waiting; the count of their bytes sent, -1 on failure.
  long send_some(std::span<const std::string_view> parts) {
    if (!out_.empty() && !flush()) return -1;
    iovec v[8];
    std::size_t n = 0;
    for (std::string_view p : parts)
      if (!p.empty() && n < std::size(v)) v[n++] = {const_cast<char*>(p.data()), p.size()};
    if (n == 0) return 0;
    msghdr m{};
    m.msg_iov = v;
    m.msg_iovlen = n;
    for (;;) {
      ssize_t sent = ::sendmsg(sock_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
      return sent;
    }
  }
  // Sends what has been gathered and then `parts`, waiting for room as the
  // reply's writes do; false on failure.
  bool send_all(std::span<const std::string_view> parts) {
    if (!out_.empty() && !flush()) return false;
    for (std::string_view data : parts)
      while (!data.empty()) {
        ssize_t n = send_now(data.data(), data.size());
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
      }
    return true;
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
    if (!ends_.remote) ends_.remote = end_of(::getpeername);
    std::tie(ip, port) = *ends_.remote;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (!ends_.local) ends_.local = end_of(::getsockname);
    std::tie(ip, port) = *ends_.local;
  }
  socket_t socket() const override { return sock_; }

 private:
  // One end of the connection as the library writes it: numeric, "" and
  // port 0 when it cannot be read.
  std::pair<std::string, int> end_of(int (*name)(int, sockaddr*, socklen_t*)) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int port = 0;
    std::string ip;
    if (name(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ip = numeric_host(addr, len, &port);
    return {std::move(ip), port};
  }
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
  static constexpr std::size_t kRefill = 4096;
  std::string in_;  // read off the socket, taken up to off_
  std::size_t off_ = 0;
  std::string out_;  // written, not yet sent
  Endpoints& ends_;
};

// Set while a reply goes out that ends its connection (a body left unread).
thread_local bool reply_closes = false;
// The stream of the request this worker serves, while it serves it.
thread_local DeadlineStream* serving = nullptr;

void close_socket(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

bool send_written_now() { return !serving || serving->flush(); }

long send_without_waiting(std::span<const std::string_view> parts) { return serving ? serving->send_some(parts) : -1; }

bool send_all_now(std::span<const std::string_view> parts) { return serving && serving->send_all(parts); }

std::string peer_address(int sock) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "";
  return numeric_host(addr, len, nullptr);
}

// ---- how far a request has come ----------------------------------------------

namespace {

using ascii::iequals;

std::string_view trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
  return v;
}

bool all_digits(std::string_view v) {
  return !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A header longer than this is handed on for the library to refuse.
constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kChunkLineLimit = 1024;
constexpr std::size_t kChunkCountLimit = 1024;

// Where a chunked body that starts at `at` ends, as a scan.
RequestScan scan_chunked(std::string_view in, std::size_t at, std::size_t body_limit) {
  RequestScan out;
  std::size_t data = 0;
  for (std::size_t chunks = 0;; ++chunks) {
    // Many tiny chunks are read by the worker: the scan starts over with
    // every read, and must stay short.
    if (chunks > kChunkCountLimit) {
      out.state = RequestScan::State::now;
      return out;
    }
    std::size_t eol = in.find('\n', at);
    if (eol == std::string_view::npos) {
      if (in.size() - at > kChunkLineLimit) out.state = RequestScan::State::now;
      return out;
    }
    std::string_view line = in.substr(at, eol - at);
    line = line.substr(0, std::min(line.find(';'), line.size()));
    line = trim(line);
    std::uint64_t size = 0;
    auto r = std::from_chars(line.data(), line.data() + line.size(), size, 16);
    if (line.empty() || r.ec != std::errc() || r.ptr != line.data() + line.size() || size > body_limit) {
      out.state = RequestScan::State::now;
      return out;
    }
    at = eol + 1;
    if (size == 0) break;
    data += size;
    if (data > body_limit) {
      out.state = RequestScan::State::now;
      return out;
    }
    if (in.size() < at + size + 2) return out;
    at += size;
    if (in[at] == '\r') ++at;
    if (in[at] != '\n') {
      out.state = RequestScan::State::now;
      return out;
    }
    ++at;
  }
  // Trailer lines up to the empty one.
  for (;;) {
    std::size_t eol = in.find('\n', at);
    if (eol == std::string_view::npos) {
      if (in.size() - at > kChunkLineLimit) out.state = RequestScan::State::now;
      return out;
    }
    std::string_view line = in.substr(at, eol - at);
    at = eol + 1;
    if (line.empty() || line == "\r") break;
  }
  out.state = RequestScan::State::whole;
  out.end = at;
  return out;
}

}  // namespace

RequestScan scan_request(std::string_view in, std::size_t body_limit) {
  RequestScan out;
  // The header ends with its first empty line (the library reads lines that
  // end in CR LF only, so that is the one that counts).
  std::size_t blank = in.find("\n\r\n");
  if (blank == std::string_view::npos) {
    if (in.size() > kHeaderLimit) out.state = RequestScan::State::now;
    return out;
  }
  const std::size_t body = blank + 3;
  std::size_t at = in.find('\n');  // past the request line
  ++at;
  std::optional<std::string_view> length;
  bool lengths_agree = true, transfer_encoding = false, chunked = false;
  while (at < body - 2) {
    std::size_t eol = in.find('\n', at);
    std::string_view line = in.substr(at, eol - at);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = line.substr(0, colon);
      std::string_view value = trim(line.substr(colon + 1));
      if (iequals(name, "Content-Length")) {
        if (length && *length != value) lengths_agree = false;
        length = value;
      } else if (iequals(name, "Transfer-Encoding")) {
        transfer_encoding = true;
        std::size_t comma = value.rfind(',');
        chunked = iequals(trim(comma == std::string_view::npos ? value : value.substr(comma + 1)), "chunked");
      } else if (iequals(name, "Expect") && iequals(value, "100-continue")) {
        out.expects_continue = true;
        out.expect_begin = at;
        out.expect_end = eol + 1;
      }
    }
    at = eol + 1;
  }
  auto hand_on = [&] {
    out.state = RequestScan::State::now;
    out.expects_continue = false;  // the library answers the expectation itself
    return out;
  };
  // Lengths in doubt are the library's to refuse, with the connection closed.
  if (transfer_encoding && length) return hand_on();
  if (transfer_encoding) {
    if (!chunked) return hand_on();
    RequestScan c = scan_chunked(in, body, body_limit);
    if (c.state == RequestScan::State::now) return hand_on();
    out.state = c.state;
    out.end = c.end;
    return out;
  }
  std::uint64_t n = 0;
  if (length) {
    if (!lengths_agree || !all_digits(*length)) return hand_on();
    auto r = std::from_chars(length->data(), length->data() + length->size(), n);
    if (r.ec != std::errc() || n > body_limit) return hand_on();
  }
  if (in.size() - body >= n) {
    out.state = RequestScan::State::whole;
    out.end = body + static_cast<std::size_t>(n);
  }
  if (n == 0) out.expects_continue = false;
  return out;
}

// ---- the workers -------------------------------------------------------------

namespace {

// A worker keeps the room of its last reply for the next one, but not the
// room of a long listing.
void forget_large_reply() {
  std::string room = rec::take_reply_room();
  if (room.capacity() <= kKeptReplyRoom)
    rec::give_back_reply_room(std::move(room));
  else
    free_large_text(std::move(room));
}

// The library's accept loop hands each connection on at once: the workers
// take it from there, so the loop's queue needs no threads of its own.
class InlineQueue : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

// Requests wait on the request lock while holding a worker, so the pool is
// large enough that health probes and logouts still find one free while a
// long command runs and others queue behind it.
std::size_t worker_count() {
  unsigned hw = std::thread::hardware_concurrency();
  return std::max<std::size_t>(64, static_cast<std::size_t>(hw) * 8);
}

// The event of the wake-up that ends the workers; connections count from 1.
constexpr std::uint64_t kWakeEvent = 0;

}  // namespace

// Every worker waits on the one set of connections. Each connection is armed
// for one readiness at a time (EPOLLONESHOT), so the worker woken for it has
// it to itself until it arms it again: it reads what came and, once a request
// is whole, serves it on the spot. No request passes from one thread to
// another on its way, which on a busy machine cost a wake-up of a second
// thread for every call. A connection waiting to be read is held by no worker.
class GuardedServer::Reader {
 public:
  // What the server holds of a connection between its requests.
  struct Conn {
    int fd = -1;
    std::uint64_t id = 0;  // the connection's own number, never used again
    std::string address;
    std::string in;             // read, not yet handed on
    std::size_t left = 1;       // requests the connection may still carry
    bool started = false;       // a request's first byte has come
    bool header_ended = false;  // the bytes read hold a whole header
    Clock::time_point until;    // idle: the next request's first byte by then; started: its last byte
    Endpoints ends;
  };

  explicit Reader(GuardedServer& owner) : owner_(owner) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Level-triggered and never read: once written, it wakes every worker in turn.
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeEvent;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    sweeper_ = std::thread([this] { sweep_loop(); });
    const std::size_t n = worker_count();
    for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
  }
  ~Reader() { halt(); }

  // A connection accepted now.
  void take(Conn c) {
    c.until = Clock::now() + std::chrono::milliseconds(idle_limit());
    if (!arm(c, EPOLL_CTL_ADD)) finish(c);
  }

  void halt() {
    {
      std::lock_guard<std::mutex> l(m_);
      if (stopping_) return;
      stopping_ = true;
      std::uint64_t one = 1;
      (void)::write(wake_, &one, sizeof one);
    }
    sweep_cv_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    // Requests already in hand are answered; their connections then close.
    for (auto& w : workers_) w.join();
    workers_.clear();
    std::lock_guard<std::mutex> l(m_);
    for (auto& [id, c] : waiting_) finish(c);
    waiting_.clear();
    ::close(epoll_);
    ::close(wake_);
  }

 private:
  void finish(Conn& c) {
    if (c.fd < 0) return;
    close_socket(c.fd);
    owner_.release(c.address);
    c.fd = -1;
  }

  // Puts the connection among those waiting to be read and arms it for its
  // next readiness; false when the server is stopping (the caller closes it).
  bool arm(Conn& c, int op) {
    std::lock_guard<std::mutex> l(m_);
    if (stopping_) return false;
    if (c.id == 0) c.id = ++last_id_;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = c.id;
    const std::uint64_t id = c.id;
    held_ += c.in.size();
    auto [it, fresh] = waiting_.emplace(id, std::move(c));
    (void)fresh;  // ids are never reused
    if (::epoll_ctl(epoll_, op, it->second.fd, &ev) != 0) {
      c = std::move(it->second);
      held_ -= c.in.size();
      waiting_.erase(it);
      return false;
    }
    return true;
  }

  // The connection of an event, taken out of those waiting: none when the
  // sweep closed it after its event came.
  std::optional<Conn> claim(std::uint64_t id) {
    std::lock_guard<std::mutex> l(m_);
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return std::nullopt;
    Conn c = std::move(it->second);
    waiting_.erase(it);
    held_ -= c.in.size();
    return c;
  }

  // Whether a scan of the request is worth its while: its header has ended
  // (looked for only in what came since `from`), or run past its limit.
  static bool header_may_be_whole(Conn& c, std::size_t from) {
    if (!c.header_ended) c.header_ended = c.in.find("\n\r\n", from >= 2 ? from - 2 : 0) != std::string::npos;
    return c.header_ended || c.in.size() > kHeaderLimit;
  }

  long long idle_limit() const { return static_cast<long long>(owner_.keep_alive_timeout_sec_) * 1000; }

  // Whether the bytes read so far make a request to hand on now.
  bool whole(Conn& c) {
    const std::size_t read_ahead =
        held_.load() + c.in.size() > kReadAheadBudget ? std::size_t{0} : owner_.limits_.body_read_ahead;
    RequestScan scan = scan_request(c.in, read_ahead);
    if (scan.expects_continue && scan.state == RequestScan::State::more) {
      // Answered here, so that the body comes while the connection waits;
      // the library, which would answer it again, does not see the expectation.
      static constexpr std::string_view interim = "HTTP/1.1 100 Continue\r\n\r\n";
      (void)::send(c.fd, interim.data(), interim.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      c.in.erase(scan.expect_begin, scan.expect_end - scan.expect_begin);
      return false;
    }
    if (scan.state == RequestScan::State::more) return false;
    if (scan.expects_continue) c.in.erase(scan.expect_begin, scan.expect_end - scan.expect_begin);
    return true;
  }

  // Reads what has come on a connection that was ready: true when a whole
  // request is there to be served; `ended` when the client has sent its last
  // byte or the connection failed.
  bool read_more(Conn& c, bool& ended) {
    const std::size_t had = c.in.size();
    char buf[16 * 1024];
    ended = false;  // the client sent its last byte, or the connection failed
    for (int rounds = 0; rounds < 8; ++rounds) {
      ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) {
        ended = true;
        break;
      }
      if (!c.started) {
        // The deadline runs from a request's first byte.
        c.started = true;
        c.until = Clock::now() + owner_.limits_.request_deadline;
      }
      c.in.append(buf, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof buf) break;
    }
    // A request that came whole before the client stopped sending is still
    // answered; the end is seen again when the connection is armed again.
    return header_may_be_whole(c, had) && whole(c);
  }

  // One ready connection: its bytes read, and each whole request on it
  // served, until it must wait for more.
  void ready(Conn c) {
    bool ended = false;
    if (!read_more(c, ended)) {
      if (ended || !arm(c, EPOLL_CTL_MOD)) finish(c);
      return;
    }
    for (;;) {
      if (!serve(c)) return;
      // The next request's first bytes may have come with this one.
      c.header_ended = false;
      c.started = !c.in.empty();
      c.until = Clock::now() + (c.started ? owner_.limits_.request_deadline : std::chrono::milliseconds(idle_limit()));
      if (!(c.started && header_may_be_whole(c, 0) && whole(c))) break;
    }
    if (!arm(c, EPOLL_CTL_MOD)) finish(c);
  }

  // A worker: one ready connection at a time.
  void work() {
    if (owner_.limits_.sent_room_kept.count() == 0) rec::leave_sent_room();
    for (;;) {
      epoll_event ev{};
      int n = ::epoll_wait(epoll_, &ev, 1, -1);
      if (n < 0 && errno != EINTR) return;
      {
        std::lock_guard<std::mutex> l(m_);
        if (stopping_) return;
      }
      if (n <= 0 || ev.data.u64 == kWakeEvent) continue;
      if (auto c = claim(ev.data.u64)) ready(std::move(*c));
    }
  }

  // Closes the connections whose time is up: quiet too long between
  // requests, or a request that did not arrive whole in time. Connections
  // in a worker's hand are not among them: their request's deadline is kept
  // by the stream that reads it.
  void sweep_loop() {
    std::unique_lock<std::mutex> l(m_);
    while (!stopping_) {
      sweep_cv_.wait_for(l, std::chrono::milliseconds(50));
      const auto now = Clock::now();
      free_quiet_room(l);
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (now < it->second.until) {
          ++it;
          continue;
        }
        held_ -= it->second.in.size();
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
        finish(it->second);
        it = waiting_.erase(it);
      }
    }
  }

  // The kept room of a long reply, once no long reply has been sent for the
  // time it is kept (short ones, however many, do not hold it).
  void free_quiet_room(std::unique_lock<std::mutex>& l) {
    const auto kept = owner_.limits_.sent_room_kept;
    if (kept.count() == 0) return;
    std::string room = rec::release_sent_room_unused_for(kept);
    if (room.capacity() == 0) return;
    l.unlock();
    free_large_text(std::move(room));
    l.lock();
  }

  // Serves the whole request at the start of `c.in`; false when the
  // connection has ended.
  bool serve(Conn& c) {
    DeadlineStream strm(c.fd, to_ms(owner_.read_timeout_sec_, owner_.read_timeout_usec_),
                        to_ms(owner_.write_timeout_sec_, owner_.write_timeout_usec_), std::move(c.in), c.ends);
    strm.start_request(c.until);
    bool closed = false;
    reply_closes = false;
    serving = &strm;
    bool ret = owner_.process_request(strm, c.left <= 1, closed, nullptr);
    serving = nullptr;
    if (!strm.flush()) ret = false;
    forget_large_reply();
    if (!ret || closed || reply_closes || --c.left == 0) {
      finish(c);
      return false;
    }
    c.in = strm.take_buffered();  // the next request's first bytes, if any
    return true;
  }

  // Bodies are read ahead while all connections together hold less than
  // this; past it a long body is read by its worker, within the deadline.
  static constexpr std::size_t kReadAheadBudget = 64 * 1024 * 1024;

  GuardedServer& owner_;
  int epoll_ = -1;
  int wake_ = -1;
  std::thread sweeper_;
  std::vector<std::thread> workers_;

  std::mutex m_;  // waiting_, last_id_ and stopping_
  std::condition_variable sweep_cv_;
  std::unordered_map<std::uint64_t, Conn> waiting_;  // armed, by id
  std::uint64_t last_id_ = kWakeEvent;
  bool stopping_ = false;
  // Bytes read and not yet handed on, of the connections waiting.
  std::atomic<std::size_t> held_{0};
};

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.get_header_value("Connection") != "close") return;
    reply_closes = true;
    res.headers.erase("Keep-Alive");
  });
  new_task_queue = [] { return new InlineQueue; };
  reader_ = std::make_unique<Reader>(*this);
}

GuardedServer::~GuardedServer() { halt(); }

void GuardedServer::halt() {
  if (reader_) reader_->halt();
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
    // Refused before anything is read.
    static constexpr std::string_view busy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 38\r\n"
        "Connection: close\r\n\r\nToo many connections from this address";
    (void)::send(sock, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close_socket(sock);
    return false;
  }
  Reader::Conn c;
  c.fd = sock;
  c.address = std::move(address);
  c.left = std::max<std::size_t>(keep_alive_max_count_, 1);
  reader_->take(std::move(c));
  return true;
}

}  // namespace orv::server
