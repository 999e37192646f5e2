#pragma once
// An HTTP/1.1 client over a socket of its own for the tests of what a
// carrier puts on the wire: requests go out byte for byte as written, and a
// reply is read by its own framing (a length, chunks, or the connection's
// end), with its chunks counted and whether it ended as its framing says.
// The library's client hides all three.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace orv::test {

struct RawReply {
  int status = 0;  // 0: no whole head came
  std::string head, body;
  int chunks = 0;      // -1: not chunked; the last, empty chunk is not counted
  bool whole = false;  // the body ended where its framing says it does
};

class RawConnection {
 public:
  // A connection to the loopback port; each read waits at most `timeout_s`.
  explicit RawConnection(std::uint16_t port, int timeout_s = 30) : port_(port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) return;
    timeval tv{timeout_s, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~RawConnection() { close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // The bytes as they are; false when not all of them went.
  bool send_bytes(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = fd_ < 0 ? -1 : ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // A POST of a JSON body; `headers`: further header lines, each but the
  // last ended by CR LF. Without `keep_alive` the server ends the connection
  // after its reply.
  bool post(const std::string& path, const std::string& headers, const std::string& body, bool keep_alive = false) {
    return send_bytes("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                      (keep_alive ? "\r\n" : "\r\nConnection: close\r\n") + headers + (headers.empty() ? "" : "\r\n") +
                      "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                      body);
  }

  // Reads until `want` bytes of the next reply have come, or the connection
  // ends or goes quiet past the timeout; the bytes come so far.
  std::size_t read_at_least(std::size_t want) {
    char buf[65536];
    while (in_.size() < want && more(buf, sizeof buf)) {
    }
    return in_.size();
  }

  // The next reply, as far as it came; the bytes after it stay for the one
  // after.
  RawReply next_reply() {
    RawReply r;
    char buf[65536];
    std::size_t end;
    while ((end = in_.find("\r\n\r\n")) == std::string::npos)
      if (!more(buf, sizeof buf)) return r;
    r.head = in_.substr(0, end + 2);
    r.status = std::atoi(r.head.c_str() + 9);
    std::string lower = r.head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = end + 4;
    if (lower.find("transfer-encoding: chunked\r\n") != std::string::npos) {
      for (;;) {
        std::size_t eol;
        while ((eol = in_.find("\r\n", at)) == std::string::npos)
          if (!more(buf, sizeof buf)) return r;
        const std::size_t size = std::stoull(in_.substr(at, eol - at), nullptr, 16);
        while (in_.size() < eol + 2 + size + 2)
          if (!more(buf, sizeof buf)) return r;
        if (in_.compare(eol + 2 + size, 2, "\r\n") != 0) return r;
        at = eol + 2 + size + 2;
        if (size == 0) break;
        r.body.append(in_, eol + 2, size);
        ++r.chunks;
      }
      r.whole = true;
      in_.erase(0, at);
      return r;
    }
    r.chunks = -1;
    if (const std::size_t h = lower.find("\r\ncontent-length:"); h != std::string::npos) {
      const std::size_t length = std::stoull(lower.substr(h + 17));
      while (in_.size() < at + length)
        if (!more(buf, sizeof buf)) break;
      r.body = in_.substr(at, length);
      r.whole = r.body.size() == length;
      in_.erase(0, std::min(in_.size(), at + length));
      return r;
    }
    // Neither: the body is whatever comes before the connection ends.
    while (more(buf, sizeof buf)) {
    }
    r.body = in_.substr(at);
    r.whole = true;
    in_.clear();
    return r;
  }

 private:
  // One read onto what came; false when the connection ended or stayed quiet.
  bool more(char* buf, std::size_t size) {
    const ssize_t n = fd_ < 0 ? -1 : ::recv(fd_, buf, size, 0);
    if (n <= 0) return false;
    in_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  std::uint16_t port_;
  int fd_ = -1;
  std::string in_;  // read, not yet taken as a reply
};

}  // namespace orv::test
