// Manual debts: their opening movement, the refusals of a change once part of
// a debt is settled, payments with and without a contact, and deletion.
#include <gtest/gtest.h>

#include "commands/money/contact_money.h"
#include "commands/money/contact_money_fixture.h"
#include "commands/money/manual_debts.h"
#include "core/clock.h"

namespace orv::test {
namespace {

namespace mt = manual_debts::texts;

// Adds two helpers to the contact money fixture: one builds a debt's JSON and adds it through the
// command, the other reads its opening ledger row back as one string. The tests change debts
// through commands and then compare rows read by SQL, so the string formats here are part of each
// expectation.
class ManualDebts : public ContactMoneyTest {
 protected:
  // Starts from a complete small debt and lets each key in over replace or extend it, so
  // {"issue_date", "  "} overwrites the default date. With nothing in over there is no contact,
  // account, payment method or moves_money flag, and the command's own defaults decide.
  static json input(const std::string& type, std::int64_t amount, json over = json::object()) {
    json d = {{"debt_type", type}, {"amount", amount}, {"issue_date", "2024-01-05"}};
    for (auto it = over.begin(); it != over.end(); ++it) d[it.key()] = it.value();
    return d;
  }
  std::int64_t add_debt(const json& d) { return t.ok("add_manual_debt", {{"debt", d}}).get<std::int64_t>(); }
  std::string opening(std::int64_t id) {
    return word(
        "SELECT account_id || '/' || amount || '/' || direction || '/' || entry_date || '/' || description "
        "FROM account_ledger_entries WHERE source_type = 'manual_debt_opening' AND source_id = ?1",
        id);
  }
};

TEST_F(ManualDebts, AnOpeningMovementFollowsTheDebtUnlessItMovedNoMoney) {
  // A receivable is money handed out, so 100000 is booked as -100000 with direction out, while the
  // debt itself keeps a positive remaining amount.
  std::int64_t r = add_debt(input("receivable", 100000));
  EXPECT_EQ(opening(r), std::to_string(account) + "/-100000/out/2024-01-05/پرداخت طلب");
  EXPECT_EQ(word("SELECT remaining_amount || '/' || status FROM manual_debts WHERE id = ?1", r), "100000/active");
  // The blanks around the description and the contact name must be gone from the movement's text,
  // which appends them to the fixed wording as a dash part and a bracketed part.
  std::int64_t p = add_debt(input("payable", 500, {{"description", "  وام  "}, {"contact_name", " علی "}}));
  EXPECT_EQ(opening(p), std::to_string(account) + "/500/in/2024-01-05/دریافت بدهی — وام (علی)");
  // Two separate reasons for having no opening movement: a debt made by cheque, and one that says
  // outright that it moves no money. Both debts are still stored, which the list of four below
  // confirms.
  std::int64_t by_cheque = add_debt(input("payable", 70, {{"payment_method", "چک"}}));
  std::int64_t no_money = add_debt(input("payable", 80, {{"moves_money", false}}));
  EXPECT_EQ(opening(by_cheque), "<none>");
  EXPECT_EQ(opening(no_money), "<none>");
  // The 70 and the 80 must not show here; the two booked debts alone give -99500.
  EXPECT_EQ(balance(), -100000 + 500);

  json list = t.ok("get_manual_debts");
  ASSERT_EQ(list.size(), 4u);
  // The listing has to report moves_money as false and account_id as null for the cheque debt too,
  // although its input never set moves_money.
  for (const auto& d : list) {
    bool booked = d["id"] == r || d["id"] == p;
    EXPECT_EQ(d["moves_money"], booked) << d;
    EXPECT_EQ(d["account_id"], booked ? json(account) : json(nullptr)) << d;
  }
}

TEST_F(ManualDebts, RefusalsAnswerTheirTextsAndChangeNothing) {
  // With 30000 of 100000 paid, 70000 is left. The cases below lean on these numbers: an update to
  // 20000 falls under the settled 30000, and a payment of 70001 is one above what remains.
  std::int64_t paid_part = add_debt(input("receivable", 100000, {{"contact_id", customer}}));
  ASSERT_TRUE(t.call("pay_manual_debt", {{"id", paid_part}, {"payment", {{"amount", 30000}}}}).ok);
  std::int64_t other = add_contact("دیگری");
  struct Case {
    std::string_view name;
    std::string_view command;
    json args;
    std::string text;
  };
  // The pay-zero case uses an id that does not exist and still expects the text about the amount,
  // which fixes the order of the checks: amount first, then the row. Leaving contact_id out of an
  // update counts as changing the contact, and the debt type is matched with its case.
  const Case cases[] = {
      {"add-zero", "add_manual_debt", {{"debt", input("receivable", 0)}}, std::string(mt::amount_not_positive)},
      {"add-type-case", "add_manual_debt", {{"debt", input("Receivable", 10)}}, std::string(mt::invalid_type)},
      {"add-blank-date",
       "add_manual_debt",
       {{"debt", input("payable", 10, {{"issue_date", "  "}})}},
       std::string(mt::date_required)},
      {"add-inactive-account",
       "add_manual_debt",
       {{"debt", input("payable", 10, {{"account_id", 999}})}},
       "حساب یافت نشد"},
      {"update-missing",
       "update_manual_debt",
       {{"id", 999}, {"debt", input("payable", 10)}},
       std::string(mt::not_found)},
      {"update-below-settled",
       "update_manual_debt",
       {{"id", paid_part}, {"debt", input("receivable", 20000, {{"contact_id", customer}})}},
       "مبلغ نمیتواند کمتر از مبلغ تسویهشده (30,000) باشد"},
      {"update-type",
       "update_manual_debt",
       {{"id", paid_part}, {"debt", input("payable", 100000, {{"contact_id", customer}})}},
       std::string(mt::type_locked)},
      {"update-contact",
       "update_manual_debt",
       {{"id", paid_part}, {"debt", input("receivable", 100000, {{"contact_id", other}})}},
       std::string(mt::contact_locked)},
      {"update-contact-dropped",
       "update_manual_debt",
       {{"id", paid_part}, {"debt", input("receivable", 100000)}},
       std::string(mt::contact_locked)},
      {"pay-zero",
       "pay_manual_debt",
       {{"id", 999}, {"payment", {{"amount", 0}}}},
       std::string(mt::payment_not_positive)},
      {"pay-missing", "pay_manual_debt", {{"id", 999}, {"payment", {{"amount", 5}}}}, std::string(mt::not_found)},
      {"pay-above-remaining",
       "pay_manual_debt",
       {{"id", paid_part}, {"payment", {{"amount", 70001}}}},
       "حداکثر مبلغ قابل پرداخت: 70,000"},
  };
  // Taken after the setup, so that it holds the partly paid debt. It is compared within the loop
  // to tie a change to the case that made it.
  const std::string before = money_state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = t.call(std::string(c.command), c.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(money_state(), before);
  }
  // Deleting an id without a row succeeds and changes nothing.
  t.ok("delete_manual_debt", {{"id", 999}});
  EXPECT_EQ(money_state(), before);
}

TEST_F(ManualDebts, AnUpdateKeepsTheSettledPartAndRebooksTheOpening) {
  std::int64_t d = add_debt(input("receivable", 100000, {{"contact_id", customer}}));
  std::int64_t bank;
  {
    // The inner braces end the database handle before the next command is called. The account is
    // inserted directly, so it has no opening ledger row and its balance comes from movements
    // alone.
    auto g = t.db();
    bank = g->insert("INSERT INTO financial_accounts (name, account_type) VALUES ('بانک', 'bank')");
  }
  // Moves the opening to the bank before anything is settled, so that the later updates, which
  // name no account, have a non-default account to preserve.
  t.ok("update_manual_debt",
       {{"id", d}, {"debt", input("receivable", 100000, {{"contact_id", customer}, {"account_id", bank}})}});
  ASSERT_TRUE(t.call("pay_manual_debt", {{"id", d}, {"payment", {{"amount", 30000}}}}).ok);
  struct Step {
    std::int64_t amount;
    std::string after;
  };
  // The settled 30000 stays fixed while the amount changes around it. An amount of 30000 is the
  // lowest one allowed and leaves 0, so the debt is paid; 150000 leaves 120000, so the same debt
  // becomes active again.
  for (const auto& s : {Step{30000, "0/paid"}, Step{150000, "120000/active"}}) {
    t.ok(
        "update_manual_debt",
        {{"id", d}, {"debt", input("receivable", s.amount, {{"contact_id", customer}, {"issue_date", "2024-02-01"}})}});
    EXPECT_EQ(word("SELECT remaining_amount || '/' || status FROM manual_debts WHERE id = ?1", d), s.after);
    // Without an account given the opening stays on the account it had.
    EXPECT_EQ(opening(d), std::to_string(bank) + "/-" + std::to_string(s.amount) + "/out/2024-02-01/پرداخت طلب");
  }
  // Turning moves_money off is allowed with a part settled, and takes the opening movement away
  // without touching the payment.
  t.ok("update_manual_debt",
       {{"id", d}, {"debt", input("receivable", 150000, {{"contact_id", customer}, {"moves_money", false}})}});
  EXPECT_EQ(opening(d), "<none>");
  {
    auto g = t.db();
    // Zero shows that no earlier version of the opening was left behind on the bank, and that the
    // payment of 30000, which named no account, was not booked there.
    EXPECT_EQ(account_balance(g.conn(), bank), 0);
  }
  // With nothing settled type and contact change freely.
  std::int64_t fresh = add_debt(input("receivable", 10, {{"contact_id", customer}}));
  t.ok("update_manual_debt", {{"id", fresh}, {"debt", input("payable", 10)}});
  // Without COALESCE a null contact would make the whole joined string null, since SQL
  // concatenation with null gives null.
  EXPECT_EQ(word("SELECT debt_type || '/' || COALESCE(contact_id, 'none') FROM manual_debts WHERE id = ?1", fresh),
            "payable/none");
  EXPECT_EQ(opening(fresh), std::to_string(account) + "/10/in/2024-01-05/دریافت بدهی");
}

TEST_F(ManualDebts, PaymentsGoThroughTheContactOrBookTheirOwnMovement) {
  // The later payment of 300 gives no date and is expected on the current day, so the day is held
  // still while the movement is written and read.
  clock::set_for_tests(1718000000);  // 2024-06-10
  std::int64_t with_contact = add_debt(input("payable", 1000, {{"contact_id", customer}, {"description", "قرض"}}));
  t.ok("pay_manual_debt", {{"id", with_contact}, {"payment", {{"amount", 400}, {"payment_date", " 2024-03-01 "}}}});
  EXPECT_EQ(debt_remaining(with_contact), 600);
  // Paying a debt that has a contact creates a manual payment of that contact and a settlement row
  // from it to the debt; its id is needed to check both the payment and what the deletion gives
  // back.
  std::int64_t mp = value(
      "SELECT manual_payment_id FROM manual_payment_settlements WHERE target_id = ?1 AND "
      "target_kind = 'manual_debt'",
      with_contact);
  EXPECT_EQ(word("SELECT payment_type || '/' || amount || '/' || status || '/' || payment_date || '/' || description "
                 "FROM contact_manual_payments WHERE id = ?1",
                 mp),
            "pay_to_customer/400/settled/2024-03-01/پرداخت بدهی — قرض");
  // The money of this payment belongs to the contact's manual payment, and a second row of type
  // manual_debt_payment would count it twice. The condition ?1 = ?1 is true for the bound 0 and
  // merely gives the helper's parameter a place.
  EXPECT_EQ(
      value("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'manual_debt_payment' AND ?1 = ?1", 0), 0);
  std::int64_t after_contact = balance();
  EXPECT_EQ(after_contact, 1000 - 400);

  // This debt has a name but no contact id, so its payments have no contact payment to go through.
  // The leading blank in the name shows up again in the movement's text below.
  std::int64_t alone = add_debt(input("receivable", 500, {{"contact_name", " حسن"}, {"moves_money", false}}));
  t.ok("pay_manual_debt", {{"id", alone}, {"payment", {{"amount", 200}, {"payment_method", "چک"}}}});
  EXPECT_EQ(debt_remaining(alone), 300);
  EXPECT_EQ(balance(), after_contact);  // a cheque moves nothing yet
  // After the cheque for 200 the debt has 300 left, so this payment closes it exactly. Its
  // movement is the one the next query finds, as the cheque wrote none.
  t.ok("pay_manual_debt", {{"id", alone}, {"payment", {{"amount", 300}}}});
  EXPECT_EQ(word("SELECT remaining_amount || '/' || status FROM manual_debts WHERE id = ?1", alone), "0/paid");
  EXPECT_EQ(word("SELECT amount || '/' || entry_date || '/' || description FROM account_ledger_entries WHERE "
                 "source_type = 'manual_debt_payment' AND source_id = ?1",
                 alone),
            "300/" + clock::today() + "/وصول طلب ( حسن)");
  // Drops the pinned time so that it does not carry over to tests run later in the same process.
  clock::set_for_tests(std::nullopt);

  // Deleting the contact's debt gives its 400 back to the payment out and
  // removes the debt's own movements.
  t.ok("delete_manual_debt", {{"id", with_contact}});
  // The 400 had been fully used by the debt, which made the payment settled. With the debt gone
  // the whole 400 is free again and the payment returns to active.
  EXPECT_EQ(mp_remaining(mp), 400);
  EXPECT_EQ(mp_status(mp), "active");
  EXPECT_EQ(value("SELECT COUNT(*) FROM manual_debts WHERE id = ?1", with_contact), 0);
  t.ok("delete_manual_debt", {{"id", alone}});
  // Before the deletions the balance is 1000 - 400 + 300 = 900. Removing the opening of 1000 and
  // the receipt of 300 leaves -400.
  EXPECT_EQ(balance(), -400);  // only the payment out's own money remains out
}

}  // namespace
}  // namespace orv::test
