// The host layer's own options.
#include <gtest/gtest.h>

#include "host/options.h"

namespace orv::host {
namespace {

TEST(HostOptions, ParsesWhatTheReadmeLists) {
  auto none = parse_options({});
  // ASSERT stops the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->browser);
  EXPECT_EQ(none->port, 1930);
  EXPECT_FALSE(none->test_hooks);

  auto all = parse_options({"--browser", "--port", "8123", "--test-hooks"});
  ASSERT_TRUE(all.ok());
  EXPECT_TRUE(all->browser);
  EXPECT_EQ(all->port, 8123);
  EXPECT_TRUE(all->test_hooks);

  // Zero is a valid port, given here in the joined form; the program tests start with it.
  EXPECT_EQ(parse_options({"--port=0"})->port, 0);
  EXPECT_TRUE(parse_options({"--test-hooks"})->browser);  // the hooks exist only in browser mode

  // 65536 is one past the largest port, and 12x must fail rather than be read as 12.
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--port"}, {"--port", "65536"}, {"--port", "-1"}, {"--port", "12x"}, {"--port="}, {"--verbose"}, {"extra"}})
    EXPECT_FALSE(parse_options(bad).ok()) << bad.back();
}

}  // namespace
}  // namespace orv::host
