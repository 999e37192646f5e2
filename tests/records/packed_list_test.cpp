// A long list sent packed must read back as the list it was, whatever parts
// its text came in: a number read as another, a text put in another row's
// place, an escape read wrongly, a cell taken for the one above it when it
// differs, or a row lost where the text was cut would change the figures a
// screen shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/packed_list.h"
#include "support/packed_list.h"

namespace orv::rec {
namespace {

// What is sent for the text fed whole, then in parts of each size from one
// byte up: a frame ends with each part, and no byte may be left unwritten.
std::vector<std::string> sent_in_parts(std::string_view list) {
  std::vector<std::string> sent(1);
  PackedList().feed(list, sent[0]);
  for (std::size_t part = 1; part < list.size(); ++part) {
    PackedList p;
    std::string& out = sent.emplace_back();
    for (std::size_t at = 0; at < list.size(); at += part) p.feed(list.substr(at, part), out);
    EXPECT_EQ(p.held(), 0u);
  }
  return sent;
}

// A list fed whole: what was sent for it, and that read back, whose rows
// must be the list's own.
struct PackedWhole {
  std::string sent;
  test::PackedRead read;
};
PackedWhole packed_whole(const std::string& list) {
  PackedWhole p;
  PackedList().feed(list, p.sent);
  auto read = test::read_packed(p.sent);
  EXPECT_TRUE(read);
  if (!read) return p;
  EXPECT_EQ(read->rows, ojson::parse(list));
  p.read = std::move(*read);
  return p;
}

struct PackedCase {
  std::string_view what, list;
};

const PackedCase kRoundTrips[] = {
    {"every kind of value",
     R"([{"v":0,"w":""},{"v":-7,"w":null},{"v":123456789012345,"w":"سلام، «جهان»"},)"
     R"({"v":1234567890123456789,"w":"q\"uote \\ back"},{"v":-9007199254740993,"w":"line\nbreak\ttab\u0001\u001f"},)"
     R"({"v":1.5,"w":"\u0041\u2028\/"},{"v":-2.5e3,"w":"\ud83d\ude00 😀"},{"v":1e-7,"w":true},{"v":0.1,"w":false},)"
     R"({"v":3E+2,"w":{"a":[1,{"b":"],}"}]}},{"v":12.50,"w":[]},{"v":-0.0,"w":[",",["{"]]},{"v":10,"w":{}}])"},
    {"texts the page's texts cannot hold as bytes (a NUL ends one there) go as they were written",
     R"([{"a":"\u0000","b":"x"},{"a":"\u0000","b":"x"},{"a":"nul\u0000inside","b":"ok"}])"},
    {"rows of other keys, another order, no record",
     R"([{"a":1,"b":2},{"b":3,"a":4},{"a":5},{"a":6,"b":7,"c":8},[1,2],"s",null,{"a":{"b":[1,"],}"]},"b":"\"}"}])"},
    {"keys that hold escapes and Persian", R"([{"a\"b":1,"نام":"رضا, \"ع\""},{"a\"b":-2.5e3,"نام":true}])"},
    {"spaces and line breaks between the parts", "[ {\"a\" : 1 ,\n \"b\":[ 2,\n3 ]} , {\"a\":3,\"b\":4}\t,\n[\n]]"},
    {"cells the same as the ones above, nested ones and those after a row of its own among them",
     R"([{"a":1,"b":"x","c":null},{"a":1,"b":"y","c":null},{"b":2,"a":1},{"a":{"n":1},"b":"y","c":null},)"
     R"({"a":{"n":1},"b":"y","c":"\u0000"},{"a":[],"b":"y","c":"\u0000"},{"a":1,"b":"x","c":"x"}])"},
    {"records without keys", "[{},{},[1]]"},
};

TEST(PackedList, AListOfRecordsReadsBackAsItWasInWhateverPartsItComes) {
  for (const PackedCase& c : kRoundTrips) {
    SCOPED_TRACE(c.what);
    const ojson want = ojson::parse(c.list);
    const auto sent = sent_in_parts(c.list);
    for (std::size_t p = 0; p < sent.size(); ++p) {
      SCOPED_TRACE(p ? "parts of " + std::to_string(p) : std::string("whole"));
      auto read = test::read_packed(sent[p]);
      ASSERT_TRUE(read) << "not packed";
      EXPECT_EQ(read->after, "");
      ASSERT_EQ(read->rows.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(read->rows[i], want[i]) << "row " << i;
        // JSON's own equality takes -0 for 0
        if (want[i].is_object() && want[i].contains("v") && want[i]["v"].is_number()) {
          ASSERT_EQ(std::signbit(read->rows[i]["v"].get<double>()), std::signbit(want[i]["v"].get<double>()))
              << "row " << i;
        }
      }
    }
  }
}

TEST(PackedList, ATextRepeatedDownAColumnIsSentOnceAndFramesEndEveryThousandRows) {
  std::string list = "[";
  for (int i = 0; i < 2500; ++i)
    list += (i ? "," : "") +
            json{{"id", i}, {"status", i % 3 == 0 ? "باز" : "بسته"}, {"day", "1403-01-" + std::to_string(10 + i % 7)}}
                .dump();
  list += "]";
  const auto [sent, read] = packed_whole(list);
  EXPECT_EQ(read.frames, 3u);
  EXPECT_EQ(read.texts, 2u + 7u);
  EXPECT_LT(sent.size(), list.size() / 5);
}

// A column's texts are found again by their bytes as the column's table of
// them grows: a text lost when the table grows would be sent anew, one found
// under another's place would read back as that other text. "t439599" and
// "t622382" share their hash, so only their bytes tell them apart.
TEST(PackedList, ATextSentBeforeIsFoundAgainByItsBytesAmongManyOthers) {
  struct Case {
    std::string_view what;
    std::vector<std::string> texts;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) many.push_back("نام " + std::to_string(i * 7919 % 3001));
  const Case cases[] = {
      {"two texts of one hash", {"t439599", "t622382"}},
      {"a few, under the table's first size", {"الف", "ب", "پ", "ت", "ث"}},
      {"thousands, through the table's growth", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each text once, then again in another order (every third row holds
    // the text of the row above, which goes as the cell above instead).
    std::string list = "[";
    const std::size_t n = c.texts.size();
    for (std::size_t i = 0; i < 2 * n; ++i) {
      const std::string& t = i < n ? c.texts[i] : c.texts[(i * 31 + 5) % n];
      list += (i ? "," : "") + json{{"id", i}, {"name", t}}.dump();
    }
    list += "]";
    EXPECT_EQ(packed_whole(list).read.texts, n);
  }
}

// Most records' lists (a contact's tags) are empty: each is a cell of its own,
// never a value among the frame's others for the reader to parse, and each
// reads back as a list of its own.
TEST(PackedList, AnEmptyListIsACellAndNeverAnOther) {
  std::string list = "[";
  for (int i = 0; i < 2500; ++i)
    list += (i ? "," : "") + json{{"id", i}, {"tags", i % 7 ? json::array() : json::array({"vip", i})}}.dump();
  list += "]";
  const std::string sent = packed_whole(list).sent;
  EXPECT_EQ(sent.find("[]"), std::string::npos);
  EXPECT_NE(sent.find(R"(["vip",7])"), std::string::npos);
}

// What is no list of records goes as its text; what follows a list (its end,
// or the failure that closed it) goes as it was, after the rows.
TEST(PackedList, WhatIsNoListOfRecordsGoesAsItsTextAndTheListsEndAsItWas) {
  const PackedCase texts[] = {
      {"a list whose first row is no record", R"([1,{"a":1},{"a":2}])"},
      {"an empty list", "[]"},
      {"no list", R"({"a":1})"},
  };
  for (const PackedCase& c : texts) {
    SCOPED_TRACE(c.what);
    const std::string list = std::string(c.list) + "}";
    for (const std::string& sent : sent_in_parts(list)) ASSERT_EQ(sent, R"("value":)" + list);
  }
  const std::string failed = R"([{"a":1},{"a":2}],"ok":false,"error":"خطا: \"دیسک\""})";
  for (const std::string& sent : sent_in_parts(failed)) {
    auto read = test::read_packed(sent);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows, ojson::parse(R"([{"a":1},{"a":2}])"));
    EXPECT_EQ(read->after, R"(,"ok":false,"error":"خطا: \"دیسک\""})");
  }
}

}  // namespace
}  // namespace orv::rec
