#include "records/keys_once.h"

#include <cstring>

namespace orv::rec {

void KeysOnce::not_a_list(std::string_view text, std::string& out) {
  if (first_) out += R"("value":)";
  first_ = false;
  out.append(text);
}

void KeysOnce::after_list(std::string_view text, bool first_part, std::string& out) {
  if (first_part && first_) out += R"("value":[)";
  out.append(text);
}

void KeysOnce::element(std::string_view row, bool as_values, std::string& out) {
  if (first_) {
    if (keyed_) {
      out += R"("keys":[)";
      for (std::size_t k = 0; k < keys_.size(); ++k) {
        if (k) out += ',';
        out += keys_[k];
      }
      out += "],";
    }
    // The line break tells the reader that each row has a line of its own.
    out += "\"value\":[\n";
  }
  const std::size_t row_start = out.size();
  if (!as_values) {
    // An array in a list of values would be read as values: any other row
    // of a list that names its keys goes in a record of its own.
    if (keyed_) out += R"({"row":)";
    out.append(row);
    if (keyed_) out += '}';
  } else {
    out += '[';
    const bool above = above_ends_.size() == values_.size();
    for (std::size_t k = 0; k < values_.size(); ++k) {
      if (k) out += ',';
      const std::string_view v = values_[k];
      if (above && v[0] != '{' && v[0] != '[') {
        const std::size_t from = k ? above_ends_[k - 1] : 0;
        if (std::string_view(above_).substr(from, above_ends_[k] - from) == v) continue;
      }
      out.append(v);
    }
    out += ']';
    above_.clear();
    above_ends_.clear();
    for (const std::string_view v : values_) {
      above_.append(v);
      above_ends_.push_back(above_.size());
    }
  }
  // A raw line break is never inside a JSON string: any the row held was a
  // space between its parts, and the only ones left are those between rows.
  for (char* c = out.data() + row_start;
       (c = static_cast<char*>(std::memchr(c, '\n', static_cast<std::size_t>(out.data() + out.size() - c))));)
    *c++ = ' ';
}

}  // namespace orv::rec
