#pragma once
// Tags: one shared list of short names, and at most six of them on each
// contact, in the order the user chose (slots 1 to 6).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

namespace tags::texts {
inline constexpr std::string_view name_required = "نام برچسب الزامی است";
inline constexpr std::string_view too_many = "حداکثر 6 برچسب برای هر شخص مجاز است";
// Followed by the id.
inline constexpr std::string_view unknown_tag = "برچسب یافت نشد: شناسه ";
}  // namespace tags::texts

// A contact carries at most this many tags.
inline constexpr std::size_t kMaxTagsPerContact = 6;

struct Tag {
  std::int64_t id = 0;
  std::string name;
  std::string created_at;
};

// The complete tag set of one contact, in slot order.
struct ContactTagInput {
  std::int64_t contact_id = 0;
  std::vector<std::int64_t> tag_ids;
};

Result<std::vector<Tag>> get_tags(db::Connection& db);
Result<std::int64_t> add_tag(db::Connection& db, const std::string& name);
Result<void> update_tag(db::Connection& db, std::int64_t id, const std::string& name);
Result<void> delete_tag(db::Connection& db, std::int64_t id);
Result<std::vector<std::int64_t>> get_contact_tags(db::Connection& db, std::int64_t contact_id);
Result<void> set_contact_tags(db::Connection& db, const ContactTagInput& payload);

// Replaces the contact's tag rows with `tag_ids` in slots 1, 2, … Runs inside
// the caller's transaction; a repeated or unknown id throws the database's text.
void replace_contact_tags(db::Connection& db, std::int64_t contact_id, const std::vector<std::int64_t>& tag_ids);

}  // namespace orv

ORV_RECORD(orv::Tag, "Tag", field("id", &orv::Tag::id), field("name", &orv::Tag::name),
           field("created_at", &orv::Tag::created_at));

ORV_RECORD(orv::ContactTagInput, "ContactTagInput", field("contact_id", &orv::ContactTagInput::contact_id),
           field("tag_ids", &orv::ContactTagInput::tag_ids));
