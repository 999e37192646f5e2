#pragma once
// A small file that every listing and summary has rows to answer from, and
// the calls of the listings that take arguments, for tests that hold all
// listings to one rule (the same text on every path, the same plan after
// ANALYZE):
//
//   auto ids = orv::test::fill_listings(conn);
//   for (const auto& c : orv::test::listing_calls(ids)) ...
//
// The generated documents, contacts and products come from the benchmarks'
// generator; accounts with their ledgers, cheques of both kinds on two banks
// and a manual debt are added beside them, since the generator writes none.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/data_gen.h"
#include "commands/money/money_rows.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::test {

struct ListingIds {
  std::int64_t cash = 0, bank = 0;  // money accounts with ledger rows
  std::int64_t customer = 0;        // a contact with documents, payments and cheques
};

inline ListingIds fill_listings(db::Connection& c, const bench::GenOptions& o) {
  bench::generate(c, o);
  db::Tx tx(c);
  money::MoneyRows w(c);
  ListingIds ids;
  ids.cash = w.account("صندوق");
  ids.bank = w.account("بانک ملت");
  ids.customer = c.one_i64(
                      "SELECT contact_id FROM documents WHERE contact_id IS NOT NULL GROUP BY contact_id "
                      "ORDER BY COUNT(*) DESC, contact_id LIMIT 1")
                     .value();
  for (std::int64_t account : {ids.cash, ids.bank})
    ledger::add_account_ledger_entry(c, {.account_id = account,
                                         .entry_date = "2023-01-01",
                                         .amount = 500000,
                                         .direction = ledger::in,
                                         .source_type = ledger::source::opening,
                                         .description = "موجودی اولیه"})
        .take();
  // Payments of the customer's documents booked on both accounts, so each
  // ledger names documents and their parties.
  int n = 0;
  for (std::int64_t doc : [&] {
         std::vector<std::int64_t> docs;
         auto s = c.prepare("SELECT id FROM documents WHERE contact_id = ?1 ORDER BY id LIMIT 6");
         s.bind(1, ids.customer);
         while (s.step()) docs.push_back(s.i64(0));
         return docs;
       }())
    w.payment({.document = doc,
               .amount = 1000 + n,
               .date = "2024-03-0" + std::to_string(1 + n % 9),
               .account = n++ % 2 ? ids.cash : ids.bank});
  for (int i = 0; i < 8; ++i) {
    const std::string day = "2024-0" + std::to_string(1 + i % 6) + "-1" + std::to_string(i % 10);
    const std::string_view bank = i % 2 ? "ملت" : "صادرات";
    w.cheque_received({.contact = i % 3 ? std::optional<std::int64_t>(ids.customer) : std::nullopt,
                       .number = "R-" + std::to_string(i),
                       .bank = std::string(bank),
                       .amount = 20000 + i,
                       .due_date = day,
                       .status = i % 4 == 3 ? "cashed" : "pending"});
    w.cheque_issued({.contact = i % 2 ? std::optional<std::int64_t>(ids.customer) : std::nullopt,
                     .number = "I-" + std::to_string(i),
                     .bank = std::string(bank),
                     .amount = i % 4 == 2 ? 0 : 30000 + i,
                     .due_date = day,
                     .status = i % 4 == 2 ? "unused" : "issued"});
  }
  w.debt({.contact = ids.customer, .amount = 7000, .remaining = 4000, .due_date = "2024-02-01"});
  tx.commit();
  return ids;
}

// A listing called with arguments as the page sends them (camelCase keys),
// and as a peer of the LAN server sends them (snake_case keys; a record
// argument's own keys are snake_case on both).
struct ListingCall {
  std::string name;
  json local, remote;
};

inline std::vector<ListingCall> listing_calls(const ListingIds& ids) {
  const json period = {{"start_date", "2024-02-01"}, {"end_date", "2024-05-30"}, {"bank_name", "ملت"}};
  return {
      {"get_account_ledger", {{"accountId", ids.cash}}, {{"account_id", ids.cash}}},
      {"get_account_ledger", {{"accountId", ids.bank}}, {{"account_id", ids.bank}}},
      {"get_contact_ledger", {{"contactId", ids.customer}}, {{"contact_id", ids.customer}}},
      {"get_contact_transactions", {{"contactId", ids.customer}}, {{"contact_id", ids.customer}}},
      {"get_contact_open_invoices",
       {{"contactId", ids.customer}, {"kind", "received"}},
       {{"contact_id", ids.customer}, {"kind", "received"}}},
      {"get_unused_cheques", {{"bankName", "صادرات"}}, {{"bank_name", "صادرات"}}},
      {"get_unused_cheques", json::object(), json::object()},
      {"get_pending_cheque_total_by_bank", {{"bankName", "ملت"}}, {{"bank_name", "ملت"}}},
      {"get_upcoming_cheques", {{"days", 3650}}, {{"days", 3650}}},
      {"get_cheque_report_stats", {{"filters", period}}, {{"filters", period}}},
      {"get_cheque_report_stats", {{"filters", json::object()}}, {{"filters", json::object()}}},
      {"get_cheques_for_export", {{"filters", period}}, {{"filters", period}}},
      {"get_cheques_for_export", {{"filters", json::object()}}, {{"filters", json::object()}}},
  };
}

}  // namespace orv::test
