#pragma once
// A list answered while its rows are read. A listing of many rows returns
//
//   Result<rec::Rows<Contact>>
//
// whose `next` fills the next record and answers false after the last. The
// table writes each record the moment it is read, while the body's statement
// is still open under the database lock, so the list is never held as
// records: for 100,000 contacts that is tens of megabytes that are neither
// allocated nor touched. One record is reused for every row, so `next` sets
// every field of it. The JSON and the page's contract are those of
// std::vector<R>.
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

namespace orv::rec {

template <class R>
struct Rows {
  using value_type = R;
  std::function<bool(R&)> next;
  std::size_t size_hint = 0;  // the expected number of rows, to size the text once
};

template <class T>
struct is_rows : std::false_type {};
template <class R>
struct is_rows<Rows<R>> : std::true_type {};

enum class KeyOrder;  // records/write.h

// A list that writes its own JSON text, for a long list that the body holds
// more compactly than as records (texts in one block, fields in slots) and
// that it writes faster than record by record. `write` appends the text of
// the whole array in the given key order; the text and the page's contract
// must be those of std::vector<R>. It is written after the database lock is
// let go, so it holds everything it writes.
template <class R>
struct WrittenList {
  using value_type = R;
  std::function<void(std::string& out, KeyOrder order)> write;
};

template <class T>
struct is_written_list : std::false_type {};
template <class R>
struct is_written_list<WrittenList<R>> : std::true_type {};

}  // namespace orv::rec
