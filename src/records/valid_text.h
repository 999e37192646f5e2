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

namespace orv::rec {

// Whether `s` is well-formed UTF-8 (no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short), for literals as they compile.
constexpr bool utf8_literal_ok(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= need; ++k) {
      if (i + k >= s.size()) return false;
      const auto x = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (x < lo || x > hi) : (x < 0x80 || x > 0xBF)) return false;
    }
    i += need + 1;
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
