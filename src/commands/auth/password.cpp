/*
 * Hashes passwords with Argon2 and checks them against stored PHC strings. hash_password draws a
 * salt, runs Argon2id and writes costs, salt and hash into one text. verify_password goes the
 * other way: parse_phc splits and decodes the text, the costs are checked against limits, and the
 * hash is computed again with the stored salt and compared. parse_phc judges only the form; what
 * the fields mean is left to verify_password. The state kept between calls is a counter of
 * verifications and a dummy hash made on first use.
 */
#include "commands/auth/password.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <atomic>
#include <charconv>
#include <stdexcept>

namespace orv::auth {

namespace {

// These costs apply to new hashes only. Each stored string carries its own, so changing them
// leaves old passwords valid, but they must stay within the kMax limits or verify_password would
// refuse the new hashes.
constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKib = 19456;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kMaxSaltBytes = 1024;
constexpr std::size_t kMaxHashBytes = 1024;

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for anything outside the alphabet, '=' included, so padded text is refused.
int b64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool is_id_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool is_value_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '+' ||
         c == '.' || c == '-';
}

std::optional<std::uint32_t> decimal_u32(std::string_view s) {
  // Ten digits are enough for 4294967295, and any ten-digit number fits the 64-bit value below, so
  // from_chars cannot overflow. 9999999999 is read and then refused by the range check.
  if (s.empty() || s.size() > 10) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

Error format_error(const std::string& why) { return err("stored password hash is not a PHC string: " + why); }

// Gives at least one piece, even for empty text, and keeps empty pieces: "a,,b" gives three. The
// pieces are views, so the text behind s must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    auto pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

}  // namespace

std::string b64_encode(const std::uint8_t* data, std::size_t n) {
  std::string out;
  // The exact unpadded length: 22 symbols for 16 bytes, 43 for 32.
  out.reserve((n * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  // One byte left over makes two symbols and two bytes make three; the unused low bits are zero,
  // as b64_decode requires.
  if (n - i == 1) {
    std::uint32_t v = data[i] << 16;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
  } else if (n - i == 2) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> b64_decode(std::string_view text) {
  // A single symbol beyond a group of four holds six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = b64_value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // "QQ" brings 12 bits: the upper eight give the byte 65 and four zero bits remain. "QR" gives
    // the same byte but leaves a 1 behind, so it is refused at the end.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // Only one spelling of each byte string is accepted: leftover bits are zero.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

Result<PhcString> parse_phc(std::string_view text) {
  if (text.empty()) return format_error("empty");
  if (text.front() != '$') return format_error("does not begin with '$'");
  // Dropping the first '$' makes fields[0] the algorithm. A string from hash_password gives five
  // fields: algorithm, version, parameters, salt and hash.
  auto fields = split(text.substr(1), '$');
  for (auto f : fields)
    if (f.empty()) return format_error("empty field");
  PhcString out;
  std::string_view id = fields[0];
  if (id.size() > 32) return format_error("algorithm identifier too long");
  for (char c : id)
    if (!is_id_char(c)) return format_error("invalid character in algorithm identifier");
  out.id = std::string(id);

  std::size_t i = 1;
  if (i < fields.size() && fields[i].substr(0, 2) == "v=") {
    auto v = decimal_u32(fields[i].substr(2));
    if (!v) return format_error("invalid version");
    out.version = *v;
    ++i;
  }
  // Version and parameters are both optional. With two fields left, an '=' in the first marks it
  // as parameters, so the hash is what is missing; unpadded Base64 has no '='.
  std::size_t rest = fields.size() - i;
  std::string_view params, salt, hash;
  if (rest == 3) {
    params = fields[i];
    salt = fields[i + 1];
    hash = fields[i + 2];
  } else if (rest == 2 && fields[i].find('=') == std::string_view::npos) {
    salt = fields[i];
    hash = fields[i + 1];
  } else if (rest < 3) {
    return format_error("missing salt or hash");
  } else {
    return format_error("too many fields");
  }

  if (!params.empty()) {
    for (auto pair : split(params, ',')) {
      auto eq = pair.find('=');
      // Refuses "m", "=5" and "m=" alike: both a name and a value are needed.
      if (eq == std::string_view::npos || eq == 0 || eq + 1 == pair.size()) return format_error("malformed parameter");
      auto name = pair.substr(0, eq);
      auto value = pair.substr(eq + 1);
      if (name.size() > 32 || value.size() > 64) return format_error("parameter too long");
      for (char c : name)
        if (!is_id_char(c)) return format_error("invalid character in parameter name");
      for (char c : value)
        if (!is_value_char(c)) return format_error("invalid character in parameter value");
      // verify_password would let the last of two equal names win, so repeats are stopped here.
      for (const auto& [n, v] : out.params)
        if (n == name) return format_error("duplicate parameter");
      out.params.emplace_back(std::string(name), std::string(value));
    }
  }
  auto s = b64_decode(salt);
  if (!s) return format_error("salt is not Base64");
  auto h = b64_decode(hash);
  if (!h) return format_error("hash is not Base64");
  out.salt = std::move(*s);
  out.hash = std::move(*h);
  return out;
}

Result<std::string> hash_password(std::string_view password) {
  std::uint8_t salt[kSaltBytes];
  if (RAND_bytes(salt, sizeof salt) != 1) return err("no random bytes available for a password salt");
  std::uint8_t out[kHashBytes];
  // The null pointer and 0 ask the library for the raw hash alone; the text form is built below.
  int rc = argon2_hash(kTimeCost, kMemoryKib, kLanes, password.data(), password.size(), salt, sizeof salt, out,
                       sizeof out, nullptr, 0, Argon2_id, ARGON2_VERSION_13);
  if (rc != ARGON2_OK) return err(argon2_error_message(rc));
  // The 19 is ARGON2_VERSION_13, which is 0x13, so it must change together with the version passed
  // above.
  std::string phc = "$argon2id$v=19$m=" + std::to_string(kMemoryKib) + ",t=" + std::to_string(kTimeCost) +
                    ",p=" + std::to_string(kLanes) + "$";
  phc += b64_encode(salt, sizeof salt);
  phc += '$';
  phc += b64_encode(out, sizeof out);
  OPENSSL_cleanse(out, sizeof out);
  return phc;
}

namespace {
std::atomic<std::uint64_t> verifications{0};
}  // namespace

// Relaxed order is enough because the counter guards no other data.
std::uint64_t argon2_verifications() { return verifications.load(std::memory_order_relaxed); }

const std::string& dummy_password_hash() {
  // A function-local static is built once even when several threads arrive together. If the lambda
  // throws, the next call tries again.
  static const std::string hash = [] {
    unsigned char secret[16];
    if (RAND_bytes(secret, sizeof secret) != 1) throw std::runtime_error("the system's random source is not available");
    auto h = hash_password(b64_encode(secret, sizeof secret));
    if (!h) throw std::runtime_error(h.error());
    return std::move(h).value();
  }();
  return hash;
}

Result<bool> verify_password(std::string_view password, std::string_view stored) {
  auto parsed = parse_phc(stored);
  if (!parsed) return err(parsed.error());
  const PhcString& p = *parsed;

  argon2_type type;
  if (p.id == "argon2id")
    type = Argon2_id;
  else if (p.id == "argon2i")
    type = Argon2_i;
  else if (p.id == "argon2d")
    type = Argon2_d;
  else
    return false;

  // A string without a version is read as 19. The other accepted number, 16, is 0x10, the older
  // Argon2 version.
  std::uint32_t version = p.version.value_or(19);
  if (version != 19 && version != 16) return false;

  std::optional<std::uint32_t> m, t, lanes;
  for (const auto& [name, value] : p.params) {
    auto v = decimal_u32(value);
    if (!v) return false;
    if (name == "m")
      m = v;
    else if (name == "t")
      t = v;
    else if (name == "p")
      lanes = v;
    else
      return false;  // a secret key id or associated data: not used by this program
  }
  if (!m || !t || !lanes) return false;
  // Lanes are limited before memory is tested, so 8 * lanes is at most 128 and cannot overflow.
  // Argon2 needs at least 8 KiB for each lane.
  if (*t < 1 || *t > kMaxTimeCost || *lanes < 1 || *lanes > kMaxLanes) return false;
  if (*m < 8 * *lanes || *m > kMaxMemoryKib) return false;
  if (p.salt.size() < ARGON2_MIN_SALT_LENGTH || p.salt.size() > kMaxSaltBytes) return false;
  if (p.hash.size() < ARGON2_MIN_OUTLEN || p.hash.size() > kMaxHashBytes) return false;

  // As many bytes are computed as the stored hash has, because Argon2's result depends on the
  // requested length.
  std::vector<std::uint8_t> out(p.hash.size());
  // Counted only after all the checks, so a string refused for its costs does not add to the
  // number.
  verifications.fetch_add(1, std::memory_order_relaxed);
  int rc = argon2_hash(*t, *m, *lanes, password.data(), password.size(), p.salt.data(), p.salt.size(), out.data(),
                       out.size(), nullptr, 0, type, version == 19 ? ARGON2_VERSION_13 : ARGON2_VERSION_10);
  if (rc != ARGON2_OK) return false;
  bool equal = CRYPTO_memcmp(out.data(), p.hash.data(), out.size()) == 0;
  OPENSSL_cleanse(out.data(), out.size());
  return equal;
}

// A Persian letter of two bytes counts as one. The text is not validated: stray continuation bytes
// add nothing.
std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // count every byte that starts a character
  return n;
}

}  // namespace orv::auth
