#pragma once
// The import from the separate cheque program's database file: its print
// templates, cheque books and cheques are added to this database.
//
// The source is someone else's file and is treated as data only: it is opened
// read-only (never created, never written, no URI parameters), with the
// engine's defensive mode and untrusted schema, and only plain tables are read
// from it, so nothing stored in it (views, triggers, functions in its schema)
// runs here. Every source row is read and checked before this database is
// touched; the rows are then added in one transaction, so a refused import
// leaves this database exactly as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "records/json.h"

namespace orv::cheque_import {

struct ChequeImportSummary {
  std::int64_t books_imported = 0;
  std::int64_t cheques_received = 0;
  std::int64_t cheques_issued = 0;
  std::int64_t templates_imported = 0;
  std::int64_t skipped = 0;  // a cheque with the same number and bank was already here
};

namespace texts {
// Followed by the reason.
inline constexpr std::string_view open_failed = "باز کردن فایل cheques.db ناموفق: ";
inline constexpr std::string_view not_cheque_file =
    "این فایل هیچ‌یک از جدول‌های print_templates، cheque_books و cheques را با ستون‌های لازم "
    "ندارد";
inline constexpr std::string_view unspecified_bank = "نامشخص";
inline constexpr std::string_view not_regular_file = "این مسیر یک فایل معمولی نیست";
}  // namespace texts

// The source status upper-cased the way Unicode does for the letters that
// matter here (every target status is ASCII): a-z, dotless i, long s and the
// Latin ligatures; other characters stay as they are.
std::string upper_status(std::string_view s);
// A source amount made whole: halves away from zero, NaN 0, saturated at the
// ends of the 64-bit range.
std::int64_t whole_amount(double v);

}  // namespace orv::cheque_import

ORV_RECORD(orv::cheque_import::ChequeImportSummary, "ChequeImportSummary",
           field("books_imported", &orv::cheque_import::ChequeImportSummary::books_imported),
           field("cheques_received", &orv::cheque_import::ChequeImportSummary::cheques_received),
           field("cheques_issued", &orv::cheque_import::ChequeImportSummary::cheques_issued),
           field("templates_imported", &orv::cheque_import::ChequeImportSummary::templates_imported),
           field("skipped", &orv::cheque_import::ChequeImportSummary::skipped));
