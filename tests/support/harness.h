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
  std::string text;    // the reply's JSON text, or the error text
  json value() const;  // the text read back; null for an error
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

// The calls and the reading back of their replies are out of line: every
// test file includes this, and JSON's reader instantiated in each of them
// cost each its compile time.
Reply call(App& app, const std::string& name, json args = json::object());

// A remote reply's JSON text read back as a value (errors pass through).
Result<json> parsed(Result<std::string> r);
// A command run as the network server runs it, its reply read back.
Result<json> remote(App& app, const std::string& name, const json& payload);

// The value of a successful call; a failed call fails the test with its text.
json call_ok(App& app, const std::string& name, json args = json::object());
// The error text of a call that must fail.
std::string call_err(App& app, const std::string& name, json args = json::object());

}  // namespace orv::test
