#include "records/text_rows.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/utf8.h"

namespace orv::rec {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

std::uint64_t word_at(const unsigned char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// Eight bytes of printable ASCII other than '"' and '\' (the test of
// write_string; a byte it sends on for a second look only costs time).
bool plain_ascii_word(std::uint64_t x) {
  const std::uint64_t quote = x ^ (kOnes * '"'), solidus = x ^ (kOnes * '\\');
  return ((x | ((x - kOnes * 0x20) & ~x) | ((quote - kOnes) & ~quote) | ((solidus - kOnes) & ~solidus)) & kHigh) == 0;
}

// Eight bytes that are four whole two-byte sequences: a lead byte C2..DF
// before each continuation byte 80..BF. Persian and Arabic letters are all of
// this kind.
bool letter_pairs_word(std::uint64_t x) {
  if constexpr (std::endian::native != std::endian::little) return false;
  // Lowest byte first: leads 110xxxxx at even places, continuations 10xxxxxx at odd ones.
  if ((x & 0xC0E0C0E0C0E0C0E0ULL) != 0x80C080C080C080C0ULL) return false;
  // C0 and C1 are no lead bytes: each lead must have a bit among 0x1E.
  const std::uint64_t t = x & 0x001E001E001E001EULL;
  return ((t + 0x007F007F007F007FULL) & 0x0080008000800080ULL) == 0x0080008000800080ULL;
}

}  // namespace

bool write_valid_string(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  bool escapes = false;
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n && plain_ascii_word(word_at(p + i))) i += 8;
    while (i + 8 <= n && letter_pairs_word(word_at(p + i))) i += 8;
    if (i >= n) break;
    const unsigned c = p[i];
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') escapes = true;
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
    } else if (std::size_t len = utf8::sequence_at(p, n, i)) {
      i += len;
    } else {
      return false;
    }
  }
  if (escapes) {
    write_string(out, s);  // well formed: only its escapes differ from the text
    return true;
  }
  out += '"';
  out.append(s.data(), n);
  out += '"';
  return true;
}

}  // namespace orv::rec
