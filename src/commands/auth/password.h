#pragma once
// Passwords are stored only as Argon2 hashes in the PHC string form, and
// checked only through verify_password. Also the small text helpers that the
// account commands share (white-space trimming, character counts).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orv::auth {

// "$argon2id$v=19$m=19456,t=2,p=1$<salt>$<hash>" with a fresh 16-byte salt.
Result<std::string> hash_password(std::string_view password);

// True when the password matches, false when it does not or when the stored
// string names an algorithm, version or costs this program does not use; an
// error only when the text is no PHC string at all.
Result<bool> verify_password(std::string_view password, std::string_view stored);

// A hash of a random secret with the costs of new hashes: sign-in verifies an
// unknown name's password against it, so that the answer takes as long as for
// a known name. Made at its first use.
const std::string& dummy_password_hash();
// How many Argon2 verifications this process has run.
std::uint64_t argon2_verifications();

// The fields of a PHC string, as read; no meaning is checked here.
struct PhcString {
  std::string id;
  std::optional<std::uint32_t> version;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> hash;
};
Result<PhcString> parse_phc(std::string_view text);

// Unpadded standard Base64, as PHC strings write salts and hashes.
std::string b64_encode(const std::uint8_t* data, std::size_t n);
std::optional<std::vector<std::uint8_t>> b64_decode(std::string_view text);

// The costs a stored hash may ask for before it is refused as unusable, so a
// damaged or foreign file cannot make a sign-in exhaust memory or time.
inline constexpr std::uint32_t kMaxMemoryKib = 262144;  // 256 MiB
inline constexpr std::uint32_t kMaxTimeCost = 16;
inline constexpr std::uint32_t kMaxLanes = 16;

// The number of characters (code points) of a UTF-8 text.
std::size_t utf8_length(std::string_view text);

}  // namespace orv::auth
