// Adding one payment to a document that already has 1,000 payments, through
// the command's body (the payment, its money movement, the document's
// settlement and the reply's document row), against the bare SQL of the same
// writes and reads in the same run.
//
//   build/document_payments [payments]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "commands/documents/document_payments.h"
#include "commands/documents/documents.h"
#include "commands/ledger/payment_settlement.h"
#include "support/temp_db.h"
#include "support/timing.h"

using namespace orv;

namespace {

using orv::bench::median;
using orv::bench::ms_since;

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000;
  auto db_ = bench::open_temp_database();
  db::Connection& c = *db_;

  std::int64_t account = 0;
  {
    db::Tx tx(c);
    account = c.insert("INSERT INTO financial_accounts (name, account_type, is_default) VALUES ('صندوق', 'cash', 1)");
    tx.commit();
  }
  // Makes a sale with a contact of its own and the given number of payments, and answers its id.
  // The payable amount is far above anything paid here: 1,000 payments of 10 come to 10,000 of
  // 1,000,000,000, so the payments added later never reach it.
  auto document_with = [&](long payments) {
    db::Tx tx(c);
    std::int64_t contact = c.insert("INSERT INTO contacts (name) VALUES ('مشتری')");
    std::int64_t d = c.insert(
        "INSERT INTO documents (type, document_type, contact_id, date, payable_amount, remaining_amount, "
        "invoice_kind) VALUES ('sale', 'sale', ?1, '2024-01-01', 1000000000, 1000000000, 'invoice')",
        contact);
    for (long i = 0; i < payments; ++i) {
      payment_settlement::NewDocumentPayment p;
      p.document_id = d;
      p.payment_date = "2024-01-02";
      p.payment_amount = 10;
      p.payment_method = "cash";
      payment_settlement::insert_document_payment(c, p);
    }
    // Settled once after the loop, not after each row, and in the same transaction, so the
    // document and its payments are committed together.
    payment_settlement::settle_document_payments(c, d);
    tx.commit();
    return d;
  };
  const std::int64_t few = document_with(10);
  const std::int64_t doc = document_with(n);

  DocumentPaymentInput in;
  in.payment_date = "2024-02-01";
  in.payment_amount = 10;
  in.payment_method = "cash";
  // A refused call ends the program, so a quick failure can't be counted as a quick payment.
  auto command_on = [&](std::int64_t d) {
    auto r = document_payments::add_document_payment(c, d, in);
    if (!r.ok()) {
      std::fprintf(stderr, "add_document_payment: %s\n", r.error().c_str());
      std::exit(1);
    }
  };
  auto command = [&] { command_on(doc); };
  // The same work written out: the checks' reads, the row, its ledger row and
  // balance, the sum that settles the document, its update, and the reply row.
  auto bare = [&] {
    // The commit falls inside the timed work, so the bare figure includes the cost of ending its
    // transaction.
    db::Tx tx(c);
    // The results of these two reads are dropped; they are here for their cost alone.
    c.one_i64("SELECT payable_amount FROM documents WHERE id = ?1", doc);
    c.one_i64(
        "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
        "status = 'completed'",
        doc);
    auto id = c.insert(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status, "
        "account_id) VALUES (?1, '2024-02-01', 10, 'cash', 'completed', ?2)",
        doc, account);
    c.run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "VALUES (?1, '2024-02-01', 10, 'in', 'document_payment', ?2)",
        account, id);
    // The balance is moved by the amount of this one payment, not summed again from the ledger, so
    // this step does not grow with the number of entries.
    c.run("UPDATE financial_accounts SET balance = balance + 10 WHERE id = ?1", account);
    // Must come after the insert, so that the sum holds the new payment too.
    auto sum = c.one_i64(
                    "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
                    "status = 'completed'",
                    doc)
                   .value_or(0);
    // The 1000000000 is the payable amount document_with writes, and the two must change together.
    // A sum of 10,020 leaves 999,989,980 remaining.
    c.run("UPDATE documents SET paid_amount = ?1, remaining_amount = 1000000000 - ?1 WHERE id = ?2", sum, doc);
    tx.commit();
    // The reply row is read after the commit, so it shows the new paid and remaining amounts.
    // Stepping to the end runs the statement in full.
    auto s = c.prepare(documents::document_by_id_sql());
    s.bind(1, doc);
    while (s.step()) {
    }
  };

  // The three take turns, so that a busy moment of the machine falls on each.
  auto back_to_ten = [&] {
    // The highest id among this document's payments is the one command_on has just added. The
    // filter on the document matters, since doc gains payments in the same table. With no payment
    // at all the id is 0.
    auto id = c.one_i64("SELECT MAX(id) FROM document_payments WHERE document_id = ?1", few).value_or(0);
    // The ledger points to its payment by source type and id, so both are matched: another source
    // type may use the same number.
    c.run("DELETE FROM account_ledger_entries WHERE source_type = 'document_payment' AND source_id = ?1", id);
    c.run("DELETE FROM document_payments WHERE id = ?1", id);
  };
  // One untimed round first, so that first-use costs such as cold pages stay out of the samples.
  command();
  bare();
  command_on(few);
  back_to_ten();
  std::vector<double> a, b, f;
  // Each round adds two payments to doc, one by the command and one by the bare SQL. With the
  // untimed round, a document of 1,000 payments ends with 1,402, and both sides meet nearly the
  // same size throughout.
  for (int i = 0; i < 200; ++i) {
    auto t = std::chrono::steady_clock::now();
    command();
    a.push_back(ms_since(t));
    t = std::chrono::steady_clock::now();
    bare();
    b.push_back(ms_since(t));
    t = std::chrono::steady_clock::now();
    command_on(few);
    f.push_back(ms_since(t));
    // Runs after the sample is taken, so the clean-up is not timed and the next command_on starts
    // from ten payments again.
    back_to_ten();
  }
  // Two comparisons share the figure ca: against cb it shows what the command adds to its SQL,
  // against cf whether the cost grows with the payments a document already has. A ratio near 1 in
  // the second means it does not.
  double ca = median(a), cb = median(b), cf = median(f);
  std::printf("add_document_payment on %ld payments: %.3f ms, bare SQL %.3f ms, ratio %.2f\n", n, ca, cb, ca / cb);
  std::printf("add_document_payment on %ld payments: %.3f ms, on 10 payments %.3f ms, ratio %.2f\n", n, ca, cf,
              ca / cf);
  return 0;
}
