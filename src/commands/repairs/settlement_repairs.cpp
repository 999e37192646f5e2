// The settlements older versions left unrecorded, made good by the opening's
// repair steps inside their transactions: receipt credit and payment surpluses
// applied to the contact's return invoices, and invoice payments of a receipt
// or payment linked to it.
#include "commands/repairs/settlement_repairs_internal.h"

#include <optional>
#include <string>

#include "db/typed_read.h"

namespace orv::contact_money {
namespace {

namespace t = db::typed;

struct Credit {
  std::int64_t id = 0;     // the row lowered by what is applied
  std::int64_t owner = 0;  // the receipt or payment the invoice payments belong to
  std::int64_t contact_id = 0;
  std::int64_t remaining = 0;
  std::string payment_date, payment_method, created_at;
  std::optional<std::int64_t> account_id;
};

std::vector<Credit> read_credits(db::Connection& db, std::string_view sql) {
  std::vector<Credit> out;
  auto s = db.prepare(sql);
  while (s.step()) {
    Credit c;
    c.id = t::i64(s, 0);
    c.owner = t::i64(s, 1);
    c.contact_id = t::i64(s, 2);
    c.remaining = t::i64(s, 3);
    c.payment_date = t::text(s, 4);
    c.payment_method = s.opt_text(5).value_or("");
    c.account_id = t::opt_i64(s, 6);
    c.created_at = t::text(s, 7);
    out.push_back(std::move(c));
  }
  return out;
}

// Applies the credit to the open returns of the type, oldest first, as
// payments of the credit's owner that move no money (it moved when the credit
// was recorded). Answers what is left of the credit.
std::int64_t apply_to_returns(db::Connection& db, const Credit& c, std::string_view type, std::string_view label,
                              std::int64_t& count) {
  std::int64_t left = c.remaining;
  ManualPaymentInput in;
  in.payment_date = c.payment_date;
  in.account_id = c.account_id;
  for (const auto& inv : list_open_return_invoices(db, c.contact_id, type, c.created_at)) {
    if (left <= 0) break;
    std::int64_t apply = std::min(inv.remaining_amount, left);
    record_linked_invoice_payment(db, c.owner, inv.document_id, inv.invoice_number, apply, c.payment_method, in, label);
    left -= apply;
    ++count;
  }
  return left;
}

}  // namespace

std::vector<OpenInvoice> list_open_return_invoices(db::Connection& db, std::int64_t contact_id, std::string_view type,
                                                   std::string_view latest) {
  auto s = db.prepare(
      "SELECT d.id, d.invoice_number, d.remaining_amount FROM documents d "
      "LEFT JOIN installment_sales ist ON ist.document_id = d.id WHERE d.contact_id = ?1 "
      "AND COALESCE(d.document_type, d.type) = ?2 AND COALESCE(d.invoice_kind, 'invoice') = 'invoice' "
      "AND ist.id IS NULL AND d.remaining_amount > 0 AND d.created_at IS NOT NULL AND d.created_at <= ?3 "
      "ORDER BY d.date ASC, d.id ASC");
  s.bind_all(contact_id, type, latest);
  return read_open_invoices(s);
}

Result<std::int64_t> settle_credits_on_returns(db::Connection& db) {
  return catch_text([&]() -> Result<std::int64_t> {
    std::int64_t count = 0;
    // Receipt credit pays what the contact owes on goods returned to it.
    for (const auto& c : read_credits(
             db,
             "SELECT id, id, contact_id, remaining_amount, payment_date, payment_method, account_id, created_at "
             "FROM contact_manual_payments WHERE payment_type = 'receive_from_customer' AND "
             "COALESCE(is_auto_credit, 0) = 0 AND status = 'active' AND remaining_amount > 0 AND "
             "created_at IS NOT NULL ORDER BY payment_date ASC, id ASC")) {
      std::int64_t left = apply_to_returns(db, c, "return_purchase", texts::receipt_label, count);
      if (left < c.remaining)
        db.run(
            "UPDATE contact_manual_payments SET remaining_amount = ?1, status = ?2, "
            "updated_at = CURRENT_TIMESTAMP WHERE id = ?3",
            left, left <= 0 ? "settled" : "active", c.id);
    }
    // An untouched surplus of a payment to the contact pays what is owed to it
    // on goods it returned; the payments belong to the payment, and the
    // surplus shrinks to what is still unapplied.
    for (const auto& c :
         read_credits(db,
                      "SELECT a.id, p.id, a.contact_id, a.remaining_amount, p.payment_date, p.payment_method, "
                      "p.account_id, a.created_at FROM contact_manual_payments a "
                      "JOIN contact_manual_payments p ON p.id = a.batch_source_id "
                      "WHERE a.is_auto_credit = 1 AND a.status = 'active' AND a.remaining_amount > 0 AND "
                      "a.remaining_amount = a.amount AND a.created_at IS NOT NULL AND "
                      "p.payment_type = 'pay_to_customer' AND p.status <> 'cancelled' "
                      "ORDER BY p.payment_date ASC, a.id ASC")) {
      std::int64_t left = apply_to_returns(db, c, "return_sale", texts::payment_out_label, count);
      if (left <= 0)
        db.run("DELETE FROM contact_manual_payments WHERE id = ?1", c.id);
      else if (left < c.remaining)
        db.run(
            "UPDATE contact_manual_payments SET amount = ?1, remaining_amount = ?1, "
            "updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
            left, c.id);
    }
    return count;
  });
}

Result<std::int64_t> link_legacy_invoice_allocations(db::Connection& db) {
  return catch_text([&]() -> Result<std::int64_t> {
    struct Candidate {
      std::int64_t id, contact_id;
      std::string payment_type, created_at;
    };
    std::vector<Candidate> candidates;
    {
      auto s = db.prepare(
          "SELECT m.id, m.contact_id, m.payment_type, m.created_at FROM contact_manual_payments m "
          "WHERE COALESCE(m.is_auto_credit, 0) = 0 AND m.status <> 'cancelled' AND m.created_at IS NOT NULL "
          "AND (SELECT COUNT(*) FROM contact_manual_payments x WHERE x.contact_id = m.contact_id AND "
          "COALESCE(x.is_auto_credit, 0) = 0 AND x.created_at = m.created_at) = 1 ORDER BY m.id");
      while (s.step()) candidates.push_back(Candidate{t::i64(s, 0), t::i64(s, 1), t::text(s, 2), t::text(s, 3)});
    }
    std::int64_t count = 0;
    for (const auto& m : candidates) {
      std::int64_t untraced = untraced_manual_payment_amount(db, m.id).take();
      if (untraced <= 0) continue;
      // The slices older versions wrote carry the label of the kind of payment
      // they came from and its creation second.
      std::string prefix =
          std::string(m.payment_type == "pay_to_customer" ? texts::payment_out_label : texts::receipt_label) +
          std::string(texts::invoice_part.substr(0, texts::invoice_part.size() - 1));
      std::int64_t rows = 0, sum = 0;
      {
        auto s = db.prepare(
            "SELECT COUNT(*), COALESCE(SUM(dp.payment_amount), 0) FROM document_payments dp "
            "JOIN documents d ON d.id = dp.document_id WHERE d.contact_id = ?1 AND dp.manual_payment_id IS NULL "
            "AND dp.created_at = ?2 AND substr(COALESCE(dp.description, ''), 1, length(?3)) = ?3");
        s.bind_all(m.contact_id, m.created_at, prefix);
        if (s.step()) {
          rows = t::i64(s, 0);
          sum = t::i64(s, 1);
        }
      }
      if (rows == 0 || sum != untraced) continue;
      db.run(
          "UPDATE document_payments SET manual_payment_id = ?1 WHERE manual_payment_id IS NULL AND "
          "created_at = ?2 AND substr(COALESCE(description, ''), 1, length(?3)) = ?3 AND "
          "document_id IN (SELECT id FROM documents WHERE contact_id = ?4)",
          m.id, m.created_at, prefix, m.contact_id);
      ++count;
    }
    return count;
  });
}

}  // namespace orv::contact_money
