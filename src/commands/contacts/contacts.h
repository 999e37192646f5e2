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
#include "records/rows.h"
#include "records/text_rows.h"

namespace orv {

namespace contacts::texts {
inline constexpr std::string_view not_found = "شخص مورد نظر یافت نشد";
inline constexpr std::string_view name_required = "نام الزامی است";
inline constexpr std::string_view has_documents = "این شخص دارای اسناد است و نمیتوان آن را حذف کرد";
inline constexpr std::string_view has_money_activity =
    "این شخص دارای گردش مالی (دریافت/پرداخت، طلب/بدهی یا چک) است و نمیتوان آن را حذف کرد";
// Put before the failure of one item of a bulk import, followed by its 1-based position.
inline constexpr std::string_view import_row = "ردیف ";
}  // namespace contacts::texts

// What a contact's input, its listing and a row of the bulk import share, in
// the order all three records list them (ORV_CONTACT_DETAILS_FIELDS).
struct ContactDetails {
  std::string name;
  std::optional<std::string> economic_number;
  std::optional<std::string> national_id;
  std::optional<std::string> province;
  std::optional<std::string> city;
  std::optional<std::string> address_detail;
  std::optional<std::string> postal_code;
  std::optional<std::string> registration_number;
  std::optional<std::string> phone_fax;  // listed: falls back to the older phone column
};

// One contact as the page or another installation hands it over. Written out,
// the same record is the contact block of a document detail.
struct ContactInput : ContactDetails {
  std::optional<std::string> notes;
  std::vector<std::string> tags;  // decoded but not stored by add/update
};
using ContactParty = ContactInput;

// One contact as listed.
struct Contact : ContactDetails {
  std::int64_t id = 0;
  std::optional<std::string> notes;
  std::vector<std::string> tags;  // tag names in slot order
  std::string created_at;
  std::optional<std::int64_t> created_by;
};

// One row of a bulk import: with an id it overwrites that contact, without one
// it becomes a new contact. Tags are given by name and replace the contact's
// tags only when set_tags is true.
struct BulkContactItem : ContactInput {
  std::optional<std::int64_t> id;
  bool set_tags = false;
};

struct BulkImportResult {
  std::int64_t inserted = 0;
  std::int64_t updated = 0;
};

Result<std::int64_t> add_contact(db::Connection& db, const ContactInput& contact);
Result<void> update_contact(db::Connection& db, std::int64_t id, const ContactInput& contact);
Result<void> delete_contact(db::Connection& db, std::int64_t id);
Result<rec::TextRows<Contact>> get_contacts(db::Connection& db);
Result<BulkImportResult> bulk_import_contacts(db::Connection& db, const std::vector<BulkContactItem>& items);

// One contact by id with its tag names, as get_contacts lists it; none when no
// contact has that id.
std::optional<Contact> find_contact(db::Connection& db, std::int64_t id);
bool contact_exists(db::Connection& db, std::int64_t id);

}  // namespace orv

// The fields of ContactDetails, for the record type T that holds them.
#define ORV_CONTACT_DETAILS_FIELDS(T)                                                                            \
  field("name", &T::name), field("economic_number", &T::economic_number), field("national_id", &T::national_id), \
      field("province", &T::province), field("city", &T::city), field("address_detail", &T::address_detail),     \
      field("postal_code", &T::postal_code), field("registration_number", &T::registration_number),              \
      field("phone_fax", &T::phone_fax)
// The fields of a contact as it is handed over: the details, then notes and
// tags, both of which may be left out.
#define ORV_CONTACT_INPUT_FIELDS(T) \
  ORV_CONTACT_DETAILS_FIELDS(T), defaulted("notes", &T::notes), defaulted("tags", &T::tags)

ORV_RECORD(orv::ContactInput, "ContactInput", ORV_CONTACT_INPUT_FIELDS(orv::ContactInput));

ORV_RECORD(orv::Contact, "Contact", field("id", &orv::Contact::id), ORV_CONTACT_DETAILS_FIELDS(orv::Contact),
           field("notes", &orv::Contact::notes), field("tags", &orv::Contact::tags),
           field("created_at", &orv::Contact::created_at), field("created_by", &orv::Contact::created_by));

ORV_RECORD(orv::BulkContactItem, "BulkContactItem", defaulted("id", &orv::BulkContactItem::id),
           ORV_CONTACT_INPUT_FIELDS(orv::BulkContactItem), defaulted("set_tags", &orv::BulkContactItem::set_tags));

ORV_RECORD(orv::BulkImportResult, "BulkImportResult", field("inserted", &orv::BulkImportResult::inserted),
           field("updated", &orv::BulkImportResult::updated));
