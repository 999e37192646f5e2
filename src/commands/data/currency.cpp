#include "commands/data/currency.h"

#include <cstdlib>
#include <filesystem>

#include "commands/data/backup.h"
#include "commands/settings/settings.h"
#include "core/clock.h"
#include "core/rounding.h"
#include "core/trim.h"
#include "db/text.h"
#include "table/command.h"

namespace orv::currency {
namespace fs = std::filesystem;

namespace texts {
inline constexpr std::string_view invalid_direction = "جهت تبدیل نامعتبر است: ";
// "می‌شوند" carries a zero-width non-joiner.
inline constexpr std::string_view rounding_needs_consent =
    " مبلغ مضرب ۱۰ نیستند و با تبدیل به تومان گرد می\u200cشوند. برای ادامه باید گرد شدن را تأیید کنید.";
// "پشتیبان‌گیری" carries a zero-width non-joiner.
inline constexpr std::string_view backup_failed = "پشتیبان\u200cگیری پیش از تبدیل انجام نشد، تبدیل متوقف شد: ";
inline constexpr std::string_view already_head = "مبالغ دیتابیس همین حالا به ";
inline constexpr std::string_view already_tail = " است؛ تبدیل دوباره انجام نمیشود.";
inline constexpr std::string_view column_failed = "خطا در تبدیل ";
inline constexpr std::string_view labels_failed = "خطا در بروزرسانی برچسب فاکتورها: ";
inline constexpr std::string_view precision_failed = "خطا در بروزرسانی اعشار فاکتورها: ";
inline constexpr std::string_view default_failed = "خطا در بروزرسانی ";
inline constexpr std::string_view settings_failed = "خطا در بروزرسانی تنظیمات واحد پول: ";
}  // namespace texts

namespace {

struct DirectionSpec {
  std::string_view direction;
  std::string_view from_label;
  std::string_view to_label;
  std::string_view target_preset;
  bool multiply;
};

constexpr DirectionSpec kDirections[] = {
    {"toman_to_rial", "تومان", "ریال", "rial", true},
    {"rial_to_toman", "ریال", "تومان", "toman", false},
};

// Exact names only: no trimming, letter case counts.
Result<DirectionSpec> find_direction(const std::string& direction) {
  for (const auto& d : kDirections)
    if (d.direction == direction) return d;
  return err(std::string(texts::invalid_direction) + direction);
}

using settings::stored_text;
namespace keys = settings::keys;

// A conversion into the unit the last conversion left the amounts in would
// convert them twice. The display preset says nothing about the amounts (a
// new file names "toman" whatever unit its prices were typed in), so only a
// conversion this program made is trusted; until then every request is taken
// at its word.
Result<void> refuse_same_unit(db::Connection& db, const DirectionSpec& d) {
  auto last = stored_text(db, keys::kCurrencyConvertedTo);
  if (last && *last == d.target_preset)
    return err(std::string(texts::already_head) + std::string(d.to_label) + std::string(texts::already_tail));
  return ok();
}

// Names come only from the fixed column list, never from a caller.
std::int64_t count_or_zero(db::Connection& db, const std::string& sql) {
  try {
    return db.one_i64(sql).value_or(0);
  } catch (const Failure&) {
    return 0;
  }
}

std::vector<ColumnRef> existing_columns(db::Connection& db) {
  std::vector<ColumnRef> out;
  for (const auto& c : convertible_money_columns()) {
    try {
      if (db.table_exists(c.table) && db.column_exists(c.table, c.column)) out.push_back(c);
    } catch (const Failure&) {
    }
  }
  return out;
}

std::string nonzero(const ColumnRef& c) { return "COALESCE(" + std::string(c.column) + ", 0) <> 0"; }

CurrencyConversionPreview build_preview(db::Connection& db, const DirectionSpec& d) {
  CurrencyConversionPreview p;
  p.direction = d.direction;
  p.multiply = d.multiply;
  p.from_label = d.from_label;
  p.to_label = d.to_label;
  for (const auto& c : existing_columns(db)) {
    std::string from = "SELECT COUNT(*) FROM " + std::string(c.table) + " WHERE " + nonzero(c);
    p.affected_rows += count_or_zero(db, from);
    if (d.multiply) continue;
    std::int64_t m = count_or_zero(db, from + " AND COALESCE(" + std::string(c.column) + ", 0) % 10 <> 0");
    if (m > 0) {
      p.indivisible_details.push_back({std::string(c.table), std::string(c.column), m});
      p.indivisible_rows += m;
    }
  }
  return p;
}

Result<CurrencyConversionPreview> preview_currency_conversion(db::Connection& db, std::string direction) {
  auto d = find_direction(direction);
  if (!d.ok()) return err(d.error());
  if (auto r = refuse_same_unit(db, *d); !r) return err(r.error());
  return build_preview(db, *d);
}

// One statement of the transaction; its failure carries the step's text.
template <class F>
void step(std::string_view text, F&& f) {
  try {
    f();
  } catch (const Failure& e) {
    fail(std::string(text) + e.what());
  }
}

// Every amount, the documents' labels and precision, the fixed default
// amounts and the currency settings, in one transaction: a failure anywhere
// leaves all of them as they were.
std::int64_t convert(db::Connection& db, const DirectionSpec& d) {
  db::Tx tx(db);
  // Checked again under the lock: of two conversions asked at once, the
  // second finds the first one's unit.
  if (auto r = refuse_same_unit(db, d); !r) fail(r.error());
  std::int64_t updated = 0;
  for (const auto& c : existing_columns(db)) {
    std::string col(c.column);
    std::string set =
        d.multiply ? "COALESCE(" + col + ", 0) * 10" : "CAST(ROUND(COALESCE(" + col + ", 0) / 10.0) AS INTEGER)";
    step(std::string(texts::column_failed) + std::string(c.table) + "." + col + ": ", [&] {
      updated += db.run("UPDATE " + std::string(c.table) + " SET " + col + " = " + set + " WHERE " + nonzero(c));
    });
  }
  if (db.column_exists("documents", "currency_label"))
    step(texts::labels_failed, [&] { db.run("UPDATE documents SET currency_label = ?1", d.to_label); });
  if (db.column_exists("documents", "currency_precision"))
    step(texts::precision_failed, [&] { db.run("UPDATE documents SET currency_precision = 0"); });
  const std::pair<std::string_view, std::string_view> defaults[] = {
      {keys::kTaxValueDefault, keys::kTaxModeDefault}, {keys::kDiscountValueDefault, keys::kDiscountModeDefault}};
  for (const auto& [value_key, mode_key] : defaults) {
    if (stored_text(db, mode_key).value_or("percent") != "fixed") continue;
    std::string text(text::trim(stored_text(db, value_key).value_or("0")));
    char* end = nullptr;
    double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) v = 0;
    if (v == 0) continue;
    std::int64_t next = round_to_i64(d.multiply ? v * 10 : v / 10);
    step(std::string(texts::default_failed) + std::string(value_key) + ": ",
         [&] { settings::store_text(db, value_key, std::to_string(next)); });
  }
  step(texts::settings_failed, [&] {
    settings::store_text(db, keys::kCurrencyLabel, d.to_label);
    settings::store_text(db, keys::kCurrencyPreset, d.target_preset);
    settings::store_text(db, keys::kCurrencyPrecision, "0");
    settings::store_text(db, keys::kCurrencyConvertedTo, d.target_preset);
  });
  tx.commit();
  return updated;
}

// Preview, consent to rounding, the copy, then the conversion: each takes the
// lock for its own run. Nothing is converted unless the copy was made and
// passed its check.
Result<CurrencyConversionResult> apply_currency_conversion(App& app, std::string direction, bool force) {
  auto d = find_direction(direction);
  if (!d.ok()) return err(d.error());
  CurrencyConversionPreview preview;
  std::string database_path;
  {
    auto g = app.db->lock();
    if (auto r = refuse_same_unit(g.conn(), *d); !r) return err(r.error());
    preview = build_preview(g.conn(), *d);
    database_path = app.db->path();
  }
  if (!d->multiply && preview.indivisible_rows > 0 && !force)
    return err(std::to_string(preview.indivisible_rows) + std::string(texts::rounding_needs_consent));
  std::string backup_path = conversion_backup_path(database_path, clock::local_time_text("%Y%m%d-%H%M%S"));
  if (auto r = backup::backup_database_to_file(*app.db, backup_path); !r)
    return err(std::string(texts::backup_failed) + r.error());
  auto g = app.db->lock();
  auto updated = catch_text([&]() -> Result<std::int64_t> { return convert(g.conn(), *d); }, [] {});
  if (!updated.ok()) return err(updated.error());
  return CurrencyConversionResult{std::string(d->direction), *updated,
                                  preview.indivisible_rows,  backup_path,
                                  std::string(d->to_label),  std::string(d->target_preset)};
}

const Registration currency_commands{
    command("preview_currency_conversion", Runs::task, preview_currency_conversion, arg<std::string>("direction")),
    command("apply_currency_conversion", Runs::task, apply_currency_conversion, arg<std::string>("direction"),
            arg<bool>("force")),
};

}  // namespace

// The amounts that manual receipts and payments settled (debts, other
// payments) are money too: left in the old unit, a receipt's settlements
// would no longer add up to its settled part.
const std::vector<ColumnRef>& convertible_money_columns() {
  static const std::vector<ColumnRef> columns = {
      {"products", "sale_price"},
      {"products", "purchase_price"},
      {"documents", "subtotal"},
      {"documents", "tax_value"},
      {"documents", "discount_value"},
      {"documents", "payable_amount"},
      {"documents", "total_amount"},
      {"documents", "paid_amount"},
      {"documents", "remaining_amount"},
      {"document_items", "unit_price"},
      {"document_items", "line_total"},
      {"document_items", "discount_value"},
      {"document_items", "tax_value"},
      {"document_items", "unit_cost"},
      {"document_items", "suggested_sale_price"},
      {"document_payments", "payment_amount"},
      {"stock_movements", "unit_price"},
      {"expenses", "amount"},
      {"expenses", "total_amount"},
      {"expenses", "tax_amount"},
      {"incomes", "amount"},
      {"incomes", "total_amount"},
      {"incomes", "tax_amount"},
      {"installment_sales", "total_amount"},
      {"installment_sales", "down_payment"},
      {"installment_sales", "installment_amount"},
      {"installment_sales", "profit_amount"},
      {"installment_sales", "total_with_profit"},
      {"installment_sales", "paid_amount"},
      {"installment_sales", "remaining_amount"},
      {"installments", "amount"},
      {"installments", "paid_amount"},
      {"installments", "remaining_amount"},
      {"contact_manual_payments", "amount"},
      {"contact_manual_payments", "remaining_amount"},
      {"manual_payment_settlements", "amount"},
      {"cheques_received", "amount"},
      {"cheques_issued", "amount"},
      {"manual_debts", "amount"},
      {"manual_debts", "remaining_amount"},
      {"product_cost_layers", "unit_cost"},
      {"product_cost_layers", "suggested_sale_price"},
      {"document_item_cost_allocations", "unit_cost"},
      {"financial_accounts", "initial_balance"},
      {"financial_accounts", "balance"},
      {"account_ledger_entries", "amount"},
      {"account_transfers", "amount"},
  };
  return columns;
}

std::string conversion_backup_path(const std::string& database_path, const std::string& stamp) {
  fs::path p(database_path);
  std::string stem = p.has_filename() ? p.stem().string() : std::string();
  if (stem.empty() || !db::valid_utf8(stem)) stem = "database";
  return (p.parent_path() / (stem + "-before-currency-" + stamp + ".db")).string();
}

}  // namespace orv::currency
