#pragma once
// The five routes, each as a plain function of the shared state and what the
// HTTP layer has read of the request. Bodies arrive already within the size
// limit and with a JSON media type; decoding them is the route's first step.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <httplib.h>

#include "core/result.h"
#include "records/reply_stream.h"
#include "server/body.h"
#include "server/request_lock.h"

#include "server/envelope.h"
#include "server/state.h"

namespace orv::server {

namespace route_texts {
inline constexpr std::string_view authentication_required = "Authentication required";
inline constexpr std::string_view no_user_info = "Login failed: no user info";
}  // namespace route_texts

Reply handle_health();
Reply handle_login(ServerState& s, const std::string& client_ip, std::string_view body);
Reply handle_reset_with_recovery_code(ServerState& s, const std::string& client_ip, std::string_view body);
Reply handle_logout(ServerState& s, const httplib::Headers& headers);
// The invoke route in two steps: the session named by the request's header,
// checked before its body is read; then the call itself.
struct InvokeSession {
  std::string token;
  std::int64_t user = 0;
};
std::optional<InvokeSession> invoke_session(ServerState& s, const httplib::Headers& headers);
Reply authentication_required();
Reply handle_invoke(ServerState& s, const InvokeSession& signed_in, std::string_view body);

// The invoke route in its parts, for a reply that goes out while its
// command runs: the call once it has passed every check, holding the
// server's permit...
struct ReadyInvoke {
  InvokeRequest request;
  InvokeSession signed_in;
  RequestLock::Permit permit;
};
// ...or the refusal that answers it instead.
std::variant<Reply, ReadyInvoke> check_invoke(ServerState& s, const InvokeSession& signed_in, std::string_view body);
// Runs the call as the signed-in user, its list written into `stream` while
// the stream lives (none: whole), and lets the permit go: the command's
// text or its failure.
Result<std::string> run_invoke(ServerState& s, ReadyInvoke& call, rec::ReplyStream* stream);

}  // namespace orv::server
