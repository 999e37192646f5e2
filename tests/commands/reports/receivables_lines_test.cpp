// The lines of the receivables and payables lists against what they must
// equal whatever the rows hold: the order of their due dates as texts, and
// the summary against the two lists added up, including where a row cannot
// be read (today is 2024-06-30 UTC).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "commands/money/money_rows.h"
#include "core/clock.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

using test::utc;

// The clock is a global setting, so the constructor pins it to noon on 2024-06-30 and the
// destructor clears it for whatever test runs next. The member t is built before the constructor
// body, so the app exists when the clock is set, and the sign-in already happens at the pinned
// time. Every days_overdue in these tests counts from that day.
class ReceivableLines : public ::testing::Test {
 protected:
  ReceivableLines() {
    clock::set_for_tests(utc(2024, 6, 30, 12));
    test::sign_in_admin(t);
  }
  ~ReceivableLines() override { clock::set_for_tests(std::nullopt); }
  test::TestApp t;
};

// The summary of both lists as the lists themselves give it.
json summary_of(const json& receivables, const json& payables) {
  json s;
  // Adds up one list into seven keys of s. Each line goes by its days_overdue into either the
  // overdue or the current sum, so those two always add up to the total. The lambda holds s by
  // reference, and the two calls below write different keys, which gives 14 in all.
  auto add = [&](const json& lines, std::string_view total, std::string_view overdue, std::string_view current,
                 std::string_view count, std::string_view overdue_count, std::string_view cheques,
                 std::string_view manual) {
    std::int64_t sum = 0, late = 0, now = 0, n = 0, late_n = 0, q = 0, m = 0;
    for (const auto& l : lines) {
      // The amount summed is what is left, not the line's full amount: a sale of 900 with 100 paid
      // adds 800 when nothing is set off against it.
      std::int64_t left = l["remaining_amount"];
      sum += left;
      ++n;
      if (l["days_overdue"].get<std::int64_t>() > 0) {
        late += left;
        ++late_n;
      } else {
        now += left;
      }
      // The comparison gives a bool that counts as 0 or 1. Invoice lines raise neither counter;
      // they show only in the overall count.
      q += l["source_type"] == "cheque";
      m += l["source_type"] == "manual";
    }
    s[total] = sum;
    s[overdue] = late;
    s[current] = now;
    s[count] = n;
    s[overdue_count] = late_n;
    s[cheques] = q;
    s[manual] = m;
  };
  add(receivables, "total_receivables", "overdue_receivables", "current_receivables", "receivables_count",
      "overdue_receivables_count", "cheques_received_count", "manual_receivables_count");
  add(payables, "total_payables", "overdue_payables", "current_payables", "payables_count", "overdue_payables_count",
      "cheques_issued_count", "manual_payables_count");
  return s;
}

// Due dates that are no dates sort as texts, byte by byte, after the
// invoices with none: texts that share their first 16 bytes, a text that is
// the start of a longer one, a zero byte, bytes past ASCII, and ties, which
// keep the order the invoices were written in.
TEST_F(ReceivableLines, InvoicesSortByTheBytesOfTheirDueDates) {
  // The explicit length 11 keeps the zero byte, which a plain literal would end at. "2024-01-15
  // 10:00" is exactly 16 bytes, so the texts built on it can be told apart only by what follows
  // those bytes. Equal entries stand apart from each other in the array, which makes the order of
  // ties visible.
  const std::optional<std::string> dues[] = {
      "2024-01-15 10:00:00 and more",
      std::nullopt,
      "2024-01-15",
      "2024-01-15 10:00:00 and mord",
      "2024-01-15 10:00:",
      "",
      std::string("2024-01-15\0", 11),
      "2024-01-15 10:00",
      "۱۴۰۳/۰۱/۰۱",
      "2024-01-15 10:0",
      "2024-01-15\x01",
      "2024-01-15 10:00:00 and more",
      "2024/01/01",
      "2024-01-15 10:00:0",
      "2024-02-30",
      std::nullopt,
      "~",
      "2024-01-15 10:00:00 and more!",
      "2024-01-15",
  };
  // Each due date is paired with the id its invoice got, in writing order, so that equal texts can
  // still be told apart after sorting.
  std::vector<std::pair<std::optional<std::string>, std::int64_t>> want;
  {
    auto g = t.db();
    test::money::MoneyRows w(g.conn());
    for (const auto& due : dues)
      want.emplace_back(due, w.document({.contact = std::nullopt, .due_date = due, .payable = 100}));
  }
  // An empty optional compares less than any text, so the two invoices without a date come first,
  // then the empty text. std::string compares its chars as unsigned bytes, so the Persian date
  // lands after "~", and "2024-02-30" before "2024/01/01" because '-' is below '/'. "mord" goes
  // before "more" for its d. The sort must be stable, or the expected order of ties would be
  // arbitrary.
  std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  json list = t.ok("get_receivables");
  // Stops here when the sizes differ, since the loop indexes both sequences by the same i.
  ASSERT_EQ(list.size(), want.size()) << list.dump();
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(list[i]["id"], want[i].second) << i;
    if (want[i].first)
      EXPECT_EQ(list[i]["due_date"], *want[i].first) << i;
    else
      EXPECT_TRUE(list[i]["due_date"].is_null()) << i;
  }
}

// Over books with every odd row the tables allow (blank and unknown types,
// pre-invoices, drafts, cancelled documents, overpaid and unpaid ones,
// parties on both sides, shared, long and unreadable due dates, cheques and
// debts in every status) the summary gives the figures of the two lists.
TEST_F(ReceivableLines, SummaryAddsUpTheListsOverRandomBooks) {
  // Forty separate books, each built from its seed alone. The seed in the failure message is
  // enough to build the same book again.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    {
      auto g = t.db();
      // One app serves all seeds, so the previous book has to go first. Rows that point at others
      // are deleted before the rows they point at: payments before documents, contacts last.
      g->exec(
          "DELETE FROM document_payments; DELETE FROM documents; DELETE FROM cheques_received; "
          "DELETE FROM cheques_issued; DELETE FROM manual_debts; DELETE FROM contacts");
      test::money::MoneyRows w(g.conn());
      std::mt19937 rng(seed);
      // Gives 0 to n - 1, so n must equal the size of the array it indexes: an entry added to
      // types, for instance, is never drawn until the 7 in the calls is raised too. Taking the
      // remainder directly keeps the draws the same with every standard library, which
      // uniform_int_distribution does not promise.
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
      constexpr std::string_view types[] = {"sale", "purchase",   "return_sale", "return_purchase",
                                            "",     " purchase ", "other"};
      const std::optional<std::string> kinds[] = {"invoice", "proforma", "", std::nullopt, " proforma "};
      const std::optional<std::string> statuses[] = {"confirmed", " draft ", "cancelled", std::nullopt, "other"};
      const std::optional<std::string> payment_statuses[] = {"unpaid", "partial", "paid", std::nullopt, " unpaid"};
      // The missing date must stay at index 0, because the cheques below draw from index 1 on and
      // call value() on the result. "2024-01-15" stands twice to make ties more frequent, and the
      // last three texts share their first 16 bytes.
      const std::optional<std::string> dues[] = {std::nullopt,
                                                 "2024-06-29",
                                                 "2024-06-30",
                                                 "2024-07-01",
                                                 "2024-01-15",
                                                 "2024-01-15",
                                                 "2024/01/01",
                                                 "2024-02-30",
                                                 "2024-01-15 10:00:00 later",
                                                 "2024-01-15 10:00:00 early",
                                                 "2024-01-15 10:00"};
      std::vector<std::int64_t> contacts;
      for (int i = 0; i < 4; ++i) contacts.push_back(w.contact("c" + std::to_string(i)));
      // About one row in eight has no contact; the others share four, so one party often has
      // documents on both sides that can be set off.
      auto contact = [&]() -> std::optional<std::int64_t> {
        if (pick(8) == 0) return std::nullopt;
        return contacts[static_cast<std::size_t>(pick(4))];
      };
      std::vector<std::int64_t> docs;
      for (int i = 0; i < 30; ++i)
        docs.push_back(w.document({.contact = contact(),
                                   .document_type = std::string(types[pick(7)]),
                                   .type = std::string(types[pick(7)]),
                                   .invoice_kind = kinds[pick(5)],
                                   .status = statuses[pick(5)],
                                   .due_date = dues[pick(11)],
                                   .payable = 100 * (1 + pick(9)),
                                   .payment_status = payment_statuses[pick(5)],
                                   .invoice_number = "N" + std::to_string(i)}));
      // 25 payments of 50 to 400 fall on 30 documents of 100 to 900. Some documents get none, and
      // others more than they are worth, such as 400 paid on 100. The stored payment_status is
      // drawn separately and need not agree with these payments.
      for (int i = 0; i < 25; ++i)
        w.payment({.document = docs[static_cast<std::size_t>(pick(30))], .amount = 50 * (1 + pick(8))});
      const std::optional<std::string> cheque_statuses[] = {"pending", "cashed",   "bounced", "transferred",
                                                            "issued",  "returned", "paid",    "unused"};
      for (int i = 0; i < 8; ++i) {
        // Amounts run from 0 to 300, so cheques of nothing occur as well. Both kinds of cheque
        // draw from the same statuses, including ones that belong to the other kind.
        test::money::Cheque q{.contact = contact(),
                              .amount = 100 * pick(4),
                              .due_date = dues[1 + pick(10)].value(),
                              .status = cheque_statuses[pick(8)]};
        if (pick(2))
          w.cheque_received(q);
        else
          w.cheque_issued(q);
      }
      for (int i = 0; i < 6; ++i) {
        std::int64_t amount = 100 * (1 + pick(5));
        // The remainder is the amount less 0, 100 or 200, so a debt of 100 can be left with 0 or
        // even -100. One debt in four is marked paid whatever its remainder says.
        w.debt({.contact = contact(),
                .type = pick(2) ? "receivable" : "payable",
                .amount = amount,
                .remaining = amount - 100 * pick(3),
                .due_date = dues[pick(11)],
                .status = pick(4) ? "active" : "paid"});
      }
    }
    // Both sides come from the same stored rows and the same pinned day. The test knows no figures
    // of its own; it only asks that the summary and the lists agree.
    EXPECT_EQ(t.ok("get_receivables_summary"), summary_of(t.ok("get_receivables"), t.ok("get_payables")))
        << "seed " << seed;
  }
}

// The summary reads every value the lists read, without keeping it: a value
// a list refuses fails the summary with that list's text, and a value no
// list reads fails nothing.
TEST_F(ReceivableLines, SummaryFailsWithTheListsTextWhereTheyFail) {
  // Each change breaks one value by SQL. SQLite's CAST of a blob to TEXT keeps the bytes without
  // checking them, which is how text that is not valid UTF-8 gets into a column.
  struct Case {
    std::string_view name;
    std::string_view change;  // ?1: the open sale, ?2: the open purchase
    bool fails;
  } cases[] = {
      {"real-payable", "UPDATE documents SET payable_amount = 100.5 WHERE id = ?1", true},
      {"text-payable", "UPDATE documents SET payable_amount = 'many' WHERE id = ?2", true},
      {"real-payment", "UPDATE document_payments SET payment_amount = 10.5 WHERE document_id = ?1", true},
      {"bad-number", "UPDATE documents SET invoice_number = CAST(X'41FF42' AS TEXT) WHERE id = ?1", true},
      {"blob-date", "UPDATE documents SET date = X'3230' WHERE id = ?2", true},
      {"bad-due", "UPDATE documents SET due_date = CAST(X'C3' AS TEXT) WHERE id = ?1", true},
      {"bad-type", "UPDATE documents SET document_type = CAST(X'FF' AS TEXT) WHERE id = ?1", true},
      {"bad-name", "UPDATE contacts SET name = CAST(X'E0A0' AS TEXT)", true},
      {"real-cheque", "UPDATE cheques_received SET amount = 1.5", true},
      {"blob-cheque-status", "UPDATE cheques_issued SET status = X'01'", true},
      {"bad-bank", "UPDATE cheques_issued SET bank_name = CAST(X'80' AS TEXT)", true},
      {"real-debt", "UPDATE manual_debts SET remaining_amount = 2.5", true},
      {"bad-debt-note", "UPDATE manual_debts SET description = CAST(X'F5' AS TEXT)", true},
      // Read by no list: a paid sale's number, a cancelled cheque's amount, a
      // settled debt's remainder.
      {"paid-sale-number", "UPDATE documents SET invoice_number = CAST(X'FF' AS TEXT) WHERE id = ?1 + 1", false},
      {"cancelled-cheque", "UPDATE cheques_received SET amount = 1.5, status = 'cancelled'", false},
      {"settled-debt", "UPDATE manual_debts SET remaining_amount = 2.5, status = 'paid'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh app per case, because each change damages the rows for good. The fixture's pinned
    // clock holds for this app too.
    test::TestApp book;
    test::sign_in_admin(book);
    std::int64_t sale = 0, purchase = 0;
    {
      auto g = book.db();
      test::money::MoneyRows w(g.conn());
      std::int64_t who = w.contact("نگار");
      sale = w.document({.contact = who,
                         .due_date = "2024-05-01",
                         .payable = 900,
                         .paid = 100,
                         .payment_status = "partial",
                         .invoice_number = "S-1"});
      w.payment({.document = sale, .amount = 100});
      // The paid-sale-number case reaches this document as ?1 + 1, so its id must directly follow
      // the open sale's. The assertion keeps that case from changing some other row unnoticed.
      ASSERT_EQ(w.document({.contact = who, .payable = 300, .paid = 300, .payment_status = "paid"}), sale + 1);
      purchase = w.document(
          {.contact = who, .document_type = "purchase", .type = "purchase", .payable = 200, .invoice_number = "P-1"});
      w.cheque_received({.contact = who, .amount = 400, .due_date = "2024-06-01", .status = "pending"});
      w.cheque_issued({.contact = who, .amount = 150, .due_date = "2024-08-01", .status = "issued"});
      w.debt({.contact = who, .contact_name = "نگار", .amount = 700, .remaining = 300, .due_date = "2024-06-10"});
      w.debt({.contact = who, .type = "payable", .amount = 500, .remaining = 500, .description = "وام"});
      std::string sql(c.change);
      // The ids are written into the text itself, each loop running until no placeholder is left.
      // The "?1 + 1" of one case becomes the sale's id plus 1, which SQLite then adds up.
      for (std::size_t at; (at = sql.find("?1")) != std::string::npos;) sql.replace(at, 2, std::to_string(sale));
      for (std::size_t at; (at = sql.find("?2")) != std::string::npos;) sql.replace(at, 2, std::to_string(purchase));
      g->exec(sql);
    }
    auto rec = book.call("get_receivables");
    auto pay = book.call("get_payables");
    auto sum = book.call("get_receivables_summary");
    // A case counts as failing when at least one of the two lists fails, so it need not say which
    // one.
    EXPECT_EQ(!rec.ok || !pay.ok, c.fails) << rec.text << "\n" << pay.text;
    if (c.fails) {
      EXPECT_FALSE(sum.ok) << sum.text;
      // When both lists fail, the receivables' text is the one expected: the summary has to report
      // that list's failure first.
      EXPECT_EQ(sum.text, !rec.ok ? rec.text : pay.text);
    } else {
      ASSERT_TRUE(sum.ok) << sum.text;
      EXPECT_EQ(json::parse(sum.text), summary_of(json::parse(rec.text), json::parse(pay.text)));
    }
  }
}

}  // namespace
}  // namespace orv
