#pragma once
// A command run as the page's call runs it, but under a hold of the bench's
// own, which the table never ends early: its statements then run on the main
// connection, where a trace of them sees them (a listing otherwise reads on a
// second connection of the file).

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_state.h"
#include "records/reply_stream.h"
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

// A reply stream that counts what it is handed and keeps none of it.
struct CountingStream : rec::ReplyStream {
  explicit CountingStream(bool packed) : packed(packed) {}
  void piece(std::string_view text) override { bytes += text.size(); }
  bool packs() const override { return packed; }
  bool packed;
  std::size_t bytes = 0;
};

// A command run as the window runs the page's call of a long list: under a
// hold the listing may end early (its rows then read on the second
// connection), its list handed on in pieces, packed when `packed` says the
// reader takes it so; the pieces go nowhere, so that what is timed is the
// command and its writing alone. Answers the bytes that streamed (the text
// answered is what followed them).
inline Result<std::size_t> streamed_call(App& app, const std::string& name, const json& args, bool packed) {
  Invoke inv;
  inv.name = name;
  inv.args = args;
  const Command* c = find_command(name);
  CountingStream stream(packed);
  std::optional<db::DbState::Guard> g;
  if (c->takes_db) g.emplace(app.db->lock()).may_end_early();
  Result<std::string> r = [&] {
    rec::StreamScope streaming(&stream);
    return c->run_local(app, inv, g ? &*g : nullptr);
  }();
  if (!r.ok()) return err(r.error());
  return stream.bytes + r.value().size();
}

// The read statements `run` has SQLite run on the main connection, their
// bound values written in: the floor of a listing built from several
// statements.
inline std::vector<std::string> statements_of(db::DbState& state, const std::function<void()>& run) {
  std::vector<std::string> out;
  sqlite3* raw = state.lock()->raw();
  sqlite3_trace_v2(
      raw, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) -> int {
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        if (!sqlite3_stmt_readonly(stmt)) return 0;
        if (char* sql = sqlite3_expanded_sql(stmt)) {
          static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
          sqlite3_free(sql);
        }
        return 0;
      },
      &out);
  run();
  sqlite3_trace_v2(raw, 0, nullptr, nullptr);
  return out;
}

// Steps a statement to its end with every column of every row read once: the
// least any listing must do with its rows.
template <class Statement>
void step_reading_every_column(Statement& s) {
  while (s.step())
    for (int i = 0; i < s.column_count(); ++i) {
      switch (sqlite3_column_type(s.raw(), i)) {
        case SQLITE_INTEGER:
          (void)sqlite3_column_int64(s.raw(), i);
          break;
        case SQLITE_FLOAT:
          (void)sqlite3_column_double(s.raw(), i);
          break;
        case SQLITE_TEXT:
          (void)sqlite3_column_text(s.raw(), i);
          break;
        default:
          break;
      }
    }
}

}  // namespace orv::bench
