#include "commands/money/cheque_import.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "commands/money/cheques.h"
#include "db/connection.h"
#include "db/file_failure.h"
#include "db/foreign_file.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::cheque_import {

namespace t = db::typed;

std::string upper_status(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
      ++i;
      continue;
    }
    // The only characters outside ASCII whose upper case is ASCII.
    static const struct {
      std::string_view from, to;
    } kToAscii[] = {
        {"\xC4\xB1", "I"},  // dotless i
        {"\xC5\xBF", "S"},  // long s
        {"\xEF\xAC\x80", "FF"},  {"\xEF\xAC\x81", "FI"}, {"\xEF\xAC\x82", "FL"}, {"\xEF\xAC\x83", "FFI"},
        {"\xEF\xAC\x84", "FFL"}, {"\xEF\xAC\x85", "ST"}, {"\xEF\xAC\x86", "ST"},
    };
    bool mapped = false;
    for (const auto& m : kToAscii) {
      if (s.substr(i, m.from.size()) == m.from) {
        out += m.to;
        i += m.from.size();
        mapped = true;
        break;
      }
    }
    if (!mapped) out += s[i++];
  }
  return out;
}

std::int64_t whole_amount(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);  // halves away from zero
  constexpr double two63 = 9223372036854775808.0;
  if (r >= two63) return std::numeric_limits<std::int64_t>::max();
  if (r < -two63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

namespace {

// ---- the source's three tables, as read ------------------------------------

struct SourceTable {
  std::string_view name;
  std::vector<std::string_view> columns;  // in the order they are read
  std::string_view condition;             // appended to the select
};

const SourceTable kTemplates{"print_templates", {"name", "width", "height", "items", "is_default"}, ""};
const SourceTable kBooks{
    "cheque_books",
    {"id", "bank_name", "branch_name", "branch_code", "c_series", "start_cheque_num", "start_sayadi_num", "page_count",
     "account_number", "sheba_number", "card_number", "account_holder", "description"},
    ""};
// Rows marked exactly "UNUSED" are blank leaves there; a NULL status is not
// selected either.
const SourceTable kCheques{"cheques",
                           {"cheque_number", "receiver_name", "issuer_name", "receiver_national_id", "amount", "type",
                            "due_date", "bank_name", "branch_name", "branch_code", "serial_number", "sayadi_number",
                            "account_number", "status", "issue_date", "description", "cheque_book_id"},
                           " WHERE status != 'UNUSED'"};

std::string select_of(const SourceTable& table) {
  std::string q = "SELECT ";
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i) q += ", ";
    q += table.columns[i];
  }
  q += " FROM ";
  q += table.name;
  q += table.condition;
  return q;
}

struct SourceTemplate {
  std::string name;
  std::int32_t width = 0, height = 0;
  std::string items;
  std::int32_t is_default = 0;
};

struct SourceBook {
  std::string bank_name;
  std::optional<std::string> branch_name, branch_code, c_series;
  std::string start_cheque_num;
  std::optional<std::string> start_sayadi_num;
  std::int32_t page_count = 0;
  std::optional<std::string> account_number, sheba_number, card_number, account_holder, description;
};

struct SourceCheque {
  std::optional<std::string> cheque_number, receiver_name, issuer_name, receiver_national_id;
  double amount = 0;
  std::optional<std::string> type, due_date, bank_name, branch_name, branch_code, serial_number, sayadi_number,
      account_number, status, issue_date, description;
};

struct Source {
  std::vector<SourceTemplate> templates;
  std::vector<SourceBook> books;
  std::vector<SourceCheque> cheques;
};

std::int32_t i32(const db::Stmt& s, int col) {
  std::int64_t v = t::i64(s, col);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    fail("Integer " + std::to_string(v) + " out of range at index " + std::to_string(col));
  return static_cast<std::int32_t>(v);
}

// Opens the file for reading only. A path is always taken as a file name
// (made absolute, so that a "file:" prefix is never read as a URI), and a
// file that does not exist is not created.
std::unique_ptr<db::Connection> open_source(const std::string& path) {
  std::error_code ec;
  std::filesystem::path abs = path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, ec);
  if (abs.empty() || ec || path.find('\0') != std::string::npos)
    fail(std::string(texts::open_failed) + sqlite3_errstr(SQLITE_CANTOPEN));
  // Only a regular file: reading a pipe or a device would wait for ever. It
  // is looked at without waiting; a path that cannot be opened is left to the
  // engine, which names the reason.
  if (int fd = ::open(abs.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); fd >= 0) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) fail(std::string(texts::open_failed) + std::string(texts::not_regular_file));
  }
  std::unique_ptr<db::Connection> src;
  try {
    src = db::Connection::open(abs.string(), SQLITE_OPEN_READONLY);
  } catch (const Failure& f) {
    fail(std::string(texts::open_failed) + db::file_failure_text("cheques.db", f.what()));
  }
  db::guard_foreign_file(src->raw());
  return src;
}

// Which of the three tables the file holds as plain tables with every column
// read. A file the engine cannot read as a database fails here, with its text.
std::set<std::string_view> complete_tables(db::Connection& src) {
  std::set<std::string_view> found;
  try {
    for (const SourceTable* table : {&kTemplates, &kBooks, &kCheques}) {
      auto kind = src.prepare(
          "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 AND sql NOT LIKE 'CREATE VIRTUAL%'");
      kind.bind(1, table->name);
      if (!kind.step()) continue;
      std::set<std::string> have;
      auto cols = src.prepare("SELECT name FROM pragma_table_info(?1)");
      cols.bind(1, table->name);
      while (cols.step()) have.insert(cols.text(0));
      if (std::all_of(table->columns.begin(), table->columns.end(),
                      [&](std::string_view c) { return have.count(std::string(c)) > 0; }))
        found.insert(table->name);
    }
  } catch (const Failure& f) {
    fail(std::string(texts::open_failed) + db::file_failure_text("cheques.db", f.what()));
  }
  if (found.empty()) fail(std::string(texts::open_failed) + std::string(texts::not_cheque_file));
  return found;
}

// Every value is read with its kind checked; a value of another kind fails
// the import before anything is written.
Source read_rows(db::Connection& src, const std::set<std::string_view>& present) {
  Source out;
  if (present.count(kTemplates.name)) {
    auto s = src.prepare(select_of(kTemplates));
    while (s.step()) out.templates.push_back({t::text(s, 0), i32(s, 1), i32(s, 2), t::text(s, 3), i32(s, 4)});
  }
  if (present.count(kBooks.name)) {
    auto s = src.prepare(select_of(kBooks));
    while (s.step()) {
      t::i64(s, 0);  // the source's own id: checked, not carried over
      out.books.push_back({t::text(s, 1), t::opt_text(s, 2), t::opt_text(s, 3), t::opt_text(s, 4), t::text(s, 5),
                           t::opt_text(s, 6), i32(s, 7), t::opt_text(s, 8), t::opt_text(s, 9), t::opt_text(s, 10),
                           t::opt_text(s, 11), t::opt_text(s, 12)});
    }
  }
  if (present.count(kCheques.name)) {
    auto s = src.prepare(select_of(kCheques));
    while (s.step()) {
      SourceCheque c;
      c.cheque_number = t::opt_text(s, 0);
      c.receiver_name = t::opt_text(s, 1);
      c.issuer_name = t::opt_text(s, 2);
      c.receiver_national_id = t::opt_text(s, 3);
      c.amount = t::f64(s, 4);
      c.type = t::opt_text(s, 5);
      c.due_date = t::opt_text(s, 6);
      c.bank_name = t::opt_text(s, 7);
      c.branch_name = t::opt_text(s, 8);
      c.branch_code = t::opt_text(s, 9);
      c.serial_number = t::opt_text(s, 10);
      c.sayadi_number = t::opt_text(s, 11);
      c.account_number = t::opt_text(s, 12);
      c.status = t::opt_text(s, 13);
      c.issue_date = t::opt_text(s, 14);
      c.description = t::opt_text(s, 15);
      t::opt_i64(s, 16);  // the source's book: checked, not carried over
      out.cheques.push_back(std::move(c));
    }
  }
  return out;
}

Source read_source(db::Connection& src) {
  auto present = complete_tables(src);
  try {
    return read_rows(src, present);
  } catch (const Failure& f) {
    fail(std::string(texts::open_failed) + db::file_failure_text("cheques.db", f.what()));
  }
}

// ---- writing here ---------------------------------------------------------

struct StatusPair {
  std::string_view source, issued, received;
};
constexpr StatusPair kStatuses[] = {
    {"ISSUED", "issued", "pending"},         {"DELIVERED", "delivered", "pending"}, {"CASHED", "cashed", "cashed"},
    {"PASSED", "cashed", "cashed"},          {"BOUNCED", "bounced", "bounced"},     {"RETURNED", "bounced", "bounced"},
    {"CANCELLED", "cancelled", "cancelled"}, {"PENDING", "issued", "pending"},
};

std::string_view mapped_status(const std::optional<std::string>& status, bool received) {
  const std::string up = upper_status(status.value_or(""));
  for (const auto& p : kStatuses)
    if (p.source == up) return received ? p.received : p.issued;
  return received ? cheques::status::pending : cheques::status::issued;
}

void write_templates(db::Connection& db, const std::vector<SourceTemplate>& list, ChequeImportSummary& sum) {
  for (const auto& tp : list) {
    // A marked template becomes the only marked one; the last marked in
    // source order wins.
    if (tp.is_default != 0) db.run("UPDATE cheque_print_templates SET is_default=0");
    db.run("INSERT INTO cheque_print_templates (name, width, height, items, is_default) VALUES (?1, ?2, ?3, ?4, ?5)",
           tp.name, tp.width, tp.height, tp.items, tp.is_default);
    ++sum.templates_imported;
  }
}

// Books arrive without leaves: the other program's blank leaves are not
// brought over, and every import adds its books again.
void write_books(db::Connection& db, const std::vector<SourceBook>& list, ChequeImportSummary& sum) {
  for (const auto& b : list) {
    db.run(
        "INSERT INTO cheque_books (bank_name, branch_name, branch_code, c_series, start_cheque_num, "
        "start_sayadi_num, page_count, account_number, sheba_number, card_number, account_holder, description) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        b.bank_name, b.branch_name, b.branch_code, b.c_series, b.start_cheque_num, b.start_sayadi_num, b.page_count,
        b.account_number, b.sheba_number, b.card_number, b.account_holder, b.description);
    ++sum.books_imported;
  }
}

// The number and bank of a cheque as one key.
std::string cheque_key(std::string_view number, std::string_view bank) {
  std::string k;
  k.reserve(number.size() + bank.size() + 1);
  k += number;
  k += '\0';
  k += bank;
  return k;
}

// A cheque whose number and bank are already here, in either table (rows of
// this run included), is skipped. The pairs already here are read once, so
// each source row costs one look-up however many cheques there are.
// Imported cheques link to no contact, document, payment or book and move no
// money, whatever their status.
void write_cheques(db::Connection& db, const std::vector<SourceCheque>& list, ChequeImportSummary& sum) {
  std::unordered_set<std::string> known;
  for (std::string_view sql : {"SELECT cheque_number, bank_name FROM cheques_received",
                               "SELECT cheque_number, bank_name FROM cheques_issued"}) {
    auto s = db.prepare(sql);
    while (s.step())
      if (!s.is_null(0) && !s.is_null(1)) known.insert(cheque_key(s.text(0), s.text(1)));
  }
  for (const auto& c : list) {
    const std::string number = c.cheque_number.value_or("");
    const std::string bank = c.bank_name.value_or(std::string(texts::unspecified_bank));
    if (!known.insert(cheque_key(number, bank)).second) {
      ++sum.skipped;
      continue;
    }
    const std::int64_t amount = whole_amount(c.amount);
    const std::string due = c.due_date ? *c.due_date : c.issue_date.value_or("");
    const std::string issue = c.issue_date.value_or(due);
    const bool received = c.type.value_or("OUTGOING") == "INCOMING";
    if (received) {
      std::string contact = c.issuer_name ? *c.issuer_name : c.receiver_name.value_or("");
      db.run(
          "INSERT INTO cheques_received (cheque_number, bank_name, branch_name, branch_code, account_number, "
          "amount, issue_date, due_date, contact_name, description, status, sayadi_number, serial_number) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
          number, bank, c.branch_name, c.branch_code, c.account_number, amount, issue, due, contact, c.description,
          mapped_status(c.status, true), c.sayadi_number, c.serial_number);
      ++sum.cheques_received;
    } else {
      db.run(
          "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, branch_code, account_number, amount, "
          "issue_date, due_date, payee_name, payee_national_id, description, status, sayadi_number, serial_number) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
          number, bank, c.branch_name, c.branch_code, c.account_number, amount, issue, due,
          c.receiver_name.value_or(""), c.receiver_national_id, c.description, mapped_status(c.status, false),
          c.sayadi_number, c.serial_number);
      ++sum.cheques_issued;
    }
  }
}

// The source is read and checked before the database is taken, so other
// users wait only for the writing.
Result<ChequeImportSummary> import_dravelin_database(App& app, const std::string& source_path) {
  Source source;
  {
    auto src = open_source(source_path);
    source = read_source(*src);
  }  // the source is closed before anything is written here
  auto g = app.db->lock();
  db::Connection& db = g.conn();
  ChequeImportSummary sum;
  db::Tx tx(db);
  write_templates(db, source.templates, sum);
  write_books(db, source.books, sum);
  write_cheques(db, source.cheques, sum);
  tx.commit();
  return sum;
}

// The path names a file on the machine that runs the command, so only the
// desktop's own page may ask for it; it runs as a task because a large file
// takes a while.
const Registration cheque_import_commands{
    command("import_dravelin_database", Runs::task, import_dravelin_database, arg<std::string>("sourcePath"))
        .local_only(),
};

}  // namespace

}  // namespace orv::cheque_import
