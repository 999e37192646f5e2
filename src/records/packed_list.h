#pragma once
// A long list of records sent as values its reader takes without parsing any
// text. In the window's web view the parse of a list's text costs half a
// microsecond for each short text it makes, and reading the text byte by
// byte in the page's reply worker took about as long as the command; here
// the host reads the text once and the worker only copies numbers and the
// bytes of texts it has not had before. Only a reader that asks for this
// form gets it.
//
// After the reply's `{"ok":true,` comes a NUL byte (no JSON text holds one),
// then, all integers little-endian:
//
//   u32 n, and n bytes: the list's keys as a JSON array (the first row's, in
//       their order);
//   frames, each of up to kPackedFrameRows rows: the byte 1, a u32 of the
//       frame's length and then
//         u32 rows, u32 cells, u32 texts, u32 others (the sizes in bytes of
//         the three parts that follow):
//         the rows' cells, row after row;
//         the texts first sent in this frame, each after a NUL byte, as UTF-8;
//         a JSON array of the values of its OTHER cells and ROW rows, in
//         order, or nothing when there are none;
//   the byte 2, and after it, to the reply's end, what followed the list's
//   closing bracket: `}`, or the failure that closed it
//   (`,"ok":false,"error":"…"}`).
//
// A row whose keys are the list's is its cells in the order of the keys, each
// a kind byte and what that kind holds (in a list of no keys, the byte kNull
// alone); any other row is the byte kRow alone, its value the next of the
// frame's others. A text is the next of the list's
// texts (all the texts it has sent, in the order sent) or one sent before,
// by its place among them: a text that repeats down a column (a date, a
// status, a category) is sent once. A cell the same as the one above it, in
// the last row of cells, is kSame; a nested value never is, but for the empty
// list, which is no other: most records' lists of tags are empty, and each
// as an other was parsed in the reply worker and copied to the page again.
//
// A list that is empty or whose first row is no record goes as its text
// (`"value":[…]`), and so does a reply that is no list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/list_rewrite.h"

namespace orv::rec {

namespace packed {
// The kinds of a cell, and what follows each.
enum Kind : unsigned char {
  kInteger = 0,  // a varint of the zigzagged value (one of up to 15 digits)
  kNumber = 1,   // 8 bytes: any other number as a double
  kText = 2,     // a varint: the place of a text sent before
  kNewText = 3,  // nothing: the next text of the frame's texts
  kNull = 4,
  kTrue = 5,
  kFalse = 6,
  kSame = 7,        // the cell above
  kOther = 8,       // the next of the frame's others
  kRow = 9,         // the whole row is the next of the frame's others
  kEmptyList = 10,  // nothing: a list of no values (a record's tags), made anew for each cell
};
inline constexpr unsigned char kStart = 0, kFrame = 1, kEnd = 2;
}  // namespace packed

inline constexpr std::size_t kPackedFrameRows = 1000;

// The cells of a packed list, as the frames above: written by the rewrite of
// a list's text (PackedList), or straight from the rows of a list whose text
// is never made (TextRows::pack_next). Both give a row's values the same way,
// so that the bytes are the same whichever way a row came. A row's cells are
// given in the order of the list's keys, one call each, then end_row.
class PackedCells {
 public:
  // The list's keys, each as its JSON text (quotes and escapes included),
  // in the order of the rows' cells: the head of the list into `out`.
  void start(const std::vector<std::string>& keys, std::string& out);
  std::size_t width() const { return width_; }

  void integer(std::int64_t n) {
    // Up to 15 digits, as a list's text is read; a longer one as the double
    // its text reads as.
    constexpr std::int64_t kDigits15 = 999'999'999'999'999;
    if (n >= -kDigits15 && n <= kDigits15) return put_integer(n);
    put_double(static_cast<double>(n));
  }
  // A number as its JSON text reads (that of write_double).
  void number(double d);
  // A text of well-formed UTF-8 (see well_formed_text).
  void text(std::string_view bytes);
  // A text of any bytes: its cell and true when they are well-formed UTF-8,
  // nothing and false when not (the caller writes such a text its own way).
  // One pass over the bytes answers both that and whether a NUL is among
  // them.
  bool checked_text(std::string_view bytes);
  void null() { put_fixed(packed::kNull); }
  void boolean(bool b) { put_fixed(b ? packed::kTrue : packed::kFalse); }
  // Any JSON value by its text: a nested value, or a value read from a
  // list's text.
  void value(std::string_view json);
  void end_row(std::string& out);
  // A row that is not the list's keys' values, by its JSON text.
  void row_text(std::string_view json, std::string& out);
  // A row of a list of no keys.
  void empty_row(std::string& out);
  // The frame of the rows so far (nothing when there are none).
  void flush(std::string& out);
  // The rows so far, and the end of the list: what follows it in the reply
  // comes next.
  void end(std::string& out);

 private:
  // The value of one cell, to be found again in the cell below it.
  struct Above {
    unsigned char kind = packed::kOther;  // kOther: none, or one no cell stands for
    std::uint64_t bits = 0;
    std::string bytes;
  };
  Above& next_column() { return above_[column_++]; }
  // Each cell is its value's kind and payload, or kSame when the cell above
  // held the same (a nested value other than the empty list, or a text the
  // texts cannot carry, never stands for the one below it). The writers of
  // most cells are here, so that a record's packing, which runs them for
  // every cell of every row, makes no call for them.
  void put_fixed(packed::Kind kind) {
    Above& a = next_column();
    if (has_above_ && a.kind == kind) {
      cells_.push(static_cast<char>(packed::kSame));
      return;
    }
    a.kind = kind;
    cells_.push(static_cast<char>(kind));
  }
  // Writes kSame and answers true when the cell above held this number;
  // otherwise keeps it for the cell below and writes its kind.
  bool put_same_number(packed::Kind kind, std::uint64_t bits) {
    Above& a = next_column();
    if (has_above_ && a.kind == kind && a.bits == bits) {
      cells_.push(static_cast<char>(packed::kSame));
      return true;
    }
    a.kind = kind;
    a.bits = bits;
    cells_.push(static_cast<char>(kind));
    return false;
  }
  void put_integer(std::int64_t n) {
    const auto bits = static_cast<std::uint64_t>(n);
    if (put_same_number(packed::kInteger, bits)) return;
    cells_.varint((bits << 1) ^ static_cast<std::uint64_t>(n >> 63));
  }
  void put_double(double d);
  // A text sent before in this column: the cell above (kSame) or a place
  // among the column's texts. Such a text was well-formed and NUL-free when
  // it first came. `hash` is set for a column that looks its texts up.
  bool put_sent_text(std::string_view bytes, std::uint32_t& hash);
  // Any other text, well-formed and NUL-free.
  void put_new_text(std::string_view bytes, std::uint32_t hash);
  void put_text(std::string_view bytes) {
    std::uint32_t hash = 0;
    if (!put_sent_text(bytes, hash)) put_new_text(bytes, hash);
  }
  void put_other(std::string_view value);
  // A text holding a NUL, which the texts cannot carry: as its JSON string.
  void nul_text(std::string_view bytes);
  void frame_row(std::string& out);

  std::size_t width_ = 0;
  std::size_t column_ = 0;
  bool has_above_ = false;  // a row of cells was written
  std::vector<Above> above_;
  // The frame being made.
  std::uint32_t rows_ = 0;
  // The cells of the frame: nearly every cell appends a byte or two, so a
  // byte is a store and a compare here, with room kept from frame to frame.
  class CellBytes {
   public:
    void push(char c) {
      if (size_ == room_.size()) grow(1);
      room_[size_++] = c;
    }
    // An unsigned integer 7 bits a byte, low bits first, each byte but
    // the last with its top bit set.
    void varint(std::uint64_t v) {
      if (room_.size() - size_ < 10) grow(10);
      char* to = room_.data() + size_;
      while (v >= 0x80) {
        *to++ = static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
      }
      *to++ = static_cast<char>(v);
      size_ = static_cast<std::size_t>(to - room_.data());
    }
    void append(const char* p, std::size_t n) {
      if (room_.size() - size_ < n) grow(n);
      std::memcpy(room_.data() + size_, p, n);
      size_ += n;
    }
    std::string_view view() const { return {room_.data(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

   private:
    void grow(std::size_t n) { room_.resize(std::max(room_.size() * 2, size_ + n + 4096)); }
    std::string room_;
    std::size_t size_ = 0;
  };
  CellBytes cells_;
  std::string texts_, others_;
  // The texts a column has sent, found by their bytes, until it has sent
  // too many different ones to be worth looking up (names, descriptions).
  class SeenTexts {
   public:
    static std::uint32_t hash(std::string_view text);
    // The place among the list's texts of the text of this hash, or -1 when
    // it is not here.
    std::int64_t find(std::string_view text, std::uint32_t hash) const;
    // Keeps a new text, which has that place, while there is room.
    void add(std::string_view text, std::uint32_t hash, std::uint32_t place);
    bool full() const { return full_; }

   private:
    struct Entry {
      std::uint32_t at = 0, size = 0, place = 0;
    };
    // Each slot holds its entry's hash (high half) beside the entry's index
    // plus one (low half; 0 is an empty slot), so that a probe passing an
    // entry of another hash reads the slot alone: most cells miss, and an
    // entry read for each probe took a second wait on memory.
    static std::uint64_t slot_of(std::uint32_t hash, std::size_t entry) {
      return (std::uint64_t{hash} << 32) | (entry + 1);
    }
    std::vector<std::uint64_t> slots_ = std::vector<std::uint64_t>(64, 0);
    std::vector<Entry> entries_;
    std::string bytes_;
    bool full_ = false;
  };
  std::vector<SeenTexts> seen_;
  std::uint32_t sent_texts_ = 0;
  std::string unescaped_, scratch_;
};

// Whether `s` is well-formed UTF-8, as a JSON string carries it without a
// replacement.
bool well_formed_text(std::string_view s);
// The same, telling in `nul` whether a NUL byte is among them.
bool well_formed_text(std::string_view s, bool& nul);

// `feed` appends to `out` what follows the reply's `{"ok":true,` in the form
// above.
class PackedList : public ListRewrite {
 public:
  // The cells of a list read so far whose further rows may be given as
  // cells instead of text: a list of records, every row fed whole; null
  // for any other.
  PackedCells* cells_to_go_on() { return keyed_ && !first_ && !ended_ && held() == 0 ? &cells_ : nullptr; }

 private:
  void not_a_list(std::string_view text, std::string& out) override;
  void element(std::string_view row, bool as_values, std::string& out) override;
  void separator(std::string& out) override {
    if (!keyed_) out += ',';
  }
  void after_list(std::string_view text, bool first_part, std::string& out) override;
  void part_read(std::string& out) override { cells_.flush(out); }

  PackedCells cells_;
  bool ended_ = false;
};

}  // namespace orv::rec
