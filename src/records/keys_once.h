#pragma once
// A long list of records names the same keys in every row, and in most
// lists the keys are half of the text or more (an income's nineteen keys
// are 270 of its 420 bytes). Where the text has to cross a slow link (the
// window's web view takes its bytes at 50–130 MB/s), a list whose reader
// asks for it goes out naming its keys once:
//
//   {"ok":true,"keys":["id","name"],"value":[
//   [1,"a"],
//   [2,"b"],
//   {"row":{"id":3}}]}
//
// The first row's keys, in their order, are the list's; every row with just
// those keys in that order goes as the array of its values, any other row
// (other keys, another order, not a record) as {"row": <the row>}. A list
// whose first row is no record goes as it was: {"ok":true,"value":[…]}.
// What follows the list goes as it was.
//
// Each row has a line of its own: a line break after the list's opening
// bracket and after every comma between rows, and none anywhere else (a raw
// line break is never inside a JSON string, so one between a row's parts
// becomes a space). The reader finds the rows by their line breaks, with no
// pass of its own over the text in between.
//
// A value the same as the one above it (in the last row sent as values) is
// left out: `[2,,"c"]` under `[1,"b","a"]` is `[2,"b","c"]`. Down a list the
// same date, status, category or empty field comes row after row, and each
// byte left out is one less to carry and to read. A nested value (an object
// or an array) is always written. The text is then no longer JSON: only a
// reader that asks for this form gets it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::rec {

class KeysOnce {
 public:
  // The next part of a reply's list, from its opening bracket on and through
  // whatever follows its end; appends to `out` the text that follows the
  // reply's `{"ok":true,` in the form above. A row cut between two parts
  // waits for the part that ends it.
  void feed(std::string_view text, std::string& out);
  // The rows not yet written because the text ended inside them (none for a
  // whole text).
  std::size_t held() const { return pending_.size(); }

 private:
  enum class State { head, rows, after };
  // Writes one whole element of the list, as the values in values_ or as it is.
  void element(std::string_view row, bool as_values, std::string& out);
  // Reads the record that opens at `at`: `values` when its keys are the
  // list's (or, with `collect`, takes its keys as the list's), its values'
  // texts in values_ and `end` just past it; `other` when it is any other
  // row; `cut` when the text ends inside it.
  enum class Split { values, other, cut };
  Split split(std::string_view s, std::size_t at, bool collect, std::size_t& end);

  State state_ = State::head;
  bool first_ = true;   // no element written yet
  bool keyed_ = false;  // the first row was a record: its keys are the list's
  std::vector<std::string> keys_;
  std::string pending_;  // text of an element not yet whole
  // The spans of one row's values, reused from row to row.
  std::vector<std::string_view> values_;
  // The values of the last row sent as values, one after another, and where
  // each ends; none before the first.
  std::string above_;
  std::vector<std::size_t> above_ends_;
};

}  // namespace orv::rec
