#pragma once
// A text known to be well-formed UTF-8, so that what packs it as a cell of a
// packed list need not read it through again. Three things make one: a
// literal of the program's own, checked as it compiles (a literal that is not
// UTF-8 stops the build); the strict reads of stored text
// (db::typed::valid_text_view), which refuse any other; and a writer that
// builds the bytes itself from well-formed parts and ASCII (the digits of a
// number, say), through ValidText::built. Joining well-formed texts gives a
// well-formed text, so a join of ValidTexts is one too
// (CompactRows::join_valid).
#include <cstddef>
#include <string_view>

#include "core/utf8.h"

namespace orv::rec {

// Whether `s` is well-formed UTF-8 (no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short), for literals as they compile.
constexpr bool utf8_literal_ok(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::ptrdiff_t len = utf8::read_sequence(s.data(), s.size(), i);
    if (len <= 0) return false;
    i += static_cast<std::size_t>(len);
  }
  return true;
}

class ValidText {
 public:
  // A literal, checked as it compiles (implicit: a literal stands for one).
  template <std::size_t N>
  consteval ValidText(const char (&literal)[N]) : text_(literal, N - 1) {
    if (!utf8_literal_ok(text_)) throw "a literal text that is not UTF-8";  // not a constant: the build stops
  }
  // Bytes the caller made well-formed: its own of well-formed parts and
  // ASCII, or bytes it has just checked (the strict reads do).
  static constexpr ValidText built(std::string_view bytes) { return ValidText(bytes); }

  constexpr std::string_view view() const { return text_; }
  // Read as the text it is wherever a text is taken.
  constexpr operator std::string_view() const { return text_; }

 private:
  constexpr explicit ValidText(std::string_view bytes) : text_(bytes) {}
  std::string_view text_;
};

}  // namespace orv::rec
