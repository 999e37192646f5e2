#include "db/record_text.h"

#include <bit>

namespace orv::db::detail {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

// Eight bytes of printable ASCII other than '"' and '\' (a byte that is
// sent on for a second look only costs time).
bool plain_ascii_word(std::uint64_t x) {
  const std::uint64_t quote = x ^ (kOnes * '"'), solidus = x ^ (kOnes * '\\');
  return ((x | ((x - kOnes * 0x20) & ~x) | ((quote - kOnes) & ~quote) | ((solidus - kOnes) & ~solidus)) & kHigh) == 0;
}

// Eight bytes that are four whole two-byte sequences, a lead byte C2..DF
// before each continuation byte 80..BF: Persian and Arabic letters.
bool letter_pairs_word(std::uint64_t x) {
  if constexpr (std::endian::native != std::endian::little) return false;
  // Lowest byte first: leads 110xxxxx at even places, continuations 10xxxxxx at odd ones.
  if ((x & 0xC0E0C0E0C0E0C0E0ULL) != 0x80C080C080C080C0ULL) return false;
  // C0 and C1 lead no sequence: each lead has a bit among 0x1E.
  const std::uint64_t t = x & 0x001E001E001E001EULL;
  return ((t + 0x007F007F007F007FULL) & 0x0080008000800080ULL) == 0x0080008000800080ULL;
}

// The length of the well-formed sequence of two to four bytes at s[i], or 0.
std::size_t sequence_at(const unsigned char* s, std::size_t n, std::size_t i) {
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

}  // namespace

char* copy_plain_string(char* to, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  *to++ = '"';
  std::size_t i = 0;
  while (i < n) {
    // Whole words while they are plain ASCII or whole letters; the word is
    // stored as it was loaded.
    while (i + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, s + i, 8);
      if (!plain_ascii_word(x) && !letter_pairs_word(x)) break;
      std::memcpy(to + i, &x, 8);
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return nullptr;  // written escaped
      to[i++] = static_cast<char>(c);
    } else if (std::size_t len = sequence_at(s, n, i)) {
      for (std::size_t k = 0; k < len; ++k) to[i + k] = static_cast<char>(s[i + k]);
      i += len;
    } else {
      return nullptr;  // not UTF-8: refused by the strict read
    }
  }
  to[n] = '"';
  return to + n + 1;
}

}  // namespace orv::db::detail
