// Lists built whole before they are written (a vector of records, a compact
// store) go out in pieces while they are written, as the lists read from a
// statement do: the pieces and the rest, joined, are the reply's text byte
// for byte, each piece ends after a whole row, and only the list that is the
// reply's whole value streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/compact_rows.h"
#include "records/reply_stream.h"
#include "records/rows.h"
#include "records/write.h"

namespace probe {
struct Entry {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::string> note;
  bool done = false;
};
struct Holder {
  std::string name;
  std::vector<Entry> entries;
};
}  // namespace probe

ORV_RECORD(probe::Entry, "Entry", field("title", &probe::Entry::title), field("id", &probe::Entry::id),
           field("note", &probe::Entry::note), field("done", &probe::Entry::done));
ORV_RECORD(probe::Holder, "Holder", field("name", &probe::Holder::name), field("entries", &probe::Holder::entries));

namespace orv::rec {
namespace {

using probe::Entry;

struct Collected : ReplyStream {
  std::vector<std::string> pieces;
  void piece(std::string_view text) override { pieces.emplace_back(text); }
};

std::vector<Entry> entries(int n) {
  std::vector<Entry> v;
  for (int i = 0; i < n; ++i) {
    Entry e;
    e.id = i;
    e.title = "ردیف " + std::to_string(i) + (i % 7 == 0 ? " \"نقل\"\n" : "");
    if (i % 3) e.note = std::string(40 + i % 50, 'x');
    e.done = i % 2;
    v.push_back(std::move(e));
  }
  return v;
}

WrittenList<Entry> compact_of(const std::vector<Entry>& v) {
  auto store = std::make_shared<CompactRows<Entry>>();
  for (const Entry& e : v) {
    CompactRows<Entry>::Row r;
    r.set<&Entry::id>(e.id);
    r.set<&Entry::title>(store->keep(e.title));
    r.set<&Entry::note>(store->keep(e.note));
    r.set<&Entry::done>(e.done);
    store->add(r);
  }
  WrittenList<Entry> list;
  list.write = [store](std::string& out, KeyOrder order) { store->write(out, order); };
  return list;
}

// The text as a reply with a stream: what went out, and what was left.
template <class T>
std::pair<std::vector<std::string>, std::string> streamed(const T& value, KeyOrder order) {
  Collected stream;
  std::string out;
  {
    StreamScope scope(&stream);
    ReplyTarget target(out);
    write_value(out, value, order);
  }
  return {std::move(stream.pieces), std::move(out)};
}

template <class T>
void expect_streams_whole(const T& value, std::size_t rows) {
  for (KeyOrder order : {KeyOrder::declared, KeyOrder::sorted}) {
    SCOPED_TRACE(order == KeyOrder::declared ? "declared" : "sorted");
    const std::string whole = to_json_text(value, order);
    auto [pieces, rest] = streamed(value, order);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_GE(pieces.front().size(), kStreamStart);
    EXPECT_EQ(pieces.front().front(), '[');
    std::string joined;
    for (const std::string& p : pieces) {
      // A piece ends after a whole row, the next starts with the comma before its row.
      EXPECT_EQ(p.back(), '}');
      if (!joined.empty()) {
        EXPECT_EQ(p.front(), ',');
      }
      joined += p;
    }
    joined += rest;
    EXPECT_EQ(joined, whole);
    const json got = json::parse(joined);
    ASSERT_EQ(got.size(), rows);
    for (std::size_t i = 0; i < rows; ++i) ASSERT_EQ(got[i]["id"], i);
  }
}

TEST(ReplyStream, ListsBuiltWholeGoOutInPiecesEqualToTheirReply) {
  const std::vector<Entry> v = entries(12000);
  {
    SCOPED_TRACE("vector");
    expect_streams_whole(v, v.size());
  }
  {
    SCOPED_TRACE("compact store");
    expect_streams_whole(compact_of(v), v.size());
  }
}

TEST(ReplyStream, OnlyALongListThatIsTheWholeReplyStreams) {
  const std::vector<Entry> v = entries(12000);
  probe::Holder holder{"فهرست", v};
  const std::pair<std::int64_t, std::vector<Entry>> pair{7, v};
  const std::vector<Entry> short_list = entries(50);
  struct Case {
    std::string_view what;
    std::string whole;
    std::pair<std::vector<std::string>, std::string> got;
  };
  const Case cases[] = {
      {"inside a record", to_json_text(holder, KeyOrder::declared), streamed(holder, KeyOrder::declared)},
      {"inside a pair", to_json_text(pair, KeyOrder::declared), streamed(pair, KeyOrder::declared)},
      {"short vector", to_json_text(short_list, KeyOrder::declared), streamed(short_list, KeyOrder::declared)},
      {"short compact store", to_json_text(compact_of(short_list), KeyOrder::declared),
       streamed(compact_of(short_list), KeyOrder::declared)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.got.first.empty());
    EXPECT_EQ(c.got.second, c.whole);
  }

  // Without a stream (browser mode, the LAN server) the reply is written whole.
  std::string out;
  {
    ReplyTarget target(out);
    write_value(out, compact_of(v), KeyOrder::sorted);
  }
  EXPECT_EQ(out, to_json_text(compact_of(v), KeyOrder::sorted));
}

}  // namespace
}  // namespace orv::rec
