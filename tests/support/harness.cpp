#include "support/harness.h"

#include <gtest/gtest.h>

namespace orv::test {

json call_ok(App& app, const std::string& name, json args) {
  Reply r = call(app, name, std::move(args));
  EXPECT_TRUE(r.ok) << name << " failed: " << r.text;
  return r.ok ? json::parse(r.text) : json();
}

std::string call_err(App& app, const std::string& name, json args) {
  Reply r = call(app, name, std::move(args));
  EXPECT_FALSE(r.ok) << name << " succeeded: " << r.text;
  return r.ok ? std::string() : r.text;
}

}  // namespace orv::test
