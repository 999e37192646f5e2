#pragma once
// Calls commands exactly the way the page does (gate, table, inline or task)
// and waits for the one answer.
#include <chrono>
#include <future>
#include <string>

#include "table/command.h"

namespace orv::test {

struct Reply {
  bool ok = false;
  std::string text;  // the reply's JSON text, or the error text
  json value() const { return ok ? json::parse(text) : json(); }
};

// After every command a test calls, the ledger and stock invariants are
// checked on the app's database, so that any command that breaks one fails
// the test that called it.
void check_invariants_after(App& app, const std::string& name);
// Turns those checks off while it lives, for a test that builds a damaged
// file on purpose.
class InvariantsUnchecked {
 public:
  InvariantsUnchecked();
  ~InvariantsUnchecked();

 private:
  bool was_;
};

inline Reply call(App& app, const std::string& name, json args = json::object()) {
  auto p = std::make_shared<std::promise<Reply>>();
  auto f = p->get_future();
  Invoke inv;
  inv.name = name;
  inv.args = std::move(args);
  inv.resolve = [p](bool ok, const std::string& payload) { p->set_value(Reply{ok, payload}); };
  if (!invoke_gate(app, std::move(inv))) return Reply{false, not_found_text(name)};
  if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return Reply{false, "timed out"};
  Reply r = f.get();
  check_invariants_after(app, name);
  return r;
}

// A remote reply's JSON text read back as a value (errors pass through).
inline Result<json> parsed(Result<std::string> r) {
  if (!r.ok()) return err(r.error());
  return json::parse(r.value());
}
// A command run as the network server runs it, its reply read back.
inline Result<json> remote(App& app, const std::string& name, const json& payload) {
  const Command* c = find_command(name);
  if (!c) return err("no command " + name);
  return parsed(c->run_remote(app, payload));
}

// The value of a successful call; a failed call fails the test with its text.
json call_ok(App& app, const std::string& name, json args = json::object());
// The error text of a call that must fail.
std::string call_err(App& app, const std::string& name, json args = json::object());

}  // namespace orv::test
