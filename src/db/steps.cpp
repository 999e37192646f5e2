/*
 * Collects upgrade functions and repair steps that register themselves during static
 * initialisation, and runs one repair step against a database. The file's user_version is what
 * orders the repairs: a step checks it before working and raises it to its own number in the same
 * transaction. Callers therefore need to run the repairs in the ascending order in which they are
 * handed out.
 */
#include "db/steps.h"
#include "core/console.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace orv::db {
namespace {

// A function-local static is built on first use, so registrations from other source files work
// whatever order their statics are built in. The empty braces null every slot, which the duplicate
// check relies on.
std::array<UpgradeFn, 3>& upgrades() {
  static std::array<UpgradeFn, 3> a{};
  return a;
}
std::vector<RepairStep>& repairs() {
  static std::vector<RepairStep> v;
  return v;
}

}  // namespace

// Registration happens while the program's statics are built; two steps for
// one place is a programming error that must not pass unnoticed.
RegisterUpgrade::RegisterUpgrade(UpgradeSlot slot, UpgradeFn fn) {
  auto& a = upgrades();
  auto i = static_cast<std::size_t>(slot);
  if (a[i]) throw std::logic_error("two upgrade steps registered for one slot");
  a[i] = fn;
}

RegisterRepair::RegisterRepair(RepairStep step) {
  auto& v = repairs();
  if (step.number < 3 || step.number > kNewestSchemaVersion) throw std::logic_error("repair step number out of range");
  for (const auto& s : v)
    if (s.number == step.number) throw std::logic_error("two repair steps registered for one number");
  v.push_back(step);
}

// Gives null for a slot that nothing registered.
UpgradeFn registered_upgrade(UpgradeSlot slot) { return upgrades()[static_cast<std::size_t>(slot)]; }

std::vector<RepairStep> registered_repairs() {
  auto v = repairs();
  // Registration order across source files is not fixed, so the copy is sorted by number.
  std::sort(v.begin(), v.end(), [](const RepairStep& a, const RepairStep& b) { return a.number < b.number; });
  return v;
}

Result<std::int64_t> read_user_version(Connection& c) {
  return catch_text([&]() -> Result<std::int64_t> {
    auto v = c.one_i64("PRAGMA user_version");
    if (!v) return err("PRAGMA user_version returned no value");
    return *v;
  });
}

constexpr std::string_view kCreateRepairLog =
    "CREATE TABLE IF NOT EXISTS repair_log ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "repaired_at TEXT DEFAULT CURRENT_TIMESTAMP, "
    "repair TEXT NOT NULL, "
    "table_name TEXT NOT NULL, "
    "row_id INTEGER NOT NULL, "
    "column_name TEXT NOT NULL, "
    "old_value TEXT, "
    "new_value TEXT, "
    "note TEXT)";

bool run_repair_step(Connection& c, const RepairStep& step) {
  auto version = read_user_version(c);
  // Step 3 is the entry point: it accepts any version below 3, even an unreadable one. Later steps
  // need exactly the version before theirs, so if step 5 fails the version stays 4 and step 6
  // declines.
  if (step.number == 3) {
    if (version.ok() && *version >= 3) return false;
  } else if (!version.ok() || *version != step.number - 1) {
    return false;
  }
  std::string line;
  bool changed = false;
  try {
    // SQLite keeps user_version inside the database file, so a rollback undoes the repair and its
    // number together.
    Tx tx(c);
    if (step.writes_log) c.exec(kCreateRepairLog);
    // Counted after the log table is created, so only rows touched by the repair itself mark it as
    // changed.
    const auto before = sqlite3_total_changes64(c.raw());
    auto r = step.repair(c);
    changed = sqlite3_total_changes64(c.raw()) != before;
    if (!r.ok()) fail(r.error());
    line = std::move(r).value();
    // The number is one of the program's own constants (3 to 9).
    c.exec("PRAGMA user_version = " + std::to_string(step.number));
    tx.commit();
  } catch (const std::exception& e) {
    // SQLite ends the transaction itself on some errors, and a ROLLBACK with none open would fail.
    if (c.in_transaction()) sqlite3_exec(c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    print_error_line(std::string(step.failure_prefix) + e.what());
    return false;
  }
  // A step that found nothing to repair (every step on a new file) says nothing.
  if (changed) print_line(line);
  // True means the step was committed, even if it changed no rows.
  return true;
}

}  // namespace orv::db
