/*
 * Reads result columns strictly: each read looks at the stored type before it asks SQLite for the
 * value, because the sqlite3_column calls would otherwise convert silently. Text reads go through
 * text_view, which also checks the UTF-8, and the optional reads answer NULL themselves before
 * handing on to the required read. Refusals leave as exceptions. The statement must stand on a
 * row, and the type must be read before the value, since a conversion can change what the type
 * call reports.
 */
#include "db/typed_read.h"

#include <limits>
#include <string_view>

namespace orv::db::typed {

namespace {

[[noreturn]] void refuse(const Stmt& s, int col) { fail(column_type_error(s, col)); }

// Length of the first bad sequence at `i` (0 when the text ends inside a
// sequence that would otherwise be valid), or -1 when the sequence is valid.
int bad_sequence(std::string_view t, std::size_t i, std::size_t& len) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    len = 1;
    return -1;
  }
  std::size_t need;
  // lo and hi narrow only the first byte after the lead: E0 needs A0 or more (no overlong form),
  // ED at most 9F (no surrogate), F0 at least 90, F4 at most 8F (nothing past U+10FFFF).
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    // E2 82 at the very end is a good start cut short, so it counts as incomplete, not invalid.
    if (i + k >= t.size()) return 0;
    unsigned char x = b(i + k);
    // k is also the count of bytes that were good so far: E2 28 gives 1, E2 82 28 gives 2.
    if (k == 1 ? (x < lo || x > hi) : (x < 0x80 || x > 0xBF)) return static_cast<int>(k);
  }
  len = need + 1;
  return -1;
}

// The error of the first invalid place, in the words the page has always seen.
std::optional<std::string> utf8_error(std::string_view t) {
  // ASCII and two-byte letters (nearly all stored text) are passed over
  // here; anything else goes to the full check below from where it starts.
  std::size_t i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80)
      ++i;
    else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (static_cast<unsigned char>(t[i + 1]) & 0xC0) == 0x80)
      i += 2;
    else
      break;
  }
  // Starts where the fast pass stopped, so indexes still count from the start of the text: 'ab'
  // followed by FF gives a sequence of 1 bytes from index 2.
  while (i < t.size()) {
    std::size_t len = 0;
    int bad = bad_sequence(t, i, len);
    if (bad == 0) return "incomplete utf-8 byte sequence from index " + std::to_string(i);
    if (bad > 0) return "invalid utf-8 sequence of " + std::to_string(bad) + " bytes from index " + std::to_string(i);
    i += len;
  }
  return std::nullopt;
}

}  // namespace

const char* kind_name(int type) {
  switch (type) {
    case SQLITE_NULL:
      return "Null";
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    default:
      return "Blob";
  }
}

std::string column_type_error(const Stmt& s, int col) {
  const char* name = sqlite3_column_name(s.raw(), col);
  return std::string("Invalid column type ") + kind_name(sqlite3_column_type(s.raw(), col)) +
         " at index: " + std::to_string(col) + ", name: " + (name ? name : "");
}

std::int64_t i64(const Stmt& s, int col) {
  int type = sqlite3_column_type(s.raw(), col);
  if (type != SQLITE_INTEGER) refuse(s, col);
  return sqlite3_column_int64(s.raw(), col);
}

std::int32_t i32(const Stmt& s, int col) {
  std::int64_t v = i64(s, col);
  // Compared as 64 bits; after the cast a wide value would already be cut.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    fail("Integral value out of range at index: " + std::to_string(col) + ", value: " + std::to_string(v));
  return static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> opt_i32(const Stmt& s, int col) {
  if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) return std::nullopt;
  return i32(s, col);
}

double f64(const Stmt& s, int col) {
  int type = sqlite3_column_type(s.raw(), col);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) refuse(s, col);
  return sqlite3_column_double(s.raw(), col);
}

std::string_view text_view(const Stmt& s, int col) {
  int type = sqlite3_column_type(s.raw(), col);
  if (type != SQLITE_TEXT) refuse(s, col);
  // The text call comes before the byte count, so that the count belongs to the UTF-8 form; taking
  // the length from it keeps zero bytes inside the text.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s.raw(), col));
  std::string_view v =
      p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s.raw(), col))) : std::string_view();
  if (auto e = utf8_error(v)) fail("Conversion error from type Text at index: " + std::to_string(col) + ", " + *e);
  return v;
}

std::optional<std::string_view> opt_text_view(const Stmt& s, int col) {
  if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) return std::nullopt;
  return text_view(s, col);
}

rec::ValidText valid_text_view(const Stmt& s, int col) { return rec::ValidText::built(text_view(s, col)); }

std::optional<rec::ValidText> opt_valid_text_view(const Stmt& s, int col) {
  if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) return std::nullopt;
  return valid_text_view(s, col);
}

void text_into(const Stmt& s, int col, std::string& out) {
  auto v = text_view(s, col);
  // Copies the bytes out, so the result outlives the next step of the statement.
  out.assign(v.data(), v.size());
}

std::string text(const Stmt& s, int col) {
  std::string out;
  text_into(s, col, out);
  return out;
}

std::optional<std::string> opt_text(const Stmt& s, int col) {
  if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) return std::nullopt;
  return text(s, col);
}

void opt_text_into(const Stmt& s, int col, std::optional<std::string>& out) {
  if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) {
    out.reset();
    return;
  }
  // Emplaced only when empty, because a fresh string would lose the room already held.
  if (!out) out.emplace();
  text_into(s, col, *out);
}

std::optional<std::int64_t> opt_i64(const Stmt& s, int col) {
  if (sqlite3_column_type(s.raw(), col) == SQLITE_NULL) return std::nullopt;
  return i64(s, col);
}

}  // namespace orv::db::typed
