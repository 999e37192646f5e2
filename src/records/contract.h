#pragma once
// The TypeScript form of the values commands read and answer, for the page's
// generated command contract. A record is named by its JSON name and its
// interface is collected the first time a command's argument or reply
// reaches it, so the contract holds exactly the records the page can meet.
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

#include "records/fields.h"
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

// The text is written out of line: each command's argument and reply types
// reach these templates in every command family's file, where they only lay
// out a small table of the parts; the strings are put together once, in
// contract.cpp, instead of inline in each of those files.
struct TsField {
  std::string_view key;
  bool required;
  TsTypeFn type;
};
// "{ key: type; key?: type; }" under the record's name, added to `types` the
// first time; answers the name.
std::string ts_record_type(TsTypes& types, std::string_view name, const TsField* fields, std::size_t n);
// before + inner's type + after.
std::string ts_around(TsTypes& types, std::string_view before, TsTypeFn inner, std::string_view after);
// "[first, second]".
std::string ts_pair_type(TsTypes& types, TsTypeFn first, TsTypeFn second);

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

template <class R, std::size_t... I>
std::string ts_record(TsTypes& types, std::index_sequence<I...>) {
  static constexpr auto fs = Record<R>::fields();
  // A field that may be left out is optional on input and null on output.
  static constexpr std::array<TsField, sizeof...(I)> fields{
      TsField{std::get<I>(fs).key, std::get<I>(fs).presence == Presence::required, &ts_type<field_type<R, I>>}...};
  return ts_record_type(types, Record<R>::name, fields.data(), fields.size());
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
    return ts_around(types, "", &ts_type<typename T::value_type>, " | null");
  } else if constexpr (detail::is_vector<T>::value || is_rows<T>::value || is_written_list<T>::value) {
    return ts_around(types, "Array<", &ts_type<typename T::value_type>, ">");
  } else if constexpr (detail::is_map<T>::value) {
    return ts_around(types, "Record<string, ", &ts_type<typename T::mapped_type>, ">");
  } else if constexpr (detail::is_pair<T>::value) {
    return ts_pair_type(types, &ts_type<typename T::first_type>, &ts_type<typename T::second_type>);
  } else {
    static_assert(is_record<T>::value, "a value the contract cannot name");
    return detail::ts_record<T>(types, std::make_index_sequence<field_count<T>>());
  }
}

}  // namespace orv::rec
