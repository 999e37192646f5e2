// The overdue list on a file of 100,000 installments (10 per sale), against the
// bare SQL of the same work in the same run: the flags brought up to date, then
// the overdue rows read. Measured twice: when the clock has moved on and about
// half the flags change, and again when they are already current.
//
//   build/installments_overdue [installments]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "commands/documents/installments.h"
#include "core/clock.h"
#include "support/data_gen.h"
#include "support/temp_db.h"
#include "support/timing.h"

using namespace orv;

namespace {

using orv::bench::bare_rows;
using orv::bench::ms_since;

void reset_flags(db::Connection& c) {
  c.exec("UPDATE installments SET is_overdue = 0, overdue_days = 0, status = 'unpaid' WHERE status = 'overdue'");
}

// The refresh as one statement, with the day bound: what the list's flags cost
// at least.
void bare_refresh(db::Connection& c, const char* today) {
  db::Tx tx(c);
  c.run(
      "UPDATE installments SET "
      "is_overdue = CASE WHEN julianday(?1) > julianday(due_date) THEN 1 ELSE 0 END, "
      "overdue_days = CASE WHEN julianday(?1) > julianday(due_date) THEN CAST(julianday(?1) - julianday(due_date) "
      "AS INTEGER) ELSE 0 END, "
      "status = CASE WHEN status = 'unpaid' AND julianday(?1) > julianday(due_date) THEN 'overdue' ELSE status END "
      "WHERE status NOT IN ('paid', 'cancelled')",
      today);
  auto s = c.prepare(installments::overdue_list_sql());
  bare_rows(s);
  tx.commit();
}

// The same reading the command does when nothing changes: the open rows, then the list.
void bare_current(db::Connection& c) {
  db::Tx tx(c);
  auto open = c.prepare(
      "SELECT id, due_date, status, is_overdue, overdue_days FROM installments WHERE status NOT IN ('paid', "
      "'cancelled')");
  bare_rows(open);
  auto s = c.prepare(installments::overdue_list_sql());
  bare_rows(s);
  tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  const long sales = std::max<long>(n / 10, 1);
  auto db_ = bench::open_temp_database();
  db::Connection& c = *db_;

  bench::GenOptions o;
  o.documents = sales;
  o.items_per_document = 1;
  bench::generate(c, o);
  {
    // Ten monthly installments per sale, the starts spread over three years;
    // a tenth of them paid.
    db::Tx tx(c);
    for (long s = 1; s <= sales; ++s) {
      std::int64_t sale = c.insert(
          "INSERT INTO installment_sales (document_id, total_amount, installment_amount, total_with_profit, "
          "number_of_installments, start_date, remaining_amount, remaining_installments) "
          "VALUES (?1, 10000, 10000, 10000, 10, date('2023-01-01', ?2), 10000, 10)",
          static_cast<std::int64_t>(s), "+" + std::to_string(s % 1000) + " days");
      for (int k = 0; k < 10; ++k)
        c.run(
            "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
            "paid_amount, remaining_amount, status) SELECT ?1, ?2, ?3, date(start_date, ?4), 1000, ?5, ?6, ?7 "
            "FROM installment_sales WHERE id = ?1",
            sale, static_cast<std::int64_t>(s), k + 1, "+" + std::to_string(k) + " months", k == 0 ? 1000 : 0,
            k == 0 ? 0 : 1000, k == 0 ? "paid" : "unpaid");
    }
    tx.commit();
  }
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  clock::set_for_tests(std::mktime(&tm));
  const char* today = "2024-06-01";

  const int runs = 3;
  double changed = 1e18, changed_bare = 1e18, current = 1e18, current_bare = 1e18;
  std::size_t listed = 0;
  for (int i = 0; i < runs; ++i) {
    reset_flags(c);
    auto a = std::chrono::steady_clock::now();
    listed = installments::fetch_overdue_installments(c).size();
    changed = std::min(changed, ms_since(a));
    a = std::chrono::steady_clock::now();
    listed = installments::fetch_overdue_installments(c).size();
    current = std::min(current, ms_since(a));

    reset_flags(c);
    a = std::chrono::steady_clock::now();
    bare_refresh(c, today);
    changed_bare = std::min(changed_bare, ms_since(a));
    a = std::chrono::steady_clock::now();
    bare_current(c);
    current_bare = std::min(current_bare, ms_since(a));
  }
  std::printf("list_overdue_installments, %ld installments, %zu overdue\n", n, listed);
  std::printf("  flags changing: %.1f ms; bare SQL %.1f ms; ratio %.2f\n", changed, changed_bare,
              changed / changed_bare);
  std::printf("  flags current:  %.1f ms; bare SQL %.1f ms; ratio %.2f\n", current, current_bare,
              current / current_bare);
  return 0;
}
