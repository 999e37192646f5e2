#pragma once
// Strict reads of a result column, for the row mappings whose records must not
// take a value of another kind silently: a NULL where a value is required, a
// real where an integer is stored, a number where text is expected. A refused
// read throws orv::Failure with the text
//   "Invalid column type {Null|Integer|Real|Text|Blob} at index: {i}, name: {column}"
// and stored text that is not valid UTF-8 with
//   "Conversion error from type Text at index: {i}, {utf-8 error}".
// An integer column is also accepted by the real read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "records/valid_text.h"

namespace orv::db::typed {

// The refusal text of a column whose value is not of the kind the read expects,
// for readers that answer it as an error rather than throw it.
std::string column_type_error(const Stmt& s, int col);
// The name a column type code goes by in those texts ("Integer", "Text", …).
const char* kind_name(int type);

std::int64_t i64(const Stmt& s, int col);
// An integer column of the 32-bit range; a wider value is refused with
//   "Integral value out of range at index: {i}, value: {v}".
std::int32_t i32(const Stmt& s, int col);
std::optional<std::int32_t> opt_i32(const Stmt& s, int col);
double f64(const Stmt& s, int col);
std::string text(const Stmt& s, int col);
// The same read into `out`, whose room is reused (a record read row by row).
void text_into(const Stmt& s, int col, std::string& out);
std::optional<std::string> opt_text(const Stmt& s, int col);
// The same read into `out`, reusing the room of the text it already holds.
void opt_text_into(const Stmt& s, int col, std::optional<std::string>& out);
std::optional<std::int64_t> opt_i64(const Stmt& s, int col);
// The same checks as text and opt_text, answering the stored bytes in place:
// the view is good until the statement steps again.
std::string_view text_view(const Stmt& s, int col);
std::optional<std::string_view> opt_text_view(const Stmt& s, int col);
// The same views as texts known to be well formed: the read has checked them.
rec::ValidText valid_text_view(const Stmt& s, int col);
std::optional<rec::ValidText> opt_valid_text_view(const Stmt& s, int col);

}  // namespace orv::db::typed
