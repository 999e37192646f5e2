#include "db/record_text.h"

#include <bit>

#include "core/utf8.h"

namespace orv::db::detail {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

// 0x80 in each byte of `t` that is zero, 0 in the others (exact: no borrow
// reaches a neighbour).
constexpr std::uint64_t zero_bytes(std::uint64_t t) {
  constexpr std::uint64_t kLow7 = kOnes * 0x7F;
  return ~(((t & kLow7) + kLow7) | t) & kHigh;
}

// How many of the eight bytes at `x` can be copied as they are, 8 or 7 (the
// last byte starts a letter that ends in the next word), or 0 when the word
// needs a closer look: it holds an ASCII byte that is written escaped, a
// sequence of three or four bytes, or a byte that is not UTF-8 here. What is
// copied is plain ASCII and whole two-byte sequences, a lead byte C2..DF
// before each continuation byte 80..BF (Persian and Arabic letters are all of
// this kind). The word starts where a character starts.
int plain_prefix(std::uint64_t x) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  const std::uint64_t high = x & kHigh;
  const std::uint64_t lead = zero_bytes((x & (kOnes * 0xE0)) ^ (kOnes * 0xC0));
  const std::uint64_t cont = zero_bytes((x & (kOnes * 0xC0)) ^ (kOnes * 0x80));
  // Lowest byte first: every continuation right after a lead and every lead
  // (but the last byte's) before a continuation; C0 and C1 lead nothing.
  const std::uint64_t bad_lead = lead & zero_bytes(x & (kOnes * 0x1E));
  const std::uint64_t escaped = (zero_bytes(x & (kOnes * 0xE0)) & ~high) | zero_bytes(x ^ (kOnes * '"')) |
                                zero_bytes(x ^ (kOnes * '\\'));
  if ((lead | cont) != high || cont != (lead << 8) || bad_lead || escaped) return 0;
  return (lead >> 56) ? 7 : 8;
}

}  // namespace

char* copy_plain_string(char* to, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  *to++ = '"';
  std::size_t i = 0;
  while (i < n) {
    // Whole words while they are plain ASCII and whole letters; the word
    // is stored as it was loaded.
    while (i + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, s + i, 8);
      const int take = plain_prefix(x);
      if (!take) break;
      std::memcpy(to + i, &x, 8);
      i += static_cast<std::size_t>(take);
    }
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return nullptr;  // written escaped
      to[i++] = static_cast<char>(c);
    } else if (std::size_t len = utf8::sequence_at(s, n, i)) {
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
