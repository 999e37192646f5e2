#include "table/command.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "access_control/access.h"

namespace orv {

namespace detail {

std::string user_text(std::string text) {
  auto replace = [&](std::string_view raw, std::string_view with, bool whole_rest) {
    auto at = text.find(raw);
    if (at == std::string::npos) return false;
    text.replace(at, whole_rest ? std::string::npos : raw.size(), with);
    return true;
  };
  static constexpr std::string_view kUnique = "UNIQUE constraint failed: ";
  if (auto at = text.find(kUnique); at != std::string::npos) {
    // The columns the constraint names follow to the end of the text.
    const std::string columns = text.substr(at + kUnique.size());
    std::string_view with = texts::value_taken;
    if (columns == "products.code") with = texts::product_code_taken;
    if (columns == "tags.name") with = texts::tag_name_taken;
    if (columns == "users.username") with = texts::username_taken;
    if (columns == "roles.name") with = texts::role_name_taken;
    if (columns == "incomes.income_number") with = texts::income_number_taken;
    if (columns == "expenses.expense_number") with = texts::expense_number_taken;
    if (columns == "income_categories.name" || columns == "expense_categories.name") with = texts::category_name_taken;
    replace(kUnique, with, true);
  }
  replace("FOREIGN KEY constraint failed", texts::reference_broken, false);
  replace(db::kNoRows, texts::not_found, false);
  // SQLite's own texts of these codes (sqlite3_errstr), as any failing
  // statement reports them.
  replace("database or disk is full", texts::disk_full, false);
  replace("disk I/O error", texts::disk_io_error, false);
  replace("out of memory", texts::out_of_memory, false);
  replace("database disk image is malformed", texts::database_damaged, false);
  replace("database is locked", texts::database_busy, false);
  replace("attempt to write a readonly database", texts::database_read_only, false);
  return text;
}

}  // namespace detail

namespace {
CommandTable& table() {
  static CommandTable t;
  return t;
}
std::vector<std::string>& table_problems() {
  static std::vector<std::string> p;
  return p;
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

std::optional<std::string> CommandTable::add(Command c) {
  auto at = std::lower_bound(rows_.begin(), rows_.end(), c.name,
                             [](const std::unique_ptr<Command>& r, const std::string& n) { return r->name < n; });
  if (at != rows_.end() && (*at)->name == c.name) return "two commands are named " + c.name;
  rows_.insert(at, std::make_unique<Command>(std::move(c)));
  return std::nullopt;
}

const Command* CommandTable::find(std::string_view name) const {
  auto at = std::lower_bound(rows_.begin(), rows_.end(), name,
                             [](const std::unique_ptr<Command>& r, std::string_view n) { return r->name < n; });
  return at != rows_.end() && (*at)->name == name ? at->get() : nullptr;
}

std::vector<const Command*> CommandTable::all() const {
  std::vector<const Command*> out;
  out.reserve(rows_.size());
  for (const auto& r : rows_) out.push_back(r.get());
  return out;
}

Registration::Registration(std::initializer_list<Command> cmds) {
  for (const auto& c : cmds)
    if (auto problem = table().add(c)) table_problems().push_back(*problem);
}

const Command* find_command(std::string_view name) { return table().find(name); }

std::vector<const Command*> all_commands() { return table().all(); }

Result<void> check_command_table() {
  if (table_problems().empty()) return ok();
  std::string text = "the command table is not valid:";
  for (const auto& p : table_problems()) text += " " + p + ";";
  return err(text);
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

std::string local_arg_refusal(const Invoke& inv, std::string_view key, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + inv.name + "`: " + detail;
}
std::string bytes_payload_refusal(const Invoke& inv, std::string_view key) {
  return local_arg_refusal(inv, key,
                           "command " + inv.name + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload");
}
std::string missing_arg_refusal(const Invoke& inv, std::string_view key) {
  return local_arg_refusal(inv, key, "command " + inv.name + " missing required key " + std::string(key));
}
const json* find_local_arg(const Invoke& inv, std::string_view key) {
  if (!inv.args.is_object()) return nullptr;
  auto it = inv.args.find(std::string(key));
  return it != inv.args.end() ? &*it : nullptr;
}
}  // namespace detail

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void run_task(std::function<void()> fn) { pool().post(std::move(fn)); }

namespace {
thread_local OnLetGo* open_let_go = nullptr;
}  // namespace

OnLetGo::OnLetGo(std::function<void()> fn) : fn_(std::move(fn)), outer_(open_let_go) { open_let_go = this; }

OnLetGo::~OnLetGo() { open_let_go = outer_; }

void OnLetGo::now() {
  if (!open_let_go || !open_let_go->fn_) return;
  auto fn = std::move(open_let_go->fn_);
  open_let_go->fn_ = nullptr;
  fn();
}

namespace {

// The reply's text is handed on, never copied: a listing may run to tens of
// megabytes.
void answer(Invoke& inv, Result<std::string>&& r) {
  if (r.ok())
    inv.resolve(true, std::move(r).value());
  else
    inv.resolve(false, std::string(r.error()));
}

// The signed-in desktop user's right to `name`, on the held connection.
Result<void> allowed(db::DbState::Guard* held, std::string_view name) {
  if (!held) return err(access::texts::sign_in_first);
  return catch_text([&] { return access::authorize_local_command(held->conn(), name); });
}

// A task's run in its turn: the rights check and the body under one hold.
void run_task_call(App& app, const Command* c, bool listed, db::DbState::Ticket ticket, Invoke& inv) {
  std::optional<db::DbState::Guard> held;
  if (ticket.valid()) held.emplace(app.db->lock(std::move(ticket))).may_end_early();
  Result<std::string> r = std::string();
  if (listed) {
    if (auto ok = allowed(held ? &*held : nullptr, inv.name); !ok) r = err(ok.error());
  }
  if (r.ok() && !c) r = err(not_found_text(inv.name));
  if (r.ok()) {
    if (!c->takes_db) held.reset();  // a body of its own (a dialog, say) holds no lock
    rec::StreamScope streaming(inv.stream.get());
    r = c->run_local(app, inv, held ? &*held : nullptr);
  }
  held.reset();  // the next caller's turn starts before this one is answered
  answer(inv, std::move(r));
}

// Runs one call of the page; `listed` asks for the rights check first. `c` is
// none for a listed name that is no command: its answer is the refusal, or
// "not found" for a user who holds the right.
void run_call(App& app, const Command* c, bool listed, Invoke inv) {
  if (c && c->runs == Runs::inline_) {
    if (listed) {
      // A body under the database lock runs in the same hold as its check.
      std::optional<db::DbState::Guard> g;
      if (app.db) g.emplace(app.db->lock()).may_end_early();
      auto ok = allowed(g ? &*g : nullptr, inv.name);
      if (!ok || !c->takes_db) g.reset();
      if (!ok) return inv.resolve(false, std::string(ok.error()));
      Result<std::string> r = [&] {
        rec::StreamScope streaming(inv.stream.get());
        return c->run_local(app, inv, g ? &*g : nullptr);
      }();
      g.reset();
      return answer(inv, std::move(r));
    }
    Result<std::string> r = [&] {
      rec::StreamScope streaming(inv.stream.get());
      return c->run_local(app, inv, nullptr);
    }();
    return answer(inv, std::move(r));
  }
  // Tasks take their turn for the database now, in call order. The turn and the
  // place in the work queue are taken together, so that the queue never holds a
  // later turn ahead of an earlier one (the workers would wait on each other).
  static std::mutex order;
  std::unique_lock<std::mutex> hold(order);
  db::DbState::Ticket ticket;
  if (app.db && (listed || c->takes_db)) ticket = app.db->reserve();
  if (inv.caller_waits) {
    // No queue is involved: the turn alone keeps the order.
    hold.unlock();
    return run_task_call(app, c, listed, std::move(ticket), inv);
  }
  App* a = &app;
  auto launch = [c](std::function<void()> fn) {
    if (c && c->own_thread)
      std::thread(std::move(fn)).detach();
    else
      run_task(std::move(fn));
  };
  launch([a, c, listed, ticket = std::make_shared<db::DbState::Ticket>(std::move(ticket)),
          inv = std::move(inv)]() mutable { run_task_call(*a, c, listed, std::move(*ticket), inv); });
}

}  // namespace

bool dispatch_invoke(App& app, Invoke inv) {
  const Command* c = find_command(inv.name);
  if (!c) return false;
  run_call(app, c, false, std::move(inv));
  return true;
}

bool invoke_gate(App& app, Invoke inv) {
  const Command* c = find_command(inv.name);
  // Unlisted commands pass at once, with no lock taken and no user read.
  bool listed = access::required_permissions(inv.name).kind != access::Requirement::Kind::none;
  if (!c && !listed) return false;
  run_call(app, c, listed, std::move(inv));
  return true;
}

}  // namespace orv
