#include "server/routes.h"

#include <exception>
#include <variant>

#include "access_control/access.h"
#include "commands/auth/auth.h"
#include "local_session/current_user.h"
#include "server/body.h"
#include "server/dispatch.h"
#include "table/command.h"

namespace orv::server {

namespace {

Reply rejected(const BodyRejection& r) { return Reply::text(r.status, r.text); }

Reply locked_out(std::chrono::nanoseconds remaining) {
  return Reply::envelope(429, ApiResponse::fail(lockout_text(remaining)));
}

}  // namespace

Reply handle_health() {
  json v = json::object();
  v["status"] = "ok";
  v["version"] = kServerVersion;
  return Reply{200, std::string(kJsonContentType), write_json(v)};
}

Reply handle_login(ServerState& s, const std::string& client_ip, std::string_view body) {
  auto decoded = decode_login_request(body);
  if (auto* r = std::get_if<BodyRejection>(&decoded)) return rejected(*r);
  const LoginRequest& in = std::get<LoginRequest>(decoded);

  if (auto left = s.login_limiter.lockout_remaining(client_ip)) return locked_out(*left);
  const auth::LoginInput input{in.username, in.password};
  // The password is verified before the request lock is taken: a burst of
  // sign-ins (an office opening) would otherwise be that many verifications
  // in a row in front of every other user's call. At most a few verify at
  // once, each holding its memory only while it runs.
  auth::LoginCheck checked = [&] {
    HashingTurn turn(s.hashing);
    return auth::check_login(s.app, input);
  }();
  auto permit = s.request_lock.acquire();
  // Asked again now that it is this request's turn: guesses sent in parallel
  // all passed the first check, and only one at a time gets past this one.
  if (auto left = s.login_limiter.lockout_remaining(client_ip)) return locked_out(*left);

  auto info = auth::run_login_in_session_scope(s.app, input, checked);
  if (!info.ok()) {
    s.login_limiter.record_failed_attempt(client_ip);
    return Reply::envelope(401, ApiResponse::fail(info.error()));
  }
  if (!info->user) {
    s.login_limiter.record_failed_attempt(client_ip);
    return Reply::envelope(200, ApiResponse::fail(std::string(route_texts::no_user_info)));
  }
  s.login_limiter.clear_failed_attempts(client_ip);
  json data = json::object();
  data["session"] = auth::session_info_to_value(*info);
  data["token"] = s.sessions.create_session(info->user->id);
  permit.release();
  return Reply::envelope(200, ApiResponse::ok(std::move(data)));
}

Reply handle_reset_with_recovery_code(ServerState& s, const std::string& client_ip, std::string_view body) {
  auto decoded = decode_reset_request(body);
  if (auto* r = std::get_if<BodyRejection>(&decoded)) return rejected(*r);
  const ResetAdminPasswordRequest& in = std::get<ResetAdminPasswordRequest>(decoded);

  if (auto left = s.recovery_limiter.lockout_remaining(client_ip)) return locked_out(*left);
  auto permit = s.request_lock.acquire();
  if (auto left = s.recovery_limiter.lockout_remaining(client_ip)) return locked_out(*left);

  Result<void> done = [&]() -> Result<void> {
    session::RequestUserScope scope(std::nullopt);
    return catch_text([&] {
      return auth::reset_admin_password_with_recovery_code(
          s.app, auth::ResetAdminWithRecoveryCodeInput{in.recovery_code, in.new_password});
    });
  }();
  if (!done.ok()) {
    s.recovery_limiter.record_failed_attempt(client_ip);
    return Reply::envelope(200, ApiResponse::fail(done.error()));
  }
  s.recovery_limiter.clear_failed_attempts(client_ip);
  permit.release();
  return Reply::envelope(200, ApiResponse::ok(json{{"reset", true}}));
}

Reply handle_logout(ServerState& s, const httplib::Headers& headers) {
  if (auto token = session_token_from_headers(headers)) s.sessions.remove_session(*token);
  return Reply::envelope(200, ApiResponse::ok(json{{"logged_out", true}}));
}

std::optional<InvokeSession> invoke_session(ServerState& s, const httplib::Headers& headers) {
  auto token = session_token_from_headers(headers);
  if (!token) return std::nullopt;
  auto user = s.sessions.validate_session(*token);
  if (!user) return std::nullopt;
  return InvokeSession{std::move(*token), *user};
}

Reply authentication_required() {
  return Reply::envelope(401, ApiResponse::fail(std::string(route_texts::authentication_required)));
}

std::variant<Reply, ReadyInvoke> check_invoke(ServerState& s, const InvokeSession& signed_in, std::string_view body) {
  auto decoded = decode_invoke_request(body);
  if (auto* r = std::get_if<BodyRejection>(&decoded)) return rejected(*r);
  InvokeRequest& in = std::get<InvokeRequest>(decoded);

  if (is_local_only_command(in.command)) return Reply::envelope(200, ApiResponse::fail(std::string(kLocalOnlyText)));
  auto permit = s.request_lock.acquire();
  access::RemoteAuthorization auth = access::authorize_remote_command(s.app.db, signed_in.user, in.command);
  switch (auth.kind) {
    case access::RemoteAuthorization::Kind::authorised:
      break;
    case access::RemoteAuthorization::Kind::unauthenticated:
      s.sessions.remove_session(signed_in.token);
      return Reply::envelope(
          401, ApiResponse::fail(auth.text.empty() ? std::string(route_texts::authentication_required) : auth.text));
    case access::RemoteAuthorization::Kind::forbidden:
      return Reply::envelope(403, ApiResponse::fail(auth.text));
    case access::RemoteAuthorization::Kind::failed:
      return Reply::envelope(200, ApiResponse::fail(auth.text));
  }
  return ReadyInvoke{std::move(in), signed_in, std::move(permit)};
}

Result<std::string> run_invoke(ServerState& s, ReadyInvoke& call, rec::ReplyStream* stream) {
  Result<std::string> out = [&] {
    session::RequestUserScope scope(call.signed_in.user);
    RequestTokenScope own(call.signed_in.token);
    rec::StreamScope streaming(stream);
    // The next request's turn starts once this one has let go of the
    // database: a long listing reads and writes its rows after that, and a
    // cheap call behind it does not wait for them.
    OnLetGo turn_over([&call] { call.permit.release(); });
    return dispatch_command(s.app, call.request.command, call.request.payload);
  }();
  // Signing out over the network ends the session that asked, as the
  // logout route does; the command itself only clears the request's user.
  if (out.ok() && call.request.command == "logout") s.sessions.remove_session(call.signed_in.token);
  call.permit.release();
  return out;
}

Reply handle_invoke(ServerState& s, const InvokeSession& signed_in, std::string_view body) {
  auto checked = check_invoke(s, signed_in, body);
  if (auto* refused = std::get_if<Reply>(&checked)) return std::move(*refused);
  Result<std::string> out = run_invoke(s, std::get<ReadyInvoke>(checked), nullptr);
  if (!out.ok()) return Reply::envelope(200, ApiResponse::fail(out.error()));
  return Reply::envelope(200, ApiResponse::ok_text(std::move(out).value()));
}

}  // namespace orv::server
