// The strict text read: stored text that is well-formed UTF-8 reads as it is,
// and text that is not fails with the place and kind of its first fault.
#include <gtest/gtest.h>

#include "db/connection.h"
#include "db/typed_read.h"

namespace orv::test {
namespace {

// One row of the table; what is printed when a comparison fails, to tell the cases apart.
struct TextCase {
  const char* what;
  std::string stored;
  std::string answer;  // the text itself, or the failure
};

TEST(TypedText, ReadsWellFormedTextAndNamesTheFirstFaultOfTheRest) {
  auto c = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // Index 0 here is the column in the result row. The byte position of the fault comes at the end
  // of the message.
  const std::string err = "Conversion error from type Text at index: 0, ";
  // Sixteen bytes fill two eight-byte words, so a fault placed after this text and "ab" must be
  // reported at 16 + 2 = 18, counted from the start of the whole text.
  const std::string ascii16 = "abcdefghijklmnop";
  const std::vector<TextCase> cases = {
      {"empty", "", ""},
      {"ascii past a word", ascii16 + "q", ascii16 + "q"},
      {"persian", "سلام دنیا", "سلام دنیا"},
      {"zero-width joiner", "می\xE2\x80\x8Cخواهم", "می\xE2\x80\x8Cخواهم"},
      {"four bytes", ascii16 + "\xF0\x9F\x98\x80", ascii16 + "\xF0\x9F\x98\x80"},
      {"bad byte after a word of ascii", ascii16 + "ab\xFF", err + "invalid utf-8 sequence of 1 bytes from index 18"},
      {"two bytes cut at the end", "ab\xD8", err + "incomplete utf-8 byte sequence from index 2"},
      {"three bytes cut at the end", "\xE2\x80", err + "incomplete utf-8 byte sequence from index 0"},
      {"lone continuation", "x\x80", err + "invalid utf-8 sequence of 1 bytes from index 1"},
      {"overlong three bytes", "\xE0\x80\x80", err + "invalid utf-8 sequence of 1 bytes from index 0"},
      {"surrogate", "\xED\xA0\x80", err + "invalid utf-8 sequence of 1 bytes from index 0"},
      {"third byte no continuation", "\xE2\x82(", err + "invalid utf-8 sequence of 2 bytes from index 0"},
      {"two bytes then ascii", "\xD8(", err + "invalid utf-8 sequence of 1 bytes from index 0"},
      {"fault after persian", "سلام\xC0\xAF", err + "invalid utf-8 sequence of 1 bytes from index 8"},
  };
  // The four Persian letters of the last case take two bytes each, so its fault is expected at
  // byte 8, not at letter 4.
  for (const auto& k : cases) {
    auto s = c->prepare("SELECT CAST(?1 AS TEXT)");
    s.bind(1, k.stored);
    ASSERT_TRUE(s.step());
    // got receives either the text or the failure message, so one comparison covers both outcomes:
    // bad text that is accepted fails the test just as good text that is refused.
    std::string got;
    try {
      got = db::typed::text(s, 0);
    } catch (const Failure& e) {
      got = e.what();
    }
    EXPECT_EQ(got, k.answer) << k.what;
  }
}

}  // namespace
}  // namespace orv::test
