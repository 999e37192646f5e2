#pragma once
// The one strict JSON reader for text that comes from outside the program:
// the LAN server's and the browser bridge's request bodies, and the replies
// of the outside web services. A 128th nested array or object is refused, so
// no text can make the reader, or anything that later walks or copies the
// value it built, recurse without bound. Strings must be valid UTF-8 and
// numbers finite; integers keep their sign apart (unsigned when not negative).
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/json.h"

namespace orv::rec::strict {

inline constexpr int kDepthLimit = 128;

// The character a JSON escape of one letter after its backslash stands for
// (`n` for a line break, `"` for a quote...), or 0 for any other letter:
// `u` and the letters JSON has no escape for.
constexpr char simple_escape(char e) {
  switch (e) {
    case '"':
    case '\\':
    case '/':
      return e;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

struct ReadError {
  bool syntax;  // malformed JSON rather than JSON of the wrong shape
  std::string message;
  std::size_t position;   // bytes of the text read when the reader stopped
  std::string path;       // where inside the record, "" for the record itself
  bool too_deep = false;  // nested past the limit
};

enum class FieldKind { text, any };
struct FieldDef {
  std::string_view key;
  FieldKind kind;
  bool required;
};

// One whole JSON value with nothing but white space after it. With
// `refuse_repeated_keys`, an object that names one key twice is refused.
std::variant<json, ReadError> read_value(std::string_view text, bool refuse_repeated_keys = false);
// The fields of one record, given as an object or as an array of the fields
// in order (null for an absent optional field). Only the first JSON value is
// read; what follows it is not looked at.
std::variant<std::vector<json>, ReadError> read_record(std::string_view text, std::string_view name,
                                                       const std::vector<FieldDef>& fields);

// "path: message at line L column C".
std::string describe(const ReadError& e, std::string_view text);

}  // namespace orv::rec::strict
