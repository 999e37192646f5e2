// The stock card of one product: the opening row, the movements in date order
// with a running balance, and the row that stands in when nothing else shows.
#include <gtest/gtest.h>

#include "commands/inventory/products_fixture.h"

namespace orv::test {
namespace {

class StockCardTest : public ProductsTest {
 protected:
  json card(std::int64_t product) { return t.ok("get_product_kardex", {{"productId", product}}); }
  void movement(std::int64_t product, const std::string& date, const std::string& type, double quantity,
                std::optional<std::int64_t> document = std::nullopt) {
    auto g = t.db();
    g->run(
        "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, "
        "reference_number, description) VALUES (?1, ?2, ?3, ?4, ?5, 'R', 'D')",
        product, document, date, type, quantity);
  }
  void set_stock(std::int64_t product, double initial, double current) {
    auto g = t.db();
    g->run("UPDATE products SET initial_stock = ?1, current_stock = ?2 WHERE id = ?3", initial, current, product);
  }
  // (date, type, in, out, balance) of each row.
  static std::vector<std::tuple<std::string, std::string, double, double, double>> rows(const json& card) {
    std::vector<std::tuple<std::string, std::string, double, double, double>> out;
    for (const auto& r : card)
      out.emplace_back(r["date"], r["document_type"], r["quantity_in"], r["quantity_out"], r["balance"]);
    return out;
  }
};

TEST_F(StockCardTest, MovementsInDateOrderWithARunningBalanceFromTheOpeningStock) {
  auto p = add(product("1", 0, 0, 10));
  auto buyer = add_contact("خریدار");
  save({.date = "2024-01-01", .invoice_number = "S-1", .contact_id = buyer}, {{p, 3, 100}});
  save({.type = "purchase", .date = "2024-01-02"}, {{p, 5, 80}});
  movement(p, "2024-01-01", "manual_in", 2);  // same date as the sale, written after it
  movement(p, "2023-12-31", "manual_out", 1);
  movement(p, "2024-01-03", "initial", 99);  // an opening movement is never a row of its own
  movement(p, "2024-01-03", "Purchase", 4);  // not an incoming type as written

  json c = card(p);
  using R = std::tuple<std::string, std::string, double, double, double>;
  EXPECT_EQ(rows(c), (std::vector<R>{{"", "initial", 10, 0, 10},
                                     {"2023-12-31", "manual_out", 0, 1, 9},
                                     {"2024-01-01", "sale", 0, 3, 6},
                                     {"2024-01-01", "manual_in", 2, 0, 8},
                                     {"2024-01-02", "purchase", 5, 0, 13},
                                     {"2024-01-03", "Purchase", 0, 4, 9}}));
  EXPECT_EQ(c[0]["description"], "موجودی اولیه");
  EXPECT_TRUE(c[0]["reference_number"].is_null() && c[0]["contact_name"].is_null());
  EXPECT_EQ(c[2]["contact_name"], "خریدار");
  EXPECT_EQ(c[2]["reference_number"], "S-1");
  EXPECT_TRUE(c[4]["contact_name"].is_null());  // a document without a contact
  EXPECT_TRUE(c[3]["contact_name"].is_null());  // a movement without a document

  // The page's text keeps the field order and writes quantities as reals.
  auto r = t.call("get_product_kardex", {{"productId", p}});
  const std::string first = R"([{"date":"","document_type":"initial","description":"موجودی اولیه","quantity_in":10.0,)"
                            R"("quantity_out":0.0,"balance":10.0,"reference_number":null,"contact_name":null},)";
  EXPECT_EQ(r.text.substr(0, first.size()), first);
}

TEST_F(StockCardTest, OpeningAndCurrentStockRows) {
  auto p = add(product("1"));
  set_stock(p, 0, 4);
  json c = card(p);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0]["description"], "موجودی فعلی");
  EXPECT_EQ(rows(c)[0], std::make_tuple(std::string(""), std::string("initial"), 4.0, 0.0, 4.0));

  set_stock(p, 0, 0);
  EXPECT_TRUE(card(p).empty());

  set_stock(p, -2, 0);
  EXPECT_EQ(rows(card(p))[0], std::make_tuple(std::string(""), std::string("initial"), 0.0, 2.0, -2.0));

  // A negligible opening stock gets no row, and the balance still starts from it.
  set_stock(p, 0.0000000005, 0);
  movement(p, "2024-01-01", "sale", 1);
  c = card(p);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_DOUBLE_EQ(c[0]["balance"].get<double>(), -0.9999999995);
}

TEST_F(StockCardTest, UnknownProducts) {
  EXPECT_EQ(t.fails("get_product_kardex", {{"productId", 999}}), "کالا یافت نشد");
  const auto* cmd = find_command("get_product_kardex");
  ASSERT_NE(cmd, nullptr);
  auto r = orv::test::parsed(cmd->run_remote(t.app, {{"productId", 3}}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Invalid param (product_id): invalid type: null, expected i64");
  auto p = add(product("1", 0, 0, 3));
  auto remote = orv::test::parsed(cmd->run_remote(t.app, {{"product_id", p}}));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value()[0]["quantity_in"], 3.0);
}

}  // namespace
}  // namespace orv::test
