// Sessions and attempt limiters on a clock the tests move by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "server/limiter.h"
#include "server/sessions.h"

namespace orv::server {
namespace {

using namespace std::chrono_literals;

// Runs the session store and the attempt limiter through hours of time without sleeping. Tests
// that depend on time own a ManualClock, pass its fn() to the object under test and move now
// forward between calls. Session tests create tokens and watch validation refresh, expire or drop
// them; limiter tests record failures and read back the lock-out left. Many steps stop just short
// of a limit and then land on it, so the order of calls and clock moves is what is being tested.
struct ManualClock {
  MonoTime now = MonoTime{} + 1000h;
  MonoClock fn() {
    // The lambda captures this and reads now at each call, so later moves are seen at once. The
    // clock must therefore outlive the object using it, which is why it is declared first.
    return [this] { return now; };
  }
};

TEST(ServerSessions, TokensAreLowerCaseVersion4Uuids) {
  std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string t = new_session_token();
    EXPECT_TRUE(std::regex_match(t, form)) << t;
    seen.insert(t);
  }
  // The set drops duplicates, so 200 entries mean that no token was repeated.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(ServerSessions, IdleLimitIsTwelveHoursAndSliding) {
  ManualClock clock;
  SessionStore store(clock.fn());
  std::string a = store.create_session(7);

  // One second short of twelve hours (12 × 3600 = 43200 s).
  clock.now += 43199s;
  EXPECT_EQ(store.validate_session(a), 7);  // refreshed here
  // The token is now 86398 s old, so it passes only if the validation above restarted its idle
  // time.
  clock.now += 43199s;
  EXPECT_EQ(store.validate_session(a), 7);
  clock.now += 43199s + 999ms;  // idle time is counted in whole seconds
  EXPECT_EQ(store.validate_session(a), 7);

  // Exactly the limit already counts as expired.
  clock.now += 43200s;
  EXPECT_EQ(store.validate_session(a), std::nullopt);
  EXPECT_EQ(store.size(), 0u);  // the expired token was dropped
}

TEST(ServerSessions, TokensAreIndependentAndExactlyMatched) {
  ManualClock clock;
  SessionStore store(clock.fn());
  std::string a = store.create_session(3);
  std::string b = store.create_session(3);
  EXPECT_NE(a, b);
  std::string upper = a;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Tokens are compared with letter case, unlike the header name that carries them.
  EXPECT_EQ(store.validate_session(upper), std::nullopt);

  store.remove_session(a);
  // Removing a token twice, or one that never existed, must do nothing. Token b stays valid
  // although it belongs to the same user.
  store.remove_session(a);
  store.remove_session("not-a-token");
  EXPECT_EQ(store.validate_session(a), std::nullopt);
  EXPECT_EQ(store.validate_session(b), 3);
}

TEST(ServerSessions, ExpiredTokensArePurgedByTheNextLogin) {
  ManualClock clock;
  SessionStore store(clock.fn());
  store.create_session(1);
  store.create_session(2);
  // Neither old token is validated after this, so only the next create_session can drop them;
  // without that the size would be 3.
  clock.now += 43200s;
  std::string fresh = store.create_session(3);
  EXPECT_EQ(store.size(), 1u);
  EXPECT_EQ(store.validate_session(fresh), 3);
}

TEST(ServerSessions, TokenHeaderReading) {
  struct Case {
    std::string_view what;
    httplib::Headers headers;
    std::optional<std::string> token;
  };
  // One unacceptable byte rejects the whole value; it is not trimmed to "ab".
  const Case cases[] = {
      {"missing", {}, std::nullopt},
      {"empty", {{"X-Session-Token", ""}}, std::nullopt},
      {"any letter case of the name", {{"x-session-token", "abc"}}, "abc"},
      {"non-ASCII byte", {{"X-Session-Token", "ab\xc3\xa9"}}, std::nullopt},
      {"control byte", {{"X-Session-Token", "ab\x01"}}, std::nullopt},
      {"tab and visible ASCII", {{"X-Session-Token", "a\tb ~"}}, "a\tb ~"},
      {"first of two", {{"X-Session-Token", "first"}, {"X-SESSION-TOKEN", "second"}}, "first"},
  };
  for (const auto& c : cases) EXPECT_EQ(session_token_from_headers(c.headers), c.token) << c.what;
}

TEST(ServerLimiter, FifthFailureInTheWindowLocksTheAddress) {
  ManualClock clock;
  LoginAttemptLimiter lim(kLoginLimits, clock.fn());
  for (int i = 0; i < 4; ++i) {
    lim.record_failed_attempt("10.0.0.1");
    clock.now += 10s;
  }
  EXPECT_EQ(lim.lockout_remaining("10.0.0.1"), std::nullopt);
  lim.record_failed_attempt("10.0.0.1");  // 40 s after the first
  // The lock-out runs its full 300 s from the fifth failure, not from the first.
  EXPECT_EQ(lim.lockout_remaining("10.0.0.1"), std::chrono::nanoseconds(300s));
  EXPECT_EQ(lim.lockout_remaining("10.0.0.2"), std::nullopt);

  clock.now += 100s;
  EXPECT_EQ(lim.lockout_remaining("10.0.0.1"), std::chrono::nanoseconds(200s));
  clock.now += 200s - 1ns;
  EXPECT_EQ(lim.lockout_remaining("10.0.0.1"), std::chrono::nanoseconds(1));
  clock.now += 1ns;  // the very instant the lock-out ends
  EXPECT_EQ(lim.lockout_remaining("10.0.0.1"), std::nullopt);
}

TEST(ServerLimiter, WindowIsFixedFromItsFirstFailure) {
  ManualClock clock;
  LoginAttemptLimiter lim(kLoginLimits, clock.fn());
  for (int i = 0; i < 4; ++i) lim.record_failed_attempt("a");
  // Were the window still open, the next failure would be the fifth and lock "a". Instead it
  // counts as the first of a new window, so four more are needed.
  clock.now += 60s;  // exactly one window later: a new window begins
  lim.record_failed_attempt("a");
  EXPECT_EQ(lim.lockout_remaining("a"), std::nullopt);
  for (int i = 0; i < 3; ++i) lim.record_failed_attempt("a");
  EXPECT_EQ(lim.lockout_remaining("a"), std::nullopt);
  lim.record_failed_attempt("a");
  EXPECT_TRUE(lim.lockout_remaining("a").has_value());
}

TEST(ServerLimiter, SuccessClearsTheAddressButNotTheOverallCount) {
  ManualClock clock;
  LoginAttemptLimiter lim(kLoginLimits, clock.fn());
  for (int i = 0; i < 3; ++i) lim.record_failed_attempt("x");
  lim.clear_failed_attempts("x");
  for (int i = 0; i < 4; ++i) lim.record_failed_attempt("x");
  EXPECT_EQ(lim.lockout_remaining("x"), std::nullopt) << "own count must restart after a success";
  // 7 failures so far overall; 13 more make 20 only if the cleared three still count.
  for (std::string_view ip : {"p", "q", "r"})
    for (int i = 0; i < 4; ++i) lim.record_failed_attempt(std::string(ip));
  // 7 + 3 × 4 = 19 failures, one short of the overall limit; p, q and r each stay below their own
  // limit of five.
  EXPECT_EQ(lim.lockout_remaining("never-failed"), std::nullopt);
  lim.record_failed_attempt("s");
  EXPECT_EQ(lim.lockout_remaining("never-failed"), std::chrono::nanoseconds(300s));
}

TEST(ServerLimiter, OverallLimitLocksEveryAddressAndTheLongerTimeWins) {
  ManualClock clock;
  LoginAttemptLimiter lim(kLoginLimits, clock.fn());
  for (int i = 0; i < 5; ++i) lim.record_failed_attempt("own");  // own lock-out: 300 s from now
  // Leaves "own" 270 s of its lock-out and keeps its five failures inside the 60 s overall window.
  clock.now += 30s;
  for (std::string_view ip : {"b", "c", "d"})
    for (int i = 0; i < 4; ++i) lim.record_failed_attempt(std::string(ip));
  EXPECT_EQ(lim.lockout_remaining("fresh"), std::nullopt);  // 17 so far
  // 5 + 12 + 3 = 20, reached 30 s after the first lock-out began.
  for (int i = 0; i < 3; ++i) lim.record_failed_attempt("e");
  EXPECT_EQ(lim.lockout_remaining("fresh"), std::chrono::nanoseconds(300s));
  EXPECT_EQ(lim.lockout_remaining("own"), std::chrono::nanoseconds(300s));  // overall outlasts its own 270 s
}

TEST(ServerLimiter, RecoveryLimitsAreThreeAndTen) {
  ManualClock clock;
  LoginAttemptLimiter lim(kRecoveryLimits, clock.fn());
  lim.record_failed_attempt("a");
  // Still inside the recovery window, so this failure adds to the first and the third one locks.
  clock.now += 899s;
  lim.record_failed_attempt("a");
  EXPECT_EQ(lim.lockout_remaining("a"), std::nullopt);
  lim.record_failed_attempt("a");
  EXPECT_EQ(lim.lockout_remaining("a"), std::chrono::nanoseconds(3600s));

  // A separate limiter starts with no failures, and ten addresses with one each reach only the
  // overall limit.
  LoginAttemptLimiter overall(kRecoveryLimits, clock.fn());
  for (int i = 0; i < 10; ++i) overall.record_failed_attempt("ip" + std::to_string(i));
  EXPECT_EQ(overall.lockout_remaining("other"), std::chrono::nanoseconds(3600s));
}

TEST(ServerLimiter, IdleRecordsArePurgedOnTheNextFailure) {
  ManualClock clock;
  LoginAttemptLimiter lim(kLoginLimits, clock.fn());
  lim.record_failed_attempt("a");
  for (int i = 0; i < 5; ++i) lim.record_failed_attempt("locked");
  // Past the 60 s window of "a", while "locked" still has 239 s to run.
  clock.now += 61s;
  lim.record_failed_attempt("b");
  EXPECT_EQ(lim.tracked_addresses(), 2u);  // "a" is gone, "locked" still runs
}

TEST(ServerLimiter, LockoutMinutesRoundUp) {
  struct Case {
    std::chrono::nanoseconds left;
    std::int64_t minutes;
  };
  // Any started minute counts whole: 61 s gives 2, and 400 ms gives 1 rather than 0.
  const Case cases[] = {{400ms, 1}, {60s, 1}, {61s, 2}, {299s, 5}, {300s, 5}, {3600s, 60}, {59s + 999ms, 1}};
  for (const auto& c : cases) EXPECT_EQ(lockout_minutes(c.left), c.minutes) << c.left.count();
  EXPECT_EQ(lockout_text(299s), "تلاشهای ناموفق زیادی انجام شده است؛ 5 دقیقه بعد دوباره امتحان کنید");
}

}  // namespace
}  // namespace orv::server
