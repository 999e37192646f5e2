/*
 * Turns the elements that ListRewrite::feed hands over into a binary stream when the list's first
 * row is a record, and passes any other reply on as JSON text. PackedList picks the form on the
 * first element. For a packed list, start writes the keys, each row goes through value and end_row
 * (or row_text or empty_row), and end closes the stream. PackedCells gathers cells, new texts and
 * JSON leftovers in three buffers that flush writes as one frame. What each column has sent is
 * remembered across frames, so frames have to be read in order.
 */
#include "records/packed_list.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "records/strict_json.h"
#include "records/write.h"

namespace orv::rec {

namespace {

// A column's texts are looked up among those it has sent until it has sent
// this many different ones.
constexpr std::size_t kColumnTextsLookedUp = 4096;

// Lowest byte first on every machine: 270 (0x10e) goes out as 0e 01 00 00. The cast keeps the low
// 32 bits, so a size of 4 GiB or more would wrap.
void put_u32(std::string& out, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                     static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
  out.append(b, 4);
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

// For example, 0xe9 takes two bytes: 0xc0 | 3 and 0x80 | 0x29, that is c3 a9.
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
        // Leaves `i` on the last hex digit; the loop's own ++i steps past it.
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
  // Fifteen digits fit an int64 with no overflow check in the loop, and stay below 2^53, so a
  // double holds them exactly too. A lone "-" has no digits and is refused.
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

// For callers that need no word on NULs; checked_text asks for it, since a NUL changes how the
// text is sent.
bool well_formed_text(std::string_view s) {
  bool nul = false;
  return well_formed_text(s, nul);
}

void PackedList::not_a_list(std::string_view text, std::string& out) {
  if (first_) out += R"("value":)";
  first_ = false;
  out.append(text);
}

// A packed list is closed by its end mark, so the bracket is dropped and the text after it follows
// directly. An empty list never reached element, so its opening is written here, just before the
// bracket that `text` starts with.
void PackedList::after_list(std::string_view text, bool first_part, std::string& out) {
  if (first_part) {
    if (keyed_) {
      cells_.end(out);
      ended_ = true;
      text.remove_prefix(1);  // the list's closing bracket
    } else if (first_) {
      out += R"("value":[)";
    }
  }
  out.append(text);
}

// The first row settles the form for the whole list: when it is no record, later rows are appended
// as they came, even if they are records.
void PackedList::element(std::string_view row, bool as_values, std::string& out) {
  if (first_) {
    if (!keyed_) {
      out += R"("value":[)";
      out.append(row);
      return;
    }
    cells_.start(keys_, out);
  } else if (!keyed_) {
    out.append(row);
    return;
  }
  if (!as_values) return cells_.row_text(row, out);
  // Happens when the list's first row is {}: the list then has no keys, and each later {} counts
  // as a row of values with none in it.
  if (values_.empty()) return cells_.empty_row(out);
  for (const std::string_view v : values_) cells_.value(v);
  cells_.end_row(out);
}

// The keys still have their JSON quotes, so joining them with commas makes a valid array: "id" and
// "name" give ["id","name"], sent with its length of 13 before it. This has to run before any
// value, as it sizes the per-column state that column_ indexes.
void PackedCells::start(const std::vector<std::string>& keys, std::string& out) {
  std::string list = "[";
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k) list += ',';
    list += keys[k];
  }
  list += ']';
  out += static_cast<char>(packed::kStart);
  put_u32(out, list.size());
  out += list;
  width_ = keys.size();
  seen_.resize(width_);
  above_.resize(width_);
}

void PackedCells::put_double(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, 8);
  // The bits are handed over, not the value, so that 0.0 and -0.0 stay different.
  if (put_same_number(packed::kNumber, bits)) return;
  char b[8];
  std::memcpy(b, &d, 8);
  if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + 8);
  cells_.append(b, 8);
}

// The cell is just the kind byte; the JSON itself joins an array that flush closes, its items in
// the order of their cells. Setting the column's kind keeps put_sent_text from matching the next
// row against an older text.
void PackedCells::put_other(std::string_view value) {
  next_column().kind = packed::kOther;
  cells_.push(static_cast<char>(packed::kOther));
  others_ += others_.empty() ? '[' : ',';
  others_.append(value);
}

// True when the text went out as a repeat, either of the value above or of an earlier text of this
// column by its place. On false nothing is written and the column has not moved, so the caller
// still has to send the text; `hash` is then set for put_new_text unless the column is full, where
// it is not needed.
bool PackedCells::put_sent_text(std::string_view bytes, std::uint32_t& hash) {
  Above& a = above_[column_];
  if (has_above_ && a.kind == packed::kText && a.bytes == bytes) {
    ++column_;
    cells_.push(static_cast<char>(packed::kSame));
    return true;
  }
  const SeenTexts& seen = seen_[column_];
  if (seen.full()) return false;
  hash = SeenTexts::hash(bytes);
  const std::int64_t place = seen.find(bytes, hash);
  if (place < 0) return false;
  a.kind = packed::kText;
  a.bytes.assign(bytes);
  ++column_;
  cells_.push(static_cast<char>(packed::kText));
  cells_.varint(static_cast<std::uint64_t>(place));
  return true;
}

// The place recorded is the count before this text, taken over all columns and frames, so it must
// go up even when a full column no longer records its texts. The NUL put before each text is what
// marks them apart, which is why a text holding one goes through nul_text.
void PackedCells::put_new_text(std::string_view bytes, std::uint32_t hash) {
  Above& a = above_[column_];
  a.kind = packed::kText;
  a.bytes.assign(bytes);
  SeenTexts& seen = seen_[column_];
  if (!seen.full()) seen.add(bytes, hash, sent_texts_);
  ++column_;
  cells_.push(static_cast<char>(packed::kNewText));
  texts_ += '\0';
  texts_.append(bytes);
  ++sent_texts_;
}

// The range test has to come before the cast, which is undefined for a double that an int64 cannot
// hold. NaN fails the comparisons and takes the longer way below.
void PackedCells::number(double d) {
  // A whole double (most amounts) is written as its integer and ".0", which
  // reads back as the same double: it needs neither its text nor the read.
  if (d > -1e15 && d < 1e15 && static_cast<double>(static_cast<std::int64_t>(d)) == d) return put_double(d);
  char b[kDoubleRoom];
  value(std::string_view(b, static_cast<std::size_t>(write_double(b, d) - b)));
}

void PackedCells::text(std::string_view bytes) {
  // A NUL would end the text there: such a text goes as its JSON string.
  if (std::memchr(bytes.data(), '\0', bytes.size())) return nul_text(bytes);
  put_text(bytes);
}

bool PackedCells::checked_text(std::string_view bytes) {
  // Only a text this column has not sent yet needs the check.
  std::uint32_t hash = 0;
  if (put_sent_text(bytes, hash)) return true;
  bool nul = false;
  // On false nothing has been written and the column is still open, so the caller has to fill it
  // some other way.
  if (!well_formed_text(bytes, nul)) return false;
  if (nul)
    nul_text(bytes);
  else
    put_new_text(bytes, hash);
  return true;
}

void PackedCells::nul_text(std::string_view bytes) {
  scratch_.clear();
  write_string(scratch_, bytes);
  put_other(scratch_);
}

// `v` is one whole JSON value and must not be empty. A string with no backslash is sent straight
// from the row; one with escapes is decoded into unescaped_ first. Whatever has no exact packed
// form falls back to put_other with its own JSON.
void PackedCells::value(std::string_view v) {
  const char c = v[0];
  if (c == '"') {
    const std::string_view inside = v.substr(1, v.size() - 2);
    if (!std::memchr(inside.data(), '\\', inside.size())) {
      if (std::memchr(inside.data(), '\0', inside.size())) return put_other(v);
      return put_text(inside);
    }
    if (!unescape(inside, unescaped_)) return put_other(v);
    return put_text(unescaped_);
  }
  if (v == "null") return put_fixed(packed::kNull);
  if (v == "true") return put_fixed(packed::kTrue);
  if (v == "false") return put_fixed(packed::kFalse);
  if (v == "[]") return put_fixed(packed::kEmptyList);
  if (c == '{' || c == '[' || c == 'n' || c == 't' || c == 'f') return put_other(v);
  std::int64_t n = 0;
  if (small_integer(v, n)) return put_integer(n);
  double d = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
  // A number out of a double's range, such as 1e999, or one not read to its end keeps its JSON
  // text.
  if (ec != std::errc() || end != v.data() + v.size()) return put_other(v);
  put_double(d);
}

void PackedCells::frame_row(std::string& out) {
  if (++rows_ == kPackedFrameRows) flush(out);
}

// From here on the row just written is the one above. row_text and empty_row leave that alone, so
// a later row is compared with the last one sent as values.
void PackedCells::end_row(std::string& out) {
  column_ = 0;
  has_above_ = true;
  frame_row(out);
}

void PackedCells::row_text(std::string_view json, std::string& out) {
  cells_.push(static_cast<char>(packed::kRow));
  others_ += others_.empty() ? '[' : ',';
  others_.append(json);
  frame_row(out);
}

// One cell stands for the whole row; without it the row would be counted in the frame but leave no
// trace among the cells.
void PackedCells::empty_row(std::string& out) {
  cells_.push(static_cast<char>(packed::kNull));
  frame_row(out);
}

std::uint32_t PackedCells::SeenTexts::hash(std::string_view text) {
  std::uint32_t hash = 0x811c9dc5;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x01000193;
  return hash;
}

// A slot holds the hash in its high half and the entry's index plus one in its low half, so 0
// means unused. The search ends at an unused slot, which add guarantees by keeping the table at
// most half full. The mask needs a power of two as the table's size.
std::int64_t PackedCells::SeenTexts::find(std::string_view text, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::uint64_t v = slots_[slot];
    if (static_cast<std::uint32_t>(v >> 32) != hash) continue;
    const Entry& e = entries_[static_cast<std::size_t>(static_cast<std::uint32_t>(v)) - 1];
    if (e.size == text.size() && std::memcmp(bytes_.data() + e.at, text.data(), text.size()) == 0) return e.place;
  }
  return -1;
}

// The caller has already looked the text up: duplicates are not checked for here. The first text
// past the limit marks the column full, and from then on its texts are matched only against the
// row above.
void PackedCells::SeenTexts::add(std::string_view text, std::uint32_t hash, std::uint32_t place) {
  if (entries_.size() >= kColumnTextsLookedUp) {
    full_ = true;
    return;
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != 0) slot = (slot + 1) & mask;
  slots_[slot] = slot_of(hash, entries_.size());
  entries_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(text.size()), place});
  bytes_.append(text);
  // With 16 slots the ninth entry doubles the table to 32. Entries are placed again from the hash
  // in their slot, without reading their texts.
  if (entries_.size() * 2 > slots_.size()) {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t grown = slots_.size() - 1;
    for (const std::uint64_t v : old) {
      if (v == 0) continue;
      std::size_t at = static_cast<std::uint32_t>(v >> 32) & grown;
      while (slots_[at] != 0) at = (at + 1) & grown;
      slots_[at] = v;
    }
  }
}

// To be called between rows, since cells of an unfinished row are not in the row count. The
// leading length covers the four sizes (16 bytes) and the three buffers: 30 bytes of cells, 12 of
// texts and no others give 58. The seen texts, the row above and sent_texts_ are kept, as later
// frames refer back to them.
void PackedCells::flush(std::string& out) {
  if (rows_ == 0) return;
  if (!others_.empty()) others_ += ']';
  out += static_cast<char>(packed::kFrame);
  put_u32(out, 16 + cells_.size() + texts_.size() + others_.size());
  put_u32(out, rows_);
  put_u32(out, cells_.size());
  put_u32(out, texts_.size());
  put_u32(out, others_.size());
  out.append(cells_.view());
  out += texts_;
  out += others_;
  rows_ = 0;
  cells_.clear();
  texts_.clear();
  others_.clear();
}

void PackedCells::end(std::string& out) {
  flush(out);
  out += static_cast<char>(packed::kEnd);
}

}  // namespace orv::rec
