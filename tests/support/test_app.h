#pragma once
// A fresh database in a temporary folder with an app around it, for tests
// that call commands the way the page does.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
  std::optional<std::string> file_dialog(const host::DialogRequest& r) override {
    std::lock_guard<std::mutex> l(m_);
    requests.push_back(r);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  bool open_with_system(const std::string& target) override {
    std::lock_guard<std::mutex> l(m_);
    opened.push_back(target);
    return true;
  }
  std::string name() const override { return "OrvandiMax host"; }

  std::deque<std::optional<std::string>> answers;
  std::vector<host::DialogRequest> requests;
  std::vector<std::string> opened;

 private:
  std::mutex m_;
};

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class TestApp {
 public:
  TestApp() {
    auto file = dir.path() / "orvandimax.db";
    auto conn = db::open_database(file);
    if (!conn.ok()) throw std::runtime_error("open_database: " + conn.error());
    state = std::make_unique<db::DbState>(std::move(conn).value(), file.string());
    app.db = state.get();
    app.host = &host;
    app.app_data = dir.path();
    session::set_desktop_user(std::nullopt);
  }
  ~TestApp() { session::set_desktop_user(std::nullopt); }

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
