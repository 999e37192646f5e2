#pragma once
// Incomes and expenses: dated sums the business receives or pays, each under a
// category of its kind, with a number, a payment method and status and a
// counterparty. A received income or paid expense, by any method but cheque,
// owns exactly one row in its account's ledger; every add, change and delete
// keeps that row and the account's balance in step, in one transaction.
//
// The two kinds are twins: they share one C++ shape and one set of bodies, and
// differ only in their tables, keys, texts and the direction of their money
// (CashflowKind).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/cashflow/cashflow_kind_internal.h"
#include "records/json.h"

namespace orv::cashflow {

// An income or expense as the page sends it; the counterparty is the customer
// of an income and the supplier of an expense.
struct CashflowInput {
  std::optional<std::string> number;
  std::string date;
  std::int64_t category_id = 0;
  std::int64_t amount = 0;
  std::optional<std::int64_t> total_amount;
  std::optional<std::string> description;
  std::optional<std::string> payment_method;
  std::optional<std::string> payment_status;
  std::optional<std::string> reference_number;
  std::optional<std::string> receipt_number;
  std::optional<std::string> party_name;
  std::optional<std::string> party_phone;
  std::optional<std::string> party_address;
  std::optional<std::int64_t> tax_amount;
  std::optional<std::string> notes;
  std::optional<std::int64_t> account_id;
};
struct IncomeInput : CashflowInput {};
struct ExpenseInput : CashflowInput {};

// One listed income or expense with its category's name. account_id is the
// account its money moved (or the one it was given), so that an edit keeps it.
struct CashflowRecord {
  std::int64_t id = 0;
  std::string number;
  std::string date;
  std::int64_t category_id = 0;
  std::string category_name;
  std::int64_t amount = 0;
  std::int64_t total_amount = 0;
  std::optional<std::string> description;
  std::string payment_method;
  std::string payment_status;
  std::optional<std::string> reference_number;
  std::optional<std::string> receipt_number;
  std::optional<std::string> party_name;
  std::optional<std::string> party_phone;
  std::optional<std::string> party_address;
  std::int64_t tax_amount = 0;
  std::optional<std::string> notes;
  std::string created_at;
  std::optional<std::int64_t> account_id;
};
struct Income : CashflowRecord {};
struct Expense : CashflowRecord {};

struct CategoryInput {
  std::string name;
  std::optional<std::string> description;
};

struct CashflowCategory {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> description;
  bool is_active = true;
};

}  // namespace orv::cashflow

// Fields 0, 1 and 10 to 12 take the kind's own keys; the rest are shared.
#define ORV_CASHFLOW_INPUT_FIELDS(T, kind, party)                                                                  \
  field(kind "_number", &T::number), field(kind "_date", &T::date), field("category_id", &T::category_id),         \
      field("amount", &T::amount), field("total_amount", &T::total_amount), field("description", &T::description), \
      field("payment_method", &T::payment_method), field("payment_status", &T::payment_status),                    \
      field("reference_number", &T::reference_number), field("receipt_number", &T::receipt_number),                \
      field(party "_name", &T::party_name), field(party "_phone", &T::party_phone),                                \
      field(party "_address", &T::party_address), field("tax_amount", &T::tax_amount), field("notes", &T::notes),  \
      field("account_id", &T::account_id)

#define ORV_CASHFLOW_RECORD_FIELDS(T, kind, party)                                                                   \
  field("id", &T::id), field(kind "_number", &T::number), field(kind "_date", &T::date),                             \
      field("category_id", &T::category_id), field("category_name", &T::category_name), field("amount", &T::amount), \
      field("total_amount", &T::total_amount), field("description", &T::description),                                \
      field("payment_method", &T::payment_method), field("payment_status", &T::payment_status),                      \
      field("reference_number", &T::reference_number), field("receipt_number", &T::receipt_number),                  \
      field(party "_name", &T::party_name), field(party "_phone", &T::party_phone),                                  \
      field(party "_address", &T::party_address), field("tax_amount", &T::tax_amount), field("notes", &T::notes),    \
      field("created_at", &T::created_at), field("account_id", &T::account_id)

ORV_RECORD(orv::cashflow::IncomeInput, "IncomeInput",
           ORV_CASHFLOW_INPUT_FIELDS(orv::cashflow::IncomeInput, "income", "customer"));
ORV_RECORD(orv::cashflow::ExpenseInput, "ExpenseInput",
           ORV_CASHFLOW_INPUT_FIELDS(orv::cashflow::ExpenseInput, "expense", "supplier"));
ORV_RECORD(orv::cashflow::Income, "Income", ORV_CASHFLOW_RECORD_FIELDS(orv::cashflow::Income, "income", "customer"));
ORV_RECORD(orv::cashflow::Expense, "Expense",
           ORV_CASHFLOW_RECORD_FIELDS(orv::cashflow::Expense, "expense", "supplier"));
ORV_RECORD(orv::cashflow::CategoryInput, "CategoryInput", field("name", &orv::cashflow::CategoryInput::name),
           field("description", &orv::cashflow::CategoryInput::description));
ORV_RECORD(orv::cashflow::CashflowCategory, "CashflowCategory", field("id", &orv::cashflow::CashflowCategory::id),
           field("name", &orv::cashflow::CashflowCategory::name),
           field("description", &orv::cashflow::CashflowCategory::description),
           field("is_active", &orv::cashflow::CashflowCategory::is_active));

namespace orv::cashflow {

namespace texts {
inline constexpr std::string_view income_date_required = "تاریخ درآمد الزامی است";
inline constexpr std::string_view expense_date_required = "تاریخ هزینه الزامی است";
inline constexpr std::string_view income_number_required = "شماره درآمد الزامی است";
inline constexpr std::string_view expense_number_required = "شماره هزینه الزامی است";
inline constexpr std::string_view income_not_found = "درآمد یافت نشد";
inline constexpr std::string_view expense_not_found = "هزینه یافت نشد";
inline constexpr std::string_view amount_not_positive = "مبلغ باید بیشتر از صفر باشد";
inline constexpr std::string_view category_name_required = "نام دسته الزامی است";
}  // namespace texts

namespace status {
inline constexpr std::string_view received = "received";
inline constexpr std::string_view paid = "paid";
inline constexpr std::string_view pending = "pending";
inline constexpr std::string_view cancelled = "cancelled";
}  // namespace status

// The canonical status of a given label: "لغو"/"cancelled" and
// "pending"/"در انتظار" as they stand after trimming (letter case counts),
// anything else (none included) the kind's default.
std::string_view normalize_status(const CashflowKind& kind, const std::optional<std::string>& label);
inline std::string_view normalize_income_status(const std::optional<std::string>& label) {
  return normalize_status(income_kind, label);
}
inline std::string_view normalize_expense_status(const std::optional<std::string>& label) {
  return normalize_status(expense_kind, label);
}

// Whether a record with this method and status moves money: the default status
// and any method but cheque.
bool posts_to_ledger(const CashflowKind& kind, std::string_view method, std::string_view status);

}  // namespace orv::cashflow
