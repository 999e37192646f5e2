// The direct writer against the tree it replaced: for every record type the
// commands answer with, and for values made to trip it up, the page's text
// must equal dumping rec::encode's ordered tree, and a peer's text must equal
// dumping that tree after sorting its keys (what the server sent before).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/contacts/contacts.h"
#include "core/utf8.h"
#include "records/packed_list.h"
#include "records/valid_text.h"
#include "records/write.h"
#include "records/write_test_support.h"

namespace probe {
struct Inner {
  std::optional<std::string> label;
  double amount = 0;
};
// Keys declared out of byte order, nested optionals, maps and pairs.
struct Outer {
  std::int64_t zeta = 0;
  std::optional<std::optional<Inner>> alpha;
  std::vector<std::optional<Inner>> middle;
  std::map<std::string, std::vector<double>> by_name;
  std::map<std::int64_t, Inner> by_number;
  std::pair<std::string, std::optional<std::int64_t>> Beta;
  orv::json raw;
  orv::ojson ordered;
  bool _flag = false;
  std::uint16_t small = 0;
};
// The same key twice: it keeps its first place and takes the later value.
struct Twice {
  std::int64_t a = 0, b = 0;
};
}  // namespace probe

ORV_RECORD(probe::Inner, "Inner", field("label", &probe::Inner::label), field("amount", &probe::Inner::amount));
ORV_RECORD(probe::Outer, "Outer", field("zeta", &probe::Outer::zeta), field("alpha", &probe::Outer::alpha),
           field("middle", &probe::Outer::middle), field("by_name", &probe::Outer::by_name),
           field("by_number", &probe::Outer::by_number), field("Beta", &probe::Outer::Beta),
           field("raw", &probe::Outer::raw), field("ordered", &probe::Outer::ordered),
           field("_flag", &probe::Outer::_flag), field("small", &probe::Outer::small));
ORV_RECORD(probe::Twice, "Twice", field("x", &probe::Twice::a), field("y", &probe::Twice::b),
           field("x", &probe::Twice::b));

namespace orv::rec {
namespace write_test {

std::vector<std::string> tricky_strings() {
  std::vector<std::string> v = {
      "",
      "plain",
      "کالای ۱ با نیم\xe2\x80\x8c"
      "فاصله",
      "\"quoted\" \\ back / slash",
      "\b\f\n\r\t",
      std::string("nul\0inside", 10),
      "\x01\x1f\x7f",
      "\xff",                  // never a first byte
      "\xc0\xaf",              // overlong
      "\xc3",                  // cut at the end
      "a\xc3(b",               // broken by an ASCII byte, which stays
      "\xe0\x80\x80",          // overlong three-byte form
      "\xed\xa0\x80",          // a surrogate
      "\xf4\x90\x80\x80",      // past U+10FFFF
      "\xf0\x9f\x98",          // four-byte form cut at the end
      "\xf0\x9f\x98\x80 ok",   // a valid four-byte form
      "\xe2\x82\xe2\x82\xac",  // a broken sequence followed by a whole one
      "\x80\x80\xbf",          // continuation bytes alone
      "\xf5\xfe\xc1",
  };
  // Each byte that needs a second look, at every place of the words that
  // plain text is passed over in, with plain text on both sides.
  const std::string second_look[] = {"\"",   "\\",   std::string(1, '\0'), "\x1f",         " ",   "\x7f",
                                     "\x80", "\xc3", "\xc3\xa9",           "\xe2\x80\x8c", "\xff"};
  for (const auto& b : second_look)
    for (std::size_t at = 0; at <= 17; ++at) v.push_back(std::string(at, 'x') + b + std::string(9, 'y'));
  // Long strings put broken sequences around the serialiser's buffer flushes.
  for (std::size_t at : {505u, 509u, 511u, 512u, 1020u}) {
    std::string s(at, 'x');
    s += "\xe2\x82";
    s += std::string(20, '"');
    s += "\xf0\x9f\x98\x80\xc3";
    v.push_back(s);
    std::string t;
    while (t.size() < at) t += "\xd8\xa7";  // Persian letters, two bytes each
    t += "\x1b\xed\xbf\xbf\n";
    v.push_back(t);
  }
  return v;
}

std::vector<double> tricky_doubles() {
  return {0.0,
          -0.0,
          1.0,
          0.1,
          2.5,
          -0.5,
          0.0625,
          -3.9375,
          1099511627775.9375,  // the last sixteenth below 2^40
          1099511627776.5,
          -1234.5678,
          1e-7,
          3.0,
          -7.0,
          999999999999999.0,  // the largest whole value below 10^15
          -999999999999999.0,
          1e15,
          4503599627370497.0,  // 2^52 + 1
          1e16,
          1e21,
          123456789012345680.0,
          1e-300,
          5e-324,
          std::numeric_limits<double>::max(),
          std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()};
}

json tricky_json() {
  json j = json::parse(R"({"z": [1, -2, 3.5, 1e300, null, true], "a": {"y": "\u0001", "b": 18446744073709551615}})");
  j["m"] = "\xff\xfe";
  j["n"] = std::numeric_limits<double>::quiet_NaN();
  return j;
}

ojson tricky_ojson() {
  ojson o = ojson::object();
  o["z"] = 1;
  o["a"] = ojson::array({ojson::object({{"y", 2}, {"b", "\xc3"}}), 0.25});
  o["m"] = nullptr;
  return o;
}

}  // namespace write_test

namespace {

using namespace write_test;

TEST(ReplyWriter, EveryRecordTypeWritesTheTextOfItsTree) {
  expect_inventory_and_account_records();
  expect_auth_records();
  expect_contact_and_ledger_records();
  expect_role_tag_and_document_records();
}

// A list read row by row writes the text of the same rows held as a list, in
// both key orders: no rows, one, and more than it expected.
TEST(ReplyWriter, RowsReadOneByOneWriteTheTextOfTheList) {
  const auto all = samples<orv::Contact>();
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, all.size()})
    for (std::size_t hint : {std::size_t{0}, std::size_t{20}}) {
      SCOPED_TRACE(std::to_string(n) + " rows, " + std::to_string(hint) + " expected");
      std::vector<orv::Contact> list(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
      for (auto order : {KeyOrder::declared, KeyOrder::sorted}) {
        std::size_t at = 0;
        Rows<orv::Contact> rows{[&](orv::Contact& c) {
                                  if (at == list.size()) return false;
                                  c = list[at++];
                                  return true;
                                },
                                hint};
        EXPECT_EQ(to_json_text(rows, order), to_json_text(list, order));
      }
    }
}

// A long list that takes over the room of a reply sent before writes the
// same text as into fresh room, over whatever that reply left in it; a kept
// room too small for the list stays kept.
TEST(ReplyWriter, AListWrittenIntoTheRoomOfASentReplyWritesTheSameText) {
  const auto all = samples<orv::Contact>();
  std::vector<orv::Contact> list;
  for (std::size_t i = 0; i < 300; ++i) list.push_back(all[i % all.size()]);
  (void)release_sent_room();
  const std::string fresh = to_json_text(list, KeyOrder::declared);

  keep_sent_room(std::string(16, 'x'));
  EXPECT_EQ(to_json_text(list, KeyOrder::declared), fresh);
  EXPECT_GE(release_sent_room().capacity(), 16u) << "a room too small was taken";

  keep_sent_room(std::string(fresh.size() * 4, '"'));
  std::string written;
  write_value(written, list, KeyOrder::declared);
  const char* room = written.data();
  EXPECT_EQ(written, fresh);
  EXPECT_LT(release_sent_room().capacity(), fresh.size()) << "the list did not take the room";
  // Its room, sent in turn, is kept for the next list, which writes into it.
  keep_sent_room(std::move(written));
  std::string again;
  write_value(again, list, KeyOrder::sorted);
  EXPECT_EQ(again.data(), room);
  EXPECT_EQ(again, to_json_text(list, KeyOrder::sorted));
}

TEST(ReplyWriter, NestedOptionalsMapsPairsAndJsonValues) {
  ORV_EXPECT_TYPE(probe::Outer);
  ORV_EXPECT_TYPE(probe::Twice);
  probe::Outer o;
  o.alpha = std::optional<probe::Inner>();  // set, holding nothing: null
  o.by_number = {{9, {}}, {10, {}}};
  // The page keeps the declared and the numeric order, a peer gets byte order.
  std::string page = to_json_text(o, KeyOrder::declared);
  std::string peer = to_json_text(o, KeyOrder::sorted);
  EXPECT_EQ(page.substr(0, 22), R"({"zeta":0,"alpha":null)");
  EXPECT_NE(page.find(R"("by_number":{"9":)"), std::string::npos) << page;
  EXPECT_EQ(peer.substr(0, 9), R"({"Beta":[)");
  EXPECT_NE(peer.find(R"("by_number":{"10":)"), std::string::npos) << peer;
  expect_same_as_tree(o, "Outer");
  EXPECT_EQ(to_json_text(probe::Twice{1, 2}, KeyOrder::declared), R"({"x":2,"y":2})");
}

// Where a text stops being copied as it is, read one byte or sequence at a
// time: the rule the word-at-a-time reading must keep.
std::size_t verbatim_end_byte_by_byte(std::string_view text, std::size_t i) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  while (i < text.size()) {
    const unsigned c = s[i];
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') break;
      ++i;
    } else if (std::size_t len = utf8::sequence_at(s, text.size(), i)) {
      i += len;
    } else {
      break;
    }
  }
  return i;
}

// Every byte value, and every pair of byte values, at every place of texts of
// ASCII, of two-byte letters, of both mixed and of longer sequences, with
// lengths across the widths read at once (8 and 16 bytes) and the short
// remainders after them: the run ends where the byte-by-byte reading ends it,
// read from the text's start and from later characters, and the whole text is
// written as the serialiser writes it (escapes, and U+FFFD for what is not
// UTF-8).
TEST(ReplyWriter, TheVerbatimRunEndsWhereAByteByByteReadingEndsIt) {
  const struct {
    std::string_view name;
    std::string_view letter;
  } grounds[] = {{"ascii", "a"},
                 {"persian", "\u0628"},
                 {"mixed", "a\u06af"},
                 {"three-byte", "\u20ac"},
                 {"four-byte", "\U0001F600"}};
  std::size_t checked = 0;
  auto check = [&](const std::string& s, std::string_view ground, std::size_t from) {
    ASSERT_EQ(verbatim_end(s, from), verbatim_end_byte_by_byte(s, from))
        << ground << " from " << from << ": " << json(s).dump(-1, ' ', true, json::error_handler_t::replace);
    ++checked;
  };
  for (const auto& g : grounds) {
    for (std::size_t letters = 0; letters <= 40; ++letters) {
      std::string ground;
      for (std::size_t k = 0; k < letters; ++k) ground += g.letter;
      if (ground.size() > 40) break;
      for (std::size_t at = 0; at <= ground.size(); at += g.letter.size()) {
        for (int b = 0; b < 256; ++b) {
          std::string s = ground;
          s.insert(at, 1, static_cast<char>(b));
          for (std::size_t from = 0; from <= at; from += g.letter.size()) check(s, g.name, from);
          std::string mine;
          write_string(mine, s);
          ASSERT_EQ(mine, json(s).dump(-1, ' ', false, json::error_handler_t::replace))
              << g.name << ": " << json(s).dump(-1, ' ', true, json::error_handler_t::replace);
        }
        // Pairs: every lead before every second byte, and every byte after a
        // lead cut short.
        if (letters % 7 != 0 && letters != 1) continue;
        for (int b = 0; b < 65536; ++b) {
          std::string s = ground;
          s.insert(at, {static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)});
          check(s, g.name, 0);
        }
      }
    }
  }
  EXPECT_GT(checked, std::size_t{1} << 20);
}

// Whether a text is well-formed UTF-8 and whether it holds a NUL, read one
// byte or sequence at a time.
bool well_formed_byte_by_byte(std::string_view text, bool& nul) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  nul = false;
  for (std::size_t i = 0; i < text.size();) {
    if (s[i] < 0x80) {
      nul |= s[i] == 0;
      ++i;
    } else if (std::size_t len = utf8::sequence_at(s, text.size(), i)) {
      i += len;
    } else {
      return false;
    }
  }
  return true;
}

// The check a packed list's texts take (no escapes, only UTF-8 and NUL
// bytes), and the one literals take as they compile, agree with the
// byte-by-byte reading for every byte value, and every pair, at every place
// of texts across the widths read at once.
TEST(ReplyWriter, TheUtf8CheckOfPackedTextsAgreesWithAByteByByteReading) {
  const std::string_view letters[] = {"a", "\u0628", "a\u06af", "\u20ac", "\U0001F600"};
  std::size_t invalid = 0, with_nul = 0;
  auto check = [&](const std::string& s) {
    bool nul = true, want_nul = false;
    const bool want = well_formed_byte_by_byte(s, want_nul);
    ASSERT_EQ(well_formed_text(s, nul), want) << json(s).dump(-1, ' ', true, json::error_handler_t::replace);
    ASSERT_EQ(well_formed_text(s), want);
    ASSERT_EQ(utf8_literal_ok(s), want);  // the check of the program's own literals as they compile
    if (want) {
      ASSERT_EQ(nul, want_nul) << json(s).dump(-1, ' ', true, json::error_handler_t::replace);
    }
    invalid += !want;
    with_nul += want && want_nul;
  };
  for (std::string_view letter : letters) {
    for (std::size_t count = 0; count <= 40; ++count) {
      std::string ground;
      for (std::size_t k = 0; k < count; ++k) ground += letter;
      if (ground.size() > 40) break;
      for (std::size_t at = 0; at <= ground.size(); at += letter.size()) {
        for (int b = 0; b < 256; ++b) {
          std::string s = ground;
          s.insert(at, 1, static_cast<char>(b));
          check(s);
        }
        if (count % 7 != 0 && count != 1) continue;
        for (int b = 0; b < 65536; ++b) {
          std::string s = ground;
          s.insert(at, {static_cast<char>(b >> 8), static_cast<char>(b & 0xFF)});
          check(s);
        }
      }
    }
  }
  EXPECT_GT(invalid, 0u);
  EXPECT_GT(with_nul, 0u);
}

TEST(ReplyWriter, ScalarsAndStringsMatchTheSerialiser) {
  for (double d : tricky_doubles()) expect_same_as_tree(d, "double");
  // Whole values of every magnitude, their halves and their neighbours, as the
  // serialiser writes them.
  std::uint64_t r = 0x9E3779B97F4A7C15ULL;
  for (int n = 0; n < 20000; ++n) {
    r ^= r << 13, r ^= r >> 7, r ^= r << 17;
    const double whole = static_cast<double>(static_cast<std::int64_t>(r >> (n % 60 + 4))) * (n % 2 ? -1 : 1);
    for (double d : {whole, whole / 2, std::nextafter(whole, 0.0), std::nextafter(whole, 1e300)}) {
      std::string mine;
      write_double(mine, d);
      ASSERT_EQ(mine, json(d).dump()) << d;
    }
    // Sixteenths up to and past 2^40, where the exact text stops being the
    // shortest, and their neighbours.
    const double base = static_cast<double>(r >> (n % 44 + 20)) * (n % 2 ? -1 : 1);
    for (int j = 1; j < 16; ++j) {
      const double d = base + j / 16.0;
      for (double e : {d, std::nextafter(d, 0.0), std::nextafter(d, 1e300), d / 1024}) {
        std::string mine;
        char room[kDoubleRoom];
        write_double(mine, e);
        ASSERT_EQ(mine, json(e).dump()) << e;
        ASSERT_EQ(std::string(room, write_double(room, e)), mine) << e;
      }
    }
  }
  for (const auto& s : tricky_strings()) expect_same_as_tree(s, "string");
  for (auto i : samples<std::int64_t>()) expect_same_as_tree(i, "i64");
  expect_same_as_tree(tricky_json(), "json");
  expect_same_as_tree(tricky_ojson(), "ojson");

  // Random byte strings, weighted towards the bytes that start, continue or
  // break UTF-8 sequences and the ones that need escaping.
  const unsigned char alphabet[] = {'a',  '"',  '\\', 0x00, 0x1f, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                    0xc1, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff, '\n'};
  std::uint64_t x = 88172645463325252ULL;
  for (int n = 0; n < 4000; ++n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::string s;
    std::size_t len = x % 24 + (n % 50 == 0 ? 600 : 0);
    for (std::size_t i = 0; i < len; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      s += static_cast<char>(alphabet[x % sizeof alphabet]);
    }
    std::string mine;
    write_string(mine, s);
    ASSERT_EQ(mine, json(s).dump(-1, ' ', false, json::error_handler_t::replace))
        << json(s).dump(-1, ' ', true, json::error_handler_t::replace);
  }
}

}  // namespace
}  // namespace orv::rec
