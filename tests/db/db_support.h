#pragma once
// Helpers for the database tests: files written by raw SQL (the shapes older
// versions left behind) and a full picture of a file to compare two openings.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/open.h"

namespace orv::test::dbtest {

// Writes a database file with plain SQLite, outside everything the program does.
inline void write_fixture(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &h), SQLITE_OK);
  char* msg = nullptr;
  int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &msg);
  std::string text = msg ? msg : "";
  sqlite3_free(msg);
  sqlite3_close(h);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

inline std::unique_ptr<db::Connection> open_ok(const std::filesystem::path& file) {
  auto r = db::open_database(file);
  if (!r.ok()) ADD_FAILURE() << "open_database failed: " << r.error();
  return r.ok() ? std::move(r).value() : nullptr;
}

inline std::vector<std::string> column_names(db::Connection& c, const std::string& table) {
  std::vector<std::string> out;
  auto st = c.prepare("SELECT name FROM pragma_table_info(?1)");
  st.bind(1, table);
  while (st.step()) out.push_back(st.text(0));
  return out;
}

inline std::vector<std::string> table_names(db::Connection& c) {
  std::vector<std::string> out;
  auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (st.step()) out.push_back(st.text(0));
  return out;
}

// Rows of a query as text, one string per row, values tagged by kind.
inline std::vector<std::string> rows(db::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  auto st = c.prepare(sql);
  while (st.step()) {
    std::string row;
    for (int i = 0; i < st.column_count(); ++i) {
      if (i) row += " | ";
      switch (sqlite3_column_type(st.raw(), i)) {
        case SQLITE_NULL:
          row += "NULL";
          break;
        case SQLITE_INTEGER:
          row += std::to_string(st.i64(i));
          break;
        case SQLITE_FLOAT:
          row += "r" + std::to_string(st.f64(i));
          break;
        default:
          row += "'" + st.text(i) + "'";
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

inline std::int64_t count(db::Connection& c, const std::string& sql) { return c.one_i64(sql).value_or(-1); }

// Everything a file holds: its version, its schema text and every row.
inline std::map<std::string, std::vector<std::string>> snapshot(db::Connection& c) {
  std::map<std::string, std::vector<std::string>> s;
  s["user_version"] = rows(c, "PRAGMA user_version");
  s["schema"] = rows(c, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  for (const auto& t : table_names(c)) s["rows:" + t] = rows(c, "SELECT * FROM \"" + t + "\" ORDER BY rowid");
  return s;
}

// Compares two snapshots part by part, so a failure names only what differs.
inline void expect_same(const std::map<std::string, std::vector<std::string>>& got,
                        const std::map<std::string, std::vector<std::string>>& want) {
  std::vector<std::string> got_keys, want_keys;
  for (const auto& [k, v] : got) got_keys.push_back(k);
  for (const auto& [k, v] : want) want_keys.push_back(k);
  EXPECT_EQ(got_keys, want_keys);
  for (const auto& [k, v] : want) {
    auto it = got.find(k);
    if (it != got.end()) {
      EXPECT_EQ(it->second, v) << k;
    }
  }
}

}  // namespace orv::test::dbtest
