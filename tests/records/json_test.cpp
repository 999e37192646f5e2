// How real numbers are written in the argument refusals.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "records/json.h"

namespace orv::test {
namespace {

// A table pins the exact text of chosen doubles; the test after it draws random ones and checks
// only what must hold for any finite value.
TEST(ShortestReal, FewestDigitsInPlainNotation) {
  struct Case {
    std::string_view name;
    double value;
    std::string text;
  };
  // The digits are the fewest that still name the double, padded with zeros to its magnitude: the
  // largest has 17 digits and 292 zeros, 309 places before the point.
  const Case cases[] = {
      {"integral-1", 5.0, "5.0"},
      {"fraction-1", 0.1, "0.1"},
      {"fraction-2", 80.5, "80.5"},
      {"negative-1", -2.5, "-2.5"},
      {"negative-zero", -0.0, "-0.0"},
      {"zero", 0.0, "0.0"},
      {"large-1", 1e23, "100000000000000000000000.0"},
      {"large-2", 1e21, "1000000000000000000000.0"},
      {"large-3", 123456789012345680000.0, "123456789012345680000.0"},
      {"two-pow-53", 9007199254740992.0, "9007199254740992.0"},
      {"small-1", 1e-7, "0.0000001"},
      {"small-2", 1.5e-10, "0.00000000015"},
      {"sum", 0.1 + 0.2, "0.30000000000000004"},
      {"mixed", 1234.5678, "1234.5678"},
      {"max", 1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
      {"min-subnormal", 5e-324, "0." + std::string(323, '0') + "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(rec::shortest_real(c.value), c.text) << c.name;
  EXPECT_EQ(rec::invalid_type(json(1e23), "i64"),
            "invalid type: floating point `100000000000000000000000.0`, expected i64");
}

// Whatever the value, the text reads back as the same double and carries no exponent.
TEST(ShortestReal, ReadsBackAsTheSameNumber) {
  std::mt19937_64 gen(42);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, not a random real, spread the draws over all signs and exponents, tiny
    // magnitudes included.
    std::uint64_t bits = gen();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    // Infinities and NaN have no digits to write, and NaN would fail the equality below even
    // against itself.
    if (!std::isfinite(x)) continue;
    std::string s = rec::shortest_real(x);
    ASSERT_EQ(s.find_first_of("eE"), std::string::npos) << s;
    ASSERT_NE(s.find('.'), std::string::npos) << s;
    double back = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_EQ(r.ec, std::errc()) << s;
    // Exact equality is meant, but it takes -0.0 for 0.0, so only the table's "negative-zero" row
    // checks that sign.
    ASSERT_EQ(back, x) << s;
  }
}

}  // namespace
}  // namespace orv::test
