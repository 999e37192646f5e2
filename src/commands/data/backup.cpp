// Backup, restore, the database file's health and maintenance, the table of
// connected installations, and the program's own exit.
#include "commands/data/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "access_control/access.h"
#include "commands/data/file_contents.h"
#include "commands/settings/settings.h"
#include "core/clock.h"
#include "core/trim.h"
#include "db/file_failure.h"
#include "db/foreign_file.h"
#include "db/location.h"
#include "db/open.h"
#include "db/steps.h"
#include "local_session/current_user.h"
#include "table/command.h"

namespace orv::backup {
namespace fs = std::filesystem;

namespace {

struct CloseDb {
  void operator()(sqlite3* h) const { sqlite3_close_v2(h); }
};
using OwnedDb = std::unique_ptr<sqlite3, CloseDb>;

bool exists_quietly(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

// The messages of a quick check on `h`: empty when it says "ok". A check that
// cannot run gives its one error text.
std::vector<std::string> quick_check(sqlite3* h) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, "PRAGMA quick_check(10)", -1, &st, nullptr) != SQLITE_OK) {
    out.push_back(sqlite3_errmsg(h));
    return out;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    if (auto t = sqlite3_column_text(st, 0)) out.emplace_back(reinterpret_cast<const char*>(t));
  }
  if (rc != SQLITE_DONE) out.push_back(sqlite3_errmsg(h));
  sqlite3_finalize(st);
  if (out.size() == 1 && out[0] == "ok") out.clear();
  return out;
}

}  // namespace

namespace {

// Empties the log into the file, so that the file holds every committed change.
Result<void> checkpoint(db::Connection& live) {
  char* msg = nullptr;
  if (sqlite3_exec(live.raw(), "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string m = msg ? msg : live.errmsg();
    sqlite3_free(msg);
    return err(std::string(texts::checkpoint_failed) + m);
  }
  return ok();
}

// A read-only connection of the file being copied, its pages mapped so that
// they are read where they lie in the system's file cache instead of being
// copied out page by page.
Result<OwnedDb> open_reader(const std::string& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  OwnedDb reader(raw);
  if (rc != SQLITE_OK)
    return err(std::string(texts::init_failed) + std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_busy_timeout(reader.get(), 5000);
  sqlite3_exec(reader.get(), "PRAGMA mmap_size = 2147418112;", nullptr, nullptr, nullptr);
  return reader;
}

// Opens a read transaction on `h` that lasts until the connection closes.
bool begin_reading(sqlite3* h) {
  return sqlite3_exec(h, "BEGIN; SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The live connection's count of commits made by other connections.
std::optional<std::int64_t> data_version(sqlite3* live) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(live, "PRAGMA data_version", -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<std::int64_t> v;
  if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

// The check of a copy, run on its own thread beside the copy, on a reader of
// the very snapshot the copy reads. The online backup moves pages as they
// are, so the copy holds exactly the b-trees of that snapshot (only counters
// in its header differ): whatever damage the check finds in the snapshot it
// would find in the copy, and the other way round. A write the system
// fails to make is answered by the copy's own steps and the final sync, not
// by the check, which reads the pages back from the file cache either way.
class CheckBeside {
 public:
  explicit CheckBeside(OwnedDb reader)
      : reader_(std::move(reader)), thread_([this] { problems_ = quick_check(reader_.get()); }) {}
  CheckBeside(const CheckBeside&) = delete;
  CheckBeside& operator=(const CheckBeside&) = delete;
  // A copy that failed needs no verdict: the check is cut short.
  ~CheckBeside() {
    if (thread_.joinable()) {
      sqlite3_interrupt(reader_.get());
      thread_.join();
    }
  }
  std::vector<std::string> verdict() {
    thread_.join();
    return problems_;
  }

 private:
  OwnedDb reader_;
  std::vector<std::string> problems_;
  std::thread thread_;
};

// The whole database of `source` is copied in one step of the online backup:
// in WAL mode that step reads one snapshot, so a writer on another connection
// neither blocks the copy nor makes it start over (copying a few pages per
// step restarts whenever the source changes, and a steady writer could keep
// it from ever finishing). With `beside`, a reader of the same snapshot, the
// check runs while the copy is written and synced; without it the written
// copy is checked afterwards.
Result<void> copy_into(sqlite3* source, const std::string& target, OwnedDb beside = nullptr) {
  std::optional<CheckBeside> check;
  if (beside) check.emplace(std::move(beside));
  // The copy holds the same books and password hashes as the live file.
  if (target.rfind("file:", 0) != 0) db::create_private_file(target);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(target.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  OwnedDb dest(raw);
  if (rc != SQLITE_OK)
    return err(std::string(texts::cannot_create) + std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  // The target is replaced whole and is of no use until the copy is complete,
  // so the copy keeps no journal and does not wait for the disk at each step;
  // the file is synced once, before success is reported.
  sqlite3_exec(dest.get(), "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF;", nullptr, nullptr, nullptr);
  sqlite3_backup* b = sqlite3_backup_init(dest.get(), "main", source, "main");
  if (!b) return err(std::string(texts::init_failed) + std::string(sqlite3_errmsg(dest.get())));
  do {
    rc = sqlite3_backup_step(b, -1);
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) return err(std::string(texts::backup_failed) + std::string(sqlite3_errmsg(dest.get())));
  if (!check) {
    // Every page the copy just wrote is still in the file cache: mapped, the
    // check reads them where they lie.
    sqlite3_exec(dest.get(), "PRAGMA mmap_size = 2147418112;", nullptr, nullptr, nullptr);
    auto problems = quick_check(dest.get());
    if (!problems.empty()) return err(std::string(texts::copy_damaged) + problems.front());
  }
  std::string written = sqlite3_db_filename(dest.get(), "main");
  dest.reset();
  int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return err(std::string(texts::backup_failed) + why);
  }
  ::close(fd);
  if (check) {
    auto problems = check->verdict();
    if (!problems.empty()) return err(std::string(texts::copy_damaged) + problems.front());
  }
  return ok();
}

// Reads the schema once, so that the read transaction begun later under the
// lock finds it already parsed.
bool read_schema(sqlite3* h) {
  return sqlite3_exec(h, "SELECT COUNT(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Starts the read transactions of `reader` and, when it can be shown to read
// the same snapshot, of `twin` (else `twin` is let go). Both begin while the
// caller holds the lock, so the live connection writes nothing in between;
// the live connection's data version, read before and after, shows that no
// other connection (another program on the same file) committed in between
// either.
bool begin_snapshot(sqlite3* live, sqlite3* reader, OwnedDb& twin) {
  if (!sqlite3_get_autocommit(live)) twin.reset();
  auto before = twin ? data_version(live) : std::nullopt;
  if (!begin_reading(reader)) return false;
  if (twin) {
    auto after = begin_reading(twin.get()) ? data_version(live) : std::nullopt;
    if (!before || !after || *after != *before) twin.reset();
  }
  return true;
}

// Empties the log into the file after a copy, on a connection of its own and
// without the lock: first every frame the readers allow, beside the live
// connection's writes, which it never blocks; then, only if no one writes or
// reads just then, the log is cut to nothing. A checkpoint others keep from
// completing is no failure: the log is emptied at a later one.
Result<void> checkpoint_beside(const std::string& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  OwnedDb h(raw);
  if (rc != SQLITE_OK)
    return err(std::string(texts::checkpoint_failed) + std::string(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  // Run as statements, which open the log on this new connection first (the
  // checkpoint call alone finds no log on a connection that has not read
  // yet); their rows only say how far they came.
  rc = sqlite3_exec(h.get(), "PRAGMA wal_checkpoint(PASSIVE); PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
                    nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
    return err(std::string(texts::checkpoint_failed) + std::string(sqlite3_errmsg(h.get())));
  return ok();
}

void at_unlocked_step(std::string_view step) {
  if (while_unlocked) while_unlocked(step);
}

}  // namespace

std::function<void(std::string_view step)> while_unlocked;

Result<void> copy_database_to(db::Connection& live, const std::string& target) {
  if (text::trim(target).empty()) return err(texts::target_blank);
  if (auto r = checkpoint(live); !r) return r;
  return copy_into(live.raw(), target);
}

// Only the start of the copy's read transactions holds the lock: the copy
// reads one snapshot of the file, log included, through read-only
// connections of its own, so it holds every change committed before it began
// and none made while it runs, and other commands go on using the database
// meanwhile. The log is emptied into the file afterwards, outside the lock too.
Result<void> backup_database_to_file(db::DbState& state, const std::string& target) {
  if (text::trim(target).empty()) return err(texts::target_blank);
  std::string source;
  {
    auto g = state.lock();
    const char* name = sqlite3_db_filename(g->raw(), "main");
    source = name ? name : "";
    // A database that lives in memory has no file to read beside it.
    if (source.empty()) {
      if (auto r = checkpoint(g.conn()); !r) return r;
      return copy_into(g->raw(), target);
    }
  }
  auto opened = open_reader(source);
  if (!opened) return err(opened.error());
  OwnedDb reader = std::move(opened).value();
  auto twin = open_reader(source);
  OwnedDb beside = twin && read_schema(twin->get()) ? std::move(twin).value() : nullptr;
  if (!read_schema(reader.get()))
    return err(std::string(texts::backup_failed) + std::string(sqlite3_errmsg(reader.get())));
  {
    auto g = state.lock();
    if (!begin_snapshot(g->raw(), reader.get(), beside))
      return err(std::string(texts::backup_failed) + std::string(sqlite3_errmsg(reader.get())));
  }
  at_unlocked_step("copy");
  if (auto r = copy_into(reader.get(), target, std::move(beside)); !r) return r;
  reader.reset();
  at_unlocked_step("checkpoint");
  return checkpoint_beside(source);
}

Result<void> record_last_backup(db::DbState& state) {
  auto g = state.lock();
  return catch_text(
      [&]() -> Result<void> {
        settings::store_text(g.conn(), settings::keys::kLastBackup, clock::local_time_text("%Y-%m-%d %H:%M:%S"));
        return ok();
      },
      [] {});
}

namespace {

// ---------------------------------------------------------------------------
// Copies

// Replies with the path exactly as it came. The time is recorded only after
// the copy passed its check; the lock is given up in between.
Result<std::string> backup_database(App& app, std::string target_path) {
  if (auto r = backup_database_to_file(*app.db, target_path); !r) return err(r.error());
  if (auto r = record_last_backup(*app.db); !r) return err(r.error());
  return target_path;
}

// A file may become the live database only when it is one of this program's
// databases (it has products and documents), is of a version this program
// knows, holds no trigger, view or virtual table of someone else's and passes
// the quick check. Inspected read-only with triggers and views off, so
// nothing in the file runs while it is looked at.
Result<void> check_restore_candidate(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  OwnedDb h(raw);
  if (rc != SQLITE_OK)
    return err(std::string(texts::prepare_failed) +
               db::file_failure_text("restore", raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  db::guard_foreign_file(h.get());
  db::Connection c(h.release());
  try {
    if (c.one_i64("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('products', 'documents')")
            .value_or(0) != 2)
      return err(texts::not_our_database);
    if (c.one_i64("PRAGMA user_version").value_or(0) > db::kNewestSchemaVersion) return err(texts::newer_version);
    auto foreign = db::foreign_schema_objects(c);
    if (!foreign.empty()) {
      std::string names;
      for (const auto& n : foreign) names += (names.empty() ? "" : "، ") + n;
      return err(std::string(texts::foreign_objects) + names);
    }
  } catch (const Failure& f) {
    return err(std::string(texts::prepare_failed) + db::file_failure_text("restore", f.what()));
  }
  auto problems = quick_check(c.raw());
  if (!problems.empty())
    return err(std::string(texts::prepare_failed) + db::file_failure_text("restore", problems.front()));
  return ok();
}

// Copies the chosen file, and its log when it has one, into `copy`: the
// source is opened without waiting (a pipe or device would block the read
// for ever) and must be a regular file.
Result<void> copy_regular_file(const fs::path& from, const fs::path& copy, bool required) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (in < 0) {
    if (!required && errno == ENOENT) return ok();
    return err(required && errno == ENOENT ? std::string(texts::source_missing)
                                           : std::string(texts::prepare_failed) + std::string(std::strerror(errno)));
  }
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return err(texts::not_regular_file);
  }
  std::error_code ec;
  fs::remove(copy, ec);
  db::create_private_file(copy);
  int out = ::open(copy.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return err(std::string(texts::prepare_failed) + std::string(std::strerror(errno)));
  }
  std::vector<char> buf(1 << 20);
  std::string failure;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failure = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        failure = std::strerror(errno);
        break;
      }
      done += w;
    }
    if (!failure.empty()) break;
  }
  ::close(in);
  if (::close(out) != 0 && failure.empty()) failure = std::strerror(errno);
  if (!failure.empty()) return err(std::string(texts::prepare_failed) + failure);
  return ok();
}

// The trial copy of a chosen file, removed with its side files when done.
struct TrialCopy {
  fs::path file;
  ~TrialCopy() {
    std::error_code ec;
    for (std::string_view tail : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + std::string(tail), ec);
  }
};

std::optional<std::string> read_whole(const fs::path& file) {
  if (!exists_quietly(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where the host has no dialog (browser mode) a path is typed by hand; it is
// checked the same way as a restore would check it, before the user is asked
// to confirm, and nothing is opened for writing.
Result<void> check_restore_file(App& app, std::string source_path) {
  if (!exists_quietly(source_path)) return err(texts::source_missing);
  TrialCopy trial{app.app_data / "restore-trial.db"};
  if (auto r = copy_regular_file(source_path, trial.file, true); !r) return r;
  if (auto r = copy_regular_file(source_path + "-wal", trial.file.string() + "-wal", false); !r) return r;
  return check_restore_candidate(trial.file.string());
}

// Where the host has no save dialog, the page hands the copy to the browser's
// download. The copy is written to a temporary file of its own, checked like
// every backup, read back as Base64 text and removed again, whatever happens.
Result<std::string> backup_database_copy(App& app) {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec);
  if (ec) return err(std::string(texts::cannot_create) + ec.message());
  std::string path = (dir / "orvandimax-backup-XXXXXX").string();
  int fd = ::mkstemp(path.data());
  if (fd < 0) return err(std::string(texts::cannot_create) + std::string(std::strerror(errno)));
  ::close(fd);
  struct Removed {
    std::string path;
    ~Removed() {
      std::error_code e;
      for (std::string_view tail : {"", "-wal", "-shm", "-journal"}) fs::remove(path + std::string(tail), e);
    }
  } removed{path};
  if (auto r = backup_database_to_file(*app.db, path); !r) return err(r.error());
  auto bytes = file_contents::read_file_bytes(path);
  if (!bytes) return err(std::string(texts::backup_failed) + bytes.error());
  if (auto r = record_last_backup(*app.db); !r) return err(r.error());
  return file_contents::encode_base64(*bytes);
}

// Switches to the chosen file. It is checked and prepared first on a copy,
// so that a file refused at any step is left exactly as it was; only a file
// whose copy came through becomes the live one. Whatever fails, the current
// database stays in use, and the override file is put back as it was, so that
// the next start opens the current database too and not the refused one.
Result<void> restore_database(App& app, std::string source_path) {
  if (!exists_quietly(source_path)) return err(texts::source_missing);
  {
    TrialCopy trial{app.app_data / "restore-trial.db"};
    if (auto r = copy_regular_file(source_path, trial.file, true); !r) return r;
    if (auto r = copy_regular_file(source_path + "-wal", trial.file.string() + "-wal", false); !r) return r;
    if (auto r = check_restore_candidate(trial.file.string()); !r) return r;
    auto prepared = db::open_database(trial.file);
    if (!prepared.ok()) return err(std::string(texts::prepare_failed) + prepared.error());
  }
  auto override_file = db::db_path_override_file(app.app_data);
  if (!override_file.ok()) return err(std::string(texts::override_failed) + override_file.error());
  auto previous = read_whole(*override_file);
  if (auto r = db::save_db_path_override(app.app_data, source_path); !r)
    return err(std::string(texts::override_failed) + r.error());
  auto opened = db::init_database(app.app_data, app.db);
  if (opened.ok()) return ok();
  std::error_code ec;
  if (previous) {
    std::ofstream(*override_file, std::ios::binary | std::ios::trunc) << *previous;
  } else {
    fs::remove(*override_file, ec);
  }
  return err(std::string(texts::prepare_failed) + opened.error());
}

// ---------------------------------------------------------------------------
// The file and its health

Result<std::string> get_database_path(App& app) {
  auto p = db::resolve_db_path(app.app_data);
  if (!p.ok()) return err(p.error());
  return p->string();
}

Result<DatabaseHealth> get_database_health(App& app) {
  auto where = db::database_location_status(app.app_data);
  if (!where.ok()) return err(where.error());
  DatabaseHealth h;
  h.configured_path = where->configured_path;
  h.default_path = where->default_path;
  h.primary_accessible = where->primary_accessible;
  h.using_fallback = where->using_fallback;
  auto g = app.db->lock();
  h.can_connect = true;
  try {
    auto st = g->prepare("PRAGMA integrity_check(100)");
    h.integrity_errors = db::collect_integrity_check_messages(st);
  } catch (const std::exception& e) {
    h.integrity_errors = {e.what()};
  }
  if (h.integrity_errors.size() == 1 && h.integrity_errors[0] == "ok") h.integrity_errors.clear();
  h.integrity_ok = h.integrity_errors.empty();
  return h;
}

// ---------------------------------------------------------------------------
// Maintenance

// VACUUM cannot run inside a transaction, and a half-done one must not be
// committed by it; the table rolls back whatever a body leaves open, so a
// transaction here means a caller holds one on purpose.
Result<void> reclaim_database_space(db::Connection& db) {
  if (db.in_transaction()) return err(texts::inside_transaction);
  db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
  db.clear_cache();
  db.exec("VACUUM;");
  // In WAL mode the rebuilt file reaches the disk, and shrinks, only when
  // the log is copied back into it.
  db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
  db::apply_connection_pragmas(db);
  return ok();
}

// Business tables, children before the rows they point to. Users, roles,
// permissions, settings, notifications and the repair log stay.
constexpr std::string_view kClearedTables[] = {
    "manual_payment_settlements",
    "document_item_cost_allocations",
    "product_cost_layers",
    "contact_tags",
    "sms_campaign_recipients",
    "sms_log",
    "contact_manual_payments",
    "installments",
    "installment_sales",
    "document_items",
    "document_payments",
    "stock_movements",
    "documents",
    "expenses",
    "incomes",
    "expense_categories",
    "income_categories",
    "cheques_received",
    "cheques_issued",
    "cheque_books",
    "cheque_print_templates",
    "manual_debts",
    "calendar_reminders",
    "crm_interactions",
    "crm_tasks",
    "sms_campaigns",
    "sms_templates",
    "products",
    "contacts",
    "tags",
    "import_meta",
    "active_sessions",
    "account_ledger_entries",
    "account_transfers",
    "financial_accounts",
    "payment_totals_pending",
    "contact_tags_pending",
};

// Foreign keys are off for the deletes (their order alone decides what goes)
// and on again afterwards on every path; PRAGMA foreign_keys is ignored
// inside a transaction, so it is switched around it.
struct ForeignKeysOff {
  explicit ForeignKeysOff(db::Connection& c) : c_(c) { c_.exec("PRAGMA foreign_keys=OFF;"); }
  ~ForeignKeysOff() {
    try {
      c_.exec("PRAGMA foreign_keys=ON;");
    } catch (...) {
    }
  }
  db::Connection& c_;
};

// Either everything goes, settlements included (their ids would otherwise
// point at the new payments and debts numbered from 1 again), or nothing.
Result<void> clear_all_data(db::Connection& db) {
  if (auto r = access::require_admin(db); !r) return r;
  ForeignKeysOff fk(db);
  db::Tx tx(db);
  std::string names;
  for (std::string_view t : kClearedTables) {
    db.exec(std::string("DELETE FROM ") + std::string(t) + ";");
    if (std::string_view(t) == "active_sessions") continue;
    if (!names.empty()) names += ", ";
    names += "'" + std::string(t) + "'";
  }
  db.exec("DELETE FROM sqlite_sequence WHERE name IN (" + names + ");");
  db.run(
      "INSERT INTO financial_accounts (name, account_type, initial_balance, balance, is_default, is_active) "
      "VALUES (?1, 'cash', 0, 0, 1, 1)",
      texts::default_cash_account);
  tx.commit();
  return ok();
}

// ---------------------------------------------------------------------------
// Connected installations: active while the last heartbeat is at most 90 seconds old.

constexpr std::string_view kPrune =
    "DELETE FROM active_sessions WHERE datetime(last_seen) < datetime('now', '-90 seconds')";
constexpr std::string_view kCount =
    "SELECT COUNT(*) FROM active_sessions WHERE datetime(last_seen) >= datetime('now', '-90 seconds')";

Result<std::int64_t> update_connection_heartbeat(db::Connection& db, std::string client_id,
                                                 std::optional<std::string> device_name) {
  db.run(kPrune);
  db.run(
      "INSERT INTO active_sessions (client_id, device_name, last_seen) VALUES (?1, ?2, datetime('now')) "
      "ON CONFLICT(client_id) DO UPDATE SET device_name = excluded.device_name, last_seen = excluded.last_seen",
      client_id, device_name.value_or(std::string(texts::unknown_device)));
  return db.one_i64(kCount).value_or(0);
}

Result<void> remove_connection_session(db::Connection& db, std::string client_id) {
  db.run("DELETE FROM active_sessions WHERE client_id = ?1", client_id);
  return ok();
}

// The path is resolved and tested before the lock is taken. A remote caller
// learns where the server keeps its file only when it may open the settings
// screen, which is where a client shows it; the desktop's own footer shows it
// to whoever sits at it.
Result<ConnectionStatus> get_connection_status(App& app) {
  auto path = db::resolve_db_path(app.app_data);
  if (!path.ok()) return err(path.error());
  ConnectionStatus s;
  s.database_path = path->string();
  s.file_exists = exists_quietly(*path);
  auto g = app.db->lock();
  return catch_text(
      [&]() -> Result<ConnectionStatus> {
        g->run(kPrune);
        s.active_users = g->one_i64(kCount).value_or(0);
        if (session::in_request_scope() &&
            !access::may_open_screen(g.conn(), session::current_session_user(), access::settings_screen))
          s.database_path.clear();
        return s;
      },
      [] {});
}

// ---------------------------------------------------------------------------
// The program's exit

// Ends the process at once with code 0: no answer is sent and running tasks
// are not waited for; SQLite's journal keeps the file consistent.
Result<void> force_exit(App&) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

const Registration backup_commands{
    command("backup_database", Runs::task, backup_database, arg<std::string>("targetPath")).local_only(),
    command("restore_database", Runs::task, restore_database, arg<std::string>("sourcePath")).local_only(),
    command("check_restore_file", Runs::task, check_restore_file, arg<std::string>("sourcePath")).local_only(),
    command("backup_database_copy", Runs::task, backup_database_copy).local_only(),
    command("get_database_path", Runs::task, get_database_path),
    command("get_database_health", Runs::task, get_database_health),
    command("reclaim_database_space", Runs::task, reclaim_database_space),
    command("clear_all_data", Runs::task, clear_all_data).local_only().page_asks_host_in_client_mode(false),
    command("update_connection_heartbeat", Runs::task, update_connection_heartbeat, arg<std::string>("clientId"),
            arg<std::optional<std::string>>("deviceName")),
    command("remove_connection_session", Runs::task, remove_connection_session, arg<std::string>("clientId")),
    command("get_connection_status", Runs::task, get_connection_status),
    // The process's own exit: never a server's, and the page always asks its own desktop.
    command("force_exit", Runs::inline_, force_exit).not_offered().page_asks_host_in_client_mode(true),
};

}  // namespace
}  // namespace orv::backup
