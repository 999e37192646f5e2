#pragma once
// What a file chosen for import holds: a database of this program, one of
// the two versions of the older product's dump, or something else; and the
// preview the page shows before anything is imported. Nothing here writes:
// a database file is opened read-only and immutable, with no trigger or view
// of it trusted, so inspecting it leaves its bytes as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "import/dump_reader.h"
#include "records/contract.h"

namespace orv::import {

namespace kind {
inline constexpr std::string_view own_database = "orvandi_max_sqlite_db";
inline constexpr std::string_view dump_v1 = "qx_invoice_sql_v1";
inline constexpr std::string_view dump_v2 = "qx_invoice_sql_v2";
inline constexpr std::string_view unknown = "unknown";
}  // namespace kind

namespace texts {
inline constexpr std::string_view file_missing = "فایل یافت نشد.";
inline constexpr std::string_view not_regular = "فقط فایل معمولی قابل ورود است.";
inline constexpr std::string_view too_large = "حجم فایل بیش از حد مجاز است (حداکثر 80 مگابایت).";
inline constexpr std::string_view read_failed = "خواندن فایل SQL: ";
inline constexpr std::string_view not_utf8 = "متن فایل UTF-8 معتبر نیست (بایت ";
inline constexpr std::string_view file_changed = "فایل هنگام خواندن تغییر کرد";
inline constexpr std::string_view not_our_database = "این فایل پایگاه داده OrvandiMax نیست.";
inline constexpr std::string_view unsupported = "فرمت پشتیبانینشده. فقط .sql یا .db مجاز است.";
inline constexpr std::string_view restore_hint =
    "برای جایگزینی کامل دیتابیس از دکمه «بازیابی» در همین بخش استفاده کنید.";
inline constexpr std::string_view not_a_dump = "فایل شبیه پشتیبان Quenlix نیست.";
inline constexpr std::string_view no_invoices = "جدول invoices در فایل یافت نشد.";
inline constexpr std::string_view orphan_items = "اقلام فاکتور بدون فاکتور والد شناسایی شد.";
inline constexpr std::string_view cut_file_1 = "فایل ناقص است: متن آن در میانه دستوری که از خط ";
inline constexpr std::string_view cut_file_2 =
    " آغاز می‌شود تمام شده است (شاید فایل نیمه‌کاره کپی شده یا نقل‌قولی بسته نشده باشد). هیچ داده‌ای وارد نشد.";
}  // namespace texts

inline constexpr std::uint64_t kDumpSizeLimit = 83886080;  // 80 MiB, inclusive

struct ImportedTable {
  std::string table;
  std::string label;
  std::uint64_t count = 0;
};

struct ImportPreview {
  std::string source_kind;
  std::string source_path;
  std::uint64_t file_size_bytes = 0;
  std::optional<std::string> store_id;
  std::optional<std::string> store_name;
  std::vector<ImportedTable> table_counts;
  std::vector<std::string> warnings;
  bool can_import = false;
};

struct KnownTable {
  std::string_view table;
  std::string_view label;
};
// The older product's tables that a preview names, in their order.
const std::vector<KnownTable>& known_dump_tables();
std::string_view label_of(std::string_view table);

std::string extension_of(std::string_view path);

// The dump's kind from the statements the tokenizer found: a marker inside a
// quoted value is no statement.
std::string detect_qx_dump_kind(const dump::DumpIndex& index);

struct QxDumpSummary {
  std::optional<std::string> store_id;
  std::optional<std::string> store_name;
  std::vector<std::pair<std::string, std::uint64_t>> tables;  // known tables with rows, in list order
  std::vector<std::string> warnings;
};
QxDumpSummary read_qx_dump(std::string_view text, const dump::DumpIndex& index);

// The dump's index, its share done shown as the stage of checking.
dump::DumpIndex index_with_progress(std::string_view text);

// A dump is taken whole or not at all: one whose text ends inside a
// statement would bring invoices without their items and payments.
Result<void> check_dump_whole(const dump::DumpIndex& index);

ImportPreview preview_qx_dump(const std::string& given_path, std::uint64_t size, std::string_view text,
                              const dump::DumpIndex& index);

// A file read whole: a regular file, never more than the size measured when
// it was opened.
struct SourceFile {
  std::string path;  // trimmed
  std::string ext;
  std::uint64_t size = 0;
};
// Looks at the path only: missing, not a regular file, extension.
Result<SourceFile> check_source(const std::string& given_path);
// Reads a dump: its size limit, its bytes, their UTF-8.
Result<std::string> read_dump(const SourceFile& f);

// True when the file is a SQLite database of this program; never changes it.
bool is_own_database(const std::string& path);
Result<ImportPreview> preview_database_file(const std::string& given_path, const SourceFile& f);

// The whole preview of a chosen file.
Result<ImportPreview> preview_source(const std::string& given_path);

}  // namespace orv::import

ORV_RECORD(orv::import::ImportedTable, "ImportedTable", field("table", &orv::import::ImportedTable::table),
           field("label", &orv::import::ImportedTable::label), field("count", &orv::import::ImportedTable::count));

ORV_RECORD(orv::import::ImportPreview, "ImportPreview", field("source_kind", &orv::import::ImportPreview::source_kind),
           field("source_path", &orv::import::ImportPreview::source_path),
           field("file_size_bytes", &orv::import::ImportPreview::file_size_bytes),
           field("store_id", &orv::import::ImportPreview::store_id),
           field("store_name", &orv::import::ImportPreview::store_name),
           field("table_counts", &orv::import::ImportPreview::table_counts),
           field("warnings", &orv::import::ImportPreview::warnings),
           field("can_import", &orv::import::ImportPreview::can_import));
