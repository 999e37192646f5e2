// The sums of each document's payments as a walk in id order asks for them,
// against the sums added up here: over more documents than the reader takes
// from its statement at a time, asked for one by one or with gaps, and with a
// sum that is not an integer wherever it falls among them.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/ledger/paid_by_document.h"
#include "support/test_app.h"

namespace orv {
namespace {

using ledger::PaidByDocument;

class PaidByDocumentTest : public ::testing::Test {
 protected:
  PaidByDocumentTest() : g(t.db()), c(g.conn()) {}

  std::int64_t document() {
    return c.insert(
        "INSERT INTO documents (document_type, type, date, payable_amount, total_amount, subtotal, payment_status) "
        "VALUES ('sale', 'sale', '2024-06-01', 1000, 1000, 1000, 'unpaid')");
  }
  void pay(std::int64_t document, std::int64_t amount, std::string_view status) {
    c.insert(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status) "
        "VALUES (?1, '2024-06-01', ?2, 'cash', ?3)",
        document, amount, status);
  }

  test::TestApp t;
  db::DbState::Guard g;
  db::Connection& c;
};

// 1,000 documents, about two in three paid once or twice, some payments not
// completed: every document's sum, and those of every third one, read as the
// sums of all payments and of the completed ones.
TEST_F(PaidByDocumentTest, SumsOfEveryDocumentAcrossManyReadsOfTheStatement) {
  std::vector<std::int64_t> docs;
  std::map<std::int64_t, std::int64_t> all, completed;
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t d = document();
    docs.push_back(d);
    if (i % 3 == 1) continue;
    for (int k = 0; k <= i % 2; ++k) {
      const std::int64_t amount = 10 * (i + 1) + k;
      const bool done = (i + k) % 4 != 0;
      pay(d, amount, done ? "completed" : "pending");
      all[d] += amount;
      if (done) completed[d] += amount;
    }
  }
  auto sum = [](const std::map<std::int64_t, std::int64_t>& m, std::int64_t d) {
    auto it = m.find(d);
    return it == m.end() ? std::int64_t{0} : it->second;
  };
  for (std::size_t step : {std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE("every " + std::to_string(step));
    PaidByDocument a(c, PaidByDocument::Which::all), b(c, PaidByDocument::Which::completed);
    for (std::size_t i = 0; i < docs.size(); i += step) {
      EXPECT_EQ(a.paid(docs[i]), sum(all, docs[i])) << i;
      EXPECT_EQ(b.paid_if_integer(docs[i]), sum(completed, docs[i])) << i;
      // Asked again, the same document has the same sum.
      EXPECT_EQ(a.paid(docs[i]), sum(all, docs[i])) << i;
    }
    // Past the last document there is nothing.
    EXPECT_EQ(a.paid(docs.back() + 1), 0);
  }
}

// One document's sum a real, at the first place, at either side of where the
// reader's reads of its statement meet, or at the last: asked for, it fails
// with the strict read's text (or answers none); passed over, every other
// document still has its own sum.
TEST_F(PaidByDocumentTest, ASumThatIsNoIntegerWhereverItFalls) {
  std::vector<std::int64_t> docs;
  for (int i = 0; i < 600; ++i) {
    docs.push_back(document());
    pay(docs.back(), i + 1, "completed");
  }
  for (std::size_t odd : {std::size_t{0}, std::size_t{254}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                          std::size_t{511}, std::size_t{512}, std::size_t{599}}) {
    c.run("UPDATE document_payments SET payment_amount = payment_amount + 0.5 WHERE document_id = ?1", docs[odd]);
    for (bool asked : {true, false}) {
      SCOPED_TRACE("real sum at " + std::to_string(odd) + (asked ? ", asked" : ", passed over"));
      PaidByDocument strict(c, PaidByDocument::Which::all), lenient(c, PaidByDocument::Which::all);
      for (std::size_t i = 0; i < docs.size(); ++i) {
        const std::int64_t want = static_cast<std::int64_t>(i) + 1;
        if (i != odd) {
          EXPECT_EQ(strict.paid(docs[i]), want) << i;
          EXPECT_EQ(lenient.paid_if_integer(docs[i]), want) << i;
          continue;
        }
        if (!asked) continue;
        try {
          strict.paid(docs[i]);
          ADD_FAILURE() << "a real sum read as an integer";
        } catch (const Failure& e) {
          EXPECT_EQ(std::string(e.what()), "Invalid column type Real at index: 1, name: SUM(payment_amount)");
        }
        EXPECT_EQ(lenient.paid_if_integer(docs[i]), std::nullopt);
      }
    }
    c.run("UPDATE document_payments SET payment_amount = CAST(payment_amount AS INTEGER) WHERE document_id = ?1",
          docs[odd]);
  }
}

}  // namespace
}  // namespace orv
