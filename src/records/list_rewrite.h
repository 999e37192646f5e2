#pragma once
// The reading shared by the writers that send a long list of records in
// another form than its JSON text (records/keys_once.h, records/packed_list.h):
// the text of a reply's list comes in parts, from its opening bracket on and
// through whatever follows its end, and each whole element of the list is
// handed to the writer once, a record with the list's keys as the spans of
// its values. The keys of the list are those of its first row, in their
// order, when that row is a record; a row with just those keys in that order
// is read as its values, any other row (other keys, another order, not a
// record) is handed on as its text. A row cut between two parts waits for
// the part that ends it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::rec {

// Just past the JSON value that starts at `i` in `s`, or npos when the text
// ends inside it (a number or a word ends only at what follows it).
std::size_t json_value_end(std::string_view s, std::size_t i);

class ListRewrite {
 public:
  virtual ~ListRewrite() = default;
  // The next part of a reply's list; appends to `out` what the writer makes
  // of it.
  void feed(std::string_view text, std::string& out);
  // The bytes not yet handed on because the text ended inside a row (none
  // for a whole text).
  std::size_t held() const { return pending_.size(); }

 protected:
  // The text is no list: `text` is the value from its start, then whatever
  // follows, each part as it comes.
  virtual void not_a_list(std::string_view text, std::string& out) = 0;
  // One whole element, `as_values` when it is a record of the list's keys
  // (its values' texts in values_). `first_` holds until the first returns.
  virtual void element(std::string_view row, bool as_values, std::string& out) = 0;
  // The comma between two elements.
  virtual void separator(std::string& out) = 0;
  // The list ended: `text` is from its closing bracket on, then whatever
  // follows, each part as it comes (`first_` still holds for an empty list).
  virtual void after_list(std::string_view text, bool first_part, std::string& out) = 0;
  // The end of each part's elements (before any text after the list).
  virtual void part_read(std::string&) {}

  bool first_ = true;   // no element handed on yet
  bool keyed_ = false;  // the first row was a record: its keys are the list's
  std::vector<std::string> keys_;
  // The spans of one row's values, reused from row to row.
  std::vector<std::string_view> values_;

 private:
  enum class State { head, rows, after, no_list };
  // Reads the record that opens at `at`: `values` when its keys are the
  // list's (or, with `collect`, takes its keys as the list's), its values'
  // texts in values_ and `end` just past it; `other` when it is any other
  // row; `cut` when the text ends inside it.
  enum class Split { values, other, cut };
  Split split(std::string_view s, std::size_t at, bool collect, std::size_t& end);

  State state_ = State::head;
  std::string pending_;  // text of an element not yet whole
};

}  // namespace orv::rec
