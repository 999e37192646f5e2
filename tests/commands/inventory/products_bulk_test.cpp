// The bulk change of prices: the arithmetic with its two roundings, which
// prices and layers change, the refusals in their order, and all or nothing.
#include <gtest/gtest.h>

#include <string_view>

#include "commands/inventory/products_fixture.h"

namespace orv::test {
namespace {

// Wraps the bulk_update_product_prices command: each test builds its argument, runs it and reads
// the two prices back from the products table, while the layers and documents come from the base
// fixture.
class BulkPrices : public ProductsTest {
 protected:
  // Builds the six named members the command expects. A null round_to means no step, so only the
  // rounding to a whole number applies. Nothing is checked here, so the refusal tests can pass bad
  // values through it.
  static json input(std::vector<std::int64_t> ids, std::string_view field, std::string_view mode,
                    std::string_view direction, double value, json round_to = nullptr) {
    return {{"ids", ids},     {"field", field},      {"mode", mode}, {"direction", direction},
            {"value", value}, {"round_to", round_to}};
  }
  // Gives sale price first, then purchase price. The fallback of -1 cannot be mistaken for a
  // result, since a price lowered past zero ends at 0.
  std::pair<std::int64_t, std::int64_t> prices(std::int64_t id) {
    auto g = t.db();
    return {g->one_i64("SELECT sale_price FROM products WHERE id = ?1", id).value_or(-1),
            g->one_i64("SELECT purchase_price FROM products WHERE id = ?1", id).value_or(-1)};
  }
  // Writes the product row directly, so no layer's suggested price follows. The table of cases
  // uses it on a product without stock or layers.
  void set_prices(std::int64_t id, std::int64_t sale, std::int64_t purchase) {
    auto g = t.db();
    g->run("UPDATE products SET sale_price = ?1, purchase_price = ?2 WHERE id = ?3", sale, purchase, id);
  }
  // Expects success and gives the command's count of changed products, in which a repeated id
  // counts each time.
  std::int64_t run(const json& in) { return t.ok("bulk_update_product_prices", {{"input", in}}).get<std::int64_t>(); }
};

TEST_F(BulkPrices, NewPricesAreRoundedToTheStepThenToAWholeNumber) {
  auto id = add(product("1"));
  struct Case {
    std::int64_t sale, purchase;
    std::string_view field;
    std::string_view mode;
    std::string_view direction;
    double value;
    json round_to;
    std::int64_t want_sale, want_purchase;
  };
  // The price a case does not target must come back unchanged, hence the 7 beside most sale
  // changes. A step of null, 0 or less is no step: 1000.5 becomes 1001 with both 0 and -100. A
  // decrease stops at 0 (300 - 500), and a result too large for 64 bits stops at the largest value
  // instead of wrapping.
  const Case cases[] = {
      {14650, 7, "sale", "percent", "increase", 10, 1000, 16000, 7},  // 16115 -> 16.115 -> 16
      {14650, 7, "sale", "percent", "increase", 10, 500, 16000, 7},
      {14650, 7, "sale", "percent", "increase", 10, 100, 16100, 7},
      {2500, 7, "sale", "fixed", "increase", 0, 1000, 3000, 7},  // a half goes up
      {1499, 7, "sale", "fixed", "increase", 0, 1000, 1000, 7},
      // The step is applied to the unrounded price: 2499.5 is 2.4995 steps.
      {2000, 7, "sale", "fixed", "increase", 499.5, 1000, 2000, 7},
      {2000, 7, "sale", "fixed", "increase", 499.5, nullptr, 2500, 7},
      {1000, 7, "sale", "fixed", "increase", 0.4, nullptr, 1000, 7},
      {1000, 7, "sale", "fixed", "increase", 0.5, 0, 1001, 7},
      {1000, 7, "sale", "fixed", "increase", 0.5, -100, 1001, 7},
      {900, 300, "purchase", "fixed", "decrease", 500, nullptr, 900, 0},
      {900, 300, "both", "percent", "decrease", 150, nullptr, 0, 0},
      {2000, 1500, "both", "percent", "increase", 10, nullptr, 2200, 1650},
      {9000000000000000000, 7, "sale", "percent", "increase", 100, nullptr, 9223372036854775807, 7},
  };
  for (const auto& c : cases) {
    // All cases share one product, so both prices are reset or a case would start from the
    // previous result.
    set_prices(id, c.sale, c.purchase);
    EXPECT_EQ(run(input({id}, c.field, c.mode, c.direction, c.value, c.round_to)), 1);
    EXPECT_EQ(prices(id), std::make_pair(c.want_sale, c.want_purchase))
        << c.sale << " " << c.field << " " << c.mode << " " << c.direction << " " << c.value << " " << c.round_to;
  }
}

TEST_F(BulkPrices, ASaleChangeReachesEveryLayerOfTheProduct) {
  auto id = add(product("1", 1000, 500, 10));
  save({.type = "purchase"}, {{id, 5, 600, std::nullopt, 1200}});
  // Takes the 10 opening units and 2 of the 5 purchased, leaving one layer empty and one with 3.
  save({}, {{id, 12, 1300}});  // the opening layer used up
  run(input({id}, "purchase", "percent", "increase", 10));
  // A change of purchase prices alone leaves the suggested sale prices of both layers as they
  // were.
  for (const auto& l : layers(id)) EXPECT_EQ(l.suggested, l.source == "initial" ? 1000 : 1200);
  run(input({id}, "sale", "fixed", "decrease", 100));
  // 1100 is 1200 - 100: the change starts from the sale price the purchase brought, not from the
  // 1000 the product was added with. 550 is 500 plus 10 percent, untouched by the purchase at 600.
  EXPECT_EQ(prices(id), std::make_pair(std::int64_t{1100}, std::int64_t{550}));
  // The used-up opening layer is rewritten as well, not just the one with stock left.
  for (const auto& l : layers(id)) EXPECT_EQ(l.suggested, 1100);
  // Unit costs and stock stay.
  EXPECT_EQ(layers(id)[0].unit_cost, 500);
  EXPECT_DOUBLE_EQ(stock_of(id), 3);
}

TEST_F(BulkPrices, UnknownIdsAreSkippedAndRepeatedOnesChangeTwice) {
  auto a = add(product("1", 1000));
  auto b = add(product("2", 1000));
  EXPECT_EQ(run(input({a, 999, b}, "sale", "percent", "increase", 10)), 2);
  EXPECT_EQ(run(input({a, a}, "sale", "percent", "increase", 10)), 2);
  // Two runs change this product three times, each from the last result: 1000, 1100, 1210, 1331.
  EXPECT_EQ(prices(a).first, 1331);
  EXPECT_EQ(prices(b).first, 1100);
}

TEST_F(BulkPrices, RefusalsInTheirOrder) {
  auto id = add(product("1", 1000));
  struct Case {
    json in;
    std::string text;
  };
  // The first two rows are wrong in several ways at once, which fixes the order: empty ids come
  // before a negative value, and that before the texts. The later rows show that texts must match
  // exactly, including case and spaces.
  const Case cases[] = {
      {input({}, "sale_price", "Percent", "up", -1), "هیچ کالایی انتخاب نشده است"},
      {input({id}, "sale_price", "Percent", "up", -1), "مقدار نامعتبر است"},
      {input({id}, "sale", "Percent", "increase", 1), "نوع محاسبه نامعتبر است"},
      {input({id}, "sale", " percent", "increase", 1), "نوع محاسبه نامعتبر است"},
      {input({id}, "sale", "percentage", "increase", 1), "نوع محاسبه نامعتبر است"},
      {input({id}, "sale", "fixed", "Increase", 1), "جهت تغییر نامعتبر است"},
      {input({id}, "", "fixed", "increase", 1), "فیلد قیمت نامعتبر است"},
      {input({id}, "sale_price", "fixed", "increase", 1), "فیلد قیمت نامعتبر است"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.fails("bulk_update_product_prices", {{"input", c.in}}), c.text) << c.in.dump();
    // The remote entry is given the bare input here and the one wrapped in "input" further down;
    // it accepts both.
    auto remote = orv::test::parsed(find_command("bulk_update_product_prices")->run_remote(t.app, c.in));
    EXPECT_EQ(remote.ok() ? "" : remote.error(), c.text) << c.in.dump();
  }
  // A positional array must hold all six elements, so leaving out round_to is refused while the
  // arguments are read, before any price rule.
  EXPECT_EQ(t.fails("bulk_update_product_prices",
                    {{"input", json::array({json::array({id}), "sale", "fixed", "increase", 1})}}),
            "invalid args `input` for command `bulk_update_product_prices`: invalid length 5, expected struct "
            "BulkPriceUpdateInput with 6 elements");
  EXPECT_EQ(prices(id).first, 1000);

  // A value of 0 is a change too: the products are counted.
  EXPECT_EQ(run(input({id}, "both", "fixed", "increase", 0)), 1);
  auto remote = orv::test::parsed(find_command("bulk_update_product_prices")
                                      ->run_remote(t.app, {{"input", input({id}, "sale", "fixed", "increase", 5)}}));
  EXPECT_EQ(remote.value(), 1);
  EXPECT_EQ(prices(id).first, 1005);
}

TEST_F(BulkPrices, AFailingProductLeavesEveryProductAsItWas) {
  std::vector<std::int64_t> ids;
  for (int i = 1; i <= 5; ++i) ids.push_back(add(product(std::to_string(i), 1000, 500, 1)));
  // ABORT undoes only the failing statement, so the changes already made to the first two products
  // disappear only if the whole command is rolled back.
  exec(
      "CREATE TRIGGER refuse_third BEFORE UPDATE OF sale_price ON products WHEN NEW.code = '3' "
      "BEGIN SELECT RAISE(ABORT, 'third refused'); END");
  EXPECT_EQ(t.fails("bulk_update_product_prices", {{"input", input(ids, "both", "percent", "increase", 10)}}),
            "third refused");
  for (int i : {0, 1, 2, 3, 4}) EXPECT_EQ(prices(ids[i]), std::make_pair(std::int64_t{1000}, std::int64_t{500}));
  // A sale change also writes to layers, so the opening layers of the products ahead of the
  // failing one must be restored too.
  for (int i : {0, 1}) EXPECT_EQ(layers(ids[i])[0].suggested, 1000);
}

// A product without a sale price (older data) neither stops the others nor
// gets one when only purchase prices change.
TEST_F(BulkPrices, AProductWithoutASalePriceIsChangedFromZero) {
  std::vector<std::int64_t> ids;
  for (int i = 1; i <= 3; ++i) ids.push_back(add(product(std::to_string(i), 1000, 500, 1)));
  exec("UPDATE products SET sale_price = NULL WHERE code = '2'");
  // Asks SQL for the NULL test itself, because the number read by prices() could not tell a
  // missing price from a missing row.
  auto sale_is_null = [&](std::int64_t id) {
    auto g = t.db();
    return g->one_i64("SELECT sale_price IS NULL FROM products WHERE id = ?1", id).value_or(-1) == 1;
  };
  EXPECT_EQ(run(input(ids, "purchase", "fixed", "increase", 100)), 3);
  EXPECT_TRUE(sale_is_null(ids[1]));
  EXPECT_EQ(prices(ids[0]), std::make_pair(std::int64_t{1000}, std::int64_t{600}));
  EXPECT_EQ(run(input(ids, "sale", "fixed", "increase", 250)), 3);
  // The missing price counts as 0, giving 250, even though the product's opening layer was created
  // with a suggested price of 1000. The 600 is left from the purchase change before.
  EXPECT_EQ(prices(ids[1]), std::make_pair(std::int64_t{250}, std::int64_t{600}));
  EXPECT_EQ(prices(ids[2]).first, 1250);
}

}  // namespace
}  // namespace orv::test
