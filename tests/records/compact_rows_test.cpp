// The compact store against the general writer: whatever rows it holds, in
// whatever order it sorted them, its text must be that of the same records
// written by write_value, in the page's key order and in a peer's, whether
// it writes them all at once or a row at a time, and the records it gives
// back must be the records it was filled from. A merge of sources of such
// rows must be the stable sort of all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/compact_rows.h"
#include "records/merged_rows.h"
#include "records/text_rows.h"
#include "records/write.h"

namespace probe {
struct Part {
  std::int64_t id = 0;
  std::optional<std::string> label;
  bool open = false;
  bool operator==(const Part&) const = default;
};
// Keys declared out of byte order, every kind of field the store holds.
struct Line {
  std::string title;
  std::optional<std::string> note;
  std::int64_t amount = 0;
  std::optional<std::int64_t> ref;
  std::int32_t count = 0;
  bool flagged = false;
  std::optional<bool> seen;
  std::optional<std::vector<Part>> parts;
  std::vector<Part> always;
  std::string date;
  bool operator==(const Line&) const = default;
};
}  // namespace probe

ORV_RECORD(probe::Part, "Part", field("id", &probe::Part::id), field("label", &probe::Part::label),
           field("open", &probe::Part::open));
ORV_RECORD(probe::Line, "Line", field("title", &probe::Line::title), field("note", &probe::Line::note),
           field("amount", &probe::Line::amount), field("ref", &probe::Line::ref), field("count", &probe::Line::count),
           field("flagged", &probe::Line::flagged), field("seen", &probe::Line::seen),
           field("parts", &probe::Line::parts), field("always", &probe::Line::always),
           field("date", &probe::Line::date));

namespace orv::rec {
namespace {

using probe::Line;
using probe::Part;
using Store = CompactRows<Line>;

// Fills a row from a record, leaving every absent optional unset, and adds
// it to the store unless told not to.
Store::Row add(Store& store, const Line& l, bool keep_row = true) {
  Store::Row r;
  r.set<&Line::title>(store.keep(l.title));
  r.set<&Line::note>(store.keep(l.note));
  r.set<&Line::amount>(l.amount);
  r.set<&Line::ref>(l.ref);
  r.set<&Line::count>(l.count);
  r.set<&Line::flagged>(l.flagged);
  r.set<&Line::seen>(l.seen);
  if (l.parts) r.set<&Line::parts>(store.add_list<&Line::parts>(*l.parts));
  r.set<&Line::always>(store.add_list<&Line::always>(l.always));
  r.set<&Line::date>(store.keep(l.date));
  if (keep_row) store.add(r);
  return r;
}

std::vector<Line> records_of(const Store& store) {
  std::vector<Line> out;
  for (std::size_t i = 0; i < store.size(); ++i) out.push_back(store.record(i));
  return out;
}

// The rows of a store in its order, written one at a time as a list that
// goes into its reply a row at a time does.
TextRows<Line> one_at_a_time(const Store& store, std::vector<Store::Row> rows) {
  TextRows<Line> list;
  auto writer = std::make_shared<std::optional<Store::RowWriter>>();
  auto at = std::make_shared<std::size_t>(0);
  list.write_next = [&store, rows = std::move(rows), writer, at](std::string& out, KeyOrder order) {
    if (*at == rows.size()) return false;
    if (!*writer) writer->emplace(store, order);
    (*writer)->write(out, rows[(*at)++], false);
    return true;
  };
  return list;
}

void expect_text_of(const Store& store, const std::vector<Line>& lines, std::vector<Store::Row> rows = {}) {
  for (KeyOrder order : {KeyOrder::declared, KeyOrder::sorted}) {
    SCOPED_TRACE(order == KeyOrder::declared ? "declared" : "sorted");
    std::string out;
    store.write(out, order);
    EXPECT_EQ(out, to_json_text(lines, order));
    if (!rows.empty()) {
      EXPECT_EQ(to_json_text(one_at_a_time(store, rows), order), out);
    }
  }
  EXPECT_EQ(records_of(store), lines);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(store.record_of(rows[i]), lines[i]) << i;
}

const std::vector<Line>& odd_lines() {
  static const std::vector<Line> lines = [] {
    std::vector<Line> v;
    v.push_back(Line{});  // every optional absent, every other field at its default
    v.push_back(Line{.title = "فاکتور فروش ۱۲",
                     .note = "یادداشت\u200cها",
                     .amount = std::numeric_limits<std::int64_t>::min(),
                     .ref = std::numeric_limits<std::int64_t>::max(),
                     .count = std::numeric_limits<std::int32_t>::min(),
                     .flagged = true,
                     .seen = false,
                     .parts = std::vector<Part>{{1, "INV-1", true}, {-2, std::nullopt, false}},
                     .always = {{3, "\"x\"", false}},
                     .date = "1403/01/05"});
    // Texts that need escapes or replacement, in the row and in its list.
    v.push_back(Line{.title = "چک \"ویژه\"\n\\ پشت\tنویسی",
                     .note = std::string("nul\0in", 6),
                     .amount = 0,
                     .ref = 0,
                     .seen = true,
                     .parts = std::vector<Part>{{7, "\x01\xff", true}},
                     .date = "a\xc3(b"});
    // A list that is there but empty, and a note that is there but empty.
    v.push_back(Line{.title = "", .note = "", .parts = std::vector<Part>{}, .date = "1402/12/29"});
    return v;
  }();
  return lines;
}

TEST(CompactRows, WritesTheTextOfItsRecordsInBothKeyOrders) {
  Store store;
  std::vector<Store::Row> rows;
  for (const auto& l : odd_lines()) rows.push_back(add(store, l));
  expect_text_of(store, odd_lines(), rows);
}

// Texts kept as well formed are written without the letter-by-letter look:
// one byte to escape (or none) at every place of texts of every length up to
// past two blocks of sixteen bytes, among ASCII, two-byte and three-byte
// letters, must still come out escaped as the general writer escapes it.
TEST(CompactRows, WellFormedTextsAreEscapedWhereverTheirByteFalls) {
  const std::string_view fillers[] = {"a", "ب", "\u2014"};
  const std::string_view escaped[] = {"", "\"", "\\", "\n", "\x01", "\x1f", "\x7f", " "};
  Store store;
  std::vector<Line> lines;
  std::vector<Store::Row> rows;
  for (std::string_view filler : fillers)
    for (std::string_view mark : escaped)
      for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t at = 0; at <= length; at += mark.empty() ? length + 1 : 1) {
          std::string text;
          for (std::size_t i = 0; i < length; ++i) {
            if (i == at) text += mark;
            text += filler;
          }
          if (at == length) text += mark;
          Line l;
          l.title = text;
          l.date = text + text;
          Store::Row r;
          r.set<&Line::title>(store.keep(ValidText::built(l.title)));
          r.set<&Line::date>(store.join_valid({ValidText::built(l.title), ValidText::built(l.title)}));
          store.add(r);
          rows.push_back(r);
          lines.push_back(std::move(l));
        }
  expect_text_of(store, lines, rows);
}

TEST(CompactRows, AnEmptyStoreWritesAnEmptyList) {
  Store store;
  std::string out = "x";
  store.write(out, KeyOrder::declared);
  EXPECT_EQ(out, "x[]");
  EXPECT_EQ(store.size(), 0u);
}

// Many rows over several blocks, of many shapes (each field there or not),
// dated in a few stretches that are each in descending order, with ties
// inside and across stretches.
std::vector<std::vector<Line>> dated_stretches() {
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::vector<Line>> stretches;
  std::size_t made = 0;
  for (int stretch = 0; stretch < 5; ++stretch) {
    std::vector<std::string> dates;
    for (int i = 0; i < 700; ++i)
      dates.push_back("1403/" + std::to_string(10 + pick(3)) + "/" + std::to_string(10 + pick(20)));
    std::sort(dates.begin(), dates.end(), std::greater<>());
    auto& lines = stretches.emplace_back();
    for (const auto& d : dates) {
      Line l;
      l.title = "ردیف " + std::to_string(made++);
      if (pick(2)) l.note = pick(4) ? "یادداشت" : "\"q\"";
      l.amount = pick(1000) - 500;
      if (pick(2)) l.ref = pick(100000);
      l.count = pick(50);
      l.flagged = pick(2);
      if (pick(3) == 0) l.seen = pick(2) == 0;
      if (pick(4) == 0) {
        l.parts.emplace();
        for (int k = pick(3); k > 0; --k)
          l.parts->push_back({pick(90), pick(2) ? std::optional<std::string>("F-9") : std::nullopt, k == 1});
      }
      l.date = d;
      lines.push_back(std::move(l));
    }
  }
  return stretches;
}

void stable_sort_by_date(std::vector<Line>& lines, TextOrder direction) {
  std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
    return direction == TextOrder::descending ? a.date > b.date : a.date < b.date;
  });
}

// The sort must be the stable sort of the records.
TEST(CompactRows, SortsStablyByATextInEitherDirection) {
  std::vector<Line> lines;
  for (const auto& stretch : dated_stretches()) lines.insert(lines.end(), stretch.begin(), stretch.end());
  for (TextOrder direction : {TextOrder::descending, TextOrder::ascending}) {
    SCOPED_TRACE(direction == TextOrder::descending ? "descending" : "ascending");
    Store store;
    for (const auto& l : lines) add(store, l);
    store.sort_by_text<&Line::date>(direction);
    auto want = lines;
    stable_sort_by_date(want, direction);
    // The same records' rows, kept in the store after its sort but not added.
    std::vector<Store::Row> rows;
    for (const auto& l : want) rows.push_back(add(store, l, false));
    expect_text_of(store, want, rows);
  }
}

// Sources that each give their rows in the merge's order, an empty one and
// one of a single row among them, each with a fixed text of its own that its
// rows name: the merge is the stable sort of all their rows (a tie goes to
// the source added first), as a list written a row at a time and as the
// records it hands on one by one.
TEST(MergedRows, IsTheStableSortOfItsSourcesRows) {
  for (TextOrder direction : {TextOrder::descending, TextOrder::ascending}) {
    SCOPED_TRACE(direction == TextOrder::descending ? "descending" : "ascending");
    std::vector<std::vector<Line>> sources = dated_stretches();
    sources.insert(sources.begin() + 1, std::vector<Line>{});
    sources.push_back({odd_lines()[1]});
    std::vector<Line> want;
    for (std::size_t k = 0; k < sources.size(); ++k) {
      stable_sort_by_date(sources[k], direction);
      for (auto& l : sources[k]) l.note = "منبع " + std::to_string(k);
      want.insert(want.end(), sources[k].begin(), sources[k].end());
    }
    stable_sort_by_date(want, direction);
    auto merge = [&] {
      auto merged = std::make_unique<MergedRows<Line, &Line::date>>(direction);
      for (std::size_t k = 0; k < sources.size(); ++k)
        merged->add([&, k](Store& texts) {
          const TextSpan fixed = texts.keep("منبع " + std::to_string(k));
          auto at = std::make_shared<std::size_t>(0);
          return [&lines = sources[k], fixed, at](Store& texts, Store::Row& r) {
            if (*at == lines.size()) return false;
            r = add(texts, lines[(*at)++], false);
            r.set<&Line::note>(fixed);
            return true;
          };
        });
      return merged;
    };
    for (KeyOrder order : {KeyOrder::declared, KeyOrder::sorted})
      EXPECT_EQ(to_json_text(std::move(*merge()).rows(), order), to_json_text(want, order));
    std::vector<Line> got;
    auto merged = merge();
    while (merged->next([&](const Store& texts, const Store::Row& r) { got.push_back(texts.record_of(r)); })) {
    }
    EXPECT_EQ(got, want);
  }
}

// A store takes up the room the last one on its thread left: nothing of the
// earlier rows, texts or lists may show through.
TEST(CompactRows, ALaterStoreOnTheThreadHoldsOnlyItsOwnRows) {
  {
    Store first;
    for (int i = 0; i < 3000; ++i) add(first, odd_lines()[static_cast<std::size_t>(i) % odd_lines().size()]);
    first.sort_by_text<&Line::date>(TextOrder::ascending);
  }
  Store second;
  std::vector<Line> lines(odd_lines().rbegin(), odd_lines().rend());
  for (const auto& l : lines) add(second, l);
  expect_text_of(second, lines);
}

}  // namespace
}  // namespace orv::rec

// A text's place is kept in 31 bits: the store refuses texts that would reach
// past them with the list's own text, rather than keep a place that reads as
// another text (or as one known to be well formed).
TEST(CompactRows, TextsPastTheStoresReachFailTheListWithItsText) {
  struct Case {
    std::size_t used, adding;
    bool fits;
  };
  const std::size_t max = orv::rec::compact::kMaxTextBlock;
  for (const Case c : {Case{0, 0, true}, Case{0, 1 << 20, true}, Case{max - 10, 10, true}, Case{max, 0, true},
                       Case{max - 10, 11, false}, Case{max, 1, false}, Case{0, max + 1, false},
                       Case{1, std::size_t{1} << 62, false}}) {
    SCOPED_TRACE(std::to_string(c.used) + " + " + std::to_string(c.adding));
    if (c.fits) {
      EXPECT_EQ(orv::rec::compact::text_place(c.used, c.adding), c.used);
    } else {
      try {
        orv::rec::compact::text_place(c.used, c.adding);
        ADD_FAILURE() << "kept past the store's reach";
      } catch (const orv::Failure& f) {
        EXPECT_STREQ(f.what(), orv::rec::compact::kListTooLongText);
      }
    }
  }
}
