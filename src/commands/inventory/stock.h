#pragma once
// Stock movements of documents. A confirmed document that is not a pre-invoice
// moves the stock of the goods on it: sales and purchase returns take stock
// out, purchases and sale returns bring it in. These operations are called by
// the document commands while they hold the database lock; they run on the
// caller's connection and never open, commit or roll back a transaction.
//
// Every operation reports a failure by throwing orv::Failure with the text the
// user sees (a Persian refusal or the database's own message); the caller's
// db::Tx guard then rolls back whatever was written.
//
// How the document commands use them:
//   create: normalize_document_type; is_out_over_stock_allowed and
//           check_document_stock (no credits) before the transaction; inside
//           it, after the row, the items and the cost layers,
//           apply_document_stock_movements with the new id, the date and the
//           invoice number.
//   update: is_out_over_stock_allowed and check_document_stock_for_update
//           before the transaction; inside it, after the cost layers are
//           given back, reverse_document_stock_movements; then the rewrite and
//           apply_document_stock_movements with the new values.
//   delete: inside the transaction, after the cost-layer steps,
//           reverse_document_stock_movements.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/connection.h"

namespace orv::stock {

namespace texts {
inline constexpr std::string_view sale = "فروش";
inline constexpr std::string_view purchase = "خرید";
inline constexpr std::string_view return_sale = "برگشت از فروش";
inline constexpr std::string_view return_purchase = "برگشت از خرید";
inline constexpr std::string_view separator = " — ";
inline constexpr std::string_view document_ref = "سند #";  // + document id
inline constexpr std::string_view shortage = "موجودی کالای «{}» کافی نیست (موجودی قابل استفاده: {})";
inline constexpr std::string_view product_missing = "کالا با شناسه {} یافت نشد";  // product id
}  // namespace texts

// A quantity difference within this tolerance counts as zero.
inline constexpr double kEps = 1e-9;

// One goods line of a document, in item order.
struct StockItem {
  std::int64_t product_id = 0;
  double quantity = 0;
  std::int64_t unit_price = 0;
};

// Per product, what the document's current movements would give back to the
// stock if they were taken back.
using Credits = std::unordered_map<std::int64_t, double>;

// The canonical document type: trimmed; none, "" and "sale" -> "sale";
// "buy"/"purchase" -> "purchase"; "return_sale"/"sale_return" -> "return_sale";
// "return_purchase"/"purchase_return" -> "return_purchase"; anything else is
// returned trimmed (and then has no stock direction).
std::string normalize_document_type(const std::optional<std::string>& type);

// -1 for a type that takes stock out, +1 for one that brings it in, 0 for none.
int document_stock_direction(std::string_view type);

// Whether a stored movement type counts as stock coming in.
bool is_incoming_movement(std::string_view movement_type);

// The Persian label of a canonical type ("" when it has none).
std::string movement_label(std::string_view type);

// On only when the setting allow_out_over_stock is exactly "true". Never fails.
bool is_out_over_stock_allowed(db::Connection& db);

// A quantity as messages show it: a whole number without decimals, else two decimals.
std::string format_stock_quantity(double x);

// The item type of one product, blank read as "good". A product that cannot be
// read: "کالا با شناسه {id} یافت نشد".
std::string product_item_type(db::Connection& db, std::int64_t product_id);

// The item type of each line's product, in line order ("good" for blank).
// A product that cannot be read: "کالا با شناسه {id} یافت نشد".
std::vector<std::string> load_stock_item_types(db::Connection& db, const std::vector<StockItem>& items);

// Refuses a confirmed, non-proforma outgoing document whose goods lines need
// more than the stock holds (plus the credits, when given), unless selling
// beyond the stock is allowed. Writes nothing.
void check_document_stock(db::Connection& db, std::string_view type, std::string_view invoice_kind,
                          std::string_view status, const std::vector<StockItem>& items, bool allow_out_over_stock,
                          const Credits* credits = nullptr);

// The same check for a document being rewritten: what its current movements
// took out (or brought in) is credited back first.
void check_document_stock_for_update(db::Connection& db, std::int64_t document_id, std::string_view type,
                                     std::string_view invoice_kind, std::string_view status,
                                     const std::vector<StockItem>& items, bool allow_out_over_stock);

// Writes one movement per goods line and moves each product's current stock.
// Does nothing unless the document is confirmed, not a pre-invoice, and of a
// type with a direction.
void apply_document_stock_movements(db::Connection& db, std::int64_t document_id, std::string_view type,
                                    std::string_view invoice_kind, std::string_view status, std::string_view date,
                                    const std::optional<std::string>& reference, const std::vector<StockItem>& items);

// Takes every movement of the document back out of its product's stock and
// deletes the movements.
void reverse_document_stock_movements(db::Connection& db, std::int64_t document_id);

}  // namespace orv::stock
