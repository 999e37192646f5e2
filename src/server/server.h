#pragma once
// The HTTP server through which other installations sign in and run commands.
#include <cstdint>

#include "main/app.h"

namespace orv::server {

// Starts the server on a thread of its own, bound to 0.0.0.0:port; returns at once.
void start_http_server(App& app, std::uint16_t port);

}  // namespace orv::server
