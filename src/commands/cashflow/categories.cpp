// Income and expense categories: two tables of one shape. A category can only
// be added; its name is unique within its table, which the table's own
// constraint enforces.
#include <vector>

#include "commands/cashflow/cashflow.h"
#include "commands/ledger/ledger.h"
#include "core/trim.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::cashflow {

namespace {

namespace t = db::typed;

// By name in byte order; a stored 0 is the only inactive mark.
std::vector<CashflowCategory> list_categories(db::Connection& db, const CashflowKind& k) {
  auto s = db.prepare("SELECT id, name, description, COALESCE(is_active, 1) FROM " + std::string(k.category_table) +
                      " ORDER BY name");
  std::vector<CashflowCategory> out;
  while (s.step())
    out.push_back(
        {.id = t::i64(s, 0), .name = t::text(s, 1), .description = t::opt_text(s, 2), .is_active = t::i32(s, 3) != 0});
  return out;
}

Result<std::int64_t> add_category(db::Connection& db, const CashflowKind& k, const CategoryInput& c) {
  std::string name = text::trimmed(c.name);
  if (name.empty()) return err(std::string(texts::category_name_required));
  return db.insert(
      "INSERT INTO " + std::string(k.category_table) + " (name, description, is_active) VALUES (?1, ?2, 1)", name,
      ledger::trim_optional_text(c.description));
}

Result<std::vector<CashflowCategory>> get_income_categories(db::Connection& db) {
  return list_categories(db, income_kind);
}
Result<std::vector<CashflowCategory>> get_expense_categories(db::Connection& db) {
  return list_categories(db, expense_kind);
}
Result<std::int64_t> add_income_category(db::Connection& db, CategoryInput category) {
  return add_category(db, income_kind, category);
}
Result<std::int64_t> add_expense_category(db::Connection& db, CategoryInput category) {
  return add_category(db, expense_kind, category);
}

const Registration categories_commands{
    command("get_income_categories", Runs::task, get_income_categories),
    command("get_expense_categories", Runs::task, get_expense_categories),
    command("add_income_category", Runs::task, add_income_category, arg<CategoryInput>("category")),
    command("add_expense_category", Runs::task, add_expense_category, arg<CategoryInput>("category")),
};

}  // namespace

}  // namespace orv::cashflow
