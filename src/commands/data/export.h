#pragma once
// The whole data set as one record: a section per business table (with the
// names of related rows beside their ids), the contacts' balances and the
// settings, plus the accounting health report. Columns whose names mark a
// secret (passwords, tokens, keys, recovery codes) and hidden settings never
// leave the database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/contract.h"
#include "records/json.h"

namespace orv::data_export {

inline constexpr std::string_view kAppVersion = "3.8.7";

struct ExportSection {
  std::string key;
  std::vector<std::string> columns;
  std::vector<json> rows;  // one object per row, its members in byte order of their names
  bool skipped = false;    // the source table does not exist
  // Why a section holds no rows although its table exists: a sum past the
  // 64-bit range, named in Persian; the other sections still answer.
  std::optional<std::string> error;
};

struct DataExport {
  std::string generated_at;
  std::string app_version;
  std::int64_t schema_version = 0;
  std::vector<ExportSection> sections;
  // The accounting health report (accounting_health.h) as a value, every
  // object's members in byte order of their names; null unless selected.
  json health;
};

// One balance line of a contact with recorded business.
struct ContactBalance {
  std::int64_t contact_id = 0;
  std::int64_t document_count = 0;
  std::int64_t purchase_total = 0;
  std::int64_t debt_total = 0;
  std::int64_t installment_debt_total = 0;
  std::int64_t manual_receipt_total = 0;
  std::int64_t manual_payment_total = 0;
  bool has_cheque = false;
  std::int64_t net_balance = 0;
};

// The contacts' balances come from the contact summaries (with their net
// balances).
Result<std::vector<ContactBalance>> contact_balances(db::Connection& db);

// Whether a column name marks a secret (ASCII letters compared in lower case).
bool is_sensitive_column(std::string_view name);

// `only`: the section keys wanted ("health" for the report); none means all.
Result<DataExport> export_all_data(db::Connection& db, const std::optional<std::vector<std::string>>& only);

}  // namespace orv::data_export

ORV_RECORD(orv::data_export::ExportSection, "ExportSection", field("key", &orv::data_export::ExportSection::key),
           field("columns", &orv::data_export::ExportSection::columns),
           field("rows", &orv::data_export::ExportSection::rows),
           field("skipped", &orv::data_export::ExportSection::skipped),
           field("error", &orv::data_export::ExportSection::error));

ORV_RECORD(orv::data_export::DataExport, "DataExport",
           field("generated_at", &orv::data_export::DataExport::generated_at),
           field("app_version", &orv::data_export::DataExport::app_version),
           field("schema_version", &orv::data_export::DataExport::schema_version),
           field("sections", &orv::data_export::DataExport::sections),
           field("health", &orv::data_export::DataExport::health));
