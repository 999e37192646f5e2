// Stock movements of documents: which documents move stock, the movement rows
// they leave, the check that refuses selling more than there is, and taking a
// document's movements back.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/inventory/products_fixture.h"

namespace orv::test {
namespace {

// Exercises the stock functions on two paths. Documents saved through the fixture change
// products.current_stock and leave movement rows, which the tests read back, while check and
// check_update call the refusal logic directly and turn a Failure into its text. Because the
// checks compare against the stored stock, the products and documents made earlier in a test
// decide the answer. Reversal is the opposite path: it undoes a document's effect on the stock and
// removes its rows.
class StockTest : public ProductsTest {
 protected:
  // Returns an empty string when the document is accepted. The over-stock setting is read again on
  // each call, so a test can change it between two checks.
  std::string check(const Doc& d, const std::vector<Line>& lines) {
    auto g = t.db();
    try {
      stock::check_document_stock(g.conn(), d.type, d.kind, d.status, stock_lines(lines),
                                  stock::is_out_over_stock_allowed(g.conn()));
    } catch (const Failure& e) {
      return e.what();
    }
    return "";
  }
  // The id must be that of the document as already saved, since its existing effect on the stock
  // enters into the decision.
  std::string check_update(std::int64_t id, const Doc& d, const std::vector<Line>& lines) {
    auto g = t.db();
    try {
      stock::check_document_stock_for_update(g.conn(), id, d.type, d.kind, d.status, stock_lines(lines),
                                             stock::is_out_over_stock_allowed(g.conn()));
    } catch (const Failure& e) {
      return e.what();
    }
    return "";
  }
  struct Movement {
    std::string type;
    double quantity;
    std::int64_t unit_price;
    double balance_after;
    std::string reference, description;
    // Quantities are compared exactly, which works because the tests use values such as 2.5 that a
    // double holds without rounding.
    bool operator==(const Movement&) const = default;
  };
  // Rows come in the order they were written, which lets a test match them with the document's
  // lines. An empty result means the document moved nothing or was reversed.
  std::vector<Movement> movements(std::int64_t doc) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT movement_type, quantity, unit_price, balance_after, reference_number, description "
        "FROM stock_movements WHERE document_id = ?1 ORDER BY id");
    s.bind(1, doc);
    std::vector<Movement> out;
    while (s.step()) out.push_back({s.text(0), s.f64(1), s.i64(2), s.f64(3), s.text(4), s.text(5)});
    return out;
  }
  // Takes the available quantity as text, so the expected message also fixes how the number is
  // written.
  static std::string shortage(const std::string& name, const std::string& available) {
    return "موجودی کالای «" + name + "» کافی نیست (موجودی قابل استفاده: " + available + ")";
  }
};

TEST_F(StockTest, DocumentTypesAreNormalised) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "sale"},
      {"", "sale"},
      {" \t", "sale"},
      {"sale", "sale"},
      {"buy", "purchase"},
      {"purchase", "purchase"},
      {" sale_return\u00a0", "return_sale"},
      {"return_sale", "return_sale"},
      {"purchase_return", "return_purchase"},
      {"return_purchase", "return_purchase"},
      {" SALE ", "SALE"},
      {"Purchase", "Purchase"},
  };
  // Blank or absent types become "sale", and the trimming includes the no-break space. Letter case
  // is kept, so " SALE " loses its spaces but does not become "sale".
  for (const auto& [in, want] : cases) EXPECT_EQ(stock::normalize_document_type(in), want) << in.value_or("<none>");
  // A direction of 0 means that a document of this type moves no stock.
  EXPECT_EQ(stock::document_stock_direction("SALE"), 0);
}

TEST_F(StockTest, ConfirmedDocumentsWriteOneMovementPerGoodsLine) {
  auto p = add(product("1", 100, 50, 10));
  auto q = add(product("2", 100, 50, 0));
  auto service = add(product("3", 100, 0, 0, "service"));
  // Two lines give one movement, because the service line leaves neither a row nor a change in
  // stock.
  auto sale = save({.date = "2024-03-01", .invoice_number = "F-12"}, {{p, 3, 120}, {service, 2, 80}});
  EXPECT_DOUBLE_EQ(stock_of(p), 7);
  EXPECT_DOUBLE_EQ(stock_of(service), 0);
  EXPECT_EQ(movements(sale), (std::vector<Movement>{{"sale", 3, 120, 7, "F-12", "فروش — F-12"}}));

  auto unnumbered = save({.type = "purchase"}, {{p, 4, 60}, {q, 2.5, 60}});
  // The balance is kept per product: 7 + 4 = 11 for the first line and 0 + 2.5 for the second.
  // Without an invoice number the description falls back to the document's id.
  EXPECT_EQ(movements(unnumbered),
            (std::vector<Movement>{{"purchase", 4, 60, 11, "", "خرید — سند #" + std::to_string(unnumbered)},
                                   {"purchase", 2.5, 60, 2.5, "", "خرید — سند #" + std::to_string(unnumbered)}}));
  auto ret = save({.type = "return_purchase", .invoice_number = "R-1"}, {{q, 1, 60}});
  EXPECT_EQ(movements(ret)[0].description, "برگشت از خرید — R-1");
  auto ret_sale = save({.type = "return_sale", .invoice_number = "R-2"}, {{q, 1, 60}});
  EXPECT_EQ(movements(ret_sale)[0].description, "برگشت از فروش — R-2");
  // The purchase return took 1 from 2.5 and the sale return brought it back.
  EXPECT_DOUBLE_EQ(stock_of(q), 2.5);

  // Nothing moves for drafts, cancelled documents, pre-invoices and types
  // without a direction, however large the quantities.
  for (Doc d : {Doc{.status = "draft"}, Doc{.status = "cancelled"}, Doc{.kind = "proforma"}, Doc{.type = "SALE"}}) {
    auto id = save(d, {{p, 1000, 1}});
    EXPECT_TRUE(movements(id).empty());
    EXPECT_EQ(check(d, {{p, 1000, 1}}), "");
  }
  EXPECT_DOUBLE_EQ(stock_of(p), 11);
}

TEST_F(StockTest, TheStockCheckRefusesSellingMoreThanThereIs) {
  auto five = add(product("1", 0, 0, 5));
  auto half = add(product("2", 0, 0, 2.5));
  auto service = add(product("3", 0, 0, 0, "service"));
  struct Case {
    std::int64_t product;
    double quantity;
    std::string type;
    std::string refusal;
  };
  // An excess of 0.0000000005 is tolerated and one of 0.001 is not. A purchase return takes goods
  // out and is checked like a sale, while incoming types and services pass at any quantity tried
  // here.
  const Case cases[] = {
      {five, 5, "sale", ""},
      {five, 5.0000000005, "sale", ""},
      {five, 5.001, "sale", shortage("کالا 1", "5")},
      {half, 3, "sale", shortage("کالا 2", "2.50")},
      {half, 3, "return_purchase", shortage("کالا 2", "2.50")},
      {half, 300, "purchase", ""},
      {half, 300, "return_sale", ""},
      {service, 9, "sale", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(check({.type = c.type}, {{c.product, c.quantity}}), c.refusal) << c.quantity;

  // Each line is compared with the stored stock on its own.
  EXPECT_EQ(check({}, {{five, 4}, {five, 4}}), "");
  std::string missing = "کالا با شناسه 999 یافت نشد";
  // The first line is fine, so the missing product is found on the second.
  EXPECT_EQ(check({}, {{five, 1}, {999, 1}}), missing);
  // Applying the movements finds the missing product by itself, without a check having run first.
  EXPECT_EQ(fails_in_tx([&](db::Connection& c) {
              stock::apply_document_stock_movements(c, 1, "sale", "invoice", "confirmed", "2024-01-01", std::nullopt,
                                                    {{999, 1, 0}});
            }),
            missing);
}

TEST_F(StockTest, SellingBeyondStockNeedsTheExactSetting) {
  auto p = add(product("1", 0, 0, 5));
  // These values look like a yes but leave the refusal in place: the setting is compared without
  // trimming or changing case.
  for (std::string_view off : {"TRUE", " true", "yes"}) {
    allow_out_over_stock(std::string(off));
    EXPECT_EQ(check({}, {{p, 8}}), shortage("کالا 1", "5")) << off;
  }
  allow_out_over_stock("true");
  EXPECT_EQ(check({}, {{p, 8}}), "");
  // With the setting on, the stock may go below zero: 5 - 12 = -7.
  save({}, {{p, 6}, {p, 6}});
  EXPECT_DOUBLE_EQ(stock_of(p), -7);
}

TEST_F(StockTest, AnUpdateIsCheckedWithWhatTheDocumentAlreadyTook) {
  auto p = add(product("1", 0, 0, 5));
  auto sale = save({}, {{p, 5}});
  EXPECT_DOUBLE_EQ(stock_of(p), 0);
  // The stock is 0, but the 5 this sale took are counted as available again, so 5 passes and 6 is
  // refused.
  EXPECT_EQ(check_update(sale, {}, {{p, 5}}), "");
  EXPECT_EQ(check_update(sale, {}, {{p, 6}}), shortage("کالا 1", "5"));

  auto q = add(product("2"));
  auto purchase = save({.type = "purchase"}, {{q, 4}});
  // The purchase becomes a sale here. Without the 4 it brought in, the stock would be 0, so not
  // even one unit can be sold.
  EXPECT_EQ(check_update(purchase, {}, {{q, 1}}), shortage("کالا 2", "0"));
}

TEST_F(StockTest, ReversalTakesEveryMovementBack) {
  auto p = add(product("1", 0, 0, 10));
  auto sale = save({}, {{p, 3}});
  auto purchase = save({.type = "purchase"}, {{p, 2}});
  // The stock stands at 10 - 3 + 2 = 9. Undoing the sale adds 3 and undoing the purchase takes 2,
  // which gives 10 again.
  in_tx([&](db::Connection& c) {
    stock::reverse_document_stock_movements(c, sale);
    stock::reverse_document_stock_movements(c, purchase);
    stock::reverse_document_stock_movements(c, 12345);  // no movements: nothing changes
  });
  EXPECT_DOUBLE_EQ(stock_of(p), 10);
  EXPECT_TRUE(movements(sale).empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM stock_movements"), 1);  // the opening movement stays
}

TEST_F(StockTest, ANegativeLineIsTakenBackExactly) {
  auto p = add(product("1", 0, 0, 10));
  // A negative quantity on a sale raises the stock, here from 10 to 12. The reversal has to keep
  // the sign and take the 2 away; working from the absolute value would add them once more.
  auto sale = save({}, {{p, -2}});
  EXPECT_DOUBLE_EQ(stock_of(p), 12);
  in_tx([&](db::Connection& c) { stock::reverse_document_stock_movements(c, sale); });
  EXPECT_DOUBLE_EQ(stock_of(p), 10);
}

TEST_F(StockTest, QuantitiesInMessages) {
  // Whole numbers are written without decimals and others with two, and a value a hair below 5
  // counts as whole. 1e30 is held at the largest 64-bit integer, since converting a double outside
  // that range is undefined in C++.
  const std::pair<double, std::string_view> cases[] = {
      {5, "5"}, {2.5, "2.50"}, {-3, "-3"}, {4.9999999999, "5"}, {1e30, "9223372036854775807"},
  };
  for (auto [x, want] : cases) EXPECT_EQ(stock::format_stock_quantity(x), want) << x;
}

}  // namespace
}  // namespace orv::test
