// Random histories of payment adds and deletes, payable changes, installment
// payments and cancellations on a few documents: after every step the money
// invariants hold, and a refused step changed nothing.
#include <gtest/gtest.h>

#include <random>

#include "commands/documents/installments_fixture.h"
#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_settlement.h"
#include "support/money_invariant.h"

namespace orv::test {
namespace {

// Adds and deletes plain payments by calling the settlement and ledger functions inside one
// transaction each, while repricing, installment payments and cancellations go through the app's
// commands. The test mixes both paths on the same documents.
class MoneyHistories : public InstallmentsTest {
 protected:
  // A payment as the document-payment commands record one: the row with its
  // movement, then the document settled.
  void add_payment(std::int64_t document, std::int64_t amount, const std::string& method) {
    // The settling runs in the same transaction as the insert and after it, so the new row is
    // there when the document's payments are settled.
    in_tx([&](db::Connection& c) {
      payment_settlement::NewDocumentPayment p;
      p.document_id = document;
      p.payment_date = "2024-01-20";
      p.payment_amount = amount;
      p.payment_method = method;
      p.description = "پرداخت";
      payment_settlement::insert_document_payment(c, p);
      payment_settlement::settle_document_payments(c, document);
    });
  }
  void delete_payment(std::int64_t payment) {
    in_tx([&](db::Connection& c) {
      // Read before the row goes, because the settling at the end still needs the document id. The
      // dereference relies on the payment existing, so callers pass an id they have just read.
      auto document = *c.one_i64("SELECT document_id FROM document_payments WHERE id = ?1", payment);
      ledger::remove_account_ledger_entries(c, ledger::source::document_payment, payment).take();
      c.run("DELETE FROM document_payments WHERE id = ?1", payment);
      payment_settlement::settle_document_payments(c, document);
    });
  }
  std::vector<std::int64_t> ids(const std::string& sql) {
    auto g = t.db();
    auto s = g->prepare(sql);
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.i64(0));
    return out;
  }
};

TEST_F(MoneyHistories, InvariantsHoldAfterEveryStep) {
  PinnedDay today("2024-03-10");
  struct Doc {
    std::int64_t id;
    std::string type;
  };
  // Two plain sales, a purchase and two sales that get installment plans below. The type is kept
  // so that repricing sends the document back as the type it already has.
  std::vector<Doc> docs = {{sale(1000), "sale"},
                           {sale(5000), "sale"},
                           {create(doc("purchase"), json::array({line(svc, 1, 3000)}))["id"], "purchase"},
                           {sale(10000), "sale"},
                           {sale(20000), "sale"}};
  make_plan(docs[3].id, plan(1000, 12, 4, "2024-01-05"));
  make_plan(docs[4].id,
            plan(0, 30, 3, "2024-02-29", {{"profit_method", "compound"}, {"installment_period", "weekly"}}));
  {
    auto g = t.db();
    // Checks the starting state, so that a later failure can be put down to a step and not to the
    // setup.
    ASSERT_TRUE(document_money_consistent(g.conn()));
  }

  // A fixed seed repeats the same history on each run. Draws use the raw generator with a modulo,
  // whose results are set by the standard, unlike the library distributions. One added or removed
  // draw changes the rest of the history.
  std::mt19937 rng(20240310);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  constexpr std::string_view methods[] = {"cash", "کارت", "چک", "transfer"};
  int refused = 0, done = 0, installments_paid = 0, cancelled = 0;
  for (int step = 0; step < 400; ++step) {
    const int op = static_cast<int>(rng() % 5);
    const Doc& d = docs[pick(docs.size())];
    std::string what;
    if (op == 0) {
      std::int64_t rem = count("SELECT remaining_amount FROM documents WHERE id = " + std::to_string(d.id));
      // A paid document is skipped, which also keeps the modulo below from dividing by zero. With
      // 1000 remaining, a draw of 2345 gives 1 + 345 = 346, so the amount lies between 1 and the
      // remainder.
      if (rem <= 0) continue;
      std::int64_t amount = 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(rem));
      what = "add " + std::to_string(amount) + " to " + std::to_string(d.id);
      add_payment(d.id, amount, std::string(methods[pick(4)]));
    } else if (op == 1) {
      // Installment payments are left out here; the cancel step undoes those. Ordering by id keeps
      // the pick repeatable.
      auto ps = ids("SELECT id FROM document_payments WHERE installment_id IS NULL ORDER BY id");
      if (ps.empty()) continue;
      std::int64_t p = ps[pick(ps.size())];
      what = "delete payment " + std::to_string(p);
      delete_payment(p);
    } else if (op == 2) {
      // Gives 500 to 20499, which can land below or above what has already been paid.
      std::int64_t total = 500 + static_cast<std::int64_t>(rng() % 20000);
      what = "reprice " + std::to_string(d.id) + " to " + std::to_string(total);
      const std::string before = state();
      auto r = t.call("update_document", {{"id", d.id},
                                          {"document", doc(d.type, {{"payable_amount", total}, {"subtotal", total}})},
                                          {"items", json::array({line(svc, 1, total)})}});
      if (!r.ok) {
        ++refused;
        EXPECT_EQ(state(), before) << what << ": " << r.text;
      }
    } else if (op == 3) {
      auto is = ids("SELECT id FROM installments WHERE remaining_amount > 0 ORDER BY id");
      if (is.empty()) continue;
      std::int64_t i = is[pick(is.size())];
      std::int64_t rem = count("SELECT remaining_amount FROM installments WHERE id = " + std::to_string(i));
      std::int64_t amount = 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(rem));
      what = "pay installment " + std::to_string(i) + " " + std::to_string(amount);
      // Beyond what its document still asks for (plain payments may have
      // covered part of it), the payment is refused.
      const std::string before = state();
      auto r = t.call(
          "pay_installment",
          {{"installmentId", i},
           {"payment",
            {{"payment_amount", amount}, {"payment_date", "2024-03-01"}, {"payment_method", methods[pick(4)]}}}});
      if (!r.ok) {
        ++refused;
        // Searching backwards from position 0 can match only at the start, so this demands the
        // max-payable text as a prefix; a refusal for another reason fails the test.
        EXPECT_EQ(r.text.rfind(installments::texts::max_payable, 0), 0u) << what << ": " << r.text;
        EXPECT_EQ(state(), before) << what;
      } else {
        ++installments_paid;
      }
    } else {
      auto is = ids("SELECT id FROM installments WHERE paid_amount > 0 ORDER BY id");
      if (is.empty()) continue;
      std::int64_t i = is[pick(is.size())];
      what = "cancel installment " + std::to_string(i);
      t.ok("cancel_installment_payment", {{"installmentId", i}});
      ++cancelled;
    }
    // Steps that found nothing to act on have left through continue, so this counts acted and
    // refused steps only. More than 300 therefore means fewer than 100 of the 400 were skipped.
    ++done;
    auto g = t.db();
    ASSERT_TRUE(document_money_consistent(g.conn())) << "step " << step << ": " << what;
  }
  // The history exercised every kind of step, refusals included.
  EXPECT_GT(done, 300);
  EXPECT_GT(refused, 0);
  EXPECT_GT(installments_paid, 10);
  EXPECT_GT(cancelled, 10);
}

}  // namespace
}  // namespace orv::test
