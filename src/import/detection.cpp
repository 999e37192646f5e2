/*
 * Decides what a chosen file holds and builds the preview shown before an import. preview_source
 * is the way through: check_source looks at the path, then the extension picks the branch. A dump
 * is read whole into memory, indexed once, refused if its text is cut, and summed up from that
 * index; a database is opened read-only and asked for its row counts. Failures travel up as user
 * texts in a Result, while doubts that do not stop the preview become its warnings.
 */
#include "import/detection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/trim.h"
#include "db/foreign_file.h"
#include "import/progress.h"

namespace orv::import {

// The order matters: the summary lists its tables in it, and so does a preview where counts are
// equal. The names are lower case because the scanner lowers the names it reads.
const std::vector<KnownTable>& known_dump_tables() {
  static const std::vector<KnownTable> t = {
      {"invoices", "فاکتورها"},
      {"invoice_items", "اقلام فاکتور"},
      {"invoice_payments", "پرداخت\u200cهای فاکتور"},
      {"customers", "مشتریان"},
      {"products", "کالا و خدمات"},
      {"product_kardex", "کاردکس"},
      {"product_categories", "دسته\u200cبندی کالا"},
      {"installment_sales", "فروش اقساطی"},
      {"installments", "اقساط"},
      {"expenses", "هزینه\u200cها"},
      {"incomes", "درآمدها"},
      {"expense_categories", "دسته هزینه"},
      {"income_categories", "دسته درآمد"},
      {"cheques_received", "چک دریافتی"},
      {"cheques_issued", "چک پرداختی"},
      {"dashboard_cards_settings", "تنظیمات داشبورد"},
      {"manual_payments", "پرداخت\u200cهای دستی"},
  };
  return t;
}

std::string_view label_of(std::string_view table) {
  for (const auto& k : known_dump_tables())
    if (table == k.table) return k.label;
  return "";
}

// Takes what follows the last dot of the last path component, in ASCII lower case: "/a.b/Shop.SQL"
// gives "sql". A name whose only dot stands in front, like ".sql", has no extension.
std::string extension_of(std::string_view path) {
  auto slash = path.find_last_of('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

namespace {

bool has_statement(const dump::DumpIndex& idx, const std::string& table) {
  if (idx.inserts.count(table)) return true;
  return std::find(idx.created.begin(), idx.created.end(), table) != idx.created.end();
}

}  // namespace

// An INSERT or a CREATE TABLE is enough, so a table without rows counts too. Without invoices the
// kind is unknown; with it, any one of the three tables in the loop makes the dump a v2.
std::string detect_qx_dump_kind(const dump::DumpIndex& index) {
  if (!has_statement(index, "invoices")) return std::string(kind::unknown);
  for (const char* t : {"installment_sales", "incomes", "cheques_issued"})
    if (has_statement(index, t)) return std::string(kind::dump_v2);
  return std::string(kind::dump_v1);
}

QxDumpSummary read_qx_dump(std::string_view text, const dump::DumpIndex& index) {
  QxDumpSummary s;
  s.store_id = dump::header_value(text, "Store ID:");
  s.store_name = dump::header_value(text, "Store Name:");
  // Lists tables with at least one row. A dump that creates invoices but fills none is thus of a
  // known kind and still gets the no_invoices warning.
  for (const auto& k : known_dump_tables()) {
    auto it = index.rows.find(std::string(k.table));
    if (it != index.rows.end() && it->second > 0) s.tables.emplace_back(k.table, it->second);
  }
  auto has = [&](std::string_view t) {
    return std::any_of(s.tables.begin(), s.tables.end(), [&](const auto& e) { return e.first == t; });
  };
  if (!has("invoices")) {
    s.warnings.emplace_back(texts::no_invoices);
    if (has("invoice_items")) s.warnings.emplace_back(texts::orphan_items);
  }
  return s;
}

dump::DumpIndex index_with_progress(std::string_view text) {
  progress().start(Stage::checking, text.size());
  return dump::index_dump(text, [](std::size_t at) { progress().set(at); });
}

// The message names the line on which the unfinished statement, or the unclosed comment, begins.
Result<void> check_dump_whole(const dump::DumpIndex& index) {
  // A text that is no dump at all is answered as unknown, cut or not.
  if (index.cut_at && detect_qx_dump_kind(index) != kind::unknown)
    return err(std::string(texts::cut_file_1) + std::to_string(*index.cut_at) + std::string(texts::cut_file_2));
  return ok();
}

ImportPreview preview_qx_dump(const std::string& given_path, std::uint64_t size, std::string_view text,
                              const dump::DumpIndex& index) {
  ImportPreview p;
  p.source_kind = detect_qx_dump_kind(index);
  auto summary = read_qx_dump(text, index);
  p.source_path = given_path;
  p.file_size_bytes = size;
  p.store_id = summary.store_id;
  p.store_name = summary.store_name;
  p.warnings = summary.warnings;
  if (p.source_kind == kind::unknown) p.warnings.emplace_back(texts::not_a_dump);
  for (const auto& [t, n] : summary.tables) p.table_counts.push_back({t, std::string(label_of(t)), n});
  // Largest first; stable, so invoices 40, customers 12 and products 40 come out as invoices,
  // products, customers.
  std::stable_sort(p.table_counts.begin(), p.table_counts.end(),
                   [](const auto& a, const auto& b) { return a.count > b.count; });
  bool invoices =
      std::any_of(summary.tables.begin(), summary.tables.end(), [](const auto& e) { return e.first == "invoices"; });
  // The kind alone is not enough, since a CREATE TABLE can settle it: invoices must have rows as
  // well.
  p.can_import = p.source_kind != kind::unknown && invoices;
  return p;
}

Result<SourceFile> check_source(const std::string& given_path) {
  SourceFile f;
  f.path = text::trimmed(given_path);
  struct stat st {};
  if (f.path.empty() || ::stat(f.path.c_str(), &st) != 0) return err(texts::file_missing);
  // A device, a pipe or a folder never ends or is no file to read.
  if (!S_ISREG(st.st_mode)) return err(texts::not_regular);
  // The size measured here is the one read_dump holds to the limit, allocates and expects to read
  // in full.
  f.size = static_cast<std::uint64_t>(st.st_size);
  f.ext = extension_of(f.path);
  return f;
}

Result<std::string> read_dump(const SourceFile& f) {
  if (f.size > kDumpSizeLimit) return err(texts::too_large);
  // O_NONBLOCK: should the path have become a pipe since it was looked at,
  // opening it does not wait for a writer.
  int fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return err(std::string(texts::read_failed) + std::string(std::strerror(errno)));
  // Asked of the open descriptor, since the path may by now lead to something else than what
  // check_source looked at.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return err(texts::not_regular);
  }
  std::string text;
  text.resize(f.size);
  std::size_t got = 0;
  progress().start(Stage::reading, f.size);
  // A few mebibytes at a time, so that the user sees the share read.
  constexpr std::size_t kPiece = std::size_t{4} << 20;
  // read may give fewer bytes than asked for, so the loop goes on from got. It asks for nothing
  // beyond f.size; a file that has shrunk ends early with 0 and fails the size comparison below.
  while (got < f.size) {
    progress().set(got);
    ssize_t r = ::read(fd, text.data() + got, std::min<std::size_t>(kPiece, f.size - got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      // Taken before close, which may overwrite errno.
      std::string why = std::strerror(errno);
      ::close(fd);
      return err(std::string(texts::read_failed) + why);
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  if (got != f.size) return err(std::string(texts::read_failed) + std::string(texts::file_changed));
  // The position is a byte offset counted from 0; the ")" closes the parenthesis that not_utf8
  // opens.
  if (auto bad = dump::invalid_utf8_at(text))
    return err(std::string(texts::read_failed) + std::string(texts::not_utf8) + std::to_string(*bad) + ")");
  return text;
}

namespace {

struct Closer {
  void operator()(sqlite3* d) const { sqlite3_close_v2(d); }
};
using Owned = std::unique_ptr<sqlite3, Closer>;

// A URI that opens the file read-only and immutable: no journal is looked
// for or created beside it and nothing is written to it.
std::string readonly_uri(const std::string& path) {
  std::string uri = "file:";
  static constexpr std::string_view hex = "0123456789ABCDEF";
  for (unsigned char c : path) {
    // A raw '?' or '#' would end the path, and a raw '%' would be decoded. "/my shop.db" becomes
    // "file:/my%20shop.db?mode=ro&immutable=1".
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?mode=ro&immutable=1";
}

Owned open_foreign(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(readonly_uri(path).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  // SQLite may hand out a handle even when opening fails; owning it before rc is checked gets it
  // closed on that way out too.
  Owned d(raw);
  if (rc != SQLITE_OK) return nullptr;
  db::guard_foreign_file(d.get());
  return d;
}

// Gives the first column of the first row, or none when the statement does not compile, as for a
// missing table, or yields no row. SQLite reads a file's content lazily, so one that is no
// database may open well and show itself only here.
std::optional<std::int64_t> count_of(sqlite3* d, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(d, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<std::int64_t> out;
  if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return out;
}

}  // namespace

// Both tables must exist. A file that cannot be opened or queried is answered with false, not with
// an error. The connection closes on return, so preview_database_file opens its own.
bool is_own_database(const std::string& path) {
  auto d = open_foreign(path);
  if (!d) return false;
  for (std::string_view t : {"products", "documents"}) {
    auto n = count_of(d.get(), std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='") +
                                   std::string(t) + "'");
    if (!n || *n < 1) return false;
  }
  return true;
}

Result<ImportPreview> preview_database_file(const std::string& given_path, const SourceFile& f) {
  if (!is_own_database(f.path)) return err(texts::not_our_database);
  auto d = open_foreign(f.path);
  if (!d) return err(texts::not_our_database);
  static constexpr std::pair<std::string_view, std::string_view> tables[] = {
      {"products", "کالا و خدمات"},
      {"contacts", "اشخاص"},
      {"documents", "فاکتورها"},
      {"document_items", "اقلام فاکتور"},
      {"document_payments", "پرداخت\u200cهای فاکتور"},
      {"stock_movements", "گردش موجودی"},
  };
  ImportPreview p;
  p.source_kind = kind::own_database;
  p.source_path = given_path;
  p.file_size_bytes = f.size;
  for (const auto& [t, label] : tables) {
    auto n = count_of(d.get(), std::string("SELECT COUNT(*) FROM ") + std::string(t));
    // A missing table and an empty one are both left out; the others stay in the list's order,
    // unlike a dump's, which are sorted by count.
    if (n && *n > 0) p.table_counts.push_back({std::string(t), std::string(label), static_cast<std::uint64_t>(*n)});
  }
  p.warnings.emplace_back(texts::restore_hint);
  p.can_import = true;
  return p;
}

Result<ImportPreview> preview_source(const std::string& given_path) {
  auto f = check_source(given_path);
  if (!f) return err(f.error());
  if (f->ext == "sql") {
    auto text = read_dump(*f);
    if (!text) return err(text.error());
    auto index = index_with_progress(*text);
    // Stands before the preview is built, so that a cut dump gives its error and no preview.
    if (auto whole = check_dump_whole(index); !whole) return err(whole.error());
    return preview_qx_dump(given_path, f->size, *text, index);
  }
  if (f->ext == "db" || f->ext == "sqlite" || f->ext == "sqlite3") return preview_database_file(given_path, *f);
  return err(texts::unsupported);
}

}  // namespace orv::import
