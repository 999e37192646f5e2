#pragma once
// The page's files as they are stored in the program: one brotli stream per
// file, keyed by its path from the root of the page's build output ("/index.html",
// "/assets/fonts/Vazirmatn FD.ttf"). The table is generated at build time with
// its entries sorted by key (byte order), so a lookup is a binary search.
#include <algorithm>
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
  const EmbeddedFile* find(std::string_view key) const {
    const EmbeddedFile* end = files + count;
    const EmbeddedFile* it = std::lower_bound(
        files, end, key, [](const EmbeddedFile& f, std::string_view k) { return std::string_view(f.key) < k; });
    if (it != end && std::string_view(it->key) == key) return it;
    return nullptr;
  }
};

}  // namespace orv::host
