#include "records/keys_once.h"

#include <cstring>

namespace orv::rec {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

// Just past the string that opens at `i`, or kNone when the text ends inside it.
std::size_t string_end(std::string_view s, std::size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return kNone;
}

// Just past the value that starts at `i`, or kNone when the text ends inside
// it (a number or a word ends only at what follows it).
std::size_t value_end(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (c == '"') return string_end(s, i);
  if (c == '{' || c == '[') {
    std::size_t depth = 0;
    for (; i < s.size(); ++i) {
      const char d = s[i];
      if (d == '"') {
        i = string_end(s, i);
        if (i == kNone) return kNone;
        --i;
      } else if (d == '{' || d == '[') {
        ++depth;
      } else if ((d == '}' || d == ']') && --depth == 0) {
        return i + 1;
      }
    }
    return kNone;
  }
  for (; i < s.size(); ++i)
    if (s[i] == ',' || s[i] == ']' || s[i] == '}' || is_space(s[i])) return i;
  return kNone;
}

}  // namespace

void KeysOnce::feed(std::string_view text, std::string& out) {
  if (state_ == State::after) {
    out.append(text);
    return;
  }
  std::string joined;
  std::string_view in = text;
  if (!pending_.empty()) {
    pending_.append(text);
    joined.swap(pending_);
    in = joined;
  }
  out.reserve(out.size() + in.size());
  for (std::size_t at = skip_space(in, 0); at < in.size(); at = skip_space(in, at)) {
    if (state_ == State::head) {
      if (in[at] != '[') {  // no list: nothing to take out
        out += R"("value":)";
        out.append(in.substr(at));
        state_ = State::after;
        return;
      }
      state_ = State::rows;
      ++at;
      continue;
    }
    if (in[at] == ']') {
      if (first_) out += R"("value":[)";
      out.append(in.substr(at));
      state_ = State::after;
      return;
    }
    if (in[at] == ',') {
      out += ",\n";
      ++at;
      continue;
    }
    const std::size_t end = value_end(in, at);
    if (end == kNone) {
      pending_.assign(in.substr(at));
      return;
    }
    element(in.substr(at, end - at), out);
    at = end;
  }
}

void KeysOnce::element(std::string_view row, std::string& out) {
  bool as_values = false;
  if (first_) {
    first_ = false;
    keyed_ = split(row, true);
    as_values = keyed_;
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
  } else {
    as_values = keyed_ && split(row, false);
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

bool KeysOnce::split(std::string_view row, bool collect) {
  values_.clear();
  auto refuse = [&] {
    if (collect) keys_.clear();
    return false;
  };
  if (row.empty() || row[0] != '{') return refuse();
  std::size_t i = skip_space(row, 1);
  if (i < row.size() && row[i] == '}') return i + 1 == row.size() && keys_.empty();
  for (std::size_t k = 0;; ++k) {
    if (i >= row.size() || row[i] != '"') return refuse();
    const std::size_t key_end = string_end(row, i);
    if (key_end == kNone) return refuse();
    const std::string_view key = row.substr(i, key_end - i);
    if (collect)
      keys_.emplace_back(key);
    else if (k >= keys_.size() || keys_[k] != key)
      return false;
    i = skip_space(row, key_end);
    if (i >= row.size() || row[i] != ':') return refuse();
    i = skip_space(row, i + 1);
    if (i >= row.size()) return refuse();
    const std::size_t end = value_end(row, i);
    if (end == kNone) return refuse();
    values_.push_back(row.substr(i, end - i));
    i = skip_space(row, end);
    if (i < row.size() && row[i] == '}') return i + 1 == row.size() && k + 1 == keys_.size() ? true : refuse();
    if (i >= row.size() || row[i] != ',') return refuse();
    i = skip_space(row, i + 1);
  }
}

}  // namespace orv::rec
