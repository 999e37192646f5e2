#pragma once
// Reading command arguments and input records from JSON, and writing results.
// The refusal texts are part of what the page and remote peers see, so they
// are formed in one place for every record and argument.
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv {

using json = nlohmann::json;           // objects keep keys in byte order
using ojson = nlohmann::ordered_json;  // objects keep keys in the order written

namespace rec {

// How a JSON value is named in a refusal: "integer `5`", "string \"x\"", "map".
std::string found(const json& v);
std::string invalid_type(const json& v, std::string_view expected);
std::string shortest_real(double x);  // 5 -> "5.0", 0.1 -> "0.1"

using Refusal = std::optional<std::string>;  // none = accepted

enum class Presence { required, optional, defaulted };

template <class T, class = void>
struct Decode;  // static Refusal decode(const json&, T&); static std::string expected();

template <class R>
struct Record;  // name, and fields() returning a tuple of field descriptors

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  Presence presence;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// A field whose presence follows its type: optional<T> is optional, the rest required.
template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*m) {
  return {key, m, is_optional<M>::value ? Presence::optional : Presence::required};
}
// A field that may be left out (and may end an array early): none, [], false.
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*m) {
  return {key, m, Presence::defaulted};
}

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(Record<T>::name)>> : std::true_type {};

// ---- scalars ---------------------------------------------------------------

template <>
struct Decode<std::int64_t> {
  static std::string expected() { return "i64"; }
  static Refusal decode(const json& v, std::int64_t& out);
};
template <>
struct Decode<std::int32_t> {
  static std::string expected() { return "i32"; }
  static Refusal decode(const json& v, std::int32_t& out);
};
template <>
struct Decode<std::uint16_t> {
  static std::string expected() { return "u16"; }
  static Refusal decode(const json& v, std::uint16_t& out);
};
template <>
struct Decode<std::uint8_t> {
  static std::string expected() { return "u8"; }
  static Refusal decode(const json& v, std::uint8_t& out);
};
template <>
struct Decode<double> {
  static std::string expected() { return "f64"; }
  static Refusal decode(const json& v, double& out);
};
template <>
struct Decode<bool> {
  static std::string expected() { return "a boolean"; }
  static Refusal decode(const json& v, bool& out);
};
template <>
struct Decode<std::string> {
  static std::string expected() { return "a string"; }
  static Refusal decode(const json& v, std::string& out);
};
template <>
struct Decode<json> {
  static std::string expected() { return "any value"; }
  static Refusal decode(const json& v, json& out) {
    out = v;
    return std::nullopt;
  }
};

template <class T>
struct Decode<std::optional<T>> {
  static std::string expected() { return Decode<T>::expected(); }
  static Refusal decode(const json& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    T inner{};
    if (auto r = Decode<T>::decode(v, inner)) return r;
    out = std::move(inner);
    return std::nullopt;
  }
};

template <class T>
struct Decode<std::vector<T>> {
  static std::string expected() { return "a sequence"; }
  static Refusal decode(const json& v, std::vector<T>& out) {
    if (!v.is_array()) return invalid_type(v, expected());
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
      T item{};
      if (auto r = Decode<T>::decode(e, item)) return r;
      out.push_back(std::move(item));
    }
    return std::nullopt;
  }
};

// ---- records ---------------------------------------------------------------

// Decodes a list of fields from an object (map form) or an array (array form).
// `at(i, value)` decodes field i; `reset(i)` gives field i its default.
struct FieldInfo {
  std::string_view key;
  Presence presence;
};
template <class At, class Reset>
Refusal decode_fields(const json& v, std::string_view name, const FieldInfo* fields, std::size_t n, At&& at,
                      Reset&& reset, bool allow_array = true) {
  if (v.is_object()) {
    std::vector<bool> seen(n, false);
    for (auto it = v.begin(); it != v.end(); ++it) {  // byte order of keys
      const std::string& k = it.key();
      for (std::size_t i = 0; i < n; ++i) {
        if (fields[i].key == k) {
          if (auto r = at(i, it.value())) return r;
          seen[i] = true;
          break;
        }
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (seen[i]) continue;
      if (fields[i].presence == Presence::required) return "missing field `" + std::string(fields[i].key) + "`";
      reset(i);
    }
    return std::nullopt;
  }
  if (v.is_array() && allow_array) {
    std::size_t len = v.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (i >= len) {
        if (fields[i].presence == Presence::defaulted) {
          reset(i);
          continue;
        }
        return "invalid length " + std::to_string(i) + ", expected struct " + std::string(name) + " with " +
               std::to_string(n) + " elements";
      }
      if (auto r = at(i, v[i])) return r;
    }
    if (len > n) return "invalid length " + std::to_string(len) + ", expected fewer elements in array";
    return std::nullopt;
  }
  return invalid_type(v, "struct " + std::string(name));
}

// A record's fields are read through a table per record type: one small
// reader and one resetter per field, and one loop for every record (in
// json.cpp), instead of a loop of its own inlined into each file that reads
// the record.
using FieldDecodeFn = Refusal (*)(const json& v, void* record);
using FieldResetFn = void (*)(void* record);
Refusal decode_field_table(const json& v, std::string_view name, const FieldInfo* fields, std::size_t n,
                           const FieldDecodeFn* decoders, const FieldResetFn* resets, void* record, bool allow_array);

namespace detail {
template <class R, std::size_t I>
Refusal decode_one_field(const json& v, void* record) {
  auto& m = static_cast<R*>(record)->*(std::get<I>(Record<R>::fields()).member);
  return Decode<std::decay_t<decltype(m)>>::decode(v, m);
}
template <class R, std::size_t I>
void reset_one_field(void* record) {
  auto& m = static_cast<R*>(record)->*(std::get<I>(Record<R>::fields()).member);
  m = std::decay_t<decltype(m)>{};
}
template <class R, std::size_t... I>
Refusal decode_record_fields(const json& v, R& out, std::index_sequence<I...>) {
  static constexpr auto fs = Record<R>::fields();
  static constexpr std::array<FieldInfo, sizeof...(I)> info{
      FieldInfo{std::get<I>(fs).key, std::get<I>(fs).presence}...};
  static constexpr std::array<FieldDecodeFn, sizeof...(I)> decoders{&decode_one_field<R, I>...};
  static constexpr std::array<FieldResetFn, sizeof...(I)> resets{&reset_one_field<R, I>...};
  return decode_field_table(v, Record<R>::name, info.data(), info.size(), decoders.data(), resets.data(), &out,
                            Record<R>::array_form);
}
}  // namespace detail

template <class R>
Refusal decode_record(const json& v, R& out) {
  // A record whose reading the field list cannot express (one that takes the
  // keys of another record at its own level) brings a reader of its own.
  if constexpr (requires(const json& j, R& r) { Record<R>::decode(j, r); })
    return Record<R>::decode(v, out);
  else
    return detail::decode_record_fields(
        v, out, std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(Record<R>::fields())>>>());
}

template <class R>
Refusal decode_value(const json& v, R& out) {
  if constexpr (is_record<R>::value)
    return decode_record(v, out);
  else
    return Decode<R>::decode(v, out);
}

// Records reach Decode through decode_value; lists and optionals of records too.
template <class R>
struct RecordDecode {
  static std::string expected() { return "struct " + std::string(Record<R>::name); }
  static Refusal decode(const json& v, R& out) { return decode_record(v, out); }
};

// ---- writing as a tree --------------------------------------------------------
// Command replies are written straight to text (records/write.h); the tree
// form serves values that go on into another JSON value (the session inside
// the sign-in reply) and is the reference the direct writer is held to.

inline void encode(ojson& out, std::int64_t v) { out = v; }
inline void encode(ojson& out, int v) { out = static_cast<std::int64_t>(v); }
inline void encode(ojson& out, bool v) { out = v; }
void encode(ojson& out, double v);
inline void encode(ojson& out, const std::string& v) { out = v; }
inline void encode(ojson& out, const char* v) { out = v; }
void encode(ojson& out, const json& v);
inline void encode(ojson& out, const ojson& v) { out = v; }
template <class T>
void encode(ojson& out, const std::optional<T>& v);
template <class T>
void encode(ojson& out, const std::vector<T>& v);
template <class K, class V>
void encode(ojson& out, const std::map<K, V>& v);
template <class A, class B>
void encode(ojson& out, const std::pair<A, B>& v);
template <class R, class = std::enable_if_t<is_record<R>::value>>
void encode(ojson& out, const R& r);

template <class T>
void encode(ojson& out, const std::optional<T>& v) {
  if (v)
    encode(out, *v);
  else
    out = nullptr;
}
template <class T>
void encode(ojson& out, const std::vector<T>& v) {
  out = ojson::array();
  for (const auto& e : v) {
    ojson x;
    encode(x, e);
    out.push_back(std::move(x));
  }
}
template <class K, class V>
void encode(ojson& out, const std::map<K, V>& v) {
  out = ojson::object();
  for (const auto& [k, e] : v) {
    ojson x;
    encode(x, e);
    if constexpr (std::is_integral_v<K>)
      out[std::to_string(k)] = std::move(x);
    else
      out[k] = std::move(x);
  }
}
template <class A, class B>
void encode(ojson& out, const std::pair<A, B>& v) {
  out = ojson::array();
  ojson a, b;
  encode(a, v.first);
  encode(b, v.second);
  out.push_back(std::move(a));
  out.push_back(std::move(b));
}
template <class R, class>
void encode(ojson& out, const R& r) {
  out = ojson::object();
  std::apply(
      [&](const auto&... f) {
        (
            (void)[&] {
              ojson x;
              encode(x, r.*(f.member));
              out[std::string(f.key)] = std::move(x);
            }(),
            ...);
      },
      Record<R>::fields());
}

template <class T>
ojson to_ojson(const T& v) {
  ojson out;
  encode(out, v);
  return out;
}

// Compact JSON text as the page receives it: UTF-8 kept, keys in written order.
std::string dump(const ojson& v);
// The same value as a remote peer receives it: object keys in byte order.
json to_sorted(const ojson& v);

}  // namespace rec
}  // namespace orv

// Declares the JSON form of a record, at global scope:
//   ORV_RECORD(orv::TagInput, "TagInput", field("name", &orv::TagInput::name))
#define ORV_RECORD(Type, Name, ...)                \
  template <>                                      \
  struct orv::rec::Record<Type> {                  \
    static constexpr std::string_view name = Name; \
    static constexpr bool array_form = true;       \
    static constexpr auto fields() {               \
      using orv::rec::field;                       \
      using orv::rec::defaulted;                   \
      return std::make_tuple(__VA_ARGS__);         \
    }                                              \
  }
// The same for a record that has no array form (only an object is accepted).
#define ORV_RECORD_MAP_ONLY(Type, Name, ...)       \
  template <>                                      \
  struct orv::rec::Record<Type> {                  \
    static constexpr std::string_view name = Name; \
    static constexpr bool array_form = false;      \
    static constexpr auto fields() {               \
      using orv::rec::field;                       \
      using orv::rec::defaulted;                   \
      return std::make_tuple(__VA_ARGS__);         \
    }                                              \
  }

// Records reach the generic readers (lists, optionals) through this bridge.
namespace orv::rec {
template <class R>
struct Decode<R, std::enable_if_t<is_record<R>::value>> : RecordDecode<R> {};
}  // namespace orv::rec
