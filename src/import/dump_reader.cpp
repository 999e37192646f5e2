/*
 * Splits the text of an SQL dump into statements and turns the fields of its rows into numbers and
 * dates. A Scanner walks forward through the text, carrying its position and line; next hands out
 * one statement at a time and leaves the tuples of an INSERT to read_values. index_dump runs it
 * over the whole text without keeping values and records the offset and line of each INSERT, the
 * two things a Scanner needs to start there. Values stay raw text until the field functions
 * convert them: unreadable numbers become 0, numbers out of range throw RowRefused, and solar
 * dates turn Gregorian.
 */
#include "import/dump_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/trim.h"
#include "core/utf8.h"

namespace orv::dump {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lower(c);
  return out;
}

}  // namespace

Scanner::Scanner(std::string_view text, std::size_t offset, std::size_t line)
    : text_(text), pos_(offset), line_(line) {}

// Forward only: the line breaks passed are added to line_, and a target behind pos_ would not take
// them back. A target past the end stops at the end.
void Scanner::advance(std::size_t to) {
  if (to > text_.size()) to = text_.size();
  for (std::size_t i = pos_; i < to; ++i)
    if (text_[i] == '\n') ++line_;
  pos_ = to;
}

// White space and the three comment forms. A "--" comment runs to the end of
// its line whatever follows the dashes.
void Scanner::skip_space_and_comments() {
  const std::size_t n = text_.size();
  while (pos_ < n) {
    char c = text_[pos_];
    if (is_space(c)) {
      if (c == '\n') ++line_;
      ++pos_;
    } else if (c == '#' || (c == '-' && pos_ + 1 < n && text_[pos_ + 1] == '-')) {
      auto eol = text_.find('\n', pos_);
      advance(eol == std::string_view::npos ? n : eol);
    } else if (c == '/' && pos_ + 1 < n && text_[pos_ + 1] == '*') {
      auto end = text_.find("*/", pos_ + 2);
      if (end == std::string_view::npos && !unclosed_comment_) unclosed_comment_ = line_;
      advance(end == std::string_view::npos ? n : end + 2);
    } else {
      return;
    }
  }
}

// Moves behind the next ';' that stands outside quotes and comments; false
// when the text ends first.
bool Scanner::skip_to_statement_end() {
  const std::size_t n = text_.size();
  while (pos_ < n) {
    char c = text_[pos_];
    if (c == ';') {
      ++pos_;
      ended_ = true;
      return true;
    }
    if (c == '\'' || c == '"' || c == '`') {
      ++pos_;
      while (pos_ < n) {
        char d = text_[pos_];
        if (d == '\n') ++line_;
        // A backslash takes the next character with it, so \' does not end the value; in backticks
        // it is an ordinary character. The step of two may pass the end of the text, hence the
        // clamp behind the loop.
        if (d == '\\' && c != '`') {
          pos_ += 2;
          if (pos_ <= n && text_[pos_ - 1] == '\n') ++line_;
          continue;
        }
        ++pos_;
        if (d == c) {
          if (pos_ < n && text_[pos_] == c) {
            ++pos_;
            continue;
          }
          break;
        }
      }
      if (pos_ > n) pos_ = n;
      continue;
    }
    if (c == '#' || c == '/' || c == '-' || is_space(c)) {
      std::size_t before = pos_;
      skip_space_and_comments();
      // A lone '-' or '/' starts no comment, so nothing has moved; without this step the loop
      // would never end.
      if (pos_ == before) ++pos_;
      continue;
    }
    ++pos_;
  }
  return false;
}

namespace {

// A word at `pos` of `text`, compared in lower case.
bool word_is(std::string_view text, std::size_t pos, std::string_view w) {
  if (pos + w.size() > text.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (lower(text[pos + i]) != w[i]) return false;
  // The word must end here: "values(" matches "values", "values_old" does not. w itself has to be
  // given in lower case.
  return pos + w.size() == text.size() || !is_word(text[pos + w.size()]);
}

}  // namespace

// False when nothing is left that could start a statement. A last statement that breaks off still
// gives true, with out.ended false. Without with_rows the tuples come back empty but in the same
// number.
bool Scanner::next(Statement& out, bool with_rows) {
  out = Statement{};
  const std::size_t n = text_.size();
  for (;;) {
    skip_space_and_comments();
    if (pos_ >= n) return false;
    // An empty statement, as after a conditional comment; or a NUL byte of
    // a damaged file, which would otherwise swallow the statement after it.
    if (text_[pos_] != ';' && text_[pos_] != '\0') break;
    ++pos_;
  }
  out.offset = pos_;
  out.line = line_;
  ended_ = false;
  // Its destructor copies ended_ into out on every way out from here, the one through read_values
  // included. ended_ has to be reset first, or the previous statement's ending would count for
  // this one.
  struct Ended {
    Statement& out;
    const bool& ended;
    ~Ended() { out.ended = ended; }
  } mark{out, ended_};

  // On a mismatch pos_ has passed only space and comments, so another word can be tried at the
  // same place.
  auto word = [&](std::string_view w) {
    skip_space_and_comments();
    if (!word_is(text_, pos_, w)) return false;
    pos_ += w.size();
    return true;
  };
  // A table name in backticks (doubled backticks inside), double quotes, or bare.
  auto name = [&]() -> std::optional<std::string> {
    skip_space_and_comments();
    if (pos_ >= n) return std::nullopt;
    std::string s;
    char q = text_[pos_];
    if (q == '`' || q == '"') {
      ++pos_;
      while (pos_ < n) {
        char c = text_[pos_++];
        if (c == q) {
          if (pos_ < n && text_[pos_] == q) {
            s += q;
            ++pos_;
            continue;
          }
          return lowered(s);
        }
        if (c == '\n') ++line_;
        s += c;
      }
      return std::nullopt;
    }
    while (pos_ < n && is_word(text_[pos_])) s += text_[pos_++];
    if (s.empty()) return std::nullopt;
    // A bare name may carry its database in front: db.table.
    if (pos_ < n && text_[pos_] == '.') {
      // The database part is dropped: shop.Invoices gives "invoices".
      ++pos_;
      return [&]() -> std::optional<std::string> {
        std::string t;
        if (pos_ < n && text_[pos_] == '`') {
          ++pos_;
          while (pos_ < n && text_[pos_] != '`') t += text_[pos_++];
          if (pos_ >= n) return std::nullopt;
          ++pos_;
        } else {
          while (pos_ < n && is_word(text_[pos_])) t += text_[pos_++];
        }
        return t.empty() ? std::nullopt : std::optional<std::string>(lowered(t));
      }();
    }
    return lowered(s);
  };

  if (word("insert")) {
    if (word("into")) {
      if (auto t = name()) {
        out.kind = StatementKind::insert;
        out.table = *t;
        skip_space_and_comments();
        if (pos_ < n && text_[pos_] == '(') {  // a column list: names only, no nesting
          while (pos_ < n && text_[pos_] != ')') {
            if (text_[pos_] == '\n') ++line_;
            // A ';' before the ')' means a broken list; stopping there keeps the scan out of the
            // next statement.
            if (text_[pos_] == ';') break;
            ++pos_;
          }
          if (pos_ < n && text_[pos_] == ')') ++pos_;
        }
        if (word("values") || word("value")) return read_values(out, with_rows);
        // An INSERT with a table but no VALUES, such as INSERT INTO t SELECT, is kept and marked
        // broken, so index_dump counts one row for it.
        out.broken_at = line_;
        skip_to_statement_end();
        return true;
      }
    }
  } else if (word("create")) {
    if (word("table")) {
      // The place to return to unless all three words follow, so that a table named "if" is still
      // read as a name.
      std::size_t keep = pos_, keep_line = line_;
      if (!(word("if") && word("not") && word("exists"))) pos_ = keep, line_ = keep_line;
      if (auto t = name()) {
        out.kind = StatementKind::create_table;
        out.table = *t;
      }
    }
  }
  skip_to_statement_end();
  return true;
}

// The tuples of an INSERT statement up to its closing ';'.
bool Scanner::read_values(Statement& out, bool with_rows) {
  const std::size_t n = text_.size();
  std::string buf;
  for (;;) {
    skip_space_and_comments();
    // The text ended where a tuple should start: broken_at stays unset, but ended_ is still false,
    // which index_dump reports as the cut.
    if (pos_ >= n) return true;
    if (text_[pos_] != '(') break;
    Tuple tuple;
    tuple.line = line_;
    ++pos_;
    bool closed = false, broken = false;
    while (!closed && !broken) {
      while (pos_ < n && is_space(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= n) {
        broken = true;
        break;
      }
      char c = text_[pos_];
      Value v;
      if (c == '\'' || c == '"') {
        ++pos_;
        buf.clear();
        bool ended = false;
        while (pos_ < n) {
          char d = text_[pos_++];
          if (d == '\\') {
            if (pos_ >= n) break;
            char e = text_[pos_++];
            if (e == '\n') ++line_;
            switch (e) {
              case '0':
                buf += '\0';
                break;
              case 'n':
                buf += '\n';
                break;
              case 'r':
                buf += '\r';
                break;
              case 't':
                buf += '\t';
                break;
              default:
                buf += e;
            }
            continue;
          }
          if (d == c) {
            if (pos_ < n && text_[pos_] == c) {
              buf += c;
              ++pos_;
              continue;
            }
            ended = true;
            break;
          }
          if (d == '\n') ++line_;
          buf += d;
        }
        if (!ended) {
          broken = true;
          break;
        }
        // A quoted value is kept as it is: '' is an empty text and 'NULL' is the word, unlike the
        // bare forms below.
        if (with_rows) v = buf;
      } else if (c == ')' && tuple.values.empty()) {
        // "()" gives one absent value, as any tuple gives at least one.
      } else {
        std::size_t start = pos_;
        while (pos_ < n && text_[pos_] != ',' && text_[pos_] != ')') {
          char d = text_[pos_];
          // A bare value ends here, and only white space may follow before ',' or ')'. 12.50
          // passes; NOW() breaks the tuple at its '('.
          if (d == '\'' || d == '"' || d == '(' || d == ';' || d == '`' || is_space(d)) break;
          ++pos_;
        }
        std::size_t stop = pos_;
        while (pos_ < n && is_space(text_[pos_])) {
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
        if (pos_ >= n || (text_[pos_] != ',' && text_[pos_] != ')')) {
          broken = true;
          break;
        }
        auto tok = text::trim(text_.substr(start, stop - start));
        // A bare NULL in either case and nothing at all are both absent: "(1,)" gives "1" and an
        // absent value.
        if (with_rows && !tok.empty() && !(tok.size() == 4 && lowered(tok) == "null")) v = std::string(tok);
      }
      while (pos_ < n && is_space(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (pos_ >= n) {
        broken = true;
        break;
      }
      tuple.values.push_back(std::move(v));
      if (text_[pos_] == ',') {
        ++pos_;
      } else if (text_[pos_] == ')') {
        ++pos_;
        closed = true;
      } else {
        broken = true;
      }
    }
    if (broken) {
      // The tuples before this one stay; it and the rest up to the ';' are passed over.
      out.broken_at = tuple.line;
      skip_to_statement_end();
      return true;
    }
    // The values go but the tuple stays, since index_dump counts tuples.
    if (!with_rows) tuple.values.clear();
    out.tuples.push_back(std::move(tuple));
    skip_space_and_comments();
    if (pos_ >= n) return true;
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    if (text_[pos_] == ';') {
      ++pos_;
      ended_ = true;
      return true;
    }
    // Neither ',' nor ';' follows the tuple, as with ON DUPLICATE KEY UPDATE: the tuples read so
    // far are kept and the statement is marked broken.
    break;
  }
  // Something other than a tuple where one should stand.
  out.broken_at = line_;
  skip_to_statement_end();
  return true;
}

DumpIndex index_dump(std::string_view text, const std::function<void(std::size_t)>& at) {
  DumpIndex idx;
  Scanner s(text);
  Statement st;
  std::size_t statements = 0;
  while (s.next(st, /*with_rows=*/false)) {
    if (at && ++statements % 64 == 0) at(st.offset);
    // A last statement without its ';' counts as cut even when its tuples are whole.
    if (!st.ended && !idx.cut_at) idx.cut_at = st.line;
    switch (st.kind) {
      case StatementKind::insert:
        idx.inserts[st.table].push_back({st.offset, st.line});
        // A broken statement adds one row for all it lost: three whole tuples and a broken fourth
        // count as 4.
        idx.rows[st.table] += st.tuples.size() + (st.broken_at ? 1 : 0);
        break;
      case StatementKind::create_table:
        idx.created.push_back(st.table);
        break;
      case StatementKind::other:
        ++idx.ignored_statements;
        break;
    }
  }
  if (!idx.cut_at) idx.cut_at = s.unclosed_comment();
  return idx;
}

std::optional<std::string> header_value(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  // The first 30 lines are searched. "-- Store ID: 42" with the key "Store ID:" gives "42"; a line
  // with the key but no value is passed over and the search goes on.
  for (int line = 0; line < 30 && pos <= text.size(); ++line) {
    auto eol = text.find('\n', pos);
    auto l = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    auto t = text::trim(l);
    if (t.substr(0, 2) == "--") {
      auto rest = text::trim(t.substr(2));
      if (rest.substr(0, key.size()) == key) {
        auto v = text::trim(rest.substr(key.size()));
        if (!v.empty()) return std::string(v);
      }
    }
    if (eol == std::string_view::npos) break;
    pos = eol + 1;
  }
  return std::nullopt;
}

std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight ASCII bytes at a time: dumps are mostly ASCII.
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      // Tests the top bit of all eight bytes at once; it is clear in ASCII and set in the bytes of
      // longer UTF-8 sequences.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    auto len = utf8::sequence_at(s, n, i);
    if (len == 0) return i;
    i += len;
  }
  return std::nullopt;
}

namespace {

// The real-number syntax of the accessors: optional sign, digits with an
// optional point, optional exponent; also inf, infinity and nan.
std::optional<double> parse_real(const std::string& s) {
  // The whole text must fit this syntax before strtod sees it, since strtod would also take
  // hexadecimal and stop quietly at trailing text. "5." and ".5" pass, "1e" and "." do not.
  if (s.empty()) return std::nullopt;
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  auto rest = lowered(std::string_view(s).substr(i));
  if (rest == "inf" || rest == "infinity" || rest == "nan") {
    return rest == "nan" ? std::numeric_limits<double>::quiet_NaN() : (s[0] == '-' ? -HUGE_VAL : HUGE_VAL);
  }
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool ed = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ed = true;
    if (!ed) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  return std::strtod(s.c_str(), nullptr);  // HUGE_VAL on overflow
}

// Commas count as thousands separators wherever they stand: "1,250.5" gives "1250.5".
std::string without_commas(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ',') out += c;
  return out;
}

bool plain_integer(std::string_view t) {
  std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

std::int64_t field_i64(const Row& row, std::size_t pos) {
  const auto& v = at(row, pos);
  if (!v) return 0;
  auto t = text::trim(*v);
  if (t.empty()) return 0;
  // Whole numbers skip the detour through double, whose 53 bits would turn 9007199254740993 into
  // 9007199254740992. errno is cleared first because strtoll leaves it alone on success.
  if (plain_integer(t)) {
    std::string s(t);
    errno = 0;
    long long x = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE) throw RowRefused(std::string(texts::number_out_of_range) + s);
    return x;
  }
  // The rest goes through double: "1,250.5" rounds to 1251 and "-2.5" to -3. Text that is no
  // number gives 0 instead of refusing the row.
  auto r = parse_real(without_commas(t));
  if (!r) return 0;
  if (!std::isfinite(*r)) throw RowRefused(std::string(texts::number_not_finite) + std::string(t));
  double rounded = std::round(*r);  // halves away from zero
  // 2^63 is the first double beyond the range.
  if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
    throw RowRefused(std::string(texts::number_out_of_range) + std::string(t));
  return static_cast<std::int64_t>(rounded);
}

double field_f64(const Row& row, std::size_t pos) {
  const auto& v = at(row, pos);
  if (!v) return 0.0;
  auto t = text::trim(*v);
  auto r = parse_real(without_commas(t));
  if (!r) return 0.0;
  // Catches overflow as well as a written "inf" or "nan": "1e400" is read as infinity.
  if (!std::isfinite(*r)) throw RowRefused(std::string(texts::number_not_finite) + std::string(t));
  return *r;
}

namespace {

bool gregorian_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The solar calendar's leap years follow its 33-year cycle.
bool solar_leap(int y) {
  // 1403 % 33 is 17, so solar year 1403 has a leap day; 1404 leaves 18 and has none. Adding 33
  // keeps a negative year's remainder within 0 to 32.
  switch (((y % 33) + 33) % 33) {
    case 1:
    case 5:
    case 9:
    case 13:
    case 17:
    case 22:
    case 26:
    case 30:
      return true;
    default:
      return false;
  }
}

bool real_day(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  int days;
  // The year alone tells the calendars apart: solar below 1700, Gregorian from there on. read_day
  // splits at the same number, so the two must change together.
  if (y < 1700) {
    days = m <= 6 ? 31 : m <= 11 ? 30 : (solar_leap(y) ? 30 : 29);
  } else {
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    days = len[m - 1] + (m == 2 && gregorian_leap(y) ? 1 : 0);
  }
  return d <= days;
}

}  // namespace

// The solar calendar's days counted on the Gregorian ones by its 33-year
// cycle, the cycle whose leap years solar_leap names.
Day solar_to_gregorian(int jy, int jm, int jd) {
  long y = jy + 1595;
  // Counts eight leap days for each 33 years, and 31 days for each of the first six months, 30
  // after them. 1403-01-01 gives y 2998 and 739330 days: 5 blocks of 146097 make 2000, 6 of 1461
  // in the remaining 8845 make 2024, and the 79 left lead to 20 March.
  long days =
      -355668 + 365 * y + (y / 33) * 8 + ((y % 33) + 3) / 4 + jd + (jm < 7 ? (jm - 1) * 31 : (jm - 7) * 30 + 186);
  long gy = 400 * (days / 146097);
  days %= 146097;
  // The first century of a 400-year block has 36525 days, the others 36524, as their opening year
  // is no leap year. Taking one day off lines up the division; adding one from day 365 on stands
  // in for the missing 29 February, so that the 1461-day steps below fit.
  if (days > 36524) {
    --days;
    gy += 100 * (days / 36524);
    days %= 36524;
    if (days >= 365) ++days;
  }
  gy += 4 * (days / 1461);
  days %= 1461;
  if (days > 365) {
    gy += (days - 1) / 365;
    days = (days - 1) % 365;
  }
  int gd = static_cast<int>(days) + 1;
  const int len[] = {31, gregorian_leap(static_cast<int>(gy)) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int gm = 0;
  while (gm < 11 && gd > len[gm]) gd -= len[gm++];
  return {static_cast<int>(gy), gm + 1, gd};
}

namespace {

// The day of a value's first ten characters: none when they are no date,
// the impossible flag when they are shaped as one but name no real day.
std::optional<std::string> read_day(std::string_view t, DateRead* how) {
  if (t.size() < 10) return std::nullopt;
  // An eleventh byte that continues a UTF-8 character means the cut would split that character, so
  // this is no date.
  if (t.size() > 10 && (static_cast<unsigned char>(t[10]) & 0xC0) == 0x80) return std::nullopt;
  auto d = t.substr(0, 10);
  // A zero date counts as no date and does not raise the impossible flag.
  if (d.substr(0, 4) == "0000") return std::nullopt;
  if (d[4] != '-' || d[7] != '-') return std::nullopt;
  auto num = [&](std::size_t from, std::size_t len) {
    int x = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (d[i] < '0' || d[i] > '9') return -1;
      x = x * 10 + (d[i] - '0');
    }
    return x;
  };
  int y = num(0, 4), m = num(5, 2), day = num(8, 2);
  // Letters between the dashes count as impossible too, since num gives -1 for them. The flags in
  // how are set here but not cleared, so a caller that reuses one sees earlier results.
  if (y < 0 || m < 0 || day < 0 || !real_day(y, m, day)) {
    if (how) how->impossible = true;
    return std::nullopt;
  }
  if (y >= 1700) return std::string(d);
  auto g = solar_to_gregorian(y, m, day);
  if (how) how->converted = true;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", g.year, g.month, g.day);
  return std::string(buf);
}

}  // namespace

std::optional<std::string> field_date(const Value& v, DateRead* how) {
  if (!v) return std::nullopt;
  return read_day(text::trim(*v), how);
}

Value field_stamp(const Value& v, DateRead* how) {
  if (!v) return v;
  auto t = text::trim(*v);
  auto day = read_day(t, how);
  // Text without a readable day goes back as it came, untrimmed. Otherwise the rest stays behind
  // the new day: "1403-01-01 10:30" gives "2024-03-20 10:30".
  if (!day) return v;
  return *day + std::string(t.substr(10));
}

}  // namespace orv::dump
