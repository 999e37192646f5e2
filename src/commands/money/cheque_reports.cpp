/*
 * Reads both cheque tables for the statistics and export commands. A request's filters first
 * become one WHERE text plus the values of its numbered parameters. Each query places that text in
 * both halves of its UNION ALL, is bound once from the same values and is read into records. A
 * change to the condition must therefore use columns that both tables have. The statistics run
 * inside an overflow check because they sum amounts; the export returns plain rows.
 */
#include "commands/money/cheque_reports.h"

#include "commands/money/cheque_sum_texts.h"
#include "db/checked_sum.h"
#include "db/record_row.h"
#include "table/command.h"

namespace orv::cheque_reports {

// An end date "2024-03-20" and a bank "X" without a start date give "WHERE status != 'unused' AND
// due_date <= ?1 AND bank_name = ?2" with two values. Dates are compared as text, so they must be
// in the form the rows hold.
ReportFilter build_cheque_report_filter(const std::optional<std::string>& start_date,
                                        const std::optional<std::string>& end_date,
                                        const std::optional<std::string>& bank_name) {
  ReportFilter f{"WHERE status != 'unused'", {}};
  // Only fixed fragments enter the text; the values are bound.
  auto add = [&](const std::optional<std::string>& v, std::string_view fragment) {
    if (!v || v->empty()) return;
    f.values.push_back(*v);
    f.condition += fragment;
    // The size is read after the push, so the number is the value's own 1-based position and stays
    // right when an earlier filter was skipped.
    f.condition += std::to_string(f.values.size());
  };
  add(start_date, " AND due_date >= ?");
  add(end_date, " AND due_date <= ?");
  add(bank_name, " AND bank_name = ?");
  return f;
}

namespace {

ReportFilter filter_of(const ChequeReportFilters& f) {
  return build_cheque_report_filter(f.start_date, f.end_date, f.bank_name);
}

// SQLite gives a repeated ?N a single slot, so one bind per value serves both halves; binding
// again for the second half would be out of range.
db::Stmt prepare_bound(db::Connection& db, const std::string& sql, const ReportFilter& f) {
  auto s = db.prepare(sql);
  for (std::size_t i = 0; i < f.values.size(); ++i) s.bind(static_cast<int>(i + 1), f.values[i]);
  return s;
}

ChequeReportStats report_stats(db::Connection& db, const ChequeReportFilters& filters);

Result<ChequeReportStats> get_cheque_report_stats(db::Connection& db, const ChequeReportFilters& filters) {
  // SQLite's SUM over integers raises an error on overflow instead of wrapping, so both queries
  // run within the check, which is given the text for that case.
  return db::with_sums_checked(cheques::texts::report_stats_too_large,
                               [&]() -> Result<ChequeReportStats> { return report_stats(db, filters); });
}

ChequeReportStats report_stats(db::Connection& db, const ChequeReportFilters& filters) {
  const ReportFilter f = filter_of(filters);
  ChequeReportStats out;
  {
    // There is no ORDER BY, so callers can't rely on the order of these rows. COALESCE gives 0 for
    // a group whose amounts are all NULL.
    const std::string sql =
        "SELECT status, 'received' AS kind, COUNT(*) AS count, COALESCE(SUM(amount),0) AS total "
        "FROM cheques_received " +
        f.condition +
        " GROUP BY status UNION ALL "
        "SELECT status, 'issued' AS kind, COUNT(*) AS count, COALESCE(SUM(amount),0) AS total "
        "FROM cheques_issued " +
        f.condition + " GROUP BY status";
    auto s = prepare_bound(db, sql, f);
    out.status_stats = db::read_records<ChequeStatusStat>(s);
  }
  // At most 24 rows over both kinds together, newest month first.
  const std::string cond = f.condition + " AND due_date IS NOT NULL AND length(due_date) >= 7";
  // The LIMIT applies to the joined result, so when both kinds have sums in each month it covers
  // 12 months, not 24.
  const std::string sql =
      "SELECT substr(due_date,1,7) AS month, 'received' AS kind, COALESCE(SUM(amount),0) AS total "
      "FROM cheques_received " +
      cond +
      " GROUP BY month UNION ALL "
      "SELECT substr(due_date,1,7) AS month, 'issued' AS kind, COALESCE(SUM(amount),0) AS total "
      "FROM cheques_issued " +
      cond + " GROUP BY month ORDER BY month DESC LIMIT 24";
  auto s = prepare_bound(db, sql, f);
  out.monthly_stats = db::read_records<ChequeMonthlyStat>(s);
  return out;
}

Result<std::vector<ChequeExportRow>> get_cheques_for_export(db::Connection& db, const ChequeReportFilters& filters) {
  const ReportFilter f = filter_of(filters);
  // UNION ALL matches columns by position, so contact and payee names share party_name only while
  // both lists keep the same order. The final ORDER BY sorts the joined rows, not just the issued
  // half.
  const std::string sql =
      "SELECT 'received' AS kind, id, cheque_number, bank_name, branch_name, amount, issue_date, due_date, "
      "contact_name AS party_name, status, description, sayadi_number FROM cheques_received " +
      f.condition +
      " UNION ALL SELECT 'issued' AS kind, id, cheque_number, bank_name, branch_name, amount, issue_date, "
      "due_date, payee_name AS party_name, status, description, sayadi_number FROM cheques_issued " +
      f.condition + " ORDER BY due_date ASC";
  auto s = prepare_bound(db, sql, f);
  return db::read_records<ChequeExportRow>(s);
}

const Registration cheque_reports_commands{
    command("get_cheque_report_stats", Runs::inline_, get_cheque_report_stats, arg<ChequeReportFilters>("filters")),
    command("get_cheques_for_export", Runs::inline_, get_cheques_for_export, arg<ChequeReportFilters>("filters")),
};

}  // namespace

}  // namespace orv::cheque_reports
