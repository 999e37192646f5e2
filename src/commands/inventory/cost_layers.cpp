/*
 * Keeps a first-in, first-out cost for goods: each arrival becomes a row in product_cost_layers
 * with a unit cost and a remaining quantity, and outgoing document lines draw those rows down.
 * apply_document_cost_layers is the way in for a saved document; it sends outgoing lines to
 * consume_line and incoming ones to sync_document_cost_layers. Each take is logged in
 * document_item_cost_allocations, which restore_document_cost_layers reads to give the quantities
 * back, so a document is restored before it is applied again or its lines are removed. The rest
 * builds the layers once from old stock movements, previews a sale price from the layers and
 * answers the page's commands.
 */
#include "commands/inventory/cost_layers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>

#include "commands/inventory/products.h"
#include "commands/inventory/stock.h"
#include "commands/settings/settings.h"
#include "core/rounding.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "db/steps.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::cost_layers {

namespace {

// The same tolerance as stock uses, so that a remainder left by floating-point subtraction counts
// as nothing both here and there.
constexpr double kEps = stock::kEps;

// A working copy of one row. walk_layers lowers remaining in the copy only; writing to the
// database is left to the take callback.
struct OpenLayer {
  std::int64_t id;
  std::int64_t unit_cost;
  double remaining;
  std::int64_t suggested = 0;  // read only by the preview
};

// The product's layers that still hold something, oldest first.
std::vector<OpenLayer> read_open_layers(db::Connection& db, std::int64_t product_id) {
  auto s = db.prepare(
      "SELECT id, unit_cost, quantity_remaining, COALESCE(suggested_sale_price, 0) FROM product_cost_layers "
      "WHERE product_id = ?1 AND quantity_remaining > 0 ORDER BY id");
  s.bind(1, product_id);
  std::vector<OpenLayer> out;
  while (s.step())
    out.push_back({db::typed::i64(s, 0), db::typed::i64(s, 1), db::typed::f64(s, 2), db::typed::i64(s, 3)});
  return out;
}

// A null price comes back as 0 through the COALESCE in the callers' SQL, while a product that does
// not exist fails, so the two cases stay apart.
std::int64_t read_price(db::Connection& db, std::string_view sql, std::int64_t product_id) {
  auto s = db.prepare(sql);
  s.bind(1, product_id);
  if (!s.step()) fail(db::kNoRows);
  return db::typed::i64(s, 0);
}

void set_line_cost(db::Connection& db, std::int64_t document_item_id, std::int64_t unit_cost) {
  db.run("UPDATE document_items SET unit_cost = ?1 WHERE id = ?2", unit_cost, document_item_id);
}

// The preferred layer first (once, when it still holds more than the
// tolerance), then the others oldest first, passing over the preferred id.
// `take(layer, amount)` is called for each take; returns what is left.
template <class Take>
double walk_layers(std::vector<OpenLayer>& layers, double wanted, std::optional<std::int64_t> preferred, Take&& take) {
  // With 10 wanted, layers 1, 2 and 3 holding 4, 5 and 8, and layer 3 preferred, the takes are 8
  // from layer 3 and 2 from layer 1; layer 2 is not touched and 0 is returned.
  double remaining = wanted;
  auto take_from = [&](OpenLayer& l) {
    double t = std::min(remaining, l.remaining);
    take(l, t);
    l.remaining -= t;
    remaining -= t;
  };
  if (preferred && remaining > kEps) {
    // A preferred id that is not among these layers, or is as good as empty, is no error: the walk
    // simply goes on with the oldest.
    auto it = std::find_if(layers.begin(), layers.end(),
                           [&](const OpenLayer& l) { return l.id == *preferred && l.remaining > kEps; });
    if (it != layers.end()) take_from(*it);
  }
  for (auto& l : layers) {
    if (remaining <= kEps) break;
    if (preferred && l.id == *preferred) continue;
    if (l.remaining > kEps) take_from(l);
  }
  return remaining;
}

// Reads by position, so both selects in walk_open_layers must keep this order of columns: id, unit
// cost, remaining quantity, suggested price.
OpenLayer open_layer_row(const db::Stmt& s) {
  return {db::typed::i64(s, 0), db::typed::i64(s, 1), db::typed::f64(s, 2), db::typed::i64(s, 3)};
}

// The same walk over the layers in the file: they are read oldest first in
// batches that grow, and reading stops once the quantity is covered, so a
// small sale reads a few layers however many the product holds.
template <class Take>
double walk_open_layers(db::Connection& db, std::int64_t product_id, double wanted,
                        std::optional<std::int64_t> preferred, Take&& take) {
  double remaining = wanted;
  auto take_from = [&](OpenLayer& l) {
    double t = std::min(remaining, l.remaining);
    take(l, t);
    remaining -= t;
  };
  // The preferred layer is fetched by its own id because it may lie far beyond the first batch.
  // The product id in the condition keeps a layer of some other product from being used.
  if (preferred && remaining > kEps) {
    std::optional<OpenLayer> first;
    {
      auto s = db.prepare(
          "SELECT id, unit_cost, quantity_remaining, COALESCE(suggested_sale_price, 0) FROM product_cost_layers "
          "WHERE id = ?1 AND product_id = ?2 AND quantity_remaining > 0");
      s.bind(1, *preferred);
      s.bind(2, product_id);
      if (s.step()) first = open_layer_row(s);
    }
    if (first && first->remaining > kEps) take_from(*first);
  }
  // Paging goes by the last id seen and not by an offset: the callback empties layers, which then
  // drop out of the query, and an offset would jump over layers not yet visited. The lowest
  // possible integer lets the first batch start at any id.
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  std::int64_t batch = 8;
  while (remaining > kEps) {
    std::vector<OpenLayer> layers;
    {
      // Layers taken from change while they are read; each batch is read
      // whole before any of its layers is touched.
      auto s = db.prepare(
          "SELECT id, unit_cost, quantity_remaining, COALESCE(suggested_sale_price, 0) FROM product_cost_layers "
          "WHERE product_id = ?1 AND quantity_remaining > 0 AND id > ?2 ORDER BY id LIMIT ?3");
      s.bind(1, product_id);
      s.bind(2, after);
      s.bind(3, batch);
      while (s.step()) layers.push_back(open_layer_row(s));
    }
    if (layers.empty()) break;
    // The preferred layer can turn up again here and is passed over. Its turn has already either
    // met the whole need or emptied it.
    for (auto& l : layers) {
      if (remaining <= kEps) break;
      if (preferred && l.id == *preferred) continue;
      if (l.remaining > kEps) take_from(l);
    }
    after = layers.back().id;
    // Batches grow 8, 32, 128, 512, 2048 and then stay at 4096, which bounds the memory held at
    // once.
    batch = std::min<std::int64_t>(batch * 4, 4096);
  }
  return remaining;
}

// One outgoing line takes its quantity from the layers and gets its average cost.
void consume_line(db::Connection& db, const CostLayerLine& line, bool allow_out_over_stock) {
  // Services have no layers, so the line is left as it is, its stored unit cost included.
  if (product_is_service(db, line.product_id)) return;
  std::int64_t unit_cost = 0;
  if (line.quantity > 0) {
    double cost = 0, taken = 0;
    double left =
        walk_open_layers(db, line.product_id, line.quantity, line.preferred_layer_id, [&](OpenLayer& l, double t) {
          // The two writes belong together: the layer goes down by exactly what the allocation
          // records, and restore_document_cost_layers later adds that figure back. The allocation
          // keeps its own copy of the unit cost, so a later change to the layer does not alter it.
          db.run("UPDATE product_cost_layers SET quantity_remaining = quantity_remaining - ?1 WHERE id = ?2", t, l.id);
          db.run(
              "INSERT INTO document_item_cost_allocations (document_item_id, layer_id, quantity, unit_cost) "
              "VALUES (?1, ?2, ?3, ?4)",
              line.document_item_id, l.id, t, l.unit_cost);
          cost += static_cast<double>(l.unit_cost) * t;
          taken += t;
        });
    // By now the layers have already been drawn down and allocations written, so a shortage
    // failure relies on the caller's transaction to undo them.
    if (left > kEps) {
      if (!allow_out_over_stock) fail(cost_layer_shortage_message(line.product_id));
      // Sold beyond the layers: that part is costed at the purchase price, no layer goes negative.
      cost += static_cast<double>(read_product_purchase_price(db, line.product_id)) * left;
      taken += left;
    }
    // Weighted average over everything taken. Say 6 are sold from layers of 3 at 100 and 2 at 150,
    // with a purchase price of 200: the cost is 300 + 300 + 200 = 800, and 800 / 6 is stored as
    // 133. A quantity within the tolerance would make the division meaningless, so the purchase
    // price stands in.
    unit_cost = taken > kEps ? round_to_i64(cost / taken) : read_product_purchase_price(db, line.product_id);
  }
  set_line_cost(db, line.document_item_id, unit_cost);
}

// What a returned unit cost: the cost of the product's latest costed sale line.
std::int64_t return_cost(db::Connection& db, std::int64_t product_id) {
  // Blank or null type, status and kind count as a confirmed sale invoice, so older rows without
  // these fields still match. Lines costed at 0 are passed over and the search goes on to the
  // latest one with a real cost.
  auto s = db.prepare(
      "SELECT COALESCE(di.unit_cost, 0) FROM document_items di JOIN documents d ON d.id = di.document_id "
      "WHERE di.product_id = ?1 AND COALESCE(NULLIF(TRIM(d.document_type), ''), 'sale') = 'sale' "
      "AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed' "
      "AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') <> 'proforma' "
      "AND COALESCE(di.unit_cost, 0) > 0 ORDER BY d.date DESC, di.id DESC LIMIT 1");
  s.bind(1, product_id);
  std::int64_t cost = 0;
  if (s.step()) cost = db::typed::i64(s, 0);
  // A product never sold at a cost falls back to its purchase price, which may itself be 0.
  return cost > 0 ? cost : read_product_purchase_price(db, product_id);
}

// The shortest decimal that reads back as the same number, without a
// fraction when it is whole.
std::string shortest_decimal(double x) {
  // Fixed notation of a very large or very small double runs to over 300 characters, hence the
  // size. to_chars writes no terminating zero, so the string is cut at the returned pointer. 2.0
  // gives "2" and 2.5 gives "2.5".
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

struct OwnLayer {
  std::int64_t id;
  double initial;
  double remaining;
  // Worked out from the two quantities and not from the allocations, so it also counts what the
  // one-time build consumed without recording any. Initial 10 with 7 remaining gives 3; a
  // remaining above the initial counts as 0.
  double consumed() const { return std::max(initial - remaining, 0.0); }
};

// Ends in a failure on every path. The lookups before it only enrich the message, so their own
// failures are swallowed and replaced by general wording; otherwise a failed lookup would hide the
// real reason for the refusal.
[[noreturn]] void refuse_consumed(db::Connection& db, std::int64_t product_id, const std::vector<OwnLayer>& layers,
                                  double consumed) {
  std::string name = std::string(texts::unknown_product);
  try {
    name = products::query_product_name(db, product_id);
  } catch (const Failure&) {
  }
  std::vector<std::string> invoices;
  try {
    for (const auto& l : layers) {
      auto s = db.prepare(
          "SELECT DISTINCT d.invoice_number FROM document_item_cost_allocations dica "
          "JOIN document_items di ON di.id = dica.document_item_id JOIN documents d ON d.id = di.document_id "
          "WHERE dica.layer_id = ?1");
      s.bind(1, l.id);
      while (s.step()) {
        auto n = db::typed::opt_text(s, 0);
        // DISTINCT works within one layer only; the search through the list removes an invoice
        // that took from several of them.
        if (n && std::find(invoices.begin(), invoices.end(), *n) == invoices.end()) invoices.push_back(*n);
      }
    }
  } catch (const Failure&) {
    invoices.clear();
  }
  // The list can be empty although goods were consumed, as takes replayed by the one-time build
  // have no allocation that leads to an invoice.
  std::string list = invoices.empty() ? std::string(texts::other_invoice)
                                      : fmt::format("{}", fmt::join(invoices, texts::list_separator));
  fail(fmt::format(fmt::runtime(texts::layer_consumed), name, shortest_decimal(consumed), list));
}

}  // namespace

std::string cost_layer_shortage_message(std::int64_t product_id) {
  return fmt::format(fmt::runtime(texts::shortage), product_id);
}

std::int64_t read_product_purchase_price(db::Connection& db, std::int64_t product_id) {
  return read_price(db, "SELECT COALESCE(purchase_price, 0) FROM products WHERE id = ?1", product_id);
}

std::int64_t read_product_sale_price(db::Connection& db, std::int64_t product_id) {
  return read_price(db, "SELECT COALESCE(sale_price, 0) FROM products WHERE id = ?1", product_id);
}

bool product_is_service(db::Connection& db, std::int64_t product_id) {
  return stock::product_item_type(db, product_id) == "service";
}

// The layer carries no source document, so the functions that select by source_document_id, such
// as sync and delete, do not reach it. A quantity that is zero, negative or not a number adds
// nothing.
void insert_initial_cost_layer(db::Connection& db, std::int64_t product_id, std::int64_t unit_cost, double quantity) {
  if (!(quantity > 0)) return;
  std::int64_t sale_price = read_product_sale_price(db, product_id);
  db.run(
      "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, source_type, "
      "source_document_id, suggested_sale_price) VALUES (?1, ?2, ?3, ?3, 'initial', NULL, ?4)",
      product_id, unit_cost, quantity, sale_price);
}

// Outgoing lines are taken afresh on each call, so applying a changed document without restoring
// it first would draw its quantity twice.
void apply_document_cost_layers(db::Connection& db, std::int64_t document_id, std::string_view type,
                                std::string_view invoice_kind, std::string_view status,
                                const std::vector<CostLayerLine>& lines) {
  // The words are compared exactly and an empty status does not count as confirmed, so the caller
  // passes values with its defaults already filled in.
  const bool moves = status == "confirmed" && invoice_kind != "proforma" &&
                     (type == "sale" || type == "purchase" || type == "return_sale" || type == "return_purchase");
  // When this is false, the sync below gets no lines. It then deletes the layers this document
  // brought in earlier, or fails if goods have been taken from one of them.
  const bool brings_in = moves && (type == "purchase" || type == "return_sale");
  // A document that no longer brings goods in must not leave its layers
  // behind: its stock movements are gone, and later sales would take cost
  // from goods that never arrived.
  if (!brings_in) sync_document_cost_layers(db, document_id, "", {});
  if (!moves) return;

  const bool allow = stock::is_out_over_stock_allowed(db);
  if (type == "sale" || type == "return_purchase") {
    for (const auto& line : lines) consume_line(db, line, allow);
    return;
  }
  std::vector<LayerSourceLine> sources;
  // A purchase line's layer costs its unit price and may carry a suggested sale price. A
  // customer's return has no cost of its own, so it takes one from return_cost, and its missing
  // suggestion leaves the product's sale price alone.
  for (const auto& line : lines) {
    if (product_is_service(db, line.product_id)) continue;
    if (type == "purchase")
      sources.push_back(
          {line.suggested_sale_price, line.document_item_id, line.product_id, line.quantity, line.unit_price});
    else
      sources.push_back(
          {std::nullopt, line.document_item_id, line.product_id, line.quantity, return_cost(db, line.product_id)});
  }
  sync_document_cost_layers(db, document_id, type, sources);
}

// Brings the layers of one document into line with its present lines while keeping what others
// have taken from them. Products are handled one after another, and a refusal can come after
// earlier ones were changed, so the caller must hold a transaction and roll it back on failure.
void sync_document_cost_layers(db::Connection& db, std::int64_t document_id, std::string_view source_type,
                               const std::vector<LayerSourceLine>& lines) {
  // The document's layers, grouped by product in the order of their oldest
  // layer. A product normally has one; data built from older files can hold
  // two for one document, and they are then reshaped together.
  std::vector<std::pair<std::int64_t, std::vector<OwnLayer>>> groups;
  {
    auto s = db.prepare(
        "SELECT id, product_id, quantity_initial, quantity_remaining FROM product_cost_layers "
        "WHERE source_document_id = ?1 ORDER BY id");
    s.bind(1, document_id);
    while (s.step()) {
      OwnLayer l{db::typed::i64(s, 0), db::typed::f64(s, 2), db::typed::f64(s, 3)};
      std::int64_t product = db::typed::i64(s, 1);
      // A search through the vector keeps the groups in the order of their oldest layer, where a
      // map would sort them by product id.
      auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == product; });
      if (g == groups.end())
        groups.push_back({product, {l}});
      else
        g->second.push_back(l);
    }
  }
  std::map<std::int64_t, const LayerSourceLine*> by_product;  // a later line replaces an earlier one
  for (const auto& line : lines) by_product[line.product_id] = &line;

  // Products that already have a layer from this document are reshaped in the first loop; the
  // second loop inserts only for the others. This set divides the two.
  std::set<std::int64_t> noted;
  for (const auto& [product, layers] : groups) {
    noted.insert(product);
    double consumed = 0;
    for (const auto& l : layers) consumed += l.consumed();
    auto found = by_product.find(product);
    // The product is no longer on the document. Its layers may go only if nothing was taken from
    // them, since a sale already costed from them would otherwise lose its source.
    if (found == by_product.end()) {
      if (consumed > kEps) refuse_consumed(db, product, layers, consumed);
      for (const auto& l : layers) db.run("DELETE FROM product_cost_layers WHERE id = ?1", l.id);
      continue;
    }
    const LayerSourceLine& line = *found->second;
    // A line may shrink only down to what has been taken. With 10 bought and 6 sold, a change to 4
    // is refused, while a change to 7 leaves 1 remaining.
    if (consumed > line.quantity + kEps) refuse_consumed(db, product, layers, consumed);
    // The oldest layer carries the line; a later one keeps exactly what was
    // taken from it, or goes when nothing was.
    double kept_by_later = 0;
    for (std::size_t i = 1; i < layers.size(); ++i) {
      const auto& l = layers[i];
      if (l.consumed() > kEps)
        kept_by_later += l.consumed();
      else
        db.run("DELETE FROM product_cost_layers WHERE id = ?1", l.id);
    }
    const std::int64_t suggestion = line.suggested_sale_price.value_or(0);
    // A suggestion of 0 means none was given, and the layer then keeps the one it has. The new
    // unit cost applies to later takes; sales already costed keep the figure in their allocations
    // and lines.
    auto reshape = [&](std::int64_t id, double initial, double remaining) {
      db.run(
          "UPDATE product_cost_layers SET quantity_initial = ?1, quantity_remaining = ?2, unit_cost = ?3, "
          "suggested_sale_price = COALESCE(NULLIF(?4, 0), suggested_sale_price) WHERE id = ?5",
          initial, remaining, line.unit_cost, suggestion, id);
    };
    // Suppose the line is 12, the first layer has given 3 and a later one 4. The later one becomes
    // 4 with 0 remaining, the first becomes 8 with 5 remaining, and the total remaining is 12 - 7
    // = 5.
    const double first_initial = line.quantity - kept_by_later;
    reshape(layers[0].id, first_initial, first_initial - layers[0].consumed());
    for (std::size_t i = 1; i < layers.size(); ++i)
      if (layers[i].consumed() > kEps) reshape(layers[i].id, layers[i].consumed(), 0);
    set_line_cost(db, line.document_item_id, line.unit_cost);
  }

  for (const auto& line : lines) {
    if (noted.count(line.product_id)) continue;
    // A line without a positive quantity makes no layer but still gets its cost written below.
    if (line.quantity > 0) {
      // A missing suggestion or one of 0 is not explicit: the layer then takes the product's
      // current sale price, and the product itself is not changed.
      const bool explicit_price = line.suggested_sale_price && *line.suggested_sale_price > 0;
      const std::int64_t suggestion =
          explicit_price ? *line.suggested_sale_price : read_product_sale_price(db, line.product_id);
      db.run(
          "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
          "source_type, source_document_id, suggested_sale_price) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)",
          line.product_id, line.unit_cost, line.quantity, source_type, document_id, suggestion);
      // Only a good newly brought in with an explicit suggestion changes the product's price.
      if (explicit_price) db.run("UPDATE products SET sale_price = ?1 WHERE id = ?2", suggestion, line.product_id);
    }
    set_line_cost(db, line.document_item_id, line.unit_cost);
  }
}

// Undoes what consume_line took. The quantities go back first because they are read from the
// allocations deleted afterwards, and both statements find those through document_items, so the
// document's lines must still exist.
void restore_document_cost_layers(db::Connection& db, std::int64_t document_id) {
  // A document takes from a layer at most once per line, so the sum per layer
  // is what its allocations took.
  db.run(R"(
UPDATE product_cost_layers SET quantity_remaining = quantity_remaining + (
  SELECT SUM(a.quantity) FROM document_item_cost_allocations a
  JOIN document_items di ON di.id = a.document_item_id
  WHERE di.document_id = ?1 AND a.layer_id = product_cost_layers.id)
WHERE id IN (SELECT a.layer_id FROM document_item_cost_allocations a
             JOIN document_items di ON di.id = a.document_item_id WHERE di.document_id = ?1))",
         document_id);
  db.run(
      "DELETE FROM document_item_cost_allocations WHERE document_item_id IN "
      "(SELECT id FROM document_items WHERE document_id = ?1)",
      document_id);
}

// Despite its name it returns no list: it passes quietly when no other document has taken from
// this document's layers and fails with the products and invoices when one has. The document's own
// takes do not count.
void list_consumers_of_document_layers(db::Connection& db, std::int64_t document_id) {
  auto s = db.prepare(
      "SELECT DISTINCT p.name, d2.invoice_number FROM product_cost_layers l "
      "JOIN document_item_cost_allocations a ON a.layer_id = l.id "
      "JOIN document_items di2 ON di2.id = a.document_item_id "
      "JOIN documents d2 ON d2.id = di2.document_id "
      "LEFT JOIN products p ON p.id = l.product_id "
      "WHERE l.source_document_id = ?1 AND di2.document_id != ?1");
  s.bind(1, document_id);
  std::vector<std::pair<std::string, std::string>> pairs;
  while (s.step())
    pairs.emplace_back(db::typed::opt_text(s, 0).value_or(std::string(texts::unknown_product)),
                       db::typed::opt_text(s, 1).value_or(std::string(texts::no_invoice_number)));
  if (pairs.empty()) return;
  auto labels = products::format_product_invoice_labels(pairs);
  fail(fmt::format(fmt::runtime(texts::consumed_by_others), fmt::join(labels, texts::list_separator)));
}

// Deletes without looking at what was taken from the layers, so list_consumers_of_document_layers
// has to come before it when other documents may have used them.
void delete_document_cost_layers(db::Connection& db, std::int64_t document_id) {
  db.run("DELETE FROM product_cost_layers WHERE source_document_id = ?1", document_id);
}

// ---- one-time build ---------------------------------------------------------

namespace {

// Discards every layer and allocation before it rebuilds, hand-set suggested prices included, so
// it must run just once for a database; the flag stored at the end sees to that.
void build_cost_layers(db::Connection& db) {
  db.run("DELETE FROM document_item_cost_allocations");
  db.run("DELETE FROM product_cost_layers");

  // Replay every good's movements in id order: incoming movements become
  // layers, outgoing ones consume the oldest first (without allocations).
  // The replay runs in memory and each layer is written once, as it ends.
  struct Built {
    std::int64_t unit_cost;
    double initial;
    double remaining;
    std::string source;
    std::optional<std::int64_t> document;
    std::int64_t suggested;
  };
  // Layers used up in the replay are written too, with 0 remaining, so that a later sync of their
  // purchase still sees how much was consumed.
  auto write = [&](std::int64_t product, const std::vector<Built>& layers) {
    for (const auto& l : layers)
      db.run(
          "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
          "source_type, source_document_id, suggested_sale_price) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          product, l.unit_cost, l.initial, l.remaining, l.source, l.document, l.suggested);
  };
  {
    std::vector<std::pair<std::int64_t, std::vector<Built>>> built;
    auto s = db.prepare(R"(
SELECT m.product_id, m.movement_type, m.quantity, COALESCE(m.unit_price, 0), m.document_id,
       COALESCE(p.purchase_price, 0), COALESCE(p.sale_price, 0)
FROM stock_movements m JOIN products p ON p.id = m.product_id
WHERE COALESCE(NULLIF(TRIM(p.item_type), ''), 'good') = 'good'
ORDER BY m.product_id, m.id)");
    while (s.step()) {
      std::int64_t product = db::typed::i64(s, 0);
      // Rows arrive sorted by product, so a product's rows stand together and comparing with the
      // last group is enough.
      if (built.empty() || built.back().first != product) built.push_back({product, {}});
      auto& layers = built.back().second;
      std::string type = db::typed::text(s, 1);
      double quantity = db::typed::f64(s, 2);
      if (stock::is_incoming_movement(type)) {
        std::int64_t price = db::typed::i64(s, 3);
        // A movement without a price takes the product's present purchase price. For example, 5 in
        // at 100, 5 in without a price and 7 out end as two layers with 0 and 3 remaining, the
        // second costed at the purchase price.
        std::int64_t cost = price > 0 ? price : db::typed::i64(s, 5);
        layers.push_back({cost, quantity, quantity, type, db::typed::opt_i64(s, 4), db::typed::i64(s, 6)});
      } else {
        double left = quantity;
        for (auto& l : layers) {
          if (left <= kEps) break;
          if (!(l.remaining > 0)) continue;
          double t = std::min(left, l.remaining);
          l.remaining -= t;
          left -= t;
        }
        // What the layers cannot cover is dropped.
      }
    }
    for (const auto& [product, layers] : built) write(product, layers);
  }

  // Fills in only lines whose cost is missing or 0; a cost stored earlier stays.
  db.run(
      "UPDATE document_items SET unit_cost = (SELECT COALESCE(p.purchase_price, 0) FROM products p "
      "WHERE p.id = document_items.product_id) WHERE COALESCE(unit_cost, 0) = 0 "
      "AND product_id IN (SELECT id FROM products WHERE item_type != 'service')");

  // Goods with stock but no layer at all get an opening layer.
  struct Opening {
    std::int64_t id;
    double stock;
    std::int64_t purchase;
  };
  // Collected in full before anything is written, because the query asks for products without a
  // layer and the writes below change that answer. It must also follow the replay, or each stocked
  // good would qualify.
  std::vector<Opening> openings;
  {
    auto s = db.prepare(
        "SELECT p.id, COALESCE(p.current_stock, 0), COALESCE(p.purchase_price, 0) FROM products p "
        "WHERE COALESCE(NULLIF(TRIM(p.item_type), ''), 'good') = 'good' AND COALESCE(p.current_stock, 0) > 0 "
        "AND NOT EXISTS (SELECT 1 FROM product_cost_layers l WHERE l.product_id = p.id)");
    while (s.step()) openings.push_back({db::typed::i64(s, 0), db::typed::f64(s, 1), db::typed::i64(s, 2)});
  }
  for (const auto& o : openings) {
    std::int64_t sale = 0;
    try {
      sale = read_product_sale_price(db, o.id);
    } catch (const Failure&) {
      sale = 0;
    }
    write(o.id, {{o.purchase, o.stock, o.stock, "initial", std::nullopt, sale}});
  }
  // Stored last and in the same transaction as the layers, so a build that fails and is rolled
  // back leaves no flag and is tried again.
  settings::store_text(db, settings::keys::kCostLayersBuilt, "true");
}

}  // namespace

// Does nothing once the flag is set. When the caller owns the transaction, an error returned here
// can leave half a build behind in it, so the caller must roll back.
Result<void> migrate_cost_layers(db::Connection& db) {
  try {
    if (settings::stored_true(db, settings::keys::kCostLayersBuilt)) return {};
    if (db.in_transaction()) {
      // The caller's transaction holds the build together.
      build_cost_layers(db);
    } else {
      // An exception leaves this scope before the commit, so the cleared tables and the partial
      // build are undone together.
      db::Tx tx(db);
      build_cost_layers(db);
      tx.commit();
    }
    return {};
  } catch (const Failure& e) {
    return err(e.what());
  }
}

namespace {
// Constructing this static object registers the migration in its upgrade slot; nothing else here
// calls it.
const db::RegisterUpgrade build_at_opening{db::UpgradeSlot::cost_layers, migrate_cost_layers};
}  // namespace

// ---- price preview and the page's commands ----------------------------------

FifoPricePreview compute_fifo_price_preview(db::Connection& db, std::int64_t product_id, double quantity,
                                            std::optional<std::int64_t> preferred_layer_id) {
  FifoPricePreview out;
  const std::int64_t sp = read_product_sale_price(db, product_id);
  out.suggested_unit_price = sp;
  out.product_sale_price = sp;
  // With no quantity there is nothing to average: the product's sale price is the answer and the
  // breakdown stays empty.
  if (!(quantity > 0)) return out;

  auto layers = read_open_layers(db, product_id);
  auto price_of = [&](const OpenLayer& l) { return l.suggested > 0 ? l.suggested : sp; };
  std::vector<LayerBreakdownItem> all, takes;
  // Copied before the walk, which lowers remaining in these same layers; afterwards the list would
  // show what is left and not what is available.
  for (const auto& l : layers) all.push_back({l.id, l.unit_cost, price_of(l), l.remaining});

  double total = 0, taken = 0;
  double left = walk_layers(layers, quantity, preferred_layer_id, [&](OpenLayer& l, double t) {
    takes.push_back({l.id, l.unit_cost, price_of(l), t});
    total += static_cast<double>(price_of(l)) * t;
    taken += t;
  });
  if (left > kEps) {
    // What no layer covers is priced at the product's own sale price.
    total += left * static_cast<double>(sp);
    taken += left;
  }
  // With a sale price of 500, a layer of 2 suggested at 400 and one of 5 without a suggestion, a
  // quantity of 3 gives (800 + 500) / 3, shown as 433.
  if (taken > kEps) out.suggested_unit_price = round_to_i64(total / taken);
  // With two or more open layers the breakdown offers all of them with their full remaining
  // quantities, whichever were used; otherwise it shows the actual take, if there was one.
  out.layer_breakdown = all.size() >= 2 ? std::move(all) : std::move(takes);
  return out;
}

// Written row by row straight from the statement into the reply: a product
// bought often has tens of thousands of open layers.
Result<rec::TextRows<CostLayer>> get_product_cost_layers(db::Connection& db, std::int64_t product_id) {
  // Keeps an unknown product, which is an error, apart from a known one with no open layers, which
  // gives an empty list.
  if (db.one_i64("SELECT COUNT(*) FROM products WHERE id = ?1", product_id).value_or(0) == 0)
    return err(products::texts::product_not_found);
  auto s = db.prepare(
      "SELECT id, product_id, unit_cost, quantity_initial, quantity_remaining, source_type, source_document_id, "
      "COALESCE(suggested_sale_price, 0) AS suggested_sale_price, created_at FROM product_cost_layers "
      "WHERE product_id = ?1 AND quantity_remaining > 0 ORDER BY id ASC");
  s.bind(1, product_id);
  // Not counted first: counting the open layers on their index costs more
  // than growing the text as it fills.
  return db::record_text_rows<CostLayer>(std::move(s), 0);
}

Result<void> update_product_cost_layer_sale_price(db::Connection& db, std::int64_t layer_id,
                                                  std::int64_t suggested_sale_price) {
  // Zero is accepted. On a layer it means no suggestion, and the preview then turns to the
  // product's sale price, which this command sets to 0 as well.
  if (suggested_sale_price < 0) return err(products::texts::sale_price_invalid);
  std::optional<std::int64_t> product;
  try {
    auto s = db.prepare("SELECT product_id FROM product_cost_layers WHERE id = ?1");
    s.bind(1, layer_id);
    if (s.step()) product = db::typed::i64(s, 0);
  } catch (const Failure&) {
    // A failed lookup is reported in the same way as a layer that does not exist.
    product.reset();
  }
  if (!product) return err(texts::layer_not_found);
  // The layer's price and the product's price change together or not at all.
  db::Tx tx(db);
  // Zero rows changed means the layer has gone since the lookup; returning before the commit
  // leaves the product's price as it was.
  if (db.run("UPDATE product_cost_layers SET suggested_sale_price = ?1 WHERE id = ?2", suggested_sale_price,
             layer_id) == 0)
    return err(texts::layer_not_found);
  db.run("UPDATE products SET sale_price = ?1 WHERE id = ?2", suggested_sale_price, *product);
  tx.commit();
  return {};
}

Result<FifoPricePreview> preview_fifo_sale_price(db::Connection& db, std::int64_t product_id, double quantity,
                                                 std::optional<std::int64_t> preferred_layer_id) {
  // Only reads. An unknown product is not returned as an error value here but raised as a failure
  // by read_product_sale_price.
  return compute_fifo_price_preview(db, product_id, quantity, preferred_layer_id);
}

namespace {
// The argument names are the keys a call uses, and their order must follow the parameters of each
// function.
const Registration cost_layers_commands{
    command("get_product_cost_layers", Runs::task, get_product_cost_layers, arg<std::int64_t>("productId")),
    command("update_product_cost_layer_sale_price", Runs::task, update_product_cost_layer_sale_price,
            arg<std::int64_t>("layerId"), arg<std::int64_t>("suggestedSalePrice")),
    command("preview_fifo_sale_price", Runs::task, preview_fifo_sale_price, arg<std::int64_t>("productId"),
            arg<double>("quantity"), arg<std::optional<std::int64_t>>("preferredLayerId")),
};
}  // namespace

}  // namespace orv::cost_layers
