/*
 * Gives each test a temporary folder, a database file in it and an app wired to both, with a
 * scripted host standing in for dialogs. The TestApp constructor opens the database and hands the
 * app plain pointers to the state and host it owns. Members are destroyed in reverse order, so the
 * database goes before its folder is removed.
 */
#include "support/test_app.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace orv::test {

std::optional<std::string> ScriptedHost::file_dialog(const host::DialogRequest& r) {
  std::lock_guard<std::mutex> l(m_);
  requests.push_back(r);
  // With nothing queued the answer is nullopt, the same as a queued nullopt; the request is
  // recorded either way.
  if (answers.empty()) return std::nullopt;
  auto a = answers.front();
  answers.pop_front();
  return a;
}

bool ScriptedHost::open_with_system(const std::string& target) {
  std::lock_guard<std::mutex> l(m_);
  opened.push_back(target);
  return true;
}

std::string ScriptedHost::name() const { return "OrvandiMax host"; }

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

std::time_t utc(int y, unsigned m, unsigned d, int hour) {
  using namespace std::chrono;
  return system_clock::to_time_t(sys_days(year(y) / month(m) / day(d)) + hours(hour));
}

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
  char* p = mkdtemp(tmpl.data());
  if (!p) throw std::runtime_error("mkdtemp failed");
  path_ = p;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TestApp::TestApp() {
  auto file = dir.path() / "orvandimax.db";
  auto conn = db::open_database(file);
  if (!conn.ok()) throw std::runtime_error("open_database: " + conn.error());
  state = std::make_unique<db::DbState>(std::move(conn).value(), file.string());
  app.db = state.get();
  app.host = &host;
  app.app_data = dir.path();
  // The desktop user lives outside this object, so it is cleared here and in the destructor to
  // keep it from reaching the next test.
  session::set_desktop_user(std::nullopt);
}

TestApp::~TestApp() { session::set_desktop_user(std::nullopt); }

}  // namespace orv::test
