/*
 * Decodes the packed bytes in one forward pass: a start byte and the JSON array of keys, then
 * frames, then an end byte and the trailing text. Each frame carries its cells, its new texts and
 * a JSON array of values that have no cell form of their own. The table of texts and the last
 * decoded record carry over from frame to frame, so frames must be read in order.
 */
#pragma once
// A reader of the packed form of a long list (records/packed_list.h) for the
// tests of its writers: it reads what follows the reply's `{"ok":true,` into
// the list it stands for, as the page makes it (each record's keys in the
// list's order), and what followed the list.
//
//   auto r = orv::test::read_packed(sent);  // nullopt: not packed, or broken
//   EXPECT_EQ(r->rows, ojson::parse(list));
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/json.h"
#include "records/packed_list.h"

namespace orv::test {

struct PackedRead {
  ojson rows = ojson::array();
  std::string after;  // what followed the list: "}" or its failure
  std::size_t frames = 0;
  std::size_t texts = 0;  // the texts sent, each once
};

inline std::optional<PackedRead> read_packed(std::string_view s) {
  namespace p = rec::packed;
  std::size_t at = 0;
  // Little-endian, folded from the highest byte down: 2C 01 00 00 gives 1 * 256 + 44 = 300.
  auto u32 = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v * 256 + static_cast<unsigned char>(s[i + k]);
    return v;
  };
  // Seven bits a byte, lowest first, the high bit meaning more follow; i ends past the last byte.
  // AC 02 gives 44 + 2 * 128 = 300.
  auto varint = [&](std::size_t& i) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const auto b = static_cast<unsigned char>(s[i++]);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
  };
  if (s.size() < 5 || s[0] != static_cast<char>(p::kStart)) return std::nullopt;
  const std::uint32_t keys_size = u32(1);
  ojson keys = ojson::parse(s.substr(5, keys_size), nullptr, false);
  if (!keys.is_array()) return std::nullopt;
  at = 5 + keys_size;
  PackedRead r;
  std::vector<std::string> texts;
  std::vector<ojson> above;
  while (at < s.size() && s[at] == static_cast<char>(p::kFrame)) {
    // The length after the marker covers four u32 fields (row count, then the byte sizes of cells,
    // texts and others) and those three sections. Sizes 10, 6 and 2 need a length of 16 + 18 = 34.
    const std::size_t end = at + 5 + u32(at + 1);
    const std::size_t head = at + 5;
    const std::uint32_t rows = u32(head);
    const std::size_t cells_end = head + 16 + u32(head + 4);
    const std::size_t texts_end = cells_end + u32(head + 8);
    if (texts_end + u32(head + 12) != end || end > s.size()) return std::nullopt;
    ojson others = texts_end < end ? ojson::parse(s.substr(texts_end, end - texts_end)) : ojson::array();
    std::size_t other = 0;
    // the frame's new texts, each after a NUL
    std::vector<std::string> fresh;
    for (std::size_t i = cells_end; i < texts_end;) {
      if (s[i] != '\0') return std::nullopt;
      // A text runs to the next NUL or the section's end, so two NULs in a row hold an empty text.
      const void* next = std::memchr(s.data() + i + 1, '\0', texts_end - i - 1);
      const std::size_t stop = next ? static_cast<std::size_t>(static_cast<const char*>(next) - s.data()) : texts_end;
      fresh.emplace_back(s.substr(i + 1, stop - i - 1));
      i = stop;
    }
    std::size_t fresh_at = 0;
    std::size_t i = head + 16;
    for (std::uint32_t row = 0; row < rows; ++row) {
      // A whole record taken from others leaves above alone, so a later kSame still refers to the
      // last record read cell by cell.
      if (i < cells_end && s[i] == static_cast<char>(p::kRow)) {
        ++i;
        r.rows.push_back(others.at(other++));
        continue;
      }
      ojson record = ojson::object();
      // Without keys there are no cells to read, so a single kNull byte stands for each empty
      // record.
      if (keys.empty() && s[i++] != static_cast<char>(p::kNull)) return std::nullopt;
      std::vector<ojson> cells;
      for (std::size_t k = 0; k < keys.size(); ++k) {
        ojson v;
        switch (static_cast<unsigned char>(s[i++])) {
          case p::kInteger: {
            const std::uint64_t z = varint(i);
            // Zigzag: the low bit is the sign, so 4 gives 2 and 5 gives 2 ^ -1 = -3.
            v = static_cast<double>(static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1));
            break;
          }
          case p::kNumber: {
            double d = 0;
            std::memcpy(&d, s.data() + i, 8);
            i += 8;
            v = d;
            break;
          }
          case p::kText:
            v = texts.at(varint(i));
            break;
          case p::kNewText:
            // Appended at first use, which gives the text the index that later kText cells name,
            // in this frame or a following one.
            texts.push_back(fresh.at(fresh_at++));
            v = texts.back();
            break;
          case p::kNull:
            v = nullptr;
            break;
          case p::kTrue:
            v = true;
            break;
          case p::kFalse:
            v = false;
            break;
          case p::kSame:
            // Before the first record above is empty, so there is nothing to repeat.
            if (above.size() != keys.size()) return std::nullopt;
            v = above[k];
            break;
          case p::kOther:
            v = others.at(other++);
            break;
          case p::kEmptyList:
            v = ojson::array();
            break;
          default:
            return std::nullopt;
        }
        cells.push_back(v);
        record[keys[k].get<std::string>()] = std::move(v);
      }
      above = std::move(cells);
      r.rows.push_back(std::move(record));
    }
    // Cells, new texts and others must all be used up exactly; a leftover means the row count or a
    // section disagrees with the rest.
    if (i != cells_end || fresh_at != fresh.size() || other != others.size()) return std::nullopt;
    ++r.frames;
    at = end;
  }
  if (at >= s.size() || s[at] != static_cast<char>(p::kEnd)) return std::nullopt;
  r.after = s.substr(at + 1);
  r.texts = texts.size();
  return r;
}

}  // namespace orv::test
