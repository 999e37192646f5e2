#pragma once
// The host layer's own command-line options (the program itself has none).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orv::host {

struct Options {
  bool browser = false;       // --browser: loopback browser mode even with a display
  std::uint16_t port = 1930;  // --port N: browser mode's port (0: any free port)
  bool test_hooks = false;    // --test-hooks: the browser tests' endpoints
};

Result<Options> parse_options(const std::vector<std::string>& args);

inline constexpr std::string_view kUsage =
    "usage: orvandimax [--browser] [--port N] [--test-hooks]\n"
    "  --browser     serve the page on 127.0.0.1 for a browser instead of opening a window\n"
    "  --port N      the port of browser mode (default 1930; 0 picks a free one)\n"
    "  --test-hooks  browser mode only: the endpoints that the browser tests drive\n";

}  // namespace orv::host
