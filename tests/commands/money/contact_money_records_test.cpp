// The input records of receipts, payments, document payments and manual debts
// on both paths: the page's camelCase arguments and the server's snake_case
// parameters, with the exact texts of every refusal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "commands/money/contact_money_fixture.h"

namespace orv::test {
namespace {

// Pins the wording and the order of the parser's refusals by sending small JSON records to the
// money commands. The receipt and debt tests give one record to both `t.call` and `test::remote`
// and expect the same core text behind a different prefix, while the middle test goes through
// `test::remote` alone. Accepted cases really write rows for the contact of the fixture, so a case
// added here must not count on an untouched contact.
class MoneyRecords : public ContactMoneyTest {};

// Cases are written as text where the spelling of a number matters: `1000.0` and `2e0` must reach
// the command as floating point, and 9223372036854775808 is one above the largest signed 64-bit
// value.
json parse(std::string_view text) { return json::parse(text); }

TEST_F(MoneyRecords, AReceiptRecordIsReadOwnKeysFirstThenItsMoneyPart) {
  struct Case {
    std::string_view name;
    std::string_view payment;
    std::optional<std::string_view> text;  // none: accepted
  };
  // Several rows carry two faults to fix which one is named. `{"settlement_mode":5}` also lacks
  // its date, and `{"cheque":5}` lacks every money field, yet the wrong type is reported. When
  // just money fields are absent, the order is date, amount, method. A bad `due_date` beside the
  // payment is accepted because that key is not read at this level, and the date "d" passes
  // because no date format is enforced.
  const Case cases[] = {
      {"minimal", R"({"payment_date":"2024-01-01","payment_amount":1000,"payment_method":"cash"})", std::nullopt},
      {"float-amount", R"({"payment_date":"2024-01-01","payment_amount":1000.0,"payment_method":"cash"})",
       "invalid type: floating point `1000.0`, expected i64"},
      {"exponent-amount", R"({"payment_date":"2024-01-01","payment_amount":2e0,"payment_method":"cash"})",
       "invalid type: floating point `2.0`, expected i64"},
      {"string-amount", R"({"payment_date":"2024-01-01","payment_amount":"1000","payment_method":"cash"})",
       "invalid type: string \"1000\", expected i64"},
      {"huge-amount", R"({"payment_date":"d","payment_amount":9223372036854775808,"payment_method":"cash"})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"allocations-empty", R"({"payment_date":"d","payment_amount":1,"payment_method":"cash","allocations":[]})",
       std::nullopt},
      {"allocations-map", R"({"payment_date":"d","payment_amount":1,"payment_method":"cash","allocations":{}})",
       "invalid type: map, expected a sequence"},
      {"allocation-missing-id", R"({"payment_date":"d","payment_amount":1,"payment_method":"c","allocations":[{}]})",
       "missing field `document_id`"},
      {"mode-before-missing-date", R"({"settlement_mode":5})", "invalid type: integer `5`, expected a string"},
      {"camel-date", R"({"paymentDate":"d","payment_amount":1,"payment_method":"cash"})",
       "missing field `payment_date`"},
      {"date-and-amount-missing", R"({"payment_method":"cash"})", "missing field `payment_date`"},
      {"amount-then-method", R"({"payment_date":"d"})", "missing field `payment_amount`"},
      {"array", R"([])", "invalid type: sequence, expected struct ContactMoneyInput"},
      {"null", R"(null)", "invalid type: null, expected struct ContactMoneyInput"},
      {"cheque-null", R"({"payment_date":"d","payment_amount":1,"payment_method":"cash","cheque":null})", std::nullopt},
      {"cheque-empty", R"({"payment_date":"d","payment_amount":1,"payment_method":"cash","cheque":{}})",
       "missing field `cheque_number`"},
      {"cheque-short-array", R"({"payment_date":"d","payment_amount":1,"payment_method":"cash","cheque":["1","b"]})",
       "invalid length 2, expected struct ChequeDetailsInput with 13 elements"},
      {"cheque-error-before-money", R"({"cheque":5})", "invalid type: integer `5`, expected struct ChequeDetailsInput"},
      {"top-level-due-date-ignored", R"({"payment_date":"d","payment_amount":1,"payment_method":"cash","due_date":5})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = t.call("apply_contact_receipt_command", {{"contactId", customer}, {"payment", parse(c.payment)}});
    if (!c.text) {
      EXPECT_TRUE(r.ok) << r.text;
      // An accepted record has now been written once through the page path. It is not sent to the
      // server path, so this test compares the two paths on refusals alone.
      continue;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "invalid args `payment` for command `apply_contact_receipt_command`: " + std::string(*c.text));
    // The same record goes out again with `contact_id` in place of `contactId`. Only the prefix of
    // the message may differ between the two answers.
    auto remote =
        test::remote(t.app, "apply_contact_receipt_command", {{"contact_id", customer}, {"payment", parse(c.payment)}});
    // This has to be an ASSERT because the next line reads `error()`, which has a meaning only on
    // a failed result.
    ASSERT_FALSE(remote.ok());
    EXPECT_EQ(remote.error(), "Invalid parameters: " + std::string(*c.text));
  }
}

TEST_F(MoneyRecords, ServerParametersOfTheMoneyCommands) {
  // A complete, valid payment, so that each refusal below comes from the parameters around it or
  // from the one part a case replaces.
  const json pay = {{"payment_date", "2024-01-01"}, {"payment_amount", 500}, {"payment_method", "cash"}};
  struct Case {
    std::string_view name;
    std::string_view command;
    json payload;
    std::optional<std::string_view> text;  // none: accepted
  };
  // Parameters may come as an object or as an array in declaration order. Keys that are present
  // are checked before absent ones are missed: `payment: []` without a contact reports the
  // sequence. Inside an object the smaller key is read first, so `account_id: "x"` is named ahead
  // of `payment_amount: 1.5`. A camelCase key counts as absent. The two delete commands read a
  // single id and answer with another prefix, `Invalid param (name)`, where an absent id shows up
  // as null.
  const Case cases[] = {
      {"receipt-object", "apply_contact_receipt_command", {{"contact_id", customer}, {"payment", pay}}, std::nullopt},
      {"receipt-array", "apply_contact_receipt_command", json::array({customer, pay}), std::nullopt},
      {"receipt-camel",
       "apply_contact_receipt_command",
       {{"contactId", 0}, {"payment", pay}},
       "Invalid parameters: missing field `contact_id`"},
      {"receipt-no-payment",
       "apply_contact_receipt_command",
       {{"contact_id", 0}},
       "Invalid parameters: missing field `payment`"},
      {"value-error-first",
       "apply_contact_receipt_command",
       {{"payment", json::array()}},
       "Invalid parameters: invalid type: sequence, expected struct ContactMoneyInput"},
      {"short-array", "apply_contact_receipt_command", json::array({0}),
       "Invalid parameters: invalid length 1, expected struct __Params with 2 elements"},
      {"long-array", "apply_contact_receipt_command", json::array({0, pay, 1}),
       "Invalid parameters: invalid length 3, expected fewer elements in array"},
      {"null-payload", "apply_contact_payment_out_command", nullptr,
       "Invalid parameters: invalid type: null, expected struct __Params"},
      {"doc-payment-only-payment",
       "add_document_payment",
       {{"payment", pay}},
       "Invalid parameters: missing field `document_id`"},
      {"doc-payment-nine",
       "add_document_payment",
       {{"document_id", 1},
        {"payment", json::array({"d", 1, "cash", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr})}},
       "Invalid parameters: invalid length 9, expected struct DocumentPaymentInput with 10 elements"},
      {"doc-payment-key-order",
       "add_document_payment",
       {{"document_id", 1}, {"payment", {{"account_id", "x"}, {"payment_amount", 1.5}}}},
       "Invalid parameters: invalid type: string \"x\", expected i64"},
      {"cancel-hard-string",
       "cancel_contact_manual_payment",
       {{"payment_id", 1}, {"hard_delete", "yes"}},
       "Invalid parameters: invalid type: string \"yes\", expected a boolean"},
      {"delete-doc-payment",
       "delete_document_payment",
       {{"paymentId", 1}},
       "Invalid param (payment_id): invalid type: null, expected i64"},
      {"pay-debt-empty",
       "pay_manual_debt",
       {{"id", 1}, {"payment", json::object()}},
       "Invalid parameters: missing field `amount`"},
      {"pay-debt-three",
       "pay_manual_debt",
       {{"id", 1}, {"payment", json::array({5, nullptr, nullptr})}},
       "Invalid parameters: invalid length 3, expected struct PayManualDebtInput with 4 elements"},
      {"debt-null",
       "add_manual_debt",
       {{"debt", nullptr}},
       "Invalid parameters: invalid type: null, expected struct ManualDebtInput"},
      {"delete-debt-id",
       "delete_manual_debt",
       {{"id", "1"}},
       "Invalid param (id): invalid type: string \"1\", expected i64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::remote(t.app, std::string(c.command), c.payload);
    if (!c.text) {
      EXPECT_TRUE(r.ok()) << r.error();
      continue;
    }
    // The refusal is compared whole, prefix included, since the prefix is not the same for each
    // command in the table.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), *c.text);
  }
  // A receipt over the server answers its result with the keys in byte order.
  auto r = test::remote(t.app, "apply_contact_receipt_command", {{"contact_id", customer}, {"payment", pay}});
  ASSERT_TRUE(r.ok()) << r.error();
  // The two accepted cases above were receipts as well and opened no debt or invoice, so nothing
  // can absorb this one and its full 500 stays as credit.
  EXPECT_EQ(r.value()["credit_remaining"], 500);
  EXPECT_EQ(r.value()["processed_invoices"], json::array());
}

TEST_F(MoneyRecords, AManualDebtIsReadAsAnObjectOrAnArrayOfNineOrTen) {
  // Builds a positional debt of `n` elements. Index 2 is the type, 3 the amount and 4 the issue
  // date. `array(9)` drops the final `true`, and a length above ten is padded with 1, so
  // `array(11)` differs from a valid record by its length alone.
  auto array = [](int n) {
    json a = json::array({nullptr, nullptr, "receivable", 500, "2024-01-01", nullptr, nullptr, nullptr, nullptr, true});
    json out = json::array();
    for (int i = 0; i < n; ++i) out.push_back(i < 10 ? a[i] : json(1));
    return out;
  };
  struct Case {
    std::string_view name;
    json debt;
    std::optional<std::string_view> text;  // none: accepted
  };
  // The last element may be left out, but no more than that: nine are accepted and eight are
  // refused with a text that speaks of ten. The object cases repeat the order rules of the
  // receipt: `account_id` is judged before `amount`, and with both `debt_type` and `amount` absent
  // the type is the one named.
  const Case cases[] = {
      {"ten", array(10), std::nullopt},
      {"nine", array(9), std::nullopt},
      {"eight", array(8), "invalid length 8, expected struct ManualDebtInput with 10 elements"},
      {"eleven", array(11), "invalid length 11, expected fewer elements in array"},
      {"moves-money-int",
       {{"debt_type", "payable"}, {"amount", 1}, {"issue_date", "d"}, {"moves_money", 1}},
       "invalid type: integer `1`, expected a boolean"},
      {"huge-amount", parse(R"({"debt_type":"payable","amount":9223372036854775808,"issue_date":"d"})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"null-type",
       {{"debt_type", nullptr}, {"amount", 1}, {"issue_date", "d"}},
       "invalid type: null, expected a string"},
      {"smaller-key-first",
       {{"account_id", "x"}, {"amount", 1.5}, {"debt_type", "payable"}, {"issue_date", "d"}},
       "invalid type: string \"x\", expected i64"},
      {"missing-in-order", {{"issue_date", "d"}}, "missing field `debt_type`"},
      {"string", "x", "invalid type: string \"x\", expected struct ManualDebtInput"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = t.call("add_manual_debt", {{"debt", c.debt}});
    if (!c.text) {
      EXPECT_TRUE(r.ok) << r.text;
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.text, "invalid args `debt` for command `add_manual_debt`: " + std::string(*c.text));
    }
    // The server takes the debt under its key or as the whole payload, alike.
    for (const json& payload : {json{{"debt", c.debt}}, c.debt}) {
      // The loop sends the debt wrapped in a `debt` key and then bare. The bare form includes
      // arrays and even the plain string "x", whose refusal must still speak of the debt record
      // and not of the parameters.
      auto remote = test::remote(t.app, "add_manual_debt", payload);
      if (!c.text)
        EXPECT_TRUE(remote.ok()) << remote.error();
      else
        EXPECT_EQ(remote.ok() ? std::string("accepted") : remote.error(),
                  "Invalid parameters: " + std::string(*c.text));
    }
  }
  // update_manual_debt takes the nine-element array inside its parameters.
  std::int64_t id = t.ok("add_manual_debt", {{"debt", array(10)}}).get<std::int64_t>();
  // Index 2 and 3 are changed together, turning a receivable of 500 into a payable of 900. Nothing
  // was paid on the debt before the update, so its remaining amount must equal the new amount.
  json nine = array(9);
  nine[2] = "payable";
  nine[3] = 900;
  auto r = test::remote(t.app, "update_manual_debt", {{"id", id}, {"debt", nine}});
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(debt_remaining(id), 900);
}

}  // namespace
}  // namespace orv::test
