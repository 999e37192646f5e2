#pragma once
// The money invariants of documents, their payments and installment sales, as
// SQL that lists the offending rows:
//   EXPECT_TRUE(orv::test::document_money_consistent(*t.db()));
// P is a document's payable amount, S the sum of its completed payments.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/connection.h"

namespace orv::test {

namespace detail {
inline void offenders(db::Connection& c, std::string_view what, std::string_view sql, std::string& bad) {
  auto s = c.prepare(sql);
  while (s.step()) bad += " " + std::string(what) + " " + s.text(0) + ";";
}
}  // namespace detail

inline ::testing::AssertionResult document_money_consistent(db::Connection& c) {
  std::string bad;
  // Each completed payment moves its money once, in the document's direction;
  // a cheque, or one taken from a manual receipt, moves none of its own.
  detail::offenders(
      c, "payment with a wrong movement",
      "SELECT p.id FROM document_payments p JOIN documents d ON d.id = p.document_id "
      "WHERE p.status = 'completed' AND p.manual_payment_id IS NULL AND ("
      " (p.payment_method = 'cheque' AND EXISTS (SELECT 1 FROM account_ledger_entries l WHERE "
      "   l.source_type = 'document_payment' AND l.source_id = p.id)) OR "
      " (p.payment_method <> 'cheque' AND p.account_id IS NOT NULL AND p.payment_amount > 0 AND "
      "  (SELECT COUNT(*) || ':' || COALESCE(SUM(amount), 0) FROM account_ledger_entries l WHERE "
      "   l.source_type = 'document_payment' AND l.source_id = p.id) IS NOT "
      "  ('1:' || CASE WHEN COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') "
      "   IN ('purchase', 'return_sale') THEN -p.payment_amount ELSE p.payment_amount END)))",
      bad);
  // Paid and remaining amounts, status and type follow the completed payments,
  // which never exceed the payable amount.
  detail::offenders(
      c, "document with wrong totals",
      "SELECT d.id FROM documents d LEFT JOIN (SELECT document_id, SUM(payment_amount) AS s FROM "
      "document_payments WHERE status = 'completed' GROUP BY document_id) x ON x.document_id = d.id "
      "WHERE COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' AND ("
      " d.paid_amount IS NOT MIN(d.payable_amount, MAX(COALESCE(x.s, 0), 0)) OR "
      " d.remaining_amount IS NOT MAX(d.payable_amount - d.paid_amount, 0) OR "
      " d.payment_status IS NOT (CASE WHEN d.payable_amount <= 0 THEN 'paid' WHEN d.paid_amount <= 0 "
      "   THEN 'unpaid' WHEN d.paid_amount < d.payable_amount THEN 'partial' ELSE 'paid' END) OR "
      " d.payment_type IS NOT (CASE WHEN d.payable_amount - d.paid_amount > 0 THEN 'credit' ELSE 'cash' END) OR "
      " (d.payable_amount >= 0 AND COALESCE(x.s, 0) > d.payable_amount))",
      bad);
  // A sale's installments add up to its total with profit; its document asks
  // for that total plus the down payment; its paid figures follow the payments.
  detail::offenders(c, "installment sale out of shape",
                    "SELECT s.id FROM installment_sales s JOIN documents d ON d.id = s.document_id "
                    "WHERE s.installment_amount IS NOT s.total_amount - s.down_payment "
                    " OR s.total_with_profit IS NOT s.installment_amount + s.profit_amount "
                    " OR (SELECT COALESCE(SUM(amount), 0) FROM installments i WHERE i.installment_sale_id = s.id) "
                    "    IS NOT s.total_with_profit "
                    " OR (SELECT COUNT(*) || ':' || COALESCE(MIN(installment_number), 0) || ':' || "
                    "     COALESCE(MAX(installment_number), 0) FROM installments i WHERE i.installment_sale_id = s.id) "
                    "    IS NOT (s.number_of_installments || ':1:' || s.number_of_installments) "
                    " OR d.payable_amount IS NOT s.total_with_profit + s.down_payment "
                    " OR s.paid_amount IS NOT MIN(s.total_with_profit, "
                    "    (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments p WHERE p.document_id = d.id "
                    "      AND p.status = 'completed' AND p.installment_id IS NOT NULL) + MAX("
                    "    (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments p WHERE p.document_id = d.id "
                    "      AND p.status = 'completed' AND p.installment_id IS NULL) - s.down_payment, 0)) "
                    " OR s.remaining_amount IS NOT MAX(s.total_with_profit - s.paid_amount, 0) "
                    " OR s.paid_installments IS NOT (SELECT COUNT(*) FROM installments i WHERE "
                    "    i.installment_sale_id = s.id AND i.status = 'paid') "
                    " OR s.remaining_installments IS NOT MAX(s.number_of_installments - s.paid_installments, 0)",
                    bad);
  // An installment's paid amount is what its payments brought.
  detail::offenders(
      c, "installment out of line with its payments",
      "SELECT i.id FROM installments i WHERE i.paid_amount IS NOT (SELECT COALESCE(SUM(payment_amount), 0) "
      " FROM document_payments p WHERE p.installment_id = i.id AND p.status = 'completed') "
      " OR i.remaining_amount IS NOT MAX(i.amount - i.paid_amount, 0) "
      " OR (i.status = 'paid') IS NOT (i.amount - i.paid_amount <= 0 AND i.paid_amount > 0)",
      bad);
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad;
}

}  // namespace orv::test
