#pragma once
// The HTTP library's server with the guards a LAN service needs against slow
// or greedy clients: one address holds only a few connections, and each
// request's header and body must arrive within a deadline, so that clients
// trickling bytes cannot keep the workers from everyone else.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

#include <httplib.h>

namespace orv::server {

struct ConnectionLimits {
  // From the first byte of a request to the last byte of its body.
  std::chrono::milliseconds request_deadline{std::chrono::seconds(10)};
  // Connections open at once from one address; more are closed at once.
  std::size_t per_address = 8;
};

class GuardedServer : public httplib::Server {
 public:
  // A reply with "Connection: close" ends its connection (the library would
  // keep it open); this takes the library's post-routing hook.
  explicit GuardedServer(ConnectionLimits limits = {});

  // Connections open now from the address (numeric form).
  std::size_t open_from(const std::string& address) const;

 private:
  // Runs on a worker for each accepted connection (the library's hook).
  bool process_and_close_socket(socket_t sock) override;
  bool admit(const std::string& address);
  void release(const std::string& address);

  ConnectionLimits limits_;
  mutable std::mutex m_;
  std::unordered_map<std::string, std::size_t> open_;
};

// The numeric address of the socket's peer, "" when it cannot be read.
std::string peer_address(int sock);

}  // namespace orv::server
