#include "commands/contacts/tags.h"

#include "commands/contacts/contacts.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv {

Result<std::vector<Tag>> get_tags(db::Connection& db) {
  // Byte order of the names: digits, upper-case Latin, lower-case Latin, Persian.
  auto s = db.prepare("SELECT id, name, created_at FROM tags ORDER BY name");
  return db::read_records<Tag>(s);
}

// Names are unique byte for byte (the table's UNIQUE constraint answers a
// duplicate): letter case and zero-width non-joiners make different names.
Result<std::int64_t> add_tag(db::Connection& db, const std::string& name) {
  auto t = text::trim(name);
  if (t.empty()) return err(std::string(tags::texts::name_required));
  return db.insert("INSERT INTO tags (name) VALUES (?1)", t);
}

Result<void> update_tag(db::Connection& db, std::int64_t id, const std::string& name) {
  auto t = text::trim(name);
  if (t.empty()) return err(std::string(tags::texts::name_required));
  db.run("UPDATE tags SET name = ?2 WHERE id = ?1", id, t);
  return ok();
}

// The tag's assignments go with it by cascade; other tags of those contacts
// keep their slots.
Result<void> delete_tag(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM tags WHERE id = ?1", id);
  return ok();
}

Result<std::vector<std::int64_t>> get_contact_tags(db::Connection& db, std::int64_t contact_id) {
  if (!contact_exists(db, contact_id)) return err(std::string(contacts::texts::not_found));
  std::vector<std::int64_t> out;
  auto s = db.prepare("SELECT tag_id FROM contact_tags WHERE contact_id = ?1 ORDER BY slot");
  s.bind(1, contact_id);
  while (s.step()) out.push_back(s.i64(0));
  return out;
}

void replace_contact_tags(db::Connection& db, std::int64_t contact_id, const std::vector<std::int64_t>& tag_ids) {
  db.run("DELETE FROM contact_tags WHERE contact_id = ?1", contact_id);
  std::int64_t slot = 1;
  for (auto id : tag_ids)
    db.run("INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (?1, ?2, ?3)", contact_id, id, slot++);
}

Result<void> set_contact_tags(db::Connection& db, const ContactTagInput& payload) {
  // The limit comes first, before the contact is looked at.
  if (payload.tag_ids.size() > kMaxTagsPerContact) return err(std::string(tags::texts::too_many));
  if (!contact_exists(db, payload.contact_id)) return err(std::string(contacts::texts::not_found));
  for (auto id : payload.tag_ids)
    if (!db.exists("SELECT 1 FROM tags WHERE id = ?1", id))
      return err(std::string(tags::texts::unknown_tag) + std::to_string(id));
  db::Tx tx(db);
  replace_contact_tags(db, payload.contact_id, payload.tag_ids);
  tx.commit();
  return ok();
}

static const Registration tags_commands{
    command("get_tags", Runs::task, get_tags),
    command("add_tag", Runs::task, add_tag, arg<std::string>("name")),
    command("update_tag", Runs::task, update_tag, arg<std::int64_t>("id"), arg<std::string>("name")),
    command("delete_tag", Runs::task, delete_tag, arg<std::int64_t>("id")),
    command("get_contact_tags", Runs::task, get_contact_tags, arg<std::int64_t>("contactId")),
    command("set_contact_tags", Runs::task, set_contact_tags, arg<ContactTagInput>("payload")),
};

}  // namespace orv
