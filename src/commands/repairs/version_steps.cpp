// The two versioned conversions of older files' data: products recorded as
// services that stock-moving documents carry become goods again with their
// stock and movements (version 1), and the amounts of documents sold on
// installments and of their sales are recomputed (version 2). Each runs at
// its place in the opening, without a transaction of its own; every statement
// can be repeated, so an opening that fails half-way is finished by the next.
#include <cmath>
#include <string>
#include <vector>

#include "commands/inventory/stock.h"
#include "db/steps.h"
#include "db/typed_read.h"

namespace orv::versions {
namespace {

namespace t = db::typed;

// A document's kind: its document_type, else its older type, else a sale.
#define ORV_KIND "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')"
// Whether document d moves stock: confirmed (blank reads as confirmed), not a
// pre-invoice (blank reads as an invoice), and of a stock-moving kind.
#define ORV_COUNTS_FOR_STOCK                                                          \
  "COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed' AND "              \
  "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' AND " ORV_KIND \
  " IN ('sale', 'purchase', 'return_sale', 'return_purchase')"
// +1 for the kinds that bring goods in, -1 for those that take them out.
#define ORV_DIRECTION "(CASE WHEN " ORV_KIND " IN ('purchase', 'return_sale') THEN 1 ELSE -1 END)"

int direction(const std::string& kind) { return kind == "purchase" || kind == "return_sale" ? 1 : -1; }

std::string_view label(const std::string& kind) {
  if (kind == "purchase") return stock::texts::purchase;
  if (kind == "return_sale") return stock::texts::return_sale;
  if (kind == "return_purchase") return stock::texts::return_purchase;
  return stock::texts::sale;
}

double product_stock(db::Connection& c, std::int64_t product_id) {
  try {
    return c
        .one_f64("SELECT COALESCE(SUM(di.quantity * " ORV_DIRECTION
                 "), 0) FROM document_items di "
                 "JOIN documents d ON d.id = di.document_id WHERE di.product_id = ?1 AND " ORV_COUNTS_FOR_STOCK,
                 product_id)
        .value_or(0);
  } catch (const Failure&) {
    return 0;  // the figure is rebuilt from nothing rather than stopping the opening
  }
}

bool has_movement(db::Connection& c, std::int64_t document_id, std::int64_t product_id) {
  try {
    return c.one_i64("SELECT COUNT(*) FROM stock_movements WHERE document_id = ?1 AND product_id = ?2", document_id,
                     product_id)
               .value_or(0) != 0;
  } catch (const Failure&) {
    return false;
  }
}

// The stock movements a service product never got while it was one, written
// with the running balance of its stock-moving documents in document order.
void write_missing_movements(db::Connection& c, std::int64_t product_id) {
  struct Line {
    std::int64_t document_id;
    double quantity;
    std::int64_t unit_price;
    std::string date, kind, invoice_number;
  };
  std::vector<Line> lines;
  {
    auto s = c.prepare("SELECT d.id, di.quantity, di.unit_price, d.date, " ORV_KIND
                       ", COALESCE(d.invoice_number, '') FROM document_items di "
                       "JOIN documents d ON d.id = di.document_id WHERE di.product_id = ?1 AND " ORV_COUNTS_FOR_STOCK
                       " ORDER BY d.id ASC");
    s.bind(1, product_id);
    while (s.step()) {
      try {
        lines.push_back(Line{t::i64(s, 0), t::f64(s, 1), t::i64(s, 2), t::text(s, 3), t::text(s, 4), t::text(s, 5)});
      } catch (const Failure&) {
        // A line without its quantity, price or date gives no movement.
      }
    }
  }
  double balance = 0;
  for (const auto& l : lines) {
    balance += l.quantity * direction(l.kind);
    if (has_movement(c, l.document_id, product_id)) continue;
    std::string reference = l.invoice_number.empty()
                                ? std::string(stock::texts::document_ref) + std::to_string(l.document_id)
                                : l.invoice_number;
    c.run(
        "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, unit_price, "
        "balance_after, reference_number, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        product_id, l.document_id, l.date, l.kind, std::fabs(l.quantity), l.unit_price, balance, l.invoice_number,
        std::string(label(l.kind)) + std::string(stock::texts::separator) + reference);
  }
}

bool version_at_most(db::Connection& c, std::int64_t v) {
  auto read = db::read_user_version(c);
  return !read.ok() || *read <= v;
}

Result<void> convert_service_products(db::Connection& c) {
  if (!version_at_most(c, 0)) return ok();
  try {
    std::vector<std::int64_t> products;
    {
      auto s = c.prepare(
          "SELECT DISTINCT p.id, p.code, p.name, p.current_stock FROM products p "
          "JOIN document_items di ON di.product_id = p.id JOIN documents d ON d.id = di.document_id "
          "WHERE p.item_type = 'service' AND " ORV_COUNTS_FOR_STOCK " ORDER BY p.id");
      while (s.step()) {
        try {
          products.push_back(t::i64(s, 0));
        } catch (const Failure&) {
        }
      }
    }
    for (auto id : products) {
      c.run("UPDATE products SET item_type = 'good' WHERE id = ?1", id);
      // Only the documents count here: the opening stock takes no part.
      c.run("UPDATE products SET current_stock = ?1 WHERE id = ?2", product_stock(c, id), id);
      write_missing_movements(c, id);
    }
    c.exec("PRAGMA user_version = 1");
    return ok();
  } catch (const Failure& e) {
    return err(e.what());
  }
}

// S: the completed payments of the sale's document; I and N: those of them
// with and without an installment.
#define ORV_PAID_ON(doc, cond)                                                                     \
  "(SELECT COALESCE(SUM(p.payment_amount), 0) FROM document_payments p WHERE p.document_id = " doc \
  " AND p.status = 'completed'" cond ")"

constexpr std::string_view kRecomputeInstallmentSales[] = {
    // A document that asked only for the total with profit also asks for the down payment.
    "UPDATE documents SET payable_amount = (SELECT s.down_payment + s.total_with_profit FROM installment_sales s "
    "WHERE s.document_id = documents.id) WHERE EXISTS (SELECT 1 FROM installment_sales s WHERE "
    "s.document_id = documents.id AND s.down_payment > 0 AND documents.payable_amount = s.total_with_profit)",
    "UPDATE documents SET paid_amount = MIN(payable_amount, " ORV_PAID_ON("documents.id", "") ") "
    "WHERE EXISTS (SELECT 1 FROM installment_sales s WHERE s.document_id = documents.id)",
    "UPDATE documents SET remaining_amount = MAX(payable_amount - paid_amount, 0), payment_status = CASE "
    "WHEN payable_amount <= 0 THEN 'paid' WHEN paid_amount <= 0 THEN 'unpaid' "
    "WHEN paid_amount >= payable_amount THEN 'paid' ELSE 'partial' END "
    "WHERE EXISTS (SELECT 1 FROM installment_sales s WHERE s.document_id = documents.id)",
    "UPDATE installment_sales SET paid_amount = MIN(total_with_profit, "
    ORV_PAID_ON("installment_sales.document_id", " AND p.installment_id IS NOT NULL") " + MAX("
    ORV_PAID_ON("installment_sales.document_id", " AND p.installment_id IS NULL") " - down_payment, 0)), "
    "updated_at = CURRENT_TIMESTAMP",
    "UPDATE installment_sales SET remaining_amount = MAX(total_with_profit - paid_amount, 0), status = CASE "
    "WHEN total_with_profit - paid_amount <= 0 THEN 'completed' WHEN status = 'completed' THEN 'active' "
    "ELSE status END",
};

Result<void> recompute_installment_totals(db::Connection& c) {
  if (!version_at_most(c, 1)) return ok();
  try {
    for (std::string_view sql : kRecomputeInstallmentSales) c.exec(sql);
    c.exec("PRAGMA user_version = 2");
    return ok();
  } catch (const Failure& e) {
    return err(e.what());
  }
}

const db::RegisterUpgrade reg_v1{db::UpgradeSlot::version_1, convert_service_products};
const db::RegisterUpgrade reg_v2{db::UpgradeSlot::version_2, recompute_installment_totals};

}  // namespace
}  // namespace orv::versions
