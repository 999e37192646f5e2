#pragma once
// Whole-file reads and writes for the page: the bytes of a logo to embed, a
// workbook or PDF the page built, the recovery codes as text. The page passes
// a path that one of the native dialogs returned; nothing here looks at the
// database. Failures are the system's own text with its error number.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orv::file_contents {

// Standard alphabet, canonical "=" padding, nothing skipped. On failure the
// text names the first fault ("Invalid symbol 10, offset 4." and the like).
Result<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);
// Standard alphabet with "=" padding: what decode_base64_strict reads back.
std::string encode_base64(const std::vector<std::uint8_t>& bytes);

Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path);
// Creates or truncates the file; a missing parent folder is an error.
Result<void> write_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace orv::file_contents
