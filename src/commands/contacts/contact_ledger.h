#pragma once
// The statement of one contact: every money event between the business and
// the contact, one row each, newest first, with its amount and its flow. A
// "debit" row raises what the contact owes the business (a sale, a return to
// a supplier, money paid to the contact, an amount lent to it), a "credit" row
// lowers it (a purchase, a customer's return, money received, an amount
// borrowed); a "neutral" row is shown for information only. A draft or a
// cancelled document owes nothing: it is listed, as a neutral row.
//
// The contact's balance and the net balances of the contact list are counted
// from the same rows (ledger_net_balance); contact_net_balances counts them
// for every contact at once with grouped queries and must agree with the
// statement of each contact.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contacts/contacts.h"
#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/rows.h"
#include "records/text_rows.h"

namespace orv {

// One invoice payment made by a manual receipt or payment.
struct AllocatedInvoice {
  std::int64_t document_id = 0;
  std::optional<std::string> invoice_number;
  std::int64_t amount = 0;
};

struct ContactLedgerRow {
  std::string row_key;
  std::string source;
  std::string transaction_date;
  std::string title;
  std::int64_t amount = 0;
  std::string flow;
  std::optional<std::int64_t> document_id;
  std::optional<std::string> invoice_number;
  std::optional<std::int64_t> manual_payment_id;
  std::optional<std::int64_t> manual_debt_id;
  std::optional<std::string> status;
  std::optional<std::string> payment_method;
  std::optional<std::int64_t> paid_amount;
  std::optional<std::int64_t> remaining_amount;
  std::optional<std::int64_t> cheque_id;
  std::optional<std::string> cheque_kind;
  std::optional<std::string> cheque_number;
  std::optional<std::string> cheque_due_date;
  std::optional<std::string> cheque_bank_name;
  std::optional<std::string> document_type;
  std::optional<std::string> manual_payment_type;
  std::optional<std::vector<AllocatedInvoice>> allocations;  // none rather than an empty list
  std::optional<std::int64_t> credit_portion;
  bool is_payment_excess = false;
  std::optional<std::string> cheque_status;
  bool cheque_unapplied = false;
  std::optional<std::int64_t> debt_settled_amount;
};

struct ContactBalance {
  Contact contact;
  std::int64_t total_sales = 0;
  std::int64_t total_purchases = 0;
  std::int64_t total_received = 0;
  std::int64_t total_paid = 0;
  std::int64_t invoice_debt = 0;
  std::int64_t installment_debt = 0;
  std::int64_t manual_balance = 0;
  std::int64_t total_receivable = 0;
  std::int64_t total_payable = 0;
  std::int64_t net_balance = 0;
};

}  // namespace orv

ORV_RECORD(orv::AllocatedInvoice, "AllocatedInvoice", field("document_id", &orv::AllocatedInvoice::document_id),
           field("invoice_number", &orv::AllocatedInvoice::invoice_number),
           field("amount", &orv::AllocatedInvoice::amount));

ORV_RECORD(orv::ContactLedgerRow, "ContactLedgerRow", field("row_key", &orv::ContactLedgerRow::row_key),
           field("source", &orv::ContactLedgerRow::source),
           field("transaction_date", &orv::ContactLedgerRow::transaction_date),
           field("title", &orv::ContactLedgerRow::title), field("amount", &orv::ContactLedgerRow::amount),
           field("flow", &orv::ContactLedgerRow::flow), field("document_id", &orv::ContactLedgerRow::document_id),
           field("invoice_number", &orv::ContactLedgerRow::invoice_number),
           field("manual_payment_id", &orv::ContactLedgerRow::manual_payment_id),
           field("manual_debt_id", &orv::ContactLedgerRow::manual_debt_id),
           field("status", &orv::ContactLedgerRow::status),
           field("payment_method", &orv::ContactLedgerRow::payment_method),
           field("paid_amount", &orv::ContactLedgerRow::paid_amount),
           field("remaining_amount", &orv::ContactLedgerRow::remaining_amount),
           field("cheque_id", &orv::ContactLedgerRow::cheque_id),
           field("cheque_kind", &orv::ContactLedgerRow::cheque_kind),
           field("cheque_number", &orv::ContactLedgerRow::cheque_number),
           field("cheque_due_date", &orv::ContactLedgerRow::cheque_due_date),
           field("cheque_bank_name", &orv::ContactLedgerRow::cheque_bank_name),
           field("document_type", &orv::ContactLedgerRow::document_type),
           field("manual_payment_type", &orv::ContactLedgerRow::manual_payment_type),
           field("allocations", &orv::ContactLedgerRow::allocations),
           field("credit_portion", &orv::ContactLedgerRow::credit_portion),
           field("is_payment_excess", &orv::ContactLedgerRow::is_payment_excess),
           field("cheque_status", &orv::ContactLedgerRow::cheque_status),
           field("cheque_unapplied", &orv::ContactLedgerRow::cheque_unapplied),
           field("debt_settled_amount", &orv::ContactLedgerRow::debt_settled_amount));

ORV_RECORD(orv::ContactBalance, "ContactBalance", field("contact", &orv::ContactBalance::contact),
           field("total_sales", &orv::ContactBalance::total_sales),
           field("total_purchases", &orv::ContactBalance::total_purchases),
           field("total_received", &orv::ContactBalance::total_received),
           field("total_paid", &orv::ContactBalance::total_paid),
           field("invoice_debt", &orv::ContactBalance::invoice_debt),
           field("installment_debt", &orv::ContactBalance::installment_debt),
           field("manual_balance", &orv::ContactBalance::manual_balance),
           field("total_receivable", &orv::ContactBalance::total_receivable),
           field("total_payable", &orv::ContactBalance::total_payable),
           field("net_balance", &orv::ContactBalance::net_balance));

namespace orv::contact_ledger {

namespace texts {
inline constexpr std::string_view contact_not_found = "شخص یافت نشد";
inline constexpr std::string_view purchase_invoice = "فاکتور خرید";
inline constexpr std::string_view sale_return = "برگشت از فروش";
inline constexpr std::string_view purchase_return = "برگشت از خرید";
inline constexpr std::string_view sale_invoice = "فاکتور فروش";
inline constexpr std::string_view purchase_payment = "پرداخت فاکتور خرید ";
inline constexpr std::string_view sale_receipt = "دریافت فاکتور فروش ";
inline constexpr std::string_view surplus_credit = "اعتبار مازاد پرداختی (طلب از طرفحساب)";
inline constexpr std::string_view paid_to_customer = "پرداخت به مشتری";
inline constexpr std::string_view received_from_customer = "دریافت از مشتری";
inline constexpr std::string_view remaining_label = " (مانده: ";
inline constexpr std::string_view installment = "قسط ";
inline constexpr std::string_view installment_invoice = " — فاکتور ";
inline constexpr std::string_view debt_payment = "پرداخت بدهی";
inline constexpr std::string_view claim_collection = "وصول طلب";
inline constexpr std::string_view borrowed_debt = "سند بدهی (قرض گرفتهشده)";
inline constexpr std::string_view lent_claim = "سند طلب (قرض دادهشده)";
inline constexpr std::string_view received_cheque = "چک دریافتی شماره ";
inline constexpr std::string_view issued_cheque = "چک پرداختی شماره ";
}  // namespace texts

// The trimmed type when it is purchase, return_sale or return_purchase; "sale"
// for anything else.
std::string ledger_document_type(std::string_view type);
// "neutral" for a cheque tied to a document; else "debit" when the trimmed
// status is issued, cashed or delivered, "neutral" otherwise.
std::string issued_cheque_flow(std::string_view status, bool linked_to_document);
std::string manual_debt_title(std::string_view debt_type, const std::optional<std::string>& description);

// The statement of one contact, newest first (by date text, stable in the
// order of the kinds of row). Rows that cannot be read are left out, except
// a manual debt's or its repayment's, which fail the statement with the
// database's text. Only reads.
std::vector<ContactLedgerRow> build_contact_ledger(db::Connection& db, std::int64_t contact_id);

struct NetBalance {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  std::int64_t net = 0;
};
// Debits less credits of the statement: installments left out; a manual row
// counts what it applied and what stays open of it, and nothing once
// cancelled; rows of 0 or less count nothing.
NetBalance ledger_net_balance(const std::vector<ContactLedgerRow>& rows);

// The net balance of every contact that has a statement row, as
// ledger_net_balance counts each statement, from one grouped pass per kind of
// row. Contacts whose net is 0 may be missing.
std::map<std::int64_t, std::int64_t> contact_net_balances(db::Connection& db);

// Re-settles the payments of the documents of installment sales (of one
// contact, or of every contact), so that their paid and remaining amounts
// follow every payment recorded so far.
void resettle_installment_documents(db::Connection& db, std::optional<std::int64_t> contact_id);

ContactBalance build_contact_balance(db::Connection& db, std::int64_t contact_id);

Result<rec::TextRows<ContactLedgerRow>> get_contact_transactions(db::Connection& db, std::int64_t contact_id);
Result<ContactBalance> get_contact_ledger(db::Connection& db, std::int64_t contact_id);

}  // namespace orv::contact_ledger
