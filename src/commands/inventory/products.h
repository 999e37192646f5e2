#pragma once
// The product catalogue: goods and services with their codes, prices and stock
// figures, the stock card of one product and the bulk change of prices.
//
// A product's opening stock has three traces that must agree: initial_stock and
// current_stock on the row, one stock movement of type "initial", and one cost
// layer of source type "initial". add_product writes them together and
// update_product moves them together.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/text_rows.h"

namespace orv {

// One product as the page and other installations hand it over. The listed
// product holds the same fields and more; both records list the fields from
// code to initial_stock in this order (ORV_PRODUCT_DETAILS_FIELDS in
// products.cpp), while reorder_point and note stand at their own places.
struct ProductInput {
  std::string code;
  std::string name;
  std::string item_type;
  std::optional<std::string> category;
  std::optional<std::string> unit;
  std::int64_t sale_price = 0;
  std::int64_t purchase_price = 0;
  double initial_stock = 0;
  double reorder_point = 0;
  std::optional<std::string> note;
};

// One product as the product list shows it.
struct Product : ProductInput {
  std::int64_t id = 0;
  double current_stock = 0;
  double total_in = 0;
  double total_out = 0;
  std::int64_t total_profit = 0;
  std::string created_at;
  std::optional<std::int64_t> created_by;
};

// A change of the sale price, the purchase price or both of several products.
struct BulkPriceUpdateInput {
  std::vector<std::int64_t> ids;
  std::string field;      // "sale", "purchase" or "both"
  std::string mode;       // "percent" or "fixed"
  std::string direction;  // "increase" or "decrease"
  double value = 0;
  std::optional<std::int64_t> round_to;
};

// One row of a product's stock card.
struct KardexEntry {
  std::string date;
  std::string document_type;
  std::optional<std::string> description;
  double quantity_in = 0;
  double quantity_out = 0;
  double balance = 0;
  std::optional<std::string> reference_number;
  std::optional<std::string> contact_name;
};

namespace products {

namespace texts {
inline constexpr std::string_view sale_price_invalid = "قیمت فروش نامعتبر است";
inline constexpr std::string_view purchase_price_invalid = "قیمت خرید نامعتبر است";
inline constexpr std::string_view initial_stock_invalid = "موجودی اولیه نامعتبر است";
inline constexpr std::string_view stock_would_go_negative = "این تغییر باعث منفی شدن موجودی میشود";
inline constexpr std::string_view opening_stock_already_used =
    "بخشی از موجودی اولیه قبلاً از انبار خارج شده و کاهش آن ممکن نیست";
inline constexpr std::string_view used_on_invoice = "این آیتم در فاکتور استفاده شده و قابل حذف نیست";
inline constexpr std::string_view opening_movement_new = "موجودی اولیه هنگام تعریف کالا";
inline constexpr std::string_view opening_movement_corrected = "موجودی اولیه (اصلاح)";
inline constexpr std::string_view product_not_found = "کالا یافت نشد";
inline constexpr std::string_view card_opening = "موجودی اولیه";
inline constexpr std::string_view card_current = "موجودی فعلی";
inline constexpr std::string_view invoice_label = "«{}» در فاکتور {}";
inline constexpr std::string_view nothing_selected = "هیچ کالایی انتخاب نشده است";
inline constexpr std::string_view value_invalid = "مقدار نامعتبر است";
inline constexpr std::string_view mode_invalid = "نوع محاسبه نامعتبر است";
inline constexpr std::string_view direction_invalid = "جهت تغییر نامعتبر است";
inline constexpr std::string_view field_invalid = "فیلد قیمت نامعتبر است";
}  // namespace texts

// The product list's own two statements: its rows with their movement totals,
// and the profit of every counted sale line (kept here so that the list's
// benchmark steps exactly what the command runs).
extern const std::string_view kProductRowsSql;
extern const std::string_view kProfitLinesSql;

// "service" exactly gives "service"; every other text gives "good".
std::string normalize_item_type(const std::string& item_type);

// The product's name; "Query returned no rows" for an unknown id.
std::string query_product_name(db::Connection& db, std::int64_t product_id);

// One label per (product name, invoice number) pair: «name» در فاکتور number.
std::vector<std::string> format_product_invoice_labels(
    const std::vector<std::pair<std::string, std::string>>& name_and_invoice);

// How a bulk change turns one current price into the new one.
struct PriceChange {
  std::string mode;  // "percent" or "fixed"
  double value = 0;
  double sign = 1;                   // +1 increase, -1 decrease
  std::optional<std::int64_t> step;  // round to a multiple of it
};
std::int64_t changed_price(std::int64_t current, const PriceChange& c);

// ---- commands -----------------------------------------------------------------

Result<std::int64_t> add_product(db::Connection& db, ProductInput product);
Result<void> update_product(db::Connection& db, std::int64_t id, ProductInput product);
Result<rec::TextRows<Product>> get_products(db::Connection& db);
Result<void> delete_product(db::Connection& db, std::int64_t id);
Result<std::string> generate_product_code(db::Connection& db, std::optional<std::string> start_code);
Result<bool> product_has_invoice_usage(db::Connection& db, std::int64_t id);
Result<std::vector<KardexEntry>> get_product_kardex(db::Connection& db, std::int64_t product_id);
Result<std::int64_t> bulk_update_product_prices(db::Connection& db, BulkPriceUpdateInput input);

}  // namespace products
}  // namespace orv

// The JSON form of the records above.
// The fields from code to initial_stock of ProductInput, for the record T.
#define ORV_PRODUCT_DETAILS_FIELDS(T)                                                                \
  field("code", &T::code), field("name", &T::name), field("item_type", &T::item_type),               \
      field("category", &T::category), field("unit", &T::unit), field("sale_price", &T::sale_price), \
      field("purchase_price", &T::purchase_price), field("initial_stock", &T::initial_stock)

ORV_RECORD(orv::ProductInput, "ProductInput", ORV_PRODUCT_DETAILS_FIELDS(orv::ProductInput),
           field("reorder_point", &orv::ProductInput::reorder_point), field("note", &orv::ProductInput::note));

ORV_RECORD(orv::Product, "Product", field("id", &orv::Product::id), ORV_PRODUCT_DETAILS_FIELDS(orv::Product),
           field("current_stock", &orv::Product::current_stock), field("reorder_point", &orv::Product::reorder_point),
           field("total_in", &orv::Product::total_in), field("total_out", &orv::Product::total_out),
           field("total_profit", &orv::Product::total_profit), field("created_at", &orv::Product::created_at),
           field("created_by", &orv::Product::created_by), field("note", &orv::Product::note));

ORV_RECORD(orv::BulkPriceUpdateInput, "BulkPriceUpdateInput", field("ids", &orv::BulkPriceUpdateInput::ids),
           field("field", &orv::BulkPriceUpdateInput::field), field("mode", &orv::BulkPriceUpdateInput::mode),
           field("direction", &orv::BulkPriceUpdateInput::direction), field("value", &orv::BulkPriceUpdateInput::value),
           field("round_to", &orv::BulkPriceUpdateInput::round_to));

ORV_RECORD(orv::KardexEntry, "KardexEntry", field("date", &orv::KardexEntry::date),
           field("document_type", &orv::KardexEntry::document_type),
           field("description", &orv::KardexEntry::description), field("quantity_in", &orv::KardexEntry::quantity_in),
           field("quantity_out", &orv::KardexEntry::quantity_out), field("balance", &orv::KardexEntry::balance),
           field("reference_number", &orv::KardexEntry::reference_number),
           field("contact_name", &orv::KardexEntry::contact_name));
