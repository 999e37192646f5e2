// Invoice numbers from the counters kept in the settings: one counter per
// numbering type (sale invoices, sale pre-invoices, purchase invoices), with a
// prefix and suffix that may hold the year, zero filling and a yearly restart.
// A number is unique among documents of the same stored document type; the
// counter moves past every number it finds taken. The allocation runs inside
// the creating command's transaction, so a failed save gives its number back.
#include <fmt/format.h>

#include <charconv>
#include <limits>

#include "commands/documents/documents.h"
#include "commands/inventory/stock.h"
#include "commands/settings/settings.h"
#include "core/trim.h"
#include "table/command.h"

namespace orv::documents {

namespace {

constexpr int kMaxAttempts = 100000;

// A missing row, a NULL and any failure all read as missing.
using settings::store_text;
using settings::stored_text;

std::string key_of(std::string_view numbering_type, std::string_view name) {
  return fmt::format("{}{}.{}", settings::keys::kNumberingPrefix, numbering_type, name);
}

// An optional sign and ASCII digits, within the 64-bit range.
std::optional<std::int64_t> read_signed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = text::trim(*text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::string digits = negative ? "-" + std::string(s) : std::string(s);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
  return v;
}

std::optional<std::uint64_t> read_unsigned(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = text::trim(*text);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool is_exactly(const std::optional<std::string>& text, std::string_view word) { return text && *text == word; }

// The last two characters (code points) of the year, or the whole year.
std::string short_year(std::string_view year) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < year.size(); ++i)
    if ((static_cast<unsigned char>(year[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() < 2) return std::string(year);
  return std::string(year.substr(starts[starts.size() - 2]));
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::string fallback_invoice_number(db::Connection& db) {
  std::int64_t largest = db.one_i64("SELECT COALESCE(MAX(id), 0) FROM documents").value_or(0);
  return "INV-" + std::to_string(largest + 1);
}

}  // namespace

std::optional<std::string> resolve_numbering_type(db::Connection& db, std::string_view type, std::string_view kind) {
  if (!is_exactly(stored_text(db, settings::keys::kInvoiceNumberingEnabled), "true")) return std::nullopt;
  std::string numbering;
  if (type == "purchase")
    numbering = "purchase_invoice";
  else if (type == "sale")
    numbering = kind == "proforma" ? "sale_proforma" : "sale_invoice";
  else
    return std::nullopt;
  if (!is_exactly(stored_text(db, key_of(numbering, "enabled")), "true")) return std::nullopt;
  return numbering;
}

NumberingConfig load_numbering_config(db::Connection& db, std::string_view type) {
  NumberingConfig c;
  c.start = read_signed(stored_text(db, key_of(type, "start"))).value_or(1);
  c.next = read_signed(stored_text(db, key_of(type, "next"))).value_or(c.start);
  c.prefix = stored_text(db, key_of(type, "prefix")).value_or("");
  c.suffix = stored_text(db, key_of(type, "suffix")).value_or("");
  c.pad = std::min(read_unsigned(stored_text(db, key_of(type, "pad"))).value_or(0), kMaxPad);
  c.reset_yearly = is_exactly(stored_text(db, key_of(type, "reset")), "yearly");
  c.period = stored_text(db, key_of(type, "period")).value_or("");
  return c;
}

std::string expand_year_placeholders(std::string_view text, std::string_view year) {
  std::string s(text);
  replace_all(s, "{year}", year);
  replace_all(s, "{yy}", short_year(year));
  return s;
}

std::string format_invoice_number(const NumberingConfig& c, std::int64_t number, std::string_view year) {
  std::string digits = std::to_string(number);
  std::string sign;
  if (number < 0) {
    sign = "-";
    digits.erase(0, 1);
  }
  // The sign counts toward the width; the zeros go after it.
  std::size_t width = sign.size() + digits.size();
  if (c.pad > width) digits.insert(0, c.pad - width, '0');
  return expand_year_placeholders(c.prefix, year) + sign + digits + expand_year_placeholders(c.suffix, year);
}

bool invoice_number_taken(db::Connection& db, std::string_view document_type, std::string_view number,
                          std::optional<std::int64_t> leave_out) {
  if (text::trim(number).empty()) return false;
  std::int64_t n = leave_out
                       ? db.one_i64(
                               "SELECT COUNT(*) FROM documents WHERE document_type = ?1 AND invoice_number = ?2 "
                               "AND id != ?3",
                               document_type, number, *leave_out)
                             .value_or(0)
                       : db.one_i64("SELECT COUNT(*) FROM documents WHERE document_type = ?1 AND invoice_number = ?2",
                                    document_type, number)
                             .value_or(0);
  return n > 0;
}

std::string allocate_invoice_number(db::Connection& db, std::string_view numbering_type, std::string_view year,
                                    std::string_view document_type) {
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    NumberingConfig c = load_numbering_config(db, numbering_type);
    std::int64_t number = c.next;
    if (c.period.empty()) {
      store_text(db, key_of(numbering_type, "period"), std::string(year));
    } else if (c.reset_yearly && c.period != year) {
      number = c.start;
      store_text(db, key_of(numbering_type, "period"), std::string(year));
    }
    std::string formatted = format_invoice_number(c, number, year);
    // A counter at the top of the 64-bit range cannot move on.
    if (number == std::numeric_limits<std::int64_t>::max()) fail(texts::allocation_failed);
    store_text(db, key_of(numbering_type, "next"), std::to_string(number + 1));
    if (!invoice_number_taken(db, document_type, formatted, std::nullopt)) return formatted;
  }
  fail(texts::allocation_failed);
}

Result<std::string> generate_invoice_number(db::Connection& db, std::optional<std::string> document_type,
                                            std::optional<std::string> invoice_kind, std::optional<std::string> year) {
  const std::string type = stock::normalize_document_type(document_type);
  const std::string kind = normalize_invoice_kind(invoice_kind);
  if (auto numbering = resolve_numbering_type(db, type, kind)) {
    // The number the next allocation would try first; nothing is reserved.
    NumberingConfig c = load_numbering_config(db, *numbering);
    const std::string y = year.value_or("");
    std::int64_t number = c.reset_yearly && !c.period.empty() && c.period != y ? c.start : c.next;
    return format_invoice_number(c, number, y);
  }
  return fallback_invoice_number(db);
}

namespace {

const Registration document_numbering_commands{
    command("generate_invoice_number", Runs::task, generate_invoice_number,
            arg<std::optional<std::string>>("documentType"), arg<std::optional<std::string>>("invoiceKind"),
            arg<std::optional<std::string>>("year")),
};

}  // namespace

}  // namespace orv::documents
