#pragma once
// FIFO cost layers. Every stocked good holds its cost as a queue of layers: a
// quantity that came in at one unit cost, with the sale price proposed for it.
// Opening stock, purchases and sale returns add layers; confirmed sales and
// purchase returns take from the oldest layers first (or first from a layer
// the line names), record each take as an allocation and store the average
// cost per unit on the document line.
//
// The document operations below run on the caller's connection, under its
// lock and inside its transaction; they open, commit and roll back nothing and
// report a failure by throwing orv::Failure with its text.
//
// Order of calls in the document commands:
//   create: insert the lines, then apply_document_cost_layers, then the stock
//           movements.
//   update: restore_document_cost_layers before the stock is reversed and the
//           old lines are deleted (deleting a line drops its allocations
//           without giving anything back); then, after the new lines are
//           inserted, apply_document_cost_layers.
//   delete: list_consumers_of_document_layers, restore_document_cost_layers,
//           delete_document_cost_layers, then the stock reversal and the rest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"
#include "records/text_rows.h"

namespace orv::cost_layers {

namespace texts {
inline constexpr std::string_view layer_not_found = "لایه موجودی یافت نشد";
inline constexpr std::string_view shortage = "لایه موجودی کافی برای کالا (شناسه {}) وجود ندارد";  // product id
inline constexpr std::string_view layer_consumed =
    "امکان کاهش تعداد یا حذف ردیف «{}» وجود ندارد زیرا {} عدد از آن قبلاً در {} استفاده شده است.";
inline constexpr std::string_view unknown_product = "کالای نامشخص";
inline constexpr std::string_view other_invoice = "فاکتور دیگر";
inline constexpr std::string_view consumed_by_others =
    "این فاکتور قابل ویرایش یا حذف نیست زیرا موجودی خریداریشده در آن قبلاً مصرف شده است: {}. ابتدا "
    "فاکتور(های) مذکور را اصلاح یا حذف کنید.";
inline constexpr std::string_view list_separator = "، ";
inline constexpr std::string_view no_invoice_number = "-";
}  // namespace texts

// One document line as the cost layers see it, in line order.
struct CostLayerLine {
  std::optional<std::int64_t> preferred_layer_id;
  std::optional<std::int64_t> suggested_sale_price;
  std::int64_t document_item_id = 0;
  std::int64_t product_id = 0;
  double quantity = 0;
  std::int64_t unit_price = 0;
};

// A good brought in by a purchase or sale return, as its layer is to hold it.
struct LayerSourceLine {
  std::optional<std::int64_t> suggested_sale_price;
  std::int64_t document_item_id = 0;
  std::int64_t product_id = 0;
  double quantity = 0;
  std::int64_t unit_cost = 0;
};

// The cost side of a saved document, with the type, kind and status it is
// stored with. A confirmed, non-proforma sale or purchase return consumes
// layers line by line; a purchase or sale return gets one layer per good
// (reshaped in place when the document is applied again). A document that no
// longer brings goods in (made a draft, cancelled, a pre-invoice, or retyped
// as an outgoing document) loses the layers it created, which is refused
// while other documents have consumed from them.
void apply_document_cost_layers(db::Connection& db, std::int64_t document_id, std::string_view type,
                                std::string_view invoice_kind, std::string_view status,
                                const std::vector<CostLayerLine>& lines);

// Makes the document's own layers follow its lines: same layer ids for goods
// still on it, new layers for new goods, deletion for goods that left. A layer
// may never end up holding less than has already been taken from it.
void sync_document_cost_layers(db::Connection& db, std::int64_t document_id, std::string_view source_type,
                               const std::vector<LayerSourceLine>& lines);

// Gives back everything the document's lines took from layers and deletes
// their allocations.
void restore_document_cost_layers(db::Connection& db, std::int64_t document_id);

// Refuses (with the names of the consuming invoices) when lines of other
// documents have taken from layers this document created.
void list_consumers_of_document_layers(db::Connection& db, std::int64_t document_id);

// Deletes the layers the document created.
void delete_document_cost_layers(db::Connection& db, std::int64_t document_id);

// The opening-stock layer of a product; nothing for a quantity not above 0.
void insert_initial_cost_layer(db::Connection& db, std::int64_t product_id, std::int64_t unit_cost, double quantity);

std::int64_t read_product_purchase_price(db::Connection& db, std::int64_t product_id);
std::int64_t read_product_sale_price(db::Connection& db, std::int64_t product_id);
// True for a service; "کالا با شناسه {id} یافت نشد" when the product cannot be read.
bool product_is_service(db::Connection& db, std::int64_t product_id);

std::string cost_layer_shortage_message(std::int64_t product_id);

// The setting that marks a database whose layers were built. Anything but
// "true" there makes the next opening delete every layer and allocation and
// build them again, so only the build itself may write it.

// Builds the layers once for a database written before they existed, from its
// stock movements, and marks it with the setting keys::kCostLayersBuilt. All of it
// happens in one transaction: a failure leaves the old layers and the setting
// as they were. The opening of a database calls it on every file.
Result<void> migrate_cost_layers(db::Connection& db);

// ---- the page's commands ----------------------------------------------------

struct CostLayer {
  std::int64_t id = 0;
  std::int64_t product_id = 0;
  std::int64_t unit_cost = 0;
  double quantity_initial = 0;
  double quantity_remaining = 0;
  std::string source_type;
  std::optional<std::int64_t> source_document_id;
  std::int64_t suggested_sale_price = 0;
  std::string created_at;
};

struct LayerBreakdownItem {
  std::int64_t layer_id = 0;
  std::int64_t unit_cost = 0;
  std::int64_t suggested_sale_price = 0;
  double quantity = 0;
};

struct FifoPricePreview {
  std::int64_t suggested_unit_price = 0;
  std::int64_t product_sale_price = 0;
  std::vector<LayerBreakdownItem> layer_breakdown;
};

// The unit sale price the layers suggest for selling `quantity` of a product,
// walking the layers the way a sale would consume them. Reads only.
FifoPricePreview compute_fifo_price_preview(db::Connection& db, std::int64_t product_id, double quantity,
                                            std::optional<std::int64_t> preferred_layer_id);

Result<rec::TextRows<CostLayer>> get_product_cost_layers(db::Connection& db, std::int64_t product_id);
Result<void> update_product_cost_layer_sale_price(db::Connection& db, std::int64_t layer_id,
                                                  std::int64_t suggested_sale_price);
Result<FifoPricePreview> preview_fifo_sale_price(db::Connection& db, std::int64_t product_id, double quantity,
                                                 std::optional<std::int64_t> preferred_layer_id);

}  // namespace orv::cost_layers

// The JSON form of the records above.
ORV_RECORD(orv::cost_layers::CostLayer, "CostLayer", field("id", &orv::cost_layers::CostLayer::id),
           field("product_id", &orv::cost_layers::CostLayer::product_id),
           field("unit_cost", &orv::cost_layers::CostLayer::unit_cost),
           field("quantity_initial", &orv::cost_layers::CostLayer::quantity_initial),
           field("quantity_remaining", &orv::cost_layers::CostLayer::quantity_remaining),
           field("source_type", &orv::cost_layers::CostLayer::source_type),
           field("source_document_id", &orv::cost_layers::CostLayer::source_document_id),
           field("suggested_sale_price", &orv::cost_layers::CostLayer::suggested_sale_price),
           field("created_at", &orv::cost_layers::CostLayer::created_at));

ORV_RECORD(orv::cost_layers::LayerBreakdownItem, "LayerBreakdownItem",
           field("layer_id", &orv::cost_layers::LayerBreakdownItem::layer_id),
           field("unit_cost", &orv::cost_layers::LayerBreakdownItem::unit_cost),
           field("suggested_sale_price", &orv::cost_layers::LayerBreakdownItem::suggested_sale_price),
           field("quantity", &orv::cost_layers::LayerBreakdownItem::quantity));

ORV_RECORD(orv::cost_layers::FifoPricePreview, "FifoPricePreview",
           field("suggested_unit_price", &orv::cost_layers::FifoPricePreview::suggested_unit_price),
           field("product_sale_price", &orv::cost_layers::FifoPricePreview::product_sale_price),
           field("layer_breakdown", &orv::cost_layers::FifoPricePreview::layer_breakdown));
