// Money accounts through the command table, as the page and remote peers call
// them: adding and changing accounts, the default account, the opening
// balance in the ledger, and the account record's JSON forms.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "support/admin.h"
#include "support/ledger_invariant.h"
#include "support/test_app.h"

namespace orv {
namespace {

// Fixture for the account commands: each test starts with its own app, a signed-in administrator,
// a fixed clock and the id of the account flagged as default. The helpers add, update and row go
// through the command table, while defaults, count and ledger_rows query the tables directly, so a
// test can compare what a command replies with what was stored.
class AccountTest : public ::testing::Test {
 protected:
  AccountTest() {
    // The value is noon UTC. Since t is constructed before this body runs, the fixed time covers
    // the sign-in and what follows, not the app's own start-up.
    clock::set_for_tests(std::time_t{1717243200});  // mid 2024-06-01
    test::sign_in_admin(t);
    auto g = t.db();
    // The dereference needs a row flagged as default in a new database; DefaultAccountRules and
    // the row counts below also rely on that one account being there.
    cash_box = *g->one_i64("SELECT id FROM financial_accounts WHERE is_default = 1");
  }
  // The clock setting lives outside the fixture, so it must be cleared here or later tests in the
  // same process would inherit the fixed date.
  ~AccountTest() override { clock::set_for_tests(std::nullopt); }

  // Sends the fields wrapped under the key `account`, as the page does, and returns the new
  // account's id from the reply.
  std::int64_t add(json account) {
    return t.ok("add_financial_account", {{"account", std::move(account)}}).get<std::int64_t>();
  }
  // An update replaces the editable fields rather than merging them: text fields left out are
  // cleared and a missing type means bank. Only the opening balance and the default flag survive
  // omission, so pass whatever else must be kept.
  void update(std::int64_t id, json account) {
    EXPECT_TRUE(t.ok("update_financial_account", {{"id", id}, {"account", std::move(account)}}).is_null());
  }
  // The stored row as the listing's record, or null.
  json row(std::int64_t id) {
    // Searches the listing, which leaves out inactive accounts, so null can mean either an unknown
    // id or a deactivated account.
    for (const auto& a : t.ok("get_financial_accounts"))
      if (a["id"] == id) return a;
    return nullptr;
  }
  // Returns the flagged ids as a list, inactive accounts included, so that two defaults at once,
  // none at all, or a stale flag on an inactive account shows up in a comparison.
  std::vector<std::int64_t> defaults() {
    std::vector<std::int64_t> out;
    auto g = t.db();
    auto s = g->prepare("SELECT id FROM financial_accounts WHERE is_default <> 0 ORDER BY id");
    while (s.step()) out.push_back(s.i64(0));
    return out;
  }
  std::int64_t count(std::string_view sql) { return *t.db()->one_i64(sql); }
  // Gives the account's ledger rows in insertion order, each as an array. Tests address the
  // columns by position: 0 source type, 1 direction, 2 amount, 3 description, 4 date, 5 whether
  // source_id is null. Changing the SELECT order breaks those indices.
  json ledger_rows(std::int64_t account) {
    json out = json::array();
    auto g = t.db();
    auto s = g->prepare(
        "SELECT source_type, direction, amount, description, entry_date, source_id IS NULL "
        "FROM account_ledger_entries WHERE account_id = ?1 ORDER BY id");
    s.bind(1, account);
    while (s.step()) out.push_back({s.text(0), s.text(1), s.i64(2), s.text(3), s.text(4), s.boolean(5)});
    return out;
  }

  test::TestApp t;
  std::int64_t cash_box = 0;
};

TEST_F(AccountTest, NameIsRequiredAndStoredTrimmed) {
  // The last value mixes a no-break space with a tab, so trimming has to cover more than ASCII
  // blanks. The opening balance of 500 makes the empty ledger below meaningful: a refused add must
  // book nothing.
  for (std::string_view blank : {"", "   ", "\u00a0\t"})
    EXPECT_EQ(t.fails("add_financial_account", {{"account", {{"name", blank}, {"initial_balance", 500}}}}),
              "نام حساب الزامی است");
  EXPECT_EQ(t.fails("update_financial_account", {{"id", cash_box}, {"account", {{"name", "  "}}}}),
            "نام حساب الزامی است");
  // The one remaining account is the fixture's own, still under its old name, so neither the
  // refused adds nor the refused update left a trace.
  EXPECT_EQ(count("SELECT COUNT(*) FROM financial_accounts"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_ledger_entries"), 0);
  EXPECT_EQ(row(cash_box)["name"], "صندوق");

  std::int64_t id = add({{"name", "  بانک ملت  "}});
  EXPECT_EQ(row(id)["name"], "بانک ملت");
  // Names need not be unique.
  EXPECT_NE(add({{"name", "بانک ملت"}}), id);
}

// The type is trimmed and then matched exactly, case included: \"cash\" and the two Persian words
// give cash, and anything else falls back to bank. That is why \"Cash\" is stored as bank.
TEST_F(AccountTest, AccountTypeNormalisation) {
  struct Case {
    json type;
    std::string_view stored;
  };
  const Case cases[] = {{" صندوق ", "cash"}, {"نقد", "cash"},  {"cash", "cash"}, {"\tcash\n", "cash"},
                        {"Cash", "bank"},    {"bank", "bank"}, {"حساب", "bank"}, {nullptr, "bank"}};
  for (const auto& c : cases) {
    json in = {{"name", "x"}};
    // A null case stands for leaving the key out, not for sending an explicit null.
    if (!c.type.is_null()) in["account_type"] = c.type;
    EXPECT_EQ(row(add(in))["account_type"], c.stored) << c.type.dump();
  }
}

TEST_F(AccountTest, BankDetailsOnlyOnBankAccounts) {
  // The same details go to a cash account and a bank account, so the differences below come from
  // the type alone. The padded values check trimming, and the blank notes check that whitespace
  // alone is stored as null.
  json details = {{"bank_name", " ملت "},   {"account_number", " 123 "}, {"card_number", "6104"}, {"iban", "IR12"},
                  {"branch_name", "مرکزی"}, {"holder_name", " علی "},    {"color", " #0a0 "},     {"notes", "   "}};
  json cash = details;
  cash["name"] = "صندوق دوم";
  cash["account_type"] = "cash";
  json c = row(add(cash));
  for (std::string_view k : {"bank_name", "account_number", "card_number", "iban", "branch_name", "holder_name"})
    EXPECT_TRUE(c[k].is_null()) << k;
  // The colour is not a bank detail, so it survives on a cash account, trimmed.
  EXPECT_EQ(c["color"], "#0a0");
  EXPECT_TRUE(c["notes"].is_null());

  json bank = details;
  bank["name"] = "ملت";
  json b = row(add(bank));
  EXPECT_EQ(b["bank_name"], "ملت");
  EXPECT_EQ(b["account_number"], "123");
  EXPECT_EQ(b["holder_name"], "علی");
  EXPECT_EQ(b["account_type"], "bank");

  // Switching to cash erases them; an update without a type makes a bank account.
  update(b["id"], {{"name", "ملت"}, {"account_type", "نقد"}, {"bank_name", "ملت"}});
  json now = row(b["id"]);
  EXPECT_EQ(now["account_type"], "cash");
  EXPECT_TRUE(now["bank_name"].is_null());
  EXPECT_TRUE(now["color"].is_null());  // a field left out clears its column
  // The account is cash at this point, so reading back bank shows that the stored type is not kept
  // when the update omits it.
  update(b["id"], {{"name", "ملت"}, {"bank_name", "تجارت"}});
  EXPECT_EQ(row(b["id"])["account_type"], "bank");
  EXPECT_EQ(row(b["id"])["bank_name"], "تجارت");
}

TEST_F(AccountTest, OpeningBalanceEntersAsLedgerRow) {
  std::int64_t id = add({{"name", "ملت"}, {"initial_balance", 1500}});
  json a = row(id);
  EXPECT_EQ(a["initial_balance"], 1500);
  EXPECT_EQ(a["balance"], 1500);
  // The single row is dated by the fixed clock, and the final true says that an opening entry has
  // no source_id.
  EXPECT_EQ(ledger_rows(id), json::parse(R"([["opening","in",1500,"موجودی اولیه",")" + clock::today() + R"(",true]])"));
  // Zero, negative and absent opening balances all end as 0 with no ledger row; a negative one is
  // accepted and clamped, not refused.
  for (json opening : {json(0), json(-500), json(nullptr)}) {
    json in = {{"name", "خالی"}};
    if (!opening.is_null()) in["initial_balance"] = opening;
    std::int64_t empty = add(in);
    EXPECT_EQ(row(empty)["initial_balance"], 0);
    EXPECT_EQ(row(empty)["balance"], 0);
    EXPECT_EQ(ledger_rows(empty), json::array());
  }
  EXPECT_TRUE(test::ledger_consistent(*t.db()));
}

// Each case starts from an opening balance of 1000. A change adds a second ledger row holding new
// minus old, negative when the direction is out: 1500 books 500 and 400 books -600. For -50 the
// value is clamped to 0 first, so the row is -1000 and not -1050. An equal or omitted value books
// nothing.
TEST_F(AccountTest, OpeningBalanceEditsBookTheDifference) {
  struct Case {
    json new_opening;
    std::int64_t stored;
    json entry;  // the adjustment row, or null for none
  };
  const Case cases[] = {
      {1500, 1500, {"opening_adjustment", "in", 500}},
      {400, 400, {"opening_adjustment", "out", -600}},
      {-50, 0, {"opening_adjustment", "out", -1000}},
      {1000, 1000, nullptr},
      {nullptr, 1000, nullptr},  // left out: the stored opening balance stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.new_opening.dump());
    std::int64_t id = add({{"name", "ملت"}, {"initial_balance", 1000}});
    json in = {{"name", "ملت"}};
    if (!c.new_opening.is_null()) in["initial_balance"] = c.new_opening;
    update(id, in);
    json a = row(id);
    EXPECT_EQ(a["initial_balance"], c.stored);
    // Nothing else has moved money on this account, so its balance must equal the stored opening
    // balance after the adjustment.
    EXPECT_EQ(a["balance"], c.stored);
    json rows = ledger_rows(id);
    ASSERT_EQ(rows.size(), c.entry.is_null() ? 1u : 2u);
    // Row 0 is the entry written by the add, so the adjustment is row 1.
    if (!c.entry.is_null()) {
      EXPECT_EQ(json({rows[1][0], rows[1][1], rows[1][2]}), c.entry);
      EXPECT_EQ(rows[1][3], "تعدیل موجودی اولیه");
      EXPECT_EQ(rows[1][5], true);
    }
  }
  EXPECT_TRUE(test::ledger_consistent(*t.db()));
}

TEST_F(AccountTest, DefaultAccountRules) {
  // Adding without asking leaves the default where it was.
  std::int64_t a = add({{"name", "الف"}});
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{cash_box});
  // Asking moves it; only one account holds it.
  std::int64_t b = add({{"name", "ب"}, {"is_default", true}});
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{b});
  EXPECT_EQ(t.ok("get_default_financial_account_id"), b);

  // An update without the flag keeps it; true takes it from the others.
  update(b, {{"name", "ب"}});
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{b});
  update(a, {{"name", "الف"}, {"is_default", true}});
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{a});
  // False leaves no account flagged; payments then use the lowest active id.
  update(a, {{"name", "الف"}, {"is_default", false}});
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{});
  EXPECT_EQ(t.ok("get_default_financial_account_id"), cash_box);

  // With no active account, the first one added becomes the default on its
  // own, and flags left on inactive accounts are cleared.
  t.db()->run("UPDATE financial_accounts SET is_active = 0, is_default = (id = ?1)", b);
  EXPECT_TRUE(t.ok("get_default_financial_account_id").is_null());
  std::int64_t first = add({{"name", "تازه"}});
  // The new account did not ask for the flag. Because defaults() also reads inactive rows, b would
  // still appear here if its old flag had stayed.
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{first});
  EXPECT_EQ(t.ok("get_default_financial_account_id"), first);
}

// The payload asks for the default flag, so the test also shows that a failed update does not take
// the flag from its present holder.
TEST_F(AccountTest, UpdateOfMissingAccountChangesNothing) {
  EXPECT_EQ(t.fails("update_financial_account", {{"id", 999}, {"account", {{"name", "x"}, {"is_default", true}}}}),
            "حساب یافت نشد");
  EXPECT_EQ(defaults(), std::vector<std::int64_t>{cash_box});
  EXPECT_EQ(count("SELECT COUNT(*) FROM account_ledger_entries"), 0);
}

TEST_F(AccountTest, ListingShowsActiveAccountsDefaultFirstThenByName) {
  std::int64_t z = add({{"name", "zeta"}});
  std::int64_t b = add({{"name", "Beta"}});
  std::int64_t a = add({{"name", "alpha"}});
  // This name would sort before the other Latin names, so its absence from the result can only
  // come from the account being inactive.
  std::int64_t gone = add({{"name", "aaa"}});
  t.db()->run("UPDATE financial_accounts SET is_active = 0 WHERE id = ?1", gone);
  std::vector<std::int64_t> ids;
  for (const auto& x : t.ok("get_financial_accounts")) ids.push_back(x["id"]);
  // Byte order: upper-case letters before lower-case, Latin before Persian.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{cash_box, b, a, z}));
}

TEST_F(AccountTest, RecordCarriesEverySixteenKeysInOrder) {
  std::int64_t id = add({{"name", "ملت"}, {"holder_name", "علی"}});
  // Uses the raw reply text and the order-keeping ojson, because plain json sorts its keys and
  // would hide the order in which the record was written.
  auto r = t.call("get_financial_accounts");
  ASSERT_TRUE(r.ok) << r.text;
  auto list = ojson::parse(r.text);
  ojson rec;
  for (const auto& x : list)
    if (x["id"] == id) rec = x;
  std::vector<std::string> keys;
  for (auto it = rec.begin(); it != rec.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "account_type", "initial_balance", "balance", "bank_name",
                                            "account_number", "card_number", "iban", "branch_name", "holder_name",
                                            "color", "is_default", "is_active", "notes", "created_at"}));
  EXPECT_EQ(rec["holder_name"], "علی");
  EXPECT_TRUE(rec["iban"].is_null());
  EXPECT_EQ(rec["is_default"], false);
  EXPECT_EQ(rec["is_active"], true);
  EXPECT_TRUE(rec["created_at"].is_string());

  // A row without its creation time fails the whole listing.
  t.db()->run("UPDATE financial_accounts SET created_at = NULL WHERE id = ?1", id);
  EXPECT_NE(t.fails("get_financial_accounts").find("created_at"), std::string::npos);
}

// The account may arrive as an object or as a positional array. In an object, optional fields may
// be missing or null and unknown keys are ignored. An array must have exactly 12 elements, so 11
// are refused even though the missing last one could have been null. Numbers are not converted:
// 1000.0 and \"1000\" both fail as a balance.
TEST_F(AccountTest, PageArgumentDecoding) {
  struct Case {
    json account;
    std::optional<std::string_view> error;  // none: decodes and the account is added
  };
  const std::string prefix = "invalid args `account` for command `add_financial_account`: ";
  const Case cases[] = {
      {{{"name", "x"}}, std::nullopt},
      {{{"name", "x"}, {"initial_balance", nullptr}, {"accountType", "cash"}}, std::nullopt},
      {{{"Name", "x"}}, "missing field `name`"},
      {{{"name", nullptr}}, "invalid type: null, expected a string"},
      {{{"name", "x"}, {"initial_balance", "1000"}}, "invalid type: string \"1000\", expected i64"},
      {{{"name", "x"}, {"initial_balance", 1000.0}}, "invalid type: floating point `1000.0`, expected i64"},
      {{{"name", "x"}, {"is_default", 1}}, "invalid type: integer `1`, expected a boolean"},
      {json::array({"x", "cash", 10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false, nullptr}),
       std::nullopt},
      {json::array({"x", "cash", 10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, false}),
       "invalid length 11, expected struct FinancialAccountInput with 12 elements"},
      {"x", "invalid type: string \"x\", expected struct FinancialAccountInput"},
  };
  // The cases share one database, so the accounts added by the successful ones add up for the
  // counts at the end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account.dump());
    if (c.error)
      EXPECT_EQ(t.fails("add_financial_account", {{"account", c.account}}), prefix + std::string(*c.error));
    else
      t.ok("add_financial_account", {{"account", c.account}});
  }
  EXPECT_EQ(t.fails("add_financial_account", json::object()),
            prefix + "command add_financial_account missing required key account");
  // The camelCase key was ignored: that account is a bank account.
  EXPECT_EQ(count("SELECT COUNT(*) FROM financial_accounts WHERE name = 'x' AND account_type = 'bank'"), 2);
  // The positional array is the one cash account; the two bank accounts are the bare name and the
  // one with the ignored key.
  EXPECT_EQ(count("SELECT COUNT(*) FROM financial_accounts WHERE name = 'x' AND account_type = 'cash'"), 1);
}

// Remote calls word their decoding errors differently from page calls, with the prefix \"Invalid
// parameters: \", while a rule such as the required name returns its bare message on both paths.
TEST_F(AccountTest, RemotePayloads) {
  auto remote = [&](std::string_view name, json payload) {
    return orv::test::parsed(find_command(name)->run_remote(t.app, payload));
  };

  // The account's fields at the top level, or under `account`.
  auto added = remote("add_financial_account", {{"name", "سرور"}, {"initial_balance", 300}});
  ASSERT_TRUE(added.ok()) << added.error();
  std::int64_t id = added.value().get<std::int64_t>();
  EXPECT_EQ(row(id)["balance"], 300);
  EXPECT_TRUE(remote("add_financial_account", {{"account", {{"name", "زیر کلید"}}}}).ok());
  // An `account` key that is present but null is decoded as the account and refused; it does not
  // fall back to the top-level fields.
  EXPECT_EQ(remote("add_financial_account", {{"account", nullptr}}).error(),
            "Invalid parameters: invalid type: null, expected struct FinancialAccountInput");
  EXPECT_EQ(remote("add_financial_account", {{"account", {{"name", ""}}}}).error(), "نام حساب الزامی است");

  EXPECT_EQ(remote("update_financial_account", {{"id", id}}).error(), "Invalid parameters: missing field `account`");
  EXPECT_EQ(remote("update_financial_account", {{"account", {{"name", "x"}}}}).error(),
            "Invalid parameters: missing field `id`");
  // With both fields missing, `id` is the one reported.
  EXPECT_EQ(remote("update_financial_account", json::object()).error(), "Invalid parameters: missing field `id`");
  EXPECT_EQ(remote("update_financial_account", json::array({id})).error(),
            "Invalid parameters: invalid length 1, expected struct __Params with 2 elements");
  // The positional form is id first, then the account.
  auto updated = remote("update_financial_account", json::array({id, {{"name", "سرور ۲"}, {"initial_balance", 300}}}));
  ASSERT_TRUE(updated.ok()) << updated.error();
  EXPECT_TRUE(updated.value().is_null());
  EXPECT_EQ(row(id)["name"], "سرور ۲");

  auto listed = remote("get_financial_accounts", json::object());
  ASSERT_TRUE(listed.ok());
  // Three accounts: the fixture's own and the two successful adds; the refused ones left nothing.
  EXPECT_EQ(listed.value().size(), 3u);
  EXPECT_EQ(remote("get_default_financial_account_id", json::object()).value(), cash_box);
  t.db()->run("UPDATE financial_accounts SET is_active = 0");
  // Having no active account is a successful reply of null, not an error, so callers must handle a
  // missing id.
  auto none = remote("get_default_financial_account_id", json::object());
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().is_null());
}

}  // namespace
}  // namespace orv
