#pragma once
// Small text helpers of the database module. Trimming is text::trim
// (core/trim.h), the one rule for every text.
#include <string>
#include <string_view>

namespace orv::db {

// Whether the bytes are well-formed UTF-8.
bool valid_utf8(std::string_view s);

// ASCII lower case; other bytes are kept.
std::string ascii_lower(std::string_view s);

// An SQL identifier in double quotes, inner quotes doubled.
std::string quote_identifier(std::string_view name);

}  // namespace orv::db
