// Serving the page's files from a generated table: the fallback chain, the
// content types, and that every stored file comes back byte for byte.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>

#include "host/serve.h"
#include "support/test_app.h"

// Checks how a request path becomes a stored file and how that file's bytes come back out. The
// generated table is held against the fixture directory on disk, so the two have to be built from
// the same files. Path lookup, content types, header matching and percent-decoding are also tested
// on their own with literal inputs. Small tables built in memory supply the damaged streams and
// the absent entry page that the generated table does not have.
extern const orv::host::EmbeddedTable orv_fixture_table;

namespace orv::host {
namespace {

namespace fs = std::filesystem;
using test::file_bytes;
const fs::path kSite = fs::path(ORV_SOURCE_DIR) / "tests/host/fixture_site";

TEST(Serve, RequestPathsFindTheirFile) {
  struct Case {
    std::string_view path;
    std::string_view key;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/about", "/about.html"},  // name + ".html"
      {"/about.html", "/about.html"},
      {"/guide", "/guide/index.html"},   // name + "/index.html"
      {"/guide/", "/guide/index.html"},  // one trailing slash dropped
      {"/assets/app.js/", "/assets/app.js"},
      {"/assets/app.js?v=3#top", "/assets/app.js"},  // query and fragment ignored
      {"/assets/fonts/Sample%20Font.ttf", "/assets/fonts/Sample Font.ttf"},
      {"/assets/fonts/Sample%2520Font.ttf", "/index.html"},  // decoded once only
      {"/documents", "/index.html"},                         // a client-side route
      {"/documents/12/edit", "/index.html"},
      {"/assets/missing-abc123.js", "/index.html"},  // unknown assets too
      {"/ASSETS/app.js", "/index.html"},             // keys match case exactly
      {"/guide//", "/index.html"},                   // only one slash is dropped
  };
  // Each path must resolve to some entry, since the entry page catches the unmatched ones; the
  // assertion stops the test before a null result is dereferenced.
  for (const auto& c : cases) {
    const EmbeddedFile* f = resolve_path(orv_fixture_table, c.path);
    ASSERT_NE(f, nullptr) << c.path;
    EXPECT_EQ(std::string_view(f->key), c.key) << c.path;
  }
}

TEST(Serve, EveryStoredFileDecompressesToItsBytesWithItsType) {
  std::size_t files = 0;
  for (auto& e : fs::recursive_directory_iterator(kSite)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // Keys start with a slash and use forward slashes on every platform, as in "/assets/app.js".
    std::string key = "/" + fs::relative(e.path(), kSite).generic_string();
    // Only the space is escaped, so a fixture file with a percent sign, question mark or hash in
    // its name would need more escaping here.
    std::string url;  // the request escapes the space the way a browser does
    for (char c : key) url += c == ' ' ? std::string("%20") : std::string(1, c);
    auto r = serve_path(orv_fixture_table, url);
    ASSERT_TRUE(r.ok()) << key << ": " << r.error();
    // An unknown path falls back to the entry page and still succeeds, so only the key shows that
    // the file itself was found.
    EXPECT_EQ(r->key, key);
    EXPECT_EQ(r->body, file_bytes(e.path())) << key;
  }
  // The loop finds each disk file in the table; equal counts then rule out entries left over from
  // files no longer on disk.
  EXPECT_EQ(orv_fixture_table.count, files);

  struct Type {
    std::string_view key;
    std::string_view type;
  } types[] = {{"/index.html", "text/html"},
               {"/assets/app.js", "text/javascript"},
               {"/assets/style.css", "text/css"},
               {"/assets/logo.png", "image/png"},
               {"/assets/fonts/Sample Font.ttf", "font/ttf"},
               {"/assets/data.bin", "application/octet-stream"},
               {"/assets/font.woff2", "font/woff2"},
               {"/assets/icon.svg", "image/svg+xml"}};
  for (auto& t : types) EXPECT_EQ(content_type_for(t.key), t.type) << t.key;
}

TEST(Serve, BrotliIsSentAsStoredOnlyWhereTheHeaderAcceptsIt) {
  struct Case {
    std::string_view header;
    bool accepted;
  } cases[] = {
      {"gzip, deflate, br, zstd", true},  // a browser's usual header
      {"br", true},
      {"BR", true},  // names are case-insensitive
      {" gzip ,\tbr ", true},
      {"br;q=1.0", true},
      {"br;q=0.5, gzip", true},
      {"br; q=0.001", true},
      {"br;q=0", false},  // a zero weight refuses it
      {"br;q=0.000", false},
      {"br ; Q=0.0", false},
      {"gzip, deflate", false},
      {"", false},
      {"identity", false},
      {"brotli", false},  // a name must match whole
      {"x-br", false},
      {"*", true},
      {"*;q=0", false},
      {"*, br;q=0", false},  // named codings outrank the wildcard
      {"br;q=0, *", false},
      {"gzip;q=0, *", true},
  };
  // The quotes in the message make an empty header or one with outer spaces visible.
  for (const auto& c : cases) EXPECT_EQ(accepts_brotli(c.header), c.accepted) << "'" << c.header << "'";
}

TEST(Serve, PercentDecodingLeavesStrayEscapesAlone) {
  EXPECT_EQ(percent_decode("/a%20b%2Fc"), "/a b/c");
  EXPECT_EQ(percent_decode("/%D8%B3"), "/\xD8\xB3");
  EXPECT_EQ(percent_decode("/100%"), "/100%");
  // "%zz" has no hex digits and "%4" ends one digit short, so both stay as written.
  EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");
}

std::string brotli(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  // Goes in as the buffer's capacity and comes back as the compressed length, to which the buffer
  // is then cut.
  size_t n = out.size();
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, plain.size(), reinterpret_cast<const uint8_t*>(plain.data()), &n,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(n);
  return out;
}

TEST(Serve, BrokenTablesFailTheRequestInsteadOfServingGarbage) {
  std::string good = brotli("<p>ok</p>");
  std::string damaged = good.substr(0, good.size() / 2);
  std::string trailing = good + "xyz";
  // The tables hold bare pointers into these strings, which must stay alive and unchanged while a
  // table is used.
  auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };

  const EmbeddedFile with_index[] = {{"/assets/cut.js", bytes(damaged), damaged.size()},
                                     {"/assets/tail.js", bytes(trailing), trailing.size()},
                                     {"/index.html", bytes(good), good.size()}};
  EmbeddedTable table{with_index, 3};
  // A broken entry fails the request even though this table has a good entry page to fall back on.
  EXPECT_FALSE(serve_path(table, "/assets/cut.js").ok());
  EXPECT_FALSE(serve_path(table, "/assets/tail.js").ok());
  auto r = serve_path(table, "/anything");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->body, "<p>ok</p>");

  // Without an entry page, unknown paths have nothing to fall back on.
  const EmbeddedFile no_index[] = {{"/about.html", bytes(good), good.size()}};
  EmbeddedTable bare{no_index, 1};
  EXPECT_FALSE(serve_path(bare, "/documents").ok());
  EXPECT_TRUE(serve_path(bare, "/about").ok());
}

}  // namespace
}  // namespace orv::host
