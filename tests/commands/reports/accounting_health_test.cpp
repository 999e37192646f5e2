// The accounting health report: each check on a file holding one broken row
// of its kind, a file written only by the real commands (which must be found
// healthy), the cut at 50 described findings, failures that end the report,
// the same report in the export of all data, and the growth of its statements.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "commands/documents/installments_fixture.h"
#include "commands/reports/accounting_health.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

// Runs check_accounting_health on files built for each test and compares the JSON reply. Rows go
// in past the foreign keys through write_rows, or through the real commands; findings then gives
// the counts above zero and check_of one check's items. The same report is fetched through remote
// and export_all_data, and a last test traces SQLite while the report runs on a small and a large
// file. Tests that ask for the report sign in an admin before they write rows or call a command.
// The keys here stand in the order the reply must list them.
constexpr std::string_view kOrder[] = {
    "account_balance",
    "ledger_orphans",
    "document_payment_status",
    "orphan_document_payments",
    "duplicate_cheque_payments",
    "cheque_paid_twice",
    "cheque_not_booked",
    "cancelled_payment_still_applied",
    "manual_payment_amounts",
    "manual_debt_amounts",
    "orphan_payment_excess",
    "dangling_settlements",
    "untraceable_manual_payments",
    "stock_mismatch",
    "stock_movement_orphans",
    "cost_layer_stock",
    "cost_layer_source",
    "sale_cost_allocation",
    "installment_totals",
};

// Returns a reference into report, so the report has to be a named value that outlives the result;
// a temporary would leave it dangling. An unknown key adds a failure to the running test without
// ending it, and the caller goes on with a null value.
const json& check_of(const json& report, const std::string& key) {
  for (const auto& c : report["checks"])
    if (c["key"] == key) return c;
  // Static, because a reference to an ordinary local would be invalid once the function returns.
  static const json none;
  ADD_FAILURE() << "no check " << key;
  return none;
}

// The keys of the checks that found something, with their counts.
std::map<std::string, std::uint64_t> findings(const json& report) {
  // Checks at zero are left out, so comparing this map with an expected one tests two things at
  // once: the named checks have their counts, and all other checks in the report found nothing. A
  // healthy file gives an empty map.
  std::map<std::string, std::uint64_t> out;
  for (const auto& c : report["checks"])
    if (c["count"].get<std::uint64_t>() > 0) out[c["key"]] = c["count"];
  return out;
}

// Writes rows as they may stand in an older or damaged file, past the
// foreign keys.
void write_rows(TestApp& t, const std::string& sql) {
  // The handle lives to the end of this function, so it is given up before the caller runs a
  // command.
  auto g = t.db();
  g->exec("PRAGMA foreign_keys = OFF;" + sql + "PRAGMA foreign_keys = ON;");
}

// A contact 3, "رضا", that most cases hang their rows on.
constexpr std::string_view kContact = "INSERT INTO contacts (id, name) VALUES (3, 'رضا');";

// One file with known damage and what the report must say about it. The rows go in first, then the
// counts of all checks are compared, then the words and link of the first finding under key.
struct BrokenCase {
  // Printed with a failure through SCOPED_TRACE, since all cases run inside one test and would
  // otherwise be hard to tell apart.
  std::string_view name;
  // SQL for a fresh file, run by write_rows and therefore ended with a semicolon. Rows can point
  // at ids that no row has, such as document 404, because the foreign keys are off meanwhile.
  std::string_view rows;
  std::string_view key;
  // How many findings the check must count, which can be more than the one compared in words:
  // debt-amounts-2 expects 2, for debts 7 and 8, but label and detail describe debt 7.
  std::uint64_t count;
  // Compared whole with the first item in the check's own order, as is detail, so a changed
  // separator or digit grouping fails the case.
  std::string_view label;
  std::string_view detail;
  std::optional<std::string_view> link_kind;  // none: the finding has no link
  // Read only when link_kind holds a value; the cases without a link put 0 here.
  std::int64_t link_id;
  // Other checks the same rows rightly trip, when there are any.
  std::set<std::string> also = {};
};

// A row set trips its own check and no other, unless also names it, because the counts of all
// checks are compared. In stock-1 the card gives 12 in less 2 out, the 'odd' movement counting for
// nothing: 10 against a recorded 10.5. Its layer holds 10.5 so that the layer check stays quiet.
// Several cases add a near miss that must not be counted, such as the bounced cheque R-3 in
// not-booked-1. The first case is used again by the export test, which relies on it giving exactly
// one error.
const BrokenCase kBroken[] = {
    {"balance-1: a balance its entries do not add up to",
     "INSERT INTO financial_accounts (id, name, balance) VALUES (50, 'بانک ملت', 1000);"
     "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type) "
     "  VALUES (50, '2024-01-01', 700, 'in', 'opening'), (50, '2024-01-02', 500, 'in', 'opening');",
     "account_balance", 1, "بانک ملت",
     "موجودی ثبت‌شده 1,000 ، جمع گردش 1,200 ، اختلاف -200", "account", 50},
    {"balance-2: a balance with no entries at all",
     "INSERT INTO financial_accounts (id, name, balance) VALUES (50, 'صندوق', 500), (51, 'خالی', 0);",
     "account_balance", 1, "صندوق", "موجودی ثبت‌شده 500 ، جمع گردش 0 ، اختلاف 500",
     "account", 50},
    {"balance-3: a difference beyond the 64-bit range is still written whole",
     "INSERT INTO financial_accounts (id, name, balance) VALUES (50, 'بانک', 9223372036854775807);"
     "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type) "
     "  VALUES (50, '2024-01-01', -1, 'out', 'opening');",
     "account_balance", 1, "بانک",
     "موجودی ثبت‌شده 9,223,372,036,854,775,807 ، جمع گردش -1 ، اختلاف 9,223,372,036,854,775,808",
     "account", 50},
    {"ledger-1: a transfer row without a source id",
     "INSERT INTO financial_accounts (id, name, balance) VALUES (50, 'صندوق', 500);"
     "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
     "  VALUES (50, '2024-02-03', 500, 'in', 'transfer', NULL), (50, '2024-02-01', 0, 'in', 'sale', 99);",
     "ledger_orphans", 1, "صندوق — 2024-02-03", "مبلغ 500 ، نوع «انتقال بین حساب\u200cها» شماره —", "account", 50},
    {"ledger-2: a cheque cashed out whose cheque bounced, and one still cashed",
     "INSERT INTO financial_accounts (id, name, balance) VALUES (50, 'بانک', -900);"
     "INSERT INTO cheques_issued (id, cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
     "  VALUES (1, 'I-1', 'ملت', 400, '2024-01-01', '2024-02-01', 'x', 'bounced'),"
     "         (2, 'I-2', 'ملت', 500, '2024-01-01', '2024-02-01', 'x', 'cashed');"
     "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
     "  VALUES (50, '2024-02-01', -400, 'out', 'cheque_cashed', 1), (50, '2024-02-01', -500, 'out', 'cheque_cashed', "
     "2);",
     "ledger_orphans", 1, "بانک — 2024-02-01", "مبلغ -400 ، نوع «وصول چک» شماره 1", "account", 50},
    {"ledger-3: the row of a cancelled manual payment",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO financial_accounts (id, name, balance) VALUES (50, 'صندوق', 300);"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'receive_from_customer', 300, 300, '2024-01-01', 'cancelled');"
     "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
     "  VALUES (50, '2024-01-01', 300, 'in', 'manual_payment', 20);",
     "ledger_orphans", 1, "صندوق — 2024-01-01", "مبلغ 300 ، نوع «دریافت/پرداخت دستی» شماره 20", "account", 50},
    {"status-1: an invoice marked paid beyond its payments",
     "INSERT INTO documents (id, type, date, invoice_number, payable_amount, paid_amount, remaining_amount, "
     "  payment_status) VALUES (7, 'sale', '2024-01-01', NULL, 1000, 1000, 0, 'paid');"
     "INSERT INTO document_payments (document_id, payment_date, payment_amount, status) "
     "  VALUES (7, '2024-01-02', 400, 'completed'), (7, '2024-01-03', 100, 'cancelled');",
     "document_payment_status", 1, "فاکتور #7",
     "ثبت‌شده: پرداخت 1,000 ، مانده 0 ، «paid» — طبق پرداخت‌ها: پرداخت 400",
     "document", 7},
    {"status-2: nothing to pay is paid, and a pre-invoice is never examined",
     "INSERT INTO documents (id, type, date, invoice_number, payable_amount, paid_amount, remaining_amount, "
     "  payment_status, invoice_kind) VALUES (7, 'sale', '2024-01-01', 'S-7', 0, 0, 0, 'unpaid', 'invoice'),"
     "  (8, 'sale', '2024-01-01', 'P-8', 500, 500, 0, 'paid', 'proforma');",
     "document_payment_status", 1, "فاکتور S-7",
     "ثبت‌شده: پرداخت 0 ، مانده 0 ، «unpaid» — طبق پرداخت‌ها: پرداخت 0",
     "document", 7},
    {"status-3: payments beyond the payable amount count up to it",
     "INSERT INTO documents (id, type, date, invoice_number, payable_amount, paid_amount, remaining_amount, "
     "  payment_status) VALUES (7, 'sale', '2024-01-01', 'S-7', 1000, 1500, 0, 'paid');"
     "INSERT INTO document_payments (document_id, payment_date, payment_amount, status) "
     "  VALUES (7, '2024-01-02', 1500, 'completed');",
     "document_payment_status", 1, "فاکتور S-7",
     "ثبت‌شده: پرداخت 1,500 ، مانده 0 ، «paid» — طبق پرداخت‌ها: پرداخت 1,000",
     "document", 7},
    {"orphan-payment-1: a payment whose invoice was deleted",
     "INSERT INTO document_payments (id, document_id, payment_date, payment_amount, status) "
     "  VALUES (9, 404, '2024-03-01', 2500, 'completed');",
     "orphan_document_payments", 1, "پرداخت #9 — 2024-03-01", "مبلغ 2,500 ؛ فاکتور #404 وجود ندارد", std::nullopt, 0},
    {"orphan-payment-2: a payment whose manual payment is gone",
     "INSERT INTO documents (id, type, date, invoice_number, payable_amount, paid_amount, remaining_amount, "
     "  payment_status) VALUES (7, 'sale', '2024-01-01', 'S-7', 300, 300, 0, 'paid');"
     "INSERT INTO document_payments (id, document_id, payment_date, payment_amount, status, manual_payment_id) "
     "  VALUES (9, 7, '2024-03-01', 300, 'completed', 77);",
     "orphan_document_payments", 1, "پرداخت #9 — 2024-03-01", "مبلغ 300 ؛ دریافت/پرداخت دستی #77 وجود ندارد",
     "document", 7},
    {"duplicate-cheque-1: one cheque twice on one invoice; another spelling is another cheque",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO documents (id, type, date, contact_id, invoice_number, payable_amount, paid_amount, "
     "  remaining_amount, payment_status) VALUES (7, 'sale', '2024-01-01', 3, 'S-7', 1500, 1500, 0, 'paid');"
     "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, cheque_number, status) "
     "  VALUES (7, '2024-01-02', 500, 'cheque', 'C-1', 'completed'), (7, '2024-01-02', 500, 'cheque', 'C-1', "
     "'completed'),"
     "         (7, '2024-01-02', 500, 'cheque', ' C-1', 'completed');",
     "duplicate_cheque_payments", 1, "رضا — S-7 ، چک C-1", "2 پرداخت به جمع 1,000 روی فاکتور 1,500", "contact", 3},
    {"paid-twice-1: a booked received cheque also paid straight onto a sale",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'receive_from_customer', 500, 500, '2024-01-01', 'active');"
     "INSERT INTO documents (id, type, date, contact_id, invoice_number, payable_amount, paid_amount, "
     "  remaining_amount, payment_status) VALUES (7, 'sale', '2024-01-01', 3, 'S-7', 500, 500, 0, 'paid');"
     "INSERT INTO document_payments (id, document_id, payment_date, payment_amount, payment_method, cheque_number) "
     "  VALUES (30, 7, '2024-01-02', 500, 'cheque', 'R-1');"
     "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, contact_name, "
     "  manual_payment_id) VALUES ('R-1', 'ملت', 500, '2024-01-01', '2024-02-01', 3, 'رضا', 20);",
     "cheque_paid_twice", 1, "رضا — چک R-1", "پرداخت اضافه‌ی 500 روی فاکتور S-7", "contact", 3},
    {"paid-twice-2: a received cheque's own transfer payment is no second payment",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'receive_from_customer', 500, 500, '2024-01-01', 'active');"
     "INSERT INTO documents (id, type, date, contact_id, invoice_number, payable_amount, paid_amount, "
     "  remaining_amount, payment_status, document_type) "
     "  VALUES (7, 'sale', '2024-01-01', 3, NULL, 800, 800, 0, 'paid', 'return_purchase');"
     "INSERT INTO document_payments (id, document_id, payment_date, payment_amount, payment_method, cheque_number) "
     "  VALUES (30, 7, '2024-01-02', 500, 'cheque', 'R-1'), (31, 7, '2024-01-02', 300, 'cheque', 'R-1');"
     "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, contact_name, "
     "  manual_payment_id, transferred_payment_id) "
     "  VALUES ('R-1', 'ملت', 500, '2024-01-01', '2024-02-01', 3, 'رضا', 20, 30);",
     "cheque_paid_twice",
     1,
     "رضا — چک R-1",
     "پرداخت اضافه‌ی 300 روی فاکتور #7",
     "contact",
     3,
     {"duplicate_cheque_payments"}},
    {"not-booked-1: a received cheque that no payment books; an unused issued leaf is none",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO documents (id, type, date, contact_id, payable_amount) VALUES (7, 'purchase', '2024-01-01', 3, 0);"
     "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, contact_name, "
     "  status) VALUES ('R-2', 'ملت', 700, '2024-01-01', '2024-02-01', 3, 'رضا', 'pending'),"
     "  ('R-3', 'ملت', 700, '2024-01-01', '2024-02-01', 3, 'رضا', 'bounced');"
     "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, contact_id, payee_name, "
     "  document_id, status) VALUES ('I-1', 'ملت', 0, '2024-01-01', '2024-02-01', 3, 'رضا', 7, 'unused'),"
     "  ('I-2', 'ملت', 90, '2024-01-01', '2024-02-01', 3, 'رضا', NULL, 'issued');",
     "cheque_not_booked", 1, "رضا — چک دریافتی R-2", "مبلغ 700 به حساب اعمال نشده", "contact", 3},
    {"not-booked-2: an issued cheque of an invoice booked on a payment since cancelled",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO documents (id, type, date, contact_id, payable_amount) VALUES (7, 'purchase', '2024-01-01', 3, 0);"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'pay_to_customer', 900, 900, '2024-01-01', 'cancelled');"
     "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, contact_id, payee_name, "
     "  document_id, status, manual_payment_id) "
     "  VALUES ('I-2', 'ملت', 900, '2024-01-01', '2024-02-01', 3, 'تامین', 7, 'issued', 20);",
     "cheque_not_booked", 1, "تامین — چک پرداختی I-2", "مبلغ 900 به حساب اعمال نشده", "contact", 3},
    {"cancelled-applied-1: a cancelled receipt whose invoice payments stand",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'receive_from_customer', 800, 0, '2024-01-01', 'cancelled');"
     "INSERT INTO documents (id, type, date, contact_id, invoice_number, payable_amount, paid_amount, "
     "  remaining_amount, payment_status) VALUES (7, 'sale', '2024-01-01', 3, 'S-7', 400, 400, 0, 'paid'),"
     "  (8, 'sale', '2024-01-01', 3, NULL, 400, 400, 0, 'paid');"
     "INSERT INTO document_payments (document_id, payment_date, payment_amount, manual_payment_id) "
     "  VALUES (7, '2024-01-01', 400, 20), (8, '2024-01-01', 400, 20), (404, '2024-01-01', 50, 20);",
     "cancelled_payment_still_applied",
     1,
     "رضا — دریافت/پرداخت #20",
     "مبلغ 800 لغو شده اما 800 روی S-7، #8 باقی است",
     "contact",
     3,
     {"orphan_document_payments"}},
    {"payment-amounts-1: more left than the payment's amount",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (21, 3, 'receive_from_customer', 100, 150, '2024-01-01', 'active'),"
     "         (22, 3, 'receive_from_customer', 100, 100, '2024-01-01', NULL);",
     "manual_payment_amounts", 1, "رضا — #21", "مبلغ 100 ، مانده 150 ، وضعیت «active»", "contact", 3},
    {"payment-amounts-2: a settled payment with money left",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (21, 3, 'receive_from_customer', 1000000, 2500, '2024-01-01', 'settled');"
     "INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
     "  VALUES (21, 'manual_debt', 1, 997500);"
     "INSERT INTO manual_debts (id, contact_id, contact_name, debt_type, amount, remaining_amount, issue_date, status) "
     "  VALUES (1, 3, 'رضا', 'payable', 997500, 0, '2024-01-01', 'paid');",
     "manual_payment_amounts", 1, "رضا — #21", "مبلغ 1,000,000 ، مانده 2,500 ، وضعیت «settled»", "contact", 3},
    {"debt-amounts-1: a debt without contact that owes more than its amount",
     "INSERT INTO manual_debts (id, contact_id, contact_name, debt_type, amount, remaining_amount, issue_date, status) "
     "  VALUES (7, NULL, NULL, 'receivable', 100, 150, '2024-01-01', 'active');",
     "manual_debt_amounts", 1, " — سند #7", "مبلغ 100 ، مانده 150 ، وضعیت «active»", std::nullopt, 0},
    {"debt-amounts-2: an active debt with nothing left; a missing status reads empty",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO manual_debts (id, contact_id, contact_name, debt_type, amount, remaining_amount, issue_date, status) "
     "  VALUES (7, 3, 'رضا', 'receivable', 500, 0, '2024-01-01', 'active'),"
     "         (8, 3, 'رضا', 'receivable', 500, -1, '2024-01-01', NULL),"
     "         (9, 3, 'رضا', 'receivable', 500, 0, '2024-01-01', 'cancelled');",
     "manual_debt_amounts", 2, "رضا — سند #7", "مبلغ 500 ، مانده 0 ، وضعیت «active»", "contact", 3},
    {"excess-1: an automatic credit whose parent payment is gone",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status, "
     "  is_auto_credit, batch_source_id) VALUES (22, 3, 'receive_from_customer', 300, 300, '2024-01-01', 'active', 1, "
     "99);",
     "orphan_payment_excess", 1, "رضا — #22", "طلب 300 بدون پرداخت مادر", "contact", 3},
    {"settlement-1: a settlement against a debt that was deleted",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'receive_from_customer', 400, 0, '2024-01-01', 'settled');"
     "INSERT INTO manual_payment_settlements (id, manual_payment_id, target_kind, target_id, amount) "
     "  VALUES (5, 20, 'manual_debt', 88, 400);",
     "dangling_settlements", 1, "پیوند #5", "دریافت/پرداخت #20 → سند طلب/بدهی #88 ، مبلغ 400", std::nullopt, 0},
    {"untraceable-1: part of a receipt used by nothing",
     "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
     "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
     "status) "
     "  VALUES (20, 3, 'receive_from_customer', 1000, 400, '2024-04-01', 'active'),"
     "         (21, 3, 'receive_from_customer', 1000, 1000, '2024-03-01', 'active');",
     "untraceable_manual_payments", 1, "رضا — #20 (2024-04-01)", "مبلغ 1,000 ، غیرقابل ردیابی 600", "contact", 3},
    {"stock-1: recorded stock off its stock card",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 10.5);"
     "INSERT INTO stock_movements (product_id, movement_date, movement_type, quantity) "
     "  VALUES (4, '2024-01-01', 'purchase', 12), (4, '2024-01-02', 'sale', 2), (4, '2024-01-02', 'odd', 5);"
     "INSERT INTO product_cost_layers (product_id, quantity_initial, quantity_remaining, source_type) "
     "  VALUES (4, 10.5, 10.5, 'initial');",
     "stock_mismatch", 1, "قلم", "موجودی ثبت‌شده 10.500 ، طبق کاردکس 10", "product", 4},
    {"stock-2: a service with stock; a difference within the tolerance is none",
     "INSERT INTO products (id, code, name, item_type, current_stock) VALUES (4, 'S4', 'نصب', 'service', 3),"
     "  (5, 'P5', 'دفتر', 'good', 0.0000005);"
     "INSERT INTO product_cost_layers (product_id, quantity_initial, quantity_remaining, source_type) "
     "  VALUES (5, 0, 0, 'initial');",
     "stock_mismatch", 1, "نصب", "موجودی ثبت‌شده 3 ، طبق کاردکس 0", "product", 4},
    {"movement-orphan-1: a stock row of a deleted invoice",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 0);"
     "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity) "
     "  VALUES (4, 404, '2024-01-01', 'purchase', 5), (4, NULL, '2024-01-02', 'manual_out', 5);",
     "stock_movement_orphans", 1, "قلم", "«خرید» 5 عدد ، فاکتور #404 وجود ندارد", "product", 4},
    {"layer-stock-1: layers holding stock a product below zero lacks",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', -2), (5, 'P5', 'دفتر', -2);"
     "INSERT INTO stock_movements (product_id, movement_date, movement_type, quantity) "
     "  VALUES (4, '2024-01-02', 'manual_out', 2), (5, '2024-01-02', 'manual_out', 2);"
     "INSERT INTO product_cost_layers (product_id, quantity_initial, quantity_remaining, source_type) "
     "  VALUES (4, 1, 1, 'initial');",
     "cost_layer_stock", 1, "قلم", "موجودی -2 ، مانده‌ی لایه‌ها 1", "product", 4},
    {"layer-source-1: a purchase layer whose invoice is a sale now",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 4);"
     "INSERT INTO documents (id, type, document_type, date, invoice_number) VALUES (30, 'sale', 'sale', '2024-01-01', "
     "'1001');"
     "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity) "
     "  VALUES (4, 30, '2024-01-01', 'purchase', 4);"
     "INSERT INTO product_cost_layers (id, product_id, quantity_initial, quantity_remaining, source_type, "
     "  source_document_id) VALUES (12, 4, 4, 4, 'purchase', 30);",
     "cost_layer_source", 1, "قلم",
     "لایه‌ی «خرید» #12 از فاکتور 1001 که اکنون «فروش» است", "product", 4},
    {"layer-source-2: a purchase layer naming a document that is gone",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 4);"
     "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity) "
     "  VALUES (4, NULL, '2024-01-01', 'purchase', 4);"
     "INSERT INTO product_cost_layers (id, product_id, quantity_initial, quantity_remaining, source_type, "
     "  source_document_id) VALUES (12, 4, 4, 4, 'purchase', 404);",
     "cost_layer_source", 1, "قلم", "لایه‌ی «خرید» #12 ؛ فاکتور #404 وجود ندارد",
     "product", 4},
    {"layer-source-3: a layer used more than its allocations took",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 4);"
     "INSERT INTO documents (id, type, document_type, date) VALUES (30, 'purchase', 'purchase', '2024-01-01'),"
     "  (31, 'sale', 'sale', '2024-01-02');"
     "INSERT INTO document_items (id, document_id, product_id, quantity) VALUES (40, 31, 4, 6);"
     "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity) "
     "  VALUES (4, 30, '2024-01-01', 'purchase', 10), (4, 31, '2024-01-02', 'sale', 6);"
     "INSERT INTO product_cost_layers (id, product_id, quantity_initial, quantity_remaining, source_type, "
     "  source_document_id) VALUES (12, 4, 10, 4, 'purchase', 30);"
     "INSERT INTO document_item_cost_allocations (document_item_id, layer_id, quantity) VALUES (40, 12, 5);",
     "cost_layer_source",
     1,
     "قلم",
     "لایه‌ی «خرید» #12 ؛ مصرف‌شده 6 اما تخصیص‌یافته 5",
     "product",
     4,
     {"sale_cost_allocation"}},
    {"layer-source-4: a purchase layer without a document or a movement",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 4);"
     "INSERT INTO stock_movements (product_id, movement_date, movement_type, quantity) "
     "  VALUES (4, '2024-01-01', 'initial', 4);"
     "INSERT INTO product_cost_layers (id, product_id, quantity_initial, quantity_remaining, source_type) "
     "  VALUES (12, 4, 4, 4, 'purchase');",
     "cost_layer_source", 1, "قلم", "لایه‌ی «خرید» #12 بدون گردش انبار متناظر",
     "product", 4},
    {"sale-allocation-1: a confirmed sale line drawn from no layer; a draft's line is none",
     "INSERT INTO products (id, code, name, current_stock) VALUES (4, 'P4', 'قلم', 0);"
     "INSERT INTO documents (id, type, document_type, date, invoice_number, status) "
     "  VALUES (31, 'sale', 'sale', '2024-01-02', 'S-31', ' confirmed '), (32, 'sale', 'sale', '2024-01-02', 'S-32', "
     "'draft');"
     "INSERT INTO document_items (document_id, product_id, quantity) VALUES (31, 4, 3), (32, 4, 3);",
     "sale_cost_allocation", 1, "فاکتور S-31 — قلم", "مقدار 3 ، تخصیص‌یافته 0", "document", 31},
    {"installments-1: paid and remaining that do not make the total",
     "INSERT INTO documents (id, type, date, invoice_number) VALUES (32, 'sale', '2024-01-01', 'S-32'),"
     "  (33, 'sale', '2024-01-01', 'S-33');"
     "INSERT INTO installment_sales (document_id, total_with_profit, number_of_installments, start_date, paid_amount, "
     "  remaining_amount, remaining_installments) VALUES (32, 160, 2, '2024-01-01', 100, 50, 1),"
     "  (33, 160, 2, '2024-01-01', 100, 60, 1), (404, 160, 2, '2024-01-01', 0, 0, 2);",
     "installment_totals", 1, "فاکتور S-32", "کل 160 ، پرداختی 100 ، مانده 50", "document", 32},
};

// Each case gets an app of its own, so the rows of one cannot show up in the report of the next.
TEST(AccountingHealth, EachBrokenRowIsFoundByItsCheck) {
  // Declared ahead of the loop so that it is still in scope when each TestApp is destroyed.
  InvariantsUnchecked damaged_on_purpose;
  for (const auto& c : kBroken) {
    SCOPED_TRACE(c.name);
    TestApp t;
    sign_in_admin(t);
    write_rows(t, std::string(c.rows));
    json report = t.ok("check_accounting_health");

    // Starts from the case's own check and count; the loop below adds the side effects the case
    // admits to. In paid-twice-2 the two payments carry one cheque number on one invoice, so
    // duplicate_cheque_payments has to answer as well.
    std::map<std::string, std::uint64_t> expected{{std::string(c.key), c.count}};
    auto found = findings(report);
    for (const auto& other : c.also) {
      // This line is what catches a check in also that stayed quiet. For an absent key,
      // found[other] below inserts a zero and expected receives the same zero, so the comparison
      // of the maps would not notice.
      EXPECT_TRUE(found.count(other)) << other;
      // The count is copied from the report: also states that a check must fire, not how often.
      expected[other] = found[other];
    }
    // Compares whole maps, so a check that fires without being named fails the case just as a
    // wrong count does. The full report is printed with it to show which rows were flagged.
    EXPECT_EQ(found, expected) << report.dump();

    const json& check = check_of(report, std::string(c.key));
    // Fatal, because items[0] below needs an element. It leaves the whole test, so the cases after
    // a failing one are not run.
    ASSERT_FALSE(check["items"].empty());
    // Later findings are compared by count alone, so the row a case describes has to come first in
    // the check's order.
    const json& item = check["items"][0];
    EXPECT_EQ(item["label"], c.label);
    EXPECT_EQ(item["detail"], c.detail);
    // The link is compared as a whole object, so a further member beside kind and id would fail.
    // Without a link the item must carry null, as for debt-amounts-1, whose debt has no contact.
    if (c.link_kind)
      EXPECT_EQ(item["link"], (json{{"kind", *c.link_kind}, {"id", c.link_id}}));
    else
      EXPECT_TRUE(item["link"].is_null()) << item.dump();
  }
}

// Every check keeps its place, its texts and its severity, also with nothing
// to report; the reply writes the members in their declared order.
TEST(AccountingHealth, AnEmptyFileGivesNineteenEmptyChecksInOrder) {
  TestApp t;
  sign_in_admin(t);
  // The raw reply is kept here because the order of members is tested on its text; the parsed
  // value is used from r.value() on.
  Reply r = t.call("check_accounting_health");
  ASSERT_TRUE(r.ok) << r.text;
  // rfind with start position 0 can match nowhere but at the front, so this asks whether the text
  // begins with checked_at, without searching the rest.
  EXPECT_EQ(r.text.rfind("{\"checked_at\":", 0), 0u) << r.text.substr(0, 80);
  // One unbroken fragment pins the order errors, warnings, checks and the start of the first
  // check, key before group. It also fails if the writer began to put spaces between members.
  EXPECT_NE(r.text.find("\"errors\":0,\"warnings\":0,\"checks\":[{\"key\":\"account_balance\",\"group\":"),
            std::string::npos);
  // Pins the end of a check: severity, count, then items as the last member before the closing
  // brace. Being empty, items must be written as [] and not left out or given as null.
  EXPECT_NE(r.text.find("\"severity\":\"error\",\"count\":0,\"items\":[]}"), std::string::npos);
  json report = r.value();
  // regex_match needs the whole string to fit, so a time zone or fractions of a second would fail.
  // The shape is tested, not the value: a month of 13 would pass.
  EXPECT_TRUE(
      std::regex_match(report["checked_at"].get<std::string>(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
  // Fatal, so that the loop below cannot index past the end of a shorter array. A check added to
  // the report needs its key in kOrder and, if it warns, in the set below.
  ASSERT_EQ(report["checks"].size(), std::size(kOrder));
  // The checks that warn; the other 12 of the 19 must be errors. The severity decides which total
  // a finding is added to, errors or warnings, so a check moved between the two also changes the
  // sums other tests expect.
  const std::set<std::string> warnings = {"cheque_not_booked", "dangling_settlements", "untraceable_manual_payments",
                                          "cost_layer_stock",  "cost_layer_source",    "sale_cost_allocation",
                                          "installment_totals"};
  // Walks both lists by index, so a check in the wrong place fails even when all the keys are
  // there.
  for (std::size_t i = 0; i < std::size(kOrder); ++i) {
    const json& c = report["checks"][i];
    EXPECT_EQ(c["key"], kOrder[i]);
    // A key that is not in the set is expected to be an error, so a new check that warns fails
    // here until it is listed.
    EXPECT_EQ(c["severity"], warnings.count(std::string(kOrder[i])) ? "warning" : "error") << kOrder[i];
    EXPECT_EQ(c["count"], 0);
    EXPECT_TRUE(c["items"].empty());
  }
  // The texts are compared word for word for the first check; for the last one the group is enough
  // to show that it has its own.
  const json& first = report["checks"][0];
  EXPECT_EQ(first["group"], "حساب‌های بانکی و صندوق");
  EXPECT_EQ(first["title"], "موجودی حساب با جمع گردش آن برابر نیست");
  EXPECT_EQ(
      first["hint"],
      "موجودی هر حساب باید دقیقاً جمع ردیف‌های گردش آن باشد. اختلاف یعنی ردیفی بدون به‌روزرسانی موجودی حذف یا اضافه "
      "شده است.");
  EXPECT_EQ(check_of(report, "installment_totals")["group"], "اقساط");
}

// A file written only by the commands, with every kind of money and stock
// movement they make, is healthy: a check that flags it flags correct data.
TEST(AccountingHealth, BooksWrittenByTheCommandsAreHealthy) {
  // Set up before the app is created. The dates used below lie on both sides of this day: payments
  // in March, and cheques due or cashed in July.
  PinnedDay today("2024-06-01");
  TestApp t;
  sign_in_admin(t);
  std::int64_t customer, supplier;
  {
    // The two contacts are the rows this test inserts itself; money, stock and documents go
    // through the commands, since their bookkeeping is what is being examined. The block ends the
    // handle's life before the first command is called.
    auto g = t.db();
    customer = g->insert("INSERT INTO contacts (name) VALUES ('مشتری')");
    supplier = g->insert("INSERT INTO contacts (name, type) VALUES ('تامین کننده', 'supplier')");
  }
  // Builds the full input of add_product, with the optional fields sent as explicit nulls. One
  // price serves as both sale and purchase price, as no check in this file compares the two.
  auto product = [](const std::string& code, const std::string& type, std::int64_t price, double stock) {
    return json{{"code", code},       {"name", "کالا " + code}, {"item_type", type},       {"category", nullptr},
                {"unit", nullptr},    {"sale_price", price},    {"purchase_price", price}, {"initial_stock", stock},
                {"reorder_point", 0}, {"note", nullptr}};
  };
  // The opening stock of 40 leaves ample room for the sale of 3 and the purchase return of 2
  // below, so the recorded stock stays above zero while layers are drawn on.
  const std::int64_t good = t.ok("add_product", {{"product", product("G", "good", 500, 40)}}).get<std::int64_t>();
  // Opened without stock, because a service with any recorded stock is itself a finding, as case
  // stock-2 shows. Selling it lets the cheque and instalment sales below move money without
  // touching the stock of the good.
  const std::int64_t svc = t.ok("add_product", {{"product", product("S", "service", 0, 0)}}).get<std::int64_t>();
  // An opening balance has to be matched by ledger rows: balance-2 shows that 500 with no entries
  // is reported as a difference of 500. The healthy result at the end therefore covers how an
  // account is opened, too.
  const std::int64_t cash =
      t.ok("add_financial_account",
           {{"account",
             {{"name", "صندوق"}, {"account_type", "cash"}, {"initial_balance", 200000}, {"is_default", true}}}})
          .get<std::int64_t>();
  const std::int64_t bank =
      t.ok("add_financial_account",
           {{"account", {{"name", "بانک"}, {"account_type", "bank"}, {"initial_balance", 50000}}}})
          .get<std::int64_t>();

  // Creates a document with one line and returns its id. Tax and discount are switched off, so
  // subtotal, payable amount and line total are all the same number and the input agrees with
  // itself.
  auto document = [&](const std::string& type, std::int64_t contact, std::int64_t product_id, double qty,
                      std::int64_t price, json settlement, const std::string& kind = "invoice") {
    // The cast cuts off any fraction. The calls below use whole quantities, so the product is
    // exact: 3 at 900 gives 2,700.
    const auto total = static_cast<std::int64_t>(qty * static_cast<double>(price));
    json d = {{"document_type", type},
              {"contact_id", contact},
              {"date", "2024-03-15"},
              {"subtotal", total},
              {"tax_enabled", false},
              {"tax_mode", "percent"},
              {"tax_rate", 0},
              {"tax_value", 0},
              {"discount_enabled", false},
              {"discount_mode", "percent"},
              {"discount_rate", 0},
              {"discount_value", 0},
              {"payable_amount", total},
              {"adjustment_scope", "invoice"},
              {"currency_label", "تومان"},
              {"currency_precision", 0},
              {"invoice_kind", kind}};
    // A null settlement leaves the member out of the request altogether instead of sending null;
    // the sale return and the pre-invoice below take this path.
    if (!settlement.is_null()) d["settlement"] = std::move(settlement);
    // json::array makes a list holding one object. A bare brace list of pairs could be taken for
    // the object itself, without the list around it.
    json items =
        json::array({{{"product_id", product_id}, {"quantity", qty}, {"unit_price", price}, {"line_total", total}}});
    json r = t.ok("create_document", {{"document", d}, {"items", items}});
    // Takes the id from either form of reply, an object with an id member or a bare number.
    return r.is_object() ? r["id"].get<std::int64_t>() : r.get<std::int64_t>();
  };
  // A settlement that pays part of the document from one account. An amount of 0 is allowed for,
  // and the purchase return below uses it.
  auto partial = [](std::int64_t paid, const std::string& method, std::int64_t account) {
    return json{
        {"mode", "partial"}, {"initial_paid_amount", paid}, {"payment_method", method}, {"account_id", account}};
  };

  // Stock in, out, back in; money at issue, later, by cheque and by instalments.
  document("purchase", supplier, good, 10, 400, partial(2000, "cash", cash));
  // The id is kept because two later steps pay this invoice again. Together 1,000 now, 700 by
  // transfer and 500 from the contact's receipt make 2,200 of its 2,700, so its stored paid amount
  // has to follow payments made in three different ways.
  const std::int64_t sale = document("sale", customer, good, 3, 900, partial(1000, "cash", cash));
  // Goes to the bank while the first part went to cash, so the payments of one invoice are spread
  // over the ledgers of two accounts.
  t.ok("add_document_payment", {{"documentId", sale},
                                {"payment",
                                 {{"payment_date", "2024-03-16"},
                                  {"payment_amount", 700},
                                  {"payment_method", "transfer"},
                                  {"account_id", bank}}}});
  // Paid in full by cheque, 1,500 being the whole total. The cheque created this way must be tied
  // to exactly one payment, or the checks for cheques booked twice or not at all would answer.
  document("sale", customer, svc, 1, 1500,
           {{"mode", "full"},
            {"initial_paid_amount", 1500},
            {"payment_method", "چک"},
            {"cheque_number", "7001"},
            {"cheque_date", "2024-06-01"},
            {"cheque_bank", "ملت"}});
  // The id is needed to look up the instalments that the plan creates for this document.
  const std::int64_t on_plan = document("sale", customer, svc, 1, 6000,
                                        {{"mode", "installment"},
                                         {"installment_plan",
                                          {{"down_payment", 1000},
                                           {"profit_percentage", 10.0},
                                           {"number_of_installments", 3},
                                           {"installment_period", "monthly"},
                                           {"start_date", "2024-04-01"},
                                           {"profit_method", "simple"}}}});
  {
    // Declared outside the inner block so that the value outlives the database handle, which is
    // dropped before pay_installment runs.
    std::optional<std::int64_t> first;
    {
      auto g = t.db();
      // Sorted by number so that the earliest instalment is the one paid, whatever ids the rows
      // were given.
      first = g->one_i64("SELECT id FROM installments WHERE document_id = ?1 ORDER BY installment_number", on_plan);
    }
    // Fatal, since the optional is dereferenced next: a plan that made no instalments ends the
    // test here.
    ASSERT_TRUE(first);
    // installment_totals wants paid and remaining to add up to the total, and in installments-1 it
    // flags 100 and 50 against 160. A payment that changed one of the two figures and not the
    // other would be reported.
    t.ok("pay_installment", {{"installmentId", *first},
                             {"payment",
                              {{"payment_amount", 500},
                               {"payment_date", "2024-04-02"},
                               {"payment_method", "cash"},
                               {"account_id", cash}}}});
  }
  // A return that comes without a settlement; the purchase return after it has one with nothing
  // paid. Both forms have to leave stock, layers and payment status in agreement.
  document("return_sale", customer, good, 1, 900, nullptr);
  document("return_purchase", supplier, good, 2, 400, partial(0, "cash", cash));
  // A pre-invoice shares the documents table with real invoices, so it is put here to show that no
  // check takes it for a faulty one.
  document("sale", customer, good, 1, 900, nullptr, "proforma");

  // Contacts' own money: debts, receipts settled on invoices, payments out by cheque.
  const std::int64_t debt = t.ok("add_manual_debt", {{"debt",
                                                      {{"debt_type", "receivable"},
                                                       {"amount", 3000},
                                                       {"issue_date", "2024-03-15"},
                                                       {"moves_money", false},
                                                       {"payment_method", "cash"},
                                                       {"account_id", cash},
                                                       {"contact_id", customer}}}})
                                .get<std::int64_t>();
  // Pays 1,000 of the 3,000, which leaves the debt between its two ends. Its status must then fit
  // a remainder that is neither zero nor the full amount.
  t.ok("pay_manual_debt",
       {{"id", debt},
        {"payment",
         {{"amount", 1000}, {"payment_method", "cash"}, {"account_id", cash}, {"payment_date", "2024-03-20"}}}});
  // Of the 900 received, 500 is placed on the sale by name. What a receipt has used must be
  // traceable: untraceable-1 takes 1,000 with 400 left, finds nothing that used the other 600 and
  // reports it. Here the part on the sale has to be found the same way.
  t.ok("apply_contact_receipt_command", {{"contactId", customer},
                                         {"payment",
                                          {{"payment_date", "2024-03-21"},
                                           {"payment_amount", 900},
                                           {"payment_method", "cash"},
                                           {"account_id", cash},
                                           {"settlement_mode", "manual"},
                                           {"allocations", json::array({{{"document_id", sale}, {"amount", 500}}})}}}});
  // This is the step that puts a row into cheques_issued, which the table counts at the end ask
  // for. The cheque has to be booked by a payment in force, or cheque_not_booked would report it.
  t.ok("apply_contact_payment_out_command",
       {{"contactId", supplier},
        {"payment",
         {{"payment_date", "2024-03-22"},
          {"payment_amount", 1200},
          {"payment_method", "چک"},
          {"cheque", {{"cheque_number", "8001"}, {"bank_name", "ملی"}, {"due_date", "2024-07-01"}}}}}});
  // A cheque entered on its own, not through an invoice. Case not-booked-1 shows that a pending
  // cheque with no payment behind it is a finding, so entering it must also book it to the
  // customer.
  const std::int64_t received = t.ok("add_cheque_received", {{"cheque",
                                                              {{"cheque_number", "9001"},
                                                               {"bank_name", "ملت"},
                                                               {"amount", 800},
                                                               {"issue_date", "2024-03-23"},
                                                               {"due_date", "2024-07-01"},
                                                               {"contact_name", "مشتری"},
                                                               {"contact_id", customer}}}})
                                    .get<std::int64_t>();
  // Cashing moves the money into the bank, so the balance and its ledger rows have to change
  // together.
  t.ok("update_cheque_received_status",
       {{"id", received},
        {"input", {{"status", "cashed"}, {"cashed_date", "2024-07-02"}, {"cashed_account_id", bank}}}});
  // Touches two balances at once. The ledger rows must name the transfer they belong to, since
  // ledger-1 flags a transfer row without a source id.
  t.ok("transfer_between_accounts", {{"transfer",
                                      {{"source_account_id", cash},
                                       {"destination_account_id", bank},
                                       {"amount", 5000},
                                       {"transfer_date", "2024-03-25"}}}});

  json report = t.ok("check_accounting_health");
  // An empty map means that none of the checks found anything; the indented report names the rows
  // if one did.
  EXPECT_EQ(findings(report), (std::map<std::string, std::uint64_t>{})) << report.dump(1);
  EXPECT_EQ(report["errors"], 0);
  EXPECT_EQ(report["warnings"], 0);
  // Taken after the last command has finished. The counts below keep the result from being healthy
  // merely because a table stayed empty: a command that stopped writing, say, cost allocations
  // would fail here.
  auto g = t.db();
  // The file does hold what the checks look at.
  for (std::string_view table : {"stock_movements", "product_cost_layers", "document_item_cost_allocations",
                                 "document_payments", "contact_manual_payments", "manual_payment_settlements",
                                 "installment_sales", "cheques_received", "cheques_issued", "account_transfers"})
    EXPECT_GT(g->one_i64("SELECT COUNT(*) FROM " + std::string(table)).value_or(0), 0) << table;
}

// All findings are counted; the first 50 in the check's order are described.
TEST(AccountingHealth, FindingsBeyondFiftyAreCountedNotDescribed) {
  InvariantsUnchecked damaged_on_purpose;
  TestApp t;
  sign_in_admin(t);
  // The 120 debts have -1 to -120 left, which breaks manual_debt_amounts each time. The 70 active
  // payments have nothing left and nothing that used their 100, so each is untraceable. They do
  // not count as wrong amounts: an active payment may stand at zero, while an active debt may not,
  // as debt-amounts-2 shows.
  write_rows(
      t,
      "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
      "INSERT INTO manual_debts (id, contact_name, debt_type, amount, remaining_amount, issue_date, status) "
      "  SELECT i, 'بدهکار', 'receivable', 100, -i, '2024-01-01', 'active' FROM n;"
      // Dates run backwards against the ids, so the order is the date's.
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
      "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
      "  status) SELECT 1000 + i, 3, 'receive_from_customer', 100, 0, date('2024-12-31', '-' || i || ' days'), "
      "  'active' FROM n;");
  json report = t.ok("check_accounting_health");
  const json& debts = check_of(report, "manual_debt_amounts");
  // The count is taken over all findings, not over the list, which stops at 50.
  EXPECT_EQ(debts["count"], 120);
  // Fatal, because items[49] is read below.
  ASSERT_EQ(debts["items"].size(), 50u);
  EXPECT_EQ(debts["items"][0]["label"], "بدهکار — سند #1");
  // Debts come in the order of their ids, so the last one described is number 50 and numbers 51 to
  // 120 are only counted.
  EXPECT_EQ(debts["items"][49]["label"], "بدهکار — سند #50");
  const json& untraced = check_of(report, "untraceable_manual_payments");
  EXPECT_EQ(untraced["count"], 70);
  ASSERT_EQ(untraced["items"].size(), 50u);
  // The oldest date comes first. Payment 1070 lies 70 days before 2024-12-31, on 2024-10-22, and
  // the fiftieth from there is 1021, 21 days before, on 2024-12-10. Sorting by id would have put
  // 1001 first.
  EXPECT_EQ(untraced["items"][0]["label"], "رضا — #1070 (2024-10-22)");
  EXPECT_EQ(untraced["items"][49]["label"], "رضا — #1021 (2024-12-10)");
  // The totals add up the full counts, so the 50 described debts still give 120. The debts are
  // errors and the untraceable payments warnings, and neither total includes the other.
  EXPECT_EQ(report["errors"], 120);
  EXPECT_EQ(report["warnings"], 70);
}

// A check that cannot run ends the report with its key and the database's
// words; the list of manual payments answers without a key.
TEST(AccountingHealth, AFailingCheckEndsTheWholeReport) {
  InvariantsUnchecked damaged_on_purpose;
  // A way to make one check fail and the exact message that must come back. For a dropped table
  // the key is that of the earliest check in kOrder that reads it: cost_layer_stock, although
  // cost_layer_source and sale_cost_allocation come after it. For the null amount, the row is
  // first picked as a finding and the error arises while its columns are read.
  struct Case {
    std::string_view name;
    std::string_view damage;
    std::string_view text;
  } cases[] = {
      {"missing-table-1", "DROP TABLE account_ledger_entries;",
       "account_balance: no such table: account_ledger_entries"},
      {"missing-table-2", "DROP TABLE product_cost_layers;", "cost_layer_stock: no such table: product_cost_layers"},
      {"null-on-a-finding",
       "INSERT INTO documents (id, type, date, payable_amount, paid_amount, remaining_amount, payment_status) "
       "  VALUES (7, 'sale', '2024-01-01', 100, NULL, 100, 'paid');",
       "document_payment_status: Invalid column type Null at index: 2, name: paid_amount"},
      {"text-amount-in-the-list",
       "INSERT INTO contacts (id, name) VALUES (3, 'رضا');"
       "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, payment_date, "
       "  status) VALUES (20, 3, 'receive_from_customer', 'many', 0, '2024-01-01', 'active');",
       "Invalid column type Text at index: 4, name: amount"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp t;
    sign_in_admin(t);
    // write_rows also serves for DROP TABLE: with the foreign keys off, SQLite drops a table that
    // others refer to without first deleting its rows and checking the references.
    write_rows(t, std::string(c.damage));
    // The message is compared whole, so the key in front, or its absence in the last case, is part
    // of what is tested.
    EXPECT_EQ(t.fails("check_accounting_health"), c.text);
    // Asks the same app once more through the export, which must pass the error on word for word,
    // without a prefix of its own and without giving a partial export.
    EXPECT_EQ(t.fails("export_all_data", {{"only", {"health"}}}), c.text);
  }
}

// The remote reply and the export's member carry the same report as the
// page's reply (all but the time stamp, which may have moved on a second).
TEST(AccountingHealth, TheExportAndTheServerCarryTheSameReport) {
  InvariantsUnchecked damaged_on_purpose;
  TestApp t;
  sign_in_admin(t);
  // The first case brings one error and the debt without contact below another. One finding
  // carries a link and the other null, so both forms pass through each of the three ways out.
  write_rows(t, std::string(kBroken[0].rows));
  write_rows(t,
             "INSERT INTO manual_debts (id, contact_id, contact_name, debt_type, amount, remaining_amount, "
             "issue_date, status) VALUES (7, NULL, NULL, 'receivable', 100, 150, '2024-01-01', 'active');");
  // Takes its argument by value, so the caller's reply keeps its time. The presence of checked_at
  // is tested before it is erased; otherwise a reply that lacked it would compare as equal.
  auto without_time = [](json r) {
    EXPECT_TRUE(r.contains("checked_at"));
    r.erase("checked_at");
    return r;
  };
  json local = without_time(t.ok("check_accounting_health"));
  // One from account_balance and one from manual_debt_amounts. This makes sure that the
  // comparisons below are not made between two empty reports.
  EXPECT_EQ(local["errors"], 2);
  auto remote_reply = remote(t.app, "check_accounting_health", json::object());
  // Fatal, as the value is dereferenced next; a refused remote call shows its error here instead.
  ASSERT_TRUE(remote_reply.ok()) << remote_reply.error();
  EXPECT_EQ(without_time(*remote_reply), local);

  // The inner brace list holds a single string and becomes the JSON array ["health"], so only
  // takes a list of parts even when one is wanted.
  json exported = t.ok("export_all_data", {{"only", {"health"}}});
  EXPECT_EQ(without_time(exported["health"]), local);
  auto exported_remote = remote(t.app, "export_all_data", {{"only", {"health"}}});
  ASSERT_TRUE(exported_remote.ok()) << exported_remote.error();
  // Compared with the same local report as before, so counts, texts, links and order must all
  // survive the export and the remote call together.
  EXPECT_EQ(without_time((*exported_remote)["health"]), local);
}

// Calls the formatting helpers directly, without an app or a file, for values that are awkward to
// reach through the report.
TEST(AccountingHealthTexts, AmountsQuantitiesAndLabels) {
  // 999 and 1,000 lie on either side of the first separator, and in the negative values the sign
  // must not count as a digit. The smallest 64-bit integer has no positive counterpart of the same
  // width, so its digits cannot be had by simply negating it. The report goes further still:
  // balance-3 prints a difference one above the largest value here.
  const std::pair<std::int64_t, std::string_view> amounts[] = {
      {0, "0"},
      {100, "100"},
      {999, "999"},
      {1000, "1,000"},
      {2500000, "2,500,000"},
      {-1, "-1"},
      {-1500, "-1,500"},
      {-1000000, "-1,000,000"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
  };
  for (const auto& [v, text] : amounts) EXPECT_EQ(accounting_health::format_health_amount(v), text) << v;

  // A fraction close enough to zero is dropped and the number is written whole, so 10.0000000001
  // gives 10 and a tiny negative gives 0 without a sign. Anything else gets three decimals, which
  // also holds just below a whole number: 2.9999999999 gives 3.000. 1e19 is beyond the 64-bit
  // integer range, so the whole form must not depend on a conversion to such an integer.
  const std::pair<double, std::string_view> quantities[] = {
      {3, "3"},
      {-2, "-2"},
      {0, "0"},
      {2.5, "2.500"},
      {1.0 / 3, "0.333"},
      {-1.25, "-1.250"},
      {2.9999999999, "3.000"},
      {10.0000000001, "10"},
      {-0.0000000001, "0"},
      {1e19, "10000000000000000000"},
  };
  for (const auto& [v, text] : quantities) EXPECT_EQ(accounting_health::format_quantity(v), text) << v;

  const std::pair<std::string_view, std::string_view> labels[] = {
      {"sale", "فروش"},
      {"return_purchase", "برگشت از خرید"},
      {"transfer", "انتقال بین حساب\u200cها"},
      {"manual_debt_payment", "تسویه\u200cی سند طلب/بدهی"},
      {"cheque_cashed", "وصول چک"},
      {"Sale", "Sale"},
      {" sale", " sale"},
      {"", ""},
  };
  for (const auto& [type, label] : labels) EXPECT_EQ(accounting_health::source_type_label(type), label) << type;

  // The id stands in when there is no invoice number at all. An empty string counts as a number
  // that is present, so it gives the word with nothing after its space, and not #7.
  EXPECT_EQ(accounting_health::document_label(std::nullopt, 7), "فاکتور #7");
  EXPECT_EQ(accounting_health::document_label(std::string("S-1001"), 7), "فاکتور S-1001");
  EXPECT_EQ(accounting_health::document_label(std::string(""), 7), "فاکتور ");
}

// The work of each statement the report and the contacts' balances run, in
// SQLite's own count of steps (a count, not a time), on a file of a few
// contacts and products and on one with four times their documents. A search
// repeated per layer, per contact or per product over rows that grow with
// the documents makes a statement grow by the square; each must grow as its
// rows do. Statistics change the plans, so both kinds of file are held.
struct StepsByStatement {
  // Keyed by the SQL text with its placeholders, not the bound values. Repeated runs of a
  // statement add up under one key, and the same statement can be looked up in the results of the
  // small and the large file.
  std::map<std::string, std::int64_t> steps;
  // Has the signature sqlite3_trace_v2 asks for and is static so that it can be passed as a plain
  // function pointer. For a profile event p is the statement that has finished; the last argument,
  // the elapsed time, is ignored because times vary between runs. ctx is the StepsByStatement
  // given at registration.
  static int on_profile(unsigned, void* ctx, void* p, void*) {
    auto* st = static_cast<sqlite3_stmt*>(p);
    // The last argument resets the counter after reading it. Without that, a statement that is run
    // again would report its earlier steps a second time: two runs of 100 steps would add 100 and
    // then 200.
    if (const char* sql = sqlite3_sql(st))
      static_cast<StepsByStatement*>(ctx)->steps[sql] += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    return 0;
  }
};

// Builds a file with the given number of documents, traces the report and the contact summaries on
// it, and returns the steps of each statement. With analyzed set, SQLite's planner has statistics
// to choose its plans by.
std::map<std::string, std::int64_t> steps_of_health_and_balances(int documents, bool analyzed) {
  TestApp t;
  sign_in_admin(t);
  {
    auto g = t.db();
    // Past the foreign keys, as a damaged file stands.
    g->exec("PRAGMA foreign_keys = OFF");
    db::Tx tx(g.conn());
    // Contacts stay at 5 and products at 8 whatever the size, so more documents means more rows
    // behind each of them: 80 documents per contact at 400 and 320 at 1,600. A search repeated for
    // each contact or product then shows in the steps.
    g->exec(
        "WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 5) "
        "INSERT INTO contacts (name) SELECT 'طرف ' || value FROM n;"
        "WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 8) "
        "INSERT INTO products (code, name, item_type, current_stock) "
        "SELECT 'K-' || value, 'کالا ' || value, 'good', 0 FROM n;");
    // Each document buys a product (a movement and a layer) and is paid; every
    // fifth one has lost its movement's document, so findings are written too.
    g->run(
        "WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < ?1) "
        "INSERT INTO documents (type, document_type, invoice_kind, contact_id, date, invoice_number, subtotal, "
        "payable_amount, total_amount, status, payment_status, paid_amount, remaining_amount) "
        "SELECT 'purchase', 'purchase', 'invoice', (SELECT MIN(id) FROM contacts) + value % 5, '2024-01-01', "
        "'P-' || value, 100, 100, 100, 'confirmed', 'paid', 100, 0 FROM n",
        documents);
    // Adding 1,000,000 to a document id gives one that no document has, so those movements are
    // orphans, 80 of them among 400. The products keep a recorded stock of 0 while each gains 50
    // units on its card, which makes stock findings as well.
    g->exec(
        "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, unit_cost) "
        "SELECT d.id, (SELECT MIN(id) FROM products) + d.id % 8, 1, 100, 100, 0 FROM documents d;"
        "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity) "
        "SELECT product_id, CASE WHEN document_id % 5 = 0 THEN document_id + 1000000 ELSE document_id END, "
        "'2024-01-01', 'purchase', 1 FROM document_items;"
        "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
        "source_type, source_document_id) SELECT product_id, 100, 1, 1, 'purchase', document_id FROM document_items;"
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status) "
        "SELECT id, '2024-01-01', 100, 'cash', 'completed' FROM documents;");
    tx.commit();
    g->exec("PRAGMA foreign_keys = ON");
    // Run once the rows are in, as the statistics describe the tables as they stand at that
    // moment.
    if (analyzed) g->exec("ANALYZE");
  }
  StepsByStatement seen;
  // Only the raw pointer is kept. The handle returned by t.db() ends with this statement, before
  // the commands below run.
  sqlite3* raw = t.db()->raw();
  // Registered after the file has been filled, so the inserts and ANALYZE are not counted. SQLite
  // keeps the address of seen and writes through it until the trace is removed.
  sqlite3_trace_v2(raw, SQLITE_TRACE_PROFILE, &StepsByStatement::on_profile, &seen);
  json report = t.ok("check_accounting_health");
  t.ok("get_contact_summaries");
  // An empty mask and no callback end the trace. This must happen before the function returns:
  // seen was declared after t and is destroyed first, so statements run while the app shuts down
  // would otherwise write into a dead object.
  sqlite3_trace_v2(raw, 0, nullptr, nullptr);
  // Confirms that the damaged rows were found, so the measured steps include describing findings
  // and not just searching for them.
  EXPECT_GT(check_of(report, "stock_movement_orphans")["count"].get<std::int64_t>(), 0);
  return seen.steps;
}

// Measures each statement at 400 and at 1,600 documents, once on files without statistics and once
// after ANALYZE, as a plan that scales in one kind of file may not in the other.
TEST(AccountingHealthPlan, EveryStatementGrowsAsItsRowsDo) {
  for (bool analyzed : {false, true}) {
    auto small = steps_of_health_and_balances(400, analyzed);
    auto large = steps_of_health_and_balances(1600, analyzed);
    // Both sizes must run the same number of different statements. A statement whose text changed
    // with the data, for instance with ids written into it, would usually show up here as extra
    // entries.
    ASSERT_EQ(small.size(), large.size());
    for (const auto& [sql, steps] : large) {
      // At least 1, so a statement with no steps, or one absent from the small file, still gets a
      // limit of 5 and not 0. In figures, 10,000 steps may become 50,000 where growth with the
      // rows gives about 40,000; growth by the square would be sixteenfold, 160,000, and fails.
      std::int64_t before = std::max<std::int64_t>(small[sql], 1);
      // Four times the rows, and room for the fixed rows each statement reads.
      EXPECT_LE(steps, before * 5) << (analyzed ? "after ANALYZE: " : "") << before << " -> " << steps << " steps\n  "
                                   << sql;
    }
  }
}

}  // namespace
}  // namespace orv::test
