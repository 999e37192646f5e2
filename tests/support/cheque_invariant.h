#pragma once
// The cheque tables against the ledger, checked after every command a test
// calls: a cheque whose status is exactly "cashed" has at most one
// "cheque_cashed" row of its own direction (received "in", issued "out"), for
// its amount, and no other cheque, present or gone, has one. (Deleting a
// document takes back the cashing rows of its cheques and leaves the cheques
// as they are, so a cashed cheque may have none.)
#include <gtest/gtest.h>

#include <string>

#include "db/connection.h"

namespace orv::test {

inline ::testing::AssertionResult cheque_cashing_consistent(db::Connection& c) {
  std::string bad;
  for (const char* table : {"cheques_received", "cheques_issued"}) {
    const bool received = std::string(table) == "cheques_received";
    const std::string dir = received ? "'in'" : "'out'";
    const std::string sign = received ? "c.amount" : "-c.amount";
    auto s =
        c.prepare(std::string("SELECT c.id, c.status, (SELECT COUNT(*) FROM account_ledger_entries l WHERE "
                              "l.source_type = 'cheque_cashed' AND l.source_id = c.id AND l.direction = ") +
                  dir +
                  "), (SELECT COUNT(*) FROM account_ledger_entries l WHERE l.source_type = "
                  "'cheque_cashed' AND l.source_id = c.id AND l.direction = " +
                  dir + " AND l.amount = " + sign + ") FROM " + table +
                  " c WHERE (SELECT COUNT(*) FROM account_ledger_entries l WHERE l.source_type = 'cheque_cashed' AND "
                  "l.source_id = c.id AND l.direction = " +
                  dir + " AND (c.status <> 'cashed' OR l.amount <> " + sign +
                  ")) > 0 OR (SELECT COUNT(*) "
                  "FROM account_ledger_entries l WHERE l.source_type = 'cheque_cashed' AND l.source_id = c.id "
                  "AND l.direction = " +
                  dir + ") > 1 ORDER BY c.id");
    while (s.step())
      bad += std::string(" ") + table + " " + s.text(0) + " (" + s.text(1) + ") has " + s.text(2) + " rows;";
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
