#pragma once
// The import of an older product's dump into the open database: every table
// the program takes, in an order where each finds what it refers to, with
// the older ids remembered in import_meta so that a later merge of the same
// store recognises what came in before.
//
// The run writes inside the caller's transaction and opens none of its own:
// the caller begins it before anything is wiped and commits after the closing
// steps, so a failure leaves the database as it was. A row that the run
// cannot use, or whose writes break a rule of the schema, is left out with
// what belongs to it (a plan with its installments and their payments) and
// named in the report; any other failure fails the whole run.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "import/dump_reader.h"
#include "records/contract.h"

namespace orv::import {

struct ImportRefusal {
  std::string table;
  std::uint64_t line = 0;
  std::string reason;
};

// What the run changed of the dump's own figures so that the books hold
// together, or what the program's opening would otherwise change later: one
// kind of change, the rows it touched and the money it moved out of them.
struct ImportAdjustment {
  std::string kind;
  std::string table;
  std::string text;
  std::uint64_t rows = 0;
  std::int64_t amount = 0;
};

struct ImportReport {
  bool success = false;
  std::string message;
  std::string source_kind;
  std::string mode;
  std::map<std::string, std::uint64_t> imported_tables;
  std::map<std::string, std::uint64_t> skipped_tables;
  std::map<std::string, std::uint64_t> refused_tables;
  std::vector<ImportRefusal> refusals;
  std::uint64_t ignored_statements = 0;
  // Rows per table whose solar-calendar dates were turned into Gregorian ones.
  std::map<std::string, std::uint64_t> converted_dates;
  // The money of the rows refused, per table (their amount column summed).
  std::map<std::string, std::int64_t> refused_amounts;
  std::vector<ImportAdjustment> adjustments;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
};

struct ImportRunParams {
  std::optional<std::string> store_id;
  std::string source_path;
  std::string_view dump_text;
  bool replace = false;
  std::string source_kind;
  // The dump's index when the caller has made it already; else the run makes it.
  const dump::DumpIndex* index = nullptr;
};

inline constexpr std::size_t kRefusalsListed = 200;

// The thirteen tables the run takes, in the report's order.
const std::vector<std::string>& imported_table_names();

ImportReport run_qx_import(db::Connection& db, const ImportRunParams& params);

}  // namespace orv::import

ORV_RECORD(orv::import::ImportRefusal, "ImportRefusal", field("table", &orv::import::ImportRefusal::table),
           field("line", &orv::import::ImportRefusal::line), field("reason", &orv::import::ImportRefusal::reason));

ORV_RECORD(orv::import::ImportAdjustment, "ImportAdjustment", field("kind", &orv::import::ImportAdjustment::kind),
           field("table", &orv::import::ImportAdjustment::table), field("text", &orv::import::ImportAdjustment::text),
           field("rows", &orv::import::ImportAdjustment::rows),
           field("amount", &orv::import::ImportAdjustment::amount));

ORV_RECORD(orv::import::ImportReport, "ImportReport", field("success", &orv::import::ImportReport::success),
           field("message", &orv::import::ImportReport::message),
           field("source_kind", &orv::import::ImportReport::source_kind),
           field("mode", &orv::import::ImportReport::mode),
           field("imported_tables", &orv::import::ImportReport::imported_tables),
           field("skipped_tables", &orv::import::ImportReport::skipped_tables),
           field("refused_tables", &orv::import::ImportReport::refused_tables),
           field("refusals", &orv::import::ImportReport::refusals),
           field("ignored_statements", &orv::import::ImportReport::ignored_statements),
           field("converted_dates", &orv::import::ImportReport::converted_dates),
           field("refused_amounts", &orv::import::ImportReport::refused_amounts),
           field("adjustments", &orv::import::ImportReport::adjustments),
           field("warnings", &orv::import::ImportReport::warnings),
           field("errors", &orv::import::ImportReport::errors));
