#pragma once
// The one-time data conversions that the opening runs at fixed places: the
// two versioned steps, the cost-layer build and the numbered repair steps.
// They belong to the subsystems whose data they convert; each registers
// itself here once, and open_database runs whatever is registered:
//
//   // in the owning family's file
//   static Result<void> convert_service_products(db::Connection& c);
//   static const db::RegisterUpgrade reg_v1{db::UpgradeSlot::version_1, convert_service_products};
//
//   static Result<std::string> settle_return_credits(db::Connection& c);  // returns the success line
//   static const db::RegisterRepair reg_v3{{3, "[Migration] settling credits on returns failed, "
//                                               "will retry next start: ", false, settle_return_credits}};
//
// The schema version (PRAGMA user_version) records how far a file has come:
// 1 and 2 after the versioned steps, then 3 to 9 after each repair.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/connection.h"

namespace orv::db {

inline constexpr std::int64_t kNewestSchemaVersion = 9;

// Where in the opening an upgrade runs. Each slot holds at most one step.
enum class UpgradeSlot {
  version_1,    // after the add-column group D; decides from the version itself
  cost_layers,  // after the cost-layer tables exist; decides from its own setting
  version_2,    // after the last indexes; decides from the version itself
};

// A fatal step: its error ends the opening (the cost-layer build's error is
// prefixed with "cost layers migration: "). It runs without a transaction of
// its own and must decide by itself whether it has anything to do.
using UpgradeFn = Result<void> (*)(Connection&);

struct RegisterUpgrade {
  RegisterUpgrade(UpgradeSlot slot, UpgradeFn fn);
};

// A numbered repair (3 to 9). The frame (run_repair_step) gives it its own
// transaction, the version gate and the printed lines.
struct RepairStep {
  int number;                       // the schema version it sets
  std::string_view failure_prefix;  // "[Migration] ... failed, will retry next start: "
  bool writes_log;                  // creates repair_log inside its transaction first
  // Does the repair inside the open transaction; returns the success line
  // (without the line end), or an error text that undoes the step.
  Result<std::string> (*repair)(Connection&);
};

struct RegisterRepair {
  explicit RegisterRepair(RepairStep step);
};

UpgradeFn registered_upgrade(UpgradeSlot slot);
// Registered repairs in ascending number.
std::vector<RepairStep> registered_repairs();

// PRAGMA user_version through the statement cache.
Result<std::int64_t> read_user_version(Connection& c);

extern const std::string_view kCreateRepairLog;

// Runs one repair in its frame: step 3 runs when the version is below 3 or
// cannot be read, step N > 3 only when it is exactly N - 1. Success commits
// the repair with the new version and, when the repair changed a row, prints
// its line on standard output; a
// failure rolls everything back and prints the failure line on standard
// error. Never throws. Returns whether the step ran and committed.
bool run_repair_step(Connection& c, const RepairStep& step);

}  // namespace orv::db
