#pragma once
// Starting the real program for the host's tests: its own process group, its
// own environment (a temporary home, never the real one), its output read
// line by line with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

// The environment of a started program: a home and XDG folders of its own
// under `home`, and the caller's PATH.
inline std::map<std::string, std::string> program_env(const std::filesystem::path& home) {
  const char* path = std::getenv("PATH");
  return {{"PATH", path ? path : "/usr/bin:/bin"},         {"HOME", home.string()},
          {"XDG_DATA_HOME", (home / "data").string()},     {"XDG_CACHE_HOME", (home / "cache").string()},
          {"XDG_CONFIG_HOME", (home / "config").string()}, {"XDG_RUNTIME_DIR", home.string()}};
}

class Process {
 public:
  Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env) {
    int out[2], errp[2];
    if (pipe(out) != 0 || pipe(errp) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errp[1], 2);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    posix_spawn_file_actions_addclose(&fa, errp[0]);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<std::string> envs;
    for (auto& [k, v] : env) envs.push_back(k + "=" + v);
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envs) e.push_back(s.data());
    e.push_back(nullptr);
    if (posix_spawnp(&pid_, a[0], &fa, &attr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(errp[1]);
    out_ = out[0];
    err_ = errp[0];
  }
  ~Process() {
    if (pid_ > 0 && !exit_code_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }

  // The next line of standard output that starts with `prefix`, within `timeout`.
  std::optional<std::string> line_starting(const std::string& prefix, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (auto nl = out_text_.find('\n', scanned_); nl != std::string::npos; nl = out_text_.find('\n', scanned_)) {
        std::string line = out_text_.substr(scanned_, nl - scanned_);
        scanned_ = nl + 1;
        if (line.rfind(prefix, 0) == 0) return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return std::nullopt;
    }
  }

  // Like line_starting, but over every line written so far, in any order: lines
  // printed by different threads may come in either order.
  std::optional<std::string> any_line_starting(const std::string& prefix, std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::size_t from = 0;
      for (auto nl = out_text_.find('\n'); nl != std::string::npos; nl = out_text_.find('\n', from)) {
        std::string line = out_text_.substr(from, nl - from);
        from = nl + 1;
        if (line.rfind(prefix, 0) == 0) return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !pump(static_cast<int>(left.count()))) return std::nullopt;
    }
  }

  // The exit code once the process has ended within `timeout`; none if it still runs.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!exit_code_) {
      int status = 0;
      pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() >= until) return std::nullopt;
      pump(50);
    }
    while (pump(0)) {
    }
    return exit_code_;
  }

  // Ends the whole group the process leads (an X server started for it included).
  void terminate() {
    if (pid_ > 0 && !exit_code_) kill(-pid_, SIGTERM);
  }

  // Kills the group at once, as a power cut would end it: no handler runs.
  void kill_now() {
    if (pid_ <= 0 || exit_code_) return;
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_code_ = 128 + SIGKILL;
  }

  const std::string& out() const { return out_text_; }
  const std::string& err() const { return err_text_; }

 private:
  // Reads what is there within `ms`; false when nothing more can come.
  bool pump(int ms) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int n = poll(fds, 2, ms);
    if (n <= 0) return n == 0 && ms > 0;
    bool any = false;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? out_text_ : err_text_).append(buf, static_cast<std::size_t>(got));
        any = true;
      }
    }
    return any;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string out_text_, err_text_;
  std::size_t scanned_ = 0;
  std::optional<int> exit_code_;
};

}  // namespace orv::test
