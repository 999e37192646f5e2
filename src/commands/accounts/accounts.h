#pragma once
// Money accounts (cash boxes and bank accounts), the default account, and
// transfers between accounts. Balances move only through the ledger.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

// The free texts of an account, the same in its input and its listing. The
// bank details run from bank_name to color in that order in both records
// (ORV_ACCOUNT_BANK_FIELDS); notes stands at its own place in each.
struct AccountTexts {
  std::optional<std::string> bank_name;
  std::optional<std::string> account_number;
  std::optional<std::string> card_number;
  std::optional<std::string> iban;
  std::optional<std::string> branch_name;
  std::optional<std::string> holder_name;
  std::optional<std::string> color;
  std::optional<std::string> notes;
};

// An account as added or changed. It carries only what the caller gave; the
// commands trim, default and check.
struct FinancialAccountInput : AccountTexts {
  std::string name;
  std::optional<std::string> account_type;
  std::optional<std::int64_t> initial_balance;
  std::optional<bool> is_default;
};

struct AccountTransferInput {
  std::int64_t source_account_id = 0;
  std::int64_t destination_account_id = 0;
  std::int64_t amount = 0;
  std::string transfer_date;
  std::optional<std::string> description;
};

struct FinancialAccount : AccountTexts {
  std::int64_t id = 0;
  std::string name;
  std::string account_type;
  std::int64_t initial_balance = 0;
  std::int64_t balance = 0;
  bool is_default = false;
  bool is_active = true;
  std::string created_at;
};

}  // namespace orv

// The bank details of AccountTexts, bank_name to color, for the record T.
#define ORV_ACCOUNT_BANK_FIELDS(T)                                                                           \
  field("bank_name", &T::bank_name), field("account_number", &T::account_number),                            \
      field("card_number", &T::card_number), field("iban", &T::iban), field("branch_name", &T::branch_name), \
      field("holder_name", &T::holder_name), field("color", &T::color)

ORV_RECORD(orv::FinancialAccountInput, "FinancialAccountInput", field("name", &orv::FinancialAccountInput::name),
           field("account_type", &orv::FinancialAccountInput::account_type),
           field("initial_balance", &orv::FinancialAccountInput::initial_balance),
           ORV_ACCOUNT_BANK_FIELDS(orv::FinancialAccountInput),
           field("is_default", &orv::FinancialAccountInput::is_default),
           field("notes", &orv::FinancialAccountInput::notes));

ORV_RECORD(orv::AccountTransferInput, "AccountTransferInput",
           field("source_account_id", &orv::AccountTransferInput::source_account_id),
           field("destination_account_id", &orv::AccountTransferInput::destination_account_id),
           field("amount", &orv::AccountTransferInput::amount),
           field("transfer_date", &orv::AccountTransferInput::transfer_date),
           field("description", &orv::AccountTransferInput::description));

ORV_RECORD(orv::FinancialAccount, "FinancialAccount", field("id", &orv::FinancialAccount::id),
           field("name", &orv::FinancialAccount::name), field("account_type", &orv::FinancialAccount::account_type),
           field("initial_balance", &orv::FinancialAccount::initial_balance),
           field("balance", &orv::FinancialAccount::balance), ORV_ACCOUNT_BANK_FIELDS(orv::FinancialAccount),
           field("is_default", &orv::FinancialAccount::is_default),
           field("is_active", &orv::FinancialAccount::is_active), field("notes", &orv::FinancialAccount::notes),
           field("created_at", &orv::FinancialAccount::created_at));

namespace orv::accounts {

inline constexpr std::string_view cash = "cash";
inline constexpr std::string_view bank = "bank";

namespace texts {
inline constexpr std::string_view name_required = "نام حساب الزامی است";
inline constexpr std::string_view same_accounts = "حساب مبدأ و مقصد نمیتوانند یکسان باشند";
inline constexpr std::string_view transfer_date_required = "تاریخ انتقال الزامی است";
inline constexpr std::string_view transfer_amount_not_positive = "مبلغ انتقال باید بیشتر از صفر باشد";
inline constexpr std::string_view insufficient_source_balance = "موجودی حساب مبدأ کافی نیست";
inline constexpr std::string_view transfer_not_found = "انتقال یافت نشد یا قبلاً لغو شده";
// Written on both ledger rows of a transfer that has no description.
inline constexpr std::string_view transfer_description = "انتقال بین حسابها";
}  // namespace texts

// "cash" for cash, نقد or صندوق (trimmed, exact); "bank" for anything else or none.
std::string_view normalize_account_type(const std::optional<std::string>& type);

Result<std::vector<FinancialAccount>> get_financial_accounts(db::Connection& db);
// The account payments use when none is named; none when no account is active.
Result<std::optional<std::int64_t>> get_default_financial_account_id(db::Connection& db);
Result<std::int64_t> add_financial_account(db::Connection& db, const FinancialAccountInput& in);
Result<void> update_financial_account(db::Connection& db, std::int64_t id, const FinancialAccountInput& in);

Result<void> transfer_between_accounts(db::Connection& db, const AccountTransferInput& in);
Result<void> cancel_account_transfer(db::Connection& db, std::int64_t transfer_id);

}  // namespace orv::accounts
