/*
 * Answers a request for the page out of the embedded table. serve_path has resolve_path turn the
 * request path into a table entry, unpacks that entry's brotli bytes and names the content type by
 * the key that answered, not by the path that was asked for. accepts_brotli stands apart: it reads
 * a request header and tells whether the packed bytes could go out as they are. Names are looked
 * up in the table alone, so no path reaches the file system.
 */
#include "host/serve.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace orv::host {

std::string percent_decode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Needs two characters behind the '%': "%41" gives 'A', while "%4" and "%zz" stay as written.
    // The result is not decoded again, so "%2541" gives "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hex(s[i + 1]), l = hex(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out += static_cast<char>(h * 16 + l);
        i += 2;
        continue;
      }
    }
    out += s[i];  // a stray '%' stays as it is
  }
  return out;
}

std::string content_type_for(std::string_view key) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"},    {".js", "text/javascript"},    {".mjs", "text/javascript"},  {".css", "text/css"},
      {".png", "image/png"},     {".ttf", "font/ttf"},          {".woff2", "font/woff2"},     {".woff", "font/woff"},
      {".svg", "image/svg+xml"}, {".json", "application/json"}, {".map", "application/json"}, {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},    {".jpeg", "image/jpeg"},       {".webp", "image/webp"},      {".gif", "image/gif"},
      {".txt", "text/plain"},    {".wasm", "application/wasm"},
  };
  auto slash = key.rfind('/');
  std::string_view base = slash == std::string_view::npos ? key : key.substr(slash + 1);
  // The name must be longer than the extension, so "/.html" falls through to the default. Case
  // counts: "/a.PNG" goes out as application/octet-stream.
  for (auto& [ext, type] : types)
    if (base.size() > ext.size() && base.substr(base.size() - ext.size()) == ext) return std::string(type);
  return "application/octet-stream";
}

bool accepts_brotli(std::string_view accept_encoding) {
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  auto lower = [](std::string_view v) {
    std::string out(v);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // A weight of zero refuses the coding ("q=0", "q=0.0", up to three decimals).
  auto refused = [&](std::string_view params) {
    for (std::size_t at = 0; at <= params.size();) {
      std::size_t end = std::min(params.find(';', at), params.size());
      std::string p = lower(trim(params.substr(at, end - at)));
      // Zeros and points alone behind "q=" refuse: "q=0.000" does, "q=0.001" and an empty "q=" do
      // not. The first q parameter decides.
      if (p.rfind("q=", 0) == 0) return p.find_first_not_of("0.", 2) == std::string::npos && p.size() > 2;
      at = end + 1;
    }
    return false;
  };
  std::optional<bool> br, any;
  for (std::size_t at = 0; at <= accept_encoding.size();) {
    std::size_t end = std::min(accept_encoding.find(',', at), accept_encoding.size());
    std::string_view item = trim(accept_encoding.substr(at, end - at));
    std::size_t semi = std::min(item.find(';'), item.size());
    std::string name = lower(trim(item.substr(0, semi)));
    bool ok = !refused(semi < item.size() ? item.substr(semi + 1) : std::string_view{});
    if (name == "br") br = ok;
    if (name == "*") any = ok;
    at = end + 1;
  }
  // A "br" entry outranks "*" wherever it stands: "*, br;q=0" is false, "gzip, *;q=0.5" is true,
  // and an empty header is false.
  return br.value_or(any.value_or(false));
}

const EmbeddedFile* resolve_path(const EmbeddedTable& table, std::string_view url_path) {
  // Cut before decoding, so that an encoded "%3F" stays part of the name instead of starting a
  // query.
  std::string_view path = url_path.substr(0, url_path.find_first_of("?#"));
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  std::string name = decoded.empty() ? "index.html" : (decoded[0] == '/' ? decoded.substr(1) : decoded);
  // For "/reports/" the tries are "/reports", "/reports.html" and "/reports/index.html", and the
  // first hit wins. A path that matches none gets the entry page below.
  for (const std::string& key : {"/" + name, "/" + name + ".html", "/" + name + "/index.html"})
    if (const EmbeddedFile* f = table.find(key)) return f;
  return table.find("/index.html");
}

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!st) return err("brotli: out of memory");
  std::string out;
  std::size_t avail_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult r;
  // Each round yields at most 64 KiB. The decoder moves next_in and avail_in on by itself, so only
  // the output side is set anew. Input that ends too early comes back as needing more input, which
  // ends the loop and counts as damage below, as do bytes left over behind the stream.
  do {
    uint8_t buf[65536];
    std::size_t avail_out = sizeof buf;
    uint8_t* next_out = buf;
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  bool trailing = avail_in != 0;
  BrotliDecoderDestroyInstance(st);
  if (r != BROTLI_DECODER_RESULT_SUCCESS || trailing) return err("brotli: the stored file is damaged");
  return out;
}

Result<Served> serve_path(const EmbeddedTable& table, std::string_view url_path) {
  const EmbeddedFile* f = resolve_path(table, url_path);
  if (!f) return err("the page's entry file is missing from this build");
  auto body = brotli_decompress(f->data, f->size);
  if (!body.ok()) return err(std::string(f->key) + ": " + body.error());
  return Served{f->key, content_type_for(f->key), std::move(body).value()};
}

}  // namespace orv::host
