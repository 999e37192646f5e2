#pragma once
// A command run as the page's call runs it, but under a hold of the bench's
// own, which the table never ends early: its statements then run on the main
// connection, where a trace of them sees them (a listing otherwise reads on a
// second connection of the file).

#include <optional>
#include <string>

#include "db/db_state.h"
#include "table/command.h"

namespace orv::bench {

inline Result<std::string> held_call(App& app, const std::string& name, const json& args) {
  Invoke inv;
  inv.name = name;
  inv.args = args;
  const Command* c = find_command(name);
  std::optional<db::DbState::Guard> g;
  if (c->takes_db) g.emplace(app.db->lock());
  return c->run_local(app, inv, g ? &*g : nullptr);
}

}  // namespace orv::bench
