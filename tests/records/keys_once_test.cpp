// A long list that names its keys once must read back as the list it was: a
// value cut at a comma or bracket inside a string, a row taken for one of the
// list's keys when its keys differ, or a row lost where the text was cut into
// parts would change the figures a screen shows; a line break left inside a
// row would cut it in two for the reader, which finds the rows by their lines.
// A value left out as the one above it must be just that value.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "records/keys_once.h"

namespace orv::rec {
namespace {

struct Case {
  std::string_view what, list, sent;
};

const Case kCases[] = {
    {"records of one set of keys", R"([{"a":1,"b":"x"},{"a":2,"b":"y"}])",
     R"("keys":["a","b"],"value":[
[1,"x"],
[2,"y"]])"},
    {"rows of other keys, another order, no record; values that hold brackets and quotes",
     R"([{"a":1,"b":2},{"b":3,"a":4},{"a":5},{"a":6,"b":7,"c":8},[1,2],"s",null,{"a":{"b":[1,"],}"]},"b":"\"}"}])",
     R"("keys":["a","b"],"value":[
[1,2],
{"row":{"b":3,"a":4}},
{"row":{"a":5}},
{"row":{"a":6,"b":7,"c":8}},
{"row":[1,2]},
{"row":"s"},
{"row":null},
[{"b":[1,"],}"]},"\"}"]])"},
    {"keys that hold escapes and Persian", R"([{"a\"b":1,"نام":"رضا, \"ع\""},{"a\"b":-2.5e3,"نام":true}])",
     R"("keys":["a\"b","نام"],"value":[
[1,"رضا, \"ع\""],
[-2.5e3,true]])"},
    {"spaces and line breaks between the parts", "[ {\"a\" : 1 ,\n \"b\":[ 2,\n3 ]} , {\"a\":3,\"b\":4}\t,\n[\n]]",
     R"("keys":["a","b"],"value":[
[1,[ 2, 3 ]],
[3,4],
{"row":[ ]}])"},
    {"values the same as the ones above them, left out unless nested; a row of its own is no row above",
     R"([{"a":1,"b":"x","c":null},{"a":1,"b":"y","c":null},{"b":2,"a":1},{"a":{"n":1},"b":"y","c":null},)"
     R"({"a":{"n":1},"b":"y","c":"\u0041"},{"a":[],"b":"y","c":"\u0041"}])",
     R"("keys":["a","b","c"],"value":[
[1,"x",null],
[,"y",],
{"row":{"b":2,"a":1}},
[{"n":1},,],
[{"n":1},,"\u0041"],
[[],,]])"},
    {"long texts with escaped quotes and backslashes on either side of where a text stops being short",
     R"([{"a":"xxxxxxxxxxxxxxxxxxxxxx\"],{","b":"xxxxxxxxxxxxxxxxxxxxxxx\\"},)"
     R"({"a":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\\"\\","b":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\""}])",
     R"("keys":["a","b"],"value":[
["xxxxxxxxxxxxxxxxxxxxxx\"],{","xxxxxxxxxxxxxxxxxxxxxxx\\"],
["xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\\\"\\","xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\""]])"},
    {"records without keys", "[{},{}]", R"("keys":[],"value":[
[],
[]])"},
    {"a list whose first row is no record", R"([1,{"a":1},{"a":2}])", R"("value":[
1,
{"a":1},
{"a":2}])"},
    {"an empty list", "[]", R"("value":[])"},
    {"no list", R"({"a":1})", R"("value":{"a":1})"},
    {"a list its command's failure closed", R"([{"a":1},{"a":2}],"ok":false,"error":"خطا: \"دیسک\""})",
     R"("keys":["a"],"value":[
[1],
[2]],"ok":false,"error":"خطا: \"دیسک\""})"},
};

TEST(KeysOnce, AListOfRecordsNamesItsKeysOnceInWhateverPartsItComes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (std::size_t part = 1; part <= c.list.size(); ++part) {
      SCOPED_TRACE("parts of " + std::to_string(part));
      KeysOnce keys;
      std::string out;
      for (std::size_t at = 0; at < c.list.size(); at += part) keys.feed(c.list.substr(at, part), out);
      ASSERT_EQ(out, c.sent);
      EXPECT_EQ(keys.held(), 0u);
    }
  }
}

TEST(KeysOnce, ARowCutOffIsHeldUntilItsRestComes) {
  KeysOnce keys;
  std::string out;
  keys.feed(R"([{"a":1},{"a":"2,)", out);
  EXPECT_EQ(out, R"("keys":["a"],"value":[
[1],
)");
  EXPECT_EQ(keys.held(), 8u);
  keys.feed(R"(3"}])", out);
  EXPECT_EQ(out, R"("keys":["a"],"value":[
[1],
["2,3"]])");
  EXPECT_EQ(keys.held(), 0u);
}

}  // namespace
}  // namespace orv::rec
