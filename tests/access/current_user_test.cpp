// The desktop's user and a remote request's user never see each other.
#include <gtest/gtest.h>

#include <thread>

#include "local_session/current_user.h"

namespace orv::session {
namespace {

// Checks which user the session functions see inside and outside a RequestUserScope. Outside a
// scope they work on the desktop user; inside one they work on the scope's own value, which ends
// with it. The desktop user outlasts a single test, so it is cleared both before and after each
// one.
class AccessCurrentUser : public ::testing::Test {
 protected:
  void SetUp() override { set_desktop_user(std::nullopt); }
  void TearDown() override { set_desktop_user(std::nullopt); }
};

TEST_F(AccessCurrentUser, RequestScopesKeepTheirOwnUser) {
  EXPECT_EQ(current_session_user(), std::nullopt);
  set_current_session_user(3);
  EXPECT_EQ(current_session_user(), 3);

  // The thread only stores what it saw; the values are compared after join, so the reads cannot
  // race with its writes.
  std::optional<std::int64_t> inside, after_logout, login_scope_start, after_login;
  std::thread server([&] {
    {
      RequestUserScope request(7);
      inside = current_session_user();
      set_current_session_user(std::nullopt);  // a remote logout
      after_logout = current_session_user();
    }
    {
      // A scope opened without a user reports none and does not fall back to the desktop's 3.
      RequestUserScope login(std::nullopt);
      login_scope_start = current_session_user();
      set_current_session_user(5);  // a remote sign-in
      after_login = current_session_user();
    }
  });
  // Meanwhile the desktop keeps its own user.
  EXPECT_EQ(current_session_user(), 3);
  server.join();

  EXPECT_EQ(inside, 7);
  EXPECT_EQ(after_logout, std::nullopt);
  EXPECT_EQ(login_scope_start, std::nullopt);
  EXPECT_EQ(after_login, 5);
  EXPECT_EQ(current_session_user(), 3);
  EXPECT_EQ(desktop_user(), 3);
}

TEST_F(AccessCurrentUser, ScopesNestAndRestoreOnTheSameThread) {
  set_desktop_user(1);
  {
    RequestUserScope outer(7);
    EXPECT_TRUE(in_request_scope());
    {
      // The empty inner scope hides the outer 7 until it closes; closing the outer one brings back
      // 1.
      RequestUserScope inner(std::nullopt);
      EXPECT_EQ(current_session_user(), std::nullopt);
    }
    EXPECT_EQ(current_session_user(), 7);
  }
  EXPECT_FALSE(in_request_scope());
  EXPECT_EQ(current_session_user(), 1);
}

}  // namespace
}  // namespace orv::session
