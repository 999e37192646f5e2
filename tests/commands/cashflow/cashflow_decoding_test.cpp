// How the income, expense, category and report arguments are read on the
// page's path and over the network, with the exact refusal texts; a refused
// argument writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/cashflow/cashflow_fixture.h"

namespace orv::test {
namespace {

// Sends malformed and unusual arguments to the cashflow commands and compares the refusal texts
// word for word, first on the page's path and then over the network. Both tests are table-driven:
// they take state() before the refusals, run them all, and require the same state afterwards.
// Accepted forms come last, because they write rows whose sums, ids and numbers the closing checks
// count on. The helper here builds an income in its array form, with date, category and an amount
// of 100 in slots 1 to 3 and null elsewhere.
json sixteen(std::int64_t category) {
  return json::array({nullptr, "2024-05-01", category, 100, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
}

TEST_F(CashflowTest, PageArgumentsAreReadStrictlyWithTheHostsTexts) {
  // Builds the page's common wrapper, which names the refused argument and the command, so the
  // table spells out only the reason.
  auto inv = [](std::string_view key, std::string_view command, const std::string& why) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + why;
  };
  json fifteen = sixteen(income_category);
  fifteen.erase(15);
  // One element over the sixteen, for the refusal of an array that is too long.
  json seventeen = sixteen(income_category);
  seventeen.push_back(nullptr);
  struct Case {
    std::string_view command;
    json args;
    std::string text;
  };
  // The rows also fix the order of checks. A wrong type wins over a missing field: {"amount": 1.5}
  // is refused for the float, not for the absent date. With category_id and amount both strings,
  // the "5" of amount is reported, as the JSON object's keys come sorted. In update_expense the
  // bad id is reported before the bad expense. Numbers are not coerced: 1000.0 and "1000" are both
  // refused, and 9223372036854775807 + 1 is just past the i64 range.
  const Case cases[] = {
      {"add_income", json::object(), inv("income", "add_income", "command add_income missing required key income")},
      {"add_income",
       {{"income", nullptr}},
       inv("income", "add_income", "invalid type: null, expected struct IncomeInput")},
      {"add_income",
       {{"income", {{"amount", 1.5}}}},
       inv("income", "add_income", "invalid type: floating point `1.5`, expected i64")},
      {"add_income",
       {{"income", income(0, {{"amount", 1000.0}})}},
       inv("income", "add_income", "invalid type: floating point `1000.0`, expected i64")},
      {"add_income",
       {{"income", income(0, {{"amount", "1000"}})}},
       inv("income", "add_income", "invalid type: string \"1000\", expected i64")},
      {"add_income",
       {{"income", income(5, {{"customer_phone", 912}})}},
       inv("income", "add_income", "invalid type: integer `912`, expected a string")},
      {"add_income",
       {{"income", {{"incomeDate", "2024-01-01"}, {"category_id", 1}, {"Amount", 5}}}},
       inv("income", "add_income", "missing field `income_date`")},
      {"add_income",
       {{"income", {{"income_date", "x"}, {"category_id", "1"}, {"amount", "5"}}}},
       inv("income", "add_income", "invalid type: string \"5\", expected i64")},
      {"add_income",
       {{"income", json::array({nullptr, "2024-01-01", 3})}},
       inv("income", "add_income", "invalid length 3, expected struct IncomeInput with 16 elements")},
      {"add_income",
       {{"income", seventeen}},
       inv("income", "add_income", "invalid length 17, expected fewer elements in array")},
      {"add_expense",
       {{"expense", expense(5, {{"amount", 9223372036854775807ULL + 1}})}},
       inv("expense", "add_expense", "invalid value: integer `9223372036854775808`, expected i64")},
      {"update_income",
       {{"income", {{"amount", 5}}}, {"id", 3}},
       inv("income", "update_income", "missing field `income_date`")},
      {"update_expense",
       {{"id", 3.5}, {"expense", "x"}},
       inv("id", "update_expense", "invalid type: floating point `3.5`, expected i64")},
      {"delete_expense", {{"id", "7"}}, inv("id", "delete_expense", "invalid type: string \"7\", expected i64")},
      {"delete_expense",
       {{"id", 18446744073709551615ULL}},
       inv("id", "delete_expense", "invalid value: integer `18446744073709551615`, expected i64")},
      {"add_income_category",
       {{"category", json::array({"x"})}},
       inv("category", "add_income_category", "invalid length 1, expected struct CategoryInput with 2 elements")},
      {"add_expense_category",
       {{"category", json::object()}},
       inv("category", "add_expense_category", "missing field `name`")},
      {"add_expense_category",
       {{"category", 5}},
       inv("category", "add_expense_category", "invalid type: integer `5`, expected struct CategoryInput")},
      {"get_profit_loss_report", json::object(),
       inv("filters", "get_profit_loss_report", "command get_profit_loss_report missing required key filters")},
      {"get_profit_loss_report",
       {{"filters", nullptr}},
       inv("filters", "get_profit_loss_report", "invalid type: null, expected struct ProfitLossFilters")},
      {"get_profit_loss_report",
       {{"filters", json::array({"2024-01-01"})}},
       inv("filters", "get_profit_loss_report", "invalid length 1, expected struct ProfitLossFilters with 2 elements")},
      {"get_profit_loss_report",
       {{"filters", {{"from_date", 5}}}},
       inv("filters", "get_profit_loss_report", "invalid type: integer `5`, expected a string")},
  };
  // Taken before the loop, so a single comparison afterwards covers all the refused calls
  // together.
  const std::string before = state();
  for (const auto& c : cases)
    EXPECT_EQ(t.fails(std::string(c.command), c.args), c.text) << c.command << " " << c.args.dump();
  EXPECT_EQ(state(), before);

  // Accepted forms: every optional key null, the array of sixteen, a name
  // followed by null, keys of the other kind ignored whatever they hold.
  json nulls = income(100);
  // These are the optional keys; income_date, category_id and amount keep their values. With
  // total_amount null the row still has to count as 100 in the report below.
  for (std::string_view k :
       {"income_number", "total_amount", "description", "payment_method", "payment_status", "reference_number",
        "receipt_number", "customer_name", "customer_phone", "customer_address", "tax_amount", "notes", "account_id"})
    nulls[k] = nullptr;
  // A key of the expense record, given a type that would be refused if it were read; the id on the
  // next line is a stray key in the same way.
  nulls["supplier_name"] = 5;
  nulls["id"] = "x";
  add_income(nulls);
  t.ok("add_income", {{"income", sixteen(income_category)}});
  t.ok("add_income_category", {{"category", json::array({"نام", nullptr})}});
  // The two accepted incomes of 100 make 200. The filters come as an array, and neither the null
  // nor the blank date may narrow the report, or the sum would fall short.
  EXPECT_EQ(t.ok("get_profit_loss_report", {{"filters", json::array({nullptr, " "})}})["summary"]["other_income"], 200);
}

TEST_F(CashflowTest, RemoteParametersAreReadWithTheServersTexts) {
  // Removing index 15 drops the last element, leaving an array one short of the record.
  json fifteen = sixteen(income_category);
  fifteen.erase(15);
  json record = income(100);
  struct Case {
    std::string_view command;
    json payload;
    std::string text;
  };
  // If the payload has an income key, its value alone is the record: 5 is refused even with valid
  // fields beside it. Without that key the whole payload is read as the record, so null and {}
  // fail as an IncomeInput. An update needs both id and record, and id is reported first when both
  // are missing. The last row decodes well and is refused by the amount rule, so its text has no
  // "Invalid parameters" prefix.
  const Case cases[] = {
      {"add_income", nullptr, "Invalid parameters: invalid type: null, expected struct IncomeInput"},
      {"add_income", {{"income", nullptr}}, "Invalid parameters: invalid type: null, expected struct IncomeInput"},
      {"add_income",
       {{"income", 5}, {"income_date", "x"}, {"category_id", 1}, {"amount", 5}},
       "Invalid parameters: invalid type: integer `5`, expected struct IncomeInput"},
      {"add_income", json::object(), "Invalid parameters: missing field `income_date`"},
      {"add_income", {{"income_date", "x"}, {"category_id", 1}}, "Invalid parameters: missing field `amount`"},
      {"add_income",
       {{"incomeDate", "x"}, {"category_id", 1}, {"amount", 5}},
       "Invalid parameters: missing field `income_date`"},
      {"add_income",
       {{"income_date", "x"}, {"category_id", 1}, {"amount", 1.5}},
       "Invalid parameters: invalid type: floating point `1.5`, expected i64"},
      {"add_income", fifteen, "Invalid parameters: invalid length 15, expected struct IncomeInput with 16 elements"},
      {"add_expense_category", json::array(),
       "Invalid parameters: invalid length 0, expected struct CategoryInput with 2 elements"},
      {"update_income", {{"income", record}}, "Invalid parameters: missing field `id`"},
      {"update_income", json::object(), "Invalid parameters: missing field `id`"},
      {"update_income", {{"id", 7}}, "Invalid parameters: missing field `income`"},
      {"update_income", json::array({7}),
       "Invalid parameters: invalid length 1, expected struct __Params with 2 elements"},
      {"update_income", json::array({7, record, 1}),
       "Invalid parameters: invalid length 3, expected fewer elements in array"},
      {"update_income", "x", "Invalid parameters: invalid type: string \"x\", expected struct __Params"},
      {"update_expense",
       {{"id", "7"}, {"expense", expense(5)}},
       "Invalid parameters: invalid type: string \"7\", expected i64"},
      {"delete_income", json::object(), "Invalid param (id): invalid type: null, expected i64"},
      {"delete_income", nullptr, "Invalid param (id): invalid type: null, expected i64"},
      {"delete_expense",
       {{"id", 9223372036854775807ULL + 1}},
       "Invalid param (id): invalid value: integer `9223372036854775808`, expected i64"},
      {"get_profit_loss_report",
       {{"filters", nullptr}},
       "Invalid parameters: invalid type: null, expected struct ProfitLossFilters"},
      {"get_profit_loss_report", nullptr, "Invalid parameters: invalid type: null, expected struct ProfitLossFilters"},
      {"add_income", {{"income", income(0)}}, "مبلغ باید بیشتر از صفر باشد"},
  };
  const std::string before = state();
  for (const auto& c : cases) {
    auto r = remote(t.app, std::string(c.command), c.payload);
    EXPECT_FALSE(r.ok()) << c.command << " " << c.payload.dump();
    // The error is read only when there is one; a call that wrongly succeeds has already been
    // recorded by the check above, and the loop goes on to the other rows.
    if (!r.ok()) {
      EXPECT_EQ(r.error(), c.text) << c.command << " " << c.payload.dump();
    }
  }
  EXPECT_EQ(state(), before);

  // The record under its key or as the whole payload; the update as an object
  // or a pair; the lists read no payload.
  auto under_key = remote(t.app, "add_income", {{"income", record}, {"amount", "ignored"}});
  // The record itself is the payload here, with no income key around it.
  auto whole = remote(t.app, "add_income", record);
  ASSERT_TRUE(under_key.ok() && whole.ok());
  // Consecutive ids show that the two forms added one row each, and that the stray amount beside
  // the record caused no extra row.
  EXPECT_EQ(whole.value().get<std::int64_t>(), under_key.value().get<std::int64_t>() + 1);
  // The updates set both amounts to 300 and give the rows the numbers INC-000001 and INC-000002,
  // which the list and the next generated number below depend on.
  json renumbered = income(300, {{"income_number", "INC-000001"}});
  EXPECT_EQ(remote(t.app, "update_income", {{"id", under_key.value()}, {"income", renumbered}}).value(), nullptr);
  renumbered["income_number"] = "INC-000002";
  // The pair form is read by position: id first, then the record. A successful update returns
  // null, as in the object form.
  EXPECT_EQ(remote(t.app, "update_income", json::array({whole.value(), renumbered})).value(), nullptr);
  for (json payload : {json(), json(5), json({{"x", 1}})}) {
    auto list = remote(t.app, "get_incomes", payload);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value().size(), 2u);
    EXPECT_EQ(list.value()[0]["total_amount"], 300);
  }
  // One past the highest number in use, INC-000002. It has to be asked before the delete below,
  // which removes the row holding that number.
  EXPECT_EQ(remote(t.app, "generate_income_number", nullptr).value(), "INC-000003");
  EXPECT_EQ(remote(t.app, "delete_income", {{"id", whole.value()}}).value(), nullptr);
  // The empty object stands for the filters themselves, so nothing is limited; after the delete
  // only the first income's 300 is left.
  EXPECT_EQ(remote(t.app, "get_profit_loss_report", json::object()).value()["summary"]["other_income"], 300);
  {
    // The block limits how long the handle g is held while its connection is passed on. The ledger
    // is checked last, after adds, updates and a delete have all gone through it.
    auto g = t.db();
    EXPECT_TRUE(ledger_consistent(g.conn()));
  }
}

}  // namespace
}  // namespace orv::test
