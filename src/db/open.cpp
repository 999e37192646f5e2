#include "db/open.h"

#include <memory>
#include <mutex>
#include <vector>

#include "db/location.h"
#include "db/schema.h"
#include "db/upgrades.h"

namespace orv::db {
namespace fs = std::filesystem;

namespace {

const char* const kPragmas =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = FULL;"
    "PRAGMA foreign_keys = ON;"
    "PRAGMA busy_timeout = 5000;"
    "PRAGMA wal_autocheckpoint = 1000;"
    "PRAGMA temp_store = MEMORY;"
    "PRAGMA cache_size = -20000;";

const char* const kCostLayersPrefix = "cost layers migration: ";

// Steps whose failure leaves the data as it was; the same statement runs
// again at the next opening.
void ignored(Connection& c, std::string_view sql) {
  try {
    c.exec(sql);
  } catch (const Failure&) {
  }
}
void ignored_each(Connection& c, upgrade::Group g) {
  for (const char* s : g) ignored(c, s);
}

void run_upgrade(Connection& c, UpgradeFn fn, const char* prefix = "") {
  if (!fn) return;
  auto r = fn(c);
  if (!r.ok()) fail(prefix + r.error());
}

// Inserts a default row when its table is empty or cannot be counted.
void insert_when_empty(Connection& c, const char* table_count, auto&& insert) {
  std::optional<std::int64_t> n;
  try {
    n = c.one_i64(table_count);
  } catch (const Failure&) {
  }
  if (n && *n != 0) return;
  try {
    insert();
  } catch (const Failure&) {
  }
}

// Every step of the opening, in order. Each statement commits on its own; a
// throw ends the opening with that text (what ran before stays applied and is
// repeated harmlessly at the next opening).
void prepare(Connection& c, const OpeningSteps& steps) {
  // The main batch indexes contacts.type and documents.invoice_number, which
  // the tables of the first versions lack; on a new file these fail for want
  // of the tables.
  ignored(c, upgrade::kEarlyContactsType);
  ignored(c, upgrade::kEarlyDocumentsInvoiceNumber);

  c.exec(schema::kMain);
  c.exec(schema::kSeeds);

  upgrade::add_columns(c, upgrade::kGroupA);
  ignored_each(c, upgrade::kBackfillPaymentType);
  upgrade::add_columns(c, upgrade::kGroupB);
  ignored_each(c, upgrade::kBackfillContacts);

  for (const char* key : schema::kSellerSettingKeys) {
    try {
      c.run(schema::kInsertSettingIfMissing, key, "");
    } catch (const Failure&) {
    }
  }
  ignored(c, schema::kSellerAddressDetailBackfill);

  ignored_each(c, upgrade::kBackfillDocumentsEarly);
  upgrade::rebuild_legacy_documents_table(c);
  upgrade::add_document_type_from_type(c);
  upgrade::add_columns(c, upgrade::kGroupC);
  ignored_each(c, upgrade::kBackfillDocumentsLate);
  upgrade::add_columns(c, upgrade::kGroupD);

  run_upgrade(c, steps.version_1);

  upgrade::add_columns(c, upgrade::kGroupE);
  upgrade::migrate_contact_tags(c);
  c.exec(schema::kManualDebts);
  c.exec(schema::kSmsAndCrm);
  upgrade::add_columns(c, upgrade::kGroupF);
  ignored(c, schema::kCrmNextContactIndex);
  c.exec(schema::kChequeBooksAndTemplates);
  upgrade::add_columns(c, upgrade::kGroupG);
  ignored(c, schema::kChequesIssuedBookIndex);
  ignored_each(c, upgrade::kBackfillPaymentTotals);

  insert_when_empty(c, "SELECT COUNT(*) FROM cheque_print_templates",
                    [&] { c.run(schema::kInsertDefaultChequeTemplate, schema::kDefaultChequeTemplateItems); });

  c.exec(schema::kCostLayers);
  upgrade::add_columns(c, upgrade::kGroupH);
  ignored_each(c, upgrade::kBackfillLayerSalePrice);

  run_upgrade(c, steps.cost_layers, kCostLayersPrefix);

  ignored(c, schema::kAdminRecoveryCodes);
  c.exec(schema::kFinancialAccounts);
  insert_when_empty(c, "SELECT COUNT(*) FROM financial_accounts",
                    [&] { c.run(schema::kInsertDefaultCashAccount); });
  upgrade::add_columns(c, upgrade::kGroupI);
  ignored(c, schema::kAccountTransfers);

  // On a file whose notifications table predates remote_id the batch's index
  // fails; the column and the index follow, and there a failure counts.
  ignored(c, schema::kNotifications);
  upgrade::add_column_if_missing(c, upgrade::kNotificationsRemoteId);
  c.exec(schema::kNotificationsRemoteIdIndex);

  c.exec(schema::kManualPaymentSettlements);
  upgrade::add_columns(c, upgrade::kGroupJ);
  c.exec(schema::kChequeManualPaymentIndexes);
  c.exec(schema::kLateIndexes);

  run_upgrade(c, steps.version_2);

  // Repairs never end the opening; each one reports its own outcome.
  for (const auto& r : steps.repairs) run_repair_step(c, r);
}

}  // namespace

OpeningSteps OpeningSteps::registered() {
  OpeningSteps s;
  s.version_1 = registered_upgrade(UpgradeSlot::version_1);
  s.cost_layers = registered_upgrade(UpgradeSlot::cost_layers);
  s.version_2 = registered_upgrade(UpgradeSlot::version_2);
  s.repairs = registered_repairs();
  return s;
}

Result<std::unique_ptr<Connection>> open_database(const fs::path& file) {
  return open_database(file, OpeningSteps::registered());
}

Result<std::unique_ptr<Connection>> open_database(const fs::path& file, const OpeningSteps& steps) {
  // An absolute path is never read as a "file:" URI, whatever the user typed.
  std::error_code ec;
  fs::path path = file.is_absolute() ? file : fs::absolute(file, ec);
  if (ec) return err("Invalid path: " + file.string());

  fs::path folder = path.parent_path();
  if (!folder.empty()) {
    (void)fs::status(folder, ec);
    if (ec) {
      ec.clear();
      fs::create_directories(folder, ec);
      if (ec) return err("Invalid path: " + folder.string());
    }
  }

  std::string name = path.string();
  if (name.find('\0') != std::string::npos) return err("Invalid path: " + name);

  // SQLite gives the -wal and -shm files the mode of the database file; those
  // left by an earlier run are tightened as well.
  create_private_file(path);
  for (const char* suffix : {"-wal", "-shm"}) keep_private_file(name + suffix);

  try {
    auto c = Connection::open(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                        SQLITE_OPEN_NOMUTEX);
    c->exec(kPragmas);
    // Every preparation step can be repeated, and the write-ahead log keeps the
    // file whole without a sync per commit; a crash can only take back the
    // last steps, which the next opening runs again. Syncing each of the
    // preparation's many small commits would make every opening wait on the
    // disk for nothing. Commands run with full synchronisation.
    c->exec("PRAGMA synchronous = NORMAL;");
    prepare(*c, steps);
    c->exec("PRAGMA synchronous = FULL;");
    return c;
  } catch (const Failure& e) {
    return err(e.what());
  }
}

namespace {

// The process's states, freed by the static destruction of a normal exit, so
// that a leak check at exit finds nothing left behind. The program itself
// ends with _exit while its threads may still run, and frees nothing.
void keep_until_exit(std::unique_ptr<DbState> state) {
  static std::mutex m;
  static std::vector<std::unique_ptr<DbState>> states;
  std::lock_guard<std::mutex> l(m);
  states.push_back(std::move(state));
}

}  // namespace

Result<void> init_database(const fs::path& app_data, DbState*& state) {
  if (app_data.empty()) return err("Failed to get app data directory");
  auto path = resolve_db_path(app_data);
  if (!path.ok()) return err(path.error());
  if (state) return switch_database(*state, *path);
  auto conn = open_database(*path);
  if (!conn.ok()) return err(conn.error());
  // The one state of the process; it lives until the process ends.
  auto owned = std::make_unique<DbState>(std::move(conn).value(), path->string());
  state = owned.get();
  keep_until_exit(std::move(owned));
  return ok();
}

Result<void> switch_database(DbState& state, const fs::path& file) {
  auto conn = open_database(file);
  if (!conn.ok()) return err(conn.error());
  std::error_code ec;
  fs::path abs = file.is_absolute() ? file : fs::absolute(file, ec);
  std::unique_ptr<Connection> old;
  {
    auto guard = state.lock();
    old = state.replace(guard, std::move(conn).value(), abs.string());
    old.reset();  // closed before anyone can reach the new one
  }
  return ok();
}

}  // namespace orv::db
