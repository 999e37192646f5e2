#pragma once
// A record's field list as compile-time facts, for the writers that lay a
// record's text out ahead of its values (db/record_text.h, records/
// compact_rows.h): how many fields it has, each one's C++ type and key, the
// order a peer gets them in, and the field a member pointer names.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "records/json.h"

namespace orv::rec {

template <class R>
inline constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(Record<R>::fields())>>;

// The C++ type of field I.
template <class R, std::size_t I>
using field_type = std::decay_t<decltype(std::declval<const R&>().*(std::get<I>(Record<R>::fields()).member))>;

// The keys in the order ORV_RECORD declares them.
template <class R>
constexpr std::array<std::string_view, field_count<R>> field_keys() {
  constexpr auto fs = Record<R>::fields();
  std::array<std::string_view, field_count<R>> out{};
  std::size_t i = 0;
  std::apply([&](const auto&... f) { ((out[i++] = f.key), ...); }, fs);
  return out;
}

// The fields' places in byte order of their keys, the order a peer gets.
template <class R>
constexpr auto sorted_places() {
  constexpr auto names = field_keys<R>();
  std::array<std::size_t, names.size()> at{};
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  std::sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  return at;
}
template <class R>
inline constexpr auto kSortedPlaces = sorted_places<R>();

// Whether no key comes twice. (The general writer lets a later field take an
// earlier one's key; a writer that gives each field a place of its own
// cannot.)
template <class R>
constexpr bool unique_keys() {
  constexpr auto names = field_keys<R>();
  for (std::size_t i = 1; i < names.size(); ++i)
    if (names[kSortedPlaces<R>[i - 1]] == names[kSortedPlaces<R>[i]]) return false;
  return true;
}

// Whether every key goes into a JSON string as it is.
template <class R>
constexpr bool plain_keys() {
  for (auto n : field_keys<R>())
    for (char c : n)
      if (c < 0x20 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

namespace detail {
template <auto M, class R, std::size_t... I>
constexpr std::size_t place_of(std::index_sequence<I...>) {
  constexpr auto fs = Record<R>::fields();
  std::size_t at = sizeof...(I);
  (
      [&] {
        if constexpr (std::is_same_v<decltype(std::get<I>(fs).member), decltype(M)>)
          if (at == sizeof...(I) && std::get<I>(fs).member == M) at = I;
      }(),
      ...);
  return at;
}
template <class T>
struct member_of;
template <class R, class M>
struct member_of<M R::*> {
  using record = R;
};
}  // namespace detail

// The place of the field that member pointer M names (the first, if the
// record lists that member twice).
template <auto M>
inline constexpr std::size_t field_of = [] {
  using R = typename detail::member_of<decltype(M)>::record;
  constexpr std::size_t at = detail::place_of<M, R>(std::make_index_sequence<field_count<R>>());
  static_assert(at < field_count<R>, "a member that the record's ORV_RECORD does not list");
  return at;
}();

}  // namespace orv::rec
