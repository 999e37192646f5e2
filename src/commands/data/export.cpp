#include "commands/data/export.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>

#include "commands/contacts/contact_summaries.h"
#include "commands/reports/accounting_health.h"
#include "table/command.h"

namespace orv::data_export {

Result<std::vector<ContactBalance>> contact_balances(db::Connection& db) {
  auto summaries = contact_summaries::get_contact_summaries(db);
  if (!summaries.ok()) return err(summaries.error());
  std::vector<ContactBalance> out;
  out.reserve(summaries->size());
  for (const auto& [id, c] : *summaries)
    out.push_back({id, c.document_count, c.purchase_total, c.debt_total, c.installment_debt_total,
                   c.manual_receipt_total, c.manual_payment_total, c.has_cheque, c.net_balance});
  return out;
}

namespace {

struct Lookup {
  std::string_view column;
  std::string_view ref_table;
  std::string_view ref_column;
  std::string_view alias;
};

struct TableSpec {
  std::string_view table;  // also the section's key
  std::string_view order_by;
  std::vector<Lookup> lookups;
};

const std::vector<TableSpec>& export_tables() {
  static const std::vector<TableSpec> tables = {
      {"contacts",
       "t.name",
       {{"created_by", "users", "full_name", "created_by_name"},
        {"created_by", "users", "username", "created_by_username"}}},
      {"products",
       "t.code",
       {{"created_by", "users", "full_name", "created_by_name"},
        {"created_by", "users", "username", "created_by_username"}}},
      {"documents",
       "t.date, t.id",
       {{"contact_id", "contacts", "name", "contact_name"},
        {"created_by", "users", "full_name", "created_by_name"},
        {"created_by", "users", "username", "created_by_username"}}},
      {"document_items",
       "t.document_id, t.id",
       {{"document_id", "documents", "invoice_number", "invoice_number"},
        {"product_id", "products", "code", "product_code"},
        {"product_id", "products", "name", "product_name"}}},
      {"document_payments", "t.payment_date, t.id", {{"document_id", "documents", "invoice_number", "invoice_number"}}},
      {"expense_categories", "t.name", {}},
      {"income_categories", "t.name", {}},
      {"expenses", "t.expense_date, t.id", {{"category_id", "expense_categories", "name", "category_name"}}},
      {"incomes", "t.income_date, t.id", {{"category_id", "income_categories", "name", "category_name"}}},
      {"financial_accounts", "t.name", {}},
      {"account_ledger_entries",
       "t.entry_date, t.id",
       {{"account_id", "financial_accounts", "name", "account_name"},
        {"counterparty_account_id", "financial_accounts", "name", "counterparty_account_name"}}},
      {"account_transfers",
       "t.transfer_date, t.id",
       {{"source_account_id", "financial_accounts", "name", "from_account_name"},
        {"destination_account_id", "financial_accounts", "name", "to_account_name"}}},
      {"cheques_received", "t.due_date, t.id", {{"contact_id", "contacts", "name", "contact_name"}}},
      {"cheques_issued", "t.due_date, t.id", {{"contact_id", "contacts", "name", "contact_name"}}},
      {"cheque_books", "t.id", {}},
      {"manual_debts", "t.id", {{"contact_id", "contacts", "name", "contact_name"}}},
      {"contact_manual_payments", "t.payment_date, t.id", {{"contact_id", "contacts", "name", "contact_name"}}},
      {"manual_payment_settlements", "t.id", {}},
      {"installment_sales", "t.id", {{"document_id", "documents", "invoice_number", "invoice_number"}}},
      {"installments",
       "t.installment_sale_id, t.installment_number",
       {{"document_id", "documents", "invoice_number", "invoice_number"}}},
      {"stock_movements",
       "t.movement_date, t.id",
       {{"product_id", "products", "code", "product_code"}, {"product_id", "products", "name", "product_name"}}},
      {"product_cost_layers", "t.product_id, t.id", {{"product_id", "products", "name", "product_name"}}},
      {"tags", "t.name", {}},
      {"contact_tags",
       "t.contact_id",
       {{"contact_id", "contacts", "name", "contact_name"}, {"tag_id", "tags", "name", "tag_name"}}},
      {"crm_interactions",
       "t.id",
       {{"contact_id", "contacts", "name", "contact_name"},
        {"created_by", "users", "full_name", "created_by_name"},
        {"created_by", "users", "username", "created_by_username"}}},
      {"crm_tasks",
       "t.id",
       {{"contact_id", "contacts", "name", "contact_name"},
        {"created_by", "users", "full_name", "created_by_name"},
        {"created_by", "users", "username", "created_by_username"}}},
      {"sms_campaigns", "t.id", {}},
      {"sms_campaign_recipients", "t.campaign_id, t.id", {{"contact_id", "contacts", "name", "contact_name"}}},
      {"sms_templates", "t.id", {}},
      {"calendar_reminders", "t.id", {}},
      {"notifications", "t.id", {}},
      {"users", "t.username", {}},
  };
  return tables;
}

constexpr std::string_view kSensitiveWords[] = {"password",      "passwd",    "pass_hash", "token",
                                                "secret",        "api_key",   "apikey",    "private_key",
                                                "recovery_code", "code_hash", "salt",      "signature"};
constexpr std::string_view kHiddenSettingWords[] = {"password", "token", "secret", "api_key", "apikey", "hash"};

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

template <std::size_t N>
bool contains_any(std::string_view name, const std::string_view (&words)[N]) {
  std::string lower = ascii_lower(name);
  return std::any_of(std::begin(words), std::end(words),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// Names come from whatever file is open (a restored file may be anyone's),
// so every identifier is quoted with its own quotation marks doubled.
std::string quote_ident(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

bool table_exists(db::Connection& db, std::string_view table) {
  try {
    return db.exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", table);
  } catch (const Failure&) {
    return false;
  }
}

std::vector<std::string> column_names(db::Connection& db, std::string_view table) {
  try {
    std::vector<std::string> out;
    auto st = db.prepare("PRAGMA table_info(" + quote_ident(table) + ")");
    while (st.step()) out.push_back(st.text(1));
    return out;
  } catch (const Failure& e) {
    fail(std::string(table) + ": " + e.what());
  }
}

// A stored value by its own type: blobs and non-finite reals have no JSON form.
json cell(db::Stmt& st, int col) {
  switch (st.type(col)) {
    case SQLITE_INTEGER:
      return st.i64(col);
    case SQLITE_FLOAT: {
      double v = st.f64(col);
      return std::isfinite(v) ? json(v) : json();
    }
    case SQLITE_TEXT:
      return st.text(col);
    default:
      return json();
  }
}

ExportSection table_section(db::Connection& db, const TableSpec& spec) {
  ExportSection s;
  s.key = spec.table;
  if (!table_exists(db, spec.table)) {
    s.skipped = true;
    return s;
  }
  std::vector<std::string> kept;
  for (auto& c : column_names(db, spec.table))
    if (!is_sensitive_column(c)) kept.push_back(std::move(c));
  std::vector<std::string> select;
  for (const auto& c : kept) select.push_back("t." + quote_ident(c));
  std::string joins;
  for (std::size_t i = 0; i < spec.lookups.size(); ++i) {
    const Lookup& l = spec.lookups[i];
    auto has = [](const std::vector<std::string>& v, std::string_view n) {
      return std::find(v.begin(), v.end(), n) != v.end();
    };
    if (!has(kept, l.column) || !table_exists(db, l.ref_table) || has(kept, l.alias)) continue;
    if (!has(column_names(db, l.ref_table), l.ref_column)) continue;
    std::string j = "j" + std::to_string(i);
    select.push_back(j + "." + quote_ident(l.ref_column) + " AS " + quote_ident(l.alias));
    if (!joins.empty()) joins += " ";
    joins += "LEFT JOIN " + quote_ident(l.ref_table) + " " + j + " ON " + j + ".id = t." + quote_ident(l.column);
  }
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < select.size(); ++i) sql += (i ? ", " : "") + select[i];
  sql += " FROM " + quote_ident(spec.table) + " t " + joins + " ORDER BY " + std::string(spec.order_by);
  try {
    auto st = db.prepare(sql);
    int n = st.column_count();
    for (int i = 0; i < n; ++i) s.columns.emplace_back(st.column_name(i));
    while (st.step()) {
      json row = json::object();
      for (int i = 0; i < n; ++i) row[s.columns[i]] = cell(st, i);
      s.rows.push_back(std::move(row));
    }
  } catch (const Failure& e) {
    fail(s.key + ": " + e.what());
  }
  return s;
}

ExportSection settings_section(db::Connection& db) {
  ExportSection s;
  s.key = "settings";
  if (!table_exists(db, "settings")) {
    s.skipped = true;
    return s;
  }
  s.columns = {"key", "value"};
  try {
    auto st = db.prepare("SELECT key, value FROM settings ORDER BY key");
    while (st.step()) {
      std::string key = st.text(0);
      if (contains_any(key, kHiddenSettingWords)) continue;
      auto value = st.opt_text(1);
      s.rows.push_back(json{{"key", key}, {"value", value ? json(*value) : json()}});
    }
  } catch (const Failure& e) {
    fail(std::string("settings: ") + e.what());
  }
  return s;
}

ExportSection balances_section(db::Connection& db) {
  ExportSection s;
  s.key = "contact_balances";
  if (!table_exists(db, "contacts")) {
    s.skipped = true;
    return s;
  }
  auto balances = contact_balances(db);
  if (!balances.ok()) fail(balances.error());
  s.columns = {"contact_id",           "contact_name",         "type",       "phone",
               "document_count",       "purchase_total",       "debt_total", "installment_debt_total",
               "manual_receipt_total", "manual_payment_total", "has_cheque", "net_balance"};
  std::map<std::int64_t, const ContactBalance*> by_id;
  for (const auto& b : *balances) by_id[b.contact_id] = &b;
  try {
    auto st = db.prepare("SELECT id, name, type, phone FROM contacts");
    while (st.step()) {
      auto it = by_id.find(st.i64(0));
      if (it == by_id.end()) continue;
      const ContactBalance& b = *it->second;
      auto opt = [&](int col) { return st.is_null(col) ? json() : json(st.text(col)); };
      s.rows.push_back(json{{"contact_id", b.contact_id},
                            {"contact_name", opt(1)},
                            {"type", opt(2)},
                            {"phone", opt(3)},
                            {"document_count", b.document_count},
                            {"purchase_total", b.purchase_total},
                            {"debt_total", b.debt_total},
                            {"installment_debt_total", b.installment_debt_total},
                            {"manual_receipt_total", b.manual_receipt_total},
                            {"manual_payment_total", b.manual_payment_total},
                            {"has_cheque", b.has_cheque},
                            {"net_balance", b.net_balance}});
    }
  } catch (const Failure& e) {
    fail(std::string("contact_balances: ") + e.what());
  }
  return s;
}

// RFC 3339 in local time with the numeric offset (never "Z"); a fraction of
// the second only when there is one, with 3, 6 or 9 digits.
std::string rfc3339_now() {
  auto now = std::chrono::system_clock::now();
  auto secs = std::chrono::time_point_cast<std::chrono::seconds>(now);
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now - secs).count();
  std::time_t t = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string out = buf;
  if (nanos > 0) {
    char frac[16];
    if (nanos % 1000000 == 0)
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(nanos / 1000000));
    else if (nanos % 1000 == 0)
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(nanos / 1000));
    else
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
    out += frac;
  }
  // Zone offsets stay within a day, so the hours take two digits.
  long off = std::labs(tm.tm_gmtoff) % 86400;
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", tm.tm_gmtoff < 0 ? '-' : '+', static_cast<int>(off / 3600),
                static_cast<int>(off % 3600 / 60));
  return out + zone;
}

Result<DataExport> export_all_data_body(db::Connection& db, std::optional<std::vector<std::string>> only) {
  return export_all_data(db, only);
}

const Registration export_commands{
    command("export_all_data", Runs::task, export_all_data_body, arg<std::optional<std::vector<std::string>>>("only")),
};

}  // namespace

bool is_sensitive_column(std::string_view name) { return contains_any(name, kSensitiveWords); }

Result<DataExport> export_all_data(db::Connection& db, const std::optional<std::vector<std::string>>& only) {
  auto selected = [&](std::string_view key) {
    return !only || std::find(only->begin(), only->end(), key) != only->end();
  };
  return catch_text(
      [&]() -> Result<DataExport> {
        DataExport out;
        for (const auto& spec : export_tables())
          if (selected(spec.table)) out.sections.push_back(table_section(db, spec));
        if (selected("contact_balances")) {
          // Balances whose sums leave the range are no reason to lose every
          // other sheet: that section carries the text instead of rows.
          try {
            out.sections.push_back(balances_section(db));
          } catch (const Failure& e) {
            if (e.what() != std::string_view(contact_summaries::texts::too_large)) throw;
            ExportSection s;
            s.key = "contact_balances";
            s.error = e.what();
            out.sections.push_back(std::move(s));
          }
        }
        if (selected("settings")) out.sections.push_back(settings_section(db));
        if (selected("health")) {
          // A report that cannot be built ends the export with its own text.
          auto report = accounting_health::build_health_report(db);
          if (!report.ok()) return err(report.error());
          out.health = accounting_health::health_report_to_value(*report);
        }
        try {
          out.schema_version = db.one_i64("PRAGMA user_version").value_or(0);
        } catch (const Failure&) {
          out.schema_version = 0;
        }
        out.generated_at = rfc3339_now();
        out.app_version = kAppVersion;
        return out;
      },
      [] {});
}

}  // namespace orv::data_export
