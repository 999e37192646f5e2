// The strict column reads: stored text comes back as it is when it is valid
// UTF-8, and the first invalid place is named by its byte index in the whole
// text, wherever it follows letters of one, two or three bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/result.h"
#include "db/typed_read.h"

namespace orv::test {
namespace {

namespace typed = db::typed;

class TypedRead : public ::testing::Test {
 protected:
  std::unique_ptr<db::Connection> c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

  // The text read from a blob's bytes stored as text, or the refusal.
  std::string read(const std::string& bytes) {
    auto s = c->prepare("SELECT CAST(?1 AS TEXT) AS t");
    sqlite3_bind_blob(s.raw(), 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_TRUE(s.step());
    try {
      return typed::text(s, 0);
    } catch (const Failure& f) {
      return std::string("refused: ") + f.what();
    }
  }
};

TEST_F(TypedRead, TextIsCheckedAsUtf8FromItsFirstByte) {
  const std::string refused = "refused: Conversion error from type Text at index: 0, ";
  struct Case {
    std::string stored, expected;
  } cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"},
      {"\xd9\x86\xdb\x8c\xd9\x85\xe2\x80\x8c\xd9\x81", "\xd9\x86\xdb\x8c\xd9\x85\xe2\x80\x8c\xd9\x81"},
      {"ok \xf0\x9f\x98\x80", "ok \xf0\x9f\x98\x80"},
      // Four two-byte letters, then a first byte that an ASCII byte breaks.
      {"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\xc3(", refused + "invalid utf-8 sequence of 1 bytes from index 8"},
      // A two-byte letter cut at the very end.
      {"\xd8\xa7\xd8", refused + "incomplete utf-8 byte sequence from index 2"},
      {"ab\xe2\x80", refused + "incomplete utf-8 byte sequence from index 2"},
      // Past a three-byte joiner the count goes on from the start of the text.
      {"\xd9\x86\xdb\x8c\xd9\x85\xe2\x80\x8c\xd9\x81\xd8\xa7\xd8\xb5\xd9\x84\xd9\x87\xff",
       refused + "invalid utf-8 sequence of 1 bytes from index 19"},
      {"\xc0\xaf", refused + "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xed\xa0\x80", refused + "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xf0\x9f\x98(", refused + "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xd8\xa7\x80", refused + "invalid utf-8 sequence of 1 bytes from index 2"},
      // Past more than one run of eight plain bytes.
      {"abcdefghijklmnopq", "abcdefghijklmnopq"},
      {"abcdefghijklmnopab\xff", refused + "invalid utf-8 sequence of 1 bytes from index 18"},
      {"\xe2\x80", refused + "incomplete utf-8 byte sequence from index 0"},
      {"x\x80", refused + "invalid utf-8 sequence of 1 bytes from index 1"},
      {"\xe0\x80\x80", refused + "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xe2\x82(", refused + "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xd8(", refused + "invalid utf-8 sequence of 1 bytes from index 0"},
  };
  for (const auto& k : cases) EXPECT_EQ(read(k.stored), k.expected) << k.stored;
}

TEST_F(TypedRead, AnOptionalTextReusedRowAfterRowHoldsEachRowsValue) {
  c->exec(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, v); INSERT INTO t (v) VALUES "
      "('a much longer first text than the rest'), ('short'), (NULL), ('\xd8\xa7\xd8\xa8'), (7);");
  auto s = c->prepare("SELECT v FROM t ORDER BY id");
  std::optional<std::string> v;
  const std::optional<std::string> expected[] = {"a much longer first text than the rest", "short", std::nullopt,
                                                 "\xd8\xa7\xd8\xa8"};
  for (const auto& e : expected) {
    ASSERT_TRUE(s.step());
    typed::opt_text_into(s, 0, v);
    EXPECT_EQ(v, e);
  }
  ASSERT_TRUE(s.step());
  try {
    typed::opt_text_into(s, 0, v);
    ADD_FAILURE() << "an integer was read as text";
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), "Invalid column type Integer at index: 0, name: v");
  }
}

}  // namespace
}  // namespace orv::test
