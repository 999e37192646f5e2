/*
 * Turns the program's fixed identity into one AppContext. build_app_context fills in the texts and
 * window sizes, has parse_semver split the version text into numbers, and attaches an icon
 * computed pixel by pixel. A malformed version text throws, so no context is returned.
 */
#include "config/app_config.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/paths.h"

namespace orv::config {

SemVer parse_semver(std::string_view text) {
  SemVer v;
  unsigned* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    // Only the second and third parts need a dot before them, so "3.8" fails here at i = 2.
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') throw std::invalid_argument("bad version: " + std::string(text));
      ++pos;
    }
    std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    // No leading zeros except "0" itself.
    if (pos == start || (pos - start > 1 && text[start] == '0'))
      throw std::invalid_argument("bad version: " + std::string(text));
    // The scan above leaves only digits, so the remaining failure is a number too large for
    // unsigned.
    auto r = std::from_chars(text.data() + start, text.data() + pos, *parts[i]);
    if (r.ec != std::errc()) throw std::invalid_argument("bad version: " + std::string(text));
  }
  if (pos != text.size()) throw std::invalid_argument("bad version: " + std::string(text));
  return v;
}

namespace {

// A plain round badge: the brand's blue disc with a white ring, drawn in code
// so that the program carries no separate icon file.
std::vector<std::uint8_t> draw_icon() {
  const int n = AppContext::kIconSize;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Measured from the pixel's centre, so the disc is symmetric: columns 0 and 31 give dx of
      // -15.5 and 15.5.
      double dx = x + 0.5 - n / 2.0, dy = y + 0.5 - n / 2.0;
      double r = std::sqrt(dx * dx + dy * dy);
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
      if (r > 15.5) continue;  // transparent corner
      bool ring = r > 6.5 && r < 10.0;
      p[0] = ring ? 255 : 22;
      p[1] = ring ? 255 : 93;
      p[2] = ring ? 255 : 170;
      p[3] = 255;
    }
  return px;
}

}  // namespace

AppContext build_app_context(const host::EmbeddedTable& files) {
  AppContext ctx;
  AppConfig& c = ctx.config;
  c.product_name = "OrvandiMax";
  c.version_text = "3.8.7";
  c.version = parse_semver(c.version_text);
  c.identifier = paths::kIdentifier;
  c.description = "OrvandiMax — صدور فاکتور فروش";
  c.program_name = "orvandimax";

  WindowConfig& w = c.window;
  w.label = "main";
  w.title = "OrvandiMax";
  w.width = 1400;
  w.height = 900;
  w.min_width = 1200;
  w.min_height = 700;
  w.centred = true;
  w.maximised = true;
  w.resizable = true;
  w.decorated = true;

  // Only the address is kept, so the table must outlive the context.
  ctx.files = &files;
  ctx.icon_rgba = draw_icon();
  return ctx;
}

}  // namespace orv::config
