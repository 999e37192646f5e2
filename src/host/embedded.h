#pragma once
// The page's files as they are stored in the program: one brotli stream per
// file, keyed by its path from the root of the page's build output ("/index.html",
// "/assets/fonts/Vazirmatn FD.ttf"). The table is generated at build time with
// its entries sorted by key (byte order), so a lookup is a binary search.
#include <cstddef>
#include <string_view>

namespace orv::host {

struct EmbeddedFile {
  const char* key;
  const unsigned char* data;  // brotli-compressed bytes
  std::size_t size;
};

struct EmbeddedTable {
  const EmbeddedFile* files = nullptr;
  std::size_t count = 0;

  // The entry whose key is exactly `key`, or null.
  const EmbeddedFile* find(std::string_view key) const;
};

}  // namespace orv::host
