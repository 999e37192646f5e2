#pragma once
// Small text helpers of the database module.
#include <string>
#include <string_view>

namespace orv::db {

// Strips leading and trailing Unicode white space (the White_Space property:
// ASCII blanks and controls 9-13, U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000) from UTF-8 text.
std::string_view trim_space(std::string_view s);

// Whether the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view s);

// ASCII lower case; other bytes are kept.
std::string ascii_lower(std::string_view s);

// An SQL identifier in double quotes, inner quotes doubled.
std::string quote_identifier(std::string_view name);

}  // namespace orv::db
