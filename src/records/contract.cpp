/*
 * Builds TypeScript type text by joining what the passed type functions return, while the bodies
 * of records gather in the shared TsTypes map on the way.
 */
#include "records/contract.h"

namespace orv::rec {

std::string ts_record_type(TsTypes& types, std::string_view name, const TsField* fields, std::size_t n) {
  std::string key(name);
  if (types.records.find(key) == types.records.end()) {
    types.records[key];  // placed first, so that a record reaching itself ends
    std::string body = "{";
    for (std::size_t i = 0; i < n; ++i) {
      body += ' ';
      body += fields[i].key;
      body += fields[i].required ? ": " : "?: ";
      body += fields[i].type(types);
      body += ';';
    }
    // Written once the field types have run, which may add records of their own; one required
    // number `id` gives `{ id: number; }`.
    types.records[key] = body + " }";
  }
  return key;
}

std::string ts_around(TsTypes& types, std::string_view before, TsTypeFn inner, std::string_view after) {
  std::string out(before);
  out += inner(types);
  out += after;
  return out;
}

std::string ts_pair_type(TsTypes& types, TsTypeFn first, TsTypeFn second) {
  std::string out = "[" + first(types);
  out += ", ";
  out += second(types);
  out += ']';
  return out;
}

}  // namespace orv::rec
