#pragma once
// Sums that a reply carries, checked where they are added. Amounts are whole
// money in 64 bits; a sum past that range has no true value to show, so the
// reply that holds it answers a Persian text naming what is too large, and
// every other reply still answers. SQLite's own SUM stops with its English
// "integer overflow"; a sum the program adds itself is checked the same way.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"

namespace orv::db {

// The message SQLite gives when SUM() over integers leaves the range.
inline constexpr std::string_view kSqlIntegerOverflow = "integer overflow";

inline bool is_sum_overflow(const Failure& e) { return std::string_view(e.what()) == kSqlIntegerOverflow; }

// Runs `f`; a sum in its SQL that leaves the range fails with `too_large`
// instead of the database's English message. Other failures pass unchanged.
template <class F>
auto with_sums_checked(std::string_view too_large, F&& f) -> decltype(std::forward<F>(f)()) {
  try {
    return std::forward<F>(f)();
  } catch (const Failure& e) {
    if (is_sum_overflow(e)) fail(std::string(too_large));
    throw;
  }
}

inline std::int64_t checked_add(std::int64_t a, std::int64_t b, std::string_view too_large) {
  std::int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) fail(std::string(too_large));
  return r;
}

inline std::int64_t checked_sub(std::int64_t a, std::int64_t b, std::string_view too_large) {
  std::int64_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) fail(std::string(too_large));
  return r;
}

}  // namespace orv::db
