#pragma once
// Cheque reports over both kinds at once: counts and sums per status, sums
// due per month, and one flat list for export. Every statement reads a
// received half and an issued half joined by UNION ALL under the same filter
// (bound once, numbered ?1..?N, so it applies alike to both), and leaves out
// cheque-book leaves not yet written (status "unused") and NULL statuses.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json.h"

namespace orv::cheque_reports {

struct ChequeReportFilters {
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> bank_name;
};

struct ChequeExportRow {
  std::string kind;
  std::int64_t id = 0;
  std::string cheque_number;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::int64_t amount = 0;
  std::string issue_date;
  std::string due_date;
  std::string party_name;
  std::string status;
  std::optional<std::string> description;
  std::optional<std::string> sayadi_number;
};

struct ChequeStatusStat {
  std::string status;
  std::string kind;
  std::int64_t count = 0;
  std::int64_t total = 0;
};

struct ChequeMonthlyStat {
  std::string month;
  std::string kind;
  std::int64_t total = 0;
};

struct ChequeReportStats {
  std::vector<ChequeStatusStat> status_stats;
  std::vector<ChequeMonthlyStat> monthly_stats;
};

// The condition (beginning with "WHERE") and the values of its parameters,
// in order. Empty texts count as absent; nothing is trimmed.
struct ReportFilter {
  std::string condition;
  std::vector<std::string> values;
};
ReportFilter build_cheque_report_filter(const std::optional<std::string>& start_date,
                                        const std::optional<std::string>& end_date,
                                        const std::optional<std::string>& bank_name);

}  // namespace orv::cheque_reports

#define ORV_CR_FIELD(T, name) field(#name, &orv::cheque_reports::T::name)

ORV_RECORD(orv::cheque_reports::ChequeReportFilters, "ChequeReportFilters",
           ORV_CR_FIELD(ChequeReportFilters, start_date), ORV_CR_FIELD(ChequeReportFilters, end_date),
           ORV_CR_FIELD(ChequeReportFilters, bank_name));

ORV_RECORD(orv::cheque_reports::ChequeExportRow, "ChequeExportRow", ORV_CR_FIELD(ChequeExportRow, kind),
           ORV_CR_FIELD(ChequeExportRow, id), ORV_CR_FIELD(ChequeExportRow, cheque_number),
           ORV_CR_FIELD(ChequeExportRow, bank_name), ORV_CR_FIELD(ChequeExportRow, branch_name),
           ORV_CR_FIELD(ChequeExportRow, amount), ORV_CR_FIELD(ChequeExportRow, issue_date),
           ORV_CR_FIELD(ChequeExportRow, due_date), ORV_CR_FIELD(ChequeExportRow, party_name),
           ORV_CR_FIELD(ChequeExportRow, status), ORV_CR_FIELD(ChequeExportRow, description),
           ORV_CR_FIELD(ChequeExportRow, sayadi_number));

ORV_RECORD(orv::cheque_reports::ChequeStatusStat, "ChequeStatusStat", ORV_CR_FIELD(ChequeStatusStat, status),
           ORV_CR_FIELD(ChequeStatusStat, kind), ORV_CR_FIELD(ChequeStatusStat, count),
           ORV_CR_FIELD(ChequeStatusStat, total));

ORV_RECORD(orv::cheque_reports::ChequeMonthlyStat, "ChequeMonthlyStat", ORV_CR_FIELD(ChequeMonthlyStat, month),
           ORV_CR_FIELD(ChequeMonthlyStat, kind), ORV_CR_FIELD(ChequeMonthlyStat, total));

ORV_RECORD(orv::cheque_reports::ChequeReportStats, "ChequeReportStats", ORV_CR_FIELD(ChequeReportStats, status_stats),
           ORV_CR_FIELD(ChequeReportStats, monthly_stats));

#undef ORV_CR_FIELD
