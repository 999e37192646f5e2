// Sums past the 64-bit range: two amounts of 5·10^18 in one table leave no
// true figure to show. Each reply that would carry such a sum answers a
// Persian text naming itself, on the local and the remote path, while the
// replies that hold no such sum (the contacts, the export's other sheets)
// still answer.
#include <gtest/gtest.h>

#include "commands/contacts/contact_summaries.h"
#include "commands/money/cheque_sum_texts.h"
#include "commands/reports/profit_loss.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

constexpr std::int64_t kHuge = 5'000'000'000'000'000'000;

class SumsPastTheLimit : public ::testing::Test {
 protected:
  void SetUp() override { sign_in_admin(t); }

  // The reply's error text on both paths; the two must agree.
  std::string refusal(const std::string& name, const json& local, const json& remote_payload) {
    const std::string here = t.fails(name, local);
    auto there = test::remote(t.app, name, remote_payload);
    EXPECT_FALSE(there.ok()) << name;
    if (!there.ok()) {
      EXPECT_EQ(there.error(), here) << name;
    }
    return here;
  }

  TestApp t;
};

TEST_F(SumsPastTheLimit, EachReplyNamesWhatIsTooLargeAndTheOthersStillAnswer) {
  std::int64_t contact = 0;
  {
    auto g = t.db();
    contact = g->insert("INSERT INTO contacts (name) VALUES ('کلان')");
    auto product = g->insert("INSERT INTO products (code, name) VALUES ('K1', 'کالا')");
    // Two sales of one month, each a single line that fits.
    for (std::string_view date : {"2026-01-10", "2026-01-11"}) {
      auto doc = g->insert(
          "INSERT INTO documents (date, type, document_type, status, contact_id, payable_amount, paid_amount, "
          "remaining_amount, payment_status) VALUES (?1, 'sale', 'sale', 'confirmed', ?2, ?3, 0, ?3, 'unpaid')",
          date, contact, kHuge);
      g->run(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_cost, line_total) VALUES (?1, ?2, 1, 0, "
          "?3)",
          doc, product, kHuge);
    }
    for (int i = 0; i < 2; ++i)
      g->run(
          "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, status, "
          "contact_name) VALUES (?1, 'ملت', ?2, '2026-01-01', '2026-02-01', 'pending', 'کلان')",
          "R" + std::to_string(i), kHuge);
  }
  const json report = {{"filters", {{"from_date", "2026-01-01"}, {"to_date", "2026-01-31"}}}};
  EXPECT_EQ(refusal("get_profit_loss_report", report, report), profit_loss::texts::amounts_too_large);
  EXPECT_EQ(refusal("get_contact_summaries", json::object(), json(nullptr)), contact_summaries::texts::too_large);
  EXPECT_EQ(refusal("get_cheque_received_stats", json::object(), json(nullptr)),
            cheques::texts::received_stats_too_large);
  const json cheque_filters = {{"filters", json::object()}};
  EXPECT_EQ(refusal("get_cheque_report_stats", cheque_filters, cheque_filters), cheques::texts::report_stats_too_large);

  // The lists themselves still answer.
  EXPECT_EQ(t.ok("get_contacts").size(), 1u);
  EXPECT_EQ(t.ok("get_cheques_received").size(), 2u);

  // The export keeps every other sheet; only the balances carry the text.
  for (const auto& reply : {json(t.ok("export_all_data", json::object())),
                            test::remote(t.app, "export_all_data", json::object()).value()}) {
    bool balances = false, cheques = false;
    for (const auto& s : reply["sections"]) {
      if (s["key"] == "contact_balances") {
        balances = true;
        EXPECT_EQ(s["error"], contact_summaries::texts::too_large);
        EXPECT_TRUE(s["rows"].empty());
      } else {
        EXPECT_TRUE(s["error"].is_null()) << s["key"];
      }
      if (s["key"] == "cheques_received") {
        cheques = true;
        EXPECT_EQ(s["rows"].size(), 2u);
      }
    }
    EXPECT_TRUE(balances && cheques);
  }

  // A sum the database adds itself (two incomes of one day) is refused with
  // the same text as one the program adds.
  {
    auto g = t.db();
    g->run("DELETE FROM document_items");
    auto cat = g->insert("INSERT INTO income_categories (name) VALUES ('کلان')");
    for (int i = 0; i < 2; ++i)
      g->run("INSERT INTO incomes (income_date, category_id, amount, total_amount) VALUES ('2026-01-05', ?1, ?2, ?2)",
             cat, kHuge);
  }
  EXPECT_EQ(refusal("get_profit_loss_report", report, report), profit_loss::texts::amounts_too_large);

  // The health report compares an account's balance with the sum of its
  // ledger; a sum past the range names the check in Persian.
  {
    auto g = t.db();
    auto account = g->insert("INSERT INTO financial_accounts (name, account_type, balance) VALUES ('کلان', 'cash', 0)");
    for (int i = 0; i < 2; ++i)
      g->run(
          "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type) "
          "VALUES (?1, '2026-01-05', ?2, 'in', 'manual')",
          account, kHuge);
  }
  // The tests' own ledger check after each call cannot sum these either.
  InvariantsUnchecked unchecked;
  const std::string health = refusal("check_accounting_health", json::object(), json(nullptr));
  EXPECT_NE(health.find("«موجودی حساب با جمع گردش آن برابر نیست»"), std::string::npos) << health;
  EXPECT_NE(health.find("بزرگ‌تر از اندازه"), std::string::npos) << health;
  EXPECT_EQ(health.find("overflow"), std::string::npos) << health;
}

}  // namespace
}  // namespace orv::test
