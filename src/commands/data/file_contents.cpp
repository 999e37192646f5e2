#include "commands/data/file_contents.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "table/command.h"

namespace orv::file_contents {
namespace {

constexpr std::string_view kBase64Prefix = "Base64 decode error: ";

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

int symbol_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string invalid_symbol(unsigned char c, std::size_t offset) {
  return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift : {18, 12, 6, 0}) out += kSymbols[(v >> shift) & 0x3F];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    out += kSymbols[(v >> 18) & 0x3F];
    out += kSymbols[(v >> 12) & 0x3F];
    out += two ? kSymbols[(v >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

Result<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text) {
  const std::size_t n = text.size();
  // Everything before the first "=" must be a symbol; everything from it on
  // must be padding that completes the last group of four.
  std::size_t pad_at = n;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      pad_at = i;
      break;
    }
    if (symbol_value(c) < 0) return err(std::string(kBase64Prefix) + invalid_symbol(c, i));
  }
  if (pad_at < n) {
    for (std::size_t i = pad_at + 1; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '=') continue;
      if (symbol_value(c) < 0) return err(std::string(kBase64Prefix) + invalid_symbol(c, i));
      return err(std::string(kBase64Prefix) + invalid_symbol('=', pad_at));  // "=" before more data
    }
    const std::size_t place = pad_at % 4;  // where the padding starts in its group
    if (place < 2) return err(std::string(kBase64Prefix) + invalid_symbol('=', pad_at));
    const std::size_t pads = n - pad_at;
    if (place + pads > 4) return err(std::string(kBase64Prefix) + invalid_symbol('=', pad_at + (4 - place)));
    if (place + pads < 4) return err(std::string(kBase64Prefix) + "Invalid padding");
  } else if (n % 4 == 1) {
    return err(std::string(kBase64Prefix) + "Invalid input length: " + std::to_string(n));
  } else if (n % 4 != 0) {
    return err(std::string(kBase64Prefix) + "Invalid padding");
  }
  const std::size_t symbols = pad_at;
  if (symbols % 4 == 1) return err(std::string(kBase64Prefix) + "Invalid input length: " + std::to_string(n));

  // The last symbol of a short group carries bits that must be zero.
  if (symbols % 4 != 0) {
    const std::size_t last = symbols - 1;
    int v = symbol_value(static_cast<unsigned char>(text[last]));
    int unused_mask = symbols % 4 == 2 ? 0x0F : 0x03;
    if (v & unused_mask)
      return err(std::string(kBase64Prefix) + "Invalid last symbol " +
                 std::to_string(static_cast<unsigned char>(text[last])) + ", offset " + std::to_string(last) + ".");
  }

  std::vector<std::uint8_t> out;
  out.reserve(symbols / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < symbols; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(symbol_value(static_cast<unsigned char>(text[i])));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

Result<std::vector<std::uint8_t>> read_file_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return err(os_error_text(errno));
  std::vector<std::uint8_t> out;
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return err(os_error_text(code));
    }
    if (got == 0) break;
    out.insert(out.end(), buf, buf + got);
  }
  ::close(fd);
  return out;
}

Result<void> write_file_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return err(os_error_text(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      ::close(fd);
      return err(os_error_text(code));
    }
    done += static_cast<std::size_t>(put);
  }
  // A full disk may only show when the data reaches it.
  if (::close(fd) != 0) return err(os_error_text(errno));
  return ok();
}

namespace {

Result<std::vector<std::uint8_t>> read_file_bytes_cmd(App&, const std::string& path) { return read_file_bytes(path); }

Result<void> write_file_bytes_cmd(App&, const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return write_file_bytes(path, bytes);
}

// Decoded first, so a bad text leaves the target file untouched.
Result<void> write_file_base64(App&, const std::string& path, const std::string& base64_data) {
  auto bytes = decode_base64_strict(base64_data);
  if (!bytes.ok()) return err(bytes.error());
  return write_file_bytes(path, *bytes);
}

const Registration file_contents_commands{
    command("read_file_bytes", Runs::task, read_file_bytes_cmd, arg<std::string>("path")).local_only(),
    command("write_file_bytes", Runs::task, write_file_bytes_cmd, arg<std::string>("path"),
            arg<std::vector<std::uint8_t>>("bytes"))
        .local_only(),
    command("write_file_base64", Runs::task, write_file_base64, arg<std::string>("path"),
            arg<std::string>("base64Data"))
        .local_only(),
};

}  // namespace
}  // namespace orv::file_contents
