// FIFO cost layers through the life of documents: purchases and sale returns
// that add layers, sales that consume them oldest first, documents rewritten
// after others consumed from them, and deletion giving consumption back.
#include <gtest/gtest.h>

#include "commands/inventory/products_fixture.h"

namespace orv::test {
namespace {

using Alloc = std::tuple<std::int64_t, double, std::int64_t>;

class FifoTest : public ProductsTest {
 protected:
  // A good selling at 200 and bought at 90, with two purchases: A, 5 at 100,
  // then B, 10 at 130.
  void two_layers() {
    p = add(product("1", 200, 90));
    save({.type = "purchase", .invoice_number = "P-1"}, {{p, 5, 100}});
    save({.type = "purchase", .invoice_number = "P-2"}, {{p, 10, 130}});
    auto ls = layers(p);
    ASSERT_EQ(ls.size(), 2u);
    a = ls[0].id;
    b = ls[1].id;
  }
  std::vector<double> remaining(std::int64_t product) {
    std::vector<double> out;
    for (const auto& l : layers(product)) out.push_back(l.remaining);
    return out;
  }
  std::string save_fails(const Doc& d, const std::vector<Line>& lines) {
    return fails_in_tx([&](db::Connection& c) {
      std::vector<std::int64_t> items;
      auto id = insert_document(c, d, lines, &items);
      apply_document_effects(c, id, d, lines, items);
    });
  }
  std::int64_t p = 0, a = 0, b = 0;
};

TEST_F(FifoTest, SalesConsumeLayersOldestFirstAndDeletionGivesItBack) {
  two_layers();
  struct Case {
    std::string_view name;
    double quantity;
    int preferred;  // 0 none, 1 layer A, 2 layer B, 3 another product's layer
    bool allow_out_over_stock;
    std::vector<std::tuple<int, double, std::int64_t>> takes;  // (layer 1=A 2=B, quantity, cost)
    std::vector<double> left;
    std::int64_t line_cost;
  };
  const Case cases[] = {
      {"oldest first across two layers", 8, 0, false, {{1, 5, 100}, {2, 3, 130}}, {0, 7}, 111},  // 890/8
      {"preferred layer alone", 8, 2, false, {{2, 8, 130}}, {5, 2}, 130},
      {"preferred, then oldest", 12, 2, false, {{2, 10, 130}, {1, 2, 100}}, {3, 0}, 125},  // 1500/12
      {"a preferred layer of another product is ignored", 6, 3, false, {{1, 5, 100}, {2, 1, 130}}, {0, 9}, 105},
      {"every layer exactly", 15, 0, false, {{1, 5, 100}, {2, 10, 130}}, {0, 0}, 120},
      // Beyond the layers, when allowed, the rest is costed at the purchase
      // price: (500 + 1300 + 5 x 90) / 20 = 112.5, rounded away from zero.
      {"beyond the layers when allowed", 20, 0, true, {{1, 5, 100}, {2, 10, 130}}, {0, 0}, 113},
  };
  std::int64_t other = add(product("2", 0, 0, 4));
  std::int64_t other_layer = layers(other)[0].id;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    allow_out_over_stock(c.allow_out_over_stock ? "true" : "false");
    std::optional<std::int64_t> preferred;
    if (c.preferred == 1) preferred = a;
    if (c.preferred == 2) preferred = b;
    if (c.preferred == 3) preferred = other_layer;
    auto sale = save({.invoice_number = "S-1"}, {{p, c.quantity, 250, preferred}});

    std::vector<Alloc> want;
    for (auto [layer, q, cost] : c.takes) want.emplace_back(layer == 1 ? a : b, q, cost);
    EXPECT_EQ(allocations(sale), want);
    EXPECT_EQ(remaining(p), c.left);
    EXPECT_EQ(line_cost(sale, p), c.line_cost);
    EXPECT_DOUBLE_EQ(stock_of(p), 15 - c.quantity);

    in_tx([&](db::Connection& conn) { erase_document(conn, sale); });
    EXPECT_EQ(remaining(p), (std::vector<double>{5, 10}));
    EXPECT_DOUBLE_EQ(stock_of(p), 15);
    EXPECT_EQ(count("SELECT COUNT(*) FROM document_item_cost_allocations"), 0);
  }
}

TEST_F(FifoTest, ShortLayersAreRefusedUnlessSellingBeyondStockIsAllowed) {
  two_layers();
  std::string want = "لایه موجودی کافی برای کالا (شناسه " + std::to_string(p) + ") وجود ندارد";
  EXPECT_EQ(save_fails({}, {{p, 20, 250}}), want);
  allow_out_over_stock("TRUE");  // only the exact text switches it on
  EXPECT_EQ(save_fails({}, {{p, 20, 250}}), want);
  EXPECT_EQ(remaining(p), (std::vector<double>{5, 10}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_items"), 2);

  // No usable layer at all, allowed: the line costs the purchase price.
  allow_out_over_stock("true");
  std::int64_t bare = add(product("3", 0, 75));
  auto sale = save({}, {{bare, 2, 100}});
  EXPECT_EQ(line_cost(sale, bare), 75);
  EXPECT_TRUE(allocations(sale).empty());
}

TEST_F(FifoTest, LineCostRoundsHalfAwayFromZeroAndTinyLayersAreNeverTaken) {
  p = add(product("1", 0, 0));
  exec(
      "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining) VALUES "
      "(" +
      std::to_string(p) + ", 7, 1, 0.0000000005), (" + std::to_string(p) + ", 12, 1, 1), (" + std::to_string(p) +
      ", 13, 1, 1)");
  allow_out_over_stock("true");
  auto sale = save({}, {{p, 2, 50}});
  EXPECT_EQ(line_cost(sale, p), 13);  // 25 / 2 = 12.5
  auto ls = layers(p);
  EXPECT_EQ(allocations(sale), (std::vector<Alloc>{{ls[1].id, 1, 12}, {ls[2].id, 1, 13}}));
  EXPECT_DOUBLE_EQ(ls[0].remaining, 0.0000000005);
}

TEST_F(FifoTest, DocumentsThatDoNotMoveStockLeaveCostAlone) {
  two_layers();
  std::int64_t service = add(product("9", 500, 0, 0, "service"));
  for (Doc d : {Doc{.status = "draft"}, Doc{.status = "cancelled"}, Doc{.kind = "proforma"}}) {
    auto id = save(d, {{p, 50, 250}});
    EXPECT_TRUE(allocations(id).empty());
    EXPECT_EQ(line_cost(id, p), 0);
  }
  auto sale = save({}, {{service, 3, 500}, {p, 1, 250}});
  EXPECT_EQ(line_cost(sale, service), 0);
  EXPECT_EQ(line_cost(sale, p), 100);
  EXPECT_EQ(remaining(p), (std::vector<double>{4, 10}));
  EXPECT_TRUE(layers(service).empty());
}

TEST_F(FifoTest, SaleReturnBringsALayerBackAtTheCostOfTheLatestSale) {
  two_layers();
  save({.date = "2024-02-01", .invoice_number = "S-1"}, {{p, 8, 250}});  // cost 111
  save({.date = "2024-01-15", .invoice_number = "S-0"}, {{p, 1, 250}});  // older date, cost 130
  auto ret = save({.type = "return_sale", .date = "2024-02-03"}, {{p, 2, 250}});
  auto ls = layers(p);
  ASSERT_EQ(ls.size(), 3u);
  EXPECT_EQ(ls[2], (LayerRow{ls[2].id, 111, 2, 2, "return_sale", 200}));
  EXPECT_EQ(line_cost(ret, p), 111);
  EXPECT_DOUBLE_EQ(stock_of(p), 15 - 8 - 1 + 2);

  // The returned units are sold again after the older layers.
  auto sale = save({.invoice_number = "S-2"}, {{p, 8, 250}});
  EXPECT_EQ(allocations(sale), (std::vector<Alloc>{{b, 6, 130}, {ls[2].id, 2, 111}}));

  // A good never sold with a cost comes back at its purchase price.
  std::int64_t fresh = add(product("5", 300, 80));
  auto ret2 = save({.type = "return_sale"}, {{fresh, 1, 300}});
  EXPECT_EQ(line_cost(ret2, fresh), 80);
  EXPECT_EQ(layers(fresh)[0].unit_cost, 80);
}

TEST_F(FifoTest, PurchaseEditedAfterASaleKeepsWhatWasConsumed) {
  p = add(product("1", 140, 0));
  Doc purchase{.type = "purchase", .invoice_number = "P-1"};
  auto doc = save(purchase, {{p, 10, 120}});
  auto layer = layers(p)[0].id;
  auto sale = save({.invoice_number = "S-7"}, {{p, 3, 200}});

  update(doc, purchase, {{p, 6, 120}});
  EXPECT_EQ(layers(p), (std::vector<LayerRow>{{layer, 120, 6, 3, "purchase", 140}}));
  EXPECT_DOUBLE_EQ(stock_of(p), 3);

  std::string refusal =
      "امکان کاهش تعداد یا حذف ردیف «کالا 1» وجود ندارد زیرا 3 عدد از آن قبلاً در S-7 استفاده شده است.";
  EXPECT_EQ(update_fails(doc, purchase, {{p, 2.5, 120}}), refusal);
  std::int64_t other = add(product("2"));
  EXPECT_EQ(update_fails(doc, purchase, {{other, 5, 10}}), refusal);  // the line of the good removed
  EXPECT_EQ(layers(p), (std::vector<LayerRow>{{layer, 120, 6, 3, "purchase", 140}}));

  // Down to exactly what was consumed, within the tolerance.
  update(doc, purchase, {{p, 2.9999999995, 120}});
  EXPECT_NEAR(layers(p)[0].remaining, -0.0000000005, 1e-15);
  update(doc, purchase, {{p, 10, 125}});
  EXPECT_EQ(layers(p), (std::vector<LayerRow>{{layer, 125, 10, 7, "purchase", 140}}));
  // What the sale took keeps the cost it was taken at.
  EXPECT_EQ(allocations(sale), (std::vector<Alloc>{{layer, 3, 120}}));
  EXPECT_EQ(line_cost(sale, p), 120);
  EXPECT_EQ(line_cost(doc, p), 125);
}

TEST_F(FifoTest, SuggestedSalePriceOfPurchaseLayers) {
  p = add(product("1", 140, 0));
  std::int64_t q = add(product("2", 140, 0));
  Doc purchase{.type = "purchase"};
  auto doc = save(purchase, {{p, 10, 120, std::nullopt, 150}, {q, 10, 120, std::nullopt, 0}});
  EXPECT_EQ(layers(p)[0].suggested, 150);
  EXPECT_EQ(layers(q)[0].suggested, 140);
  auto prices = t.ok("get_products");
  for (const auto& row : prices) EXPECT_EQ(row["sale_price"], row["id"] == p ? 150 : 140);

  // Rewriting the document: no suggestion keeps the layer's, another replaces
  // it, and the product's own price is left alone.
  update(doc, purchase, {{p, 10, 120}, {q, 10, 120, std::nullopt, 160}});
  EXPECT_EQ(layers(p)[0].suggested, 150);
  EXPECT_EQ(layers(q)[0].suggested, 160);
  auto g = t.db();
  EXPECT_EQ(g->one_i64("SELECT sale_price FROM products WHERE id = ?1", q).value_or(-1), 140);
}

TEST_F(FifoTest, DeletingAPurchaseIsRefusedWhileOthersConsumeItsLayers) {
  p = add(product("1"));
  auto purchase = save({.type = "purchase", .invoice_number = "P-1"}, {{p, 10, 100}});
  auto s1 = save({.invoice_number = "S-1"}, {{p, 2, 150}});
  auto s2 = save({}, {{p, 3, 150}});  // no invoice number
  EXPECT_EQ(fails_in_tx([&](db::Connection& c) { erase_document(c, purchase); }),
            "این فاکتور قابل ویرایش یا حذف نیست زیرا موجودی خریداریشده در آن قبلاً مصرف شده است: «کالا 1» در "
            "فاکتور S-1، «کالا 1» در فاکتور -. ابتدا فاکتور(های) مذکور را اصلاح یا حذف کنید.");
  EXPECT_EQ(layers(p).size(), 1u);

  // Once the sales are gone, the purchase and its layer go too.
  in_tx([&](db::Connection& c) {
    erase_document(c, s1);
    erase_document(c, s2);
    erase_document(c, purchase);
  });
  EXPECT_TRUE(layers(p).empty());
  EXPECT_DOUBLE_EQ(stock_of(p), 0);
}

TEST_F(FifoTest, RestoringTwiceInOneTransactionGivesBackOnce) {
  two_layers();
  auto sale = save({}, {{p, 8, 250}});
  in_tx([&](db::Connection& c) {
    cost_layers::restore_document_cost_layers(c, sale);
    cost_layers::restore_document_cost_layers(c, sale);
  });
  EXPECT_EQ(remaining(p), (std::vector<double>{5, 10}));
}

TEST_F(FifoTest, AnIncomingDocumentThatStopsMovingStockTakesItsLayersAlong) {
  p = add(product("1"));
  Doc purchase{.type = "purchase", .invoice_number = "P-1"};
  auto doc = save(purchase, {{p, 10, 100}});
  for (Doc changed :
       {Doc{.type = "purchase", .status = "draft"}, Doc{.type = "purchase", .kind = "proforma"}, Doc{.type = "sale"}}) {
    SCOPED_TRACE(changed.type + "/" + changed.status + "/" + changed.kind);
    allow_out_over_stock("true");  // the retyped sale sells what the purchase no longer brings
    update(doc, changed, {{p, 1, 100}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_cost_layers WHERE source_document_id = " + std::to_string(doc)), 0);
    update(doc, purchase, {{p, 10, 100}});
    EXPECT_EQ(layers(p).size(), 1u);
  }
  // Cancelling is refused while a sale holds part of what it brought.
  allow_out_over_stock("false");
  save({.invoice_number = "S-9"}, {{p, 4, 150}});
  EXPECT_EQ(update_fails(doc, {.type = "purchase", .status = "cancelled"}, {{p, 10, 100}}),
            "امکان کاهش تعداد یا حذف ردیف «کالا 1» وجود ندارد زیرا 4 عدد از آن قبلاً در S-9 استفاده شده است.");
}

TEST_F(FifoTest, TwoLayersOfOneDocumentAreReshapedTogether) {
  // Data built from an older file can hold two layers of one document for the
  // same good; the line's quantity is then shared, never counted twice.
  p = add(product("1"));
  auto doc = save({.type = "purchase"}, {{p, 8, 100}});
  auto first = layers(p)[0].id;
  exec("UPDATE product_cost_layers SET quantity_initial = 5, quantity_remaining = 3 WHERE id = " +
       std::to_string(first));
  exec(
      "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, source_type, "
      "source_document_id) VALUES (" +
      std::to_string(p) + ", 100, 3, 2, 'purchase', " + std::to_string(doc) + ")");
  auto second = layers(p)[1].id;
  update(doc, {.type = "purchase"}, {{p, 8, 110}});
  EXPECT_EQ(layers(p), (std::vector<LayerRow>{{first, 110, 7, 5, "purchase", 0}, {second, 110, 1, 0, "purchase", 0}}));

  // A later layer nothing was taken from goes.
  exec("UPDATE product_cost_layers SET quantity_initial = 1, quantity_remaining = 1 WHERE id = " +
       std::to_string(second));
  update(doc, {.type = "purchase"}, {{p, 9, 110}});
  EXPECT_EQ(layers(p), (std::vector<LayerRow>{{first, 110, 9, 7, "purchase", 0}}));
}

}  // namespace
}  // namespace orv::test

namespace orv::test {
namespace {

// A sale reads the layers in batches: one that spans several batches, with a
// preferred layer from the middle and used-up layers in between, takes the
// same layers in the same order as reading them all would.
TEST_F(FifoTest, ASaleAcrossManyLayersTakesThemInOrder) {
  p = add(product("1", 200, 90));
  for (int i = 0; i < 60; ++i)
    save({.type = "purchase", .invoice_number = "P-" + std::to_string(i)}, {{p, 1, 100 + i}});
  auto ls = layers(p);
  ASSERT_EQ(ls.size(), 60u);
  save({.type = "sale", .invoice_number = "S-1"}, {{p, 10, 300}});  // uses up the first ten
  std::int64_t preferred = ls[40].id;
  auto sale = save({.type = "sale", .invoice_number = "S-2"}, {{p, 45, 300, preferred}});
  std::vector<Alloc> want{{preferred, 1, 140}};
  for (int i = 10; i < 60 && want.size() < 45; ++i)
    if (i != 40) want.push_back({ls[i].id, 1, 100 + i});
  EXPECT_EQ(allocations(sale), want);
  std::vector<double> left(55, 0.0);
  left.resize(60, 1.0);  // only the five newest are left
  EXPECT_EQ(remaining(p), left);
}

}  // namespace
}  // namespace orv::test
