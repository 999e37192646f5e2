/*
 * Opens a database in a uniquely named folder and returns one object owning both; failing to make
 * either ends the process.
 */
#pragma once
// A fresh database file in a new temporary folder, for benchmarks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "db/open.h"

namespace orv::bench {

// The folder goes away with the object.
struct TempDatabase {
  std::filesystem::path dir;
  std::unique_ptr<db::Connection> conn;
  TempDatabase(std::filesystem::path d, std::unique_ptr<db::Connection> c) : dir(std::move(d)), conn(std::move(c)) {}
  TempDatabase(const TempDatabase&) = delete;
  ~TempDatabase() {
    // Members outlive this body, so the connection is dropped here, before its folder is removed.
    conn.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  db::Connection& operator*() { return *conn; }
};

inline TempDatabase open_temp_database() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so tmpl then holds the real folder's path.
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  auto conn = db::open_database(std::filesystem::path(tmpl) / "bench.db");
  if (!conn.ok()) {
    std::fprintf(stderr, "open: %s\n", conn.error().c_str());
    std::exit(1);
  }
  // Built directly in the caller's object: the deleted copy constructor leaves no move either.
  return TempDatabase(tmpl, std::move(conn).value());
}

}  // namespace orv::bench
