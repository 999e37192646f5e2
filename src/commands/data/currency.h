#pragma once
// Converting every stored amount between toman and rial (one toman is ten
// rial). The conversion is all or nothing: a copy of the database is taken
// first, then every money column, the documents' labels and the currency
// settings change in one transaction. The settings say which unit the books
// are in now, and a conversion into the unit they already have is refused,
// so that asking twice never multiplies or divides twice.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/contract.h"

namespace orv::currency {

struct IndivisibleColumn {
  std::string table;
  std::string column;
  std::int64_t rows = 0;
};

struct CurrencyConversionPreview {
  std::string direction;
  std::int64_t factor = 10;
  bool multiply = false;
  std::string from_label;
  std::string to_label;
  std::int64_t affected_rows = 0;
  std::int64_t indivisible_rows = 0;
  std::vector<IndivisibleColumn> indivisible_details;
};

struct CurrencyConversionResult {
  std::string direction;
  std::int64_t updated_rows = 0;
  std::int64_t rounded_rows = 0;
  std::string backup_path;
  std::string currency_label;
  std::string currency_preset;
};

struct ColumnRef {
  std::string_view table;
  std::string_view column;
};

// Every money column of the schema, in the order they are converted; those
// missing from an older file are skipped.
const std::vector<ColumnRef>& convertible_money_columns();

// The name of the copy taken before a conversion: the database file's stem,
// "-before-currency-", the local time "%Y%m%d-%H%M%S" and ".db", beside it.
std::string conversion_backup_path(const std::string& database_path, const std::string& stamp);

}  // namespace orv::currency

ORV_RECORD(orv::currency::IndivisibleColumn, "IndivisibleColumn",
           field("table", &orv::currency::IndivisibleColumn::table),
           field("column", &orv::currency::IndivisibleColumn::column),
           field("rows", &orv::currency::IndivisibleColumn::rows));

ORV_RECORD(orv::currency::CurrencyConversionPreview, "CurrencyConversionPreview",
           field("direction", &orv::currency::CurrencyConversionPreview::direction),
           field("factor", &orv::currency::CurrencyConversionPreview::factor),
           field("multiply", &orv::currency::CurrencyConversionPreview::multiply),
           field("from_label", &orv::currency::CurrencyConversionPreview::from_label),
           field("to_label", &orv::currency::CurrencyConversionPreview::to_label),
           field("affected_rows", &orv::currency::CurrencyConversionPreview::affected_rows),
           field("indivisible_rows", &orv::currency::CurrencyConversionPreview::indivisible_rows),
           field("indivisible_details", &orv::currency::CurrencyConversionPreview::indivisible_details));

ORV_RECORD(orv::currency::CurrencyConversionResult, "CurrencyConversionResult",
           field("direction", &orv::currency::CurrencyConversionResult::direction),
           field("updated_rows", &orv::currency::CurrencyConversionResult::updated_rows),
           field("rounded_rows", &orv::currency::CurrencyConversionResult::rounded_rows),
           field("backup_path", &orv::currency::CurrencyConversionResult::backup_path),
           field("currency_label", &orv::currency::CurrencyConversionResult::currency_label),
           field("currency_preset", &orv::currency::CurrencyConversionResult::currency_preset));
