#include "commands/money/cheque_templates.h"

#include <vector>

#include "db/record_row.h"
#include "table/command.h"

namespace orv::cheque_templates {

namespace {

constexpr std::string_view kSelect =
    "SELECT id, name, width, height, items, is_default, created_at FROM cheque_print_templates";

Result<std::vector<ChequePrintTemplate>> get_cheque_print_templates(db::Connection& db) {
  auto s = db.prepare(std::string(kSelect) + " ORDER BY created_at DESC");
  return db::read_records<ChequePrintTemplate>(s);
}

// The default is the row marked exactly 1; a row marked with another non-zero
// value is listed as default but not found here.
Result<std::optional<ChequePrintTemplate>> get_default_cheque_print_template(db::Connection& db) {
  auto s = db.prepare(std::string(kSelect) + " WHERE is_default = 1 LIMIT 1");
  db::RecordReader<ChequePrintTemplate> rows(s);
  if (!s.step()) return std::optional<ChequePrintTemplate>();
  return std::optional<ChequePrintTemplate>(rows.read(s));
}

// Inserts (no id) or updates (the id given, answered even when no row has
// it). Saving with is_default clears every mark first; saving the marked
// template without it unmarks it.
Result<std::int64_t> save_cheque_print_template(db::Connection& db, const ChequePrintTemplateInput& t) {
  const bool make_default = t.is_default.value_or(false);
  db::Tx tx(db);
  if (make_default) db.run("UPDATE cheque_print_templates SET is_default=0");
  std::int64_t id = 0;
  if (!t.id) {
    id = db.insert(
        "INSERT INTO cheque_print_templates (name, width, height, items, is_default) VALUES (?1, ?2, ?3, ?4, ?5)",
        t.name, t.width, t.height, t.items, make_default ? 1 : 0);
  } else {
    db.run("UPDATE cheque_print_templates SET name=?1, width=?2, height=?3, items=?4, is_default=?5 WHERE id=?6",
           t.name, t.width, t.height, t.items, make_default ? 1 : 0, *t.id);
    id = *t.id;
  }
  tx.commit();
  return id;
}

// An id of no template commits all the same, leaving none marked.
Result<void> set_default_cheque_print_template(db::Connection& db, std::int64_t id) {
  db::Tx tx(db);
  db.run("UPDATE cheque_print_templates SET is_default=0");
  db.run("UPDATE cheque_print_templates SET is_default=1 WHERE id=?1", id);
  tx.commit();
  return ok();
}

// Deleting the default marks no other: the print page then has no default
// until the user marks one.
Result<void> delete_cheque_print_template(db::Connection& db, std::int64_t id) {
  db.run("DELETE FROM cheque_print_templates WHERE id=?1", id);
  return ok();
}

const Registration cheque_templates_commands{
    command("get_cheque_print_templates", Runs::inline_, get_cheque_print_templates),
    command("get_default_cheque_print_template", Runs::inline_, get_default_cheque_print_template),
    command("save_cheque_print_template", Runs::inline_, save_cheque_print_template,
            arg<ChequePrintTemplateInput>("template")),
    command("set_default_cheque_print_template", Runs::inline_, set_default_cheque_print_template,
            arg<std::int64_t>("id")),
    command("delete_cheque_print_template", Runs::inline_, delete_cheque_print_template, arg<std::int64_t>("id")),
};

}  // namespace

}  // namespace orv::cheque_templates
