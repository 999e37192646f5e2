#pragma once
// The accounting health report: a read-only audit of the books. Nineteen fixed
// checks, always all of them and always in the same order, each looking for
// one kind of disagreement between stored balances and what they are made of
// (account balances and their ledger, invoices and their payments, cheques,
// manual receipts and payments, settlements, stock and its cost layers,
// installment sales). A check counts every finding and describes the first 50.
// Nothing here writes or repairs; the report is recomputed at every call.
//
// A check that cannot run (a missing table or column, a value of the wrong
// kind where it reads one) ends the whole report with "{key}: {database
// text}", so that a damaged file is never shown as a healthy one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::accounting_health {

enum class Severity { error, warning, info };
// "error", "warning" or "info", as the report writes it.
std::string_view severity_text(Severity s);

// Where the page can jump to for a finding: "account", "document", "contact"
// or "product", and the row's id in that table.
struct HealthLink {
  std::string kind;
  std::int64_t id = 0;
};

struct HealthCheckItem {
  std::string label;
  std::string detail;
  std::optional<HealthLink> link;
};

struct HealthCheck {
  std::string key;
  std::string group;
  std::string title;
  std::string hint;
  std::string severity;
  std::uint64_t count = 0;             // every finding
  std::vector<HealthCheckItem> items;  // the first 50, in the check's order
};

struct HealthReport {
  std::string checked_at;      // YYYY-MM-DD HH:MM:SS, local time, taken after the checks
  std::uint64_t errors = 0;    // findings of the error checks
  std::uint64_t warnings = 0;  // findings of the warning checks
  std::vector<HealthCheck> checks;
};

// How many findings of one check are described.
inline constexpr std::size_t kItemLimit = 50;

// The Persian name of a source, movement or document type; any other text
// (letter case and blanks count) comes back unchanged.
std::string source_type_label(std::string_view type);
// Decimal digits in groups of three with "," between them, "-" in front of a
// negative amount (the most negative value included).
std::string format_health_amount(std::int64_t amount);
// "فاکتور " and the invoice number, or "فاکتور #" and the id when it has none.
std::string document_label(const std::optional<std::string>& invoice_number, std::int64_t id);
// A quantity as a whole number when it is within 1e-9 of its integer part,
// otherwise with exactly three decimals.
std::string format_quantity(double q);

// The whole report on the caller's connection (the caller holds the lock).
Result<HealthReport> build_health_report(db::Connection& db);
// The report as a JSON value, every object's members in byte order of their
// names (the form the export of all data embeds).
json health_report_to_value(const HealthReport& report);

}  // namespace orv::accounting_health

ORV_RECORD(orv::accounting_health::HealthLink, "HealthLink", field("kind", &orv::accounting_health::HealthLink::kind),
           field("id", &orv::accounting_health::HealthLink::id));
ORV_RECORD(orv::accounting_health::HealthCheckItem, "HealthCheckItem",
           field("label", &orv::accounting_health::HealthCheckItem::label),
           field("detail", &orv::accounting_health::HealthCheckItem::detail),
           field("link", &orv::accounting_health::HealthCheckItem::link));
ORV_RECORD(orv::accounting_health::HealthCheck, "HealthCheck", field("key", &orv::accounting_health::HealthCheck::key),
           field("group", &orv::accounting_health::HealthCheck::group),
           field("title", &orv::accounting_health::HealthCheck::title),
           field("hint", &orv::accounting_health::HealthCheck::hint),
           field("severity", &orv::accounting_health::HealthCheck::severity),
           field("count", &orv::accounting_health::HealthCheck::count),
           field("items", &orv::accounting_health::HealthCheck::items));
ORV_RECORD(orv::accounting_health::HealthReport, "HealthReport",
           field("checked_at", &orv::accounting_health::HealthReport::checked_at),
           field("errors", &orv::accounting_health::HealthReport::errors),
           field("warnings", &orv::accounting_health::HealthReport::warnings),
           field("checks", &orv::accounting_health::HealthReport::checks));
