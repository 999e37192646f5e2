// Whole-file reads and writes of the page, through the gate as the page calls them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "server/dispatch.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

namespace fs = std::filesystem;

// The bytes travel as a JSON list of numbers. "%PDF" is 37, 80, 68, 70, and comparing the dumped
// text also shows that they are whole numbers.
TEST(FileBytes, ReadGivesTheBytesInOrderAndWriteReplacesTheFile) {
  TestApp t;
  auto pdf = t.dir.path() / "a.pdf";
  write_file(pdf, "%PDF");
  EXPECT_EQ(t.ok("read_file_bytes", {{"path", pdf.string()}}).dump(), "[37,80,68,70]");

  auto empty = t.dir.path() / "empty.bin";
  write_file(empty, "");
  // An empty file reads as an empty list, not as null or an error.
  EXPECT_EQ(t.ok("read_file_bytes", {{"path", empty.string()}}), json::array());

  // every byte value survives the round trip; an existing longer file is cut
  json all = json::array();
  // Counting down from 255 makes any sorting or reordering visible, and takes in zero and the
  // line-end bytes, which text handling could alter.
  for (int b = 255; b >= 0; --b) all.push_back(b);
  // 1000 bytes against the 256 written next: if the old file were not cut, 744 of them would
  // remain at the end.
  write_file(pdf, std::string(1000, 'x'));
  EXPECT_EQ(t.ok("write_file_bytes", {{"path", pdf.string()}, {"bytes", all}}), nullptr);
  EXPECT_EQ(t.ok("read_file_bytes", {{"path", pdf.string()}}), all);

  // An empty list is a valid write: it leaves a file of length zero, neither deleting the file nor
  // keeping the old contents.
  EXPECT_EQ(t.ok("write_file_bytes", {{"path", pdf.string()}, {"bytes", json::array()}}), nullptr);
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_EQ(fs::file_size(pdf), 0u);
}

// The texts carry Linux error numbers, 2 for a missing path and 21 for a directory. A write must
// not create the missing parent folder to make itself succeed.
TEST(FileBytes, FileSystemFailuresAreTheSystemsTextAndCreateNothing) {
  TestApp t;
  auto missing_folder = t.dir.path() / "no-such-folder" / "out.xlsx";
  EXPECT_EQ(t.fails("write_file_bytes", {{"path", missing_folder.string()}, {"bytes", {1, 2}}}),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing_folder.parent_path()));
  EXPECT_EQ(t.fails("read_file_bytes", {{"path", (t.dir.path() / "gone.png").string()}}),
            "No such file or directory (os error 2)");
  EXPECT_EQ(t.fails("read_file_bytes", {{"path", t.dir.path().string()}}), "Is a directory (os error 21)");
}

// 256 and -1 lie just outside the range of a byte. Braces build a list and parentheses a bare
// value, so `json{"1"}` is a list holding a string, while `json("AAAA")` is no list at all.
TEST(FileBytes, BytesMustBeAListOfSmallWholeNumbers) {
  TestApp t;
  auto out = t.dir.path() / "x.bin";
  for (const json& bad : {json{1, 256}, json{1, -1}, json{1.5}, json("AAAA"), json{"1"}}) {
    auto r = t.call("write_file_bytes", {{"path", out.string()}, {"bytes", bad}});
    EXPECT_FALSE(r.ok) << bad.dump();
    EXPECT_NE(r.text.find("invalid args `bytes` for command `write_file_bytes`"), std::string::npos) << r.text;
    // The argument is refused before the file is opened, so not even an empty file appears.
    EXPECT_FALSE(fs::exists(out)) << bad.dump();
  }
}

TEST(FileBase64, DecodesStrictlyAndLeavesTheFileAloneOnAnyFault) {
  struct Case {
    std::string_view name;
    std::string text;
    // The text after the common prefix. Symbols are reported by their byte value and offsets count
    // from 0: the colon of "data:" is symbol 58 at offset 4.
    std::optional<std::string_view> error;  // none: decodes to `bytes`
    std::string bytes;
  };
  // The unused-bits cases: Q is 16 (010000) and R is 17 (010001). The first eight bits give "A",
  // and the four left over are 0001 for "QR==" but 0000 for "QQ==", so just the latter is
  // accepted. In "QUJ=" the J (001001) leaves 01 in the same way.
  const Case cases[] = {
      {"empty", "", std::nullopt, ""},
      {"one-pad", "QUI=", std::nullopt, "AB"},
      {"two-pad", "QQ==", std::nullopt, "A"},
      {"full", "UERGLTEuNw==", std::nullopt, "PDF-1.7"},
      {"missing-pad", "QUI", "Invalid padding", ""},
      {"half-pad", "QQ=", "Invalid padding", ""},
      {"one-symbol", "QUJDR", "Invalid input length: 5", ""},
      {"line-feed", "QUJD\nREVG", "Invalid symbol 10, offset 4.", ""},
      {"url-safe-dash", "ab-c", "Invalid symbol 45, offset 2.", ""},
      {"url-safe-underscore", "ab_c", "Invalid symbol 95, offset 2.", ""},
      {"data-url-header", "data:image/png;base64,QQ==", "Invalid symbol 58, offset 4.", ""},
      {"pad-too-early", "Q===", "Invalid symbol 61, offset 1.", ""},
      {"pad-in-middle", "QQ==QUJD", "Invalid symbol 61, offset 2.", ""},
      {"third-pad", "QQ===", "Invalid symbol 61, offset 4.", ""},
      {"unused-bits", "QR==", "Invalid last symbol 82, offset 1.", ""},
      {"unused-bits-3", "QUJ=", "Invalid last symbol 74, offset 2.", ""},
  };
  TestApp t;
  auto out = t.dir.path() / "codes.txt";
  for (const auto& c : cases) {
    // Reset for each case, so a file left alone can be told from one written by an earlier case.
    write_file(out, "before");
    auto r = t.call("write_file_base64", {{"path", out.string()}, {"base64Data", c.text}});
    if (c.error) {
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_EQ(r.text, "Base64 decode error: " + std::string(*c.error)) << c.name;
      // The whole text must be decoded before the file is opened for writing, or a fault near the
      // end would already have emptied it.
      EXPECT_EQ(file_bytes(out), "before") << c.name;
    } else {
      EXPECT_TRUE(r.ok) << c.name << ": " << r.text;
      EXPECT_EQ(file_bytes(out), c.bytes) << c.name;
    }
  }
}

// The table entry and the server's own lookup must agree for each command that touches files by
// path.
TEST(FileCommands, AreRefusedByTheNetworkServer) {
  for (auto name : {"read_file_bytes", "write_file_bytes", "write_file_base64"}) {
    const Command* c = find_command(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->reach, Reach::local_only) << name;
    EXPECT_TRUE(server::is_local_only_command(name)) << name;
  }
}

}  // namespace
}  // namespace orv::test
