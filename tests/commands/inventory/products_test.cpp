// The product commands: the opening stock kept in three places, the price and
// stock refusals, the product list with its totals and order, deletion, the
// invoice-usage question and the next product code.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "commands/inventory/products_fixture.h"
#include "table/command.h"

namespace orv::test {
namespace {

// Each test works on a database of its own, sends arguments to a product command through t.ok or
// t.fails, and then reads the tables directly to see what the command left there. The recurring
// subject is that one opening stock lives in products, in an 'initial' row of stock_movements and
// in a cost layer, so tests that change it read the three back and expect them to agree. Documents
// saved in between take stock out or bring it in, which makes the order of calls in a test part of
// its arithmetic. Later tests look commands up by name and call run_remote, whose parameter
// reading differs from that of the page calls.
class ProductCommands : public ProductsTest {
 protected:
  // Either stock reads as -1 when the query gives no value, so a missing product cannot pass for
  // one with zero stock.
  struct Opening {
    double initial, current;
    std::vector<std::tuple<double, std::int64_t, double, std::string>> movements;  // qty, price, balance, text
  };
  // Takes the movements of type 'initial' and leaves out those of sales and purchases. All such
  // rows are kept, so a correction that added a second row instead of rewriting the first would
  // show up as an extra element.
  Opening opening(std::int64_t id) {
    auto g = t.db();
    Opening o{g->one_f64("SELECT initial_stock FROM products WHERE id = ?1", id).value_or(-1),
              g->one_f64("SELECT current_stock FROM products WHERE id = ?1", id).value_or(-1),
              {}};
    auto s = g->prepare(
        "SELECT quantity, unit_price, balance_after, description FROM stock_movements WHERE product_id = ?1 "
        "AND movement_type = 'initial' ORDER BY id");
    s.bind(1, id);
    while (s.step()) o.movements.emplace_back(s.f64(0), s.i64(1), s.f64(2), s.text(3));
    return o;
  }
  json update_args(std::int64_t id, const json& p) { return {{"id", id}, {"product", p}}; }
  // A column name cannot be bound as a parameter, so it is joined into the SQL; callers pass
  // literals. The cast lets one helper read columns of different types, with a real zero coming
  // back as "0.0", and "<null>" keeps NULL apart from an empty text.
  std::string product_field(std::int64_t id, const std::string& column) {
    auto g = t.db();
    return g->one_text("SELECT CAST(" + column + " AS TEXT) FROM products WHERE id = ?1", id).value_or("<null>");
  }
};

using Mov = std::tuple<double, std::int64_t, double, std::string>;

TEST_F(ProductCommands, AddingAProductRecordsItsOpeningStock) {
  auto id = add(product("1", 7000, 5000, 10));
  auto o = opening(id);
  EXPECT_EQ(o.initial, 10);
  EXPECT_EQ(o.current, 10);
  // The movement is priced at the purchase price, 5000. The sale price, 7000, appears in the cost
  // layer as its suggested price.
  EXPECT_EQ(o.movements, (std::vector<Mov>{{10, 5000, 10, "موجودی اولیه هنگام تعریف کالا"}}));
  auto ls = layers(id);
  // The layer's id is copied from the result, so the comparison is about the other fields. With no
  // layer at all, at(0) throws and the test fails.
  EXPECT_EQ(ls, (std::vector<LayerRow>{{ls.at(0).id, 5000, 10, 10, "initial", 7000}}));
  EXPECT_EQ(product_field(id, "created_by"), std::to_string(admin_));

  // A service gets the same treatment; nothing is written for no opening stock.
  auto service = add(product("2", 100, 40, 3, "service"));
  EXPECT_EQ(opening(service).movements.size(), 1u);
  EXPECT_EQ(layers(service).size(), 1u);
  // Adding turns a negative opening stock into 0, whereas update_product refuses one. The number
  // goes into the code so that the two products do not clash.
  for (double none : {0.0, -5.0}) {
    auto bare = add(product("n" + std::to_string(none), 100, 40, none));
    EXPECT_EQ(opening(bare).initial, 0);
    EXPECT_TRUE(opening(bare).movements.empty());
    EXPECT_TRUE(layers(bare).empty());
  }
}

TEST_F(ProductCommands, ItemTypesAndStoredValues) {
  // The match with "service" is exact: another case or a trailing space makes the item a good.
  const std::pair<std::string_view, std::string_view> types[] = {
      {"service", "service"}, {"Service", "good"}, {"SERVICE", "good"},
      {"service ", "good"},   {"", "good"},        {"good", "good"},
  };
  // Numbers the codes, because a second product with the same code would be refused.
  int n = 0;
  for (auto [given, stored] : types) {
    auto p = product("t" + std::to_string(n++), 0, 0, 0, std::string(given));
    // A negative reorder point is accepted and stored as zero.
    p["reorder_point"] = -2;
    p["category"] = "";
    auto id = add(p);
    EXPECT_EQ(product_field(id, "item_type"), stored) << given;
    EXPECT_EQ(product_field(id, "reorder_point"), "0.0");
    EXPECT_EQ(product_field(id, "category"), "");  // an empty text stays an empty text
  }
}

TEST_F(ProductCommands, RefusalsComeBeforeAnythingIsWritten) {
  // This product accounts for the single row expected in each of the three tables at the end of
  // the refusals.
  auto id = add(product("1", 100, 50, 2));
  auto p = [](std::int64_t sale, std::int64_t purchase, double initial) {
    return product("x", sale, purchase, initial);
  };
  struct Case {
    std::string_view command;
    json args;
    std::string text;
  };
  // Arguments with two faults pin the order of the checks: the sale price is judged before the
  // purchase price, and the purchase price before the opening stock.
  const Case cases[] = {
      {"add_product", {{"product", p(-1, -1, 0)}}, "قیمت فروش نامعتبر است"},
      {"add_product", {{"product", p(0, -1, 0)}}, "قیمت خرید نامعتبر است"},
      {"update_product", update_args(id, p(0, -1, -5)), "قیمت خرید نامعتبر است"},
      {"update_product", update_args(id, p(0, 0, -5)), "موجودی اولیه نامعتبر است"},
      {"update_product", update_args(999, p(0, 0, 0)), std::string(orv::detail::texts::not_found)},
      {"add_product", {{"product", product("1")}}, std::string(orv::detail::texts::product_code_taken)},
      {"add_product",
       {{"product",
         [&] {
           // The price is replaced in the JSON itself, since product() takes an integer and would
           // drop the fraction before the command saw it.
           auto x = p(0, 0, 0);
           x["sale_price"] = 1500.5;
           return x;
         }()}},
       "invalid args `product` for command `add_product`: invalid type: floating point `1500.5`, expected i64"},
      {"add_product",
       {{"product", json::array({"c", "n", "good", nullptr, nullptr, 1, 1, 1, 0})}},
       "invalid args `product` for command `add_product`: invalid length 9, expected struct ProductInput with 10 "
       "elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(t.fails(std::string(c.command), c.args), c.text) << c.args.dump();
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_cost_layers"), 1);

  // Accepted: zero prices, a fractional opening stock, the array form of ten.
  EXPECT_GT(add(p(0, 0, 2.5)), 0);
  // In the array form position decides the field, in the same order as the keys in product(). The
  // last element, the note, has to be present even when null; the nine-element array above is
  // refused for lacking it.
  auto arr = t.ok("add_product", {{"product", json::array({"c", "n", "good", nullptr, nullptr, 1, 1, 1, 0, nullptr})}});
  EXPECT_TRUE(arr.is_number_integer());
}

TEST_F(ProductCommands, RaisingTheOpeningStockAfterSalesShiftsAllThreeTraces) {
  auto id = add(product("1", 100, 50, 10));
  // Selling 4 of 10 leaves 6. Raising the opening stock to 15 adds the difference of 5 to the
  // current stock, to what remains in the layer and to the balance recorded on the sale, so all of
  // them go from 6 to 11.
  save({.invoice_number = "S-1"}, {{id, 4, 100}});
  t.ok("update_product", update_args(id, product("1", 100, 50, 15)));
  auto o = opening(id);
  EXPECT_EQ(o.initial, 15);
  EXPECT_EQ(o.current, 11);
  EXPECT_EQ(o.movements, (std::vector<Mov>{{15, 50, 15, "موجودی اولیه هنگام تعریف کالا"}}));
  auto ls = layers(id);
  EXPECT_EQ(ls, (std::vector<LayerRow>{{ls.at(0).id, 50, 15, 11, "initial", 100}}));
  auto g = t.db();
  EXPECT_EQ(g->one_f64("SELECT balance_after FROM stock_movements WHERE movement_type = 'sale'").value_or(-1), 11);
}

TEST_F(ProductCommands, LoweringTheOpeningStockBelowWhatLeftIsRefused) {
  auto id = add(product("1", 100, 50, 10));
  // The sale is saved before the purchase, so it can draw on the opening layer alone and leaves 3
  // of its 10.
  save({.invoice_number = "S-1"}, {{id, 7, 100}});
  save({.type = "purchase"}, {{id, 17, 60}});  // current stock 20
  // Going from 10 to 5 would still leave 15 in stock, but the opening layer has just 3 left to
  // give up. The limit is therefore what remains of that layer, not the total stock.
  EXPECT_EQ(t.fails("update_product", update_args(id, product("1", 100, 50, 5))),
            "بخشی از موجودی اولیه قبلاً از انبار خارج شده و کاهش آن ممکن نیست");
  EXPECT_EQ(opening(id).current, 20);
  // Seven is the lowest value possible here: the reduction of 3 empties the layer and brings the
  // stock from 20 to 17.
  t.ok("update_product", update_args(id, product("1", 100, 50, 7)));
  EXPECT_EQ(opening(id).current, 17);
  auto l = layers(id).at(0);
  EXPECT_EQ(std::make_pair(l.initial, l.remaining), std::make_pair(7.0, 0.0));

  // More than the current stock: refused before the layer is looked at.
  auto few = add(product("2", 100, 50, 10));
  // This leaves 2, and lowering the opening stock from 10 to 1 would take away 9, giving -7.
  save({}, {{few, 8, 100}});
  EXPECT_EQ(t.fails("update_product", update_args(few, product("2", 100, 50, 1))),
            "این تغییر باعث منفی شدن موجودی میشود");
}

TEST_F(ProductCommands, OpeningStockGivenLaterAndTakenBack) {
  auto id = add(product("1", 100, 50));
  // The product began with no opening movement, so the update has to create one, and its
  // description says it is a correction.
  t.ok("update_product", update_args(id, product("1", 100, 50, 4)));
  EXPECT_EQ(opening(id).movements, (std::vector<Mov>{{4, 50, 4, "موجودی اولیه (اصلاح)"}}));
  // Going back to zero keeps the movement and the layer and sets their quantities to 0; neither
  // row is deleted.
  t.ok("update_product", update_args(id, product("1", 100, 50, 0)));
  auto o = opening(id);
  EXPECT_EQ(o.movements, (std::vector<Mov>{{0, 50, 0, "موجودی اولیه (اصلاح)"}}));
  auto l = layers(id).at(0);
  EXPECT_EQ(std::make_pair(l.initial, l.remaining), std::make_pair(0.0, 0.0));
  EXPECT_EQ(o.current, 0);

  // A change within the tolerance moves no stock but is stored.
  t.ok("update_product", update_args(id, product("1", 100, 50, 0.0000000005)));
  EXPECT_EQ(opening(id).current, 0);
  EXPECT_EQ(opening(id).initial, 0.0000000005);
}

TEST_F(ProductCommands, AnUpdateRefusedByTheDatabaseLeavesTheStockAsItWas) {
  auto id = add(product("1", 100, 50, 10));
  add(product("2"));
  // The change from 10 to 15 would be fine by itself; the refusal is due to the code "2" being
  // taken. Any stock change made before that point has to be undone, so every trace must still say
  // 10.
  EXPECT_EQ(t.fails("update_product", update_args(id, product("2", 100, 50, 15))),
            orv::detail::texts::product_code_taken);
  auto o = opening(id);
  EXPECT_EQ(o.current, 10);
  EXPECT_EQ(o.initial, 10);
  EXPECT_EQ(std::get<0>(o.movements.at(0)), 10);
  EXPECT_EQ(layers(id).at(0).initial, 10);
}

TEST_F(ProductCommands, TheListOrdersByLeadingNumberAndCarriesTotals) {
  for (std::string_view code : {"9", "A1", "100", " 12abc", "B2", "10"}) add(product(std::string(code)));
  std::vector<std::string> order;
  for (const auto& p : t.ok("get_products")) order.push_back(p["code"]);
  // Codes go from the highest leading number down. Spaces in front and text after the digits do
  // not count, so " 12abc" ranks as 12, and codes that do not start with a number come last.
  EXPECT_EQ(order, (std::vector<std::string>{"100", " 12abc", "10", "9", "B2", "A1"}));

  // The code 500 is higher than the others, which puts this product at list[0] in the checks
  // below.
  auto id = add(product("500", 1000, 250, 5));
  exec("UPDATE products SET purchase_price = NULL, reorder_point = NULL WHERE code = 'B2'");
  auto buyer = add_contact("خریدار");
  // Adds a document with one line of two units at 500, so the line is worth 1000 and costs twice
  // unit_cost. It leaves the stock alone, which is why the totals below come from the opening
  // stock and the two saved documents.
  auto one_line = [&](const std::string& type, const std::string& status, const std::string& kind,
                      std::int64_t subtotal, std::optional<std::int64_t> payable, std::int64_t unit_cost) {
    insert_document(t.db().conn(),
                    {.type = type,
                     .status = status,
                     .kind = kind,
                     .contact_id = buyer,
                     .subtotal = subtotal,
                     .payable_amount = payable},
                    {{.product_id = id, .quantity = 2, .unit_price = 500, .unit_cost = unit_cost}});
  };
  one_line("sale", "confirmed", "invoice", 1000, 900, 300);  // 900 - 600
  one_line("sale", "confirmed", "invoice", 1000, 1000, 0);   // costed at the purchase price: 1000 - 500
  one_line("sale", " ", "", 0, std::nullopt, 100);           // blank status and kind count: 1000 - 200
  // This purchase, the draft and the proforma must add nothing to the profit.
  one_line("purchase", "confirmed", "invoice", 1000, 1000, 1);
  one_line("sale", "draft", "invoice", 1000, 1000, 1);
  one_line("sale", "confirmed", "proforma", 1000, 1000, 1);
  save({.type = "purchase"}, {{id, 2.5, 100}});
  save({.type = "return_purchase"}, {{id, 1, 100}});

  auto list = t.ok("get_products");
  ASSERT_EQ(list[0]["code"], "500");
  EXPECT_EQ(list[0]["total_profit"], 300 + 500 + 800);
  // The opening 5 counts as incoming, together with the 2.5 purchased; the 1 returned to the
  // supplier is the outgoing total.
  EXPECT_EQ(list[0]["total_in"], 7.5);
  EXPECT_EQ(list[0]["total_out"], 1.0);
  const json& b2 = list[5];
  ASSERT_EQ(b2["code"], "B2");
  EXPECT_EQ(b2["purchase_price"], 0);
  EXPECT_EQ(b2["reorder_point"], 0.0);
  EXPECT_EQ(b2["total_profit"], 0);

  // The page's text keeps the record's order and writes quantities as reals.
  auto text = t.call("get_products").text;
  // The expected text stops where the value of created_at begins, since that depends on when the
  // test runs.
  std::string head = R"([{"id":)" + std::to_string(id) +
                     R"(,"code":"500","name":"کالا 500","item_type":"good","category":null,"unit":null,)"
                     R"("sale_price":1000,"purchase_price":250,"initial_stock":5.0,"current_stock":6.5,)"
                     R"("reorder_point":0.0,"total_in":7.5,"total_out":1.0,"total_profit":1600,"created_at":")";
  EXPECT_EQ(text.substr(0, head.size()), head);

  // A value of the wrong kind fails the whole list.
  exec("UPDATE products SET sale_price = NULL WHERE code = '9'");
  // The list read a NULL purchase price as 0 above, but a NULL sale price is an error.
  EXPECT_EQ(t.fails("get_products"), "Invalid column type Null at index: 6, name: sale_price");
  exec("UPDATE products SET sale_price = 1500.5 WHERE code = '9'");
  EXPECT_EQ(t.fails("get_products"), "Invalid column type Real at index: 6, name: sale_price");
}

// A product's profit is the sum of its lines, each a share of its document's
// payable amount less its cost, turned into an integer only at the end and
// toward zero: a line here loses two thirds of a unit.
TEST_F(ProductCommands, TheProfitIsTruncatedTowardZeroAfterTheLinesAreSummed) {
  auto once = add(product("1", 1, 5, 0));
  auto twice = add(product("2", 1, 5, 0));
  // The line is worth 1 out of a subtotal of 3, so its share of the payable 1 is 1/3, and less its
  // cost of 1 that makes -2/3.
  auto losing_line = [](std::int64_t product) {
    return Line{.product_id = product, .quantity = 1, .unit_price = 1, .unit_cost = 1};
  };
  insert_document(t.db().conn(), {.subtotal = 3, .payable_amount = 1}, {losing_line(once), losing_line(twice)});
  insert_document(t.db().conn(), {.subtotal = 3, .payable_amount = 1}, {losing_line(twice)});
  std::map<std::string, std::int64_t> profit;
  for (const auto& p : t.ok("get_products")) profit[p["code"]] = p["total_profit"];
  // -2/3 is 0, not -1; -4/3 is -1, not the 0 of two lines truncated apart.
  EXPECT_EQ(profit, (std::map<std::string, std::int64_t>{{"1", 0}, {"2", -1}}));
}

TEST_F(ProductCommands, DeletingAProductUsedOnAnyDocumentIsRefused) {
  auto used = add(product("1", 100, 50, 3));
  // A proforma moves no stock and does not count as invoice usage, yet it is enough to block
  // deletion.
  save({.kind = "proforma"}, {{used, 1, 100}});
  EXPECT_EQ(t.fails("delete_product", {{"id", used}}), "این آیتم در فاکتور استفاده شده و قابل حذف نیست");
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);

  auto free = add(product("2", 100, 50, 3));
  EXPECT_TRUE(t.ok("delete_product", {{"id", free}}).is_null());
  // Deleting an id that does not exist succeeds without changing anything.
  EXPECT_TRUE(t.ok("delete_product", {{"id", 999}}).is_null());
  EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
  // What is left belongs to the refused product; the deleted one took its opening movement and its
  // layer with it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_cost_layers"), 1);
}

TEST_F(ProductCommands, InvoiceUsageCountsOnlyIssuedDocuments) {
  auto usage = [&](std::int64_t id) { return t.ok("product_has_invoice_usage", {{"id", id}}).get<bool>(); };
  auto p = add(product("1"));
  save({.kind = "proforma"}, {{p, 1}});
  save({.status = "cancelled"}, {{p, 1}});
  save({.status = "draft"}, {{p, 1}});
  EXPECT_FALSE(usage(p));
  // A confirmed purchase counts just as a sale would.
  save({.type = "purchase"}, {{p, 1}});
  EXPECT_TRUE(usage(p));
  EXPECT_FALSE(usage(999));

  auto q = add(product("2"));
  auto doc = save({.status = "draft"}, {{q, 1}});
  // A missing status is taken as issued, so the same document that was a draft now counts.
  exec("UPDATE documents SET status = NULL WHERE id = " + std::to_string(doc));
  EXPECT_TRUE(usage(q));
}

TEST_F(ProductCommands, TheNextProductCode) {
  auto code = [&](json args) { return t.ok("generate_product_code", std::move(args)).get<std::string>(); };
  EXPECT_EQ(code(json::object()), "1");
  EXPECT_EQ(code({{"startCode", nullptr}}), "1");
  // The ideographic space is trimmed like an ordinary one, which makes this start code blank and
  // gives the default "1".
  EXPECT_EQ(code({{"startCode", " \u3000 "}}), "1");
  EXPECT_EQ(code({{"startCode", " A-100 "}}), "A-100");
  const auto* cmd = find_command("generate_product_code");
  // The remote reader looks for start_code, not startCode, and a value that is not text falls back
  // to the default instead of failing.
  for (json payload : {json::object(), json{{"start_code", nullptr}}, json{{"start_code", 100}}, json::array()})
    EXPECT_EQ(orv::test::parsed(cmd->run_remote(t.app, payload)).value(), "1") << payload.dump();
  EXPECT_EQ(orv::test::parsed(cmd->run_remote(t.app, {{"start_code", "X-5"}})).value(), "X-5");

  for (std::string_view c : {"7", "0012", "-50", "X9", "+30", "4.5", "+-3", "99999999999999999999"})
    add(product(std::string(c)));
  // With products present the start code is no longer used. The highest code that reads as a whole
  // number is "+30", giving 31; "X9", "4.5" and "+-3" are not whole numbers, and the twenty nines
  // do not fit in 64 bits.
  EXPECT_EQ(code({{"startCode", "1000"}}), "31");
  add(product(" 9223372036854775807 "));
  // The highest code is now the largest signed 64-bit value, so adding one must not be done in
  // that type, where it would overflow.
  EXPECT_EQ(code(json::object()), "9223372036854775808");
}

TEST_F(ProductCommands, RemoteReadersOfTheProductCommands) {
  const auto* add_cmd = find_command("add_product");
  auto by_key = orv::test::parsed(add_cmd->run_remote(t.app, {{"product", product("1", 5, 4)}}));
  // The remote form also takes the product's fields directly as the payload, without the "product"
  // key.
  auto whole = orv::test::parsed(add_cmd->run_remote(t.app, product("2", 5, 4)));
  ASSERT_TRUE(by_key.ok() && whole.ok());
  EXPECT_EQ(whole.value().get<std::int64_t>(), by_key.value().get<std::int64_t>() + 1);
  EXPECT_EQ(orv::test::parsed(add_cmd->run_remote(t.app, {{"product", product("3", -1, 4)}})).error(),
            "قیمت فروش نامعتبر است");

  const auto* upd = find_command("update_product");
  EXPECT_EQ(orv::test::parsed(upd->run_remote(t.app, product("1"))).error(), "Invalid parameters: missing field `id`");
  // update_product has no such flat form: with the id placed among the fields it still asks for
  // `product`.
  auto fields_only = product("1");
  fields_only["id"] = by_key.value();
  EXPECT_EQ(orv::test::parsed(upd->run_remote(t.app, fields_only)).error(),
            "Invalid parameters: missing field `product`");
  EXPECT_TRUE(
      orv::test::parsed(upd->run_remote(t.app, {{"id", by_key.value()}, {"product", product("1", 9, 9)}})).ok());
  // The key productId is not recognised, and the absent id is reported as a null.
  EXPECT_EQ(orv::test::parsed(find_command("delete_product")->run_remote(t.app, {{"productId", 7}})).error(),
            "Invalid param (id): invalid type: null, expected i64");

  // The list needs no parameters: whatever the payload holds, it runs.
  auto list = orv::test::parsed(find_command("get_products")->run_remote(t.app, json(42)));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.value().size(), 2u);
}

}  // namespace
}  // namespace orv::test
