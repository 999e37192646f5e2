/*
 * Sends a test's command through the gate, blocks until its answer arrives, then checks the app's
 * database before handing the reply back. call does this work, while call_ok and call_err add the
 * expected outcome and unpack the text. remote goes straight to the command table's run_remote, so
 * it passes neither the gate nor the checks. One process-wide flag, switched by
 * InvariantsUnchecked, decides whether the checks run.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "core/memory.h"
#include "db/db_state.h"
#include "support/cheque_invariant.h"
#include "support/ledger_invariant.h"
#include "support/manual_payment_invariant.h"
#include "support/stock_invariant.h"

namespace orv::test {

namespace {
bool invariants_checked = true;

// The program bounds its heap before any of its threads starts (main); the
// tests do the same, so that a test measuring memory finds the program's heap
// whichever tests started threads before it.
const bool heap_bounded = [] {
  bound_heap_memory();
  return true;
}();
}  // namespace

json Reply::value() const { return ok ? json::parse(text) : json(); }

Reply call(App& app, const std::string& name, json args) {
  // Shared with the callback, so an answer that comes after the wait has given up still finds a
  // live promise. A second answer would make set_value throw.
  auto p = std::make_shared<std::promise<Reply>>();
  auto f = p->get_future();
  Invoke inv;
  inv.name = name;
  inv.args = std::move(args);
  inv.resolve = [p](bool ok, const std::string& payload) { p->set_value(Reply{ok, payload}); };
  if (!invoke_gate(app, std::move(inv))) return Reply{false, not_found_text(name)};
  if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return Reply{false, "timed out"};
  Reply r = f.get();
  // Runs after an error reply too, so a failed command that left half a change behind is caught.
  check_invariants_after(app, name);
  return r;
}

Result<json> parsed(Result<std::string> r) {
  if (!r.ok()) return err(r.error());
  return json::parse(r.value());
}

Result<json> remote(App& app, const std::string& name, const json& payload) {
  const Command* c = find_command(name);
  if (!c) return err("no command " + name);
  return parsed(c->run_remote(app, payload));
}

// Saving the earlier value lets guards nest: the inner one restores false, the outer one true.
InvariantsUnchecked::InvariantsUnchecked() : was_(invariants_checked) { invariants_checked = false; }
InvariantsUnchecked::~InvariantsUnchecked() { invariants_checked = was_; }

void check_invariants_after(App& app, const std::string& name) {
  if (!invariants_checked || !app.db) return;
  auto g = app.db->lock();
  if (!g.conn().exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'account_ledger_entries'"))
    return;  // a bare test database of the table's own tests
  // EXPECT rather than ASSERT, so one broken invariant does not hide the others.
  EXPECT_TRUE(ledger_consistent(g.conn())) << "after " << name;
  EXPECT_TRUE(stock_consistent(g.conn())) << "after " << name;
  EXPECT_TRUE(manual_payments_traceable(g.conn())) << "after " << name;
  EXPECT_TRUE(cheque_cashing_consistent(g.conn())) << "after " << name;
}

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
