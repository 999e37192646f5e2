#pragma once
// A listing written straight from its rows as the reply is written
// (rec::TextRows): no record is filled, and no text is copied out of the
// statement before it goes into the reply. The SELECT gives exactly the
// record's fields, in the order its ORV_RECORD declares them and under their
// keys, so that column i is field i; the reader checks that once, when it is
// made for the prepared statement, and then reads each column by its place.
//
// A field that no column can fill (a list, say, such as a contact's tags),
// or one the listing works out apart from its statement, takes no column:
// the columns are the other fields in order, and the listing's side writer
// writes that field's value from the row, after its key (see
// record_text_rows).
//
// The values are read as Reads::strict reads them (db/record_row.h): a value
// of another kind, or stored text that is not UTF-8, fails the listing with
// the text that read gives, and the text written is the text of the record
// that read would have filled.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "db/connection.h"
#include "db/typed_read.h"
#include "records/fields.h"
#include "records/json.h"
#include "records/packed_list.h"
#include "records/text_rows.h"
#include "records/write.h"

namespace orv::db {

// A row's text is gathered here and goes into the reply in one append when
// the row ends (or when it runs out of room), instead of one append per key
// and value. Writers ask for room first; kSlack more bytes past it may be
// written over, for copies of whole words.
class RowText {
 public:
  static constexpr std::size_t kRoom = 16384, kSlack = 64;
  explicit RowText(std::string& out) : out_(out) {}
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;

  // At least `n` bytes (n <= kRoom) from the returned place on.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(buf_ + kRoom - at_) < n) flush();
    return at_;
  }
  void advance(char* to) { at_ = to; }
  // The reply itself, for writers that append to it.
  std::string& out() {
    flush();
    return out_;
  }
  void flush() {
    out_.append(buf_, static_cast<std::size_t>(at_ - buf_));
    at_ = buf_;
  }

 private:
  std::string& out_;
  char buf_[kRoom + kSlack];
  char* at_ = buf_;
};

namespace detail {

// Copies `s` to `to` as a JSON string when it is well-formed UTF-8 that
// needs no escape, and answers the end of what it wrote; answers nullptr when
// it needs the general writer. `to` has room for s.size() + 2 bytes.
char* copy_plain_string(char* to, std::string_view s);

template <std::size_t N>
struct KeyText {
  std::array<char, N> text{};
  std::size_t size = 0;
};

// Whether a column fills a field of this type: a number, flag or text, or
// one that may be absent.
template <class M>
constexpr bool column_kind() {
  using V = typename std::conditional_t<rec::is_optional<M>::value, M, std::optional<M>>::value_type;
  return std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, bool> ||
         std::is_same_v<V, double> || std::is_same_v<V, std::string>;
}

// A side writer may also take fields a column could fill. It names those
// with no column of their own (a figure worked out apart from the
// statement, say) with a static `constexpr bool writes(std::size_t field)`,
// and those it writes from their own column (a stored word given in its
// canonical form, say) with `constexpr bool takes(std::size_t field)`.
template <class Side>
concept NamesItsFields = requires {
  Side::writes(std::size_t{});
};
template <class Side>
concept TakesColumns = requires {
  Side::takes(std::size_t{});
};

template <class Side>
constexpr bool side_takes(std::size_t i) {
  if constexpr (TakesColumns<Side>)
    return Side::takes(i);
  else
    return false;
}

template <class R, class Side, std::size_t I>
constexpr bool side_field() {
  if constexpr (NamesItsFields<Side>)
    if (Side::writes(I)) return true;
  return side_takes<Side>(I) || !column_kind<rec::field_type<R, I>>();
}
template <class R, class Side, std::size_t I>
constexpr bool has_column() {
  return side_takes<Side>(I) || !side_field<R, Side, I>();
}

// The column of each field, or -1 for a field the side writer writes
// without one.
template <class R, class Side, std::size_t... I>
constexpr auto column_places(std::index_sequence<I...>) {
  std::array<int, sizeof...(I)> at{};
  int next = 0;
  ((at[I] = has_column<R, Side, I>() ? next++ : -1), ...);
  return at;
}
template <class R, class Side>
inline constexpr auto kColumnOf = column_places<R, Side>(std::make_index_sequence<rec::field_count<R>>());

template <class R, class Side>
constexpr std::size_t column_count() {
  std::size_t n = 0;
  for (int c : kColumnOf<R, Side>) n += c >= 0;
  return n;
}

// `,"name":` for every field (the first field's without its comma), in slots
// of one size, so that a key is copied with one fixed-size copy.
template <class R>
constexpr auto key_slot() {
  constexpr auto names = rec::field_keys<R>();
  std::size_t longest = 0;
  for (auto n : names) longest = std::max(longest, n.size());
  return (longest + 4 + 15) / 16 * 16;
}
template <class R>
constexpr auto key_texts(bool first) {
  constexpr auto names = rec::field_keys<R>();
  std::array<KeyText<key_slot<R>()>, names.size()> out{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto& k = out[i];
    if (!first) k.text[k.size++] = ',';
    k.text[k.size++] = '"';
    for (char c : names[i]) k.text[k.size++] = c;
    k.text[k.size++] = '"';
    k.text[k.size++] = ':';
  }
  return out;
}
template <class R>
inline constexpr auto kFirstKeys = key_texts<R>(true);
template <class R>
inline constexpr auto kAfterKeys = key_texts<R>(false);

template <class R, std::size_t I, bool kFirst>
char* put_key(char* to) {
  constexpr auto& k = kFirst ? kFirstKeys<R>[I] : kAfterKeys<R>[I];
  std::memcpy(to, k.text.data(), k.text.size());
  return to + k.size;
}

// One field: its key, then the value of its column, read as the strict read
// reads it (a refusal throws that read's failure). The column is looked up
// once, as its sqlite3_value, and read through that: each sqlite3_column_*
// call would look it up again and check the statement's state after it, and
// a listing makes tens of those calls a row. (The value is the statement's
// own, read on the one thread that steps it.)
template <class R, class Side, std::size_t I, bool kFirst, class M>
void write_field(RowText& row, const Stmt& s) {
  constexpr std::size_t kKey = key_slot<R>();
  constexpr int col = kColumnOf<R, Side>[I];
  sqlite3_value* value = sqlite3_column_value(s.raw(), col);
  const int type = sqlite3_value_type(value);
  using V = typename std::conditional_t<rec::is_optional<M>::value, M, std::optional<M>>::value_type;
  if constexpr (rec::is_optional<M>::value) {
    if (type == SQLITE_NULL) {
      char* to = put_key<R, I, kFirst>(row.room(kKey + 8));
      std::memcpy(to, "null", 4);
      row.advance(to + 4);
      return;
    }
  }
  if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, bool>) {
    if (type != SQLITE_INTEGER) typed::i64(s, col);  // refuses it
    const std::int64_t v = sqlite3_value_int64(value);
    char* to = put_key<R, I, kFirst>(row.room(kKey + 24));
    if constexpr (std::is_same_v<V, std::int64_t>) {
      row.advance(std::to_chars(to, to + 24, v).ptr);
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      if (v < INT32_MIN || v > INT32_MAX) typed::i32(s, col);  // refuses what does not fit
      row.advance(std::to_chars(to, to + 24, static_cast<std::int32_t>(v)).ptr);
    } else {
      std::memcpy(to, v != 0 ? "true" : "false", v != 0 ? 4 : 5);
      row.advance(to + (v != 0 ? 4 : 5));
    }
  } else if constexpr (std::is_same_v<V, double>) {
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) typed::f64(s, col);  // refuses it
    char* to = put_key<R, I, kFirst>(row.room(kKey + rec::kDoubleRoom));
    row.advance(rec::write_double(to, sqlite3_value_double(value)));
  } else {
    static_assert(std::is_same_v<V, std::string>, "a field no column can fill");
    const auto* p = type == SQLITE_TEXT ? reinterpret_cast<const char*>(sqlite3_value_text(value)) : nullptr;
    if (p) {
      const std::string_view v(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
      if (v.size() <= RowText::kRoom / 2) {
        char* to = put_key<R, I, kFirst>(row.room(kKey + v.size() + 2));
        if (char* end = copy_plain_string(to, v)) {
          row.advance(end);
          return;
        }
        row.advance(to);
      } else {
        row.advance(put_key<R, I, kFirst>(row.room(kKey)));
      }
      if (rec::write_valid_string(row.out(), v)) return;
    } else {
      row.advance(put_key<R, I, kFirst>(row.room(kKey)));
    }
    // Another kind, or text that is not UTF-8: the strict read refuses it in
    // its own words.
    rec::write_string(row.out(), typed::text(s, col));
  }
}

template <class R, std::size_t I, bool kFirst, class Side>
void write_one(RowText& row, const Stmt& s, const Side& side) {
  if constexpr (!side_field<R, Side, I>()) {
    write_field<R, Side, I, kFirst, rec::field_type<R, I>>(row, s);
  } else {
    static_assert(std::is_invocable_v<const Side&, std::integral_constant<std::size_t, I>, RowText&, const Stmt&>,
                  "a field no column fills needs the listing's side writer");
    row.advance(put_key<R, I, kFirst>(row.room(key_slot<R>())));
    side(std::integral_constant<std::size_t, I>{}, row, s);
  }
}

// The same field as a cell of a packed list (records/packed_list.h): the
// value its text would read as, refused as the text's writer refuses it. A
// text the cells cannot take as it is (not UTF-8) goes as the text that
// writer would write; a side writer's field as the value it writes.
template <class R, class Side, std::size_t I>
void pack_one(rec::PackedCells& cells, const Stmt& s, const Side& side, std::string& scratch) {
  using M = rec::field_type<R, I>;
  if constexpr (side_field<R, Side, I>() && std::is_invocable_v<const Side&, std::integral_constant<std::size_t, I>,
                                                                rec::PackedCells&, const Stmt&>) {
    side(std::integral_constant<std::size_t, I>{}, cells, s);
  } else if constexpr (side_field<R, Side, I>()) {
    scratch.clear();
    {
      RowText row(scratch);
      side(std::integral_constant<std::size_t, I>{}, row, s);
      row.flush();
    }
    cells.value(scratch);
  } else {
    constexpr int col = kColumnOf<R, Side>[I];
    sqlite3_value* value = sqlite3_column_value(s.raw(), col);
    const int type = sqlite3_value_type(value);
    using V = typename std::conditional_t<rec::is_optional<M>::value, M, std::optional<M>>::value_type;
    if constexpr (rec::is_optional<M>::value) {
      if (type == SQLITE_NULL) return cells.null();
    }
    if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, bool>) {
      if (type != SQLITE_INTEGER) typed::i64(s, col);  // refuses it
      const std::int64_t v = sqlite3_value_int64(value);
      if constexpr (std::is_same_v<V, std::int32_t>)
        if (v < INT32_MIN || v > INT32_MAX) typed::i32(s, col);  // refuses what does not fit
      if constexpr (std::is_same_v<V, bool>)
        cells.boolean(v != 0);
      else
        cells.integer(v);
    } else if constexpr (std::is_same_v<V, double>) {
      if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) typed::f64(s, col);  // refuses it
      cells.number(sqlite3_value_double(value));
    } else {
      static_assert(std::is_same_v<V, std::string>, "a field no column can fill");
      if (type == SQLITE_TEXT) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const std::string_view v(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
        if (cells.checked_text(v)) return;
      }
      scratch.clear();
      rec::write_string(scratch, typed::text(s, col));
      cells.value(scratch);
    }
  }
}

}  // namespace detail

// For listings whose every field comes from a column.
struct NoSideWriter {};

// The column of field `field` for a listing with this side writer (for a
// side writer's own reads); -1 for a field it writes without one.
template <class R, class Side>
constexpr int column_of(std::size_t field) {
  return detail::kColumnOf<R, Side>[field];
}

// A text written as a JSON string into the row (for side writers).
inline void put_text(RowText& row, std::string_view v) {
  if (v.size() <= RowText::kRoom / 2) {
    char* to = row.room(v.size() + 2);
    if (char* end = detail::copy_plain_string(to, v)) {
      row.advance(end);
      return;
    }
  }
  rec::write_string(row.out(), v);
}
// The same text as a cell, the one its JSON string reads as.
inline void put_text(rec::PackedCells& cells, std::string_view v) {
  if (cells.checked_text(v)) return;
  std::string text;
  rec::write_string(text, v);
  cells.value(text);
}
// A flag, into the row or as a cell.
inline void put_flag(RowText& row, bool on) {
  char* to = row.room(5);
  std::memcpy(to, on ? "true" : "false", on ? 4 : 5);
  row.advance(to + (on ? 4 : 5));
}
inline void put_flag(rec::PackedCells& cells, bool on) { cells.boolean(on); }

// The place of the field with this key among R's fields (for a side
// writer's `writes`).
template <class R>
constexpr std::size_t field_index(std::string_view key) {
  constexpr auto names = rec::field_keys<R>();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == key) return i;
  return names.size();
}

template <class R, class Side = NoSideWriter>
class RecordTextWriter {
  static_assert(rec::unique_keys<R>(), "a record written from its columns names each key once");

 public:
  // Fails with the query's fault when its columns are not the record's
  // column-filled fields in order.
  explicit RecordTextWriter(const Stmt& s) {
    constexpr auto names = rec::field_keys<R>();
    constexpr std::size_t kColumns = detail::column_count<R, Side>();
    const int n = s.column_count();
    if (n != static_cast<int>(kColumns))
      fail("the query has " + std::to_string(n) + " columns where " + std::string(rec::Record<R>::name) + " has " +
           std::to_string(kColumns) + (kColumns == kFields ? " fields" : " fields filled by columns"));
    for (std::size_t i = 0; i < kFields; ++i) {
      const int col = detail::kColumnOf<R, Side>[i];
      if (col < 0) continue;
      const char* raw = sqlite3_column_name(s.raw(), col);
      std::string_view name = raw ? raw : "";
      if (name != names[i])
        fail("column `" + std::string(name) + "` of the query is not field `" + std::string(names[i]) + "` of " +
             std::string(rec::Record<R>::name));
    }
  }

  // The object of the statement's current row.
  static void write(std::string& out, const Stmt& s, rec::KeyOrder order, const Side& side = {}) {
    RowText row(out);
    *row.room(1) = '{';
    row.advance(row.room(1) + 1);
    if (order == rec::KeyOrder::declared)
      write_fields(row, s, side, std::make_index_sequence<kFields>());
    else
      write_sorted(row, s, side, std::make_index_sequence<kFields>());
    char* to = row.room(1);
    *to = '}';
    row.advance(to + 1);
    row.flush();
  }

  // The cells of the statement's current row, in the key order's order, as
  // its text would read; `scratch` is room for the values written aside.
  static void pack(rec::PackedCells& cells, const Stmt& s, rec::KeyOrder order, const Side& side,
                   std::string& scratch) {
    if (order == rec::KeyOrder::declared)
      pack_fields(cells, s, side, scratch, std::make_index_sequence<kFields>());
    else
      pack_sorted(cells, s, side, scratch, std::make_index_sequence<kFields>());
  }

 private:
  static constexpr std::size_t kFields = rec::field_count<R>;

  template <std::size_t... J>
  static void pack_fields(rec::PackedCells& cells, const Stmt& s, const Side& side, std::string& scratch,
                          std::index_sequence<J...>) {
    (detail::pack_one<R, Side, J>(cells, s, side, scratch), ...);
  }
  template <std::size_t... J>
  static void pack_sorted(rec::PackedCells& cells, const Stmt& s, const Side& side, std::string& scratch,
                          std::index_sequence<J...>) {
    (detail::pack_one<R, Side, rec::kSortedPlaces<R>[J]>(cells, s, side, scratch), ...);
  }
  static_assert(rec::plain_keys<R>(), "keys written as they are need no escape");

  template <std::size_t... J>
  static void write_fields(RowText& row, const Stmt& s, const Side& side, std::index_sequence<J...>) {
    (detail::write_one<R, J, J == 0>(row, s, side), ...);
  }
  template <std::size_t... J>
  static void write_sorted(RowText& row, const Stmt& s, const Side& side, std::index_sequence<J...>) {
    (detail::write_one<R, rec::kSortedPlaces<R>[J], J == 0>(row, s, side), ...);
  }
};

// A listing answered row by row straight into its reply. The statement is
// prepared and bound; `size_hint` is the expected number of rows. `side`
// writes the fields no column fills: called as side(integral_constant<I>,
// row, statement) for field I, after its key is written, it writes the value
// (RowText::room and advance, or append to RowText::out). A side writer that
// is also called as side(integral_constant<I>, cells, statement), with a
// rec::PackedCells, gives a packed list that field's cell itself (put_text
// and put_flag serve both); any other's value is written as text and read
// back into the cell.
template <class R, class Side = NoSideWriter>
rec::TextRows<R> record_text_rows(Stmt&& s, std::size_t size_hint, Side side = {}) {
  rec::TextRows<R> rows;
  rows.size_hint = size_hint;
  auto st = std::make_shared<Stmt>(std::move(s));
  RecordTextWriter<R, Side> checked(*st);
  auto shared = std::make_shared<const Side>(std::move(side));
  rows.write_next = [st, shared](std::string& out, rec::KeyOrder order) {
    if (!st->step()) return false;
    RecordTextWriter<R, Side>::write(out, *st, order, *shared);
    return true;
  };
  rows.pack_next = [st, shared, scratch = std::make_shared<std::string>()](rec::PackedCells& cells,
                                                                           rec::KeyOrder order) {
    if (!st->step()) return false;
    RecordTextWriter<R, Side>::pack(cells, *st, order, *shared, *scratch);
    return true;
  };
  return rows;
}

}  // namespace orv::db
