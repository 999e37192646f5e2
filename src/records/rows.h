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

}  // namespace orv::rec
