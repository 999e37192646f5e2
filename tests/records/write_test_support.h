#pragma once
// The direct writer against the tree it replaced, shared by the files of the
// ReplyWriter tests: samples of every kind of value, made to trip the writer
// up, and the comparison of its two texts with dumping rec::encode's tree.
// The record types are compared in files of their own, a few families each,
// so that no one file instantiates the writer, the tree and the samples of
// every record at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/write.h"

namespace orv::rec::write_test {

// ---- tricky values of each kind -------------------------------------------

std::vector<std::string> tricky_strings();
std::vector<double> tricky_doubles();
json tricky_json();
ojson tricky_ojson();

template <class T>
struct is_vec : std::false_type {};
template <class T>
struct is_vec<std::vector<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V>
struct is_map<std::map<K, V>> : std::true_type {};
template <class T>
struct is_pr : std::false_type {};
template <class A, class B>
struct is_pr<std::pair<A, B>> : std::true_type {};

template <class T>
std::vector<T> samples();

// Records: each variant gives field i the sample (variant + i) of its kind,
// so that every field meets every one of its samples across the variants.
template <class R>
std::vector<R> record_samples(std::size_t variants) {
  std::vector<R> out(variants);
  for (std::size_t k = 0; k < variants; ++k) {
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          (
              (void)[&] {
                using M = std::decay_t<decltype(out[k].*(f.member))>;
                auto s = samples<M>();
                out[k].*(f.member) = s[(k + i++) % s.size()];
              }(),
              ...);
        },
        Record<R>::fields());
  }
  return out;
}

template <class T>
std::vector<T> samples() {
  if constexpr (std::is_same_v<T, bool>) {
    return {false, true};
  } else if constexpr (std::is_integral_v<T>) {
    return {T{0}, T{1}, std::numeric_limits<T>::max(), std::numeric_limits<T>::min(), T{42}};
  } else if constexpr (std::is_floating_point_v<T>) {
    return tricky_doubles();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return tricky_strings();
  } else if constexpr (std::is_same_v<T, json>) {
    return {json(), tricky_json(), json::array(), json::object()};
  } else if constexpr (std::is_same_v<T, ojson>) {
    return {ojson(), tricky_ojson(), ojson::object()};
  } else if constexpr (is_optional<T>::value) {
    std::vector<T> out{std::nullopt};
    for (auto&& e : samples<typename T::value_type>()) out.emplace_back(e);
    return out;
  } else if constexpr (is_vec<T>::value) {
    auto inner = samples<typename T::value_type>();
    return {T{}, T{inner.begin(), inner.end()}, T{inner.back()}};
  } else if constexpr (is_pr<T>::value) {
    auto a = samples<typename T::first_type>();
    auto b = samples<typename T::second_type>();
    std::vector<T> out;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) out.emplace_back(a[i % a.size()], b[i % b.size()]);
    return out;
  } else if constexpr (is_map<T>::value) {
    using K = typename T::key_type;
    auto vals = samples<typename T::mapped_type>();
    T m;
    std::size_t i = 0;
    if constexpr (std::is_integral_v<K>) {
      for (K key : {K{9}, K{10}, K{-1}, K{100}, K{2}}) m.emplace(key, vals[i++ % vals.size()]);
    } else {
      for (std::string_view key : {"b", "a", "B", "\xd8\xa7", "aa", ""}) m.emplace(key, vals[i++ % vals.size()]);
    }
    return {T{}, m};
  } else {
    static_assert(is_record<T>::value);
    return record_samples<T>(8);
  }
}

// ---- the comparison --------------------------------------------------------

template <class T>
void expect_same_as_tree(const T& v, std::string_view type) {
  ojson tree = to_ojson(v);
  std::string page = dump(tree);
  std::string peer = to_sorted(tree).dump(-1, ' ', false, json::error_handler_t::replace);
  EXPECT_EQ(to_json_text(v, KeyOrder::declared), page) << type;
  EXPECT_EQ(to_json_text(v, KeyOrder::sorted), peer) << type;
}

template <class R>
void expect_type(std::string_view name) {
  for (const auto& v : samples<R>()) expect_same_as_tree(v, name);
  // The lists the listings answer, and the optional form of single replies.
  expect_same_as_tree(samples<std::vector<R>>()[1], name);
  expect_same_as_tree(std::optional<R>(), name);
}

#define ORV_EXPECT_TYPE(T) expect_type<T>(#T)

// The record types of the command families, in four groups, each compiled in
// a file of its own (write_records_*_test.cpp).
void expect_inventory_and_account_records();
void expect_auth_records();
void expect_contact_and_ledger_records();
void expect_role_tag_and_document_records();

}  // namespace orv::rec::write_test
