#pragma once
// The rows of a few queries as one text, for the check that a refused or
// failed call changed nothing: take a dump before the call and compare it
// with one taken after.
//   auto before = orv::test::dump_queries(*t.db(), {"SELECT * FROM cheques_received ORDER BY id"});
//   ... the refused call ...
//   EXPECT_EQ(orv::test::dump_queries(*t.db(), {...}), before);
// A whole table can be named instead of a query (dump_tables).
#include <initializer_list>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace orv::test {

// Each query's text, then its rows (values separated by "|", NULL as "∅"),
// then "--".
inline std::string dump_queries(db::Connection& c, std::initializer_list<std::string_view> queries) {
  std::string out;
  for (std::string_view sql : queries) {
    out += sql;
    out += "\n";
    auto s = c.prepare(sql);
    while (s.step()) {
      for (int i = 0; i < s.column_count(); ++i) out += (s.is_null(i) ? std::string("∅") : s.text(i)) + "|";
      out += "\n";
    }
    out += "--\n";
  }
  return out;
}

// Every row of each table in the order it was written.
inline std::string dump_tables(db::Connection& c, std::initializer_list<std::string_view> tables) {
  std::string out;
  for (std::string_view table : tables) {
    const std::string sql = "SELECT * FROM " + std::string(table) + " ORDER BY rowid";
    out += dump_queries(c, {sql});
  }
  return out;
}

}  // namespace orv::test
