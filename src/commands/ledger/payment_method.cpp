#include "commands/ledger/payment_method.h"

#include <array>
#include <utility>

#include "core/trim.h"

namespace orv {
namespace {

namespace pm = payment_method;

// English forms as stored and as older data wrote them, and the Persian labels
// of the page. A label in other letter case is deliberately not matched.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kLabels{{
    {"card", pm::card},
    {"card_to_card", pm::card},
    {"کارت به کارت", pm::card},
    {"cheque", pm::cheque},
    {"چک", pm::cheque},
    {"transfer", pm::transfer},
    {"bank_transfer", pm::transfer},
    {"واریز بانکی", pm::transfer},
    {"credit", pm::credit},
    {"اعتباری", pm::credit},
    {"other", pm::other},
    {"سایر", pm::other},
}};

}  // namespace

std::string_view normalize_payment_method(std::string_view label) {
  std::string_view t = text::trim(label);
  for (const auto& [from, to] : kLabels)
    if (t == from) return to;
  return pm::cash;
}

}  // namespace orv
