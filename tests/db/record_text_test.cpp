// Writing a listing straight from its rows must give, byte for byte and in
// both key orders, the text of the same rows read strictly into records and
// then written, and must refuse what the strict read refuses, in its words.
// The cases reach every way a value is copied: whole words of ASCII and of
// two-byte letters, single bytes and longer sequences between them, texts
// that need escapes, texts longer than a row's gathering room, and rows that
// outgrow that room midway.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "db/record_row.h"
#include "db/record_text.h"
#include "records/write.h"

namespace orv::test {
namespace {

struct Line {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> note;
  std::optional<std::string> memo;
  std::optional<std::int64_t> owner;
  double amount = 0;
  bool active = false;
};

// A number of 32 bits, which the strict read refuses past its range.
struct Counted {
  std::int32_t precision = 0;
  std::optional<std::int32_t> count;
};

// A field no column fills, between two that columns fill.
struct Tagged {
  std::int64_t id = 0;
  std::vector<std::string> tags;
  std::string name;
};

}  // namespace
}  // namespace orv::test

ORV_RECORD(orv::test::Tagged, "Tagged", field("id", &orv::test::Tagged::id), field("tags", &orv::test::Tagged::tags),
           field("name", &orv::test::Tagged::name));
ORV_RECORD(orv::test::Counted, "Counted", field("precision", &orv::test::Counted::precision),
           field("count", &orv::test::Counted::count));
ORV_RECORD(orv::test::Line, "Line", field("id", &orv::test::Line::id), field("name", &orv::test::Line::name),
           field("note", &orv::test::Line::note), field("memo", &orv::test::Line::memo),
           field("owner", &orv::test::Line::owner), field("amount", &orv::test::Line::amount),
           field("active", &orv::test::Line::active));

namespace orv::test {
namespace {

class RecordText : public ::testing::Test {
 protected:
  std::unique_ptr<db::Connection> c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

  // The reply text of `sql`, or "failed: " and the failure text.
  template <class F>
  static std::string text_or_failure(F&& write) {
    try {
      return write();
    } catch (const Failure& e) {
      return std::string("failed: ") + e.what();
    }
  }
  std::string by_records(const std::string& sql, rec::KeyOrder order) {
    return text_or_failure([&] {
      auto s = c->prepare(sql);
      return rec::to_json_text(db::read_records<Line>(s), order);
    });
  }
  std::string straight(const std::string& sql, rec::KeyOrder order, std::size_t size_hint = 100) {
    return text_or_failure(
        [&] { return rec::to_json_text(db::record_text_rows<Line>(c->prepare(sql), size_hint), order); });
  }
  // One row whose texts are the given SQL expressions.
  static std::string row(const std::string& name, const std::string& note = "NULL", const std::string& memo = "'m'") {
    return "SELECT 1 AS id, " + name + " AS name, " + note + " AS note, " + memo +
           " AS memo, 7 AS owner, 2.5 AS amount, 1 AS active";
  }
};

TEST_F(RecordText, WritesTheTextOfTheRecordsTheStrictReadFills) {
  const std::string persian = "'گیرنده چک'";                                       // two-byte letters around a space
  const std::string long_persian = "replace(hex(zeroblob(3000)), '00', 'شعبه ')";  // 15,000 bytes
  struct Case {
    std::string_view name;
    std::string sql;
  } cases[] = {
      {"no-rows", row("'x'") + " WHERE 0"},
      {"ascii-of-every-length-around-a-word", row("'a'", "'abcdefg'") + " UNION ALL " +
                                                  row("'abcdefgh'", "'abcdefghi'") + " UNION ALL " +
                                                  row("''", "'abcdefghijklmnopq'")},
      {"persian-and-mixed", row(persian, "'بانک ملت 0101010101 شعبه مرکزی'") + " UNION ALL " +
                                row("'a' || " + persian, "'12' || " + persian + " || 'z'")},
      {"three-and-four-byte-sequences", row("'نیم‌فاصله'", "'€ and 😀 and 中文'")},
      {"odd-leads-and-edges",
       row("char(128) || char(2047) || char(2048) || char(65535)", "char(65536) || char(1114111) || 'ok'")},
      {"escapes", row("'say \"hi\" \\ there'",
                      "'line' || char(10) || 'tab' || char(9) || char(1) || char(31) || "
                      "char(127) || char(8) || char(12) || char(13)")},
      {"escape-after-letter-words", row(persian + " || '\"' || " + persian, "'شرح' || char(10)")},
      {"nulls-and-numbers",
       "SELECT -9223372036854775808 AS id, 'n' AS name, NULL AS note, NULL AS memo, NULL AS owner, 3 AS amount, 0 AS "
       "active "
       "UNION ALL SELECT 9223372036854775807, 'm', 'x', '', -1, 1e300, 5"},
      {"text-longer-than-the-room", row(long_persian, long_persian + " || '\"'")},
      // Three texts just short of half the room each: the row goes into
      // the reply in parts.
      {"row-longer-than-the-room",
       row("replace(hex(zeroblob(1600)), '00', 'چک ')", "replace(hex(zeroblob(2600)), '00', 'abc')",
           "replace(hex(zeroblob(1600)), '00', 'شب ')") +
           " UNION ALL " + row("'after'", "'تمام'")},
      {"long-text-with-escapes", row("replace(hex(zeroblob(2000)), '00', 'ab' || char(10))")},
  };
  for (const auto& k : cases) {
    for (auto order : {rec::KeyOrder::declared, rec::KeyOrder::sorted}) {
      const std::string want = by_records(k.sql, order);
      ASSERT_EQ(want.rfind("failed", 0), std::string::npos) << k.name << ": " << want;
      EXPECT_EQ(straight(k.sql, order), want) << k.name << " order " << static_cast<int>(order);
    }
  }
  // The keys of a row in each order, and null for an absent value.
  EXPECT_EQ(
      straight("SELECT 1 AS id, 'x' AS name, NULL AS note, NULL AS memo, NULL AS owner, 0.5 AS amount, 0 AS active",
               rec::KeyOrder::declared),
      R"([{"id":1,"name":"x","note":null,"memo":null,"owner":null,"amount":0.5,"active":false}])");
  EXPECT_EQ(
      straight("SELECT 1 AS id, 'x' AS name, NULL AS note, NULL AS memo, NULL AS owner, 0.5 AS amount, 0 AS active",
               rec::KeyOrder::sorted),
      R"([{"active":false,"amount":0.5,"id":1,"memo":null,"name":"x","note":null,"owner":null}])");
}

// Without a count the text grows as it fills, past the first room and a few
// times over; the rows are those of a counted listing.
TEST_F(RecordText, AnUncountedListingWritesEveryRow) {
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
      "SELECT i AS id, printf('%.*c', i % 400, 'x') || 'شعبه' AS name, NULL AS note, 'm' AS memo, i AS owner, "
      "i / 4.0 AS amount, i % 2 AS active FROM n";
  for (auto order : {rec::KeyOrder::declared, rec::KeyOrder::sorted}) {
    const std::string want = by_records(sql, order);
    ASSERT_GT(want.size(), std::size_t{1} << 20);
    EXPECT_EQ(straight(sql, order, 0), want);
    EXPECT_EQ(straight(sql, order, 3), want);  // a count far too low
  }
}

// A field no column fills takes no column and is written by the listing's
// side writer, in its place in either key order.
TEST_F(RecordText, WritesAFieldNoColumnFillsFromTheSideWriter) {
  const std::map<std::int64_t, std::vector<std::string>> tags = {{2, {"vip", "گروه \"الف\""}}};
  auto side = [&](auto, db::RowText& row, const db::Stmt& s) {
    auto it = tags.find(sqlite3_column_int64(s.raw(), 0));
    rec::write_value(row.out(), it == tags.end() ? std::vector<std::string>{} : it->second, rec::KeyOrder::declared);
  };
  const std::string sql = "SELECT 1 AS id, 'a' AS name UNION ALL SELECT 2, 'b' ORDER BY id";
  const std::vector<Tagged> want = {{1, {}, "a"}, {2, tags.at(2), "b"}};
  for (auto order : {rec::KeyOrder::declared, rec::KeyOrder::sorted})
    EXPECT_EQ(rec::to_json_text(db::record_text_rows<Tagged>(c->prepare(sql), 2, side), order),
              rec::to_json_text(want, order));
  EXPECT_EQ(text_or_failure([&] {
              return rec::to_json_text(
                  db::record_text_rows<Tagged>(c->prepare("SELECT 1 AS id, NULL AS tags, 'a' AS name"), 1, side),
                  rec::KeyOrder::declared);
            }),
            "failed: the query has 3 columns where Tagged has 2 fields filled by columns");
  EXPECT_EQ(text_or_failure([&] {
              return rec::to_json_text(db::record_text_rows<Tagged>(c->prepare("SELECT 'a' AS name, 1 AS id"), 1, side),
                                       rec::KeyOrder::declared);
            }),
            "failed: column `name` of the query is not field `id` of Tagged");
}

TEST_F(RecordText, RefusesWhatTheStrictReadRefusesInItsWords) {
  const std::string letters = "'شعبه مرکزی'";
  struct Case {
    std::string_view name;
    std::string sql;
  } cases[] = {
      {"lone-continuation", row("CAST(X'80' AS TEXT)")},
      {"bad-second-byte", row("CAST(X'C328' AS TEXT)")},
      {"overlong-lead", row("CAST(X'C0AF' AS TEXT)")},
      {"overlong-lead-among-letters", row("CAST(X'D8A7C1BFD8A7D8A7' AS TEXT) || 'abc'")},
      {"lead-ending-a-word-before-ascii", row("'abcdefg' || CAST(X'C3' AS TEXT) || 'abcdefgh'")},
      {"lead-without-continuation-among-letters", row("CAST(X'D8A7D8D8A7D8A7D8A7' AS TEXT)")},
      {"cut-short-at-the-end", row("'ab' || CAST(X'E282' AS TEXT)")},
      {"surrogate", row("'x'", "CAST(X'EDA080' AS TEXT)")},
      {"past-the-last-code-point", row("'x'", "CAST(X'F4908080' AS TEXT)")},
      {"after-letter-words", row(letters + " || " + letters + " || CAST(X'D8' AS TEXT)")},
      {"after-an-escape", row("'\"' || " + letters + " || CAST(X'FF' AS TEXT)")},
      {"inside-a-long-text", row("replace(hex(zeroblob(3000)), '00', 'شعبه ') || CAST(X'C3' AS TEXT) || 'x'")},
      {"after-good-rows", row("'fine'") + " UNION ALL " + row("'x'", "CAST(X'E0A0' AS TEXT)")},
      {"null-text", row("NULL")},
      {"number-as-text", row("12")},
      {"text-as-number",
       "SELECT 'one' AS id, 'x' AS name, NULL AS note, NULL AS memo, NULL AS owner, 1 AS amount, 1 AS active"},
      {"real-as-integer",
       "SELECT 1 AS id, 'x' AS name, NULL AS note, NULL AS memo, 1.5 AS owner, 1 AS amount, 1 AS active"},
      {"text-as-real",
       "SELECT 1 AS id, 'x' AS name, NULL AS note, NULL AS memo, NULL AS owner, 'a' AS amount, 1 AS active"},
      {"null-flag",
       "SELECT 1 AS id, 'x' AS name, NULL AS note, NULL AS memo, NULL AS owner, 1 AS amount, NULL AS active"},
  };
  for (const auto& k : cases) {
    for (auto order : {rec::KeyOrder::declared, rec::KeyOrder::sorted}) {
      const std::string want = by_records(k.sql, order);
      ASSERT_EQ(want.rfind("failed: ", 0), 0u) << k.name << ": " << want;
      EXPECT_EQ(straight(k.sql, order), want) << k.name << " order " << static_cast<int>(order);
    }
  }
}

TEST_F(RecordText, WritesANumberOf32BitsOnlyWithinItsRange) {
  const struct {
    std::string_view name;
    std::string_view sql;
    bool ok;
  } cases[] = {
      {"both-ends", "SELECT 2147483647 AS precision, -2147483648 AS count", true},
      {"absent", "SELECT 0 AS precision, NULL AS count", true},
      {"one-past-the-top", "SELECT 2147483648 AS precision, 1 AS count", false},
      {"one-past-the-bottom", "SELECT 1 AS precision, -2147483649 AS count", false},
      {"text", "SELECT '2' AS precision, 1 AS count", false},
      {"real", "SELECT 1 AS precision, 2.0 AS count", false},
  };
  for (const auto& k : cases) {
    // The strict reads of the two columns, one by one.
    const std::string want = text_or_failure([&] {
      auto s = c->prepare(k.sql);
      std::vector<Counted> rows;
      while (s.step()) rows.push_back({db::typed::i32(s, 0), db::typed::opt_i32(s, 1)});
      return rec::to_json_text(rows, rec::KeyOrder::declared);
    });
    EXPECT_EQ(want.rfind("failed: ", 0) != 0, k.ok) << k.name << ": " << want;
    EXPECT_EQ(text_or_failure([&] {
                return rec::to_json_text(db::record_text_rows<Counted>(c->prepare(k.sql), 1), rec::KeyOrder::declared);
              }),
              want)
        << k.name;
  }
}

TEST_F(RecordText, RefusesAQueryWhoseColumnsAreNotTheFieldsInOrder) {
  const struct {
    std::string_view sql;
    std::string_view want;
  } cases[] = {
      {"SELECT 'x' AS name, 1 AS id, NULL AS note, NULL AS memo, NULL AS owner, 1 AS amount, 1 AS active",
       "failed: column `name` of the query is not field `id` of Line"},
      {"SELECT 1 AS id, 'x' AS name", "failed: the query has 2 columns where Line has 7 fields"},
  };
  for (const auto& k : cases) EXPECT_EQ(straight(std::string(k.sql), rec::KeyOrder::declared), k.want) << k.sql;
}

// The fast copies of a text agree with the serialiser on every text: the
// plain copy takes exactly the well-formed texts that need no escape, the
// checked write exactly the well-formed ones (and writes nothing for the
// others). Texts are strung from letters, escapes and broken sequences, so
// that words of eight bytes start and end at every place among them.
TEST(TextCopies, AgreeWithTheSerialiserOnWhatTheyTakeAndWrite) {
  const std::string_view pieces[] = {"a",
                                     "abc",
                                     " ",
                                     "\"",
                                     "\\",
                                     "\n",
                                     "\x01",
                                     "\x7f",
                                     "ب",
                                     "گیر",
                                     "€",
                                     "😀",
                                     "\xC3",
                                     "\x80",
                                     "\xBF",
                                     "\xC0\xAF",
                                     "\xC1\xBF",
                                     "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80",
                                     "\xE0\xA0",
                                     "\xF0\x9F\x98",
                                     "\xFF"};
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  auto next = [&] {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  };
  std::size_t plain = 0, valid = 0, broken = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string s;
    const std::uint64_t count = next() % 12 + (n % 100 == 0 ? 300 : 0);
    // Mostly letters and ASCII, so that many texts are whole; some broken.
    const std::size_t kinds = n % 3 == 0 ? std::size(pieces) : 12;
    for (std::uint64_t i = 0; i < count; ++i) s += pieces[next() % kinds];
    const std::string want = json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    bool well_formed = true;
    try {
      (void)json(s).dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
      well_formed = false;
    }
    const std::string shown = json(s).dump(-1, ' ', true, json::error_handler_t::replace);

    std::string checked = "<";
    ASSERT_EQ(rec::write_valid_string(checked, s), well_formed) << shown;
    EXPECT_EQ(checked, well_formed ? "<" + want : "<") << shown;

    std::string room(s.size() + 2, '\0');
    char* end = db::detail::copy_plain_string(room.data(), s);
    const bool verbatim = well_formed && want.size() == s.size() + 2;
    ASSERT_EQ(end != nullptr, verbatim) << shown;
    if (end) {
      EXPECT_EQ(std::string(room.data(), end), want) << shown;
    }
    plain += verbatim;
    valid += well_formed && !verbatim;
    broken += !well_formed;
  }
  // The strings reach all three outcomes often.
  EXPECT_GT(plain, 2000u);
  EXPECT_GT(valid, 2000u);
  EXPECT_GT(broken, 2000u);
}

}  // namespace
}  // namespace orv::test
