#pragma once
// The HTTP library's server with the guards a LAN service needs against slow
// or greedy clients. The workers wait on all connections at once, and a
// worker stays with a connection only while it reads what has come or serves
// a request that has arrived whole, so idle and trickling connections cost no
// worker. One address holds
// only a few connections, and each request must arrive within a deadline.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <httplib.h>

namespace orv::server {

struct ConnectionLimits {
  // From the first byte of a request to the last byte of its body.
  std::chrono::milliseconds request_deadline{std::chrono::seconds(10)};
  // Connections open at once from one address; more are closed at once.
  std::size_t per_address = 8;
  // A body up to this long is read before its request is handed on.
  std::size_t body_read_ahead = 4 * 1024 * 1024;
  // A long reply's room, once sent, is kept for the next long reply any
  // worker writes (rec::keep_sent_room), and freed once no long reply has
  // been sent for this long; zero: the workers never take it.
  std::chrono::milliseconds sent_room_kept{0};
};

// How far the bytes of a request have come.
struct RequestScan {
  enum class State {
    more,   // not whole yet
    whole,  // the request (header and body) ends at `end`
    now,    // to be handed on as it is: a header the library refuses, or
            // a body too long or too oddly framed to be read ahead
  };
  State state = State::more;
  std::size_t end = 0;
  // The client waits for an interim "100 Continue" before it sends the body;
  // the line of that expectation in the header, to be answered and removed.
  bool expects_continue = false;
  std::size_t expect_begin = 0, expect_end = 0;
};
RequestScan scan_request(std::string_view in, std::size_t body_limit);

class GuardedServer : public httplib::Server {
 public:
  // A reply with "Connection: close" ends its connection (the library would
  // keep it open); this takes the library's post-routing hook.
  explicit GuardedServer(ConnectionLimits limits = {});
  ~GuardedServer() override;

  // Connections open now from the address (numeric form).
  std::size_t open_from(const std::string& address) const;
  // After the library's stop(): closes the connections waiting to be read,
  // lets the requests in hand finish and joins the workers.
  void halt();

  class Reader;

 private:
  // Runs on the library's accept loop for each accepted connection.
  bool process_and_close_socket(socket_t sock) override;
  bool admit(const std::string& address);
  void release(const std::string& address);

  friend class Reader;
  ConnectionLimits limits_;
  mutable std::mutex m_;
  std::unordered_map<std::string, std::size_t> open_;
  std::unique_ptr<Reader> reader_;
};

// The numeric address of the socket's peer, "" when it cannot be read.
std::string peer_address(int sock);

// Sends at once what the reply being written on this thread has written so
// far: a reply's small writes are otherwise gathered until it ends, and a
// stream of events must reach its reader event by event. False when the
// connection failed; true with nothing to send or off a worker.
bool send_written_now();

// For a reply that writes its own body while its command runs (a chunked
// list, server/streamed_body.h), on a worker only. Sends what the reply has
// gathered, then as much of `parts`, one after the other, as the connection
// takes at once, never waiting for the peer: the count of their bytes sent,
// or -1 when the connection failed or this is no worker's reply.
long send_without_waiting(std::span<const std::string_view> parts);
// Sends what the reply has gathered and then `parts` whole, waiting as the
// reply's own writes do; false when the connection failed or this is no
// worker's reply.
bool send_all_now(std::span<const std::string_view> parts);

}  // namespace orv::server
