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

#include "records/list_rewrite.h"

namespace orv::rec {

// `feed` appends to `out` the text that follows the reply's `{"ok":true,`
// in the form above.
class KeysOnce : public ListRewrite {
 private:
  void not_a_list(std::string_view text, std::string& out) override;
  // Writes one whole element of the list, as the values in values_ or as it is.
  void element(std::string_view row, bool as_values, std::string& out) override;
  void separator(std::string& out) override { out += ",\n"; }
  void after_list(std::string_view text, bool first_part, std::string& out) override;

  // The values of the last row sent as values, one after another, and where
  // each ends; none before the first.
  std::string above_;
  std::vector<std::size_t> above_ends_;
};

}  // namespace orv::rec
