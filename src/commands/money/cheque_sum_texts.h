#pragma once
// The texts of the cheque replies whose sums would leave the 64-bit range,
// each naming the reply that would carry them.
#include <string_view>

namespace orv::cheques::texts {

inline constexpr std::string_view received_stats_too_large =
    "مبالغ آمار چک‌های دریافتی از بیشترین مقدار قابل نمایش بیشتر است";
inline constexpr std::string_view issued_stats_too_large =
    "مبالغ آمار چک‌های پرداختی از بیشترین مقدار قابل نمایش بیشتر است";
inline constexpr std::string_view report_stats_too_large =
    "مبالغ گزارش چک‌ها از بیشترین مقدار قابل نمایش بیشتر است";

}  // namespace orv::cheques::texts
