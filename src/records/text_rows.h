#pragma once
// A list written straight from the rows it is read from. Where rec::Rows<R>
// fills one record per row and then writes it, a TextRows<R> writes each row's
// object into the reply itself, the values going from their source to the text
// without a record or a copy of their texts in between. It stands for the same
// std::vector<R> in the page's contract and in both key orders, and, like
// Rows, it is written while its statement is still open (is_rows), under the
// lock of the command that answers it.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "records/packed_list.h"
#include "records/reply_stream.h"
#include "records/rows.h"
#include "records/write.h"

namespace orv::rec {

template <class R>
struct TextRows {
  using value_type = R;
  // Appends the next row's object in the given key order and answers true;
  // answers false, having appended nothing, after the last row.
  std::function<bool(std::string&, KeyOrder)> write_next;
  // The expected number of rows, to size the text once; 0 when counting them
  // would cost more than growing the text as it fills.
  std::size_t size_hint = 0;
  // The next row as the cells of a packed list, in the order of the keys in
  // the given key order, and true; false, having given nothing, after the
  // last row. It reads on from where write_next left off, for a list that
  // goes to a reader that takes it packed; none: the list goes as its text.
  std::function<bool(PackedCells&, KeyOrder)> pack_next;
};

template <class R>
struct is_rows<TextRows<R>> : std::true_type {};

// The text write_string gives for `s` when `s` is well-formed UTF-8 (nothing
// to replace), and true; false, with nothing appended, when it is not.
bool write_valid_string(std::string& out, std::string_view s);

// A streamed list whose reader takes it packed goes on as cells once its
// first piece is due: the text written so far (`[` and whole rows) is
// rewritten packed in `out`, and the rewrite answered, whose cells the
// further rows are given to; null, with `out` as it was, when the list cannot
// go on packed (its rows are no records of one set of keys).
std::unique_ptr<PackedList> repack_for_stream(std::string& out);

// Found for a TextRows by argument-dependent lookup, ahead of the general
// write_value, wherever a reply is written.
template <class R>
void write_value(std::string& out, const TextRows<R>& v, KeyOrder order) {
  out += '[';
  const bool streams = stream_claim(out);
  const std::size_t before = out.size();
  if (v.write_next(out, order)) {
    // Room for the rest from the first row's share, as for Rows; a streamed
    // list needs room for a piece only.
    if (streams)
      reserve_reply(out, 2 * kStreamPiece);
    else if (v.size_hint > 16)
      reserve_reply(out, (out.size() - before + 1) * (v.size_hint - 1) * 3 / 2);
    // Without a count the text grows fourfold before it runs short, so that a
    // long list is copied into new room a few times rather than at every
    // doubling. (A row goes in whole or in pieces of at most 16 KB.)
    constexpr std::size_t kAhead = std::size_t{64} << 10, kFirstRoom = std::size_t{256} << 10;
    // Tried once, when the first piece is due.
    bool may_pack = streams && v.pack_next && stream_packs();
    for (;;) {
      if (streams) {
        if (may_pack && out.size() >= kStreamStart) {
          may_pack = false;
          if (auto list = repack_for_stream(out)) {
            PackedCells& cells = *list->cells_to_go_on();
            stream_now(out);
            while (v.pack_next(cells, order)) {
              cells.end_row(out);
              stream_now(out);  // a frame, when one was made
            }
            cells.end(out);
            return;
          }
        }
        stream_rows(out);
      }
      if (v.size_hint == 0 && out.capacity() - out.size() < kAhead)
        reserve_reply(out, std::max(out.size() * 3, kFirstRoom));
      out += ',';
      if (!v.write_next(out, order)) {
        out.pop_back();
        break;
      }
    }
  }
  out += ']';
}

}  // namespace orv::rec
