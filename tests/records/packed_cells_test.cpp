// A list written packed straight from its rows, for a streamed reply whose
// reader takes it so, must be the list its text would have been rewritten
// into: the same cells, texts and other values in the same order, whatever
// the values (nulls, integers past what a double holds exactly, negative and
// fractional numbers, Persian texts, quotes and line breaks, a NUL, nested
// lists, a cell the same as the one above). Frames may end elsewhere: the
// writer rewrites the text of its first piece and goes on from there.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/record_text.h"
#include "records/compact_rows.h"
#include "records/packed_list.h"
#include "records/reply_stream.h"
#include "records/text_rows.h"
#include "records/write.h"
#include "support/packed_list.h"

namespace packed_probe {
struct PackedTag {
  std::int64_t id = 0;
  std::optional<std::string> label;
};
// Every kind of field either writer holds.
struct PackedEntry {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> note;
  std::optional<std::int64_t> amount;
  bool done = false;
  std::optional<bool> seen;
  std::vector<PackedTag> tags;
  std::int32_t count = 0;
};
// The fields of a statement's columns, and one its side writer fills.
struct PackedLine {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> note;
  std::optional<std::int64_t> owner;
  double amount = 0;
  bool active = false;
  std::vector<std::string> tags;
};
// A statement's field and two its side writer gives either way: into the
// row's text or as cells.
struct PackedWord {
  std::int64_t id = 0;
  std::string word;
  bool even = false;
  std::string name;
};
}  // namespace packed_probe

ORV_RECORD(packed_probe::PackedTag, "PackedTag", field("id", &packed_probe::PackedTag::id),
           field("label", &packed_probe::PackedTag::label));
ORV_RECORD(packed_probe::PackedEntry, "PackedEntry", field("title", &packed_probe::PackedEntry::title),
           field("id", &packed_probe::PackedEntry::id), field("note", &packed_probe::PackedEntry::note),
           field("amount", &packed_probe::PackedEntry::amount), field("done", &packed_probe::PackedEntry::done),
           field("seen", &packed_probe::PackedEntry::seen), field("tags", &packed_probe::PackedEntry::tags),
           field("count", &packed_probe::PackedEntry::count));
ORV_RECORD(packed_probe::PackedLine, "PackedLine", field("id", &packed_probe::PackedLine::id),
           field("name", &packed_probe::PackedLine::name), field("note", &packed_probe::PackedLine::note),
           field("owner", &packed_probe::PackedLine::owner), field("amount", &packed_probe::PackedLine::amount),
           field("active", &packed_probe::PackedLine::active), field("tags", &packed_probe::PackedLine::tags));

ORV_RECORD(packed_probe::PackedWord, "PackedWord", field("id", &packed_probe::PackedWord::id),
           field("word", &packed_probe::PackedWord::word), field("even", &packed_probe::PackedWord::even),
           field("name", &packed_probe::PackedWord::name));

namespace orv::rec {
namespace {

using packed_probe::PackedEntry;
using packed_probe::PackedLine;

struct PackedStream : ReplyStream {
  bool packed = true;
  std::vector<std::string> pieces;
  void piece(std::string_view text) override { pieces.emplace_back(text); }
  bool packs() const override { return packed; }
};

// The reply's list as a streamed reply of a reader that takes it packed
// sends it: its pieces and what was left, joined.
template <class R>
std::string sent_streamed(const TextRows<R>& rows, KeyOrder order, bool packs = true) {
  PackedStream stream;
  stream.packed = packs;
  std::string out;
  {
    StreamScope scope(&stream);
    ReplyTarget target(out);
    write_value(out, rows, order);
  }
  std::string joined;
  for (const std::string& p : stream.pieces) joined += p;
  return joined + out;
}

// The same list's text rewritten packed, as the window's bridge rewrites it.
std::string rewritten(const std::string& text) {
  std::string out;
  PackedList().feed(text, out);
  return out;
}

// A packed list with its frames taken apart and put end to end: its keys,
// the cells, the new texts and the other values of every frame in order,
// the rows, and what follows the list.
struct Unframed {
  std::string keys, cells, texts;
  ojson others = ojson::array();
  std::size_t rows = 0, frames = 0;
  std::string after;
  bool operator==(const Unframed&) const = default;
};

std::optional<Unframed> unframed(std::string_view s) {
  auto u32 = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v * 256 + static_cast<unsigned char>(s[i + k]);
    return v;
  };
  if (s.size() < 5 || s[0] != static_cast<char>(packed::kStart)) return std::nullopt;
  Unframed u;
  u.keys = s.substr(5, u32(1));
  std::size_t at = 5 + u.keys.size();
  while (at < s.size() && s[at] == static_cast<char>(packed::kFrame)) {
    const std::size_t head = at + 5, cells = u32(head + 4), texts = u32(head + 8), others = u32(head + 12);
    u.rows += u32(head);
    u.cells += s.substr(head + 16, cells);
    u.texts += s.substr(head + 16 + cells, texts);
    if (others)
      for (auto& v : ojson::parse(s.substr(head + 16 + cells + texts, others))) u.others.push_back(v);
    ++u.frames;
    at = head + u32(at + 1);
  }
  if (at >= s.size() || s[at] != static_cast<char>(packed::kEnd)) return std::nullopt;
  u.after = s.substr(at + 1);
  return u;
}

// The direct writer's list against the rewrite of its text, in both key
// orders; and the rows it reads back as.
template <class R, class Make>
void expect_packed_as_rewritten(Make make) {
  for (KeyOrder order : {KeyOrder::declared, KeyOrder::sorted}) {
    SCOPED_TRACE(order == KeyOrder::declared ? "declared" : "sorted");
    const std::string text = to_json_text(make(), order);
    ASSERT_GT(text.size(), 3 * kStreamStart);  // most of its rows come after the first piece
    const std::string sent = sent_streamed<R>(make(), order);
    auto direct = unframed(sent);
    auto rewrite = unframed(rewritten(text));
    ASSERT_TRUE(direct) << "not packed";
    ASSERT_TRUE(rewrite);
    EXPECT_EQ(direct->keys, rewrite->keys);
    EXPECT_EQ(direct->rows, rewrite->rows);
    EXPECT_EQ(direct->cells, rewrite->cells);
    EXPECT_EQ(direct->texts, rewrite->texts);
    EXPECT_EQ(direct->others, rewrite->others);
    EXPECT_EQ(direct->after, "");
    EXPECT_GT(direct->frames, 2u);
    auto read = test::read_packed(sent);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows, ojson::parse(text));
  }
}

// The values of a row, by its place among the cases, each coming several
// times in a row so that a cell is often the same as the one above.
struct EntryCase {
  std::string title;
  std::optional<std::string> note;
  std::optional<std::int64_t> amount;
  std::optional<bool> seen;
  std::int32_t count;
};
const EntryCase kEntries[] = {
    {"", std::nullopt, std::nullopt, std::nullopt, 0},
    {"سلام، «جهان»", "یادداشت", 0, true, -1},
    {"q\"uote \\ back", "line\nbreak\ttab\x01\x1f", 999'999'999'999'999, false, 2147483647},
    {"q\"uote \\ back", "line\nbreak\ttab\x01\x1f", 1'000'000'000'000'000, false, -2147483647 - 1},
    {"nul", std::string("in\0side", 7), -9'223'372'036'854'775'807 - 1, true, 7},
    {"bad \xC3(utf-8", "\xED\xA0\x80", 9'223'372'036'854'775'807, std::nullopt, 7},
    {"😀 and € and نیم‌فاصله", "", -1'000'000'000'000'000, false, 8},
};

// A compact store's rows, written or packed a row at a time.
TextRows<PackedEntry> rows_of(std::shared_ptr<CompactRows<PackedEntry>> store) {
  TextRows<PackedEntry> rows;
  auto at = std::make_shared<std::size_t>(0);
  auto writer = std::make_shared<std::optional<CompactRows<PackedEntry>::RowWriter>>();
  rows.write_next = [store, at, writer](std::string& out, KeyOrder order) {
    if (*at == store->size()) return false;
    if (!*writer) writer->emplace(*store, order);
    (*writer)->write(out, store->row((*at)++), false);
    return true;
  };
  rows.pack_next = [store, at, writer](PackedCells& cells, KeyOrder order) {
    if (*at == store->size()) return false;
    if (!*writer) writer->emplace(*store, order);
    (*writer)->pack(cells, store->row((*at)++));
    return true;
  };
  return rows;
}

TextRows<PackedEntry> compact_entries() {
  auto store = std::make_shared<CompactRows<PackedEntry>>();
  for (int i = 0; i < 6000; ++i) {
    const EntryCase& c = kEntries[(i / 3) % std::size(kEntries)];
    CompactRows<PackedEntry>::Row r;
    r.set<&PackedEntry::id>(i / 2);
    r.set<&PackedEntry::title>(store->keep(c.title + (i % 5 == 0 ? "" : std::to_string(i % 40))));
    r.set<&PackedEntry::note>(store->keep(c.note));
    r.set<&PackedEntry::amount>(c.amount);
    r.set<&PackedEntry::done>(i % 4 == 0);
    r.set<&PackedEntry::seen>(c.seen);
    if (i % 3 == 0) {
      const packed_probe::PackedTag tags[] = {{i, "برچسب \"یک\""}, {-i, std::nullopt}};
      r.set<&PackedEntry::tags>(store->add_list<&PackedEntry::tags>(tags));
    } else {
      r.set<&PackedEntry::tags>(store->add_list<&PackedEntry::tags>({}));
    }
    r.set<&PackedEntry::count>(c.count);
    store->add(r);
  }
  return rows_of(store);
}

TEST(PackedCells, ACompactStoresRowsGoAsTheRewriteOfTheirText) {
  expect_packed_as_rewritten<PackedEntry>(compact_entries);
}

// Texts kept as known to be well formed go into the cells as they are; any
// other is checked there, and one that is not UTF-8 goes as its text would,
// with the replacement character, however it was kept (alone or joined to
// well-formed parts). Each row's texts are also the bytes they were kept
// from.
TEST(PackedCells, OnlyTextsKeptAsWellFormedSkipTheirCheck) {
  const std::string bad = "بد \xC3(";
  auto titles = [&](int i) -> std::pair<std::string, std::string> {  // bytes kept, and how they are read back
    const std::string n = std::to_string(i % 50);
    switch (i % 5) {
      case 0:
        return {"سطر " + n, "سطر " + n};
      case 1:
        return {"عنوان: سطر " + n, "عنوان: سطر " + n};
      case 2:
        return {bad + n, "بد \uFFFD(" + n};
      case 3:
        return {"عنوان: " + bad + n, "عنوان: بد \uFFFD(" + n};
      default:
        return {"q\"uote\n" + n, "q\"uote\n" + n};
    }
  };
  auto make = [&] {
    auto store = std::make_shared<CompactRows<PackedEntry>>();
    for (int i = 0; i < 6000; ++i) {
      const std::string bytes = titles(i).first;
      const std::string n = std::to_string(i % 50);
      CompactRows<PackedEntry>::Row r;
      r.set<&PackedEntry::id>(i);
      switch (i % 5) {
        case 0:
        case 4:
          r.set<&PackedEntry::title>(store->keep(ValidText::built(bytes)));
          break;
        case 1:
          r.set<&PackedEntry::title>(store->join_valid({"عنوان: ", ValidText::built("سطر " + n)}));
          break;
        case 2:
          r.set<&PackedEntry::title>(store->keep(bytes));
          break;
        default:
          r.set<&PackedEntry::title>(store->join({ValidText("عنوان: "), bad + n}));
      }
      const std::optional<ValidText> note = i % 3 ? std::optional<ValidText>(ValidText("یادداشت")) : std::nullopt;
      r.set<&PackedEntry::note>(store->keep(note));
      r.set<&PackedEntry::tags>(store->add_list<&PackedEntry::tags>({}));
      store->add(r);
    }
    return rows_of(store);
  };
  expect_packed_as_rewritten<PackedEntry>(make);
  const ojson rows = ojson::parse(to_json_text(make(), KeyOrder::declared));
  ASSERT_EQ(rows.size(), 6000u);
  for (int i = 0; i < 6000; ++i) {
    ASSERT_EQ(rows[i]["title"], titles(i).second) << i;
    ASSERT_EQ(rows[i]["note"], i % 3 ? ojson("یادداشت") : ojson()) << i;
  }
}

class StatementRows : public ::testing::Test {
 protected:
  std::unique_ptr<db::Connection> c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  void SetUp() override {
    c->exec("CREATE TABLE v(k INTEGER PRIMARY KEY, name TEXT, note TEXT, owner INTEGER, amount REAL, active INTEGER)");
    // name, note, owner, amount, active
    const char* values[] = {
        "'', NULL, NULL, 0, 0",
        "'سلام، «جهان»', 'شعبه مرکزی', 0, -2.5, 1",
        "'q\"uote \\ back', 'line' || char(10) || 'tab' || char(9) || char(1), 999999999999999, 0.1, 0",
        "'q\"uote \\ back', 'line' || char(10) || 'tab' || char(9) || char(1), 1000000000000000, 1e300, 0",
        "'nul', 'in' || char(0) || 'side', -9223372036854775808, -0.0, 5",
        "'😀 and €', '', 9223372036854775807, 3.0, 1",
        "'x', 'y', -1000000000000000, 12.5, 1",
        // Whole amounts at either side of those written as their integer.
        "'edge', NULL, 1, 999999999999999.0, 0",
        "'edge', NULL, 2, -1000000000000000.0, 1",
        "'edge', NULL, 3, -999999999999999.0, 1",
    };
    for (int i = 0; i < 6000; ++i)
      c->exec("INSERT INTO v VALUES (" + std::to_string(i) + ", " + values[(i / 3) % std::size(values)] + ")");
  }
  TextRows<PackedLine> lines() {
    auto side = [](auto, db::RowText& row, const db::Stmt& s) {
      const std::int64_t id = sqlite3_column_int64(s.raw(), 0);
      std::vector<std::string> tags;
      if (id % 4 == 0) tags = {"vip", "گروه \"الف\""};
      write_value(row.out(), tags, KeyOrder::declared);
    };
    return db::record_text_rows<PackedLine>(
        c->prepare("SELECT k AS id, name || (k % 7) AS name, note, owner, amount, active FROM v ORDER BY k"), 6000,
        side);
  }
};

TEST_F(StatementRows, AStatementsRowsGoAsTheRewriteOfTheirText) {
  expect_packed_as_rewritten<PackedLine>([&] { return lines(); });
}

// A value the strict read refuses fails the list packed as it fails its text.
TEST_F(StatementRows, ARowTheStrictReadRefusesFailsThePackedListInItsWords) {
  c->exec("UPDATE v SET name = CAST(X'C328' AS TEXT) WHERE k = 5000");
  std::string as_text, as_packed;
  try {
    (void)to_json_text(lines(), KeyOrder::declared);
  } catch (const Failure& e) {
    as_text = e.what();
  }
  try {
    (void)sent_streamed<PackedLine>(lines(), KeyOrder::declared);
  } catch (const Failure& e) {
    as_packed = e.what();
  }
  EXPECT_FALSE(as_text.empty());
  EXPECT_EQ(as_packed, as_text);
}

// The word of each row (its id's case) and whether the id is even; the
// words are every kind a text may be, a text that is not UTF-8 among them.
struct WordsBothWays {
  static constexpr bool writes(std::size_t f) { return f == 1 || f == 2; }
  template <std::size_t I, class Out>
  void operator()(std::integral_constant<std::size_t, I>, Out& out, const db::Stmt& s) const {
    const std::int64_t id = sqlite3_column_int64(s.raw(), 0);
    if constexpr (I == 1) {
      static const std::string words[] = {"plain",         "q\"uote \\ line\n", std::string("in\0side", 7),
                                          "بد \xC3(utf-8", "سلام، «جهان»",      ""};
      db::put_text(out, words[(id / 3) % std::size(words)]);
    } else {
      db::put_flag(out, id % 2 == 0);
    }
  }
};

// A side writer that gives its fields as cells itself gives the cells its
// text would have been rewritten into.
TEST_F(StatementRows, ASideWritersOwnCellsAreThoseOfItsText) {
  expect_packed_as_rewritten<packed_probe::PackedWord>([&] {
    return db::record_text_rows<packed_probe::PackedWord>(
        c->prepare("SELECT k AS id, name || (k % 7) AS name FROM v ORDER BY k"), 6000, WordsBothWays{});
  });
}

// Only a stream whose reader takes the list packed gets it so; a list whose
// first row is no record goes on as its text.
TEST(PackedCells, AListGoesAsItsTextUnlessItsStreamsReaderTakesItPacked) {
  const std::string text = to_json_text(compact_entries(), KeyOrder::declared);
  EXPECT_EQ(sent_streamed<PackedEntry>(compact_entries(), KeyOrder::declared, false), text);

  TextRows<PackedEntry> odd;
  auto at = std::make_shared<int>(0);
  odd.write_next = [at](std::string& out, KeyOrder) {
    if (*at == 5000) return false;
    out += *at == 0 ? "null" : R"({"title":"ردیف ")" + std::to_string(*at) + R"("})";
    ++*at;
    return true;
  };
  odd.pack_next = [](PackedCells&, KeyOrder) -> bool {
    ADD_FAILURE() << "cells asked of a list that is not packed";
    return false;
  };
  std::string want = "[";
  for (int i = 0; i < 5000; ++i) want += i == 0 ? "null" : R"(,{"title":"ردیف ")" + std::to_string(i) + R"("})";
  want += ']';
  EXPECT_EQ(sent_streamed<PackedEntry>(odd, KeyOrder::declared), want);
}

}  // namespace
}  // namespace orv::rec
