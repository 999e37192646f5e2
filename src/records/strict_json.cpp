/*
 * Parses JSON by recursive descent in one forward pass, into a json value or into the fields of a
 * record, and stops at the first failure with its message, byte position and path. The reading
 * functions share one cursor, which the white-space skipper leaves on the next byte so that
 * callers can choose by it. Containers push a path segment before reading a value and pop it
 * afterwards, so a failure thrown from deep inside still names its place. The two entry functions
 * catch that throw and return it as a value, which describe turns into a line and column.
 */
#include "records/strict_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "records/json.h"

namespace orv::rec::strict {

namespace {

// Good for one text: a throw leaves the cursor, the depth and the path as they stood, so the entry
// functions make a new Reader for each call.
class Reader {
 public:
  explicit Reader(std::string_view s, bool refuse_repeated_keys = false)
      : s_(s), refuse_repeated_keys_(refuse_repeated_keys) {}

  // One whole JSON value and nothing but white space after it.
  json whole() {
    json out;
    value(out);
    if (ws()) peek_fail("trailing characters");
    return out;
  }

  // The record's fields as JSON values (null for an absent optional field).
  std::vector<json> record(std::string_view name, const std::vector<FieldDef>& fields) {
    auto c = ws();
    if (!c) peek_fail("EOF while parsing a value");
    std::vector<json> out(fields.size());
    if (*c == '{') {
      enter();
      ++i_;
      // Presence is kept apart from the values, since a field of kind any may be present and hold
      // null, just what an absent one holds.
      std::vector<bool> seen(fields.size(), false);
      std::optional<std::string> pending;
      bool first = true;
      std::string key;
      while (next_key(first, key)) {
        std::size_t idx = fields.size();
        for (std::size_t f = 0; f < fields.size(); ++f)
          if (fields[f].key == key) idx = f;
        if (idx < fields.size() && seen[idx]) {
          // Held back rather than thrown, so that end_map can first step over a closing brace. In
          // `{"a":"x","a":"y"}` the second key ends at byte 12 and a colon follows, so the failure
          // stands at 12.
          pending = "duplicate field `" + key + "`";
          break;
        }
        // Pushed before the colon is read, so that a missing colon is reported under this key too.
        path_.push_back(Segment{key, std::nullopt});
        colon();
        if (idx < fields.size()) {
          out[idx] = field_value(fields[idx].kind);
          seen[idx] = true;
        } else {
          // An unknown key's value is dropped but still parsed: the cursor must get past it, and
          // bad syntax inside it fails the record.
          json ignored;
          value(ignored);
        }
        path_.pop_back();
      }
      if (!pending) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
          if (seen[f]) continue;
          if (fields[f].required) {
            pending = "missing field `" + std::string(fields[f].key) + "`";
            break;
          }
        }
      }
      // Closing first puts a missing field's position after the brace: `{}` with a required field
      // fails at 2, not 1.
      end_map(pending.has_value());
      leave();
      if (pending) data_fail(*pending);
      return out;
    }
    if (*c == '[') {
      enter();
      ++i_;
      std::optional<std::string> pending;
      bool first = true;
      for (std::size_t f = 0; f < fields.size(); ++f) {
        // At the end of the array the bracket stays unread, so later turns get false again and go
        // on looking for a required field. With a required, an optional and a required field,
        // `["x"]` skips the second and fails at the third with "invalid length 2".
        if (!next_element(first)) {
          if (!fields[f].required) continue;
          pending = "invalid length " + std::to_string(f) + ", expected struct " + std::string(name) + " with " +
                    std::to_string(fields.size()) + " elements";
          break;
        }
        path_.push_back(Segment{{}, f});
        out[f] = field_value(fields[f].kind);
        path_.pop_back();
      }
      end_seq(pending.has_value());
      leave();
      if (pending) data_fail(*pending);
      return out;
    }
    // A malformed scalar throws its syntax failure here, before the wrong type can be reported.
    json found_value = scalar_or_fail();
    data_fail(rec::invalid_type(found_value, "struct " + std::string(name)));
  }

 private:
  // -- positions and failures

  [[noreturn]] void fail_at(bool syntax, std::string msg, std::size_t pos) {
    throw ReadError{syntax, std::move(msg), pos, path_text()};
  }
  // At the byte just looked at (counted as read).
  [[noreturn]] void peek_fail(std::string msg) { fail_at(true, std::move(msg), std::min(s_.size(), i_ + 1)); }
  // At what has been read so far.
  [[noreturn]] void fail(std::string msg) { fail_at(true, std::move(msg), i_); }
  // For text that is well-formed so far but does not fit the record; the false flag tells it from
  // a syntax failure.
  [[noreturn]] void data_fail(std::string msg) { fail_at(false, std::move(msg), i_); }

  // Member keys joined by dots, element indexes in brackets: "payload.items[2]".
  std::string path_text() const {
    std::string out;
    for (std::size_t k = 0; k < path_.size(); ++k) {
      const Segment& seg = path_[k];
      if (seg.index) {
        out += "[" + std::to_string(*seg.index) + "]";
      } else {
        if (k > 0) out += '.';
        out += seg.key;
      }
    }
    return out;
  }

  // Bounds the recursion of value(). The count runs down from kDepthLimit and throws on reaching
  // zero, so one container fewer than the limit can be open at once. It is called before the
  // bracket is consumed, hence the position one past the cursor.
  void enter() {
    if (--depth_ == 0)
      throw ReadError{true, "recursion limit exceeded", std::min(s_.size(), i_ + 1), path_text(), true};
  }
  void leave() { ++depth_; }

  // -- structure

  std::optional<unsigned char> ws() {
    // Skips the four JSON blanks and returns the next byte without consuming it, or nothing at the
    // end of the text. A caller that accepts the byte must advance the cursor itself.
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++i_;
    }
    return std::nullopt;
  }

  // Reads the next member's key; false at the end of the object.
  bool next_key(bool& first, std::string& key) {
    auto c = ws();
    if (!c) peek_fail("EOF while parsing an object");
    // The brace is left for end_map to consume.
    if (*c == '}') return false;
    // A comma counts as a separator only after a first member; in `{,` it falls through to "key
    // must be a string".
    if (*c == ',' && !first) {
      ++i_;
      c = ws();
    } else if (!first) {
      peek_fail("expected `,` or `}`");
    }
    first = false;
    if (!c) peek_fail("EOF while parsing a value");
    if (*c == '}') peek_fail("trailing comma");
    if (*c != '"') peek_fail("key must be a string");
    ++i_;
    key = string_body();
    return true;
  }

  void colon() {
    auto c = ws();
    if (!c) peek_fail("EOF while parsing an object");
    if (*c != ':') peek_fail("expected `:`");
    ++i_;
  }

  // Whether another element follows; false at the end of the array.
  bool next_element(bool& first) {
    auto c = ws();
    if (!c) peek_fail("EOF while parsing a list");
    // Left unread for end_seq, as next_key leaves the brace. A leading comma, as in `[,`, is
    // refused later by value().
    if (*c == ']') return false;
    if (*c == ',' && !first) {
      ++i_;
      c = ws();
    } else if (!first) {
      peek_fail("expected `,` or `]`");
    }
    first = false;
    if (!c) peek_fail("EOF while parsing a value");
    if (*c == ']') peek_fail("trailing comma");
    return true;
  }

  // Closes an object. When the record has already failed, only the reading
  // position moves on; that failure is the one reported.
  void end_map(bool quiet) {
    auto c = ws();
    if (c && *c == '}') {
      ++i_;
      return;
    }
    if (quiet) return;
    if (!c) peek_fail("EOF while parsing an object");
    if (*c == ',') peek_fail("trailing comma");
    peek_fail("trailing characters");
  }

  void end_seq(bool quiet) {
    auto c = ws();
    if (c && *c == ']') {
      ++i_;
      return;
    }
    if (quiet) return;
    if (!c) peek_fail("EOF while parsing a list");
    // Reached when a record's array holds more than its fields: with one field, `["x",]` is a
    // trailing comma and `["x","y"]` trailing characters.
    if (*c == ',') {
      ++i_;
      auto d = ws();
      if (d && *d == ']') peek_fail("trailing comma");
    }
    peek_fail("trailing characters");
  }

  // -- values

  json field_value(FieldKind kind) {
    // Any other kind takes a string alone; an explicit null is refused even when the field is
    // optional.
    if (kind == FieldKind::any) {
      json v;
      value(v);
      return v;
    }
    auto c = ws();
    if (!c) peek_fail("EOF while parsing a value");
    if (*c == '"') {
      ++i_;
      return json(string_body());
    }
    // An empty array or object is enough to name the type found, so the contents are not read and
    // the position stays before the bracket.
    if (*c == '[') data_fail(rec::invalid_type(json::array(), "a string"));
    if (*c == '{') data_fail(rec::invalid_type(json::object(), "a string"));
    json found_value = scalar_or_fail();
    data_fail(rec::invalid_type(found_value, "a string"));
  }

  // A value that is no array or object, read whole so that a refusal can name it.
  json scalar_or_fail() {
    json v;
    value(v);
    return v;
  }

  // Reads one value of any type from the cursor on, calling itself for elements and members. White
  // space after the value is left to the caller.
  void value(json& out) {
    auto c = ws();
    if (!c) peek_fail("EOF while parsing a value");
    switch (*c) {
      case 'n':
        ++i_;
        ident("ull");
        out = nullptr;
        return;
      case 't':
        ++i_;
        ident("rue");
        out = true;
        return;
      case 'f':
        ++i_;
        ident("alse");
        out = false;
        return;
      case '"':
        ++i_;
        out = string_body();
        return;
      case '[': {
        enter();
        ++i_;
        out = json::array();
        bool first = true;
        std::size_t index = 0;
        while (next_element(first)) {
          path_.push_back(Segment{{}, index++});
          json e;
          value(e);
          out.push_back(std::move(e));
          path_.pop_back();
        }
        end_seq(false);
        leave();
        return;
      }
      case '{': {
        enter();
        ++i_;
        out = json::object();
        bool first = true;
        std::string key;
        while (next_key(first, key)) {
          // Checked before the value is read, so the position is just after the repeated key.
          if (refuse_repeated_keys_ && out.contains(key)) fail("duplicate key `" + key + "`");
          path_.push_back(Segment{key, std::nullopt});
          colon();
          json e;
          value(e);
          out[key] = std::move(e);  // unless refused, a repeated key keeps its last value
          path_.pop_back();
        }
        end_map(false);
        leave();
        return;
      }
      default:
        if (*c == '-' || (*c >= '0' && *c <= '9')) {
          number(out);
          return;
        }
        peek_fail("expected value");
    }
  }

  // Matches the rest of a literal whose first letter is already consumed. The byte that differs
  // counts as read: `nux` fails at position 3.
  void ident(const char* rest) {
    for (const char* p = rest; *p; ++p) {
      if (i_ >= s_.size()) fail("EOF while parsing a value");
      if (s_[i_++] != *p) fail("expected ident");
    }
  }

  bool digit_at(std::size_t k) const { return k < s_.size() && s_[k] >= '0' && s_[k] <= '9'; }

  // Checks the JSON grammar by hand first, because from_chars alone would take forms such as `01`.
  // The conversion then runs over exactly the bytes scanned.
  void number(json& out) {
    std::size_t start = i_;
    bool negative = false;
    if (s_[i_] == '-') {
      negative = true;
      ++i_;
    }
    if (i_ >= s_.size()) fail("EOF while parsing a value");
    char first = s_[i_++];
    if (first == '0') {
      if (digit_at(i_)) peek_fail("invalid number");
    } else if (first >= '1' && first <= '9') {
      while (digit_at(i_)) ++i_;
    } else {
      fail("invalid number");
    }
    bool is_float = false;
    if (i_ < s_.size() && s_[i_] == '.') {
      is_float = true;
      ++i_;
      if (!digit_at(i_)) {
        if (i_ < s_.size()) peek_fail("invalid number");
        peek_fail("EOF while parsing a value");
      }
      while (digit_at(i_)) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      is_float = true;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ >= s_.size()) fail("EOF while parsing a value");
      if (!digit_at(i_)) {
        ++i_;
        fail("invalid number");
      }
      while (digit_at(i_)) ++i_;
    }
    const char* b = s_.data() + start;
    const char* e = s_.data() + i_;
    if (!is_float) {
      // The sign picks the integer type, so that both 64-bit ranges keep their exact values:
      // -9223372036854775808 fits the signed one and 18446744073709551615 the unsigned one, while
      // 18446744073709551616 goes on to the double below.
      if (negative) {
        std::int64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
          out = v;
          return;
        }
      } else {
        std::uint64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
          out = v;
          return;
        }
      }
      // Integers beyond 64 bits are kept as real numbers.
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    // from_chars gives this same error for too large and too small and stores no value, so the
    // text itself has to decide: 1e400 is refused, 1e-400 becomes zero with its sign kept.
    if (r.ec == std::errc::result_out_of_range) {
      if (overflows(std::string_view(b, static_cast<std::size_t>(e - b)))) fail("number out of range");
      d = negative ? -0.0 : 0.0;  // too small to tell from zero
    } else if (r.ec != std::errc() || !std::isfinite(d)) {
      fail("number out of range");
    }
    out = d;
  }

  // Whether a well-formed number that does not fit a double is too large
  // (rather than too small): its decimal exponent is above zero.
  static bool overflows(std::string_view t) {
    // Works out the power of ten of the first nonzero digit. `123e400` has 3 integer digits,
    // giving 2 + 400 = 402; `0.001e400` has 2 zeros after the point, giving -3 + 400 = 397;
    // `1e-400` gives -400, so it is too small.
    std::size_t k = 0;
    if (t[k] == '-') ++k;
    long long magnitude = 0;
    bool nonzero = false;
    long long int_digits = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
      if (t[k] != '0' || nonzero) {
        nonzero = true;
        ++int_digits;
      }
      ++k;
    }
    long long frac_zeros = 0;
    if (k < t.size() && t[k] == '.') {
      ++k;
      bool seen = nonzero;
      while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
        if (!seen && t[k] == '0') ++frac_zeros;
        if (t[k] != '0') seen = true;
        ++k;
      }
    }
    long long exp = 0;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
      ++k;
      bool neg = false;
      if (k < t.size() && (t[k] == '+' || t[k] == '-')) neg = t[k++] == '-';
      while (k < t.size()) {
        // Digits are ignored once the exponent reaches 100000000, which keeps a very long one from
        // overflowing the integer. The rest of the text is digits alone, as number() has checked.
        if (exp < 100000000) exp = exp * 10 + (t[k] - '0');
        ++k;
      }
      if (neg) exp = -exp;
    }
    magnitude = nonzero ? int_digits - 1 + exp : -(frac_zeros + 1) + exp;
    return magnitude > 0;
  }

  unsigned hex4() {
    if (i_ + 4 > s_.size()) {
      // With fewer than four bytes left, the failure is placed at the end of the text.
      i_ = s_.size();
      fail("EOF while parsing a string");
    }
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("invalid escape");
    }
    return v;
  }

  // Appends one code point as one to four bytes: U+20AC takes the third branch and becomes E2 82
  // AC. It does not check for surrogates, so string_body must pair or refuse them first.
  static void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Length of the well-formed UTF-8 sequence at k, or 0.
  std::size_t utf8_len(std::size_t k) const {
    // Expects a byte of 0x80 or more, as string_body takes ASCII itself. Stray continuation bytes,
    // C0, C1 and F5 upward match no range and give 0.
    auto at = [&](std::size_t j) { return static_cast<unsigned char>(s_[j]); };
    unsigned char c = at(k);
    auto cont = [&](std::size_t j) { return j < s_.size() && (at(j) & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(k + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(k + 1) || !cont(k + 2)) return 0;
      unsigned char c1 = at(k + 1);
      if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
      if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(k + 1) || !cont(k + 2) || !cont(k + 3)) return 0;
      unsigned char c1 = at(k + 1);
      // Below 0x90 the code point would fit three bytes; after F4, 0x90 and above would pass
      // U+10FFFF.
      if (c == 0xF0 && c1 < 0x90) return 0;
      if (c == 0xF4 && c1 >= 0x90) return 0;
      return 4;
    }
    return 0;
  }

  // The rest of a string after its opening quote, escapes decoded.
  std::string string_body() {
    std::string out;
    // Bad UTF-8 is only noted until the closing quote, so another failure later in the same string
    // is reported in its place.
    bool bad_utf8 = false;
    for (;;) {
      if (i_ >= s_.size()) fail("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        if (bad_utf8) fail("invalid unicode code point");
        return out;
      }
      if (c == '\\') {
        ++i_;
        if (i_ >= s_.size()) fail("EOF while parsing a string");
        char e = s_[i_++];
        // A zero means no single-character escape, which leaves `u` or a failure.
        if (const char plain = strict::simple_escape(e)) {
          out += plain;
          continue;
        }
        switch (e) {
          case 'u': {
            unsigned n1 = hex4();
            if (n1 >= 0xDC00 && n1 <= 0xDFFF) fail("lone leading surrogate in hex escape");
            if (n1 >= 0xD800 && n1 <= 0xDBFF) {
              if (i_ >= s_.size()) fail("EOF while parsing a string");
              if (s_[i_] != '\\') {
                ++i_;
                fail("unexpected end of hex escape");
              }
              ++i_;
              if (i_ >= s_.size()) fail("EOF while parsing a string");
              if (s_[i_] != 'u') {
                ++i_;
                fail("unexpected end of hex escape");
              }
              ++i_;
              unsigned n2 = hex4();
              if (n2 < 0xDC00 || n2 > 0xDFFF) fail("lone leading surrogate in hex escape");
              put_utf8(out, ((n1 - 0xD800) << 10 | (n2 - 0xDC00)) + 0x10000);
            } else {
              put_utf8(out, n1);
            }
            break;
          }
          default:
            fail("invalid escape");
        }
        continue;
      }
      if (c < 0x20) {
        ++i_;
        fail("control character (\\u0000-\\u001F) found while parsing a string");
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++i_;
        continue;
      }
      std::size_t len = utf8_len(i_);
      if (len == 0) {
        bad_utf8 = true;
        // Moves on a single byte, so that a quote or backslash right after the bad byte is still
        // seen.
        ++i_;
        continue;
      }
      out.append(s_.data() + i_, len);
      i_ += len;
    }
  }

  // A view: the text must outlive the Reader.
  std::string_view s_;
  bool refuse_repeated_keys_ = false;
  std::size_t i_ = 0;
  int depth_ = kDepthLimit;
  // An element when index is set, otherwise a member named by key.
  struct Segment {
    std::string key;
    std::optional<std::size_t> index;
  };
  std::vector<Segment> path_;
};

}  // namespace

std::string describe(const ReadError& e, std::string_view body) {
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < e.position && k < body.size(); ++k) {
    if (body[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  std::string out;
  if (!e.path.empty()) out += e.path + ": ";
  out += e.message;
  out += " at line " + std::to_string(line) + " column " + std::to_string(e.position - line_start);
  return out;
}

std::variant<json, ReadError> read_value(std::string_view text, bool refuse_repeated_keys) {
  try {
    Reader r(text, refuse_repeated_keys);
    return r.whole();
  } catch (const ReadError& e) {
    return e;
  }
}

// The values come back in the order of `fields`, whether the text is an object or an array. A
// repeated field of the record fails, but within a field of kind any a repeated key keeps its last
// value, as the Reader is made without the refusal.
std::variant<std::vector<json>, ReadError> read_record(std::string_view text, std::string_view name,
                                                       const std::vector<FieldDef>& fields) {
  try {
    Reader r(text);
    return r.record(name, fields);
  } catch (const ReadError& e) {
    return e;
  }
}

}  // namespace orv::rec::strict
