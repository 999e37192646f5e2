/*
 * Works out the next free number for an income or an expense. It reads the stored numbers that
 * carry the kind's prefix, takes the highest counter among them and steps upward until a probe
 * finds no record with that number. The two commands at the end differ in the kind they pass.
 */
#include "commands/cashflow/numbering.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "db/typed_read.h"
#include "table/command.h"

namespace orv::cashflow {

namespace {

// The counter of a stored number, when it has one that fits in 64 bits.
std::optional<std::int64_t> counter_of(std::string_view stored, std::size_t prefix_bytes) {
  // substr throws when its start lies past the end, so a shorter text is turned away first.
  if (stored.size() < prefix_bytes) return std::nullopt;
  auto digits = leading_digits(stored.substr(prefix_bytes));
  if (digits.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Digits too many for 64 bits count as no counter, so such a number does not move the sequence
  // on.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

std::string candidate(std::string_view prefix, std::int64_t counter) {
  std::string digits = std::to_string(counter);
  // 42 becomes 000042, while 1234567 keeps its seven digits.
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return std::string(prefix) + digits;
}

}  // namespace

std::string_view leading_digits(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return s.substr(0, n);
}

Result<std::string> generate_prefixed_number(db::Connection& db, const CashflowKind& kind) {
  const std::string col(kind.number_column), table(kind.table);
  std::int64_t max = 0;
  {
    auto s = db.prepare("SELECT " + col + " FROM " + table + " WHERE " + col + " LIKE ?1");
    s.bind(1, std::string(kind.number_prefix) + "%");
    while (s.step()) {
      auto stored = db::typed::opt_text_view(s, 0);
      if (!stored) continue;
      if (auto v = counter_of(*stored, kind.number_prefix.size()); v && *v > max) max = *v;
    }
  }
  const std::string probe_sql = "SELECT 1 FROM " + table + " WHERE " + col + " = ?1 LIMIT 1";
  for (;;) {
    // Tested before the increment, because signed overflow is undefined. Each turn raises the
    // counter, so the loop ends with a free number or with this refusal.
    if (max == std::numeric_limits<std::int64_t>::max()) return err(std::string(texts::numbering_exhausted));
    ++max;
    std::string next = candidate(kind.number_prefix, max);
    auto probe = db.prepare(probe_sql);
    probe.bind(1, next);
    if (!probe.step()) return next;
  }
}

namespace {

Result<std::string> generate_income_number(db::Connection& db) { return generate_prefixed_number(db, income_kind); }
Result<std::string> generate_expense_number(db::Connection& db) { return generate_prefixed_number(db, expense_kind); }

const Registration numbering_commands{
    command("generate_income_number", Runs::task, generate_income_number),
    command("generate_expense_number", Runs::task, generate_expense_number),
};

}  // namespace

}  // namespace orv::cashflow
