// One-time recovery codes for the administrator account. Codes are shown once;
// only their SHA-256 hashes are stored, and each opens the account once.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "access_control/access.h"
#include "commands/auth/auth.h"
#include "commands/auth/auth_internal.h"
#include "commands/auth/password.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::auth {

using namespace detail;

namespace {

// The length matters as much as the letters: generate_recovery_code indexes this table with five
// bits, 0 to 31, so a shorter table would be read past its symbols and the tail of a longer one
// would not be used.
constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32 symbols: no I, no O, no 0 or 1
// Twelve symbols of five bits give 60 random bits. The 4-4-4 grouping in regenerate_recovery_codes
// and the length check in the reset both depend on this number.
constexpr std::size_t kCodeSymbols = 12;
constexpr int kCodesPerSet = 10;

// The new set replaces every earlier code of the account, used or not.
Result<std::vector<std::string>> regenerate_recovery_codes(db::Connection& db, std::int64_t admin_id) {
  std::vector<std::string> shown;
  std::vector<std::string> hashes;
  for (int i = 0; i < kCodesPerSet; ++i) {
    std::uint8_t bytes[kCodeSymbols];
    // A failure here returns before the transaction starts, so the earlier set of codes stays
    // usable.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return err("no random bytes available for recovery codes");
    std::string code = generate_recovery_code(bytes, sizeof bytes);
    // The codes can be worked out from these bytes, so they are wiped from the stack on each
    // round.
    OPENSSL_cleanse(bytes, sizeof bytes);
    std::string display = code.substr(0, 4) + "-" + code.substr(4, 4) + "-" + code.substr(8, 4);
    // The hash is taken through the same normalization that a typed code later passes, so the
    // dashes added for display do not affect the match.
    hashes.push_back(recovery_code_hash(normalize_recovery_code(display)));
    shown.push_back(std::move(display));
  }
  // The delete and the inserts share one transaction, so the old set goes only when the new one is
  // complete.
  db::Tx tx(db);
  db.run("DELETE FROM admin_recovery_codes WHERE user_id = ?1", admin_id);
  for (const auto& h : hashes)
    db.run("INSERT INTO admin_recovery_codes (user_id, code_hash) VALUES (?1, ?2)", admin_id, h);
  tx.commit();
  return shown;
}

}  // namespace

// Reduces what was typed to upper-case ASCII letters and digits: "abcd-ef23 gh45" becomes
// "ABCDEF23GH45". Symbols that codes do not use, such as 0 or I, are kept, so a mistyped code
// keeps its length and fails at the comparison instead.
std::string normalize_recovery_code(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z')
      out += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

// Gives 64 lower-case hex digits. No salt is mixed in, so equal codes give equal hashes and a
// typed code can be matched against the stored ones.
std::string recovery_code_hash(std::string_view normal_form) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(normal_form.data(), normal_form.size(), digest, &len, EVP_sha256(), nullptr) != 1)
    fail("SHA-256 is not available");
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    // High half first: the byte 0xA3 is written as "a3".
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Turns each byte into one symbol. The byte 200 has the low five bits 8, which picks 'J', because
// the table skips I.
std::string generate_recovery_code(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  out.reserve(n);
  // 256 is a multiple of 32, so the low five bits give every symbol alike.
  for (std::size_t i = 0; i < n; ++i) out += kAlphabet[bytes[i] & 31];
  return out;
}

Result<std::vector<std::string>> generate_admin_recovery_codes(db::Connection& db) {
  std::move(access::require_users_manage(db)).take();
  std::move(ensure_admin_grants(db)).take();
  auto current = session::current_session_user();
  // The right to manage users is not enough here: the signed-in account must itself be an
  // administrator.
  if (!current || !std::move(access::is_admin_user(db, *current)).take()) return err(texts::only_admin_issues_codes);
  auto admin_id = std::move(find_admin_user_id(db)).take();
  return regenerate_recovery_codes(db, admin_id);
}

Result<RecoveryCodesInfo> get_admin_recovery_codes_info(db::Connection& db) {
  std::move(access::require_users_manage(db)).take();
  std::move(ensure_admin_grants(db)).take();
  auto admin_id = std::move(find_admin_user_id(db)).take();
  RecoveryCodesInfo info;
  info.unused_count =
      db.one_i64("SELECT COUNT(*) FROM admin_recovery_codes WHERE user_id = ?1 AND used_at IS NULL", admin_id)
          .value_or(0);
  // An account whose codes are all used reports the same as one that was never given any.
  info.has_codes = info.unused_count > 0;
  return info;
}

Result<void> reset_admin_password_with_recovery_code(App& app, const ResetAdminWithRecoveryCodeInput& input) {
  // The trimmed text is both measured and hashed, so spaces at the ends never become part of the
  // new password.
  std::string new_password(text::trim(input.new_password));
  // Characters, not bytes: two Persian letters are two characters.
  if (utf8_length(new_password) < 4) return err(texts::password_too_short);

  return catch_text([&]() -> Result<void> {
    // The guard lives until the lambda returns, so finding the code and marking it used happen
    // under one hold of the lock.
    auto g = app.db->lock();
    db::Connection& db = g.conn();
    std::move(ensure_admin_grants(db)).take();
    auto admin_id = std::move(find_admin_user_id(db)).take();

    std::string normal = normalize_recovery_code(input.recovery_code);
    if (normal.size() != kCodeSymbols) return err(texts::malformed_code);
    std::string wanted = recovery_code_hash(normal);
    std::optional<std::int64_t> code_id;
    {
      auto st = db.prepare("SELECT id, code_hash FROM admin_recovery_codes WHERE user_id = ?1 AND used_at IS NULL");
      st.bind(1, admin_id);
      while (st.step()) {
        if (!is_integer(st, 0)) return err(column_error(st, 0));
        if (!is_text(st, 1)) return err(column_error(st, 1));
        std::string stored = st.text(1);
        // The sizes are compared first because CRYPTO_memcmp reads wanted.size() bytes from both
        // sides. Its running time does not depend on where they differ.
        if (stored.size() == wanted.size() && CRYPTO_memcmp(stored.data(), wanted.data(), wanted.size()) == 0) {
          code_id = st.i64(0);
          break;
        }
      }
    }
    if (!code_id) return err(texts::wrong_or_used_code);

    // Hash first, so that a failure leaves the code unused and the password as it was.
    auto hash = hash_password(new_password);
    if (!hash) return err(hash.error());
    db::Tx tx(db);
    db.run("UPDATE admin_recovery_codes SET used_at = datetime('now') WHERE id = ?1", *code_id);
    // The account is switched on as well, so a deactivated administrator can sign in again after
    // the reset.
    db.run("UPDATE users SET password_hash = ?1, is_active = 1 WHERE id = ?2", *hash, admin_id);
    tx.commit();
    // Runs after the commit, so sign-ins are ended only once the new password is stored.
    session::access_ended(admin_id);
    return ok();
  });
}

namespace {
// The reset takes the App and locks the database itself, while the other two are handed a
// connection.
const Registration auth_recovery_commands{
    command("generate_admin_recovery_codes", Runs::task, generate_admin_recovery_codes),
    command("get_admin_recovery_codes_info", Runs::task, get_admin_recovery_codes_info),
    command("reset_admin_password_with_recovery_code", Runs::task, reset_admin_password_with_recovery_code,
            arg<ResetAdminWithRecoveryCodeInput>("payload"))
        // The server has its own recovery route; in client mode the page uses that one.
        .local_only()
        .page_asks_host_in_client_mode(false),
};
}  // namespace

}  // namespace orv::auth
