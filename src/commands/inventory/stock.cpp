/*
 * Keeps each product's current_stock and the rows of stock_movements in step as documents are
 * checked, written, rewritten and removed. The checks only read and refuse. Applying a document
 * changes the stock and stores one movement per goods line, while reversing works from the stored
 * movements alone, so the sign a type gets when applied must match the one read back later. Lines
 * of item type "service" are passed over in both the check and the write.
 */
#include "commands/inventory/stock.h"

#include <fmt/format.h>

#include <cmath>

#include "commands/inventory/products.h"
#include "commands/settings/settings.h"
#include "core/rounding.h"
#include "core/trim.h"
#include "db/typed_read.h"

namespace orv::stock {

namespace {

// Only these documents move stock: confirmed, not a pre-invoice, of a type
// with a direction.
int moving_direction(std::string_view type, std::string_view invoice_kind, std::string_view status) {
  if (status != "confirmed" || invoice_kind == "proforma") return 0;
  return document_stock_direction(type);
}

// A NULL stock reads as 0, but a product that does not exist is a failure, so a missing row is
// never mistaken for an empty shelf.
double read_current_stock(db::Connection& db, std::int64_t product_id) {
  auto s = db.prepare("SELECT COALESCE(current_stock, 0) FROM products WHERE id = ?1");
  s.bind(1, product_id);
  if (!s.step()) fail(db::kNoRows);
  return db::typed::f64(s, 0);
}

// COALESCE is needed because NULL plus a number is NULL in SQL, which would lose the change. An
// unknown id matches no row and raises no error here.
void add_to_stock(db::Connection& db, std::int64_t product_id, double delta) {
  db.run("UPDATE products SET current_stock = COALESCE(current_stock, 0) + ?1 WHERE id = ?2", delta, product_id);
}

}  // namespace

// The direction and label lookups below compare exact spellings, so an alias such as "buy" has a
// direction only after it has passed through here.
std::string normalize_document_type(const std::optional<std::string>& type) {
  if (!type) return "sale";
  std::string_view t = text::trim(*type);
  if (t.empty() || t == "sale") return "sale";
  if (t == "buy" || t == "purchase") return "purchase";
  if (t == "return_sale" || t == "sale_return") return "return_sale";
  if (t == "return_purchase" || t == "purchase_return") return "return_purchase";
  return std::string(t);
}

int document_stock_direction(std::string_view type) {
  if (type == "sale" || type == "return_purchase") return -1;
  if (type == "purchase" || type == "return_sale") return 1;
  return 0;
}

// Reversal and credits take their sign from this list, and a type missing from it counts as
// outgoing. It must hold each type for which document_stock_direction gives +1; otherwise taking
// such a movement back would add stock instead of removing it.
bool is_incoming_movement(std::string_view t) {
  return t == "initial" || t == "purchase" || t == "manual_in" || t == "return_sale";
}

std::string movement_label(std::string_view type) {
  if (type == "sale") return std::string(texts::sale);
  if (type == "purchase") return std::string(texts::purchase);
  if (type == "return_sale") return std::string(texts::return_sale);
  if (type == "return_purchase") return std::string(texts::return_purchase);
  return {};
}

bool is_out_over_stock_allowed(db::Connection& db) {
  return settings::stored_true(db, settings::keys::kAllowOutOverStock);
}

std::string format_stock_quantity(double x) {
  if (std::isnan(x)) return "0";
  std::int64_t whole = round_to_i64(x);
  if (std::fabs(x - std::round(x)) < kEps) return std::to_string(whole);
  return fmt::format("{:.2f}", x);
}

// A failed query and an absent row both leave t empty, so the caller gets the same message with
// the product id in either case.
std::string product_item_type(db::Connection& db, std::int64_t product_id) {
  std::optional<std::string> t;
  try {
    auto s = db.prepare("SELECT COALESCE(NULLIF(TRIM(item_type), ''), 'good') FROM products WHERE id = ?1");
    s.bind(1, product_id);
    if (s.step()) t = db::typed::text(s, 0);
  } catch (const Failure&) {
    t.reset();
  }
  if (!t) fail(fmt::format(fmt::runtime(texts::product_missing), product_id));
  return std::move(*t);
}

// The result has one entry per line, repeated products included, because callers pair types[i]
// with items[i].
std::vector<std::string> load_stock_item_types(db::Connection& db, const std::vector<StockItem>& items) {
  std::vector<std::string> types;
  types.reserve(items.size());
  for (const auto& it : items) types.push_back(product_item_type(db, it.product_id));
  return types;
}

void check_document_stock(db::Connection& db, std::string_view type, std::string_view invoice_kind,
                          std::string_view status, const std::vector<StockItem>& items, bool allow_out_over_stock,
                          const Credits* credits) {
  int dir = moving_direction(type, invoice_kind, status);
  if (dir == 0 || allow_out_over_stock || dir > 0) return;
  // From here dir is -1. The types of all lines are read first, so an unreadable product is
  // reported before any shortage.
  auto types = load_stock_item_types(db, items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (types[i] == "service") continue;
    const auto& it = items[i];
    // Each line is compared with the stored stock on its own, as it stands
    // before the document is written.
    double available = read_current_stock(db, it.product_id);
    if (credits && !credits->empty()) {
      auto c = credits->find(it.product_id);
      if (c != credits->end()) available += c->second;
    }
    // With 5 available, a line of 7 gives -7 + 5 = -2 and is refused, while a line of 5 gives 0
    // and passes. The tolerance keeps a tiny floating-point remainder from refusing an exact
    // sell-out.
    if (it.quantity * dir + available < -kEps) {
      fail(fmt::format(fmt::runtime(texts::shortage), products::query_product_name(db, it.product_id),
                       format_stock_quantity(available)));
    }
  }
}

void check_document_stock_for_update(db::Connection& db, std::int64_t document_id, std::string_view type,
                                     std::string_view invoice_kind, std::string_view status,
                                     const std::vector<StockItem>& items, bool allow_out_over_stock) {
  // Several movements of one product add up under its id. With 2 in stock and an old sale of 3,
  // the credit is 3, so a new quantity of 5 passes; an old purchase of 4 gives a credit of -4.
  Credits credits;
  auto s = db.prepare("SELECT product_id, quantity, movement_type FROM stock_movements WHERE document_id = ?1");
  s.bind(1, document_id);
  while (s.step()) {
    double q = db::typed::f64(s, 1);
    // Exactly what taking the movement back would add to the stock.
    credits[db::typed::i64(s, 0)] += is_incoming_movement(db::typed::text(s, 2)) ? -q : q;
  }
  check_document_stock(db, type, invoice_kind, status, items, allow_out_over_stock, &credits);
}

void apply_document_stock_movements(db::Connection& db, std::int64_t document_id, std::string_view type,
                                    std::string_view invoice_kind, std::string_view status, std::string_view date,
                                    const std::optional<std::string>& reference, const std::vector<StockItem>& items) {
  int dir = moving_direction(type, invoice_kind, status);
  if (dir == 0) return;
  auto types = load_stock_item_types(db, items);
  // Without a reference the row stores an empty string, and the description names the document id
  // instead.
  const std::string ref = reference.value_or(std::string());
  const std::string description = movement_label(type) + std::string(texts::separator) +
                                  (ref.empty() ? std::string(texts::document_ref) + std::to_string(document_id) : ref);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (types[i] == "service") continue;
    const auto& it = items[i];
    // The stock moves before the balance is read, so balance_after includes this line. Two lines
    // of the same product therefore record successive balances.
    add_to_stock(db, it.product_id, it.quantity * dir);
    double balance = read_current_stock(db, it.product_id);
    // The row keeps the line's own quantity. For the usual quantity above zero
    // this is the size of the change; for a negative line it keeps the sign, so
    // that taking the row back by its type undoes exactly what was done here.
    db.run(
        "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, unit_price, "
        "balance_after, reference_number, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        it.product_id, document_id, date, type, it.quantity, it.unit_price, balance, ref, description);
  }
}

// Neither the document nor the item type is consulted, so a product turned into a service since
// then still gets its stock back. A second call finds no rows and changes nothing.
void reverse_document_stock_movements(db::Connection& db, std::int64_t document_id) {
  struct Row {
    std::int64_t product_id;
    double quantity;
    bool incoming;
  };
  std::vector<Row> rows;
  {
    auto s = db.prepare("SELECT id, product_id, quantity, movement_type FROM stock_movements WHERE document_id = ?1");
    s.bind(1, document_id);
    while (s.step()) {
      db::typed::i64(s, 0);
      rows.push_back({db::typed::i64(s, 1), db::typed::f64(s, 2), is_incoming_movement(db::typed::text(s, 3))});
    }
  }
  // A sale row of 3 adds 3 back. A sale row of -2 had added 2 when applied, and adding -2 here
  // removes it again.
  for (const auto& r : rows) add_to_stock(db, r.product_id, r.incoming ? -r.quantity : r.quantity);
  db.run("DELETE FROM stock_movements WHERE document_id = ?1", document_id);
}

}  // namespace orv::stock
