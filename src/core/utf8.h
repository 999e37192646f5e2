// The one rule for a well-formed UTF-8 sequence that the text writers share.
#pragma once

#include <cstddef>

namespace orv::utf8 {

// Reads the sequence of two to four bytes at s[i] (of n bytes): its length
// when it is well formed, or else minus the number of bytes of its longest
// valid beginning (-1 for a byte that starts no sequence); a writer that
// replaces a broken sequence drops that beginning for one replacement
// character, and the byte that broke it starts the next one. Overlong forms,
// surrogates and code points past U+10FFFF are not well formed. Of bytes as
// char as well, so that a literal can be read as it compiles.
template <class Byte>
constexpr std::ptrdiff_t read_sequence(const Byte* s, std::size_t n, std::size_t i) {
  const unsigned c = static_cast<unsigned char>(s[i]);
  std::ptrdiff_t len;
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
    return -1;
  }
  for (std::ptrdiff_t k = 1; k < len; ++k) {
    if (i + static_cast<std::size_t>(k) >= n) return -k;
    const unsigned x = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if (k == 1 ? (x < lo || x > hi) : (x & 0xC0) != 0x80) return -k;
  }
  return len;
}

// The length of the well-formed sequence of two to four bytes at s[i], or 0.
inline std::size_t sequence_at(const unsigned char* s, std::size_t n, std::size_t i) {
  const std::ptrdiff_t len = read_sequence(s, n, i);
  return len > 0 ? static_cast<std::size_t>(len) : 0;
}

}  // namespace orv::utf8
