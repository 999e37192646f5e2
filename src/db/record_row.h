#pragma once
// Fills a record from a result row by column name. A listing's SELECT names
// each column as one of the record's field keys (its ORV_RECORD list):
//
//   auto s = db.prepare("SELECT id, name, created_at FROM tags ORDER BY name");
//   return db::read_records<Tag>(s);
//
// or, row by row, `db::RecordReader<Tag> rows(s);` then `rows.read(s)` after
// each `s.step()`.
//
// The names are matched once, when the reader is made for the prepared
// statement, not per row. A column that names no field (or a field no column
// can fill, such as a list) is a fault of the query and fails there with its
// name; fields that no column names keep their defaults. Columns a caller
// reads itself are named as `own` and skipped.
//
// Reads::strict takes each value through db::typed (a value of another kind
// fails the listing with "Invalid column type ..."); Reads::lenient takes it
// the way SQLite converts it (NULL reads as 0 or ""), with the keys listed in
// `strict_keys` still strict.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "db/typed_read.h"
#include "records/json.h"
#include "records/rows.h"

namespace orv::db {

enum class Reads { strict, lenient };

namespace detail {

template <class M>
constexpr bool readable_column =
    std::is_same_v<M, std::int64_t> || std::is_same_v<M, std::int32_t> || std::is_same_v<M, double> ||
    std::is_same_v<M, bool> || std::is_same_v<M, std::string> || std::is_same_v<M, std::optional<std::int64_t>> ||
    std::is_same_v<M, std::optional<std::int32_t>> || std::is_same_v<M, std::optional<double>> ||
    std::is_same_v<M, std::optional<std::string>>;

template <class M, Reads mode>
M read_column(const Stmt& s, int col) {
  if constexpr (rec::is_optional<M>::value) {
    if (s.is_null(col)) return std::nullopt;
    return read_column<typename M::value_type, mode>(s, col);
  } else if constexpr (std::is_same_v<M, std::int64_t>) {
    return mode == Reads::strict ? typed::i64(s, col) : s.i64(col);
  } else if constexpr (std::is_same_v<M, std::int32_t>) {
    // strict: a value beyond the 32-bit range is refused, never cut
    return mode == Reads::strict ? typed::i32(s, col) : s.i32(col);
  } else if constexpr (std::is_same_v<M, double>) {
    return mode == Reads::strict ? typed::f64(s, col) : s.f64(col);
  } else if constexpr (std::is_same_v<M, bool>) {
    return (mode == Reads::strict ? typed::i64(s, col) : s.i64(col)) != 0;
  } else {
    return mode == Reads::strict ? typed::text(s, col) : s.text(col);
  }
}

// Reads into the field itself: a strict text keeps the room the field already
// has, so a record reused for row after row allocates nothing for its texts.
template <class M, Reads mode>
void read_column_into(const Stmt& s, int col, M& out) {
  if constexpr (mode == Reads::strict && std::is_same_v<M, std::string>) {
    typed::text_into(s, col, out);
  } else if constexpr (mode == Reads::strict && std::is_same_v<M, std::optional<std::string>>) {
    if (s.is_null(col)) {
      out.reset();
    } else {
      if (!out) out.emplace();
      typed::text_into(s, col, *out);
    }
  } else {
    out = read_column<M, mode>(s, col);
  }
}

}  // namespace detail

template <class R>
class RecordReader {
 public:
  explicit RecordReader(const Stmt& s, Reads reads = Reads::strict,
                        std::initializer_list<std::string_view> strict_keys = {},
                        std::initializer_list<std::string_view> own = {}) {
    const int n = s.column_count();
    cols_.reserve(static_cast<std::size_t>(n));
    for (int col = 0; col < n; ++col) {
      std::string_view name = s.column_name(col);
      if (listed(own, name)) continue;
      std::size_t field = field_index(name);
      if (field == kFields)
        fail("column `" + std::string(name) + "` of the query is no field of " + std::string(rec::Record<R>::name));
      bool strict = reads == Reads::strict || listed(strict_keys, name);
      Thunk read = strict ? thunks<Reads::strict>()[field] : thunks<Reads::lenient>()[field];
      if (!read)
        fail("field `" + std::string(name) + "` of " + std::string(rec::Record<R>::name) +
             " cannot be read from a column");
      cols_.push_back({col, read});
    }
  }

  void fill(const Stmt& s, R& out) const {
    for (const auto& c : cols_) c.read(s, c.col, out);
  }
  R read(const Stmt& s) const {
    R out{};
    fill(s, out);
    return out;
  }
  // Every row left in `s`.
  std::vector<R> read_rest(Stmt& s) const {
    std::vector<R> out;
    while (s.step()) out.push_back(read(s));
    return out;
  }

 private:
  using Thunk = void (*)(const Stmt&, int, R&);
  static constexpr auto fields() { return rec::Record<R>::fields(); }
  static constexpr std::size_t kFields = std::tuple_size_v<decltype(fields())>;

  template <std::size_t I, Reads mode>
  static void read_field(const Stmt& s, int col, R& out) {
    constexpr auto member = std::get<I>(fields()).member;
    using M = std::decay_t<decltype(out.*member)>;
    detail::read_column_into<M, mode>(s, col, out.*member);
  }
  // One reader per field and rule; none for a field no column can fill.
  template <Reads mode, std::size_t... I>
  static constexpr std::array<Thunk, kFields> make_thunks(std::index_sequence<I...>) {
    return {[] {
      using M = std::decay_t<decltype(std::declval<R&>().*(std::get<I>(fields()).member))>;
      if constexpr (detail::readable_column<M>)
        return &read_field<I, mode>;
      else
        return Thunk{nullptr};
    }()...};
  }
  template <Reads mode>
  static const std::array<Thunk, kFields>& thunks() {
    static constexpr std::array<Thunk, kFields> t = make_thunks<mode>(std::make_index_sequence<kFields>());
    return t;
  }

  static std::size_t field_index(std::string_view name) {
    std::size_t at = kFields, i = 0;
    std::apply([&](const auto&... f) { ((at == kFields && f.key == name ? (void)(at = i) : (void)0, ++i), ...); },
               fields());
    return at;
  }
  static bool listed(std::initializer_list<std::string_view> names, std::string_view name) {
    for (auto n : names)
      if (n == name) return true;
    return false;
  }

  struct Column {
    int col;
    Thunk read;
  };
  std::vector<Column> cols_;
};

// The place of the column the query names `name`, for a column a caller reads
// itself beside a RecordReader (one it names as `own`); a query without such
// a column fails with its name.
inline int column_named(const Stmt& s, std::string_view name) {
  const int n = s.column_count();
  for (int col = 0; col < n; ++col)
    if (s.column_name(col) == name) return col;
  fail("the query has no column `" + std::string(name) + "`");
}

// Every row of a prepared (and bound) statement as a record.
template <class R>
std::vector<R> read_records(Stmt& s, Reads reads = Reads::strict,
                            std::initializer_list<std::string_view> strict_keys = {}) {
  return RecordReader<R>(s, reads, strict_keys).read_rest(s);
}

// A listing answered row by row (rec::Rows): each record is filled from its
// row as the reply is written, while `s` is still open, so the list is never
// held as records. The statement is prepared and bound; `size_hint` is the
// expected number of rows.
template <class R>
rec::Rows<R> record_rows(Stmt&& s, std::size_t size_hint, Reads reads = Reads::strict) {
  rec::Rows<R> rows;
  rows.size_hint = size_hint;
  auto st = std::make_shared<Stmt>(std::move(s));
  auto reader = std::make_shared<RecordReader<R>>(*st, reads);
  rows.next = [st, reader](R& r) {
    if (!st->step()) return false;
    reader->fill(*st, r);
    return true;
  };
  return rows;
}

}  // namespace orv::db
