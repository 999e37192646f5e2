#pragma once
// Answering the web view's requests for the page's own origin from the
// embedded table: the single-page fallback, content types and the policy
// header every page response carries.
#include <string>
#include <string_view>

#include "config/embedded.h"
#include "core/result.h"

namespace orv::host {

// Scripts only from the own origin; inline styles for the UI kit's generated
// styles; images and fonts also from data: and blob: (barcodes, canvases,
// embedded fonts of printed output); connections to the own origin and, for
// client mode, to a server installation over http or https.
// A terminated string: libsoup takes the header as one.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data: blob:; connect-src 'self' http: https:; "
    "frame-src 'self' blob: data:; worker-src 'self' blob:; object-src 'none'; base-uri 'self'; "
    "form-action 'self'";

struct Served {
  std::string key;           // the table entry that answered
  std::string content_type;  // by the key's extension
  std::string body;          // the file's plain bytes
};

// Answers a request path (a query or fragment is ignored). Fails only when
// not even "/index.html" is in the table, or a stored file does not decompress.
Result<Served> serve_path(const EmbeddedTable& table, std::string_view url_path);

// The key that a request path is answered from, or none (no "/index.html").
const EmbeddedFile* resolve_path(const EmbeddedTable& table, std::string_view url_path);

std::string content_type_for(std::string_view key);

// Whether an Accept-Encoding header lets a stored file go out as it is kept,
// brotli-compressed: "br" (or "*") listed without a zero weight.
bool accepts_brotli(std::string_view accept_encoding);
std::string percent_decode(std::string_view s);
Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size);

}  // namespace orv::host
