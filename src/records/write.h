#pragma once
// Writing command results straight to JSON text, without building a JSON
// tree first. Two key orders exist: the page gets a record's fields in the
// order its ORV_RECORD declares them, a remote peer gets them in byte order
// of the keys (the order the server has always written). Each record type's
// two orders and its quoted keys are worked out once, the first time one of
// its values is written.
//
// The text is the same, byte for byte, as dumping the tree that rec::encode
// builds (compact, UTF-8 kept, invalid UTF-8 replaced by U+FFFD, non-finite
// numbers as null); tests/records/write_test.cpp holds the two together.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/json.h"
#include "records/reply_stream.h"
#include "records/rows.h"

namespace orv::rec {

enum class KeyOrder { declared, sorted };

// A JSON string: quotation mark, reverse solidus and control characters
// escaped, other code points written as they are, and each invalid UTF-8
// sequence replaced by U+FFFD.
void write_string(std::string& out, std::string_view s);
// Where the run of `s` from `from` on that a JSON string holds as it is
// ends: printable ASCII other than '"' and '\', and well-formed UTF-8
// sequences. The byte there, if any, is written escaped or starts a sequence
// that is not well formed. Every fast text path of the replies asks this.
std::size_t verbatim_end(std::string_view s, std::size_t from = 0);
// For a text known to be well-formed UTF-8: whether a JSON string holds it
// as it is (verbatim_end would reach its end), with no byte of it to escape.
// Its letters need no look of their own, so any of them passes as fast as
// ASCII does.
bool escape_free(std::string_view well_formed);
// Shortest text that reads back as the same double; NaN and infinities as null.
void write_double(std::string& out, double v);
// The same text at `to`, which has kDoubleRoom bytes of room; answers its end.
inline constexpr std::size_t kDoubleRoom = 32;
char* write_double(char* to, double v);
// Values that already are JSON (objects of `json` come in byte order anyway;
// an `ojson` object keeps its order for the page and is sorted for a peer).
void write_json_value(std::string& out, const json& v);
void write_json_value(std::string& out, const ojson& v, KeyOrder order);
// Makes room for `bytes` more bytes of a long reply in one step.
void reserve_reply(std::string& out, std::size_t bytes);

// The room of a reply already sent, kept by the thread that wrote it for its
// next reply. A long list written into fresh memory pays for every page of
// it (a fault, and the kernel zeroing the page) on top of the writing; the
// server's connection threads give a sent reply's text back and write the
// next one into the same pages. take_reply_room answers an empty text, with
// the room given back if there is one; drop_reply_room frees it (a
// connection thread does when its connection ends, so that an idle worker
// holds no reply).
std::string take_reply_room();
void give_back_reply_room(std::string&& text);
void drop_reply_room();

// The room of a long reply whose next one any of several threads may write
// (the browser-mode bridge and the LAN server write each call's reply on
// whichever worker read it, so none can keep it for its own next reply): kept
// for the next long reply, whichever thread writes it, which takes it over
// when it makes room for itself (reserve_reply) and the kept room holds it.
// One room at most is kept, the larger; release_sent_room hands it over to
// be freed (a server does once it has been idle a while, so that a
// listing's room does not stay resident for good).
void keep_sent_room(std::string&& text);
std::string release_sent_room();
// The same, only once no long reply has been kept for `unused`: an empty
// text while the lists keep coming.
std::string release_sent_room_unused_for(std::chrono::steady_clock::duration unused);
// The calling thread never takes the kept room: a server whose workers free
// a long reply's room once it is sent would take the room from the page for
// nothing.
void leave_sent_room();

template <class T>
void write_value(std::string& out, const T& v, KeyOrder order);

namespace detail {

template <class T>
void write_integer(std::string& out, T v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

template <class R>
class RecordWriter {
 public:
  using FieldFn = void (*)(std::string&, const R&, KeyOrder);
  struct Slot {
    std::string key;    // as written: "\"name\":"
    std::string after;  // the same after an earlier field: ",\"name\":"
    std::string_view raw;
    FieldFn write;
  };

  static const RecordWriter& get() {
    static const RecordWriter w;
    return w;
  }
  const std::vector<Slot>& slots(KeyOrder o) const { return o == KeyOrder::declared ? declared_ : sorted_; }

 private:
  static constexpr auto fields() { return Record<R>::fields(); }
  static constexpr std::size_t kCount = std::tuple_size_v<std::decay_t<decltype(Record<R>::fields())>>;

  template <std::size_t I>
  static void write_field(std::string& out, const R& r, KeyOrder o) {
    static constexpr auto fs = fields();
    write_value(out, r.*(std::get<I>(fs).member), o);
  }

  template <std::size_t... I>
  void add_all(std::index_sequence<I...>) {
    static constexpr auto fs = fields();
    (add(std::get<I>(fs).key, &write_field<I>), ...);
  }
  // A key that comes again keeps its first place and takes the later value,
  // as an object does when the same key is set twice.
  void add(std::string_view key, FieldFn fn) {
    for (auto& s : declared_)
      if (s.raw == key) {
        s.write = fn;
        return;
      }
    std::string quoted;
    write_string(quoted, key);
    quoted += ':';
    std::string after = "," + quoted;
    declared_.push_back(Slot{std::move(quoted), std::move(after), key, fn});
  }

  RecordWriter() {
    add_all(std::make_index_sequence<kCount>{});
    sorted_ = declared_;
    std::sort(sorted_.begin(), sorted_.end(), [](const Slot& a, const Slot& b) { return a.raw < b.raw; });
  }

  std::vector<Slot> declared_, sorted_;
};

template <class T>
struct is_std_map : std::false_type {};
template <class K, class V, class C, class A>
struct is_std_map<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct is_std_vector : std::false_type {};
template <class T, class A>
struct is_std_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_std_pair : std::false_type {};
template <class A, class B>
struct is_std_pair<std::pair<A, B>> : std::true_type {};

}  // namespace detail

template <class T>
void write_value(std::string& out, const T& v, KeyOrder order) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    detail::write_integer(out, v);
  } else if constexpr (std::is_floating_point_v<T>) {
    write_double(out, static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    write_string(out, v);
  } else if constexpr (std::is_same_v<T, json>) {
    write_json_value(out, v);
  } else if constexpr (std::is_same_v<T, ojson>) {
    write_json_value(out, v, order);
  } else if constexpr (is_optional<T>::value) {
    if (v)
      write_value(out, *v, order);
    else
      out += "null";
  } else if constexpr (detail::is_std_vector<T>::value) {
    out += '[';
    const bool streams = stream_claim(out);
    bool first = true;
    for (const auto& e : v) {
      if (!first) {
        if (streams) stream_rows(out);
        out += ',';
      }
      if (first && v.size() > 16) {
        // A long list makes room once, from the size of its first element,
        // instead of growing its text again and again; a streamed one needs
        // room for a piece only.
        std::size_t before = out.size();
        write_value(out, e, order);
        if (streams)
          reserve_reply(out, 2 * kStreamPiece);
        else
          reserve_reply(out, (out.size() - before + 1) * (v.size() - 1) * 3 / 2);
      } else {
        write_value(out, e, order);
      }
      first = false;
    }
    out += ']';
  } else if constexpr (is_rows<T>::value) {
    out += '[';
    const bool streams = stream_claim(out);
    typename std::decay_t<decltype(v)>::value_type r{};
    bool first = true;
    while (v.next(r)) {
      if (!first) {
        if (streams) stream_rows(out);
        out += ',';
        write_value(out, r, order);
      } else {
        std::size_t before = out.size();
        write_value(out, r, order);
        // Half again the first row's share: room that is reserved but never
        // written is never touched, while a list that outgrows its room is
        // copied whole into new memory (for a list of tens of megabytes that
        // copy and its fresh pages cost more than writing the list).
        if (streams)
          reserve_reply(out, 2 * kStreamPiece);
        else if (v.size_hint > 16)
          reserve_reply(out, (out.size() - before + 1) * (v.size_hint - 1) * 3 / 2);
      }
      first = false;
    }
    out += ']';
  } else if constexpr (detail::is_std_pair<T>::value) {
    out += '[';
    write_value(out, v.first, order);
    out += ',';
    write_value(out, v.second, order);
    out += ']';
  } else if constexpr (detail::is_std_map<T>::value) {
    using K = typename T::key_type;
    out += '{';
    bool first = true;
    auto entry = [&](std::string_view key, const typename T::mapped_type& e) {
      if (!first) out += ',';
      first = false;
      write_string(out, key);
      out += ':';
      write_value(out, e, order);
    };
    if constexpr (std::is_integral_v<K>) {
      // Number keys are written as text; a peer gets them in the byte order
      // of that text (10 before 9), the page in the map's own order.
      std::vector<std::pair<std::string, const typename T::mapped_type*>> keyed;
      keyed.reserve(v.size());
      for (const auto& [k, e] : v) keyed.emplace_back(std::to_string(k), &e);
      if (order == KeyOrder::sorted)
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [k, e] : keyed) entry(k, *e);
    } else {
      static_assert(std::is_same_v<K, std::string>, "map keys are text or numbers");
      for (const auto& [k, e] : v) entry(k, e);  // a std::map of text is already in byte order
    }
    out += '}';
  } else if constexpr (is_written_list<T>::value) {
    if (v.write)
      v.write(out, order);
    else
      out += "[]";
  } else {
    static_assert(is_record<T>::value, "a value with no JSON form");
    out += '{';
    bool first = true;
    for (const auto& s : detail::RecordWriter<T>::get().slots(order)) {
      out += first ? s.key : s.after;
      first = false;
      s.write(out, v, order);
    }
    out += '}';
  }
}

// The JSON text of a value in the given key order.
template <class T>
std::string to_json_text(const T& v, KeyOrder order) {
  std::string out;
  write_value(out, v, order);
  return out;
}

}  // namespace orv::rec
