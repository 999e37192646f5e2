// Recovery codes for the administrator account: made, counted, used once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "access/users_fixture.h"
#include "access_control/access.h"
#include "commands/auth/auth.h"

namespace orv::test {
namespace {

namespace tx = auth::texts;

// Builds the arguments in the desktop form, with the record under "payload".
json reset(const std::string& code, const std::string& password) {
  return {{"payload", {{"recovery_code", code}, {"new_password", password}}}};
}

// Each test starts with the administrator account present and signed in, because generating codes
// and reading their count both check the caller. Tests that sign out must sign in again before
// using generate() or unused().
class AuthRecovery : public UsersTest {
 protected:
  void SetUp() override {
    admin = add_admin();
    sign_in(admin);
  }
  // Returns the codes in clear text as the command replies with them. This reply is the tests'
  // only source of them, since the table holds hashes.
  std::vector<std::string> generate() {
    std::vector<std::string> codes;
    for (auto& c : t.ok("generate_admin_recovery_codes")) codes.push_back(c.get<std::string>());
    return codes;
  }
  // Asks through the command, not the table, so the signed-in user needs the right to read the
  // information.
  std::int64_t unused() { return t.ok("get_admin_recovery_codes_info")["unused_count"].get<std::int64_t>(); }
  std::int64_t admin = 0;
};

TEST_F(AuthRecovery, CodesAreShownOnceAndStoredOnlyAsHashes) {
  EXPECT_EQ(t.ok("get_admin_recovery_codes_info"), json::parse(R"({"has_codes":false,"unused_count":0})"));
  auto codes = generate();
  ASSERT_EQ(codes.size(), 10u);
  // The alphabet leaves out I, O, 0 and 1, which are easily confused in print. That leaves 24
  // letters and 8 digits, 32 symbols.
  std::regex shape("[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}");
  for (const auto& c : codes) {
    EXPECT_TRUE(std::regex_match(c, shape)) << c;
    auto g = t.db();
    // The hash is made from the normal form without hyphens. Hashing the code as shown would not
    // find the row.
    auto normal = auth::normalize_recovery_code(c);
    EXPECT_TRUE(g->exists("SELECT 1 FROM admin_recovery_codes WHERE code_hash = ?1", auth::recovery_code_hash(normal)));
    // Searches for the code anywhere inside the stored values, so a clear-text code with something
    // added around it would be found too.
    EXPECT_FALSE(g->exists("SELECT 1 FROM admin_recovery_codes WHERE code_hash LIKE ?1", "%" + normal + "%"));
  }
  auto reply = t.call("get_admin_recovery_codes_info");
  // Compares the raw text because the order of the keys matters here. The parsed comparison at the
  // top of the test ignores it.
  EXPECT_EQ(reply.text, R"({"unused_count":10,"has_codes":true})");
}

TEST_F(AuthRecovery, ACodeOpensTheAccountOnceInAnySpelling) {
  auto codes = generate();
  {
    auto g = t.db();
    // The account is switched off first to show that a reset also makes it active again.
    g->run("UPDATE users SET is_active = 0 WHERE id = ?1", admin);
  }
  sign_in(std::nullopt);  // nobody needs to be signed in

  // Lower case, spaces instead of hyphens, a trimmed password.
  std::string typed = codes[0];
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (auto& ch : typed) ch = ch == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(t.ok("reset_admin_password_with_recovery_code", reset(typed, "  تازه۱۲  ")).is_null());
  EXPECT_TRUE(password_is(admin, "تازه۱۲"));
  EXPECT_EQ(count("SELECT is_active FROM users WHERE id = 1"), 1);
  // A reset changes the password but signs nobody in.
  EXPECT_EQ(session::desktop_user(), std::nullopt);
  // The code was spent in its lower-case spelling, and its original spelling is refused as well:
  // both have the same normal form, hence the same hash.
  EXPECT_EQ(t.fails("reset_admin_password_with_recovery_code", reset(codes[0], "another")), tx::wrong_or_used_code);
  EXPECT_TRUE(password_is(admin, "تازه۱۲"));

  std::string bare = codes[1];
  bare.erase(std::remove(bare.begin(), bare.end(), '-'), bare.end());
  EXPECT_TRUE(t.ok("reset_admin_password_with_recovery_code", reset(bare, "second")).is_null());
  // unused() needs a signed-in user, and the test signed out above.
  sign_in(admin);
  // Two of the ten codes were spent. The refused second use of the first one took nothing further.
  EXPECT_EQ(unused(), 8);
  EXPECT_EQ(t.ok("login", {{"payload", {{"username", "admin"}, {"password", "second"}}}})["user"]["id"], admin);
}

TEST_F(AuthRecovery, MalformedCodesAndShortPasswordsChangeNothing) {
  auto codes = generate();
  // The last symbol is replaced by a Persian digit. Normalizing drops it, which leaves 11 symbols
  // instead of 12.
  const std::string persian_digit = codes[2].substr(0, codes[2].size() - 1) + "۵";  // the digit is dropped
  struct Case {
    std::string code;
    std::string password;
    std::string_view expected;
  };
  // A code with 11 or 13 symbols is malformed, while one of the right form that was never issued
  // is wrong or used. Password length is counted in characters after trimming: three are too few,
  // and the four letters used at the end are enough.
  const Case cases[] = {
      {codes[2].substr(1), "good pass", tx::malformed_code},
      {persian_digit, "good pass", tx::malformed_code},
      {codes[2] + "A", "good pass", tx::malformed_code},
      {"", "good pass", tx::malformed_code},
      {"ABCD-EFGH-JKLM", "good pass", tx::wrong_or_used_code},
      {codes[2], "abc", tx::password_too_short},
      {codes[2], "  ab  ", tx::password_too_short},
      {codes[2], "رض", tx::password_too_short},  // two letters, four bytes
      {codes[2], " \u3000 ", tx::password_too_short},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.fails("reset_admin_password_with_recovery_code", reset(c.code, c.password)), c.expected)
        << c.code << " / " << c.password;
  // No refusal may spend a code, not even the short passwords sent with a valid one.
  EXPECT_EQ(unused(), 10);
  EXPECT_TRUE(password_is(admin, "586"));
  // The code refused with a short password still works.
  EXPECT_TRUE(t.ok("reset_admin_password_with_recovery_code", reset(codes[2], "رضای")).is_null());
}

TEST_F(AuthRecovery, ANewSetVoidsTheEarlierOne) {
  auto first = generate();
  t.ok("reset_admin_password_with_recovery_code", reset(first[0], "one1"));
  EXPECT_EQ(unused(), 9);
  auto second = generate();
  EXPECT_EQ(unused(), 10);
  // The table holds just the new ten, so the earlier rows are gone, whether spent or not.
  EXPECT_EQ(count("SELECT COUNT(*) FROM admin_recovery_codes"), 10);
  // This code was never used. It fails only because its set was replaced.
  EXPECT_EQ(t.fails("reset_admin_password_with_recovery_code", reset(first[1], "two2")), tx::wrong_or_used_code);
  EXPECT_TRUE(t.ok("reset_admin_password_with_recovery_code", reset(second[1], "two2")).is_null());
}

TEST_F(AuthRecovery, WhoMayGenerateAndRead) {
  auto manager = add_user("manager", {kSalesOperator});
  {
    auto g = t.db();
    // Role 2 is the manager's role. With this grant the manager may read the count, but generating
    // still takes an administrator, as the next two checks show.
    g->run(
        "INSERT INTO role_permissions (role_id, permission_id) "
        "SELECT 2, id FROM permissions WHERE key = 'users.manage'");
  }
  sign_in(manager);
  EXPECT_EQ(unused(), 0);
  EXPECT_EQ(t.fails("generate_admin_recovery_codes"), tx::only_admin_issues_codes);

  sign_in(std::nullopt);
  EXPECT_EQ(t.fails("get_admin_recovery_codes_info"), access::texts::sign_in_first);
  sign_in(add_user("viewer", {kViewer}));
  EXPECT_EQ(t.fails("get_admin_recovery_codes_info"), access::texts::no_users_manage);

  // Another administrator may generate, but the codes open the "admin" account.
  auto second_admin = add_user("boss", {kAdmin});
  sign_in(second_admin);
  auto codes = generate();
  // The codes are stored for user 1 although another administrator asked for them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM admin_recovery_codes WHERE user_id = 1"), 10);
  EXPECT_TRUE(t.ok("reset_admin_password_with_recovery_code", reset(codes[0], "fresh")).is_null());
  EXPECT_TRUE(password_is(admin, "fresh"));

  // Without the administrator account the commands say so.
  {
    auto g = t.db();
    // The account is found by its user name, so renaming it is enough to make it missing, even
    // though its row and its unused codes remain.
    g->run("UPDATE users SET username = 'root' WHERE id = 1");
  }
  EXPECT_EQ(t.fails("generate_admin_recovery_codes"), tx::no_admin_account);
  EXPECT_EQ(t.fails("reset_admin_password_with_recovery_code", reset(codes[1], "fresh")), tx::no_admin_account);
}

TEST_F(AuthRecovery, TheResetIsLocalOnlyForTheDispatcher) {
  auto codes = generate();
  // Even the administrator gets the answer for a command that does not exist. The code is not
  // spent, so the direct call below can use it.
  EXPECT_EQ(remote(admin, "reset_admin_password_with_recovery_code", reset(codes[0], "abcd")).error(),
            "Unknown command: reset_admin_password_with_recovery_code");
  // The server's reset route calls the body itself.
  auto r = auth::reset_admin_password_with_recovery_code(t.app, {codes[0], "abcd"});
  EXPECT_TRUE(r.ok()) << r.error();
  auto remote_info = remote(admin, "get_admin_recovery_codes_info");
  ASSERT_TRUE(remote_info.ok()) << remote_info.error();
  EXPECT_EQ((*remote_info)["unused_count"], 9);
}

TEST(AuthRecoveryCode, NormalFormAndAlphabet) {
  // Letters become upper case, and spaces, hyphens, underscores and non-ASCII digits are dropped.
  // The 1 stays although no generated code contains it: normalizing does not check the alphabet.
  EXPECT_EQ(auth::normalize_recovery_code(" ab-c1 ۲z_9 "), "ABC1Z9");
  std::vector<std::uint8_t> bytes(256);
  // Feeds each byte value once. 256 is 8 times 32, so the alphabet repeats exactly and no symbol
  // is favoured: byte 224 is 7 times 32 and gives "A" again, as byte 0 does.
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  auto all = auth::generate_recovery_code(bytes.data(), bytes.size());
  EXPECT_EQ(all.substr(0, 32), "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  EXPECT_EQ(all.substr(224, 32), "ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
  // Pins the stored form of a known code. If the hash changed, codes already issued would no
  // longer be found.
  EXPECT_EQ(auth::recovery_code_hash("ABCDEFGHJKLM"),
            "3f63d25fcb898ecfd6c2e2322bfdb11f44fe17dd0dc359e70b7246224bb223e9");
}

}  // namespace
}  // namespace orv::test
