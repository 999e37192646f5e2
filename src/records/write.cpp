#include "records/write.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <nlohmann/detail/conversions/to_chars.hpp>

#include "core/utf8.h"
#include "records/packed_list.h"

namespace orv::rec {

namespace {

std::mutex sent_room_m;
std::string sent_room;                               // guarded by sent_room_m
std::chrono::steady_clock::time_point sent_room_at;  // when a long reply was last kept; guarded by sent_room_m
thread_local bool leaves_sent_room = false;

// The kept room in place of `out`, with what `out` holds, when `out` lacks
// `need` bytes of room and the kept room has them; false otherwise.
bool take_sent_room(std::string& out, std::size_t need) {
  if (leaves_sent_room || out.capacity() >= need) return false;
  std::string room;
  {
    std::lock_guard<std::mutex> l(sent_room_m);
    if (sent_room.capacity() < need) return false;
    room.swap(sent_room);
  }
  room.assign(out);
  out.swap(room);
  return true;
}

}  // namespace

void keep_sent_room(std::string&& text) {
  text.clear();
  std::string dropped;
  {
    std::lock_guard<std::mutex> l(sent_room_m);
    sent_room_at = std::chrono::steady_clock::now();
    if (text.capacity() <= sent_room.capacity()) return;
    dropped.swap(sent_room);
    sent_room.swap(text);
  }
}

void leave_sent_room() { leaves_sent_room = true; }

std::string release_sent_room() {
  std::string out;
  std::lock_guard<std::mutex> l(sent_room_m);
  out.swap(sent_room);
  return out;
}

std::string release_sent_room_unused_for(std::chrono::steady_clock::duration unused) {
  std::string out;
  std::lock_guard<std::mutex> l(sent_room_m);
  if (std::chrono::steady_clock::now() - sent_room_at >= unused) out.swap(sent_room);
  return out;
}

void reserve_reply(std::string& out, std::size_t bytes) {
  // Pages a reply already filled are written again without a fault.
  if (take_sent_room(out, out.size() + bytes)) return;
  const std::size_t before = out.capacity();
  out.reserve(out.size() + bytes);
  // A long reply's room comes fresh from the system, and filling it page by
  // page of 4 KB costs more than writing the reply (a list of 70 MB takes
  // some 18,000 page faults, each zeroing and mapping one page). Asking for
  // huge pages over the room makes that a few dozen faults of 2 MB; the room
  // stays the allocator's, the advice only changes how it is paged in.
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (out.capacity() == before || out.capacity() < 4 * kHuge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(out.data());
  const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (start + out.capacity()) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

namespace {

thread_local std::string reply_room;

}  // namespace

std::string take_reply_room() {
  std::string out = std::move(reply_room);
  reply_room = std::string();
  out.clear();
  return out;
}

void give_back_reply_room(std::string&& text) {
  if (text.capacity() > reply_room.capacity()) reply_room = std::move(text);
}

void drop_reply_room() { reply_room = std::string(); }

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;

// 0x80 in each byte of `t` that is zero, 0 in the others (exact: no borrow
// reaches a neighbour).
constexpr std::uint64_t zero_bytes(std::uint64_t t) {
  constexpr std::uint64_t kLow7 = kOnes * 0x7F;
  return ~(((t & kLow7) + kLow7) | t) & kHigh;
}

// How many of the eight bytes at `x` go into a JSON string as they are: 8,
// or 7 when the last byte starts a letter that ends in the next word; 0 when
// the word needs a closer look (an ASCII byte that is written escaped, a
// sequence of three or four bytes, or a byte that is not UTF-8 here). What
// passes is plain ASCII and whole two-byte sequences, a lead byte C2..DF
// before each continuation byte 80..BF: Persian and Arabic letters are all of
// this kind, and the spaces between words are ASCII. The word starts where a
// character starts. (Kept inline in both of its places: it is called for
// every word of every text.)
[[gnu::always_inline]] inline int verbatim_prefix(std::uint64_t x) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  const std::uint64_t high = x & kHigh;
  const std::uint64_t lead = zero_bytes((x & (kOnes * 0xE0)) ^ (kOnes * 0xC0));
  const std::uint64_t cont = zero_bytes((x & (kOnes * 0xC0)) ^ (kOnes * 0x80));
  // Lowest byte first: every continuation right after a lead and every lead
  // (but the last byte's) before a continuation; C0 and C1 lead nothing.
  const std::uint64_t bad_lead = lead & zero_bytes(x & (kOnes * 0x1E));
  const std::uint64_t escaped =
      (zero_bytes(x & (kOnes * 0xE0)) & ~high) | zero_bytes(x ^ (kOnes * '"')) | zero_bytes(x ^ (kOnes * '\\'));
  if ((lead | cont) != high || cont != (lead << 8) || bad_lead || escaped) return 0;
  return (lead >> 56) ? 7 : 8;
}

#if defined(__SSE2__)
// The same as verbatim_prefix for the sixteen bytes at `p`: 16, or 15 when
// the last byte starts a letter; 0 when they need a closer look. One bit of
// each mask stands for one byte, the first byte's lowest.
int verbatim_prefix16(const unsigned char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto bytes_where = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  auto masked_is = [&](int mask, int value) {
    return bytes_where(_mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(mask))),
                                      _mm_set1_epi8(static_cast<char>(value))));
  };
  const unsigned high = bytes_where(x);
  const unsigned lead = masked_is(0xE0, 0xC0), cont = masked_is(0xC0, 0x80);
  const unsigned bad_lead = masked_is(0xFE, 0xC0);  // C0 and C1 lead nothing
  // Compared as signed bytes, those of 0x80 and above are below 0x20 too.
  const unsigned escaped = (bytes_where(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20))) & ~high) |
                           bytes_where(_mm_cmpeq_epi8(x, _mm_set1_epi8('"'))) |
                           bytes_where(_mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
  if ((lead | cont) != high || cont != ((lead << 1) & 0xFFFF) || bad_lead || escaped) return 0;
  return (lead & 0x8000) ? 15 : 16;
}
#endif

// The same test without the escapes, for texts that go as their bytes (the
// cells of a packed list): 8, or 7 when the last byte starts a letter; 0 when
// the word needs a closer look. A NUL byte sets `nul`; it is well formed.
[[gnu::always_inline]] inline int utf8_prefix(std::uint64_t x, std::uint64_t& nul) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  const std::uint64_t high = x & kHigh;
  nul |= zero_bytes(x);
  if (!high) return 8;
  const std::uint64_t lead = zero_bytes((x & (kOnes * 0xE0)) ^ (kOnes * 0xC0));
  const std::uint64_t cont = zero_bytes((x & (kOnes * 0xC0)) ^ (kOnes * 0x80));
  const std::uint64_t bad_lead = lead & zero_bytes(x & (kOnes * 0x1E));
  if ((lead | cont) != high || cont != (lead << 8) || bad_lead) return 0;
  return (lead >> 56) ? 7 : 8;
}

#if defined(__SSE2__)
// utf8_prefix for the sixteen bytes at `p`.
int utf8_prefix16(const unsigned char* p, unsigned& nul) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto bytes_where = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
  const unsigned high = bytes_where(x);
  nul |= bytes_where(_mm_cmpeq_epi8(x, _mm_setzero_si128()));
  if (!high) return 16;
  auto masked_is = [&](int mask, int value) {
    return bytes_where(_mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(mask))),
                                      _mm_set1_epi8(static_cast<char>(value))));
  };
  const unsigned lead = masked_is(0xE0, 0xC0), cont = masked_is(0xC0, 0x80);
  const unsigned bad_lead = masked_is(0xFE, 0xC0);
  if ((lead | cont) != high || cont != ((lead << 1) & 0xFFFF) || bad_lead) return 0;
  return (lead & 0x8000) ? 15 : 16;
}
#endif

}  // namespace

std::size_t verbatim_end(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  while (i < n) {
#if defined(__SSE2__)
    while (i + 16 <= n) {
      const int take = verbatim_prefix16(s + i);
      if (!take) break;
      i += static_cast<std::size_t>(take);
    }
#endif
    while (i + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, s + i, 8);
      const int take = verbatim_prefix(x);
      if (!take) break;
      i += static_cast<std::size_t>(take);
    }
    if (i >= n) break;
    if (n - i < 8) {
      // The last few bytes as one word, padded with spaces: a space is
      // written as it is, and a letter cut short meets one and fails.
      std::uint64_t x = kOnes * ' ';
      std::memcpy(&x, s + i, n - i);
      if (verbatim_prefix(x) == 8) return n;
    }
    const unsigned c = s[i];
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') break;
      ++i;
    } else if (std::size_t len = utf8::sequence_at(s, n, i)) {
      i += len;
    } else {
      break;
    }
  }
  return i;
}

bool escape_free(std::string_view well_formed) {
  const auto* s = reinterpret_cast<const unsigned char*>(well_formed.data());
  const std::size_t n = well_formed.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // A byte below 0x20 is the largest of it and 0x1F.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                     _mm_cmpeq_epi8(_mm_max_epu8(x, control), control));
    if (_mm_movemask_epi8(hit)) return false;
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, s + i, 8);
    // A byte below 0x20 has none of its top three bits.
    if (zero_bytes(x & (kOnes * 0xE0)) | zero_bytes(x ^ (kOnes * '"')) | zero_bytes(x ^ (kOnes * '\\'))) return false;
  }
  for (; i < n; ++i)
    if (s[i] < 0x20 || s[i] == '"' || s[i] == '\\') return false;
  return true;
}

bool well_formed_text(std::string_view text, bool& nul) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint64_t nul_word = 0;
  bool has_nul = false;
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    unsigned nul16 = 0;
    while (i + 16 <= n) {
      const int take = utf8_prefix16(s + i, nul16);
      if (!take) break;
      i += static_cast<std::size_t>(take);
    }
    has_nul |= nul16 != 0;
#endif
    while (i + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, s + i, 8);
      const int take = utf8_prefix(x, nul_word);
      if (!take) break;
      i += static_cast<std::size_t>(take);
    }
    if (i >= n) break;
    if (n - i < 8) {
      // The last few bytes as one word, padded with spaces: a letter cut
      // short meets one and fails.
      std::uint64_t x = kOnes * ' ';
      std::memcpy(&x, s + i, n - i);
      if (utf8_prefix(x, nul_word) == 8) break;
    }
    const unsigned c = s[i];
    if (c < 0x80) {
      has_nul |= c == 0;
      ++i;
    } else if (std::size_t len = utf8::sequence_at(s, n, i)) {
      i += len;
    } else {
      return false;
    }
  }
  nul = has_nul || nul_word != 0;
  return true;
}

void write_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t i = 0;
  const std::size_t n = s.size();
  for (;;) {
    const std::size_t run = verbatim_end(s, i);
    out.append(s.data() + i, run - i);
    i = run;
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        }
      }
      ++i;
      continue;
    }
    // Not well formed: its valid beginning goes for one replacement character.
    out += "\xEF\xBF\xBD";
    i += static_cast<std::size_t>(-utf8::read_sequence(reinterpret_cast<const unsigned char*>(s.data()), n, i));
  }
  out += '"';
}

char* write_double(char* to, double v) {
  if (!std::isfinite(v)) {
    std::memcpy(to, "null", 4);
    return to + 4;
  }
  // Most quantities are whole, and most of the rest are halves, quarters and
  // the like. Below 10^15 the shortest text of a whole double is its integer
  // and ".0"; below 2^40 a multiple of 1/16 is written exactly in at most
  // four decimals, and no shorter decimal lies within half a unit of its last
  // place, so that exact text is the shortest. Neither needs the digit
  // search. Zero goes the long way, which keeps the sign of -0.0.
  if (v != 0 && v > -1e15 && v < 1e15) {
    const auto whole = static_cast<std::int64_t>(v);
    if (static_cast<double>(whole) == v) {
      to = std::to_chars(to, to + 24, whole).ptr;
      std::memcpy(to, ".0", 2);
      return to + 2;
    }
    constexpr double kSixteenthsBelow = 1099511627776.0;  // 2^40
    const double a = std::fabs(v);
    if (a < kSixteenthsBelow) {
      const auto sixteenths = static_cast<std::int64_t>(a * 16);
      if (static_cast<double>(sixteenths) == a * 16) {
        if (v < 0) *to++ = '-';
        to = std::to_chars(to, to + 24, sixteenths >> 4).ptr;
        *to++ = '.';
        // n/16 = n * 625 / 10^4: four digits, trailing zeros dropped.
        auto frac = static_cast<unsigned>(sixteenths & 15) * 625u;
        char digits[4] = {static_cast<char>('0' + frac / 1000), static_cast<char>('0' + frac / 100 % 10),
                          static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
        int n = 4;
        while (digits[n - 1] == '0') --n;
        std::memcpy(to, digits, 4);
        return to + n;
      }
    }
  }
  return nlohmann::detail::to_chars(to, to + kDoubleRoom, v);
}

void write_double(std::string& out, double v) {
  char buf[kDoubleRoom];
  out.append(buf, write_double(buf, v));
}

namespace {

template <class J>
void write_scalar(std::string& out, const J& v) {
  switch (v.type()) {
    case J::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      break;
    case J::value_t::number_integer:
      detail::write_integer(out, v.template get<std::int64_t>());
      break;
    case J::value_t::number_unsigned:
      detail::write_integer(out, v.template get<std::uint64_t>());
      break;
    case J::value_t::number_float:
      write_double(out, v.template get<double>());
      break;
    case J::value_t::string:
      write_string(out, v.template get_ref<const std::string&>());
      break;
    default:
      out += "null";
  }
}

}  // namespace

void write_json_value(std::string& out, const json& v) {
  if (v.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ',';
      first = false;
      write_string(out, it.key());
      out += ':';
      write_json_value(out, it.value());
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      write_json_value(out, e);
    }
    out += ']';
  } else {
    write_scalar(out, v);
  }
}

void write_json_value(std::string& out, const ojson& v, KeyOrder order) {
  if (v.is_object()) {
    std::vector<std::pair<const std::string*, const ojson*>> members;
    members.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
    if (order == KeyOrder::sorted)
      std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    out += '{';
    bool first = true;
    for (const auto& [k, e] : members) {
      if (!first) out += ',';
      first = false;
      write_string(out, *k);
      out += ':';
      write_json_value(out, *e, order);
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      write_json_value(out, e, order);
    }
    out += ']';
  } else {
    write_scalar(out, v);
  }
}

}  // namespace orv::rec
