/*
 * Turns JSON values into C++ scalars, words the refusals, and converts between the key-sorted and
 * the insertion-ordered JSON trees. A scalar reader checks the value's kind, and for integers the
 * range, before it writes to its output; a mismatch comes back as text that found() helps to
 * build. For records, decode_field_table hands the per-field function tables to the shared
 * decode_fields loop. On the way out, encode fills an ordered tree, which dump turns into text or
 * to_sorted copies into byte order of keys.
 */
#include "records/json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orv::rec {

// The fewest digits that read back as the same double, written out without
// an exponent: 1e23 is "100000000000000000000000.0", 1e-7 is "0.0000001".
// (Fixed notation alone would give the exact binary expansion,
// 99999999999999991611392.0, instead.)
std::string shortest_real(double x) {
  // Infinity and NaN have no exponent part, so the digit handling below could not find its 'e';
  // their to_chars text is returned as it is.
  if (!std::isfinite(x)) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, res.ptr);
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  // The sign is written first and taken off, so that the zeros put in front of small numbers land
  // after it.
  if (!sci.empty() && sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  // The digits without their point: "1.25e+01" gives "125", with the exponent 1 read separately
  // below.
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  int exp = 0;
  // from_chars does not accept a leading plus, which to_chars writes for exponents of zero and
  // above, so it is stepped over; a minus is left for it to read.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  // The decimal point goes after digit number exp + 1.
  int point = exp + 1;
  // 1e-7 has exponent -7 and so point -6: "0.", six zeros, then "1". With 0.1 the point is 0 and
  // no zeros are added.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // A whole number is padded up to its point and keeps ".0", so that it still reads as floating
    // point: 5 has one digit and point 1, giving "5.0".
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    // The point falls inside the digits: 12.5 has digits "125" and point 2, giving "12.5".
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

static std::string quoted(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned, so that UTF-8 bytes from 0x80 up are not negative, which would pass the `<
  // 0x20` test; they are copied unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char b[12];
          std::snprintf(b, sizeof b, "\\u{%x}", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string found(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + shortest_real(v.get<double>()) + "`";
    case json::value_t::string:
      return "string " + quoted(v.get_ref<const std::string&>());
    // Arrays and objects are named by kind alone, which keeps their contents out of the refusal.
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

std::string invalid_type(const json& v, std::string_view expected) {
  return "invalid type: " + found(v) + ", expected " + std::string(expected);
}

// For a value of the right kind that does not fit: 300 read as u8 gives "invalid value: integer
// `300`, expected u8".
static std::string invalid_value(const json& v, std::string_view expected) {
  return "invalid value: " + found(v) + ", expected " + std::string(expected);
}

// Reads an integer JSON number into [lo, hi]; floats and other types are a wrong type.
template <class T>
static Refusal read_int(const json& v, T& out, std::string_view expected) {
  // Must come before the signed test, because is_number_integer() is also true for unsigned
  // values, and one above the int64 maximum would change when read as int64.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return invalid_value(v, expected);
    out = static_cast<T>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    // The lower bound is compared as signed. The upper one is compared as unsigned, and just for
    // positive values, since a negative one would wrap to a huge number.
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      return invalid_value(v, expected);
    out = static_cast<T>(i);
    return std::nullopt;
  }
  return invalid_type(v, expected);
}

Refusal Decode<std::int64_t>::decode(const json& v, std::int64_t& out) { return read_int(v, out, expected()); }
Refusal Decode<std::int32_t>::decode(const json& v, std::int32_t& out) { return read_int(v, out, expected()); }
Refusal Decode<std::uint16_t>::decode(const json& v, std::uint16_t& out) { return read_int(v, out, expected()); }
Refusal Decode<std::uint8_t>::decode(const json& v, std::uint8_t& out) { return read_int(v, out, expected()); }

Refusal Decode<double>::decode(const json& v, double& out) {
  // Integers are accepted here too, so 5 reads as 5.0, while read_int refuses 5.0 for an integer
  // field.
  if (!v.is_number()) return invalid_type(v, expected());
  out = v.get<double>();
  return std::nullopt;
}
Refusal Decode<bool>::decode(const json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, expected());
  out = v.get<bool>();
  return std::nullopt;
}
Refusal Decode<std::string>::decode(const json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, expected());
  out = v.get<std::string>();
  return std::nullopt;
}

void encode(ojson& out, double v) {
  // JSON has no form for NaN or infinity, so the tree holds null in their place.
  if (std::isnan(v) || std::isinf(v))
    out = nullptr;
  else
    out = v;
}

void encode(ojson& out, const json& v) {
  switch (v.type()) {
    case json::value_t::object:
      out = ojson::object();
      // Each child is encoded in place. The reference from out[key] stays good during the call
      // because the recursion writes below that child and adds no key to `out` itself. Keys arrive
      // in byte order, the order `json` keeps them in.
      for (auto it = v.begin(); it != v.end(); ++it) encode(out[it.key()], it.value());
      break;
    case json::value_t::array:
      // Set before the loop, so that an empty array stays [] instead of becoming null.
      out = ojson::array();
      for (const auto& e : v) {
        ojson x;
        encode(x, e);
        out.push_back(std::move(x));
      }
      break;
    case json::value_t::boolean:
      out = v.get<bool>();
      break;
    case json::value_t::number_integer:
      out = v.get<std::int64_t>();
      break;
    case json::value_t::number_unsigned:
      out = v.get<std::uint64_t>();
      break;
    case json::value_t::number_float:
      out = v.get<double>();
      break;
    case json::value_t::string:
      out = v.get<std::string>();
      break;
    default:
      out = nullptr;
  }
}

// Indent -1 gives one compact line and `false` leaves non-ASCII text unescaped. With `replace`,
// invalid UTF-8 turns into the replacement character, where the default handler would throw.
std::string dump(const ojson& v) { return v.dump(-1, ' ', false, ojson::error_handler_t::replace); }

json to_sorted(const ojson& v) {
  switch (v.type()) {
    case ojson::value_t::object: {
      json o = json::object();
      // The sorting comes from `json` itself, whose objects are ordered maps: {"b":1,"a":2} comes
      // out with "a" first, at each depth through the recursion. Arrays keep their order.
      for (auto it = v.begin(); it != v.end(); ++it) o[it.key()] = to_sorted(it.value());
      return o;
    }
    case ojson::value_t::array: {
      json a = json::array();
      for (const auto& e : v) a.push_back(to_sorted(e));
      return a;
    }
    case ojson::value_t::null:
      return nullptr;
    case ojson::value_t::boolean:
      return v.get<bool>();
    case ojson::value_t::number_integer:
      return v.get<std::int64_t>();
    case ojson::value_t::number_unsigned:
      return v.get<std::uint64_t>();
    case ojson::value_t::number_float:
      return v.get<double>();
    case ojson::value_t::string:
      return v.get<std::string>();
    default:
      return nullptr;
  }
}

}  // namespace orv::rec

namespace orv::rec {

// `fields`, `decoders` and `resets` must each have n entries in the same order, and `record` must
// point to the type the functions were made for, since they cast it back from void*. Fields
// decoded before a refusal keep their new values, so a refused record may be partly filled.
Refusal decode_field_table(const json& v, std::string_view name, const FieldInfo* fields, std::size_t n,
                           const FieldDecodeFn* decoders, const FieldResetFn* resets, void* record, bool allow_array) {
  return decode_fields(
      v, name, fields, n, [&](std::size_t i, const json& value) { return decoders[i](value, record); },
      [&](std::size_t i) { resets[i](record); }, allow_array);
}

}  // namespace orv::rec
