#pragma once
// Trimming by Unicode White_Space, the rule for every free text the user types
// (names, dates, descriptions, method labels). The zero-width non-joiner is
// part of Persian words and is never trimmed.
#include <string>
#include <string_view>

namespace orv::text {

// The label without leading and trailing Unicode white space; a view into `s`.
std::string_view trim(std::string_view s);

inline std::string trimmed(std::string_view s) { return std::string(trim(s)); }

}  // namespace orv::text
