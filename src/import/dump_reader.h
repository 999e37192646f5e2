#pragma once
// Reader of the older product's SQL dump backups. The text is tokenised as
// SQL (quoted texts with their escapes, backticked names, comments, statement
// ends only outside quotes), never executed: an INSERT statement yields its
// value tuples as rows of optional texts, every other statement is only
// named and counted.
//
// The reader walks one statement at a time, so a caller holds the rows of one
// statement at most; `index_dump` remembers where each statement starts so
// that a table's statements can be read again without scanning the rest.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::dump {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

struct Tuple {
  std::size_t line = 0;  // 1-based line of the file where the tuple opens
  Row values;
};

enum class StatementKind { create_table, insert, other };

struct Statement {
  StatementKind kind = StatementKind::other;
  std::string table;  // for CREATE TABLE and INSERT INTO
  std::size_t line = 0;
  std::size_t offset = 0;  // byte where the statement's first word starts
  std::vector<Tuple> tuples;
  // A tuple that could not be read (unterminated quote, stray characters):
  // the line where it opens. The rest of that statement is not read.
  std::optional<std::size_t> broken_at;
  // False when the text ended before the statement's closing ';' (a file
  // copied half-way, a quote that never closes).
  bool ended = false;
};

// Walks the statements of a dump text from a byte offset (at a statement's
// start) and a line number.
class Scanner {
 public:
  explicit Scanner(std::string_view text, std::size_t offset = 0, std::size_t line = 1);
  // The next statement, or false at the end. `with_rows` false skips the
  // conversion of tuple values (the tuples are still counted, without values).
  bool next(Statement& out, bool with_rows = true);
  // The line of a block comment that the text ends inside, if any.
  std::optional<std::size_t> unclosed_comment() const { return unclosed_comment_; }

 private:
  void skip_space_and_comments();
  void advance(std::size_t to);
  bool skip_to_statement_end();
  bool read_values(Statement& out, bool with_rows);
  std::string_view text_;
  bool ended_ = false;
  std::optional<std::size_t> unclosed_comment_;
  std::size_t pos_;
  std::size_t line_;
};

// Where the statements of each table start, and every statement's count.
struct StatementRef {
  std::size_t offset;
  std::size_t line;
};
struct DumpIndex {
  std::map<std::string, std::vector<StatementRef>> inserts;  // by lower-case table name
  std::map<std::string, std::size_t> rows;                   // tuples found per lower-case table name
  std::vector<std::string> created;                          // lower-case names of CREATE TABLE
  std::size_t ignored_statements = 0;                        // every statement that is neither
  // The line where a statement opens that the text ends inside, or where a
  // comment opens that never closes: the file is not whole.
  std::optional<std::size_t> cut_at;
};
// `at`, when given, hears now and then the byte offset reached.
DumpIndex index_dump(std::string_view text, const std::function<void(std::size_t)>& at = {});

// Calls `each` for every tuple of `table`'s INSERT statements in file order,
// and `broken` for the line of every tuple that could not be read.
template <class Each, class Broken>
void for_each_row(std::string_view text, const DumpIndex& index, const std::string& table, Each&& each,
                  Broken&& broken) {
  auto it = index.inserts.find(table);
  if (it == index.inserts.end()) return;
  for (const auto& ref : it->second) {
    Scanner s(text, ref.offset, ref.line);
    Statement st;
    if (!s.next(st)) continue;
    for (auto& t : st.tuples) each(t);
    if (st.broken_at) broken(*st.broken_at);
  }
}

// The value of a "-- Key: value" comment among the first 30 lines.
std::optional<std::string> header_value(std::string_view text, std::string_view key);

// The byte offset of the first invalid UTF-8 sequence, or none.
std::optional<std::size_t> invalid_utf8_at(std::string_view text);

// Thrown by the readers below for a value that must not be taken at all: a
// number beyond the 64-bit range or not finite.
struct RowRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace texts {
inline constexpr std::string_view number_out_of_range = "عدد خارج از محدوده مجاز است: ";
inline constexpr std::string_view number_not_finite = "مقدار عددی نامعتبر است: ";
}  // namespace texts

// The value at a position, absent beyond the row.
inline const Value& at(const Row& row, std::size_t pos) {
  static const Value none;
  return pos < row.size() ? row[pos] : none;
}

// Integer of a value: absent, empty or unreadable gives 0; a plain integer is
// taken as it is; a real (thousands separators removed) is rounded half away
// from zero. Out of the 64-bit range, or not finite: RowRefused.
std::int64_t field_i64(const Row& row, std::size_t pos);
// Real of a value, trimmed like the integer; absent or unreadable gives 0.0;
// not finite: RowRefused.
double field_f64(const Row& row, std::size_t pos);
// How a date was read: one whose shape is a date but that names no real day
// sets `impossible`; one of the solar calendar turned into its Gregorian day
// sets `converted`.
struct DateRead {
  bool impossible = false;
  bool converted = false;
};
// The day of a YYYY-MM-DD value (its first ten characters) when it is a real
// date, in the Gregorian calendar: years from 1700 are Gregorian, years before
// it the solar calendar's, converted; else none.
std::optional<std::string> field_date(const Value& v, DateRead* how = nullptr);
// A time stamp whose date is read as field_date reads it, the rest (the time
// of day) kept; a value that does not start with a date is kept as it is.
Value field_stamp(const Value& v, DateRead* how = nullptr);
// The Gregorian day of a real day of the solar calendar.
struct Day {
  int year, month, day;
};
Day solar_to_gregorian(int year, int month, int day);

}  // namespace orv::dump
