#pragma once
// The account ledger: one signed row in account_ledger_entries for every
// movement of money in a cash box or bank account, and the account's stored
// balance moved by that row's amount in the same step. Every subsystem that
// moves money books, re-amounts and removes its movements through the
// functions here.
//
// These functions run on the caller's connection, inside the caller's
// transaction when it has one; they never begin, commit or roll back. A
// refusal or a database failure comes back as the error of the Result (the
// statements already run stay until the caller rolls back), so a command
// body usually ends the call with `.take()`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

// One ledger row as the account screens receive it. The two derived fields are
// filled by the ledger listing's query.
struct AccountLedgerEntry {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string entry_date;
  std::int64_t amount = 0;
  std::string direction;
  std::string source_type;
  std::optional<std::int64_t> source_id;
  std::optional<std::int64_t> counterparty_account_id;
  std::optional<std::string> counterparty_account_name;
  std::optional<std::string> description;
  std::string created_at;
  std::optional<std::string> linked_invoice_numbers;
};

}  // namespace orv

ORV_RECORD(orv::AccountLedgerEntry, "AccountLedgerEntry", field("id", &orv::AccountLedgerEntry::id),
           field("account_id", &orv::AccountLedgerEntry::account_id),
           field("entry_date", &orv::AccountLedgerEntry::entry_date), field("amount", &orv::AccountLedgerEntry::amount),
           field("direction", &orv::AccountLedgerEntry::direction),
           field("source_type", &orv::AccountLedgerEntry::source_type),
           field("source_id", &orv::AccountLedgerEntry::source_id),
           field("counterparty_account_id", &orv::AccountLedgerEntry::counterparty_account_id),
           field("counterparty_account_name", &orv::AccountLedgerEntry::counterparty_account_name),
           field("description", &orv::AccountLedgerEntry::description),
           field("created_at", &orv::AccountLedgerEntry::created_at),
           field("linked_invoice_numbers", &orv::AccountLedgerEntry::linked_invoice_numbers));

namespace orv::ledger {

// What a ledger row came from; source_id is the id of that record in its own
// table (none for the two opening kinds).
namespace source {
inline constexpr std::string_view document_payment = "document_payment";
inline constexpr std::string_view manual_payment = "manual_payment";
inline constexpr std::string_view manual_debt_opening = "manual_debt_opening";
inline constexpr std::string_view manual_debt_payment = "manual_debt_payment";
inline constexpr std::string_view income = "income";
inline constexpr std::string_view expense = "expense";
inline constexpr std::string_view transfer = "transfer";
// Received and issued cheques are numbered apart: the direction tells which
// table the source id belongs to ("in" received, "out" issued).
inline constexpr std::string_view cheque_cashed = "cheque_cashed";
inline constexpr std::string_view opening = "opening";
inline constexpr std::string_view opening_adjustment = "opening_adjustment";
}  // namespace source

inline constexpr std::string_view in = "in";
inline constexpr std::string_view out = "out";

namespace texts {
inline constexpr std::string_view amount_not_positive = "مبلغ تراکنش باید بیشتر از صفر باشد";
inline constexpr std::string_view account_not_found = "حساب یافت نشد";
inline constexpr std::string_view no_active_account = "هیچ حساب فعالی تعریف نشده است";
inline constexpr std::string_view document_not_found = "فاکتور یافت نشد";
inline constexpr std::string_view payment_not_found = "پرداخت یافت نشد";
// Descriptions written on ledger rows.
inline constexpr std::string_view opening_description = "موجودی اولیه";
inline constexpr std::string_view opening_adjustment_description = "تعدیل موجودی اولیه";
inline constexpr std::string_view received_cheque_cashed = "نقد شدن چک دریافتی";
inline constexpr std::string_view issued_cheque_cashed = "نقد شدن چک صادره";
}  // namespace texts

struct NewEntry {
  std::int64_t account_id = 0;
  std::string entry_date;      // YYYY-MM-DD, chosen by the writer
  std::int64_t amount = 0;     // above 0; the direction gives the sign
  std::string_view direction;  // "out" stores the amount negated, anything else as given
  std::string_view source_type;
  std::optional<std::int64_t> source_id;
  std::optional<std::int64_t> counterparty_account_id;  // only the two rows of a transfer
  std::optional<std::string> description;
};

// Inserts the row and adds its signed amount to the account's balance.
Result<void> add_account_ledger_entry(db::Connection& db, const NewEntry& e);

// Deletes every row of one source, giving each row's amount back to its
// account. `direction` narrows the match; cheque rows need it, since a received
// and an issued cheque may share an id. No rows is no error.
Result<void> remove_account_ledger_entries(db::Connection& db, std::string_view source_type, std::int64_t source_id,
                                           std::optional<std::string_view> direction = std::nullopt);

// Moves every row of one source onto another account, its amount leaving the
// old account's balance and reaching the new one's. No rows is no error.
Result<void> move_account_ledger_entries(db::Connection& db, std::string_view source_type, std::int64_t source_id,
                                         std::string_view direction, std::int64_t account_id);

// The account exists and is active, else "حساب یافت نشد".
Result<void> ensure_active_account(db::Connection& db, std::int64_t account_id);

// The account a movement lands on: the given one (it must be active; there is
// no fallback), else the active default, else the active account with the
// lowest id, else "هیچ حساب فعالی تعریف نشده است".
Result<std::int64_t> resolve_account_id(db::Connection& db, std::optional<std::int64_t> account_id);

// The document's type for the ledger's direction: its trimmed document_type,
// else its trimmed older `type`, else "sale"; "فاکتور یافت نشد" when missing.
Result<std::string> read_document_type(db::Connection& db, std::int64_t document_id);
// The same from the two stored columns as a caller read them.
std::string document_type_of(std::string_view document_type, std::string_view type);

// Money out for purchases and sale returns, in for every other document.
std::string_view document_payment_direction(std::string_view document_type);

Result<void> book_document_payment_ledger_entry(db::Connection& db, std::int64_t payment_id, std::int64_t account_id,
                                                std::string_view document_type, std::string_view entry_date,
                                                std::int64_t amount, std::optional<std::string> description);

// Books a contact's manual receipt or payment and records the account it used
// on the payment. A cheque, or an amount of 0 or less, books nothing.
Result<void> book_manual_payment_ledger_entry(db::Connection& db, std::int64_t payment_id,
                                              std::string_view payment_type, std::string_view payment_method,
                                              std::optional<std::int64_t> account_id, std::string_view entry_date,
                                              std::int64_t amount, std::optional<std::string> description);

// A payment of a manual debt without contact, on the account the caller resolved.
Result<void> book_manual_debt_payment_ledger_entry(db::Connection& db, std::int64_t debt_id, std::string_view debt_type,
                                                   std::int64_t account_id, std::string_view entry_date,
                                                   std::int64_t amount, std::optional<std::string> description);

// Brings a document payment's money movement in line with its new amount:
// removes it at 0 or less, re-amounts the existing row (the balance moves by the
// difference), or books a row on the payment's account or the default one.
Result<void> sync_document_payment_ledger_entry(db::Connection& db, std::int64_t payment_id, std::int64_t new_amount);

// Optional free texts are stored trimmed, and as none when nothing is left.
std::optional<std::string> trim_optional_text(std::optional<std::string> s);

}  // namespace orv::ledger
