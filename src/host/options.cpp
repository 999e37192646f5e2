/*
 * Reads the command-line arguments left to right into an Options, stopping with an error at the
 * first one it cannot take; a repeated --port overwrites the earlier value.
 */
#include "host/options.h"

#include <charconv>

namespace orv::host {

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--browser") {
      o.browser = true;
    } else if (a == "--test-hooks") {
      o.test_hooks = true;
    } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
      std::string v;
      if (a == "--port") {
        if (i + 1 >= args.size()) return err("--port needs a number");
        // Stepping i keeps the loop from taking the number for an option.
        v = args[++i];
      } else {
        v = a.substr(7);
      }
      unsigned n = 0;
      auto r = std::from_chars(v.data(), v.data() + v.size(), n);
      // "80x" parses as 80 and leaves r.ptr at the x, so the end check refuses it. 65536 must fail
      // before the cast, which would wrap it to 0.
      if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size() || n > 65535)
        return err("--port needs a number from 0 to 65535, not " + v);
      o.port = static_cast<std::uint16_t>(n);
    } else {
      return err("unknown option " + a);
    }
  }
  // The test endpoints exist only in browser mode; asking for them means browser mode.
  if (o.test_hooks) o.browser = true;
  return o;
}

}  // namespace orv::host
