#pragma once
// Contacts: the customers and suppliers of the business (one table for both),
// their identity, address and telephone, and the bulk import of a whole list.
// Tag assignments are not written here but through set_contact_tags and the
// bulk import.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv {

namespace contact_texts {
inline constexpr std::string_view kNotFound = "شخص مورد نظر یافت نشد";
inline constexpr std::string_view kNameRequired = "نام الزامی است";
inline constexpr std::string_view kHasDocuments = "این شخص دارای اسناد است و نمیتوان آن را حذف کرد";
inline constexpr std::string_view kHasMoneyActivity =
    "این شخص دارای گردش مالی (دریافت/پرداخت، طلب/بدهی یا چک) است و نمیتوان آن را حذف کرد";
// Put before the failure of one item of a bulk import, followed by its 1-based position.
inline constexpr std::string_view kImportRow = "ردیف ";
}  // namespace contact_texts

// One contact as the page or another installation hands it over. Written out,
// the same record is the contact block of a document detail.
struct ContactInput {
  std::string name;
  std::optional<std::string> economic_number;
  std::optional<std::string> national_id;
  std::optional<std::string> province;
  std::optional<std::string> city;
  std::optional<std::string> address_detail;
  std::optional<std::string> postal_code;
  std::optional<std::string> registration_number;
  std::optional<std::string> phone_fax;
  std::optional<std::string> notes;
  std::vector<std::string> tags;  // decoded but not stored by add/update
};
using ContactParty = ContactInput;

// One contact as listed.
struct Contact {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> economic_number;
  std::optional<std::string> national_id;
  std::optional<std::string> province;
  std::optional<std::string> city;
  std::optional<std::string> address_detail;
  std::optional<std::string> postal_code;
  std::optional<std::string> registration_number;
  std::optional<std::string> phone_fax;  // falls back to the older phone column
  std::optional<std::string> notes;
  std::vector<std::string> tags;  // tag names in slot order
  std::string created_at;
  std::optional<std::int64_t> created_by;
};

// One row of a bulk import: with an id it overwrites that contact, without one
// it becomes a new contact. Tags are given by name and replace the contact's
// tags only when set_tags is true.
struct BulkContactItem {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> economic_number;
  std::optional<std::string> national_id;
  std::optional<std::string> province;
  std::optional<std::string> city;
  std::optional<std::string> address_detail;
  std::optional<std::string> postal_code;
  std::optional<std::string> registration_number;
  std::optional<std::string> phone_fax;
  std::optional<std::string> notes;
  std::vector<std::string> tags;
  bool set_tags = false;
};

struct BulkImportResult {
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
};

Result<std::int64_t> add_contact(db::Connection& db, const ContactInput& contact);
Result<void> update_contact(db::Connection& db, std::int64_t id, const ContactInput& contact);
Result<void> delete_contact(db::Connection& db, std::int64_t id);
Result<std::vector<Contact>> get_contacts(db::Connection& db);
Result<BulkImportResult> bulk_import_contacts(db::Connection& db, const std::vector<BulkContactItem>& items);

// One contact by id with its tag names, as get_contacts lists it; none when no
// contact has that id.
std::optional<Contact> find_contact(db::Connection& db, std::int64_t id);
bool contact_exists(db::Connection& db, std::int64_t id);

}  // namespace orv

ORV_RECORD(orv::ContactInput, "ContactInput", field("name", &orv::ContactInput::name),
           field("economic_number", &orv::ContactInput::economic_number),
           field("national_id", &orv::ContactInput::national_id), field("province", &orv::ContactInput::province),
           field("city", &orv::ContactInput::city), field("address_detail", &orv::ContactInput::address_detail),
           field("postal_code", &orv::ContactInput::postal_code),
           field("registration_number", &orv::ContactInput::registration_number),
           field("phone_fax", &orv::ContactInput::phone_fax), defaulted("notes", &orv::ContactInput::notes),
           defaulted("tags", &orv::ContactInput::tags));

ORV_RECORD(orv::Contact, "Contact", field("id", &orv::Contact::id), field("name", &orv::Contact::name),
           field("economic_number", &orv::Contact::economic_number),
           field("national_id", &orv::Contact::national_id), field("province", &orv::Contact::province),
           field("city", &orv::Contact::city), field("address_detail", &orv::Contact::address_detail),
           field("postal_code", &orv::Contact::postal_code),
           field("registration_number", &orv::Contact::registration_number),
           field("phone_fax", &orv::Contact::phone_fax), field("notes", &orv::Contact::notes),
           field("tags", &orv::Contact::tags), field("created_at", &orv::Contact::created_at),
           field("created_by", &orv::Contact::created_by));

ORV_RECORD(orv::BulkContactItem, "BulkContactItem", defaulted("id", &orv::BulkContactItem::id),
           field("name", &orv::BulkContactItem::name),
           field("economic_number", &orv::BulkContactItem::economic_number),
           field("national_id", &orv::BulkContactItem::national_id),
           field("province", &orv::BulkContactItem::province), field("city", &orv::BulkContactItem::city),
           field("address_detail", &orv::BulkContactItem::address_detail),
           field("postal_code", &orv::BulkContactItem::postal_code),
           field("registration_number", &orv::BulkContactItem::registration_number),
           field("phone_fax", &orv::BulkContactItem::phone_fax), defaulted("notes", &orv::BulkContactItem::notes),
           defaulted("tags", &orv::BulkContactItem::tags), defaulted("set_tags", &orv::BulkContactItem::set_tags));

ORV_RECORD(orv::BulkImportResult, "BulkImportResult", field("inserted", &orv::BulkImportResult::inserted),
           field("updated", &orv::BulkImportResult::updated));
