#pragma once
// The cheque tables against the ledger, checked after every command a test
// calls: a cheque whose status is exactly "cashed" has exactly one
// "cheque_cashed" row of its own direction (received "in", issued "out"), for
// its amount, on the account it names as cashed into; a cheque of any other
// status has none, and no row names a cheque that is gone. The one exception
// is a cheque that came in already cashed from an older program: it names no
// account and has no row, since its money was never booked here.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/connection.h"

namespace orv::test {

inline ::testing::AssertionResult cheque_cashing_consistent(db::Connection& c) {
  std::string bad;
  for (std::string_view table : {"cheques_received", "cheques_issued"}) {
    const bool received = table == "cheques_received";
    const std::string dir = received ? "'in'" : "'out'";
    const std::string sign = received ? "c.amount" : "-c.amount";
    const std::string rows =
        "FROM account_ledger_entries l WHERE l.source_type = 'cheque_cashed' AND l.source_id = c.id AND "
        "l.direction = " +
        dir;
    auto s = c.prepare(
        "SELECT id, status, n, fitting FROM (SELECT c.id, c.status, c.cashed_account_id AS account, (SELECT COUNT(*) " +
        rows + ") AS n, (SELECT COUNT(*) " + rows + " AND l.amount = " + sign +
        " AND l.account_id IS c.cashed_account_id) AS fitting FROM " + std::string(table) +
        " c) WHERE CASE WHEN status = 'cashed' THEN NOT ((n = 1 AND fitting = 1) OR (n = 0 AND account IS NULL)) "
        "ELSE n <> 0 END ORDER BY id");
    while (s.step())
      bad += " " + std::string(table) + " " + s.text(0) + " (" + s.text(1) + ") has " + s.text(2) + " rows, " +
             s.text(3) + " of its amount on its account;";
  }
  auto orphans = c.prepare(
      "SELECT l.id FROM account_ledger_entries l WHERE l.source_type = 'cheque_cashed' AND NOT EXISTS ("
      "SELECT 1 FROM cheques_received r WHERE l.direction = 'in' AND r.id = l.source_id) AND NOT EXISTS ("
      "SELECT 1 FROM cheques_issued i WHERE l.direction = 'out' AND i.id = l.source_id) ORDER BY l.id");
  while (orphans.step()) bad += " ledger row " + orphans.text(0) + " names no cheque;";
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cheque cashing rows out of line:" << bad;
}

}  // namespace orv::test
