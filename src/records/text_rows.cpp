#include "records/text_rows.h"

#include <cstdint>

namespace orv::rec {

bool write_valid_string(std::string& out, std::string_view s) {
  const std::size_t n = s.size();
  bool escapes = false;
  for (std::size_t i = verbatim_end(s); i < n; i = verbatim_end(s, i + 1)) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) return false;  // a sequence that is not well formed
    escapes = true;               // an ASCII byte written escaped
  }
  if (escapes) {
    write_string(out, s);  // well formed: only its escapes differ from the text
    return true;
  }
  out += '"';
  out.append(s.data(), n);
  out += '"';
  return true;
}

std::unique_ptr<PackedList> repack_for_stream(std::string& out) {
  auto list = std::make_unique<PackedList>();
  std::string packed;
  list->feed(out, packed);
  if (!list->cells_to_go_on()) return nullptr;
  out.assign(packed);  // in the room made for the reply
  return list;
}

}  // namespace orv::rec
