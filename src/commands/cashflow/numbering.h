#pragma once
// The next free income or expense number: the prefix, then one more than the
// highest counter in use written with at least six digits (INC-000042). Only
// the digits directly after the prefix count, and the prefix is matched without
// regard to letter case; a number given by hand moves the sequence on. Nothing
// is reserved: until a record takes it, every call gives the same number.
#include <string>
#include <string_view>

#include "commands/cashflow/cashflow_kind_internal.h"
#include "core/result.h"
#include "db/connection.h"

namespace orv::cashflow {

namespace texts {
inline constexpr std::string_view numbering_exhausted =
    "شماره‌گذاری به بیشترین مقدار رسیده است";
}  // namespace texts

// The ASCII digits at the start of `s`, up to the first other character.
std::string_view leading_digits(std::string_view s);

// At the largest 64-bit counter there is no next number: a refusal, never a
// wrapped one.
Result<std::string> generate_prefixed_number(db::Connection& db, const CashflowKind& kind);

}  // namespace orv::cashflow
