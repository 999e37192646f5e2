#include "commands/contacts/contacts.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "commands/contacts/tags.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/record_text.h"
#include "db/typed_read.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv {

namespace {

// An optional text as it is stored: trimmed, and NULL when nothing is left.
std::optional<std::string> stored_text(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  auto t = text::trim(*v);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The editable columns of a contact row, normalised from an input record (a
// row of the bulk import is one too).
// phone and address are older columns that always repeat phone_fax and
// address_detail, so that readers of either column see the same value.
struct ContactRow {
  std::string name;
  std::optional<std::string> economic_number, national_id, province, city, address_detail, postal_code,
      registration_number, phone_fax, notes;
};

ContactRow normalise(const ContactInput& in) {
  return ContactRow{text::trimmed(in.name),      stored_text(in.economic_number),
                    stored_text(in.national_id), stored_text(in.province),
                    stored_text(in.city),        stored_text(in.address_detail),
                    stored_text(in.postal_code), stored_text(in.registration_number),
                    stored_text(in.phone_fax),   stored_text(in.notes)};
}

std::int64_t insert_contact(db::Connection& db, const ContactRow& r, std::optional<std::int64_t> created_by) {
  return db.insert(
      "INSERT INTO contacts (name, type, economic_number, national_id, province, city, address_detail, "
      "postal_code, registration_number, phone_fax, phone, address, notes, created_by) "
      "VALUES (?1, 'customer', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?6, ?10, ?11)",
      r.name, r.economic_number, r.national_id, r.province, r.city, r.address_detail, r.postal_code,
      r.registration_number, r.phone_fax, r.notes, created_by);
}

// Overwrites every editable column (a missing field clears it); type,
// created_by and created_at stay. Answers the number of rows changed.
int overwrite_contact(db::Connection& db, std::int64_t id, const ContactRow& r) {
  return db.run(
      "UPDATE contacts SET name = ?2, economic_number = ?3, national_id = ?4, province = ?5, city = ?6, "
      "address_detail = ?7, address = ?7, postal_code = ?8, registration_number = ?9, phone_fax = ?10, "
      "phone = ?10, notes = ?11 WHERE id = ?1",
      id, r.name, r.economic_number, r.national_id, r.province, r.city, r.address_detail, r.postal_code,
      r.registration_number, r.phone_fax, r.notes);
}

// The columns of a listed contact, named as the record's keys. The listed
// phone is phone_fax, or the older phone column when phone_fax is blank. They
// are read strictly (db::RecordReader): a row that does not fit the record
// fails the listing with the column it stopped at, rather than showing a wrong
// value.
#define CONTACT_SELECT                                                                                  \
  "SELECT id, name, economic_number, national_id, province, city, address_detail, postal_code, "        \
  "registration_number, COALESCE(NULLIF(TRIM(phone_fax), ''), phone) AS phone_fax, notes, created_at, " \
  "created_by FROM contacts"

// Tag names are trimmed on write; trimming again here keeps rows written by
// older versions from listing blank names.
void add_tag_name(Contact& c, const std::string& name) {
  auto t = text::trim(name);
  if (!t.empty()) c.tags.emplace_back(t);
}

}  // namespace

bool contact_exists(db::Connection& db, std::int64_t id) {
  return db.exists("SELECT 1 FROM contacts WHERE id = ?1", id);
}

Result<std::int64_t> add_contact(db::Connection& db, const ContactInput& contact) {
  ContactRow row = normalise(contact);
  if (row.name.empty()) return err(std::string(contacts::texts::name_required));
  return insert_contact(db, row, session::current_session_user());
}

Result<void> update_contact(db::Connection& db, std::int64_t id, const ContactInput& contact) {
  ContactRow row = normalise(contact);
  if (row.name.empty()) return err(std::string(contacts::texts::name_required));
  // Saving over a contact that no longer exists would lose the user's edits
  // without a word; say so instead.
  if (overwrite_contact(db, id, row) == 0) return err(std::string(contacts::texts::not_found));
  return ok();
}

Result<void> delete_contact(db::Connection& db, std::int64_t id) {
  if (db.one_i64("SELECT EXISTS(SELECT 1 FROM documents WHERE contact_id = ?1)", id).value_or(0))
    return err(std::string(contacts::texts::has_documents));
  // Money records of every status count, cancelled ones too. A received cheque
  // passed on to this contact also keeps it (that reference has no delete rule).
  if (db.one_i64("SELECT EXISTS(SELECT 1 FROM contact_manual_payments WHERE contact_id = ?1) "
                 "OR EXISTS(SELECT 1 FROM manual_debts WHERE contact_id = ?1) "
                 "OR EXISTS(SELECT 1 FROM cheques_received WHERE contact_id = ?1) "
                 "OR EXISTS(SELECT 1 FROM cheques_received WHERE transferred_to_contact_id = ?1) "
                 "OR EXISTS(SELECT 1 FROM cheques_issued WHERE contact_id = ?1)",
                 id)
          .value_or(0))
    return err(std::string(contacts::texts::has_money_activity));
  // Tag assignments and CRM interactions go with the contact by cascade; tasks
  // and SMS rows keep their history with the contact cleared.
  db.run("DELETE FROM contacts WHERE id = ?1", id);
  return ok();
}

// Written row by row straight from the statement into the reply; the tags,
// which no column holds, come from a map of the few contacts that have any.
Result<rec::TextRows<Contact>> get_contacts(db::Connection& db) {
  // All tag names first, in one pass and already in slot order per contact:
  // few contacts have tags, so the map stays small however long the list.
  using TagMap = std::unordered_map<std::int64_t, std::vector<std::string>>;
  auto tags = std::make_shared<TagMap>();
  {
    auto t = db.prepare(
        "SELECT ct.contact_id, t.name FROM contact_tags ct JOIN tags t ON t.id = ct.tag_id "
        "ORDER BY ct.contact_id, ct.slot");
    Contact names;
    std::int64_t last = 0;
    auto flush = [&] {
      if (!names.tags.empty()) tags->emplace(last, std::move(names.tags));
      names.tags.clear();
    };
    while (t.step()) {
      std::int64_t id = t.i64(0);
      if (id != last) flush();
      last = id;
      add_tag_name(names, db::typed::text(t, 1));
    }
    flush();
  }
  const auto count = static_cast<std::size_t>(db.one_i64("SELECT COUNT(*) FROM contacts").value_or(0));
  // Column 0 is the id, already read strictly for its own field. Into the
  // row's text, or as a packed list's cell (most contacts' is the empty list).
  auto write_tags = [tags, names = std::make_shared<std::string>()](auto, auto& out, const db::Stmt& s) {
    const std::vector<std::string>* found = nullptr;
    if (!tags->empty())
      if (auto it = tags->find(s.i64(0)); it != tags->end()) found = &it->second;
    if constexpr (std::is_same_v<std::decay_t<decltype(out)>, db::RowText>) {
      if (found) return rec::write_value(out.out(), *found, rec::KeyOrder::declared);
      char* to = out.room(2);
      std::memcpy(to, "[]", 2);
      out.advance(to + 2);
    } else {
      if (!found) return out.value("[]");
      names->clear();
      rec::write_value(*names, *found, rec::KeyOrder::declared);
      out.value(*names);
    }
  };
  return db::record_text_rows<Contact>(db.prepare(CONTACT_SELECT " ORDER BY name"), count, std::move(write_tags));
}

std::optional<Contact> find_contact(db::Connection& db, std::int64_t id) {
  std::optional<Contact> c;
  {
    auto s = db.prepare(CONTACT_SELECT " WHERE id = ?1");
    s.bind(1, id);
    db::RecordReader<Contact> rows(s);
    if (!s.step()) return std::nullopt;
    c = rows.read(s);
  }
  auto t = db.prepare(
      "SELECT t.name FROM contact_tags ct JOIN tags t ON t.id = ct.tag_id WHERE ct.contact_id = ?1 "
      "ORDER BY ct.slot");
  t.bind(1, id);
  while (t.step()) add_tag_name(*c, db::typed::text(t, 0));
  return c;
}

Result<BulkImportResult> bulk_import_contacts(db::Connection& db, const std::vector<BulkContactItem>& items) {
  const auto created_by = session::current_session_user();

  // Every known tag name, so that a name already in use costs no statement.
  std::unordered_map<std::string, std::int64_t> tag_ids;
  {
    auto s = db.prepare("SELECT name, id FROM tags");
    while (s.step()) tag_ids.emplace(s.text(0), s.i64(1));
  }

  auto tag_id_for = [&](const std::string& name) -> std::int64_t {
    auto it = tag_ids.find(name);
    if (it != tag_ids.end()) return it->second;
    db.run("INSERT INTO tags (name) VALUES (?1) ON CONFLICT(name) DO NOTHING", name);
    auto id = db.one_i64("SELECT id FROM tags WHERE name = ?1", name);
    if (!id) fail("Query returned no rows");
    tag_ids.emplace(name, *id);
    return *id;
  };

  BulkImportResult result;
  db::Tx tx(db);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BulkContactItem& item = items[i];
    ContactRow row = normalise(item);
    if (row.name.empty()) continue;  // blank rows of a sheet are not contacts
    try {
      std::int64_t contact_id;
      if (item.id) {
        // An id that names no contact would be counted as updated while its row
        // is silently dropped; the whole import is refused instead.
        if (overwrite_contact(db, *item.id, row) == 0) fail(std::string(contacts::texts::not_found));
        contact_id = *item.id;
        ++result.updated;
      } else {
        contact_id = insert_contact(db, row, created_by);
        ++result.inserted;
      }
      if (!item.set_tags) continue;
      std::vector<std::int64_t> ids;
      for (const auto& raw : item.tags) {
        if (ids.size() == kMaxTagsPerContact) break;  // the rest is ignored, not created
        auto name = text::trim(raw);
        if (name.empty()) continue;
        std::int64_t id = tag_id_for(std::string(name));
        bool seen = false;
        for (auto x : ids) seen = seen || x == id;
        if (!seen) ids.push_back(id);
      }
      replace_contact_tags(db, contact_id, ids);
    } catch (const Failure& e) {
      fail(std::string(contacts::texts::import_row) + std::to_string(i + 1) + ": " + e.what());
    }
  }
  tx.commit();
  return result;
}

static const Registration contacts_commands{
    command("add_contact", Runs::task, add_contact, arg<ContactInput>("contact")),
    command("update_contact", Runs::task, update_contact, arg<std::int64_t>("id"), arg<ContactInput>("contact")),
    command("delete_contact", Runs::task, delete_contact, arg<std::int64_t>("id")),
    command("get_contacts", Runs::task, get_contacts),
    command("bulk_import_contacts", Runs::task, bulk_import_contacts, arg<std::vector<BulkContactItem>>("items")),
};

}  // namespace orv
