#pragma once
// Deleting one row of a money account's ledger, and deleting a money account.
//
// A ledger row stands for a business record (an income, an expense, a
// transfer, a document payment, a contact's manual payment, a manual debt, a
// cashed cheque). Deleting the row takes its money out of the account, and
// the record must stay consistent with that:
// - plain: the record stays and only loses its account (it still counts for
//   its own subsystem: a document payment still pays its document);
// - complete: the record goes too, or is undone (a manual payment is
//   cancelled with every trace it left, a cashed cheque is back in hand or
//   issued). A transfer's two rows always go together with the transfer, and
//   a cashed cheque's row only in the complete form, since the cheque would
//   otherwise stay "cashed" with no money behind it.
// Opening balances are changed only through the account's own form.
#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "db/connection.h"

namespace orv::ledger {

namespace texts {
inline constexpr std::string_view entry_not_found = "تراکنش یافت نشد";
inline constexpr std::string_view opening_not_here =
    "موجودی اولیه از اینجا حذف نمیشود؛ از فرم ویرایش حساب استفاده کنید";
inline constexpr std::string_view cheque_needs_complete =
    "برای چک باید حالت «حذف کامل» انتخاب شود (چک به وضعیت قبل برمیگردد)";
inline constexpr std::string_view document_payment_not_found = "پرداخت فاکتور یافت نشد";
// "حذف برای نوع «{source type}» پشتیبانی نمیشود"
inline constexpr std::string_view unsupported_kind_a = "حذف برای نوع «";
inline constexpr std::string_view unsupported_kind_b = "» پشتیبانی نمیشود";
inline constexpr std::string_view account_has_movements = "این حساب دارای گردش مالی است و قابل حذف نیست";
}  // namespace texts

// One transaction: the row, its money and what the row stood for.
Result<void> delete_account_ledger_entry(db::Connection& db, std::int64_t entry_id, bool cascade);

// Refused while anything still names the account (ledger rows, payments,
// manual payments, incomes, expenses, cashed cheques, transfers). A deleted
// default account hands the default to the active account with the lowest id.
Result<void> delete_financial_account(db::Connection& db, std::int64_t id);

}  // namespace orv::ledger
