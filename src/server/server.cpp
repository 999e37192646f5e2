#include "server/server.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include <httplib.h>

#include "core/result.h"

namespace orv::server {

void start_http_server(App& app, std::uint16_t port) {
  std::string address = "0.0.0.0:" + std::to_string(port);
  auto http = std::make_shared<httplib::Server>();
  try {
    std::thread([http, address, port] {
      if (!http->bind_to_port("0.0.0.0", port)) {
        std::cerr << "Failed to bind HTTP server: " << std::strerror(errno) << std::endl;
        return;
      }
      std::cout << "[Server] HTTP server listening on " << address << std::endl;
      if (!http->listen_after_bind()) std::cerr << "HTTP server error: " << std::strerror(errno) << std::endl;
    }).detach();
  } catch (const std::system_error& e) {
    fail(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace orv::server
