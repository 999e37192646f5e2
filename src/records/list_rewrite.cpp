#include "records/list_rewrite.h"

#include <algorithm>
#include <cstring>

namespace orv::rec {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skip_space(std::string_view s, std::size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

// Just past the string that opens at `i`, or kNone when the text ends inside
// it. Most strings (keys, codes, dates) are short and are read a character at
// a time; past that the quotes are found by memchr, and a quote ends the
// string unless an odd number of backslashes comes just before it.
std::size_t string_end(std::string_view s, std::size_t i) {
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t j = i + 1;  // the next character that no backslash escapes
  for (const std::size_t near = std::min(n, j + 24); j < near; ++j) {
    if (p[j] == '\\')
      ++j;
    else if (p[j] == '"')
      return j + 1;
  }
  while (j < n) {
    const void* q = std::memchr(p + j, '"', n - j);
    if (!q) return kNone;
    const std::size_t quote = static_cast<std::size_t>(static_cast<const char*>(q) - p);
    std::size_t before = quote;
    while (before > j && p[before - 1] == '\\') --before;
    if ((quote - before) % 2 == 0) return quote + 1;
    j = quote + 1;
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

// Whether `s` holds `bytes` at `at`; most are a few bytes long, shorter than
// the call of memcmp.
bool same_bytes(std::string_view s, std::size_t at, std::string_view bytes) {
  if (s.size() - at < bytes.size()) return false;
  const char* p = s.data() + at;
  for (std::size_t k = 0; k < bytes.size(); ++k)
    if (p[k] != bytes[k]) return false;
  return true;
}

}  // namespace

std::size_t json_value_end(std::string_view s, std::size_t i) { return value_end(s, i); }

void ListRewrite::feed(std::string_view text, std::string& out) {
  if (state_ == State::after) return after_list(text, false, out);
  if (state_ == State::no_list) return not_a_list(text, out);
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
        state_ = State::no_list;
        return not_a_list(in.substr(at), out);
      }
      state_ = State::rows;
      ++at;
      continue;
    }
    if (in[at] == ']') {
      part_read(out);
      state_ = State::after;
      return after_list(in.substr(at), true, out);
    }
    if (in[at] == ',') {
      separator(out);
      ++at;
      continue;
    }
    // A record is read once, for its extent and its values together.
    std::size_t end = kNone;
    bool as_values = false;
    if (in[at] == '{' && (first_ || keyed_)) {
      const Split read = split(in, at, first_, end);
      if (read == Split::cut) {
        pending_.assign(in.substr(at));
        return part_read(out);
      }
      as_values = read == Split::values;
    }
    if (!as_values) {
      end = value_end(in, at);
      if (end == kNone) {
        pending_.assign(in.substr(at));
        return part_read(out);
      }
    }
    if (first_) keyed_ = as_values;
    element(in.substr(at, end - at), as_values, out);
    first_ = false;
    at = end;
  }
  part_read(out);
}

ListRewrite::Split ListRewrite::split(std::string_view s, std::size_t at, bool collect, std::size_t& end) {
  values_.clear();
  auto refuse = [&] {
    if (collect) keys_.clear();
    return Split::other;
  };
  auto cut = [&] {
    if (collect) keys_.clear();
    return Split::cut;
  };
  std::size_t i = skip_space(s, at + 1);
  if (i >= s.size()) return cut();
  if (s[i] == '}') {
    end = i + 1;
    return keys_.empty() ? Split::values : Split::other;
  }
  for (std::size_t k = 0;; ++k) {
    if (s[i] != '"') return refuse();
    std::size_t key_end = kNone;
    // Most rows name the list's keys: a key whose bytes are the list's, its
    // quotes included, ends where that one does.
    if (!collect && k < keys_.size() && same_bytes(s, i, keys_[k])) {
      key_end = i + keys_[k].size();
    } else {
      key_end = string_end(s, i);
      if (key_end == kNone) return cut();
      const std::string_view key = s.substr(i, key_end - i);
      if (collect)
        keys_.emplace_back(key);
      else
        return Split::other;
    }
    i = skip_space(s, key_end);
    if (i >= s.size()) return cut();
    if (s[i] != ':') return refuse();
    i = skip_space(s, i + 1);
    if (i >= s.size()) return cut();
    const std::size_t value = value_end(s, i);
    if (value == kNone) return cut();
    values_.push_back(s.substr(i, value - i));
    i = skip_space(s, value);
    if (i >= s.size()) return cut();
    if (s[i] == '}') {
      if (k + 1 != keys_.size()) return refuse();
      end = i + 1;
      return Split::values;
    }
    if (s[i] != ',') return refuse();
    i = skip_space(s, i + 1);
    if (i >= s.size()) return cut();
  }
}

}  // namespace orv::rec
