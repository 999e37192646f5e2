#pragma once
// The six canonical payment methods and the one mapping from the many labels
// the page, older data and imported files use for them. Every writer of a
// payment method, and every "is this paid by cheque?" test, goes through here.
#include <string>
#include <string_view>

namespace orv::payment_method {

inline constexpr std::string_view cash = "cash";
inline constexpr std::string_view card = "card";
inline constexpr std::string_view cheque = "cheque";
inline constexpr std::string_view transfer = "transfer";
inline constexpr std::string_view credit = "credit";
inline constexpr std::string_view other = "other";

}  // namespace orv::payment_method

namespace orv {

// Trims Unicode white space, then matches the label exactly (letter case
// counts); any label it does not know is cash. Never fails.
std::string_view normalize_payment_method(std::string_view label);

// A payment by cheque moves no money until the cheque is cashed.
inline bool is_cheque_payment(std::string_view label) {
  return normalize_payment_method(label) == payment_method::cheque;
}

}  // namespace orv
