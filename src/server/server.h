#pragma once
// The HTTP server through which other installations sign in and run commands.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "core/result.h"
#include "server/clock.h"
#include "server/connections.h"
#include "table/app.h"

namespace orv::server {

struct ServerState;
struct Http;

// Starts the server on a thread of its own, bound to 0.0.0.0:port; returns at
// once. The server runs until the process ends.
void start_http_server(App& app, std::uint16_t port);

// A server that can also be stopped: the same routes and state as the one
// start_http_server runs, for tests and benchmarks on a loopback port.
class Server {
 public:
  explicit Server(App app, MonoClock clock = steady_now, ConnectionLimits limits = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds host:port (port 0: one the system picks) and serves on a thread;
  // gives the bound port.
  Result<std::uint16_t> listen(const std::string& host, std::uint16_t port);
  // Stops accepting, lets requests in flight finish and joins the thread.
  void stop();

  ServerState& state() { return *state_; }
  // Connections open now from the address.
  std::size_t open_from(const std::string& address) const;

 private:
  std::shared_ptr<ServerState> state_;
  std::unique_ptr<Http> http_;
  std::thread thread_;
};

}  // namespace orv::server
