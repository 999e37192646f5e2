#pragma once
// Helpers shared by the account command files.
#include <sqlite3.h>

#include <limits>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/trim.h"
#include "db/connection.h"
#include "db/typed_read.h"

namespace orv::auth::detail {

inline int column_type(const db::Stmt& st, int col) { return st.type(col); }
inline bool is_integer(const db::Stmt& st, int col) { return column_type(st, col) == SQLITE_INTEGER; }
inline bool is_text(const db::Stmt& st, int col) { return column_type(st, col) == SQLITE_TEXT; }
inline bool is_text_or_null(const db::Stmt& st, int col) {
  int t = column_type(st, col);
  return t == SQLITE_TEXT || t == SQLITE_NULL;
}
// An integer column that fits 32 bits, as the active flag is read.
inline bool is_i32(const db::Stmt& st, int col) {
  if (!is_integer(st, col)) return false;
  auto v = st.i64(col);
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// The text of a column that could not be read as the kind a query expects.
inline std::string column_error(const db::Stmt& st, int col) { return db::typed::column_type_error(st, col); }

inline constexpr std::string_view admin_full_name = "مدیر سیستم";

}  // namespace orv::auth::detail
