#include "main/command.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "access_control/access.h"

namespace orv {

namespace {
std::map<std::string, Command, std::less<>>& table() {
  static std::map<std::string, Command, std::less<>> t;
  return t;
}

// A small pool of workers taking tasks first in, first out. It lives for the
// whole process and is never torn down: tasks are not joined or cancelled.
class TaskPool {
 public:
  explicit TaskPool(unsigned n) {
    for (unsigned i = 0; i < n; ++i) std::thread([this] { work(); }).detach();
  }
  void post(std::function<void()> f) {
    {
      std::lock_guard<std::mutex> l(m_);
      q_.push_back(std::move(f));
    }
    cv_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return !q_.empty(); });
        f = std::move(q_.front());
        q_.pop_front();
      }
      f();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

TaskPool& pool() {
  static TaskPool* p = new TaskPool(4);
  return *p;
}
}  // namespace

Registration::Registration(std::initializer_list<Command> cmds) {
  for (const auto& c : cmds) table().insert_or_assign(c.name, c);
}

const Command* find_command(std::string_view name) {
  auto& t = table();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

std::vector<const Command*> all_commands() {
  std::vector<const Command*> out;
  for (auto& [k, c] : table()) out.push_back(&c);
  return out;
}

std::string snake_case(std::string_view camel) {
  std::string out;
  for (char ch : camel) {
    if (ch >= 'A' && ch <= 'Z') {
      out += '_';
      out += static_cast<char>(ch - 'A' + 'a');
    } else {
      out += ch;
    }
  }
  return out;
}

namespace detail {
std::string invalid_param(std::string_view key, const std::string& detail) {
  return "Invalid param (" + std::string(key) + "): " + detail;
}
std::string invalid_parameters(const std::string& detail) { return "Invalid parameters: " + detail; }
}  // namespace detail

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void run_task(std::function<void()> fn) { pool().post(std::move(fn)); }

bool dispatch_invoke(App& app, Invoke inv) {
  const Command* c = find_command(inv.name);
  if (!c) return false;
  if (c->runs == Runs::inline_) {
    auto r = c->run_local(app, inv, nullptr);
    if (r.ok())
      inv.resolve(true, r.value());
    else
      inv.resolve(false, r.error());
    return true;
  }
  // Tasks take their turn for the database now, in call order. The turn and the
  // place in the work queue are taken together, so that the queue never holds a
  // later turn ahead of an earlier one (the workers would wait on each other).
  static std::mutex order;
  std::lock_guard<std::mutex> hold(order);
  auto ticket = std::make_shared<db::DbState::Ticket>();
  if (c->takes_db && app.db) *ticket = app.db->reserve();
  App* a = &app;
  run_task([a, c, ticket, inv = std::move(inv)]() mutable {
    auto r = c->run_local(*a, inv, ticket.get());
    *ticket = db::DbState::Ticket();  // a ticket left unused by a refused call passes its turn
    if (r.ok())
      inv.resolve(true, r.value());
    else
      inv.resolve(false, r.error());
  });
  return true;
}

bool invoke_gate(App& app, Invoke inv) {
  // Unlisted commands pass at once, with no lock taken and no user read.
  if (access::required_permissions(inv.name).kind != access::Requirement::Kind::none) {
    Result<void> allowed = [&]() -> Result<void> {
      try {
        return access::authorize_local_command(app, inv.name);
      } catch (const std::exception& e) {
        return err(e.what());  // a database failure while checking is the refusal
      }
    }();
    if (!allowed.ok()) {
      inv.resolve(false, allowed.error());
      return true;
    }
  }
  return dispatch_invoke(app, std::move(inv));
}

}  // namespace orv
