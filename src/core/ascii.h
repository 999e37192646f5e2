#pragma once
// Letter case in ASCII only, for the protocol words (header names, media
// types) that compare without regard to case.
#include <cstddef>
#include <string_view>

namespace orv::ascii {

constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace orv::ascii
