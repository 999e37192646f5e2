#include "commands/inventory/products.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "commands/inventory/cost_layers.h"
#include "commands/inventory/stock.h"
#include "core/rounding.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "db/typed_read.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::products {

namespace {

constexpr double kEps = stock::kEps;

// The checks every product record passes before anything is read or written.
std::optional<std::string> check_prices(const ProductInput& p) {
  if (p.sale_price < 0) return std::string(texts::sale_price_invalid);
  if (p.purchase_price < 0) return std::string(texts::purchase_price_invalid);
  return std::nullopt;
}

// Quantities the user leaves negative (or not a number) are stored as 0.
double at_least_zero(double x) { return x > 0 ? x : 0; }

// A code that reads as a whole number: optional sign, digits, nothing else,
// within the 64-bit range.
std::optional<std::int64_t> parse_code_number(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return std::nullopt;
  // from_chars takes a leading '-' itself but no '+'.
  std::string_view body = s[0] == '+' ? digits : s;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec != std::errc() || ptr != body.data() + body.size()) return std::nullopt;
  return v;
}

// A stock movement as the card lists it, read by column name; its quantity
// goes in or out by the movement's type.
class StockCardReader {
 public:
  explicit StockCardReader(const db::Stmt& s)
      : fields_(s, db::Reads::strict, {}, {"quantity"}), quantity_(db::column_named(s, "quantity")) {}
  KardexEntry read(const db::Stmt& s) const {
    KardexEntry e = fields_.read(s);
    const double q = db::typed::f64(s, quantity_);
    (stock::is_incoming_movement(e.document_type) ? e.quantity_in : e.quantity_out) = q;
    return e;
  }

 private:
  db::RecordReader<KardexEntry> fields_;
  int quantity_;
};

// The row the card shows for a stock figure that no movement explains.
KardexEntry summary_row(std::string_view description, double quantity) {
  KardexEntry e;
  e.document_type = "initial";
  e.description = description;
  e.quantity_in = quantity > 0 ? quantity : 0;
  e.quantity_out = quantity < 0 ? -quantity : 0;
  e.balance = quantity;
  return e;
}

}  // namespace

std::string normalize_item_type(const std::string& item_type) { return item_type == "service" ? "service" : "good"; }

std::string query_product_name(db::Connection& db, std::int64_t product_id) {
  auto s = db.prepare("SELECT name FROM products WHERE id = ?1");
  s.bind(1, product_id);
  if (!s.step()) fail(db::kNoRows);
  return db::typed::text(s, 0);
}

std::vector<std::string> format_product_invoice_labels(
    const std::vector<std::pair<std::string, std::string>>& name_and_invoice) {
  std::vector<std::string> out;
  out.reserve(name_and_invoice.size());
  for (const auto& [name, invoice] : name_and_invoice)
    out.push_back(fmt::format(fmt::runtime(texts::invoice_label), name, invoice));
  return out;
}

std::int64_t changed_price(std::int64_t current, const PriceChange& c) {
  double p = static_cast<double>(current);
  double delta = c.mode == "percent" ? c.value * p / 100.0 : c.value;
  double n = p + c.sign * delta;
  if (!(n > 0)) n = 0;  // a decrease never gives a negative price
  if (c.step) {
    double step = static_cast<double>(*c.step);
    n = std::round(n / step) * step;
  }
  return round_to_i64(n);
}

Result<std::int64_t> add_product(db::Connection& db, ProductInput p) {
  if (auto bad = check_prices(p)) return err(*bad);
  const std::string item_type = normalize_item_type(p.item_type);
  const double q = at_least_zero(p.initial_stock);
  const double reorder = at_least_zero(p.reorder_point);
  const auto user = session::current_session_user();

  // The row, its opening movement and its opening layer stand or fall together.
  db::Tx tx(db);
  std::int64_t id = db.insert(
      "INSERT INTO products (code, name, item_type, category, unit, sale_price, purchase_price, initial_stock, "
      "current_stock, reorder_point, created_by, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      p.code, p.name, item_type, p.category, p.unit, p.sale_price, p.purchase_price, q, q, reorder, user, p.note);
  if (q > 0) {
    db.run(
        "INSERT INTO stock_movements (product_id, movement_date, movement_type, quantity, unit_price, "
        "balance_after, description) VALUES (?1, date('now'), 'initial', ?2, ?3, ?2, ?4)",
        id, q, p.purchase_price, texts::opening_movement_new);
    cost_layers::insert_initial_cost_layer(db, id, p.purchase_price, q);
  }
  tx.commit();
  return id;
}

Result<void> update_product(db::Connection& db, std::int64_t id, ProductInput p) {
  if (auto bad = check_prices(p)) return err(*bad);
  if (p.initial_stock < 0) return err(texts::initial_stock_invalid);
  const std::string item_type = normalize_item_type(p.item_type);
  const double q_new = at_least_zero(p.initial_stock);
  const double reorder = at_least_zero(p.reorder_point);

  // The stock side and the row's own fields are one change: were the row
  // refused (a code another product has), a shifted stock with the old
  // initial_stock would be shifted again by the next save.
  db::Tx tx(db);
  double q_old = 0, current = 0;
  {
    auto s = db.prepare("SELECT COALESCE(initial_stock, 0), COALESCE(current_stock, 0) FROM products WHERE id = ?1");
    s.bind(1, id);
    if (!s.step()) return err(db::kNoRows);
    q_old = db::typed::f64(s, 0);
    current = db::typed::f64(s, 1);
  }
  const double d = q_new - q_old;
  if (std::fabs(d) > kEps) {
    const double current_new = current + d;
    if (current_new < -kEps) return err(texts::stock_would_go_negative);

    std::optional<std::int64_t> layer_id;
    double layer_initial = 0, layer_remaining = 0;
    {
      auto s = db.prepare(
          "SELECT id, quantity_initial, quantity_remaining FROM product_cost_layers "
          "WHERE product_id = ?1 AND source_type = 'initial' ORDER BY id LIMIT 1");
      s.bind(1, id);
      if (s.step()) {
        layer_id = db::typed::i64(s, 0);
        layer_initial = db::typed::f64(s, 1);
        layer_remaining = db::typed::f64(s, 2);
      }
    }
    if (layer_id) {
      if (d < 0) {
        // What has already left through sales cannot be taken out of the opening stock.
        if (layer_remaining + d < -kEps) return err(texts::opening_stock_already_used);
        layer_initial = at_least_zero(layer_initial + d);
      } else {
        layer_initial += d;
      }
      layer_remaining += d;
      db.run("UPDATE product_cost_layers SET quantity_initial = ?1, quantity_remaining = ?2 WHERE id = ?3",
             layer_initial, layer_remaining, *layer_id);
    } else if (d < 0) {
      return err(texts::opening_stock_already_used);
    } else {
      // The layer takes the sale price stored before this update.
      cost_layers::insert_initial_cost_layer(db, id, p.purchase_price, d);
    }

    db.run("UPDATE products SET current_stock = ?1 WHERE id = ?2", current_new, id);
    if (db.exists("SELECT 1 FROM stock_movements WHERE product_id = ?1 AND movement_type = 'initial'", id)) {
      db.run(
          "UPDATE stock_movements SET quantity = ?1, balance_after = ?1 WHERE product_id = ?2 AND "
          "movement_type = 'initial'",
          q_new, id);
    } else if (q_new > 0) {
      db.run(
          "INSERT INTO stock_movements (product_id, movement_date, movement_type, quantity, unit_price, "
          "balance_after, description) VALUES (?1, date('now'), 'initial', ?2, ?3, ?2, ?4)",
          id, q_new, p.purchase_price, texts::opening_movement_corrected);
    }
    db.run(
        "UPDATE stock_movements SET balance_after = balance_after + ?1 WHERE product_id = ?2 AND "
        "movement_type != 'initial'",
        d, id);
  }
  db.run(
      "UPDATE products SET code = ?1, name = ?2, item_type = ?3, category = ?4, unit = ?5, sale_price = ?6, "
      "purchase_price = ?7, reorder_point = ?8, initial_stock = ?9, note = ?10 WHERE id = ?11",
      p.code, p.name, item_type, p.category, p.unit, p.sale_price, p.purchase_price, reorder, q_new, p.note, id);
  tx.commit();
  return {};
}

// The profit of the lines of confirmed sale invoices, summed per product.
// A line's revenue shares the document's discounts and additions in
// proportion to its total; its cost is its own unit cost, or the product's
// purchase price when it has none. The lines are read document by document
// (CROSS JOIN keeps that order): the documents through an index of only the
// counted ones and the columns used, the lines through one that holds every
// column used, so nothing is looked up one line at a time. They are summed
// here rather than by a GROUP BY, which sorts every line of the history by
// product first and so grew faster than the history itself.
constexpr std::string_view kProfitLinesSql = R"(
SELECT di.product_id,
       (CASE WHEN d.subtotal > 0
             THEN CAST(di.line_total AS REAL) * COALESCE(d.payable_amount, d.subtotal) / d.subtotal
             ELSE CAST(di.line_total AS REAL) END)
       - di.quantity * (CASE WHEN COALESCE(di.unit_cost, 0) = 0 THEN COALESCE(pp.purchase_price, 0)
                             ELSE di.unit_cost END)
FROM documents d
CROSS JOIN document_items di ON di.document_id = d.id
LEFT JOIN products pp ON pp.id = di.product_id
WHERE COALESCE(NULLIF(TRIM(d.document_type), ''), 'sale') = 'sale'
  AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed'
  AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma')";

// The products with their movement totals, in the list's order; the profit
// is written from the sums above, and has no column. The columns are named as
// the record's keys and read strictly.
constexpr std::string_view kProductRowsSql = R"(
SELECT p.id, p.code, p.name, p.item_type, p.category, p.unit, p.sale_price,
       COALESCE(p.purchase_price, 0) AS purchase_price, COALESCE(p.initial_stock, 0) AS initial_stock,
       p.current_stock, COALESCE(p.reorder_point, 0) AS reorder_point,
       COALESCE(m.total_in, 0) AS total_in, COALESCE(m.total_out, 0) AS total_out,
       p.created_at, p.created_by, p.note
FROM products p
LEFT JOIN (
  SELECT product_id,
         SUM(CASE WHEN movement_type IN ('purchase', 'return_sale', 'initial', 'manual_in') THEN quantity ELSE 0 END)
           AS total_in,
         SUM(CASE WHEN movement_type IN ('sale', 'return_purchase', 'manual_out') THEN quantity ELSE 0 END)
           AS total_out
  FROM stock_movements GROUP BY product_id
) m ON m.product_id = p.id
ORDER BY CASE WHEN TRIM(p.code) GLOB '[0-9]*' THEN CAST(TRIM(p.code) AS INTEGER) ELSE -1 END DESC,
         p.code DESC)";

namespace {

// A sum of REAL values as CAST(... AS INTEGER) turns it: truncated toward
// zero, held at the ends of the 64-bit range.
std::int64_t sql_integer(double v) {
  constexpr double lo = -9223372036854775808.0, hi = 9223372036854775807.0;
  if (std::isnan(v)) return 0;
  if (v <= lo) return std::numeric_limits<std::int64_t>::min();
  if (v >= hi) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(v);
}

// Each product's profit, summed over its counted sale lines, written into its
// row as the list is written (column 0 is the row's id, read strictly for its
// own field first).
struct ProductProfit {
  std::shared_ptr<const std::unordered_map<std::int64_t, double>> profit;
  static constexpr bool writes(std::size_t field) { return field == db::field_index<Product>("total_profit"); }
  void operator()(auto, db::RowText& row, const db::Stmt& s) const {
    std::int64_t v = 0;
    if (!profit->empty())
      if (auto it = profit->find(s.i64(0)); it != profit->end()) v = sql_integer(it->second);
    char* to = row.room(24);
    row.advance(std::to_chars(to, to + 24, v).ptr);
  }
};

}  // namespace

// Written row by row straight from the statement into the reply.
Result<rec::TextRows<Product>> get_products(db::Connection& db) {
  auto profit = std::make_shared<std::unordered_map<std::int64_t, double>>();
  {
    auto s = db.prepare(kProfitLinesSql);
    while (s.step()) {
      // A line of no product belongs to no row; a line whose figure is NULL
      // adds nothing, as SUM skips it.
      if (s.is_null(0) || s.is_null(1)) continue;
      (*profit)[s.i64(0)] += s.f64(1);
    }
  }
  const auto count = static_cast<std::size_t>(db.one_i64("SELECT COUNT(*) FROM products").value_or(0));
  return db::record_text_rows<Product>(db.prepare(kProductRowsSql), count, ProductProfit{std::move(profit)});
}

Result<void> delete_product(db::Connection& db, std::int64_t id) {
  // Any line counts, whatever its document: drafts, pre-invoices, cancelled ones.
  if (db.one_i64("SELECT COUNT(*) FROM document_items WHERE product_id = ?1", id).value_or(0) > 0)
    return err(texts::used_on_invoice);
  db::Tx tx(db);
  db.run("DELETE FROM stock_movements WHERE product_id = ?1", id);
  db.run("DELETE FROM products WHERE id = ?1", id);  // its cost layers go with it
  tx.commit();
  return {};
}

Result<std::string> generate_product_code(db::Connection& db, std::optional<std::string> start_code) {
  if (db.one_i64("SELECT COUNT(*) FROM products").value_or(0) == 0) {
    if (!start_code) return std::string("1");
    std::string_view t = text::trim(*start_code);
    return t.empty() ? std::string("1") : std::string(t);
  }
  std::int64_t largest = 0;  // negative codes never win
  auto s = db.prepare("SELECT code FROM products");
  while (s.step()) {
    if (s.type(0) != SQLITE_TEXT) continue;
    if (auto v = parse_code_number(text::trim(s.text(0)))) largest = std::max(largest, *v);
  }
  // One more than the largest; past the 64-bit range it is still written in
  // full, since a code is text.
  return std::to_string(static_cast<std::uint64_t>(largest) + 1);
}

Result<bool> product_has_invoice_usage(db::Connection& db, std::int64_t id) {
  return db.exists(
      "SELECT 1 FROM document_items di JOIN documents d ON d.id = di.document_id WHERE di.product_id = ?1 "
      "AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed' "
      "AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' LIMIT 1",
      id);
}

Result<std::vector<KardexEntry>> get_product_kardex(db::Connection& db, std::int64_t product_id) {
  double opening = 0;
  {
    auto s = db.prepare("SELECT COALESCE(initial_stock, 0) FROM products WHERE id = ?1");
    s.bind(1, product_id);
    if (!s.step()) return err(texts::product_not_found);
    opening = db::typed::f64(s, 0);
  }
  std::vector<KardexEntry> card;
  // Sized once from the index: a card of many movements is not grown and moved
  // again and again.
  card.reserve(static_cast<std::size_t>(
      db.one_i64("SELECT COUNT(*) FROM stock_movements WHERE product_id = ?1", product_id).value_or(0) + 1));
  if (std::fabs(opening) > kEps) card.push_back(summary_row(texts::card_opening, opening));

  // The balance runs from the opening stock over the listed movements; the
  // stored balance_after of each movement is not used.
  auto s = db.prepare(
      "SELECT sm.movement_date AS date, sm.movement_type AS document_type, sm.description, sm.quantity, "
      "sm.reference_number, c.name AS contact_name "
      "FROM stock_movements sm LEFT JOIN documents d ON d.id = sm.document_id "
      "LEFT JOIN contacts c ON c.id = d.contact_id "
      "WHERE sm.product_id = ?1 AND sm.movement_type != 'initial' ORDER BY sm.movement_date ASC, sm.id ASC");
  s.bind(1, product_id);
  static const StockCardReader rows(s);  // a fixed query: its names are matched once
  double balance = opening;
  while (s.step()) {
    KardexEntry e = rows.read(s);
    balance = balance + e.quantity_in - e.quantity_out;
    e.balance = balance;
    card.push_back(std::move(e));
  }
  if (card.empty()) {
    auto c = db.prepare("SELECT COALESCE(current_stock, 0) FROM products WHERE id = ?1");
    c.bind(1, product_id);
    if (!c.step()) fail(db::kNoRows);
    double current = db::typed::f64(c, 0);
    if (std::fabs(current) > kEps) card.push_back(summary_row(texts::card_current, current));
  }
  return card;
}

Result<std::int64_t> bulk_update_product_prices(db::Connection& db, BulkPriceUpdateInput in) {
  if (in.ids.empty()) return err(texts::nothing_selected);
  if (in.value < 0) return err(texts::value_invalid);
  if (in.mode != "fixed" && in.mode != "percent") return err(texts::mode_invalid);
  if (in.direction != "increase" && in.direction != "decrease") return err(texts::direction_invalid);
  if (in.field != "sale" && in.field != "purchase" && in.field != "both") return err(texts::field_invalid);
  const bool change_sale = in.field == "sale" || in.field == "both";
  const bool change_purchase = in.field == "purchase" || in.field == "both";
  PriceChange change{in.mode, in.value, in.direction == "increase" ? 1.0 : -1.0, std::nullopt};
  if (in.round_to && *in.round_to > 0) change.step = in.round_to;

  db::Tx tx(db);
  std::int64_t changed = 0;
  for (std::int64_t id : in.ids) {
    std::optional<std::int64_t> sale;
    std::int64_t purchase = 0;
    {
      auto s = db.prepare("SELECT sale_price, COALESCE(purchase_price, 0) FROM products WHERE id = ?1");
      s.bind(1, id);
      if (!s.step()) continue;  // an unknown id is skipped, not counted
      sale = db::typed::opt_i64(s, 0);
      purchase = db::typed::i64(s, 1);
    }
    // An id given twice is changed twice, each time from the price left before.
    // A product that has no sale price yet is changed from 0, and keeps none
    // when only the purchase price changes.
    const std::optional<std::int64_t> new_sale = change_sale ? changed_price(sale.value_or(0), change) : sale;
    const std::int64_t new_purchase = change_purchase ? changed_price(purchase, change) : purchase;
    db.run("UPDATE products SET sale_price = ?1, purchase_price = ?2 WHERE id = ?3", new_sale, new_purchase, id);
    if (change_sale)
      db.run("UPDATE product_cost_layers SET suggested_sale_price = ?1 WHERE product_id = ?2", new_sale, id);
    ++changed;
  }
  tx.commit();
  return changed;
}

namespace {

// Remotely only a JSON text counts as a start code; any other value is none.
Result<std::tuple<std::optional<std::string>>> read_remote_start_code(const json& payload) {
  std::optional<std::string> start;
  if (payload.is_object()) {
    auto it = payload.find("start_code");
    if (it != payload.end() && it->is_string()) start = it->get<std::string>();
  }
  return std::tuple<std::optional<std::string>>(std::move(start));
}

const Registration products_commands{
    command("add_product", Runs::task, add_product, arg<ProductInput>("product")),
    command("update_product", Runs::task, update_product, arg<std::int64_t>("id"), arg<ProductInput>("product")),
    command("get_products", Runs::task, get_products),
    command("delete_product", Runs::task, delete_product, arg<std::int64_t>("id")),
    command("generate_product_code", Runs::task, generate_product_code, arg<std::optional<std::string>>("startCode"))
        .remote_decoder(read_remote_start_code),
    command("product_has_invoice_usage", Runs::task, product_has_invoice_usage, arg<std::int64_t>("id")),
    command("get_product_kardex", Runs::task, get_product_kardex, arg<std::int64_t>("productId")),
    command("bulk_update_product_prices", Runs::task, bulk_update_product_prices, arg<BulkPriceUpdateInput>("input")),
};

}  // namespace

}  // namespace orv::products
