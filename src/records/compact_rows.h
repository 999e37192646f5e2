#pragma once
// A long listing held compactly while it is collected and sorted, and
// written straight from what it holds. Every text of every row sits in one
// block of bytes, and each row is a slot per field of its record (an
// integer, a flag, the place of a text in the block, or the place of a run of
// a nested list), so that a row costs no allocation of its own. The fields
// are the record's ORV_RECORD list, and each one's kind follows its C++
// type:
//
//   std::string, std::optional<std::string>        a text of the block
//   std::int64_t, std::int32_t, and optional ones  an integer
//   bool, std::optional<bool>                      a flag
//   std::vector<E>, std::optional<std::vector<E>>  a run of entries of E
//
// A listing fills it row by row, sorts it if it needs to, and answers it as
// a rec::WrittenList whose `write` calls the store's (after the database
// lock is let go: the store holds everything it writes):
//
//   rec::CompactRows<Line> rows;
//   rec::CompactRows<Line>::Row r;
//   r.set<&Line::title>(rows.keep(title));
//   r.set<&Line::amount>(amount);
//   r.set<&Line::note>(rows.keep(note));  // an optional<string_view>; none stays null
//   rows.add(r);
//   rows.sort_by_text<&Line::date>(rec::TextOrder::descending);
//   rows.write(out, order);  // the text of std::vector<Line> in either key order
//
// Optional fields a row does not set are null, the others hold their type's
// default. The entries of a nested list are kept as they are and written by
// write_value. The text is that of the records record(i) gives, byte for
// byte; tests/records/compact_rows_test.cpp holds the two together.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"
#include "records/fields.h"
#include "records/json.h"
#include "records/packed_list.h"
#include "records/reply_stream.h"
#include "records/valid_text.h"
#include "records/write.h"

namespace orv::rec {

// A text of the block: where its bytes start and how many there are, and
// whether they are known to be well-formed UTF-8 (kept from a ValidText):
// such a text goes into a packed list's cells without a check of its own.
struct TextSpan {
  std::uint32_t at = 0, size = 0;
  bool valid = false;
};
// A run of entries of a nested list.
struct ListRun {
  std::uint32_t first = 0, count = 0;
};

enum class TextOrder { ascending, descending };

namespace compact {

enum class Kind : unsigned char { text, integer, flag, list };

template <class M>
struct FieldKind {
  static constexpr bool optional = is_optional<M>::value;
  using Value = typename std::conditional_t<optional, M, std::optional<M>>::value_type;
  static constexpr bool integer = std::is_same_v<Value, std::int64_t> || std::is_same_v<Value, std::int32_t>;
  static constexpr bool known = std::is_same_v<Value, std::string> || integer || std::is_same_v<Value, bool> ||
                                detail::is_std_vector<Value>::value;
  static_assert(known, "a field the compact store cannot hold: text, integer, flag or list, optional or not");
  static constexpr Kind kind = std::is_same_v<Value, std::string> ? Kind::text
                               : std::is_same_v<Value, bool>      ? Kind::flag
                               : integer                          ? Kind::integer
                                                                  : Kind::list;
};

template <class R, std::size_t... I>
constexpr auto kinds_of(std::index_sequence<I...>) {
  return std::array<Kind, sizeof...(I)>{FieldKind<field_type<R, I>>::kind...};
}
template <class R>
inline constexpr auto kKinds = kinds_of<R>(std::make_index_sequence<field_count<R>>());

// The fields that are never null.
template <class R, class Mask, std::size_t... I>
constexpr Mask always_present(std::index_sequence<I...>) {
  return ((FieldKind<field_type<R, I>>::optional ? Mask{0} : Mask{1} << I) | ... | Mask{0});
}
template <class R, class Mask>
inline constexpr Mask kAlwaysPresent = always_present<R, Mask>(std::make_index_sequence<field_count<R>>());

// About as many bytes as write_value writes for `v`, a text counted without
// its escapes (a number at its longest), to size a reply ahead.
template <class T>
std::size_t text_room(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return 5;
  } else if constexpr (std::is_integral_v<T>) {
    return 20;
  } else if constexpr (std::is_floating_point_v<T>) {
    return kDoubleRoom;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return v.size() + 2;
  } else if constexpr (is_optional<T>::value) {
    return v ? text_room(*v) : 4;
  } else if constexpr (detail::is_std_vector<T>::value) {
    std::size_t n = 2 + v.size();
    for (const auto& e : v) n += text_room(e);
    return n;
  } else {
    static_assert(is_record<T>::value, "an entry the compact store cannot size");
    std::size_t n = 2;
    std::apply([&](const auto&... f) { ((n += f.key.size() + 4 + text_room(v.*(f.member))), ...); },
               Record<T>::fields());
    return n;
  }
}

// The most bytes the store's texts may take: a text's place is kept in 31
// bits (the top one of its slot marks a text known to be well formed), so a
// list whose texts would reach past it fails with a text of its own instead
// of keeping a place that reads as another.
inline constexpr std::size_t kMaxTextBlock = (std::size_t{1} << 31) - 1;
inline constexpr const char* kListTooLongText =
    "این فهرست بزرگ‌تر از اندازه‌ای است که برنامه نگه می‌دارد؛ بازه کوتاه‌تری را انتخاب کنید.";
// The place the next `adding` bytes of texts go at, after `used`; fails the
// command when they would pass kMaxTextBlock.
inline std::uint32_t text_place(std::size_t used, std::size_t adding) {
  if (adding > kMaxTextBlock || used > kMaxTextBlock - adding) fail(kListTooLongText);
  return static_cast<std::uint32_t>(used);
}

}  // namespace compact

template <class R>
class CompactRows {
 public:
  static constexpr std::size_t kFields = field_count<R>;
  static_assert(kFields <= 64, "a row's fields fit one mask");
  static_assert(unique_keys<R>(), "a record held in slots names each key once");
  using Mask = std::conditional_t<(kFields <= 32), std::uint32_t, std::uint64_t>;

 private:
  template <std::size_t I>
  using KindOf = compact::FieldKind<field_type<R, I>>;
  static constexpr const auto& kKinds = compact::kKinds<R>;
  // The place of the field member M names, which must be one of R's.
  template <auto M>
  static constexpr std::size_t place() {
    static_assert(std::is_same_v<typename detail::member_of<decltype(M)>::record, R>, "a member of this record");
    return field_of<M>;
  }

 public:
  // One row being filled. Fields are named by their member.
  class Row {
   public:
    Row() : present_(compact::kAlwaysPresent<R, Mask>) {}

    // A text field takes a TextSpan of this store, an integer field an
    // integer, a flag a bool, a list a ListRun of this store. A field that
    // may be null also takes an optional of these: none leaves it null.
    template <auto M, class V>
    void set(const V& v) {
      constexpr std::size_t i = place<M>();
      using F = KindOf<i>;
      if constexpr (is_optional<V>::value) {
        static_assert(F::optional, "a field that cannot be null takes a value that is there");
        if (v) set<M>(*v);
      } else {
        if constexpr (F::kind == compact::Kind::text) {
          static_assert(std::is_same_v<V, TextSpan>, "a text field takes a text kept in the store");
          slot_[i] = (std::uint64_t{v.at} << 32) | v.size | (v.valid ? kValidBit : 0);
        } else if constexpr (F::kind == compact::Kind::integer) {
          static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>, "an integer field takes an integer");
          slot_[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        } else if constexpr (F::kind == compact::Kind::flag) {
          static_assert(std::is_same_v<V, bool>, "a flag takes a bool");
          slot_[i] = v ? 1 : 0;
        } else {
          static_assert(std::is_same_v<V, ListRun>, "a list field takes a run added to the store");
          slot_[i] = (std::uint64_t{v.first} << 32) | v.count;
        }
        present_ |= Mask{1} << i;
      }
    }

   private:
    friend class CompactRows;
    bool has(std::size_t f) const { return (present_ >> f) & 1u; }
    // A text's slot: its place in the block above, its size below, and the
    // top bit of its place for a text known to be well formed (the block
    // stays far below 2 GB: a long listing's texts take tens of MB).
    static constexpr std::uint64_t kValidBit = std::uint64_t{1} << 63;
    TextSpan span(std::size_t f) const {
      return {static_cast<std::uint32_t>((slot_[f] & ~kValidBit) >> 32), static_cast<std::uint32_t>(slot_[f]),
              (slot_[f] & kValidBit) != 0};
    }
    std::int64_t num(std::size_t f) const { return static_cast<std::int64_t>(slot_[f]); }

    std::uint64_t slot_[kFields] = {};
    Mask present_;  // a bit per field that holds a value
  };

  CompactRows() : CompactRows(Room::take()) {}
  ~CompactRows() {
    Room room{rows_.release(), std::move(text_), std::move(order_)};
    auto& spare = Room::spare();
    if (!spare && room.bytes() <= Room::kKeep) spare = std::make_unique<Room>(std::move(room));
  }
  CompactRows(const CompactRows&) = delete;
  CompactRows& operator=(const CompactRows&) = delete;

  // Copies `s` into the block. Never pass a view of the block itself: the
  // block may move while it grows.
  TextSpan keep(std::string_view s) {
    TextSpan r{compact::text_place(text_.size(), s.size()), static_cast<std::uint32_t>(s.size())};
    text_.append(s);
    return r;
  }
  // A literal, as any text (keep(rec::ValidText("…")) keeps it as well formed).
  template <std::size_t N>
  TextSpan keep(const char (&s)[N]) {
    return keep(std::string_view(s));
  }
  // A text known to be well formed, kept as one.
  TextSpan keep(ValidText s) {
    TextSpan r = keep(s.view());
    r.valid = true;
    return r;
  }
  // An optional text (of std::string, std::string_view or ValidText): none
  // stays none.
  template <class T>
  std::optional<TextSpan> keep(const std::optional<T>& s) {
    if (!s) return std::nullopt;
    if constexpr (std::is_same_v<T, ValidText>)
      return keep(*s);
    else
      return keep(std::string_view(*s));
  }
  // The parts one after the other as one text (the same rule as keep).
  TextSpan join(std::initializer_list<std::string_view> parts) {
    std::size_t adding = 0;
    for (auto p : parts) adding += p.size();
    TextSpan r{compact::text_place(text_.size(), adding), 0};
    for (auto p : parts) text_.append(p);
    r.size = static_cast<std::uint32_t>(text_.size() - r.at);
    return r;
  }
  // Well-formed parts, joined into a text known to be well formed.
  TextSpan join_valid(std::initializer_list<ValidText> parts) {
    std::size_t adding = 0;
    for (auto p : parts) adding += p.view().size();
    TextSpan r{compact::text_place(text_.size(), adding), 0, true};
    for (auto p : parts) text_.append(p.view());
    r.size = static_cast<std::uint32_t>(text_.size() - r.at);
    return r;
  }
  std::string_view view(TextSpan s) const { return {text_.data() + s.at, s.size}; }

  // The entries of one row's list M, copied in as one run.
  template <auto M>
  ListRun add_list(std::span<const typename KindOf<place<M>()>::Value::value_type> entries) {
    static_assert(KindOf<place<M>()>::kind == compact::Kind::list, "entries go into a list field");
    auto& all = std::get<place<M>()>(lists_);
    ListRun run{static_cast<std::uint32_t>(all.size()), static_cast<std::uint32_t>(entries.size())};
    all.insert(all.end(), entries.begin(), entries.end());
    return run;
  }

  // Appends a row; it comes last until a sort.
  void add(const Row& r) {
    order_.push_back(static_cast<std::uint32_t>(rows_.size()));
    rows_.push(r);
  }

  // Sorts the rows by the text of field M, byte by byte; rows of equal text
  // keep their order. The positions are sorted, not the rows. A listing
  // that reads its rows with a few queries, each in the wanted order already,
  // brings a few stretches that are in order each (found here, not
  // assumed); these are merged pairwise, the earlier stretch winning ties.
  template <auto M>
  void sort_by_text(TextOrder direction) {
    constexpr std::size_t f = place<M>();
    static_assert(KindOf<f>::kind == compact::Kind::text && !KindOf<f>::optional,
                  "rows are sorted by a text that every row holds");
    keys_.resize(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) keys_[i] = rows_[i].span(f);
    if (direction == TextOrder::descending)
      merge_runs([this](std::uint32_t a, std::uint32_t b) { return view(keys_[a]) > view(keys_[b]); });
    else
      merge_runs([this](std::uint32_t a, std::uint32_t b) { return view(keys_[a]) < view(keys_[b]); });
  }

  std::size_t size() const { return order_.size(); }

  // The i-th row in the order of the rows.
  const Row& row(std::size_t i) const { return rows_[order_[i]]; }
  // The record of the i-th row in the order of the rows.
  R record(std::size_t i) const {
    R out;
    fill(out, rows_[order_[i]], std::make_index_sequence<kFields>());
    return out;
  }

  // The record a row filled with this store's texts and lists stands for,
  // whether it was added or not.
  R record_of(const Row& r) const {
    R out;
    fill(out, r, std::make_index_sequence<kFields>());
    return out;
  }
  // The text of field M in a row of this store (a text that every row holds).
  template <auto M>
  std::string_view text(const Row& r) const {
    constexpr std::size_t f = place<M>();
    static_assert(KindOf<f>::kind == compact::Kind::text && !KindOf<f>::optional, "a text that every row holds");
    return view(r.span(f));
  }

  // The JSON array of the rows in their order, as write_value writes the
  // records, in one step of room for the whole text.
  void write(std::string& out, KeyOrder order) const;

  // Writes rows one at a time, each the moment it is ready, for a list that
  // goes into its reply a row at a time (a rec::TextRows): the object of a
  // row filled with this store's texts, added to it or not, is the text
  // write gives that row.
  class RowWriter;

  // The bytes the texts kept so far take, and a cut back to such a size: the
  // texts kept since are let go (their rows must not be written after). A
  // store that holds one row at a time keeps its fixed texts, then each row's
  // texts until that row is written.
  std::size_t texts_size() const { return text_.size(); }
  void drop_texts_from(std::size_t size) { text_.resize(size); }

 private:
  // Rows in blocks that never move: a growing vector would copy every row
  // again at each doubling.
  class RowStore {
   public:
    static constexpr std::size_t kBlock = 1024;
    using Blocks = std::vector<std::unique_ptr<Row[]>>;
    explicit RowStore(Blocks blocks) : blocks_(std::move(blocks)) {}
    void push(const Row& r) {
      if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique_for_overwrite<Row[]>(kBlock));
      blocks_[size_ / kBlock][size_ % kBlock] = r;
      ++size_;
    }
    const Row& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::size_t size() const { return size_; }
    Blocks release() { return std::move(blocks_); }

   private:
    Blocks blocks_;
    std::size_t size_ = 0;
  };

  // The room of the last listing of this record built on this thread, taken
  // up by the next: a listing of ten thousand rows needs megabytes, and fresh
  // memory costs more to touch page by page than the rows cost to fill. Room
  // past kKeep is let go.
  struct Room {
    static constexpr std::size_t kKeep = std::size_t{32} << 20;
    typename RowStore::Blocks blocks;
    std::string text;
    std::vector<std::uint32_t> order;
    std::size_t bytes() const {
      return blocks.size() * RowStore::kBlock * sizeof(Row) + text.capacity() +
             order.capacity() * sizeof(std::uint32_t);
    }
    static std::unique_ptr<Room>& spare() {
      thread_local std::unique_ptr<Room> room;
      return room;
    }
    static Room take() {
      auto& s = spare();
      if (!s) return {};
      Room r = std::move(*s);
      s.reset();
      return r;
    }
  };

  explicit CompactRows(Room room)
      : text_(std::move(room.text)), rows_(std::move(room.blocks)), order_(std::move(room.order)) {
    text_.clear();
    order_.clear();
    text_.reserve(std::size_t{1} << 16);
  }

  template <class Before>
  void merge_runs(Before before) {
    const std::size_t n = order_.size();
    runs_.clear();
    runs_.push_back(0);
    for (std::uint32_t i = 1; i < n; ++i)
      if (before(order_[i], order_[i - 1])) runs_.push_back(i);
    runs_.push_back(static_cast<std::uint32_t>(n));
    merged_.resize(n);
    while (runs_.size() > 2) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k + 1 < runs_.size(); k += 2) {
        const std::uint32_t from = runs_[k], mid = runs_[k + 1];
        const std::uint32_t to = k + 2 < runs_.size() ? runs_[k + 2] : mid;
        std::merge(order_.begin() + from, order_.begin() + mid, order_.begin() + mid, order_.begin() + to,
                   merged_.begin() + from, before);
        runs_[kept++] = from;
      }
      runs_[kept++] = static_cast<std::uint32_t>(n);
      runs_.resize(kept);
      order_.swap(merged_);
    }
  }

  // The entries of each list field, all rows' runs one after the other
  // (nothing for the other fields).
  template <std::size_t I>
  using ListOf = std::conditional_t<KindOf<I>::kind == compact::Kind::list, typename KindOf<I>::Value, std::monostate>;
  template <std::size_t... I>
  static std::tuple<ListOf<I>...> lists_of(std::index_sequence<I...>);
  using Lists = decltype(lists_of(std::make_index_sequence<kFields>()));

  template <std::size_t I>
  std::span<const typename ListOf<I>::value_type> entries(std::uint64_t slot) const {
    return std::span(std::get<I>(lists_)).subspan(slot >> 32, slot & 0xffffffffu);
  }

  template <std::size_t... I>
  void fill(R& out, const Row& r, std::index_sequence<I...>) const {
    (fill_field<I>(out, r), ...);
  }
  template <std::size_t I>
  void fill_field(R& out, const Row& r) const {
    using F = KindOf<I>;
    auto& m = out.*(std::get<I>(Record<R>::fields()).member);
    if constexpr (F::optional) {
      if (!r.has(I)) {
        m.reset();
        return;
      }
    }
    typename F::Value v{};
    if constexpr (F::kind == compact::Kind::text) {
      v = std::string(view(r.span(I)));
    } else if constexpr (F::kind == compact::Kind::integer) {
      v = static_cast<typename F::Value>(r.num(I));
    } else if constexpr (F::kind == compact::Kind::flag) {
      v = r.slot_[I] != 0;
    } else {
      auto e = entries<I>(r.slot_[I]);
      v.assign(e.begin(), e.end());
    }
    m = std::move(v);
  }

  // A list field's text and its room ahead, by its place (nothing for the
  // other fields).
  template <std::size_t I>
  void write_list_at(std::string& out, std::uint64_t slot, KeyOrder order) const {
    if constexpr (KindOf<I>::kind == compact::Kind::list) {
      out += '[';
      bool first = true;
      for (const auto& e : entries<I>(slot)) {
        if (!first) out += ',';
        first = false;
        write_value(out, e, order);
      }
      out += ']';
    }
  }
  template <std::size_t I>
  std::size_t list_room_at(std::uint64_t slot) const {
    std::size_t n = 0;
    if constexpr (KindOf<I>::kind == compact::Kind::list) {
      n = 2;
      for (const auto& e : entries<I>(slot)) n += 1 + compact::text_room(e);
    }
    return n;
  }
  template <std::size_t... I>
  void write_list(std::size_t f, std::string& out, std::uint64_t slot, KeyOrder order,
                  std::index_sequence<I...>) const {
    ((f == I ? write_list_at<I>(out, slot, order) : void()), ...);
  }
  template <std::size_t... I>
  std::size_t list_room(std::size_t f, std::uint64_t slot, std::index_sequence<I...>) const {
    return ((f == I ? list_room_at<I>(slot) : 0) + ...);
  }

  struct KeyTexts;
  struct Shape;

  std::string text_;
  RowStore rows_;
  std::vector<std::uint32_t> order_;
  Lists lists_;
  std::vector<TextSpan> keys_;  // the sort field of each row
  std::vector<std::uint32_t> runs_, merged_;
};

// The keys as written in one order: the first with the object's opening
// brace, the others with the comma before them.
template <class R>
struct CompactRows<R>::KeyTexts {
  std::string text[kFields];
  std::string null_text[kFields];  // the same with the null after it, most fields of a long row being null
  std::size_t field[kFields];

  explicit KeyTexts(KeyOrder order) {
    constexpr auto keys = field_keys<R>();
    for (std::size_t i = 0; i < kFields; ++i) field[i] = order == KeyOrder::sorted ? kSortedPlaces<R>[i] : i;
    for (std::size_t i = 0; i < kFields; ++i) {
      text[i] = i == 0 ? "{" : ",";
      write_string(text[i], keys[field[i]]);
      text[i] += ':';
      null_text[i] = text[i] + "null";
    }
  }
  static const KeyTexts& of(KeyOrder order) {
    static const KeyTexts declared(KeyOrder::declared), sorted(KeyOrder::sorted);
    return order == KeyOrder::sorted ? sorted : declared;
  }
};

// The text of a row in one key order depends only on which fields it holds:
// rows of one kind hold the same ones. For each such set the literal parts
// are joined once (a present field's key with the quotation mark that opens a
// text, the keys of the null fields that follow, the mark that closes it), so
// that writing a row appends one literal and one value per present field
// instead of a key per field.
template <class R>
struct CompactRows<R>::Shape {
  Mask present = 0;
  struct Part {
    std::size_t field;
    std::string before;
  };
  std::vector<Part> parts;
  std::string tail;
  std::size_t literal_bytes = 0;
  std::size_t number_bytes = 0;  // each number at its longest

  Shape(Mask mask, const KeyTexts& keys) : present(mask) {
    std::string lit;
    for (std::size_t k = 0; k < kFields; ++k) {
      const std::size_t f = keys.field[k];
      if (!((mask >> f) & 1u)) {
        lit += keys.null_text[k];
        continue;
      }
      lit += keys.text[k];
      const bool text = kKinds[f] == compact::Kind::text;
      if (text) lit += '"';
      parts.push_back({f, std::move(lit)});
      lit = text ? "\"" : "";
    }
    lit += '}';
    tail = std::move(lit);
    literal_bytes = tail.size();
    for (const auto& p : parts) literal_bytes += p.before.size();
    for (const auto& p : parts) {
      if (kKinds[p.field] == compact::Kind::integer) number_bytes += 20;
      if (kKinds[p.field] == compact::Kind::flag) number_bytes += 5;
    }
  }
};

template <class R>
class CompactRows<R>::RowWriter {
 public:
  RowWriter(const CompactRows& store, KeyOrder order) : store_(store), keys_(KeyTexts::of(order)), order_(order) {}

  // The literal parts of rows holding these fields.
  const Shape& shape_of(Mask mask) {
    for (const auto& s : shapes_)
      if (s.present == mask) return s;
    return shapes_.emplace_back(mask, keys_);
  }

  // Appends the object of `r`, after a comma when `comma`. The row is
  // written through a pointer into room made for it (its literals, texts and
  // numbers at their longest), and the text is then cut to what was
  // written. A text that needs escapes and the lists are written the general
  // way aside first and copied in.
  void write(std::string& out, const Row& r, bool comma) {
    using compact::Kind;
    const Shape& shape = shape_of(r.present_);
    aside_.clear();
    Mask set_aside = 0;
    std::size_t room = shape.literal_bytes + 1;
    for (const auto& part : shape.parts) {
      const std::size_t f = part.field;
      switch (kKinds[f]) {
        case Kind::text: {
          const TextSpan span = r.span(f);
          const std::string_view v = store_.view(span);
          if (span.valid ? escape_free(v) : verbatim_end(v) == v.size()) {  // needs no escape
            room += v.size();
            continue;
          }
          const std::size_t at = aside_.size();
          write_string(aside_, v);
          pieces_[f] = {static_cast<std::uint32_t>(at + 1), static_cast<std::uint32_t>(aside_.size() - at - 2)};
          break;
        }
        case Kind::list: {
          const std::size_t at = aside_.size();
          store_.write_list(f, aside_, r.slot_[f], order_, std::make_index_sequence<kFields>());
          pieces_[f] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(aside_.size() - at)};
          break;
        }
        case Kind::integer:
          room += 20;
          continue;
        case Kind::flag:
          room += 5;
          continue;
      }
      set_aside |= Mask{1} << f;
      room += pieces_[f].size;
    }
    const std::size_t start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    auto put = [&p](const char* d, std::size_t n) {
      std::memcpy(p, d, n);
      p += n;
    };
    if (comma) *p++ = ',';
    for (const auto& part : shape.parts) {
      put(part.before.data(), part.before.size());
      const std::size_t f = part.field;
      if ((set_aside >> f) & 1u) {
        put(aside_.data() + pieces_[f].at, pieces_[f].size);
        continue;
      }
      switch (kKinds[f]) {
        case Kind::text: {
          const std::string_view v = store_.view(r.span(f));
          put(v.data(), v.size());
          break;
        }
        case Kind::integer:
          p = std::to_chars(p, p + 20, r.num(f)).ptr;
          break;
        case Kind::flag:
          if (r.slot_[f])
            put("true", 4);
          else
            put("false", 5);
          break;
        case Kind::list:
          break;
      }
    }
    put(shape.tail.data(), shape.tail.size());
    out.resize(static_cast<std::size_t>(p - out.data()));
  }

  // The cells of `r` in a packed list (records/packed_list.h), as the text
  // write gives it would read.
  void pack(PackedCells& cells, const Row& r) {
    using compact::Kind;
    for (std::size_t k = 0; k < kFields; ++k) {
      const std::size_t f = keys_.field[k];
      if (!r.has(f)) {
        cells.null();
        continue;
      }
      switch (kKinds[f]) {
        case Kind::text: {
          const TextSpan span = r.span(f);
          const std::string_view v = store_.view(span);
          if (span.valid) {
            cells.text(v);
          } else if (!cells.checked_text(v)) {
            aside_.clear();
            write_string(aside_, v);
            cells.value(aside_);
          }
          break;
        }
        case Kind::integer:
          cells.integer(r.num(f));
          break;
        case Kind::flag:
          cells.boolean(r.slot_[f] != 0);
          break;
        case Kind::list:
          aside_.clear();
          store_.write_list(f, aside_, r.slot_[f], order_, std::make_index_sequence<kFields>());
          cells.value(aside_);
          break;
      }
    }
  }

 private:
  struct Piece {
    std::uint32_t at, size;
  };
  const CompactRows& store_;
  const KeyTexts& keys_;
  KeyOrder order_;
  std::vector<Shape> shapes_;
  std::string aside_;
  Piece pieces_[kFields];
};

template <class R>
void CompactRows<R>::write(std::string& out, KeyOrder order) const {
  using compact::Kind;
  RowWriter writer(*this, order);
  // Room for the whole reply at once: the literals, each text (escapes
  // aside), each number at its longest, each list about as it will be.
  std::size_t bytes = 2 + rows_.size();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    const Shape& shape = writer.shape_of(r.present_);
    bytes += shape.literal_bytes + shape.number_bytes;
    for (const auto& part : shape.parts) {
      const std::size_t f = part.field;
      if (kKinds[f] == Kind::text)
        bytes += r.slot_[f] & 0xffffffffu;
      else if (kKinds[f] == Kind::list)
        bytes += list_room(f, r.slot_[f], std::make_index_sequence<kFields>());
    }
  }
  out += '[';
  // A streamed list hands its text on in pieces, and needs room for one.
  const bool streams = stream_claim(out);
  reserve_reply(out, streams ? std::min(bytes, 2 * kStreamPiece) : bytes);
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (streams && i) stream_rows(out);
    writer.write(out, rows_[order_[i]], i != 0);
  }
  out += ']';
}

}  // namespace orv::rec
