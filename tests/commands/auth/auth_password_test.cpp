// Password hashes: the form of new hashes, and which stored strings verify,
// which are refused as unusable and which are no PHC string at all.
#include <argon2.h>
#include <gtest/gtest.h>

#include <chrono>

#include "commands/auth/password.h"
#include "core/trim.h"

namespace orv::auth {
namespace {

// A stored string written by the reference Argon2 library itself.
std::string reference_hash(argon2_type type, std::uint32_t version, std::uint32_t t, std::uint32_t m, std::uint32_t p,
                           const std::string& password) {
  // The salt is constant, so the same arguments give the same string on each run and a failing
  // case can be repeated exactly.
  const std::string salt = "saltsaltsalt1234";
  std::uint8_t out[32];
  char encoded[256];
  // The library takes time before memory, but the encoded string puts memory first: t=2, m=64, p=1
  // is written as "m=64,t=2,p=1", the text the tests below search for and edit.
  int rc = argon2_hash(t, m, p, password.data(), password.size(), salt.data(), salt.size(), out, sizeof out, encoded,
                       sizeof encoded, type, version);
  EXPECT_EQ(rc, ARGON2_OK) << argon2_error_message(rc);
  return encoded;
}

// Edits the first occurrence only. A pattern that is absent fails the test, because the unchanged
// string would otherwise be tested in place of the intended variant. It is an EXPECT since the
// fatal ASSERT macros cannot be used in a function that returns a value.
std::string replace(std::string s, const std::string& from, const std::string& to) {
  auto pos = s.find(from);
  EXPECT_NE(pos, std::string::npos) << from << " in " << s;
  if (pos != std::string::npos) s.replace(pos, from.size(), to);
  return s;
}

TEST(AuthPassword, NewHashesHaveTheFixedFormAndAFreshSalt) {
  auto a = hash_password("pass word");
  auto b = hash_password("pass word");
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(a->rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << *a;
  // The prefix takes 31 characters, the 16-byte salt 22 in unpadded Base64, the separator 1 and
  // the 32-byte hash 43: 31 + 22 + 1 + 43 = 97.
  EXPECT_EQ(a->size(), 97u);
  EXPECT_NE(*a, *b);
  auto parsed = parse_phc(*a);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->salt.size(), 16u);
  EXPECT_EQ(parsed->hash.size(), 32u);

  EXPECT_TRUE(*verify_password("pass word", *a));
  EXPECT_TRUE(*verify_password("pass word", *b));
  // Passwords are compared exactly at this level: neither a trailing space nor a change of case is
  // forgiven. Trimming has to happen before hashing.
  EXPECT_FALSE(*verify_password("pass word ", *a));
  EXPECT_FALSE(*verify_password("Pass word", *a));

  auto empty = hash_password("");
  ASSERT_TRUE(empty.ok());
  // The hashing functions accept an empty password. A minimum length is a rule for the commands
  // that call them.
  EXPECT_TRUE(*verify_password("", *empty));
  EXPECT_FALSE(*verify_password(" ", *empty));

  // The reference library reads our strings too.
  EXPECT_EQ(argon2id_verify(a->c_str(), "pass word", 9), ARGON2_OK);
}

TEST(AuthPassword, StoredStringsOfEveryVariantVerifyByTheirOwnParameters) {
  const std::string pw = "رمز۱۲";
  // matches is the value inside a successful result. An unknown algorithm or an impossible cost is
  // a plain "no match" here, not an error.
  struct Case {
    std::string_view what;
    std::string stored;
    bool matches;
  };
  // The library's version constants are hexadecimal: 0x13 is written as v=19 and 0x10 as v=16.
  // These two strings are kept because several cases below are edits of them.
  std::string id19 = reference_hash(Argon2_id, ARGON2_VERSION_13, 2, 64, 1, pw);
  std::string i16 = reference_hash(Argon2_i, ARGON2_VERSION_10, 3, 32, 2, pw);
  const Case cases[] = {
      {"argon2id v19", id19, true},
      {"argon2i v19 other costs", reference_hash(Argon2_i, ARGON2_VERSION_13, 3, 128, 2, pw), true},
      {"argon2d v19", reference_hash(Argon2_d, ARGON2_VERSION_13, 1, 16, 1, pw), true},
      {"argon2id v16", reference_hash(Argon2_id, ARGON2_VERSION_10, 2, 64, 1, pw), true},
      {"argon2i v16", i16, true},
      // A string without a version is read as version 19.
      {"no version, made with 19", replace(id19, "$v=19", ""), true},
      {"no version, made with 16", replace(i16, "$v=16", ""), false},
      {"parameters in another order", replace(id19, "m=64,t=2,p=1", "p=1,t=2,m=64"), true},
      {"another password", reference_hash(Argon2_id, ARGON2_VERSION_13, 2, 64, 1, "other"), false},
      {"algorithm named differently", replace(id19, "$argon2id$", "$argon2x$"), false},
      {"algorithm of the wrong variant", replace(id19, "$argon2id$", "$argon2i$"), false},
      {"unknown version", replace(id19, "$v=19$", "$v=18$"), false},
      {"secret key id", replace(id19, "p=1$", "p=1,keyid=abcd$"), false},
      {"missing memory cost", replace(id19, "m=64,", ""), false},
      {"zero time cost", replace(id19, "t=2", "t=0"), false},
      {"memory below its minimum", replace(id19, "m=64", "m=4"), false},
      {"cost not a number", replace(id19, "t=2", "t=two"), false},
  };
  for (const auto& c : cases) {
    // The result has two levels: ok() tells whether the string could be read, and the value tells
    // whether the password matches. Both must be checked, in this order.
    auto r = verify_password(pw, c.stored);
    ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
    EXPECT_EQ(*r, c.matches) << c.what << ": " << c.stored;
  }
}

// Covers the step just past the memory and time caps as well as absurd values. The last one does
// not fit in 32 bits, so parsing must not wrap it round to a small, acceptable cost.
TEST(AuthPassword, CostsBeyondTheCapsAreRefusedWithoutRunning) {
  std::string base = reference_hash(Argon2_id, ARGON2_VERSION_13, 2, 64, 1, "x");
  const std::string huge[] = {
      replace(base, "m=64", "m=4294967295"), replace(base, "m=64", "m=" + std::to_string(kMaxMemoryKib + 1)),
      replace(base, "t=2", "t=4000000000"),  replace(base, "t=2", "t=" + std::to_string(kMaxTimeCost + 1)),
      replace(base, "p=1", "p=255"),         replace(base, "m=64", "m=99999999999"),  // beyond 32 bits
  };
  // The time limit is what shows that no hashing ran: m=4294967295 alone would ask for about 4 TiB
  // of memory. A steady clock keeps changes of the system time out of the measurement.
  auto start = std::chrono::steady_clock::now();
  for (const auto& s : huge) {
    auto r = verify_password("x", s);
    ASSERT_TRUE(r.ok()) << s << ": " << r.error();
    EXPECT_FALSE(*r) << s;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(AuthPassword, DamagedStringsAreFormatErrors) {
  std::string good = reference_hash(Argon2_id, ARGON2_VERSION_13, 2, 64, 1, "x");
  // The search starts at "p=1" so that it skips the separators before the parameters and finds the
  // one in front of the salt.
  std::string salt_and_hash = good.substr(good.find("$", good.find("p=1")));  // "$salt$hash"
  // Unlike the refused strings above, these must give an error, not false. For the wrong length,
  // the 43 characters of the hash plus "AA" make 45, which leaves one character over after groups
  // of four, too few bits for a byte.
  const std::string damaged[] = {
      "",
      "plain text password",
      good.substr(1),                             // no leading '$'
      good.substr(0, good.rfind('$')),            // no hash
      good + "$extra",                            // a field too many
      replace(good, "$v=19$", "$$"),              // an empty field
      replace(good, "$argon2id$", "$Argon2id$"),  // capitals in the identifier
      replace(good, "m=64", "m"),                 // a parameter without a value
      replace(good, "m=64,", "m=64,m=64,"),       // a parameter twice
      replace(good, "v=19", "v=x"),
      good.substr(0, good.size() - 1) + "*",  // a character outside Base64
      good.substr(0, good.size() - 1) + "=",  // padding
      good + "AA",                            // a Base64 length that cannot be
      "$argon2id$v=19$m=64,t=2,p=1" + std::string("$"),
      "$argon2id" + salt_and_hash.substr(0, salt_and_hash.rfind('$')),  // a salt alone
  };
  for (const auto& s : damaged) {
    auto r = verify_password("x", s);
    // The message reads the value only after ok(), since a failed result holds none.
    EXPECT_FALSE(r.ok()) << "'" << s << "' was read as " << (r.ok() && *r ? "a match" : "no match");
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty());
    }
  }
}

TEST(AuthPassword, Base64IsUnpaddedStandardAndCanonical) {
  // The bytes are chosen to reach the two symbols that differ between Base64 alphabets: 0xFB
  // begins with the bits 111110, which is 62 or "+", and with 0xFF next the following six bits are
  // 63 or "/".
  const std::uint8_t bytes[] = {0xFB, 0xFF, 0x00, 0x10};
  EXPECT_EQ(b64_encode(bytes, 1), "+w");
  EXPECT_EQ(b64_encode(bytes, 2), "+/8");
  EXPECT_EQ(b64_encode(bytes, 3), "+/8A");
  EXPECT_EQ(b64_encode(bytes, 4), "+/8AEA");
  EXPECT_EQ(*b64_decode("+/8AEA"), std::vector<std::uint8_t>(bytes, bytes + 4));
  EXPECT_FALSE(b64_decode("+/8AEB"));  // leftover bits set: another spelling of the same bytes
  // Five characters leave a single one after the first group: six bits, not enough for a byte.
  EXPECT_FALSE(b64_decode("+/8AE"));
  EXPECT_FALSE(b64_decode("-_8A"));  // the URL-safe alphabet is not PHC's
}

TEST(AuthPassword, TrimsUnicodeWhiteSpaceAndCountsCharacters) {
  // chars counts the characters of the trimmed text, not its bytes: the four Persian letters below
  // take eight bytes and count as 4.
  struct Case {
    std::string_view in;
    std::string_view trimmed;
    std::size_t chars;
  };
  const Case cases[] = {
      {"  admin\t\n", "admin", 5},
      {"\u00a0\u2003ali\u3000", "ali", 3},
      {"a b", "a b", 3},
      {"\u200cx", "\u200cx", 2},  // the zero-width non-joiner is no white space
      {"رضا", "رضا", 3},
      {" \xff ", "\xff", 1},  // a broken byte is kept
      {" \t ", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim(c.in), c.trimmed) << c.in;
    // The length is taken after trimming, so surrounding white space adds nothing to it. The stray
    // 0xff byte counts as one character.
    EXPECT_EQ(utf8_length(text::trim(c.in)), c.chars) << c.in;
  }
}

}  // namespace
}  // namespace orv::auth
