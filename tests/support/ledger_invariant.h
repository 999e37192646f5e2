#pragma once
// Checks of the account ledger's invariants for tests of every subsystem that
// moves money:
//   EXPECT_TRUE(orv::test::ledger_consistent(*t.db()));
// and a snapshot of all balances to show that an undo put everything back:
//   auto before = orv::test::account_balances(*t.db());
//   ... add, then cancel ...
//   EXPECT_EQ(orv::test::account_balances(*t.db()), before);
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "db/connection.h"

namespace orv::test {

// Every account's stored balance equals the sum of its ledger rows.
inline ::testing::AssertionResult ledger_balances_match(db::Connection& c) {
  auto s = c.prepare(
      "SELECT a.id, a.balance, COALESCE(SUM(l.amount), 0) FROM financial_accounts a "
      "LEFT JOIN account_ledger_entries l ON l.account_id = a.id GROUP BY a.id "
      "HAVING a.balance IS NOT COALESCE(SUM(l.amount), 0) ORDER BY a.id");
  std::string bad;
  while (s.step())
    bad += " account " + std::to_string(s.i64(0)) + ": balance " + s.text(1) + ", ledger sum " + s.text(2) + ";";
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "balance differs from its ledger rows:" << bad;
}

// No row is zero; "out" rows are negative, every other row positive.
inline ::testing::AssertionResult ledger_signs_valid(db::Connection& c) {
  auto s = c.prepare(
      "SELECT id, direction, amount FROM account_ledger_entries "
      "WHERE amount = 0 OR (direction = 'out' AND amount > 0) OR (direction <> 'out' AND amount < 0) ORDER BY id");
  std::string bad;
  while (s.step()) bad += " row " + std::to_string(s.i64(0)) + " " + s.text(1) + " " + s.text(2) + ";";
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ledger rows with a wrong sign:" << bad;
}

// Each transfer has exactly its two rows: out of the source and into the
// destination for its amount, each naming the other account; no transfer row
// is left without its transfer.
inline ::testing::AssertionResult transfers_paired(db::Connection& c) {
  std::string bad;
  {
    auto s = c.prepare(
        "SELECT t.id FROM account_transfers t WHERE "
        "(SELECT COUNT(*) FROM account_ledger_entries l WHERE l.source_type = 'transfer' AND l.source_id = t.id) <> 2 "
        "OR NOT EXISTS (SELECT 1 FROM account_ledger_entries l WHERE l.source_type = 'transfer' AND "
        "  l.source_id = t.id AND l.account_id = t.source_account_id AND l.amount = -t.amount AND "
        "  l.direction = 'out' AND l.counterparty_account_id = t.destination_account_id) "
        "OR NOT EXISTS (SELECT 1 FROM account_ledger_entries l WHERE l.source_type = 'transfer' AND "
        "  l.source_id = t.id AND l.account_id = t.destination_account_id AND l.amount = t.amount AND "
        "  l.direction = 'in' AND l.counterparty_account_id = t.source_account_id) "
        "ORDER BY t.id");
    while (s.step()) bad += " transfer " + std::to_string(s.i64(0)) + " lacks its two rows;";
  }
  {
    auto s = c.prepare(
        "SELECT l.id FROM account_ledger_entries l WHERE l.source_type = 'transfer' AND NOT EXISTS "
        "(SELECT 1 FROM account_transfers t WHERE t.id = l.source_id) ORDER BY l.id");
    while (s.step()) bad += " row " + std::to_string(s.i64(0)) + " names no transfer;";
  }
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "transfers out of pair:" << bad;
}

// All of the above.
inline ::testing::AssertionResult ledger_consistent(db::Connection& c) {
  for (auto check : {ledger_balances_match, ledger_signs_valid, transfers_paired}) {
    auto r = check(c);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// Every account's stored balance by id.
inline std::map<std::int64_t, std::int64_t> account_balances(db::Connection& c) {
  std::map<std::int64_t, std::int64_t> out;
  auto s = c.prepare("SELECT id, balance FROM financial_accounts ORDER BY id");
  while (s.step()) out[s.i64(0)] = s.i64(1);
  return out;
}

inline std::int64_t account_balance(db::Connection& c, std::int64_t account_id) {
  return c.one_i64("SELECT balance FROM financial_accounts WHERE id = ?1", account_id).value_or(0);
}

}  // namespace orv::test
