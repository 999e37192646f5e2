#pragma once
// The TypeScript form of the values commands read and answer, for the page's
// generated command contract. A record is named by its JSON name and its
// interface is collected the first time a command's argument or reply
// reaches it, so the contract holds exactly the records the page can meet.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/json.h"
#include "records/rows.h"

namespace orv::rec {

struct TsTypes {
  // Record name -> the body of its interface ("{ id: number; name: string }").
  std::map<std::string, std::string, std::less<>> records;
};

// Writes a value's TypeScript type; records are added to `types` on the way.
using TsTypeFn = std::string (*)(TsTypes& types);

template <class T>
std::string ts_type(TsTypes& types);

namespace detail {
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V>
struct is_map<std::map<K, V>> : std::true_type {};
template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};

template <class R>
std::string ts_record(TsTypes& types) {
  std::string name(Record<R>::name);
  if (types.records.find(name) == types.records.end()) {
    types.records[name];  // placed first, so that a record reaching itself ends
    std::string body = "{";
    std::apply(
        [&](const auto&... f) {
          ((body +=
            [&] {
              using M = std::decay_t<decltype(std::declval<R>().*(f.member))>;
              // A field that may be left out is optional on input and null on output.
              std::string mark = f.presence == Presence::required ? ": " : "?: ";
              return " " + std::string(f.key) + mark + ts_type<M>(types) + ";";
            }()),
           ...);
        },
        Record<R>::fields());
    types.records[name] = body + " }";
  }
  return name;
}
}  // namespace detail

template <class T>
std::string ts_type(TsTypes& types) {
  if constexpr (std::is_void_v<T>) {
    return "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return "number";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<T, json> || std::is_same_v<T, ojson>) {
    return "unknown";
  } else if constexpr (is_optional<T>::value) {
    return ts_type<typename T::value_type>(types) + " | null";
  } else if constexpr (detail::is_vector<T>::value || is_rows<T>::value || is_written_list<T>::value) {
    return "Array<" + ts_type<typename T::value_type>(types) + ">";
  } else if constexpr (detail::is_map<T>::value) {
    return "Record<string, " + ts_type<typename T::mapped_type>(types) + ">";
  } else if constexpr (detail::is_pair<T>::value) {
    return "[" + ts_type<typename T::first_type>(types) + ", " + ts_type<typename T::second_type>(types) + "]";
  } else {
    static_assert(is_record<T>::value, "a value the contract cannot name");
    return detail::ts_record<T>(types);
  }
}

}  // namespace orv::rec
