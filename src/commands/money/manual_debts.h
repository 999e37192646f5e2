#pragma once
// Manual debts: an amount owed between the business and a person that no
// document stands behind, a receivable (the person owes the business) or a
// payable (the business owes the person). The settled part of a debt is
// amount - remaining_amount; status is 'paid' exactly when nothing remains.
//
// A debt that moved money when it arose has one 'manual_debt_opening' ledger
// row for its amount (out of the account for a receivable, into it for a
// payable). A debt of a contact is paid through the contact's account: a
// manual payment settled against the debt (contact_money.h), whose own ledger
// row moves the money. A debt without contact is paid here, with a
// 'manual_debt_payment' ledger row unless paid by cheque. Deleting a debt
// gives every settled amount back to the manual payment that paid it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

struct ManualDebtInput {
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::string debt_type;
  std::int64_t amount = 0;
  std::string issue_date;
  std::optional<std::string> due_date;
  std::optional<std::string> description;
  std::optional<std::string> payment_method;  // how the money moved when it arose; none is cash
  std::optional<std::int64_t> account_id;
  std::optional<bool> moves_money;  // none: true for a new debt, "it had an opening row" for a changed one
};

struct PayManualDebtInput {
  std::int64_t amount = 0;
  std::optional<std::string> payment_method;  // none is cash
  std::optional<std::int64_t> account_id;
  std::optional<std::string> payment_date;  // none or blank is today
};

struct ManualDebt {
  std::int64_t id = 0;
  std::optional<std::int64_t> contact_id;
  std::optional<std::string> contact_name;
  std::string debt_type;
  std::int64_t amount = 0;
  std::int64_t remaining_amount = 0;
  std::string issue_date;
  std::optional<std::string> due_date;
  std::optional<std::string> description;
  std::string status;
  bool moves_money = false;                // it has an opening ledger row
  std::optional<std::int64_t> account_id;  // the account of its first opening row
};

}  // namespace orv

// The array form may leave off moves_money.
ORV_RECORD(orv::ManualDebtInput, "ManualDebtInput", field("contact_id", &orv::ManualDebtInput::contact_id),
           field("contact_name", &orv::ManualDebtInput::contact_name),
           field("debt_type", &orv::ManualDebtInput::debt_type), field("amount", &orv::ManualDebtInput::amount),
           field("issue_date", &orv::ManualDebtInput::issue_date), field("due_date", &orv::ManualDebtInput::due_date),
           field("description", &orv::ManualDebtInput::description),
           field("payment_method", &orv::ManualDebtInput::payment_method),
           field("account_id", &orv::ManualDebtInput::account_id),
           defaulted("moves_money", &orv::ManualDebtInput::moves_money));

ORV_RECORD(orv::PayManualDebtInput, "PayManualDebtInput", field("amount", &orv::PayManualDebtInput::amount),
           field("payment_method", &orv::PayManualDebtInput::payment_method),
           field("account_id", &orv::PayManualDebtInput::account_id),
           field("payment_date", &orv::PayManualDebtInput::payment_date));

ORV_RECORD(orv::ManualDebt, "ManualDebt", field("id", &orv::ManualDebt::id),
           field("contact_id", &orv::ManualDebt::contact_id), field("contact_name", &orv::ManualDebt::contact_name),
           field("debt_type", &orv::ManualDebt::debt_type), field("amount", &orv::ManualDebt::amount),
           field("remaining_amount", &orv::ManualDebt::remaining_amount),
           field("issue_date", &orv::ManualDebt::issue_date), field("due_date", &orv::ManualDebt::due_date),
           field("description", &orv::ManualDebt::description), field("status", &orv::ManualDebt::status),
           field("moves_money", &orv::ManualDebt::moves_money), field("account_id", &orv::ManualDebt::account_id));

namespace orv::manual_debts {

namespace texts {
inline constexpr std::string_view amount_not_positive = "مبلغ باید بیشتر از صفر باشد";
inline constexpr std::string_view invalid_type = "نوع طلب/بدهی نامعتبر است";
inline constexpr std::string_view date_required = "تاریخ الزامی است";
inline constexpr std::string_view not_found = "طلب/بدهی یافت نشد";
// "مبلغ نمیتواند کمتر از مبلغ تسویهشده ({}) باشد"
inline constexpr std::string_view below_settled_a = "مبلغ نمیتواند کمتر از مبلغ تسویهشده (";
inline constexpr std::string_view below_settled_b = ") باشد";
inline constexpr std::string_view type_locked = "این سند بخشی تسویه شده؛ نوع آن (طلب/بدهی) را نمیتوان عوض کرد";
inline constexpr std::string_view contact_locked = "این سند بخشی تسویه شده؛ طرف حساب آن را نمیتوان عوض کرد";
inline constexpr std::string_view payment_not_positive = "مبلغ پرداخت باید بیشتر از صفر باشد";
inline constexpr std::string_view max_payable = "حداکثر مبلغ قابل پرداخت: ";
// Ledger titles.
inline constexpr std::string_view opening_receivable = "پرداخت طلب";
inline constexpr std::string_view opening_payable = "دریافت بدهی";
inline constexpr std::string_view payment_receivable = "وصول طلب";
inline constexpr std::string_view payment_payable = "پرداخت بدهی";
}  // namespace texts

// The first failing rule of a debt's input: amount, type, issue date.
std::optional<std::string> validate_manual_debt_input(const ManualDebtInput& d);

Result<std::int64_t> add_manual_debt(db::Connection& db, ManualDebtInput debt);
Result<void> update_manual_debt(db::Connection& db, std::int64_t id, ManualDebtInput debt);
Result<void> delete_manual_debt(db::Connection& db, std::int64_t id);
Result<void> pay_manual_debt(db::Connection& db, std::int64_t id, PayManualDebtInput payment);
Result<std::vector<ManualDebt>> get_manual_debts(db::Connection& db);

}  // namespace orv::manual_debts
