#pragma once
// Cheque print templates: a name, the cheque's size and the layout text the
// page draws from (stored as sent, never read here). At most one template is
// the default the print page starts from; marking one clears every other mark
// in the same transaction, so a failed write never leaves the marks half done.
#include <cstdint>
#include <optional>
#include <string>

#include "records/json.h"

namespace orv::cheque_templates {

struct ChequePrintTemplate {
  std::int64_t id = 0;
  std::string name;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::string items;
  bool is_default = false;
  std::string created_at;
};

struct ChequePrintTemplateInput {
  std::optional<std::int64_t> id;
  std::string name;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string items;
  std::optional<bool> is_default;
};

}  // namespace orv::cheque_templates

#define ORV_CT_FIELD(T, name) field(#name, &orv::cheque_templates::T::name)

ORV_RECORD(orv::cheque_templates::ChequePrintTemplate, "ChequePrintTemplate", ORV_CT_FIELD(ChequePrintTemplate, id),
           ORV_CT_FIELD(ChequePrintTemplate, name), ORV_CT_FIELD(ChequePrintTemplate, width),
           ORV_CT_FIELD(ChequePrintTemplate, height), ORV_CT_FIELD(ChequePrintTemplate, items),
           ORV_CT_FIELD(ChequePrintTemplate, is_default), ORV_CT_FIELD(ChequePrintTemplate, created_at));

ORV_RECORD(orv::cheque_templates::ChequePrintTemplateInput, "ChequePrintTemplateInput",
           ORV_CT_FIELD(ChequePrintTemplateInput, id), ORV_CT_FIELD(ChequePrintTemplateInput, name),
           ORV_CT_FIELD(ChequePrintTemplateInput, width), ORV_CT_FIELD(ChequePrintTemplateInput, height),
           ORV_CT_FIELD(ChequePrintTemplateInput, items), ORV_CT_FIELD(ChequePrintTemplateInput, is_default));

#undef ORV_CT_FIELD
