// The one rule for a well-formed UTF-8 sequence that the fast text paths share.
#pragma once

#include <cstddef>

namespace orv::utf8 {

// The length of the well-formed sequence of two to four bytes at s[i] (of n
// bytes), or 0. Overlong forms, surrogates and code points past U+10FFFF are
// not well formed.
inline std::size_t sequence_at(const unsigned char* s, std::size_t n, std::size_t i) {
  const unsigned c = s[i];
  std::size_t len;
  unsigned lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((s[i + k] & 0xC0) != 0x80) return 0;
  return len;
}

}  // namespace orv::utf8
