#pragma once
// A fresh database in a temporary folder with an app around it, for tests
// that call commands the way the page does. The bodies are in test_app.cpp,
// compiled once instead of in each of the many test files that include this.
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_state.h"
#include "db/open.h"
#include "local_session/current_user.h"
#include "support/harness.h"
#include "table/app.h"
#include "table/host_api.h"

namespace orv::test {

// Dialog answers come from a queue the test fills; opened targets are recorded.
class ScriptedHost : public host::Host {
 public:
  std::optional<std::string> file_dialog(const host::DialogRequest& r) override;
  bool open_with_system(const std::string& target) override;
  std::string name() const override;

  std::deque<std::optional<std::string>> answers;
  std::vector<host::DialogRequest> requests;
  std::vector<std::string> opened;

 private:
  std::mutex m_;
};

// A file's bytes as they stand, and a file written whole (its path back).
std::string file_bytes(const std::filesystem::path& p);
std::string write_file(const std::filesystem::path& p, std::string_view bytes);
// An hour of a day in UTC, for the tests that set the clock.
std::time_t utc(int y, unsigned m, unsigned d, int hour);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TestApp {
 public:
  TestApp();
  ~TestApp();

  json ok(const std::string& name, json args = json::object()) { return call_ok(app, name, std::move(args)); }
  std::string fails(const std::string& name, json args = json::object()) {
    return call_err(app, name, std::move(args));
  }
  Reply call(const std::string& name, json args = json::object()) { return test::call(app, name, std::move(args)); }
  db::DbState::Guard db() { return state->lock(); }

  TempDir dir;
  ScriptedHost host;
  std::unique_ptr<db::DbState> state;
  App app;
};

}  // namespace orv::test
