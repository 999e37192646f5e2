#pragma once
// Settings read by start-up: the network mode and the server port.
#include <cstdint>
#include <string>

#include "db/db_state.h"

namespace orv::settings {

// The stored network mode as it stands, or "local" when there is none.
std::string read_network_mode(db::DbState& state);
// The stored server port, or 8080 when there is none or it is no port number.
std::uint16_t read_server_port(db::DbState& state);

}  // namespace orv::settings
