#include "records/packed_list.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "records/strict_json.h"

namespace orv::rec {

namespace {

// A column's texts are looked up among those it has sent until it has sent
// this many different ones.
constexpr std::size_t kColumnTextsLookedUp = 4096;

void put_u32(std::string& out, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                     static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
  out.append(b, 4);
}

void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex4(std::string_view s, std::size_t at, unsigned& v) {
  if (at + 4 > s.size()) return false;
  v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int d = hex_digit(s[at + k]);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return true;
}

void put_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// The bytes of the JSON string `s` (inside its quotes) into `out`; false for
// one the texts cannot carry as bytes: a NUL (it ends a text there) or half
// of a surrogate pair, which only the reader's JSON parse makes as it would.
bool unescape(std::string_view s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    if (const char plain = strict::simple_escape(s[i])) {
      out += plain;
      continue;
    }
    switch (s[i]) {
      case 'u': {
        unsigned cp = 0;
        if (!read_hex4(s, i + 1, cp) || cp == 0) return false;
        i += 4;
        if (cp >= 0xdc00 && cp <= 0xdfff) return false;
        if (cp >= 0xd800 && cp <= 0xdbff) {
          unsigned low = 0;
          if (i + 2 >= s.size() || s[i + 1] != '\\' || s[i + 2] != 'u' || !read_hex4(s, i + 3, low) || low < 0xdc00 ||
              low > 0xdfff)
            return false;
          i += 6;
          cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        put_utf8(out, cp);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// An integer of up to 15 digits as JSON writes it (no fraction, no
// exponent), read exactly; false for any other number.
bool small_integer(std::string_view v, std::int64_t& n) {
  std::size_t i = v[0] == '-' ? 1 : 0;
  const std::size_t digits = v.size() - i;
  if (digits == 0 || digits > 15) return false;
  if (v[i] == '0' && digits > 1) return false;
  n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return false;
    n = n * 10 + (v[i] - '0');
  }
  if (v[0] == '-') {
    if (n == 0) return false;  // -0 is a double's
    n = -n;
  }
  return true;
}

}  // namespace

void PackedList::not_a_list(std::string_view text, std::string& out) {
  if (first_) out += R"("value":)";
  first_ = false;
  out.append(text);
}

void PackedList::after_list(std::string_view text, bool first_part, std::string& out) {
  if (first_part) {
    if (keyed_) {
      out += static_cast<char>(packed::kEnd);
      text.remove_prefix(1);  // the list's closing bracket
    } else if (first_) {
      out += R"("value":[)";
    }
  }
  out.append(text);
}

void PackedList::element(std::string_view row, bool as_values, std::string& out) {
  if (first_) {
    if (!keyed_) {
      out += R"("value":[)";
      out.append(row);
      return;
    }
    std::string keys = "[";
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      if (k) keys += ',';
      keys += keys_[k];
    }
    keys += ']';
    out += static_cast<char>(packed::kStart);
    put_u32(out, keys.size());
    out += keys;
    seen_.resize(keys_.size());
    plain_.assign(keys_.size(), 0);
  } else if (!keyed_) {
    out.append(row);
    return;
  }
  if (!as_values) {
    cells_ += static_cast<char>(packed::kRow);
    other(row);
  } else if (values_.empty()) {
    cells_ += static_cast<char>(packed::kNull);
  } else {
    const bool above = above_spans_.size() == values_.size();
    for (std::size_t k = 0; k < values_.size(); ++k) {
      const std::string_view v = values_[k];
      if (above && plain_[k]) {
        const Span a = above_spans_[k];
        if (a.size == v.size() && std::memcmp(above_.data() + a.at, v.data(), v.size()) == 0) {
          cells_ += static_cast<char>(packed::kSame);
          continue;
        }
      }
      cell(k, v);
    }
    // The row's text is kept whole, its values found in it by their places.
    above_.assign(row);
    above_spans_.resize(values_.size());
    for (std::size_t k = 0; k < values_.size(); ++k)
      above_spans_[k] = {static_cast<std::uint32_t>(values_[k].data() - row.data()),
                         static_cast<std::uint32_t>(values_[k].size())};
  }
  if (++rows_ == kPackedFrameRows) part_read(out);
}

void PackedList::cell(std::size_t column, std::string_view v) {
  // A value the reader holds among the frame's others stands for no cell
  // below it.
  plain_[column] = true;
  auto as_other = [&] {
    plain_[column] = false;
    cells_ += static_cast<char>(packed::kOther);
    other(v);
  };
  const char c = v[0];
  if (c == '"') {
    const std::string_view inside = v.substr(1, v.size() - 2);
    if (!std::memchr(inside.data(), '\\', inside.size())) {
      if (std::memchr(inside.data(), '\0', inside.size())) return as_other();
      return text(column, inside);
    }
    if (!unescape(inside, unescaped_)) return as_other();
    return text(column, unescaped_);
  }
  if (v == "null") {
    cells_ += static_cast<char>(packed::kNull);
  } else if (v == "true") {
    cells_ += static_cast<char>(packed::kTrue);
  } else if (v == "false") {
    cells_ += static_cast<char>(packed::kFalse);
  } else if (c == '{' || c == '[' || c == 'n' || c == 't' || c == 'f') {
    as_other();
  } else {
    std::int64_t n = 0;
    if (small_integer(v, n)) {
      cells_ += static_cast<char>(packed::kInteger);
      put_varint(cells_, (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63));
      return;
    }
    double d = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    if (ec != std::errc() || end != v.data() + v.size()) return as_other();
    cells_ += static_cast<char>(packed::kNumber);
    char b[8];
    std::memcpy(b, &d, 8);
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + 8);
    cells_.append(b, 8);
  }
}

std::pair<std::uint32_t, bool> PackedList::SeenTexts::find_or_add(std::string_view text, std::uint32_t place) {
  std::uint32_t hash = 0x811c9dc5;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193;
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] >= 0; slot = (slot + 1) & mask) {
    const Entry& e = entries_[static_cast<std::size_t>(slots_[slot])];
    if (e.hash == hash && e.size == text.size() && std::memcmp(bytes_.data() + e.at, text.data(), text.size()) == 0)
      return {e.place, true};
  }
  if (entries_.size() >= kColumnTextsLookedUp) {
    full_ = true;
    return {place, false};
  }
  slots_[slot] = static_cast<std::int32_t>(entries_.size());
  entries_.push_back({hash, static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(text.size()), place});
  bytes_.append(text);
  if (entries_.size() * 2 > slots_.size()) {
    slots_.assign(slots_.size() * 2, -1);
    const std::size_t grown = slots_.size() - 1;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t at = entries_[e].hash & grown;
      while (slots_[at] >= 0) at = (at + 1) & grown;
      slots_[at] = static_cast<std::int32_t>(e);
    }
  }
  return {place, false};
}

void PackedList::text(std::size_t column, std::string_view bytes) {
  SeenTexts& seen = seen_[column];
  if (!seen.full()) {
    const auto [place, found] = seen.find_or_add(bytes, sent_texts_);
    if (found) {
      cells_ += static_cast<char>(packed::kText);
      put_varint(cells_, place);
      return;
    }
  }
  cells_ += static_cast<char>(packed::kNewText);
  texts_ += '\0';
  texts_.append(bytes);
  ++sent_texts_;
}

void PackedList::other(std::string_view value) {
  others_ += others_.empty() ? '[' : ',';
  others_.append(value);
}

void PackedList::part_read(std::string& out) {
  if (rows_ == 0) return;
  if (!others_.empty()) others_ += ']';
  out += static_cast<char>(packed::kFrame);
  put_u32(out, 16 + cells_.size() + texts_.size() + others_.size());
  put_u32(out, rows_);
  put_u32(out, cells_.size());
  put_u32(out, texts_.size());
  put_u32(out, others_.size());
  out += cells_;
  out += texts_;
  out += others_;
  rows_ = 0;
  cells_.clear();
  texts_.clear();
  others_.clear();
}

}  // namespace orv::rec
