#include "db/open.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/location.h"
#include "db/prepared_record.h"
#include "db/schema.h"
#include "db/upgrades.h"

namespace orv::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPragmas =
    "PRAGMA journal_mode = WAL;"
    "PRAGMA synchronous = FULL;"
    "PRAGMA foreign_keys = ON;"
    "PRAGMA busy_timeout = 5000;"
    "PRAGMA wal_autocheckpoint = 1000;"
    "PRAGMA temp_store = MEMORY;"
    "PRAGMA cache_size = -20000;";

constexpr std::string_view kCostLayersPrefix = "cost layers migration: ";

// Steps whose failure leaves the data as it was; the same statement runs
// again at the next opening.
void ignored(Connection& c, std::string_view sql) {
  try {
    c.exec(sql);
  } catch (const Failure&) {
  }
}
void ignored_each(Connection& c, upgrade::Group g) {
  for (std::string_view s : g) ignored(c, s);
}

// Whether a table of marks holds any; a table that cannot be read counts as
// holding some, so that the step that follows the marks runs and decides.
bool has_marks(Connection& c, std::string_view table) {
  try {
    return c.one_i64("SELECT EXISTS (SELECT 1 FROM " + std::string(table) + ")").value_or(1) != 0;
  } catch (const Failure&) {
    return true;
  }
}

// Ignored steps run in one transaction: each statement on its own would take
// and give back the write lock even when it changes nothing, which costs
// more than finding that out. A statement that fails is undone alone; when
// SQLite gives up the whole transaction, the rest run on their own, and a
// commit that fails takes the steps back for the next opening.
template <class F>
void ignored_together(Connection& c, F&& steps) {
  try {
    c.exec("BEGIN");
  } catch (const Failure&) {
    steps();
    return;
  }
  steps();
  if (!c.in_transaction()) return;
  try {
    c.exec("COMMIT");
  } catch (const Failure&) {
    ignored(c, "ROLLBACK");
  }
}

void run_upgrade(Connection& c, UpgradeFn fn, std::string_view prefix = "") {
  if (!fn) return;
  auto r = fn(c);
  if (!r.ok()) fail(std::string(prefix) + r.error());
}

// Inserts a default row when its table is empty or cannot be counted.
void insert_when_empty(Connection& c, std::string_view table_count, auto&& insert) {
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

// Repairs never end the opening; each one reports its own outcome.
void run_repairs(Connection& c, const OpeningSteps& steps) {
  for (const auto& r : steps.repairs) run_repair_step(c, r);
}

// FNV-1a, 64 bits: a digest to notice change, not to resist forgery.
struct Digest {
  std::uint64_t h = 14695981039346656037ULL;
  void add(std::string_view s) {
    for (unsigned char ch : s) {
      h ^= ch;
      h *= 1099511628211ULL;
    }
    h ^= 0xff;  // ends each part, so "ab"+"c" differs from "a"+"bc"
    h *= 1099511628211ULL;
  }
  std::string text() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }
};

// Which preparation this is: every statement it runs, so that a program
// whose preparation differs in any of them prepares the file in full. The
// revision counts changes of the preparation's logic that its statements
// do not show.
const std::string& preparation_stamp() {
  static const std::string stamp = [] {
    Digest d;
    d.add("preparation revision 4");
    for (std::string_view s : {upgrade::kEarlyContactsType,
                               upgrade::kEarlyDocumentsInvoiceNumber,
                               schema::kMain,
                               schema::kSeeds,
                               schema::kInsertSettingIfMissing,
                               schema::kSellerAddressDetailBackfill,
                               schema::kTags,
                               schema::kContactTagsMoved,
                               schema::kManualDebts,
                               schema::kSmsAndCrm,
                               schema::kCrmNextContactIndex,
                               schema::kChequeBooksAndTemplates,
                               schema::kChequesIssuedBookIndex,
                               schema::kDefaultChequeTemplateItems,
                               schema::kInsertDefaultChequeTemplate,
                               schema::kCostLayers,
                               schema::kAdminRecoveryCodes,
                               schema::kFinancialAccounts,
                               schema::kInsertDefaultCashAccount,
                               schema::kAccountTransfers,
                               schema::kNotifications,
                               upgrade::kNotificationsRemoteId,
                               schema::kNotificationsRemoteIdIndex,
                               schema::kManualPaymentSettlements,
                               schema::kChequeManualPaymentIndexes,
                               schema::kLateIndexes,
                               schema::kReadIndexes,
                               schema::kBackfillIndexes,
                               schema::kOpeningRecord})
      d.add(s);
    for (std::string_view key : schema::kSellerSettingKeys) d.add(key);
    for (upgrade::Group g :
         {upgrade::kGroupA, upgrade::kGroupB, upgrade::kGroupC, upgrade::kGroupD, upgrade::kGroupE, upgrade::kGroupF,
          upgrade::kGroupG, upgrade::kGroupH, upgrade::kGroupI, upgrade::kGroupJ, upgrade::kBackfillPaymentType,
          upgrade::kBackfillContacts, upgrade::kBackfillDocumentsEarly, upgrade::kBackfillDocumentsLate,
          upgrade::kBackfillPaymentTotals, upgrade::kBackfillLayerSalePrice})
      for (std::string_view s : g) d.add(s);
    return d.text();
  }();
  return stamp;
}

// Which schema the file has: SQLite counts every change of any table, index
// or trigger in the file's header, whichever program makes it, so an equal
// count means the schema this preparation left. (A VACUUM counts too, and
// brings one full preparation.) Reading the count costs next to nothing; a
// digest of every statement of the schema took a tenth of the opening of a
// prepared file.
std::string schema_count(Connection& c) {
  return "schema " + std::to_string(c.one_i64("PRAGMA schema_version").value_or(0));
}

std::string prepared_value(Connection& c) { return preparation_stamp() + " " + schema_count(c); }

bool already_prepared(Connection& c) {
  try {
    auto v = c.one_text("SELECT value FROM opening_record WHERE key = 'prepared'");
    return v && *v == prepared_value(c);
  } catch (const Failure&) {
    return false;  // no record table: a file no opening of this program finished
  }
}

// Written last, once everything before has run; a failure to write it only
// means that the next opening prepares the file in full again.
void record_prepared(Connection& c) {
  try {
    c.exec(schema::kOpeningRecord);
    c.run("INSERT OR REPLACE INTO opening_record (key, value) VALUES ('prepared', ?1)", prepared_value(c));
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

  for (std::string_view key : schema::kSellerSettingKeys) {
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
  upgrade::settle_payment_totals(c, false);

  insert_when_empty(c, "SELECT COUNT(*) FROM cheque_print_templates",
                    [&] { c.run(schema::kInsertDefaultChequeTemplate, schema::kDefaultChequeTemplateItems); });

  c.exec(schema::kCostLayers);
  upgrade::add_columns(c, upgrade::kGroupH);
  ignored_each(c, upgrade::kBackfillLayerSalePrice);

  run_upgrade(c, steps.cost_layers, kCostLayersPrefix);

  ignored(c, schema::kAdminRecoveryCodes);
  c.exec(schema::kFinancialAccounts);
  insert_when_empty(c, "SELECT COUNT(*) FROM financial_accounts", [&] { c.run(schema::kInsertDefaultCashAccount); });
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
  c.exec(schema::kReadIndexes);
  c.exec(schema::kBackfillIndexes);

  run_upgrade(c, steps.version_2);
  run_repairs(c, steps);
  record_prepared(c);
}

// A file this preparation already brought to its end, whose schema has not
// changed since and whose seeded rows are all still there, needs none of the
// creating, adding and seeding above. What rows written since may still need
// runs as before, each cheaply: the back-fills through the indexes of their
// own conditions, the payment totals and the tags for the rows marked since,
// and the conversions, which decide from the file's version or a setting.
void prepare_again(Connection& c, const OpeningSteps& steps) {
  ignored_together(c, [&] {
    ignored_each(c, upgrade::kBackfillPaymentType);
    ignored_each(c, upgrade::kBackfillContacts);
    ignored(c, schema::kSellerAddressDetailBackfill);
    ignored_each(c, upgrade::kBackfillDocumentsEarly);
    ignored_each(c, upgrade::kBackfillDocumentsLate);
  });
  // The tags and payment totals of rows marked since; with no marks there is
  // nothing to look at.
  if (has_marks(c, "contact_tags_pending")) upgrade::migrate_contact_tags(c, true);  // a transaction of its own
  ignored_together(c, [&] {
    if (has_marks(c, "payment_totals_pending")) upgrade::settle_payment_totals(c, true);
    ignored_each(c, upgrade::kBackfillLayerSalePrice);
  });
  run_upgrade(c, steps.version_1);
  run_upgrade(c, steps.cost_layers, kCostLayersPrefix);
  run_upgrade(c, steps.version_2);
  run_repairs(c, steps);
}

// The opening's own triggers as SQLite stores their text, read once from a
// database in memory that holds the tables they are made on.
const std::set<std::pair<std::string, std::string>>& own_triggers() {
  static const std::set<std::pair<std::string, std::string>> own = [] {
    std::set<std::pair<std::string, std::string>> out;
    auto mem = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
    auto read = [&] {
      auto s = mem->prepare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
      while (s.step()) out.emplace(s.text(0), s.text(1));
    };
    for (std::string_view batch : {schema::kMain, schema::kSeeds, schema::kTags, schema::kChequeBooksAndTemplates,
                                   schema::kFinancialAccounts, schema::kOpeningRecord})
      mem->exec(batch);
    read();
    mem->exec(schema::kRetiredTriggers);
    read();
    return out;
  }();
  return own;
}

}  // namespace

std::vector<std::string> foreign_schema_objects(Connection& c) {
  const auto& own = own_triggers();
  std::vector<std::string> out;
  auto s = c.prepare(
      "SELECT type, name, COALESCE(sql, '') FROM sqlite_master WHERE type IN ('trigger', 'view') OR (type = 'table' "
      "AND sql LIKE 'CREATE VIRTUAL TABLE%') ORDER BY name");
  while (s.step()) {
    std::string type = s.text(0), name = s.text(1), sql = s.text(2);
    if (type == "trigger" && own.count({name, sql})) continue;
    out.push_back(std::move(name));
  }
  return out;
}

namespace {

// The listings are written for the plans SQLite picks from the schema alone.
// Statistics that another tool left in the file (ANALYZE, PRAGMA optimize)
// can make it trade an index search for a scan inside a loop, and a listing
// that took a second take minutes; they are dropped before anything runs.
// (Dropping them changes the schema, so such a file is prepared in full once.)
void drop_statistics(Connection& c) {
  for (std::string_view table : {"sqlite_stat1", "sqlite_stat4"})
    if (c.table_exists(table)) c.exec(std::string("DROP TABLE ") + std::string(table));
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
  for (std::string_view suffix : {"-wal", "-shm"}) keep_private_file(name + std::string(suffix));

  try {
    auto c = Connection::open(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    c->exec(kPragmas);
    // Every preparation step can be repeated, and the write-ahead log keeps the
    // file whole without a sync per commit; a crash can only take back the
    // last steps, which the next opening runs again. Syncing each of the
    // preparation's many small commits would make every opening wait on the
    // disk for nothing. Commands run with full synchronisation.
    c->exec("PRAGMA synchronous = NORMAL;");
    drop_statistics(*c);
    if (already_prepared(*c))
      prepare_again(*c, steps);
    else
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

void apply_connection_pragmas(Connection& c) { c.exec(kPragmas); }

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

bool file_prepared(Connection& c) { return already_prepared(c); }

void record_file_prepared(Connection& c) { record_prepared(c); }

}  // namespace orv::db
