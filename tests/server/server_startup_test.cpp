// Start-up when the port is taken: the server gives up with its message and
// the program goes on.
#include <gtest/gtest.h>

#include <thread>

#include "server/server.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

TEST(ServerStartup, APortInUseIsReportedAndLeavesTheProgramRunning) {
  TestApp t;
  server::Server holder(t.app);
  auto port = holder.listen("0.0.0.0", 0);
  ASSERT_TRUE(port.ok()) << port.error();

  server::Server second(t.app);
  auto refused = second.listen("0.0.0.0", port.value());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Failed to bind HTTP server: Address already in use");

  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  server::start_http_server(t.app, port.value());  // returns at once; the thread gives up
  std::string err;
  for (int i = 0; i < 100 && err.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (i % 10 == 9) {
      err = ::testing::internal::GetCapturedStderr();
      if (err.empty()) ::testing::internal::CaptureStderr();
    }
  }
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "Failed to bind HTTP server: Address already in use\n");
  EXPECT_EQ(out.find("[Server] HTTP server listening on"), std::string::npos);

  // The desktop's commands still work.
  sign_in_admin(t);
  EXPECT_TRUE(t.call("get_products").ok);
}

}  // namespace
}  // namespace orv::test
