// The numbered repairs of payment bookkeeping that older versions left
// inconsistent, each run once per database by the opening (db/steps.h gives
// each its own transaction, its version gate and its printed lines). They
// live with the money families because they repair through the same writers:
// the document-payment settlement, the account ledger and the contact money.
//
// Every value a repair changes itself is written to repair_log first (one row
// per changed column, removed row or added row); what the called writers
// change in turn (document totals, ledger rows, balances) follows from them.
// Every selection that drives a repair is read in full before its first change.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_settlement.h"
#include "commands/money/contact_money.h"
#include "commands/repairs/settlement_repairs_internal.h"
#include "db/steps.h"
#include "db/typed_read.h"

namespace orv::repairs {
namespace {

namespace t = db::typed;

namespace texts {
inline constexpr std::string_view credit_lost_with_deleted_invoice =
    "اعتباری که هنگام حذف فاکتور به دریافت/پرداخت برنگشته بود";
// "پرداخت تکراری چک {number} (ثبت اصلی: دریافت/پرداخت #{id})"
inline constexpr std::string_view duplicate_cheque_a = "پرداخت تکراری چک ";
inline constexpr std::string_view duplicate_cheque_b = " (ثبت اصلی: دریافت/پرداخت #";
inline constexpr std::string_view duplicate_cheque_c = ")";
inline constexpr std::string_view trimmed_slice_restored = "بازگرداندن سهم کوچکشدهی دریافت/پرداخت #";  // + id
// "اضافهپرداخت فاکتور #{id} به دریافت/پرداخت برگشت"
inline constexpr std::string_view overpayment_returned_a = "اضافهپرداخت فاکتور #";
inline constexpr std::string_view overpayment_returned_b = " به دریافت/پرداخت برگشت";
inline constexpr std::string_view excess_share_from = "سهم اضافه از فاکتور #";  // + document id
inline constexpr std::string_view credit_lost_to_invoice_edit =
    "مبلغی که با کم شدن مبلغ فاکتور از دریافت/پرداخت گم شده بود";
inline constexpr std::string_view eaten_excess = "مازاد پرداخت که پرداختِ بعدی آن را مصرف کرده بود";
// "ردیف مازادِ جاافتادهٔ پرداخت #{id} بازسازی شد"
inline constexpr std::string_view excess_recreated_a = "ردیف مازادِ جاافتادهٔ پرداخت #";
inline constexpr std::string_view excess_recreated_b = " بازسازی شد";
}  // namespace texts

namespace kind {
inline constexpr std::string_view kCreditLostWithDeletedInvoice = "credit_lost_with_deleted_invoice";
inline constexpr std::string_view kDuplicateChequePayment = "duplicate_cheque_payment";
inline constexpr std::string_view kReceiptCreditLostToInvoiceEdit = "receipt_credit_lost_to_invoice_edit";
inline constexpr std::string_view kExcessEatenByLaterPayment = "excess_eaten_by_later_payment";
}  // namespace kind

// One audit row; a missing new value marks a removed row, a missing note says nothing.
void log_repair(db::Connection& db, std::string_view repair, std::string_view table, std::int64_t row_id,
                std::string_view column, const std::string& old_value, const std::optional<std::string>& new_value,
                const std::optional<std::string>& note) {
  db.run(
      "INSERT INTO repair_log (repair, table_name, row_id, column_name, old_value, new_value, note) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      repair, table, row_id, column, old_value, new_value, note);
}

std::string num(std::int64_t v) { return std::to_string(v); }

// A repair body, its failure thrown, answered as the step's line or its error.
template <class F>
Result<std::string> run(F&& body) {
  return catch_text([&]() -> Result<std::string> { return body(); });
}

// MIN(amount, MAX(remaining, 0) + credit), held within the 64-bit range.
std::int64_t restored_remaining(std::int64_t amount, std::int64_t remaining, std::int64_t credit) {
  std::int64_t sum;
  if (__builtin_add_overflow(std::max<std::int64_t>(remaining, 0), credit, &sum)) sum = INT64_MAX;
  return std::min(amount, sum);
}

// Gives a receipt or payment row its credit back and makes it usable again,
// logging both columns it changes (the status only when it was not "active").
void restore_credit(db::Connection& db, std::string_view repair, std::int64_t id, std::int64_t amount,
                    std::int64_t remaining, const std::string& status, std::int64_t credit, std::string_view note,
                    const std::optional<std::string>& status_note) {
  std::int64_t now = restored_remaining(amount, remaining, credit);
  log_repair(db, repair, "contact_manual_payments", id, "remaining_amount", num(remaining), num(now),
             std::string(note));
  if (status != "active")
    log_repair(db, repair, "contact_manual_payments", id, "status", status, "active", status_note);
  db.run(
      "UPDATE contact_manual_payments SET remaining_amount = ?1, status = 'active', "
      "updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
      now, id);
}

std::int64_t untraced(db::Connection& db, std::int64_t id) {
  return contact_money::untraced_manual_payment_amount(db, id).take();
}

// ---- 3 and 4: settlements older versions never recorded -----------------------

Result<std::string> settle_return_credits(db::Connection& db) {
  return run([&] {
    auto n = contact_money::settle_credits_on_returns(db).take();
    return "[Migration] settled " + num(n) + " return document(s) with unapplied credit";
  });
}

Result<std::string> link_old_invoice_allocations(db::Connection& db) {
  return run([&] {
    auto n = contact_money::link_legacy_invoice_allocations(db).take();
    return "[Migration] linked " + num(n) + " old receipt/payment row(s) to their invoice payments";
  });
}

// ---- 5: credit lost with deleted invoices --------------------------------------

// The untraced amount of the row m, computed inside the selection.
#define ORV_UNTRACED_OF_M                                                                                    \
  "m.amount - MAX(m.remaining_amount, 0) "                                                                   \
  "- (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE manual_payment_id = m.id) "       \
  "- (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements WHERE manual_payment_id = m.id) "      \
  "- (SELECT COALESCE(SUM(amount), 0) FROM manual_payment_settlements WHERE target_kind = 'manual_payment' " \
  "AND target_id = m.id) "                                                                                   \
  "- (SELECT COALESCE(SUM(x.amount), 0) FROM contact_manual_payments x WHERE x.batch_source_id = m.id "      \
  "AND COALESCE(x.is_auto_credit, 0) = 1 AND x.status <> 'cancelled')"

// Rows m that paid some document and none of whose documents carries more
// completed payments than it is worth: a shortfall there is credit lost, not
// money spent untracked (no payment to point at) or scaled down to fit an
// over-allocated invoice (giving that back would invent money).
#define ORV_SHORTFALL_IS_LOST                                                                                  \
  "m.status <> 'cancelled' "                                                                                   \
  "AND EXISTS (SELECT 1 FROM document_payments dp WHERE dp.manual_payment_id = m.id) "                         \
  "AND NOT EXISTS (SELECT 1 FROM document_payments dp JOIN documents d ON d.id = dp.document_id "              \
  "WHERE dp.manual_payment_id = m.id AND (SELECT COALESCE(SUM(x.payment_amount), 0) FROM document_payments x " \
  "WHERE x.document_id = d.id AND x.status = 'completed') > d.payable_amount)"

struct CreditRow {
  std::int64_t id = 0, amount = 0, remaining = 0;
  std::string status;
  std::int64_t gap = 0;
};

Result<std::string> restore_credit_lost_with_deleted_invoices(db::Connection& db) {
  return run([&] {
    std::vector<CreditRow> rows;
    {
      auto s = db.prepare("SELECT m.id, m.amount, m.remaining_amount, m.status, " ORV_UNTRACED_OF_M
                          " FROM contact_manual_payments m WHERE " ORV_SHORTFALL_IS_LOST " ORDER BY m.id");
      while (s.step()) {
        try {
          rows.push_back(CreditRow{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2), t::text(s, 3), t::i64(s, 4)});
        } catch (const Failure&) {
          // A row whose values cannot be read is left as it is.
        }
      }
    }
    std::int64_t count = 0;
    for (const auto& r : rows) {
      if (r.gap <= 0) continue;
      restore_credit(db, kind::kCreditLostWithDeletedInvoice, r.id, r.amount, r.remaining, r.status, r.gap,
                     texts::credit_lost_with_deleted_invoice, std::nullopt);
      ++count;
    }
    return "[Migration] restored credit on " + num(count) + " receipt/payment row(s) left short by a deleted invoice";
  });
}

// ---- 6: cheques linked to the receipt or payment they were booked as ----------

struct ChequePass {
  std::string_view select;  // the cheques that take part, each with its fitting rows' smallest id and number
  std::string_view link;
  std::string_view payment_type;
};

#define ORV_CHEQUE_FITS(table)                                                                                   \
  "SELECT c.id, MIN(m.id), COUNT(m.id) FROM " table                                                              \
  " c JOIN contact_manual_payments m "                                                                           \
  "ON m.contact_id = c.contact_id AND m.payment_type = ?1 AND m.status <> 'cancelled' "                          \
  "AND COALESCE(m.is_auto_credit, 0) = 0 AND m.payment_method = 'cheque' AND m.cheque_number = c.cheque_number " \
  "AND m.amount = c.amount WHERE c.manual_payment_id IS NULL AND c.contact_id IS NOT NULL "                      \
  "AND TRIM(c.cheque_number) <> '' GROUP BY c.id ORDER BY c.id"

const ChequePass kChequePasses[] = {
    {ORV_CHEQUE_FITS("cheques_received"), "UPDATE cheques_received SET manual_payment_id = ?1 WHERE id = ?2",
     "receive_from_customer"},
    {ORV_CHEQUE_FITS("cheques_issued"), "UPDATE cheques_issued SET manual_payment_id = ?1 WHERE id = ?2",
     "pay_to_customer"},
};

Result<std::string> link_cheques_to_receipts(db::Connection& db) {
  return run([&] {
    std::int64_t count = 0;
    for (const auto& pass : kChequePasses) {
      struct Fit {
        std::int64_t cheque, payment, fits;
      };
      std::vector<Fit> fits;
      {
        auto s = db.prepare(pass.select);
        s.bind(1, pass.payment_type);
        while (s.step()) fits.push_back(Fit{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2)});
      }
      for (const auto& f : fits) {
        if (f.fits != 1) continue;  // more than one candidate: nothing says which
        // One receipt or payment is booked by one cheque at most, either kind.
        auto named = db.one_i64(
            "SELECT (SELECT COUNT(*) FROM cheques_received WHERE manual_payment_id = ?1) + "
            "(SELECT COUNT(*) FROM cheques_issued WHERE manual_payment_id = ?1)",
            f.payment);
        if (named.value_or(0) != 0) continue;
        db.run(pass.link, f.payment, f.cheque);
        ++count;
      }
    }
    return "[Migration] linked " + num(count) + " cheque(s) to the receipt/payment they were booked as";
  });
}

// ---- 7: duplicate cheque payments ----------------------------------------------

#define ORV_DOCUMENT_KIND "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')"

// A cheque booked as a receipt or payment pays invoices through that row's own
// payments; a separate cheque payment of its number on an invoice of its
// direction counted the money twice. The payment made by passing a received
// cheque on is its own and never a duplicate.
constexpr std::string_view kDuplicateChequePayments =
    "SELECT dp.id, dp.document_id, m.id, c.cheque_number, dp.payment_amount, 0 AS part, c.id AS cheque "
    "FROM cheques_received c JOIN contact_manual_payments m ON m.id = c.manual_payment_id AND m.status <> 'cancelled' "
    "JOIN document_payments dp ON dp.payment_method = 'cheque' AND dp.cheque_number = c.cheque_number "
    "AND dp.manual_payment_id IS NULL AND dp.id IS NOT c.transferred_payment_id "
    "JOIN documents d ON d.id = dp.document_id WHERE " ORV_DOCUMENT_KIND
    " IN ('sale', 'return_purchase') "
    "UNION ALL "
    "SELECT dp.id, dp.document_id, m.id, c.cheque_number, dp.payment_amount, 1 AS part, c.id AS cheque "
    "FROM cheques_issued c JOIN contact_manual_payments m ON m.id = c.manual_payment_id AND m.status <> 'cancelled' "
    "JOIN document_payments dp ON dp.payment_method = 'cheque' AND dp.cheque_number = c.cheque_number "
    "AND dp.manual_payment_id IS NULL "
    "JOIN documents d ON d.id = dp.document_id WHERE " ORV_DOCUMENT_KIND
    " IN ('purchase', 'return_sale') "
    "ORDER BY part, cheque, 1";

Result<std::string> repair_duplicate_cheque_payments(db::Connection& db) {
  return run([&] {
    struct Duplicate {
      std::int64_t payment, document, receipt;
      std::string cheque_number;
      std::int64_t amount;
    };
    std::vector<Duplicate> duplicates;
    {
      auto s = db.prepare(kDuplicateChequePayments);
      while (s.step())
        duplicates.push_back(Duplicate{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2), t::text(s, 3), t::i64(s, 4)});
    }
    std::set<std::int64_t> receipts;
    for (const auto& d : duplicates) {
      log_repair(db, kind::kDuplicateChequePayment, "document_payments", d.payment, "row", num(d.amount), std::nullopt,
                 std::string(texts::duplicate_cheque_a) + d.cheque_number + std::string(texts::duplicate_cheque_b) +
                     num(d.receipt) + std::string(texts::duplicate_cheque_c));
      ledger::remove_account_ledger_entries(db, ledger::source::document_payment, d.payment).take();
      db.run("DELETE FROM document_payments WHERE id = ?1", d.payment);
      payment_settlement::settle_document_payments(db, d.document);
      receipts.insert(d.receipt);
    }

    // The receipt's own payments were cut to make room for the duplicate; what
    // its money no longer accounts for goes back to them, oldest invoice first.
    std::int64_t restored = 0;
    for (auto receipt : receipts) {
      std::int64_t left = untraced(db, receipt);
      if (left <= 0) continue;
      struct Own {
        std::int64_t id, document, amount;
      };
      std::vector<Own> own;
      {
        auto s = db.prepare(
            "SELECT dp.id, dp.document_id, dp.payment_amount FROM document_payments dp "
            "JOIN documents d ON d.id = dp.document_id WHERE dp.manual_payment_id = ?1 AND dp.status = 'completed' "
            "ORDER BY d.date, d.id, dp.id");
        s.bind(1, receipt);
        while (s.step()) own.push_back(Own{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2)});
      }
      for (const auto& p : own) {
        if (left <= 0) break;
        // Earlier repairs of this step change what the document still asks for.
        std::int64_t open = db.one_i64("SELECT remaining_amount FROM documents WHERE id = ?1", p.document).value_or(0);
        std::int64_t share = std::min(open, left);
        if (share <= 0) continue;
        std::int64_t grown = p.amount + share;
        log_repair(db, kind::kDuplicateChequePayment, "document_payments", p.id, "payment_amount", num(p.amount),
                   num(grown), std::string(texts::trimmed_slice_restored) + num(receipt));
        payment_settlement::set_document_payment_amount(db, p.id, grown);
        payment_settlement::settle_document_payments(db, p.document);
        left -= share;
        ++restored;
      }
    }
    return "[Migration] removed " + num(static_cast<std::int64_t>(duplicates.size())) +
           " duplicate cheque payment(s), restored " + num(restored) + " trimmed slice(s)";
  });
}

// ---- 8: receipt credit lost to invoice edits -----------------------------------

void log_invoice_edit_repair(db::Connection& db, std::string_view table, std::int64_t row_id, std::string_view column,
                             const std::string& old_value, const std::string& new_value, const std::string& note) {
  log_repair(db, kind::kReceiptCreditLostToInvoiceEdit, table, row_id, column, old_value, new_value, note);
}

// Cuts an over-allocated invoice's receipt-linked payments in proportion to
// what they paid, and gives each cut back to the receipt or payment it came
// from. False when those payments cannot cover the excess (the rest of it is
// in payments with no receipt behind them): then nothing is touched.
bool trim_over_allocated_invoice(db::Connection& db, std::int64_t document, std::int64_t excess) {
  std::vector<payment_settlement::ProRataEntry> linked;
  {
    auto s = db.prepare(
        "SELECT id, payment_amount, manual_payment_id FROM document_payments WHERE document_id = ?1 AND "
        "status = 'completed' AND manual_payment_id IS NOT NULL ORDER BY id DESC");
    s.bind(1, document);
    while (s.step()) linked.push_back(payment_settlement::ProRataEntry{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2), 0});
  }
  __int128 covered = 0;
  for (const auto& e : linked) covered += e.amount;
  if (covered < excess) return false;

  for (const auto& e : payment_settlement::split_amount_pro_rata(linked, excess)) {
    std::int64_t now = e.amount - e.share;
    log_invoice_edit_repair(
        db, "document_payments", e.payment_id, "payment_amount", num(e.amount), num(now),
        std::string(texts::overpayment_returned_a) + num(document) + std::string(texts::overpayment_returned_b));
    if (now <= 0) {
      ledger::remove_account_ledger_entries(db, ledger::source::document_payment, e.payment_id).take();
      db.run("DELETE FROM document_payments WHERE id = ?1", e.payment_id);
    } else {
      payment_settlement::set_document_payment_amount(db, e.payment_id, now);
    }
    const std::int64_t receipt = *e.manual_payment_id;
    auto before = db.one_i64("SELECT remaining_amount FROM contact_manual_payments WHERE id = ?1", receipt);
    if (!before) fail(std::string(contact_money::texts::manual_payment_not_found) + " (#" + num(receipt) + ")");
    payment_settlement::restore_manual_payment_remaining(db, receipt, e.share);
    // The log keeps what was stored, which the cap at the row's amount may
    // hold below the old remainder plus the share.
    auto after = db.one_i64("SELECT remaining_amount FROM contact_manual_payments WHERE id = ?1", receipt);
    log_invoice_edit_repair(db, "contact_manual_payments", receipt, "remaining_amount", num(*before),
                            num(after.value_or(*before)), std::string(texts::excess_share_from) + num(document));
  }
  payment_settlement::settle_document_payments(db, document);
  return true;
}

Result<std::string> restore_receipt_credit_lost_to_invoice_edits(db::Connection& db) {
  return run([&] {
    std::vector<std::pair<std::int64_t, std::int64_t>> over;  // (document, excess)
    {
      auto s = db.prepare(
          "SELECT d.id, SUM(dp.payment_amount) - d.payable_amount FROM documents d "
          "JOIN document_payments dp ON dp.document_id = d.id AND dp.status = 'completed' "
          "WHERE COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
          "GROUP BY d.id HAVING SUM(dp.payment_amount) > d.payable_amount ORDER BY d.id");
      while (s.step()) over.emplace_back(t::i64(s, 0), t::i64(s, 1));
    }
    std::int64_t trimmed = 0;
    for (const auto& [document, excess] : over)
      if (trim_over_allocated_invoice(db, document, excess)) ++trimmed;

    std::vector<CreditRow> rows;
    {
      auto s = db.prepare(
          "SELECT m.id, m.amount, m.remaining_amount, m.status FROM contact_manual_payments m "
          "WHERE " ORV_SHORTFALL_IS_LOST " ORDER BY m.id");
      while (s.step()) rows.push_back(CreditRow{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2), t::text(s, 3), 0});
    }
    std::int64_t restored = 0;
    for (const auto& r : rows) {
      std::int64_t lost = untraced(db, r.id);
      if (lost <= 0) continue;
      restore_credit(db, kind::kReceiptCreditLostToInvoiceEdit, r.id, r.amount, r.remaining, r.status, lost,
                     texts::credit_lost_to_invoice_edit, std::string());
      ++restored;
    }
    return "[Migration] trimmed " + num(trimmed) + " over-allocated invoice(s), restored credit on " + num(restored) +
           " receipt/payment row(s)";
  });
}

// ---- 9: excess eaten by a later payment ----------------------------------------

// Older versions let a later payment to the contact consume the contact's
// excess rows without a record, and made no excess row of that payment. The
// fault shows only when it explains everything untraced: no receipt of the
// contact has untraced money, and the excess rows' untraced amounts add up
// exactly to the whole of the payments nothing accounts for.
Result<std::string> restore_eaten_excess(db::Connection& db) {
  return run([&] {
    std::vector<std::int64_t> contacts;
    {
      auto s = db.prepare(
          "SELECT DISTINCT contact_id FROM contact_manual_payments WHERE status <> 'cancelled' ORDER BY contact_id");
      while (s.step()) contacts.push_back(t::i64(s, 0));
    }
    std::int64_t eaten_restored = 0, recreated = 0;
    for (auto contact : contacts) {
      struct Row {
        std::int64_t id, amount, remaining;
        std::string status;
        bool auto_credit;
        std::string payment_type;
        std::int64_t untraced = 0;
      };
      std::vector<Row> rows;
      {
        // An excess row whose source is gone or cancelled says nothing about this fault.
        auto s = db.prepare(
            "SELECT m.id, m.amount, m.remaining_amount, m.status, COALESCE(m.is_auto_credit, 0), m.payment_type "
            "FROM contact_manual_payments m WHERE m.contact_id = ?1 AND m.status <> 'cancelled' AND "
            "(COALESCE(m.is_auto_credit, 0) = 0 OR EXISTS (SELECT 1 FROM contact_manual_payments src "
            "WHERE src.id = m.batch_source_id AND src.status <> 'cancelled')) ORDER BY m.payment_date, m.id");
        s.bind(1, contact);
        while (s.step())
          rows.push_back(
              Row{t::i64(s, 0), t::i64(s, 1), t::i64(s, 2), t::text(s, 3), t::i64(s, 4) != 0, t::text(s, 5)});
      }
      std::vector<Row> eaten, unrecorded;
      __int128 eaten_sum = 0, unrecorded_sum = 0, receipts_untraced = 0;
      for (auto& r : rows) {
        r.untraced = untraced(db, r.id);
        if (r.untraced <= 0) continue;
        if (r.auto_credit) {
          eaten.push_back(r);
          eaten_sum += r.untraced;
        } else if (r.payment_type == "pay_to_customer" && r.untraced == r.amount) {
          unrecorded.push_back(r);
          unrecorded_sum += r.amount;
        } else if (r.payment_type == "receive_from_customer") {
          receipts_untraced += r.untraced;
        }
      }
      if (receipts_untraced > 0 || eaten_sum == 0 || eaten_sum != unrecorded_sum) continue;

      for (const auto& r : eaten) {
        std::int64_t now = restored_remaining(r.amount, r.remaining, r.untraced);
        log_repair(db, kind::kExcessEatenByLaterPayment, "contact_manual_payments", r.id, "remaining_amount",
                   num(r.remaining), num(now), std::string(texts::eaten_excess));
        if (r.status != "active")
          log_repair(db, kind::kExcessEatenByLaterPayment, "contact_manual_payments", r.id, "status", r.status,
                     "active", std::string());
        db.run(
            "UPDATE contact_manual_payments SET remaining_amount = ?1, status = 'active', "
            "updated_at = CURRENT_TIMESTAMP WHERE id = ?2",
            now, r.id);
        ++eaten_restored;
      }
      for (const auto& p : unrecorded) {
        std::int64_t id = db.insert(
            "INSERT INTO contact_manual_payments (contact_id, payment_date, payment_method, account_id, "
            "payment_type, amount, remaining_amount, description, status, is_auto_credit, batch_source_id) "
            "SELECT contact_id, payment_date, payment_method, account_id, 'receive_from_customer', amount, amount, "
            "?2, 'active', 1, id FROM contact_manual_payments WHERE id = ?1",
            p.id, contact_money::texts::payment_to_customer);
        log_repair(db, kind::kExcessEatenByLaterPayment, "contact_manual_payments", id, "id", std::string(), num(id),
                   std::string(texts::excess_recreated_a) + num(p.id) + std::string(texts::excess_recreated_b));
        ++recreated;
      }
    }
    return "[Migration] restored " + num(eaten_restored) + " eaten excess row(s), recreated " + num(recreated) +
           " missing excess row(s)";
  });
}

const db::RegisterRepair reg_3{
    {3, "[Migration] settling credits on returns failed, will retry next start: ", false, settle_return_credits}};
const db::RegisterRepair reg_4{{4, "[Migration] linking old invoice allocations failed, will retry next start: ", false,
                                link_old_invoice_allocations}};
const db::RegisterRepair reg_5{
    {5, "[Migration] restoring credit lost with deleted invoices failed, will retry next start: ", true,
     restore_credit_lost_with_deleted_invoices}};
const db::RegisterRepair reg_6{
    {6, "[Migration] linking cheques to receipts failed, will retry next start: ", false, link_cheques_to_receipts}};
const db::RegisterRepair reg_7{{7, "[Migration] repairing duplicate cheque payments failed, will retry next start: ",
                                true, repair_duplicate_cheque_payments}};
const db::RegisterRepair reg_8{
    {8, "[Migration] restoring receipt credit lost to invoice edits failed, will retry next start: ", true,
     restore_receipt_credit_lost_to_invoice_edits}};
const db::RegisterRepair reg_9{
    {9, "[Migration] restoring excess eaten by a later payment failed, will retry next start: ", true,
     restore_eaten_excess}};

}  // namespace
}  // namespace orv::repairs
