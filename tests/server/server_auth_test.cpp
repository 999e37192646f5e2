// Sign-in, recovery-code reset and sign-out over HTTP, with the attempt
// limits and their lock-out replies.
#include <algorithm>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "commands/auth/password.h"
#include "local_session/current_user.h"
#include "server_http_support.h"

namespace orv::test {
namespace {

using ServerAuth = ServerHttpTest;

const std::string kWrongCredentials = "نام کاربری یا رمز عبور نادرست است";

// Waits until `n` requests hold or wait for the server's permit; false after
// ten seconds.
bool wait_in_line(server::RequestLock& lock, std::uint64_t n) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lock.in_line() < n) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string lockout(int minutes) {
  return "تلاشهای ناموفق زیادی انجام شده است؛ " + std::to_string(minutes) + " دقیقه بعد دوباره امتحان کنید";
}

TEST_F(ServerAuth, LoginGivesATokenAndTheSessionInKeyOrder) {
  auto r = login("admin", std::string(kAdminPassword));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  // Members in byte order at every level: "session" before "token",
  // "permissions" before "user", "full_name" first inside the user.
  EXPECT_EQ(r->body.rfind(R"({"success":true,"data":{"session":{"permissions":[)", 0), 0u) << r->body;
  EXPECT_NE(r->body.find(R"("user":{"full_name":)"), std::string::npos) << r->body;
  json data = body_json(r)["data"];
  EXPECT_EQ(data["session"]["user"]["id"], admin_id);
  EXPECT_EQ(data["session"]["user"]["username"], "admin");
  EXPECT_EQ(data["token"].get<std::string>().size(), 36u);

  // The remote sign-in never signs anybody in at the desktop.
  EXPECT_EQ(session::desktop_user(), std::nullopt);
  EXPECT_EQ(state().sessions.size(), 1u);
}

TEST_F(ServerAuth, WrongPasswordsAreCountedAndLockTheAddressOut) {
  for (int i = 1; i <= 5; ++i) {
    auto r = login("admin", "wrong");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << "attempt " << i;
    EXPECT_EQ(body_json(r), json({{"success", false}, {"error", kWrongCredentials}}));
  }
  // The fifth failure reached the limit; from now on nothing is tried.
  auto locked = login("admin", std::string(kAdminPassword));
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 429);
  EXPECT_EQ(locked->body, R"({"success":false,"error":")" + lockout(5) + "\"}");

  // An unreadable body still gets its own refusal, not the lock-out.
  auto unreadable = post("/api/auth/login", "{}", {}, "text/plain");
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->status, 415);

  // The recovery route keeps its own counts.
  auto reset = post("/api/auth/reset-with-recovery-code", R"({"recovery_code":"x","new_password":"newpass"})");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->status, 200);

  // A few minutes later the address is still locked, with fewer minutes left.
  skew_seconds = 170;
  auto later = login("admin", std::string(kAdminPassword));
  ASSERT_TRUE(later);
  EXPECT_EQ(body_json(later)["error"], lockout(3));
  skew_seconds = 301;
  EXPECT_EQ(login("admin", std::string(kAdminPassword))->status, 200);
}

TEST_F(ServerAuth, InactiveUserIsRefusedWithTheCommandsText) {
  std::int64_t id = add_user("clerk", "clerk-pass", 3);
  t.db()->run("UPDATE users SET is_active = 0 WHERE id = ?1", id);
  auto r = login("clerk", "clerk-pass");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(body_json(r)["error"], "کاربر غیرفعال است");
}

// Fifty connections at once from one address are more than the server lets
// one address hold; the limit under test here is the sign-in limiter's.
class ServerAuthManyConnections : public ServerAuth {
  server::ConnectionLimits limits() const override {
    server::ConnectionLimits l;
    l.per_address = 80;  // the clients of a burst and one more
    return l;
  }
};

TEST_F(ServerAuthManyConnections, FiftyParallelGuessesNeverGetPastTheLimit) {
  constexpr int n = 50;
  std::vector<std::future<int>> replies;
  for (int i = 0; i < n; ++i)
    replies.push_back(std::async(std::launch::async, [this] {
      auto r = login("admin", "guess");
      return r ? r->status : -100 - static_cast<int>(r.error());
    }));
  std::map<int, int> by_status;
  for (auto& f : replies) ++by_status[f.get()];
  EXPECT_EQ(by_status[401], 5) << "guesses that were actually tried";
  EXPECT_EQ(by_status[429], n - 5);
  for (auto [status, count] : by_status) EXPECT_TRUE(status == 401 || status == 429) << status << " x" << count;
  EXPECT_EQ(login("admin", std::string(kAdminPassword))->status, 429);
}

TEST_F(ServerAuth, ALoginWaitsForTheCommandThatHoldsTheRequestLock) {
  auto permit = state().request_lock.acquire();
  auto pending = std::async(std::launch::async, [this] { return login("admin", std::string(kAdminPassword))->status; });
  EXPECT_TRUE(wait_in_line(state().request_lock, 2));  // verified, and at the permit
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  permit.release();
  EXPECT_EQ(pending.get(), 200);
}

// A password is verified before the sign-in waits for its turn, and the
// account is read again at that turn: a password changed in between is the
// one that counts.
TEST_F(ServerAuth, AnAccountChangedWhileTheSignInWaitedIsCheckedAgain) {
  struct Case {
    std::string_view name;
    std::string_view change;
    int status;
  };
  const Case cases[] = {
      {"password changed", "UPDATE users SET password_hash = ?1 WHERE username = 'admin'", 401},
      {"switched off", "UPDATE users SET is_active = 0 WHERE username = 'admin' AND ?1 IS NOT NULL", 401},
      {"unchanged", "SELECT ?1", 200},
  };
  const std::string other_hash = auth::hash_password("another-pass").value();
  for (const auto& c : cases) {
    {
      auto g = t.db();
      g->run("UPDATE users SET is_active = 1, password_hash = ?1 WHERE username = 'admin'",
             auth::hash_password(kAdminPassword).value());
    }
    auto permit = state().request_lock.acquire();
    auto pending = std::async(std::launch::async, [this] { return login("admin", std::string(kAdminPassword)); });
    // Verified, and waiting for its turn behind the permit held here.
    EXPECT_TRUE(wait_in_line(state().request_lock, 2)) << c.name;
    t.db()->run(c.change, other_hash);
    permit.release();
    auto r = pending.get();
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body;
  }
}

// Sign-ins verify their passwords side by side, outside the request lock: an
// office signing in at once does not stop a signed-in user's call.
TEST_F(ServerAuthManyConnections, ABurstOfSignInsLeavesOtherCallsAnswering) {
  std::string token = token_for("admin", std::string(kAdminPassword));
  constexpr int n = 64;
  std::vector<std::future<int>> signins;
  for (int i = 0; i < n; ++i)
    signins.push_back(std::async(std::launch::async, [this] {
      auto r = login("admin", std::string(kAdminPassword));
      return r ? r->status : -1;
    }));
  // Called while the burst verifies: as many verification turns are taken as
  // the burst can fill (the free ones are counted by taking them a moment).
  auto turns_taken = [&] {
    std::ptrdiff_t free = 0;
    while (state().hashing.try_acquire()) ++free;
    state().hashing.release(free);
    return server::hashing_turns() - free;
  };
  const std::ptrdiff_t busy = std::min<std::ptrdiff_t>(n, server::hashing_turns());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (turns_taken() < busy) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the sign-ins never filled the verification turns";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto read = invoke(token, "get_session_info");
  // The call waits at most behind the sign-ins already verified and in line
  // for the database, never behind the burst's later verifications: when it
  // is answered, some of the burst are still to be answered. (A time bound
  // here measured the machine's load, not the order.)
  const auto answered = std::count_if(signins.begin(), signins.end(), [](const std::future<int>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
  EXPECT_LT(answered, n);
  for (auto& f : signins) EXPECT_EQ(f.get(), 200);
}

TEST_F(ServerAuth, RecoveryCodeReset) {
  auto codes = [&] {
    DesktopUser as(admin_id);
    return auth::generate_admin_recovery_codes(t.db().conn());
  }();
  ASSERT_TRUE(codes.ok()) << codes.error();
  const std::string code = codes.value().at(0);

  auto reset = [&](const std::string& c, const std::string& pw) {
    return post("/api/auth/reset-with-recovery-code", json{{"recovery_code", c}, {"new_password", pw}}.dump());
  };
  auto short_pw = reset(code, "abc");
  ASSERT_TRUE(short_pw);
  EXPECT_EQ(short_pw->status, 200);
  EXPECT_EQ(body_json(short_pw), json({{"success", false}, {"error", "رمز عبور باید حداقل ۴ کاراکتر باشد"}}));

  auto done = reset(code, "fresh-pass");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->body, R"({"success":true,"data":{"reset":true}})");
  EXPECT_EQ(state().sessions.size(), 0u);  // no session is made
  EXPECT_EQ(login("admin", "fresh-pass")->status, 200);
  EXPECT_EQ(login("admin", std::string(kAdminPassword))->status, 401);

  // The success forgot this address's failures; three new ones lock it out
  // of resets, but not of sign-in.
  for (const std::string& c : {code, std::string("ZZZZ-ZZZZ"), std::string("")}) {
    auto refused = reset(c, "other-pass");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200);
    EXPECT_FALSE(body_json(refused)["success"].get<bool>());
  }
  auto locked = reset(codes.value().at(1), "other-pass");
  ASSERT_TRUE(locked);
  EXPECT_EQ(locked->status, 429);
  EXPECT_EQ(body_json(locked)["error"], lockout(60));
  EXPECT_EQ(login("admin", "fresh-pass")->status, 200);
}

TEST_F(ServerAuth, LogoutAlwaysSucceedsAndEndsOnlyItsOwnToken) {
  std::string a = token_for("admin", std::string(kAdminPassword));
  std::string b = token_for("admin", std::string(kAdminPassword));
  const std::string done = R"({"success":true,"data":{"logged_out":true}})";
  for (const httplib::Headers& h : {httplib::Headers{}, httplib::Headers{{"X-Session-Token", ""}},
                                    httplib::Headers{{"X-Session-Token", "unknown"}}}) {
    auto r = post("/api/auth/logout", "", h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, done);
  }
  auto out = post("/api/auth/logout", "ignored, not JSON", {{"X-Session-Token", a}}, "text/plain");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->body, done);
  EXPECT_EQ(invoke(a, "get_session_info")->status, 401);
  EXPECT_EQ(invoke(b, "get_session_info")->status, 200);
}

// The logout command sent over the network signs out like the route: the
// token that ran it is spent, the user's other sessions stay.
TEST_F(ServerAuth, TheRemoteLogoutCommandEndsItsSession) {
  std::string a = token_for("admin", std::string(kAdminPassword));
  std::string b = token_for("admin", std::string(kAdminPassword));
  auto out = invoke(a, "logout");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 200);
  EXPECT_EQ(out->body, R"({"success":true,"data":null})");
  EXPECT_EQ(invoke(a, "get_session_info")->status, 401);
  EXPECT_EQ(invoke(b, "get_session_info")->status, 200);
  EXPECT_EQ(state().sessions.size(), 1u);
}

}  // namespace
}  // namespace orv::test
