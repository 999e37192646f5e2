#include "db/record_text.h"

namespace orv::db::detail {

char* copy_plain_string(char* to, std::string_view text) {
  const std::size_t n = text.size();
  if (rec::verbatim_end(text) != n) return nullptr;  // written escaped, or not UTF-8
  *to = '"';
  std::memcpy(to + 1, text.data(), n);
  to[n + 1] = '"';
  return to + n + 2;
}

}  // namespace orv::db::detail
