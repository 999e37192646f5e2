#include "records/write.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

#include <nlohmann/detail/conversions/to_chars.hpp>

namespace orv::rec {

void reserve_reply(std::string& out, std::size_t bytes) {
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

// Bytes copied as they are: printable ASCII other than '"' and '\'.
constexpr bool plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The number of bytes of the well-formed UTF-8 sequence at s[i], or, when it
// is not well formed, minus the number of bytes that make up its longest
// valid beginning (at least one byte is always consumed: -1 for a byte that
// cannot start a sequence). Overlong forms, surrogates and code points past
// U+10FFFF are not well formed.
int sequence_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) -> int { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : -1; };
  int c = b(0);
  int len, lo = 0x80, hi = 0xBF;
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
  for (int k = 1; k < len; ++k) {
    int x = b(k);
    int want_lo = k == 1 ? lo : 0x80, want_hi = k == 1 ? hi : 0xBF;
    if (x < want_lo || x > want_hi) return -k;
  }
  return len;
}

}  // namespace

void write_string(std::string& out, std::string_view s) {
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t i = 0, n = s.size();
  while (i < n) {
    // The longest run that is copied as it is: plain ASCII and well-formed
    // multi-byte sequences, appended at once (Persian text is almost all
    // two-byte sequences).
    std::size_t run = i;
    for (;;) {
      // Eight bytes at a time while none of them needs a second look: a byte
      // of 0x80 or more, below 0x20, a quotation mark or a reverse solidus
      // sends the word to the byte-wise reading below.
      while (run + 8 <= n) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
        std::uint64_t x;
        std::memcpy(&x, s.data() + run, 8);
        const std::uint64_t quote = x ^ (kOnes * '"'), solidus = x ^ (kOnes * '\\');
        const std::uint64_t stop = (x | ((x - kOnes * 0x20) & ~x) | ((quote - kOnes) & ~quote) |
                                    ((solidus - kOnes) & ~solidus)) & kHigh;
        if (stop) break;
        run += 8;
      }
      while (run < n) {
        const auto c = static_cast<unsigned char>(s[run]);
        if (plain(c)) {
          ++run;
        } else if (c >= 0xC2 && c <= 0xDF && run + 1 < n && (static_cast<unsigned char>(s[run + 1]) & 0xC0) == 0x80) {
          run += 2;  // a two-byte letter, checked here without the general reader
        } else {
          break;
        }
      }
      if (run < n && static_cast<unsigned char>(s[run]) >= 0x80) {
        int len = sequence_at(s, run);
        if (len > 0) {
          run += static_cast<std::size_t>(len);
          continue;
        }
      }
      break;
    }
    out.append(s.data() + i, run - i);
    i = run;
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        }
      }
      ++i;
      continue;
    }
    // Not well formed: the valid beginning is dropped for one replacement
    // character; the byte that broke the sequence starts the next one.
    out += "\xEF\xBF\xBD";
    i += static_cast<std::size_t>(-sequence_at(s, i));
  }
  out += '"';
}

void write_double(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

namespace {

template <class J>
void write_scalar(std::string& out, const J& v) {
  switch (v.type()) {
    case J::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; break;
    case J::value_t::number_integer: detail::write_integer(out, v.template get<std::int64_t>()); break;
    case J::value_t::number_unsigned: detail::write_integer(out, v.template get<std::uint64_t>()); break;
    case J::value_t::number_float: write_double(out, v.template get<double>()); break;
    case J::value_t::string: write_string(out, v.template get_ref<const std::string&>()); break;
    default: out += "null";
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
