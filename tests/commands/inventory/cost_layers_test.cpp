// The page's cost-layer commands (the open layers, a layer's sale price, the
// FIFO price preview) and the one-time build of layers for older files.
#include <gtest/gtest.h>

#include "commands/inventory/products_fixture.h"
#include "table/command.h"

namespace orv::test {
namespace {

// Checks stored cost layers from two sides: the commands that list, price and preview them for the
// page and for a remote peer, and the build that replays stock movements into layers. The command
// tests mostly insert layers directly, to choose what remains and which price is set. The build
// tests insert products and movements directly and must reset the settings mark first, because a
// new file is already marked as built. Both read the resulting rows back and compare them whole
// where they can.
class CostLayerCommands : public ProductsTest {
 protected:
  // Inserts a layer directly; returns its id.
  std::int64_t layer(std::int64_t product, std::int64_t unit_cost, double remaining, json suggested,
                     double initial = 10) {
    auto g = t.db();
    // A null price is stored as SQL NULL and not as 0, so the tests can tell how the commands
    // treat a layer that never had one.
    std::optional<std::int64_t> s;
    if (!suggested.is_null()) s = suggested.get<std::int64_t>();
    return g->insert(
        "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
        "suggested_sale_price) VALUES (?1, ?2, ?3, ?4, ?5)",
        product, unit_cost, initial, remaining, s);
  }
  // Without a preferred layer the argument is left out altogether, which the command must accept.
  json preview(std::int64_t product, double quantity, json preferred = nullptr) {
    json args = {{"productId", product}, {"quantity", quantity}};
    if (!preferred.is_null()) args["preferredLayerId"] = preferred;
    return t.ok("preview_fifo_sale_price", args);
  }
  // (layer, price, quantity) of the breakdown.
  static std::vector<std::tuple<std::int64_t, std::int64_t, double>> breakdown(const json& p) {
    // Keeps the order of the answer, so comparing two breakdowns checks the order of the layers
    // too. The unit cost is left out; the exact text further down covers it.
    std::vector<std::tuple<std::int64_t, std::int64_t, double>> out;
    for (const auto& e : p["layer_breakdown"])
      out.emplace_back(e["layer_id"], e["suggested_sale_price"], e["quantity"]);
    return out;
  }
};

using B = std::vector<std::tuple<std::int64_t, std::int64_t, double>>;

TEST_F(CostLayerCommands, OpenLayersOldestFirst) {
  auto p = add(product("1", 100));
  auto l3 = layer(p, 50, 4, 120);
  layer(p, 50, 0, 120);
  auto l7 = layer(p, 60, 2.5, nullptr);
  auto list = t.ok("get_product_cost_layers", {{"productId", p}});
  // Three layers were inserted, but the one with nothing remaining is not open and is left out.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], l3);
  EXPECT_EQ(list[1]["id"], l7);
  // The layer's price is NULL in the table; the command answers 0.
  EXPECT_EQ(list[1]["suggested_sale_price"], 0);
  EXPECT_TRUE(list[1]["source_document_id"].is_null());
  EXPECT_EQ(list[1]["quantity_remaining"], 2.5);
  auto text = t.call("get_product_cost_layers", {{"productId", p}}).text;
  // Compared as text because parsing would hide the order of the keys and the form 10.0 of whole
  // quantities. It stops before the value of created_at, which differs on each run. The insert
  // gave no source type, so "initial" is the column's default.
  std::string head = R"([{"id":)" + std::to_string(l3) + R"(,"product_id":)" + std::to_string(p) +
                     R"(,"unit_cost":50,"quantity_initial":10.0,"quantity_remaining":4.0,"source_type":"initial",)"
                     R"("source_document_id":null,"suggested_sale_price":120,"created_at":")";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // The remote path: the same values, each row's keys in name order.
  auto remote_text = find_command("get_product_cost_layers")->run_remote(t.app, {{"product_id", p}});
  ASSERT_TRUE(remote_text.ok()) << remote_text.error();
  EXPECT_EQ(json::parse(remote_text.value()), list);
  EXPECT_EQ(remote_text.value().substr(0, 15), R"([{"created_at":)");

  EXPECT_EQ(t.fails("get_product_cost_layers", {{"productId", 999}}), "کالا یافت نشد");
  // A peer uses snake_case names. The page's spelling is not recognised, so product_id counts as
  // missing and is reported as null.
  EXPECT_EQ(orv::test::parsed(find_command("get_product_cost_layers")->run_remote(t.app, {{"productId", p}})).error(),
            "Invalid param (product_id): invalid type: null, expected i64");
}

TEST_F(CostLayerCommands, ALayersSalePriceBecomesTheProductsPrice) {
  // Here the layer is the one that adding the product opened, not one inserted by the test.
  auto p = add(product("1", 100, 50, 4));
  auto l = layers(p)[0].id;
  // Reads the price anew on each call; -1 stands for a missing row and cannot be mistaken for a
  // price, since the command refuses negative ones.
  auto sale_price = [&] {
    auto g = t.db();
    return g->one_i64("SELECT sale_price FROM products WHERE id = ?1", p).value_or(-1);
  };
  EXPECT_TRUE(t.ok("update_product_cost_layer_sale_price", {{"layerId", l}, {"suggestedSalePrice", 150000}}).is_null());
  EXPECT_EQ(layers(p)[0].suggested, 150000);
  EXPECT_EQ(sale_price(), 150000);

  // Neither refusal may leave a trace: the product still sells at 150000 afterwards.
  EXPECT_EQ(t.fails("update_product_cost_layer_sale_price", {{"layerId", l}, {"suggestedSalePrice", -1}}),
            "قیمت فروش نامعتبر است");
  EXPECT_EQ(t.fails("update_product_cost_layer_sale_price", {{"layerId", 999}, {"suggestedSalePrice", 5}}),
            "لایه موجودی یافت نشد");
  EXPECT_EQ(sale_price(), 150000);

  // Zero is a valid price here and is carried over to the product like any other, so it does not
  // mean "leave the product as it is".
  t.ok("update_product_cost_layer_sale_price", {{"layerId", l}, {"suggestedSalePrice", 0}});
  EXPECT_EQ(layers(p)[0].suggested, 0);
  EXPECT_EQ(sale_price(), 0);

  const auto* cmd = find_command("update_product_cost_layer_sale_price");
  EXPECT_EQ(orv::test::parsed(cmd->run_remote(t.app, {{"layer_id", l}, {"suggested_sale_price", -1}})).error(),
            "قیمت فروش نامعتبر است");
  EXPECT_EQ(orv::test::parsed(cmd->run_remote(t.app, {{"layer_id", l}})).error(),
            "Invalid parameters: missing field `suggested_sale_price`");
  // A peer may also send the parameters as an array, in the order layer, price.
  EXPECT_TRUE(orv::test::parsed(cmd->run_remote(t.app, json::array({l, 7}))).ok());
  EXPECT_EQ(sale_price(), 7);
}

TEST_F(CostLayerCommands, PricePreview) {
  // Product selling at 100; one open layer of 10 at price 120.
  auto one = add(product("1", 100));
  // The layer's price differs from the product's, so the result shows how much was priced from the
  // layer. The unit cost of 90 plays no part in the suggestion.
  auto l1 = layer(one, 90, 10, 120);
  // Product selling at 170; layers 5 at 150 and 10 without a price.
  auto two = add(product("2", 170));
  auto a = layer(two, 100, 5, 150);
  // A price of 0 means the layer has none, and what is taken from it counts at the product's 170.
  auto b = layer(two, 130, 10, 0);
  auto none = add(product("3", 200));
  auto tiny = add(product("4", 100));
  // Above zero, so the layer is still open and listed, but too small to be taken from.
  auto t1 = layer(tiny, 10, 0.0000000005, 300);
  auto t2 = layer(tiny, 10, 3, 140);

  struct Case {
    std::string_view name;
    std::int64_t product;
    double quantity;
    json preferred;
    std::int64_t suggested;
    B breakdown;
  };
  // The suggestion is the average over the quantity, with the oldest layer first unless an own
  // layer is preferred; what the layers cannot cover counts at the product's price. It is rounded
  // to the nearest whole, halves up: 8 from the second product is 5 * 150 + 3 * 170 = 1260, or
  // 157.5, giving 158. A quantity of zero or less gets the product's price and an empty breakdown.
  const Case cases[] = {
      {"nothing wanted", two, 0, nullptr, 170, {}},
      {"a negative quantity", two, -2, nullptr, 170, {}},
      {"within one layer", one, 4, nullptr, 120, {{l1, 120, 4}}},
      {"beyond the only layer", one, 12, nullptr, 117, {{l1, 120, 10}}},                    // (1200 + 200) / 12
      {"two layers list both in full", two, 8, nullptr, 158, {{a, 150, 5}, {b, 170, 10}}},  // 1260 / 8
      {"the preferred layer first", two, 8, b, 170, {{a, 150, 5}, {b, 170, 10}}},
      {"a preferred layer of another product", two, 6, l1, 153, {{a, 150, 5}, {b, 170, 10}}},  // (750+170)/6
      {"no layers", none, 3, nullptr, 200, {}},
      {"a negligible layer is listed, never taken", tiny, 3, nullptr, 140, {{t1, 300, 0.0000000005}, {t2, 140, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = preview(c.product, c.quantity, c.preferred);
    EXPECT_EQ(r["suggested_unit_price"], c.suggested);
    // The listed quantity is not always the quantity taken: one layer covering the order lists the
    // 4 wanted, while two layers list all they hold, 5 and 10, for 8 wanted. Preferring a layer
    // changes the price but not the order of the list.
    EXPECT_EQ(breakdown(r), c.breakdown);
  }

  // The page gets the fields in order, quantities as reals; a peer gets sorted keys.
  EXPECT_EQ(t.call("preview_fifo_sale_price", {{"productId", one}, {"quantity", 12}}).text,
            R"({"suggested_unit_price":117,"product_sale_price":100,"layer_breakdown":[{"layer_id":)" +
                std::to_string(l1) + R"(,"unit_cost":90,"suggested_sale_price":120,"quantity":10.0}]})");
  const auto* cmd = find_command("preview_fifo_sale_price");
  auto remote = orv::test::parsed(cmd->run_remote(t.app, {{"product_id", one}, {"quantity", 2}}));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value().dump(),
            R"({"layer_breakdown":[{"layer_id":)" + std::to_string(l1) +
                R"(,"quantity":2.0,"suggested_sale_price":120,"unit_cost":90}],"product_sale_price":100,)"
                R"("suggested_unit_price":120})");
  // The quantity must be a number; text that looks like one is not converted.
  EXPECT_EQ(orv::test::parsed(cmd->run_remote(t.app, {{"product_id", one}, {"quantity", "2"}})).error(),
            "Invalid parameters: invalid type: string \"2\", expected f64");
  // An object may leave out the preferred layer, an array may not: it needs all three elements.
  EXPECT_EQ(orv::test::parsed(cmd->run_remote(t.app, json::array({one, 2}))).error(),
            "Invalid parameters: invalid length 2, expected struct __Params with 3 elements");

  EXPECT_EQ(t.fails("preview_fifo_sale_price", {{"productId", 999}, {"quantity", 1}}), orv::detail::texts::not_found);
  // The id is judged by its type, not its value, so 5.0 is refused although it is whole. The
  // quantity of 1 passes, since an integer is accepted where a real is expected.
  EXPECT_EQ(t.fails("preview_fifo_sale_price", {{"productId", 5.0}, {"quantity", 1}}),
            "invalid args `productId` for command `preview_fifo_sale_price`: invalid type: floating point `5.0`, "
            "expected i64");
  // The preview reads only.
  EXPECT_EQ(layers(two)[0].remaining, 5);
}

// ---- the one-time build ------------------------------------------------------

class CostLayerBuild : public ProductsTest {
 protected:
  // Inserted without the add command, so the stock is just a figure on the product, with no layer
  // or movement behind it.
  std::int64_t good(const std::string& code, std::int64_t purchase, std::int64_t sale, double stock = 0,
                    const std::string& type = "good") {
    auto g = t.db();
    return g->insert(
        "INSERT INTO products (code, name, item_type, purchase_price, sale_price, current_stock) "
        "VALUES (?1, ?1, ?2, ?3, ?4, ?5)",
        code, type, purchase, sale, stock);
  }
  // Leaves the product's current_stock untouched. All movements share one date, so the date alone
  // cannot tell their order.
  void movement(std::int64_t product, const std::string& type, double quantity, std::int64_t price = 0,
                std::optional<std::int64_t> doc = std::nullopt) {
    auto g = t.db();
    g->run(
        "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, unit_price) "
        "VALUES (?1, ?2, '2024-01-01', ?3, ?4, ?5)",
        product, doc, type, quantity, price);
  }
  // Replaces the value, because the key already exists in a new file.
  void mark(const std::string& value) {
    auto g = t.db();
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('cost_layers_migrated', ?1)", value);
  }
  // An empty text means success, so a test can compare either outcome in one line.
  std::string build() {
    auto g = t.db();
    auto r = cost_layers::migrate_cost_layers(g.conn());
    return r.ok() ? "" : r.error();
  }
  std::string mark_value() {
    auto g = t.db();
    return g->one_text("SELECT value FROM settings WHERE key = 'cost_layers_migrated'").value_or("<none>");
  }
};

// Nothing here calls the build: the mark is already there once the app has its file. The tests
// below therefore have to change it, or build() would do nothing.
TEST_F(CostLayerBuild, ANewFileIsMarkedAtItsFirstOpening) { EXPECT_EQ(mark_value(), "true"); }

TEST_F(CostLayerBuild, MovementsAreReplayedIntoLayers) {
  // 10 at 100 and 5 at 120 come in. The sale of 4 leaves 6 in the first layer; the sale of 8 takes
  // those 6 and 2 of the second, leaving 0 and 3.
  auto g1 = good("g1", 90, 200);
  movement(g1, "purchase", 10, 100);
  movement(g1, "sale", 4);
  movement(g1, "purchase", 5, 120);
  movement(g1, "sale", 8);
  // The layer of 4 is emptied, and the 2 that went out beyond it are dropped: nothing goes below
  // zero and no later layer owes them.
  auto g2 = good("g2", 90, 210);
  movement(g2, "purchase", 4, 0);    // no price: the purchase price
  movement(g2, "manual_out", 6);     // more than the layers hold
  auto g3 = good("g3", 70, 150, 7);  // stock without any movement
  // Has both stock and a purchase, so only its type can keep it from getting a layer.
  auto svc = good("s", 10, 20, 5, "service");
  movement(svc, "purchase", 3, 10);
  // The first two lines carry no unit cost, the third has 55, to show which lines the build fills
  // in.
  auto doc =
      insert_document(t.db().conn(), {}, {{g1, 1}, {svc, 1}, {.product_id = g2, .quantity = 1, .unit_cost = 55}});
  // Whatever the layers held before is rebuilt from the movements.
  exec("INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining) VALUES (" +
       std::to_string(g1) + ", 1, 99, 99)");
  // Only the exact text "true" counts as done, so the build still runs with this value.
  mark("TRUE");

  EXPECT_EQ(build(), "");
  auto l1 = layers(g1);
  ASSERT_EQ(l1.size(), 2u);
  // The id is taken from the row itself because it is not known beforehand. The first layer stays
  // in the table though nothing remains of it, and both take the product's sale price of 200.
  EXPECT_EQ(l1[0], (LayerRow{l1[0].id, 100, 10, 0, "purchase", 200}));
  EXPECT_EQ(l1[1], (LayerRow{l1[1].id, 120, 5, 3, "purchase", 200}));
  auto l2 = layers(g2);
  EXPECT_EQ(l2, (std::vector<LayerRow>{{l2.at(0).id, 90, 4, 0, "purchase", 210}}));
  auto l3 = layers(g3);
  EXPECT_EQ(l3, (std::vector<LayerRow>{{l3.at(0).id, 70, 7, 7, "initial", 150}}));
  EXPECT_TRUE(layers(svc).empty());
  // The line gets the product's purchase price of 90, not the 100 or 120 of its layers. A service
  // stays at 0, and the cost already on the third line is kept.
  EXPECT_EQ(line_cost(doc, g1), 90);
  EXPECT_EQ(line_cost(doc, svc), 0);
  EXPECT_EQ(line_cost(doc, g2), 55);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_item_cost_allocations"), 0);
  EXPECT_EQ(mark_value(), "true");

  // Once marked, the build leaves everything alone.
  exec("DELETE FROM product_cost_layers WHERE product_id = " + std::to_string(g3));
  // The deleted layer would come back from the product's stock of 7 if the build ran again.
  EXPECT_EQ(build(), "");
  EXPECT_TRUE(layers(g3).empty());
}

TEST_F(CostLayerBuild, AFailedBuildLeavesTheOldLayersAndTheMark) {
  // This product could be built without trouble, so its old layer survives only if the failure of
  // the other one undoes everything.
  auto g1 = good("g1", 90, 200);
  movement(g1, "purchase", 10, 100);
  // Its movement has a quantity of 'ten'. SQLite stores text that it cannot convert as it is, so
  // the fault shows only when the build reads the column as a number.
  auto g2 = good("g2", 90, 200);
  exec("INSERT INTO stock_movements (product_id, movement_date, movement_type, quantity) VALUES (" +
       std::to_string(g2) + ", '2024-01-01', 'purchase', 'ten')");
  exec("INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining) VALUES (" +
       std::to_string(g1) + ", 1, 99, 98)");
  mark("false");
  EXPECT_EQ(build(), "Invalid column type Text at index: 2, name: quantity");
  // Still the row inserted above, with 98 of 99 remaining, and not the purchase of 10 at 100 that
  // a build would have made of it.
  EXPECT_EQ(layers(g1), (std::vector<LayerRow>{{layers(g1).at(0).id, 1, 99, 98, "initial", 0}}));
  // Not marked as done, so the build is still due.
  EXPECT_EQ(mark_value(), "false");
}

}  // namespace
}  // namespace orv::test
