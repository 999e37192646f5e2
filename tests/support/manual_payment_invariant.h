#pragma once
// The traceability of manual payments, for every test that moves money with a
// contact:
//   EXPECT_TRUE(orv::test::manual_payments_traceable(*t.db()));
// Every manual payment that is not cancelled accounts for each unit it used:
//   amount - MAX(remaining, 0) = its linked document payments + the
//   settlements it made + the settlements that consumed it + its live
//   auto-credit rows,
// and its remaining amount stays within 0..amount.
#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"

namespace orv::test {

inline ::testing::AssertionResult manual_payments_traceable(db::Connection& c) {
  if (!c.exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'manual_payment_settlements'"))
    return ::testing::AssertionSuccess();
  auto s = c.prepare(
      "SELECT id, amount, remaining_amount, traced FROM ("
      " SELECT m.id, m.amount, m.remaining_amount,"
      "  (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE manual_payment_id = m.id)"
      "  + (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements WHERE manual_payment_id = m.id)"
      "  + (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements"
      "     WHERE target_kind = 'manual_payment' AND target_id = m.id)"
      "  + (SELECT COALESCE(SUM(x.amount), 0) FROM contact_manual_payments x WHERE x.batch_source_id = m.id"
      "     AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled') AS traced"
      " FROM contact_manual_payments m WHERE m.status IS NOT 'cancelled')"
      " WHERE amount - MAX(remaining_amount, 0) <> traced OR remaining_amount < 0 OR remaining_amount > amount"
      " ORDER BY id");
  std::string bad;
  while (s.step())
    bad += " payment " + std::to_string(s.i64(0)) + ": amount " + s.text(1) + ", remaining " + s.text(2) + ", traced " +
           s.text(3) + ";";
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "manual payments not accounted for:" << bad;
}

}  // namespace orv::test
