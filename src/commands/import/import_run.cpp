#include "commands/import/import_run.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "commands/documents/documents.h"
#include "commands/documents/installments.h"
#include "commands/ledger/payment_method.h"
#include "commands/ledger/payment_settlement.h"
#include "core/clock.h"
#include "core/trim.h"
#include "db/prepared_record.h"
#include "db/upgrades.h"
#include "import/detection.h"
#include "import/dump_reader.h"
#include "import/progress.h"

namespace orv::import {

namespace texts {
inline constexpr std::string_view wiped = "دادههای قبلی کالا، اشخاص و فاکتورها حذف شد.";
inline constexpr std::string_view some_skipped = "برخی جداول QX (مثل چک و تنظیمات) هنوز وارد نمیشوند.";
inline constexpr std::string_view done = "ورود داده انجام شد: ";
inline constexpr std::string_view done_with = "ورود با ";
inline constexpr std::string_view errors_word = " خطا انجام شد. ";
inline constexpr std::string_view no_name = "بدون نام";
inline constexpr std::string_view default_unit = "عدد";
inline constexpr std::string_view default_category = "سایر";
inline constexpr std::string_view item_name = "کالا";
inline constexpr std::string_view kardex_prefix = "ورود از QX — ";
inline constexpr std::string_view installment_payment = "پرداخت قسط شماره ";
// Reasons of rows left out.
inline constexpr std::string_view r_no_id = "ردیف شناسه ندارد.";
inline constexpr std::string_view r_no_code = "کد کالا خالی است.";
inline constexpr std::string_view r_known = "این ردیف در ورود قبلی همین فروشگاه وارد شده است.";
inline constexpr std::string_view r_matched = "با ردیف موجودی با همین کد یا نام یکی شد.";
inline constexpr std::string_view r_no_invoice = "فاکتور این ردیف وارد نشده است.";
inline constexpr std::string_view r_items_kept =
    "اقلام این فاکتور پیش‌تر وارد شده‌اند.";
inline constexpr std::string_view r_no_date = "تاریخ ردیف معتبر نیست.";
inline constexpr std::string_view r_no_amount = "مبلغ صفر یا منفی است.";
inline constexpr std::string_view r_installment =
    "پرداخت قسط است و با اقساط وارد می‌شود.";
inline constexpr std::string_view r_no_plan = "فروش اقساطی این ردیف وارد نشده است.";
inline constexpr std::string_view r_no_customer = "مشتری این ردیف وارد نشده است.";
inline constexpr std::string_view r_other_store = "ردیف از فروشگاه دیگری است.";
inline constexpr std::string_view r_payment_type = "نوع پرداخت شناخته نشد.";
inline constexpr std::string_view r_service = "کالای خدماتی گردش موجودی ندارد.";
inline constexpr std::string_view r_no_quantity = "مقدار صفر است.";
inline constexpr std::string_view r_no_name = "نام دسته خالی است.";
inline constexpr std::string_view r_card_kept = "گردش موجودی پایگاه داده خالی نیست؛ کاردکس وارد نشد.";
inline constexpr std::string_view r_broken =
    "ردیف خوانا نیست (نقل‌قول یا پرانتز ناتمام).";
inline constexpr std::string_view r_short = "ردیف ستون‌های کافی ندارد.";
inline constexpr std::string_view r_unique = "ثبت نشد: مقدار تکراری است.";
inline constexpr std::string_view r_not_null = "ثبت نشد: مقدار لازم خالی است.";
inline constexpr std::string_view r_check = "ثبت نشد: مقدار مجاز نیست.";
inline constexpr std::string_view r_constraint = "ثبت نشد: با قواعد پایگاه داده سازگار نیست.";
inline constexpr std::string_view r_plan_fell =
    "یکی از اقساط این فروش یا پرداخت آن ثبت نشد؛ فروش با همه اقساطش وارد نشد.";
inline constexpr std::string_view w_card_kept =
    "گردش موجودی پایگاه داده خالی نبود؛ کاردکس فایل وارد نشد و موجودی کالاها تغییر نکرد.";
inline constexpr std::string_view w_number_clash_1 =
    " فاکتور با شماره‌ای آمد که سند دیگری در این پایگاه داده دارد؛ ";
inline constexpr std::string_view w_number_clash_2 = "هر یک سند جداگانه‌ای شد.";
inline constexpr std::string_view a_cut =
    "پرداخت فاکتورهایی که بیش از مبلغ قابل پرداختشان پرداخت داشتند تا همان مبلغ کم یا حذف شد.";
inline constexpr std::string_view a_figures =
    "مبلغ پرداخت‌شده و مانده فاکتورها از پرداخت‌های واردشده‌شان گرفته شد، نه از عدد نوشته‌شده در فایل.";
inline constexpr std::string_view a_opening =
    "کارهای آغاز برنامه روی ردیف‌های واردشده همین‌جا انجام شد و این ردیف‌ها را تغییر داد.";
inline constexpr std::string_view w_no_cost =
    "فروش‌های واردشده بهای تمام‌شده ندارند، چون برنامه پیشین بهای خرید هر فروش را نگه نداشته است؛ برای همین سود "
    "این فروش‌ها در گزارش سود و زیان برابر کل مبلغ فروش دیده می‌شود.";
inline constexpr std::string_view w_rows = " ردیف: ";
inline constexpr std::string_view w_amount = " (جمع مبلغ ";
inline constexpr std::string_view w_refused_money = "جمع مبلغ ردیف‌های پولی واردنشده: ";
inline constexpr std::string_view r_beyond =
    "مقدار یا مبلغ بیش از آن است که برنامه می‌پذیرد: ";
inline constexpr std::string_view r_bad_date = "تاریخ ناممکن است: ";
inline constexpr std::string_view w_converted_dates =
    " ردیف تاریخ خورشیدی داشت؛ تاریخ آن‌ها به روز میلادی همان تاریخ برگردانده شد.";
inline constexpr std::string_view w_refused =
    " ردیف فایل وارد نشد؛ فهرست آن‌ها در گزارش آمده است.";
}  // namespace texts

const std::vector<std::string>& imported_table_names() {
  static const std::vector<std::string> t = {
      "products",          "customers",    "invoices",        "invoice_items",      "invoice_payments",
      "installment_sales", "installments", "manual_payments", "expense_categories", "income_categories",
      "expenses",          "incomes",      "product_kardex"};
  return t;
}

namespace {

using dump::at;
using dump::field_f64;
using dump::field_i64;
using dump::Row;
using dump::Tuple;
using dump::Value;
using IdMap = std::unordered_map<std::string, std::int64_t>;

std::string now_text() { return clock::local_time_text("%Y-%m-%d %H:%M:%S"); }

std::optional<std::int64_t> find(const IdMap& m, const std::string& k) {
  auto it = m.find(k);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> text_or_null(const Value& v) { return v; }

// The largest amount or quantity the program's own screens can enter: their
// numbers are exact up to 2^53 - 1. A row beyond it is refused, for one such
// row would overflow every sum of money or stock it joins.
inline constexpr std::int64_t kLargestAmount = 9007199254740991;

std::int64_t amount_at(const Row& r, std::size_t pos) {
  auto v = field_i64(r, pos);
  if (v > kLargestAmount || v < -kLargestAmount) throw dump::RowRefused(std::string(texts::r_beyond) + *at(r, pos));
  return v;
}

double quantity_at(const Row& r, std::size_t pos) {
  auto v = field_f64(r, pos);
  if (std::fabs(v) > static_cast<double>(kLargestAmount))
    throw dump::RowRefused(std::string(texts::r_beyond) + *at(r, pos));
  return v;
}

std::int32_t field_i32(const Row& r, std::size_t pos) {
  auto v = field_i64(r, pos);
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
    throw dump::RowRefused(std::string(dump::texts::number_out_of_range) + std::to_string(v));
  return static_cast<std::int32_t>(v);
}

struct Run {
  db::Connection& db;
  const ImportRunParams& p;
  dump::DumpIndex index;
  std::string store;
  bool merge;

  // Older id -> local id, per legacy table, from import_meta and this run.
  std::unordered_map<std::string, IdMap> old;
  IdMap product_codes, customer_codes, invoice_numbers, expense_category_names, income_category_names;
  // What merge mode matches against, loaded once: the plan of each document
  // and the numbers of incomes and expenses already stored.
  std::unordered_map<std::int64_t, std::int64_t> plan_of_document;
  std::unordered_set<std::string> income_numbers, expense_numbers;
  // What the dump says of each document created in this run, and what its
  // completed payments of this run add up to.
  struct Figures {
    std::int64_t payable, paid, remaining;
    std::string status, type;
    bool proforma;
  };
  std::unordered_map<std::int64_t, Figures> docs_created;
  // The completed payments this run wrote, per document: only these may be
  // cut when a document's payments exceed what it asks for.
  struct Paid {
    std::int64_t id = 0, amount = 0;
    bool automatic = false;
    std::optional<std::int64_t> installment;
  };
  std::unordered_map<std::int64_t, std::vector<Paid>> paid_in_run;
  std::optional<std::int64_t> first_payment;
  // The plans this run wrote or gave installments to.
  std::unordered_set<std::int64_t> plans_touched;
  // What the run changed of the dump's own figures, for the report.
  std::vector<ImportAdjustment> adjustments;
  // The first stock movement this run wrote; the ones after it are its own.
  std::optional<std::int64_t> first_movement;

  std::map<std::string, std::uint64_t> counts, refused;
  std::vector<ImportRefusal> refusals;
  std::vector<std::string> errors, warnings;
  std::map<std::string, std::uint64_t> converted_dates;
  std::uint64_t number_clashes = 0;
  bool row_converted = false;
  std::string today = clock::today();
  std::string now = now_text();

  Run(db::Connection& d, const ImportRunParams& params)
      : db(d),
        p(params),
        index(params.index ? *params.index : dump::index_dump(params.dump_text)),
        merge(!params.replace) {}

  // The money column of the tables whose rows carry money: a refused row's
  // amount is counted with it.
  static std::optional<std::size_t> money_column(const std::string& table) {
    if (table == "invoice_payments" || table == "manual_payments") return 4;
    if (table == "incomes" || table == "expenses") return 5;
    if (table == "installments") return 7;
    return std::nullopt;
  }
  const Tuple* current = nullptr;  // the row being read, while one_row reads it
  const std::string* current_table = nullptr;
  std::map<std::string, std::int64_t> refused_money;

  void refuse(const std::string& table, std::size_t line, std::string reason) {
    ++refused[table];
    if (auto col = money_column(table); col && current && *current_table == table && current->line == line) {
      try {
        auto v = amount_at(current->values, *col);
        if (v > 0) {
          auto& sum = refused_money[table];
          sum = sum > INT64_MAX - v ? INT64_MAX : sum + v;
        }
      } catch (const dump::RowRefused&) {
        // An amount beyond what can be summed is named in the reason instead.
      }
    }
    if (refusals.size() < kRefusalsListed) refusals.push_back({table, line, std::move(reason)});
  }

  // A date of the row, in the Gregorian calendar; an impossible one refuses
  // the row, for a day guessed would put its money on another day.
  std::optional<std::string> date(const Value& v) {
    dump::DateRead how;
    auto d = dump::field_date(v, &how);
    if (how.impossible) throw dump::RowRefused(std::string(texts::r_bad_date) + *v);
    row_converted |= how.converted;
    return d;
  }
  // A row's time stamp, its date read like the others; none gives now.
  std::string stamp(const Value& v) {
    if (!v || v->empty()) return now;
    dump::DateRead how;
    auto s = dump::field_stamp(v, &how);
    if (how.impossible) throw dump::RowRefused(std::string(texts::r_bad_date) + *v);
    row_converted |= how.converted;
    return *s;
  }

  // One tuple of a dump table; a value that must not be taken refuses its row.
  template <class F>
  void one_row(const std::string& table, const Tuple& t, F&& each) {
    const bool outer = row_converted;  // a plan reads its installments amid its own row
    const Tuple* outer_row = current;
    const std::string* outer_table = current_table;
    row_converted = false;
    progress().advance();
    current = &t;
    current_table = &table;
    try {
      each(t);
    } catch (const dump::RowRefused& e) {
      refuse(table, t.line, e.what());
    }
    if (row_converted) ++converted_dates[table];
    row_converted = outer;
    current = outer_row;
    current_table = outer_table;
  }

  // Every tuple of a dump table, in file order.
  void rows(const std::string& table, const std::function<void(const Tuple&)>& each) {
    dump::for_each_row(
        p.dump_text, index, table, [&](const Tuple& t) { one_row(table, t, each); },
        [&](std::size_t line) { refuse(table, line, std::string(texts::r_broken)); });
  }

  // The row whose statements are running, for the refusal when one of them
  // breaks a rule; its label (a word and the row's key, both alive while it
  // is written) is put together only then.
  struct Writing {
    std::string_view table;
    std::size_t line = 0;
    std::string_view word, key;
  };
  Writing writing;

  static std::string_view reason_of(int code) {
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY ? texts::r_unique
           : code == SQLITE_CONSTRAINT_NOTNULL                                      ? texts::r_not_null
           : code == SQLITE_CONSTRAINT_CHECK                                        ? texts::r_check
                                                                                    : texts::r_constraint;
  }

  // The writes of one row and of what belongs to it (its import_meta row,
  // the product an item brings, a plan's installments and their payments)
  // stand or fall together. When one of them breaks a rule of the schema,
  // all of them are taken back, the row named by `writing` is refused with
  // the database's text among the errors, and false returns; the caller
  // changes nothing in memory then. Any other failure of the database is no
  // fault of the row: it ends the import, whose one transaction then goes
  // back whole.
  //
  // Where `several` of the writes can break a rule they run under a
  // savepoint. Otherwise SQLite's own rollback of the failing statement is
  // enough, as long as that statement was the unit's first change; a rule
  // broken after a change went through has nothing to take it back, and
  // ends the import instead.
  bool together(const std::function<void()>& writes, bool several = false) {
    const auto changes = db.total_changes();
    if (several) db.prepare("SAVEPOINT import_row").run();
    try {
      writes();
    } catch (const Failure& e) {
      const int code = db.extended_errcode();
      if ((code & 0xff) != SQLITE_CONSTRAINT) throw;
      if (several) {
        db.prepare("ROLLBACK TO import_row").run();
        db.prepare("RELEASE import_row").run();
      } else if (db.total_changes() != changes) {
        throw;
      }
      // A rule that took the whole transaction with it leaves nothing to
      // go on with.
      if (!db.in_transaction()) throw;
      errors.push_back(std::string(writing.word) + std::string(writing.key) + ": " + e.what());
      refuse(std::string(writing.table), writing.line, std::string(reason_of(code)));
      return false;
    }
    if (several) db.prepare("RELEASE import_row").run();
    return true;
  }

  void meta(const std::string& legacy_table, const std::string& legacy_id, std::string_view local_table,
            std::int64_t local_id) {
    db.prepare(
          "INSERT OR REPLACE INTO import_meta (source_kind, source_path, qx_store_id, legacy_table, legacy_id, "
          "local_table, local_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind_all(p.source_kind, p.source_path, store, legacy_table, legacy_id, local_table, local_id)
        .run();
  }

  // An older row matched to a local one that is already there.
  void record(const std::string& legacy_table, const std::string& legacy_id, std::string_view local_table,
              std::int64_t local_id) {
    meta(legacy_table, legacy_id, local_table, local_id);
    old[legacy_table][legacy_id] = local_id;
  }

  void count(const std::string& table) { ++counts[table]; }

  // ---- preparation ---------------------------------------------------------

  void wipe() {
    // Rows elsewhere that name the contacts, products, documents and manual
    // payments about to go, so that none of them comes to point at an
    // imported row that takes the same id.
    static constexpr std::string_view kCheques =
        "contact_id IS NOT NULL OR document_id IS NOT NULL OR manual_payment_id IS NOT NULL";
    db.exec(std::string("DELETE FROM account_ledger_entries WHERE source_type = 'cheque_cashed' AND ("
                        "(direction = 'in' AND source_id IN (SELECT id FROM cheques_received WHERE ") +
            std::string(kCheques) +
            " OR transferred_to_contact_id IS NOT NULL OR transferred_document_id IS NOT NULL)) OR "
            "(direction = 'out' AND source_id IN (SELECT id FROM cheques_issued WHERE " +
            std::string(kCheques) + ")));");
    db.exec(std::string("DELETE FROM cheques_received WHERE ") + std::string(kCheques) +
            " OR transferred_to_contact_id IS NOT NULL OR transferred_document_id IS NOT NULL;");
    db.exec(std::string("DELETE FROM cheques_issued WHERE ") + std::string(kCheques) + ";");
    db.exec(
        "DELETE FROM account_ledger_entries WHERE source_type IN ('manual_debt_opening', 'manual_debt_payment') "
        "AND source_id IN (SELECT id FROM manual_debts WHERE contact_id IS NOT NULL);"
        "DELETE FROM manual_debts WHERE contact_id IS NOT NULL;"
        "DELETE FROM account_ledger_entries WHERE source_type IN ('document_payment', 'manual_payment', 'income', "
        "'expense');"
        "DELETE FROM manual_payment_settlements;"
        "DELETE FROM contact_tags;"
        "DELETE FROM contact_tags_moved;"
        "DELETE FROM contact_tags_pending;"
        "DELETE FROM payment_totals_pending;"
        "DELETE FROM crm_interactions;"
        "DELETE FROM crm_tasks WHERE contact_id IS NOT NULL;"
        "DELETE FROM sms_campaign_recipients WHERE contact_id IS NOT NULL;"
        "UPDATE sms_log SET contact_id = NULL WHERE contact_id IS NOT NULL;"
        "DELETE FROM document_item_cost_allocations;"
        "DELETE FROM product_cost_layers;"
        "DELETE FROM document_payments;"
        "DELETE FROM installments;"
        "DELETE FROM installment_sales;"
        "DELETE FROM document_items;"
        "DELETE FROM stock_movements;"
        "DELETE FROM documents;"
        "DELETE FROM contact_manual_payments;"
        "DELETE FROM expenses;"
        "DELETE FROM incomes;"
        "DELETE FROM expense_categories;"
        "DELETE FROM income_categories;"
        "DELETE FROM products;"
        "DELETE FROM contacts;"
        "DELETE FROM import_meta;"
        "DELETE FROM sqlite_sequence WHERE name IN ('document_item_cost_allocations', 'product_cost_layers', "
        "'contact_manual_payments', 'installments', 'installment_sales', 'document_items', 'document_payments', "
        "'stock_movements', 'documents', 'expenses', 'incomes', 'expense_categories', 'income_categories', "
        "'products', 'contacts', 'import_meta');"
        // The balances follow the ledger rows that remain.
        "UPDATE financial_accounts SET balance = COALESCE((SELECT SUM(amount) FROM account_ledger_entries l "
        "WHERE l.account_id = financial_accounts.id), 0);");
    warnings.emplace_back(texts::wiped);
  }

  void load_maps() {
    {
      auto s = db.prepare(
          "SELECT legacy_table, legacy_id, local_id FROM import_meta WHERE qx_store_id = ?1 OR qx_store_id IS NULL");
      s.bind(1, store);
      while (s.step()) {
        if (s.is_null(0) || s.is_null(1) || s.is_null(2)) continue;
        old[s.text(0)][s.text(1)] = s.i64(2);
      }
    }
    auto load = [&](IdMap& m, std::string_view sql) {
      auto s = db.prepare(sql);
      while (s.step())
        if (!s.is_null(1)) m[s.text(1)] = s.i64(0);
    };
    load(product_codes, "SELECT id, code FROM products");
    load(customer_codes,
         "SELECT id, customer_code FROM contacts WHERE customer_code IS NOT NULL AND TRIM(customer_code) != ''");
    load(invoice_numbers,
         "SELECT id, invoice_number FROM documents WHERE invoice_number IS NOT NULL AND TRIM(invoice_number) != ''");
    load(expense_category_names, "SELECT id, name FROM expense_categories");
    load(income_category_names, "SELECT id, name FROM income_categories");
    if (!merge) return;
    {
      auto s = db.prepare("SELECT document_id, id FROM installment_sales");
      while (s.step()) plan_of_document.emplace(s.i64(0), s.i64(1));
    }
    auto numbers = [&](std::unordered_set<std::string>& into, std::string_view sql) {
      auto s = db.prepare(sql);
      while (s.step())
        if (!s.is_null(0)) into.insert(s.text(0));
    };
    numbers(income_numbers, "SELECT income_number FROM incomes");
    numbers(expense_numbers, "SELECT expense_number FROM expenses");
  }

  // ---- the documents' indexes ----------------------------------------------------

  // Into an empty documents table (a replace, or a first import) the rows go
  // without its secondary indexes, which are made again, as they were, once
  // the documents, their items and payments are in: most of those indexes
  // are keyed by what the rows arrive in no order of (the contact, the
  // number as text), so that, kept up row by row, the inserts land all over
  // each index and every invoice costs more the more there are, while one
  // build at the end sorts its keys once. Only within the import's
  // transaction, which takes the drop back with everything else should the
  // import fail.
  std::vector<std::string> deferred_indexes;
  bool was_prepared = false;

  void defer_document_indexes() {
    if (!db.in_transaction() || db.exists("SELECT 1 FROM documents LIMIT 1")) return;
    std::vector<std::string> names;
    {
      auto s = db.prepare(
          "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'documents' AND sql IS NOT NULL "
          "ORDER BY name");
      while (s.step()) {
        names.push_back(s.text(0));
        deferred_indexes.push_back(s.text(1));
      }
    }
    if (names.empty()) return;
    was_prepared = db::file_prepared(db);
    for (const auto& n : names) db.exec("DROP INDEX \"" + n + "\"");
  }

  void restore_document_indexes() {
    if (deferred_indexes.empty()) return;
    for (const auto& sql : deferred_indexes) db.exec(sql);
    deferred_indexes.clear();
    if (was_prepared) db::record_file_prepared(db);
  }

  // ---- products and customers ---------------------------------------------------

  void products() {
    rows("products", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("products", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      std::string code = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      if (code.empty()) return refuse("products", t.line, std::string(texts::r_no_code));
      if (merge && find(old["products"], oid)) return refuse("products", t.line, std::string(texts::r_known));
      if (auto id = find(product_codes, code)) {
        old["products"][oid] = *id;
        if (merge) {
          record("products", oid, "products", *id);
          return refuse("products", t.line, std::string(texts::r_matched));
        }
      }
      std::string name = at(r, 3) ? text::trimmed(*at(r, 3)) : code;
      std::string kind = at(r, 4) && *at(r, 4) == "خدمات" ? "service" : "good";
      std::string unit = at(r, 6) ? *at(r, 6) : std::string(texts::default_unit);
      auto sale = amount_at(r, 7);
      auto stock = quantity_at(r, 11);
      auto reorder = quantity_at(r, 12);
      auto purchase = amount_at(r, 18);
      auto expiry = date(at(r, 21));
      std::string created = stamp(at(r, 16));
      std::int64_t id = 0;
      writing = {"products", t.line, "کالا ", code};
      if (!together([&] {
            id = db.insert(
                "INSERT INTO products (code, name, item_type, category, unit, location, sale_price, purchase_price, "
                "initial_stock, current_stock, reorder_point, expiry_date, created_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                "NULL, ?6, ?7, ?8, ?8, ?9, ?10, ?11)",
                code, name, kind, text_or_null(at(r, 5)), unit, sale, purchase, stock, reorder, expiry, created);
            meta("products", oid, "products", id);
          }))
        return;
      old["products"][oid] = id;
      product_codes[code] = id;
      count("products");
    });
  }

  void customers() {
    rows("customers", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("customers", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      std::string code = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      std::string name = at(r, 3) ? text::trimmed(*at(r, 3)) : std::string(texts::no_name);
      if (merge) {
        if (find(old["customers"], oid)) return refuse("customers", t.line, std::string(texts::r_known));
        // A blank code names nobody: customers without codes stay apart.
        if (auto id = code.empty() ? std::nullopt : find(customer_codes, code)) {
          old["customers"][oid] = *id;
          record("customers", oid, "contacts", *id);
          return refuse("customers", t.line, std::string(texts::r_matched));
        }
      }
      const Value& phone = at(r, 10) ? at(r, 10) : at(r, 9);
      std::string created = stamp(at(r, 19));
      std::int64_t id = 0;
      writing = {"customers", t.line, "مشتری ", name};
      if (!together([&] {
            id = db.insert(
                "INSERT INTO contacts (name, type, customer_code, economic_number, national_id, province, city, "
                "address_detail, postal_code, registration_number, phone_fax, phone, address, created_at) VALUES "
                "(?1, 'customer', ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?7, ?11)",
                name, code, text_or_null(at(r, 7)), text_or_null(at(r, 5)), text_or_null(at(r, 15)),
                text_or_null(at(r, 14)), text_or_null(at(r, 12)), text_or_null(at(r, 13)), text_or_null(at(r, 8)),
                text_or_null(phone), created);
            meta("customers", oid, "contacts", id);
          }))
        return;
      old["customers"][oid] = id;
      if (!code.empty()) customer_codes[code] = id;
      count("customers");
    });
  }

  // ---- invoices, items, payments ------------------------------------------------

  void invoices() {
    rows("invoices", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("invoices", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      std::string number = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      // Only this store's own earlier import names the same invoice; a local
      // document that merely shares the number is someone else's.
      if (merge && find(old["invoices"], oid)) return refuse("invoices", t.line, std::string(texts::r_known));
      if (merge && !number.empty() && invoice_numbers.count(number)) ++number_clashes;
      auto d = date(at(r, 3));
      std::string day = d ? *d : today;
      std::string label = at(r, 4) ? text::trimmed(*at(r, 4)) : "فروش";
      std::string type = "sale", kind = "invoice";
      if (label == "خرید")
        type = "purchase";
      else if (label == "پیش فاکتور" || label == "پیش\u200cفاکتور" || label == "پیشفاکتور")
        kind = "proforma";
      else if (label == "برگشت از فروش")
        type = "return_sale";
      else if (label == "برگشت از خرید")
        type = "return_purchase";
      std::optional<std::int64_t> contact = find(old["customers"], at(r, 5) ? *at(r, 5) : "0");
      auto subtotal = amount_at(r, 10);
      auto discount = amount_at(r, 11);
      auto tax = amount_at(r, 12);
      auto payable = amount_at(r, 13);
      auto paid = amount_at(r, 14);
      auto remaining = amount_at(r, 15);
      std::string pay_label = at(r, 17) ? text::trimmed(*at(r, 17)) : "";
      std::string pay_status = pay_label == "پرداخت شده" ? "paid" : pay_label == "پرداخت جزئی" ? "partial" : "unpaid";
      auto due = date(at(r, 19));
      std::string status =
          documents::normalize_document_status(at(r, 22) ? at(r, 22) : std::optional<std::string>("تایید شده"));
      std::string created = stamp(at(r, 23));
      std::int64_t id = 0;
      writing = {"invoices", t.line, "فاکتور ", number};
      if (!together([&] {
            id = db.insert(
                "INSERT INTO documents (type, document_type, status, invoice_kind, payment_type, contact_id, date, "
                "description, invoice_number, subtotal, tax_enabled, tax_mode, tax_rate, tax_value, "
                "discount_enabled, discount_mode, discount_rate, discount_value, payable_amount, adjustment_scope, "
                "currency_label, currency_precision, total_amount, paid_amount, remaining_amount, payment_status, "
                "due_date, internal_notes, created_at) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                "'percent', 0, ?11, ?12, 'percent', 0, ?13, ?14, 'invoice', 'تومان', 0, ?14, ?15, ?16, ?17, ?18, "
                "?19, ?20)",
                type, status, kind, remaining > 0 ? "credit" : "cash", contact, day, text_or_null(at(r, 20)), number,
                subtotal, tax > 0 ? "true" : "false", tax, discount > 0 ? "true" : "false", discount, payable, paid,
                remaining, pay_status, due, text_or_null(at(r, 21)), created);
            meta("invoices", oid, "documents", id);
          }))
        return;
      old["invoices"][oid] = id;
      invoice_numbers[number] = id;
      docs_created.emplace(
          id, Figures{payable, paid, remaining, pay_status, remaining > 0 ? "credit" : "cash", kind == "proforma"});
      count("invoices");
    });
  }

  // The product an item or a stock-card row names, or the code under which
  // it is to be created when none is found. Products found in the database
  // are remembered at once (they were there before the row); one created
  // for a row joins the code map only once its row stands.
  struct ProductRef {
    std::optional<std::int64_t> id;
    std::string code;
  };
  ProductRef resolve_product(const Value& old_id, const Value& code_v, const std::string& name) {
    std::string code = code_v ? text::trimmed(*code_v) : "";
    auto known = [&](const std::string& c) -> std::optional<std::int64_t> {
      if (auto id = find(product_codes, c)) return id;
      if (auto id = db.one_i64("SELECT id FROM products WHERE code = ?1", c)) return product_codes[c] = *id;
      return std::nullopt;
    };
    if (!code.empty())
      if (auto id = known(code)) return {id, code};
    if (old_id)
      if (auto id = find(old["products"], *old_id)) return {id, code};
    if (code.empty()) {
      // The generated code is looked up like a given one, so a second
      // nameless item of the same name reuses the product.
      std::size_t cut = 0, chars = 0;
      while (cut < name.size() && chars < 20) {
        unsigned char c = static_cast<unsigned char>(name[cut]);
        cut += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
      }
      code = "QX-IMPORT-" + name.substr(0, std::min(cut, name.size()));
      if (auto id = known(code)) return {id, code};
    }
    return {std::nullopt, code};
  }
  std::int64_t create_product(const std::string& code, const std::string& name, std::int64_t price) {
    return db.insert(
        "INSERT INTO products (code, name, item_type, sale_price, initial_stock, current_stock) VALUES (?1, ?2, "
        "'good', ?3, 0, 0)",
        code, name, price);
  }

  void items() {
    rows("invoice_items", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.size() < 2) return refuse("invoice_items", t.line, std::string(texts::r_short));
      auto doc = at(r, 1) ? find(old["invoices"], *at(r, 1)) : std::nullopt;
      if (!doc) return refuse("invoice_items", t.line, std::string(texts::r_no_invoice));
      // A document that came in before keeps the items it came with.
      if (merge && !docs_created.count(*doc)) return refuse("invoice_items", t.line, std::string(texts::r_items_kept));
      auto qty = quantity_at(r, 6);
      auto price = amount_at(r, 8);
      auto total = amount_at(r, 13);
      std::string name = at(r, 4) ? *at(r, 4) : std::string(texts::item_name);
      // A product made for the item stands or falls with it.
      auto found = resolve_product(at(r, 2), at(r, 3), name);
      std::int64_t product = found.id.value_or(0);
      writing = {"invoice_items", t.line, "قلم فاکتور ", *at(r, 1)};
      if (!together(
              [&] {
                if (!found.id) product = create_product(found.code, name, price);
                db.prepare(
                      "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, note) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                    .bind_all(*doc, product, qty, price, total, text_or_null(at(r, 5)))
                    .run();
              },
              !found.id))
        return;
      if (!found.id) product_codes[found.code] = product;
      count("invoice_items");
    });
  }

  void payments() {
    rows("invoice_payments", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.size() < 3) return refuse("invoice_payments", t.line, std::string(texts::r_short));
      if (!r[0]) return refuse("invoice_payments", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      auto doc = at(r, 2) ? find(old["invoices"], *at(r, 2)) : std::nullopt;
      if (!doc) return refuse("invoice_payments", t.line, std::string(texts::r_no_invoice));
      // Recorded like every other row, so a second merge adds no money twice.
      if (merge && find(old["invoice_payments"], oid))
        return refuse("invoice_payments", t.line, std::string(texts::r_known));
      auto day = date(at(r, 3));
      if (!day) return refuse("invoice_payments", t.line, std::string(texts::r_no_date));
      auto amount = amount_at(r, 4);
      if (amount <= 0) return refuse("invoice_payments", t.line, std::string(texts::r_no_amount));
      const Value& desc = at(r, 11);
      if (desc && (desc->find("قسط") != std::string::npos || desc->find("اقساط") != std::string::npos))
        return refuse("invoice_payments", t.line, std::string(texts::r_installment));
      std::string method(normalize_payment_method(at(r, 5) ? *at(r, 5) : "نقدی"));
      std::string status = !at(r, 12) || at(r, 12)->find("انجام") != std::string::npos ? "completed" : "pending";
      std::string created = stamp(at(r, 13));
      auto cheque_date = date(at(r, 10));
      std::int64_t id = 0;
      writing = {"invoice_payments", t.line, "پرداخت فاکتور ", *at(r, 2)};
      if (!together([&] {
            id = db.insert(
                "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, "
                "reference_number, bank_name, account_number, cheque_number, cheque_date, description, status, "
                "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                *doc, *day, amount, method, text_or_null(at(r, 6)), text_or_null(at(r, 7)), text_or_null(at(r, 8)),
                text_or_null(at(r, 9)), cheque_date, desc, status, created);
            meta("invoice_payments", oid, "document_payments", id);
          }))
        return;
      if (status == "completed") {
        bool automatic = desc && (*desc == payment_settlement::texts::down_payment ||
                                  *desc == payment_settlement::texts::initial_at_issue ||
                                  *desc == payment_settlement::texts::full_at_issue);
        paid_in_run[*doc].push_back({id, amount, automatic, std::nullopt});
      }
      if (!first_payment) first_payment = id;
      old["invoice_payments"][oid] = id;
      count("invoice_payments");
    });
  }

  // ---- installment sales and installments --------------------------------------

  // A plan comes in with its installments and their payments as one unit:
  // a plan without one of its installments would owe the wrong amount. The
  // installments are therefore read first, by the older plan they name.
  std::vector<Tuple> installment_tuples;
  std::vector<bool> installment_done;
  std::unordered_map<std::string, std::vector<std::size_t>> installments_of_plan;

  struct Installment {
    std::size_t line = 0;
    std::string oid;
    std::int64_t doc = 0;
    std::int32_t number = 0;
    std::string due;
    std::int64_t amount = 0, paid = 0, remaining = 0;
    std::optional<std::string> pay_day, method;
    Value reference, description;
    std::string status;
    bool overdue = false;
    std::int32_t overdue_days = 0;
  };

  void gather_installments() {
    dump::for_each_row(
        p.dump_text, index, "installments", [&](Tuple& t) { installment_tuples.push_back(std::move(t)); },
        [&](std::size_t line) { refuse("installments", line, std::string(texts::r_broken)); });
    installment_done.assign(installment_tuples.size(), false);
    for (std::size_t i = 0; i < installment_tuples.size(); ++i)
      if (const Value& plan = at(installment_tuples[i].values, 2)) installments_of_plan[*plan].push_back(i);
  }

  // An installment's values, or none when it is refused for what it lacks.
  std::optional<Installment> read_installment(const Tuple& t, bool plan_found) {
    std::optional<Installment> out;
    one_row("installments", t, [&](const Tuple&) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("installments", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      if (!plan_found) return refuse("installments", t.line, std::string(texts::r_no_plan));
      auto doc = r.size() > 3 && at(r, 3) ? find(old["invoices"], *at(r, 3)) : std::nullopt;
      if (!doc) return refuse("installments", t.line, std::string(texts::r_no_invoice));
      if (merge && find(old["installments"], oid)) return refuse("installments", t.line, std::string(texts::r_known));
      Installment x;
      x.line = t.line;
      x.oid = oid;
      x.doc = *doc;
      x.number = field_i32(r, 4);
      auto due = date(at(r, 5));
      x.due = due ? *due : today;
      x.amount = amount_at(r, 6);
      x.paid = amount_at(r, 7);
      x.remaining = amount_at(r, 8);
      x.pay_day = date(at(r, 9));
      if (at(r, 10)) x.method = std::string(normalize_payment_method(*at(r, 10)));
      x.reference = at(r, 11);
      x.status = installments::normalize_installment_status(at(r, 15) ? *at(r, 15) : "پرداخت نشده");
      x.overdue = (at(r, 16) && *at(r, 16) == "1") || x.status == "overdue";
      x.overdue_days = field_i32(r, 17);
      x.description = at(r, 18);
      out = std::move(x);
    });
    return out;
  }

  // An installment, its import_meta row and the payment of what was paid on
  // it; the payment names its installment, so that undoing the installment's
  // payment finds it. The payment joins `paid` for the caller to keep once
  // the unit stands.
  std::int64_t write_installment(std::int64_t plan, const Installment& x,
                                 std::vector<std::pair<std::int64_t, Paid>>& paid) {
    writing = {"installments", x.line, "قسط ", x.oid};
    auto id = db.insert(
        "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
        "paid_amount, remaining_amount, payment_date, payment_method, reference_number, status, is_overdue, "
        "overdue_days, description) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
        plan, x.doc, x.number, x.due, x.amount, x.paid, x.remaining, x.pay_day, x.method, x.reference, x.status,
        x.overdue ? 1 : 0, x.overdue_days, x.description);
    meta("installments", x.oid, "installments", id);
    if (x.paid > 0) {
      writing.word = "پرداخت قسط ";
      auto pid = db.insert(
          "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, "
          "reference_number, description, status, installment_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'completed', ?7)",
          x.doc, x.pay_day ? *x.pay_day : x.due, x.paid, x.method ? *x.method : std::string("cash"), x.reference,
          std::string(texts::installment_payment) + std::to_string(x.number), id);
      paid.push_back({x.doc, Paid{pid, x.paid, false, id}});
    }
    return id;
  }

  void installment_sales() {
    gather_installments();
    rows("installment_sales", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("installment_sales", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      auto doc = at(r, 2) ? find(old["invoices"], *at(r, 2)) : std::nullopt;
      if (!doc) return refuse("installment_sales", t.line, std::string(texts::r_no_invoice));
      if (merge) {
        if (find(old["installment_sales"], oid))
          return refuse("installment_sales", t.line, std::string(texts::r_known));
        if (auto it = plan_of_document.find(*doc); it != plan_of_document.end()) {
          record("installment_sales", oid, "installment_sales", it->second);
          return refuse("installment_sales", t.line, std::string(texts::r_matched));
        }
      }
      auto start = date(at(r, 11));
      std::string period = installments::normalize_installment_period(at(r, 10) ? *at(r, 10) : "ماهانه");
      std::string status = installments::normalize_installment_sale_status(at(r, 16) ? *at(r, 16) : "فعال");
      auto total = amount_at(r, 3), down = amount_at(r, 4), each = amount_at(r, 5);
      auto pct = quantity_at(r, 6);
      auto profit = amount_at(r, 7), with_profit = amount_at(r, 8);
      auto n = field_i32(r, 9);
      auto paid = amount_at(r, 12), remaining = amount_at(r, 13);
      auto paid_n = field_i32(r, 14), remaining_n = field_i32(r, 15);
      // The plan's own installments, read before anything is written; those
      // that lack what they need are refused on their own.
      std::vector<Installment> mine;
      if (auto it = installments_of_plan.find(oid); it != installments_of_plan.end())
        for (auto i : it->second) {
          if (installment_done[i]) continue;
          installment_done[i] = true;
          if (auto x = read_installment(installment_tuples[i], true)) mine.push_back(std::move(*x));
        }
      std::int64_t id = 0;
      std::vector<std::int64_t> ids;
      std::vector<std::pair<std::int64_t, Paid>> paid_rows;
      std::size_t failing = mine.size();  // the installment being written, or none
      writing = {"installment_sales", t.line, "فروش اقساطی ", oid};
      if (!together(
              [&] {
                id = db.insert(
                    "INSERT INTO installment_sales (document_id, total_amount, down_payment, installment_amount, "
                    "profit_percentage, profit_amount, total_with_profit, number_of_installments, installment_period, "
                    "start_date, paid_amount, remaining_amount, paid_installments, remaining_installments, status, "
                    "description, internal_notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                    "?15, ?16, ?17)",
                    *doc, total, down, each, pct, profit, with_profit, n, period, start ? *start : today, paid,
                    remaining, paid_n, remaining_n, status, text_or_null(at(r, 17)), text_or_null(at(r, 18)));
                meta("installment_sales", oid, "installment_sales", id);
                for (failing = 0; failing < mine.size(); ++failing)
                  ids.push_back(write_installment(id, mine[failing], paid_rows));
              },
              true)) {
        // The row that broke the rule is refused with its reason; the rest
        // of the plan goes with it.
        if (failing < mine.size()) refuse("installment_sales", t.line, std::string(texts::r_plan_fell));
        for (std::size_t k = 0; k < mine.size(); ++k)
          if (k != failing) refuse("installments", mine[k].line, std::string(texts::r_no_plan));
        return;
      }
      old["installment_sales"][oid] = id;
      plan_of_document[*doc] = id;
      plans_touched.insert(id);
      keep_paid(paid_rows);
      count("installment_sales");
      for (std::size_t k = 0; k < mine.size(); ++k) {
        old["installments"][mine[k].oid] = ids[k];
        count("installments");
      }
    });
  }

  // Installments of plans that did not come in with this run's plans: plans
  // of an earlier import, or none. Each stands or falls with its payment.
  void installments_rows() {
    for (std::size_t i = 0; i < installment_tuples.size(); ++i) {
      if (installment_done[i]) continue;
      const Tuple& t = installment_tuples[i];
      const Value& plan_oid = at(t.values, 2);
      auto plan = plan_oid ? find(old["installment_sales"], *plan_oid) : std::nullopt;
      auto x = read_installment(t, plan.has_value());
      if (!x) continue;
      std::int64_t id = 0;
      std::vector<std::pair<std::int64_t, Paid>> paid_rows;
      if (!together([&] { id = write_installment(*plan, *x, paid_rows); }, true)) continue;
      old["installments"][x->oid] = id;
      plans_touched.insert(*plan);
      keep_paid(paid_rows);
      count("installments");
    }
    std::vector<Tuple>().swap(installment_tuples);
  }

  void keep_paid(const std::vector<std::pair<std::int64_t, Paid>>& rows) {
    for (const auto& [doc, p] : rows) {
      paid_in_run[doc].push_back(p);
      if (!first_payment) first_payment = p.id;
    }
  }

  // ---- the money of the documents ----------------------------------------------

  static std::int64_t sat_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b < 0 ? INT64_MIN : INT64_MAX;
    return r;
  }
  void adjust(std::string_view kind, std::string_view table, std::string_view text, std::uint64_t rows,
              std::int64_t amount) {
    if (rows > 0) adjustments.push_back({std::string(kind), std::string(table), std::string(text), rows, amount});
  }

  // Every document this run wrote or paid ends with no more payments than it
  // asks for and with figures that follow them. Nothing here books money:
  // none of it moved now. Only this run's payments are cut, those the system
  // records by itself first, then the others newest first, the payments of
  // installments last, so that an installment paid in full stays so while
  // anything else can give way. Where the dump's own figures disagree with
  // what stands, the report says so.
  void settle() {
    // The documents this run wrote, paid or gave a plan or installments to,
    // and the plan of each that has one.
    std::unordered_map<std::int64_t, std::int64_t> plan_of;
    std::vector<std::int64_t> docs;
    for (const auto& [id, f] : docs_created) docs.push_back(id);
    for (const auto& [id, v] : paid_in_run)
      if (!docs_created.count(id)) docs.push_back(id);
    for (const auto& [doc, plan] : plan_of_document)
      if (plans_touched.count(plan) && !docs_created.count(doc) && !paid_in_run.count(doc)) docs.push_back(doc);
    for (auto doc : docs)
      if (auto it = plan_of_document.find(doc); it != plan_of_document.end()) plan_of[doc] = it->second;
    std::sort(docs.begin(), docs.end());

    auto read_doc = db.prepare(
        "SELECT payable_amount, COALESCE(NULLIF(TRIM(invoice_kind), ''), 'invoice') = 'proforma' FROM documents "
        "WHERE id = ?1");
    auto read_plan = db.prepare("SELECT total_with_profit, down_payment FROM installment_sales WHERE id = ?1");
    auto sum_of = db.prepare(
        "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
        "status = 'completed'");
    auto update = db.prepare(
        "UPDATE documents SET paid_amount = ?1, remaining_amount = ?2, payment_status = ?3, payment_type = ?4 "
        "WHERE id = ?5");
    auto cut_to = db.prepare("UPDATE document_payments SET payment_amount = ?1 WHERE id = ?2");
    auto drop = db.prepare("DELETE FROM document_payments WHERE id = ?1");
    auto one = [](db::Stmt& st) {
      st.step();
      std::int64_t v = st.i64(0);
      st.reset();
      return v;
    };
    std::uint64_t cut_rows = 0, figure_rows = 0;
    std::int64_t cut_sum = 0, figure_sum = 0;
    std::vector<std::int64_t> installments_cut;
    auto compare = [&](const Figures& f, std::int64_t paid, std::int64_t remaining) {
      if (paid == f.paid && remaining == f.remaining) return;
      ++figure_rows;
      figure_sum = sat_add(figure_sum, f.paid > paid ? f.paid - paid : paid - f.paid);
    };
    for (auto doc : docs) {
      auto f = docs_created.find(doc);
      const bool created = f != docs_created.end();
      std::int64_t payable;
      bool proforma;
      if (created) {
        payable = f->second.payable;
        proforma = f->second.proforma;
      } else {
        read_doc.bind(1, doc);
        if (!read_doc.step()) {
          read_doc.reset();
          continue;
        }
        payable = read_doc.i64(0);
        proforma = read_doc.i64(1) != 0;
        read_doc.reset();
      }
      // A pre-invoice keeps what it has; the opening's own step below gives
      // its totals what the next opening would.
      if (proforma) continue;
      auto plan = plan_of.find(doc);
      if (plan != plan_of.end()) {
        read_plan.bind(1, plan->second);
        if (read_plan.step()) payable = sat_add(read_plan.i64(0), read_plan.i64(1));
        read_plan.reset();
      }
      const std::int64_t cap = std::max<std::int64_t>(payable, 0);
      auto mine = paid_in_run.find(doc);
      std::int64_t sum = 0;
      if (created) {
        if (mine != paid_in_run.end())
          for (const auto& p : mine->second) sum = sat_add(sum, p.amount);
      } else {
        sum_of.bind(1, doc);
        sum = one(sum_of);
      }
      if (sum > cap && mine != paid_in_run.end()) {
        std::int64_t excess = sum - cap;
        auto order = mine->second;
        auto rank = [](const Paid& p) { return p.installment ? 2 : p.automatic ? 0 : 1; };
        std::sort(order.begin(), order.end(),
                  [&](const Paid& a, const Paid& b) { return rank(a) != rank(b) ? rank(a) < rank(b) : a.id > b.id; });
        bool installment_cut = false;
        for (const auto& p : order) {
          if (excess <= 0) break;
          const std::int64_t cut = std::min(p.amount, excess);
          if (cut == p.amount) {
            drop.bind(1, p.id);
            drop.run();
            drop.reset();
          } else {
            cut_to.bind_all(p.amount - cut, p.id);
            cut_to.run();
            cut_to.reset();
          }
          excess -= cut;
          sum -= cut;
          ++cut_rows;
          cut_sum = sat_add(cut_sum, cut);
          installment_cut |= p.installment.has_value();
        }
        if (installment_cut) installments_cut.push_back(doc);
      }
      if (plan != plan_of.end()) continue;  // the plan's refresh below writes its figures
      const std::int64_t paid = std::min(cap, std::max<std::int64_t>(sum, 0));
      const std::int64_t remaining = std::max<std::int64_t>(payable - paid, 0);
      const std::string status = payment_settlement::derive_payment_status(payable, paid);
      std::string_view type = remaining > 0 ? "credit" : "cash";
      if (created) {
        compare(f->second, paid, remaining);
        if (paid == f->second.paid && remaining == f->second.remaining && status == f->second.status &&
            f->second.type == type)
          continue;
      }
      update.bind_all(paid, remaining, status, type, doc);
      update.run();
      update.reset();
    }
    // An installment that lost a payment owes again what it lost.
    for (auto doc : installments_cut)
      db.run(
          "UPDATE installments SET paid_amount = x.paid, remaining_amount = MAX(amount - x.paid, 0), "
          "status = CASE WHEN amount - x.paid <= 0 THEN 'paid' WHEN x.paid > 0 THEN 'partial' ELSE 'unpaid' END, "
          "updated_at = CURRENT_TIMESTAMP "
          "FROM (SELECT i.id AS id, (SELECT COALESCE(SUM(p.payment_amount), 0) FROM document_payments p "
          "      WHERE p.installment_id = i.id AND p.status = 'completed') AS paid "
          "      FROM installments i WHERE i.document_id = ?1) x "
          "WHERE installments.id = x.id AND installments.paid_amount IS NOT x.paid",
          doc);
    // The flags first: a plan's status follows the installments that are
    // overdue today. Then each plan brings its document in line; its
    // payments already fit, so nothing of them is cut there.
    installments::refresh_installment_overdue_flags(db);
    std::vector<std::pair<std::int64_t, std::int64_t>> plans(plan_of.begin(), plan_of.end());
    std::sort(plans.begin(), plans.end());
    auto figures = db.prepare("SELECT paid_amount, remaining_amount FROM documents WHERE id = ?1");
    for (const auto& [doc, plan] : plans) {
      installments::refresh_installment_sale_totals(db, plan);
      auto f = docs_created.find(doc);
      if (f == docs_created.end()) continue;
      figures.bind(1, doc);
      if (figures.step()) compare(f->second, figures.i64(0), figures.i64(1));
      figures.reset();
    }
    adjust("payments_cut", "invoice_payments", texts::a_cut, cut_rows, cut_sum);
    adjust("invoice_figures", "invoices", texts::a_figures, figure_rows, figure_sum);
  }

  // What the program's next opening would do to the rows written since it
  // last ran is done here, inside the import's transaction, so that no later
  // start changes what the report says; the rows it changed are counted.
  void opening_steps() {
    std::uint64_t changed = 0;
    auto each = [&](db::upgrade::Group g) {
      for (std::string_view sql : g) {
        db.exec(sql);
        changed += static_cast<std::uint64_t>(db.changes());
      }
    };
    each(db::upgrade::kBackfillPaymentType);
    each(db::upgrade::kBackfillContacts);
    each(db::upgrade::kBackfillDocumentsEarly);
    each(db::upgrade::kBackfillDocumentsLate);
    const auto marks = db.one_i64("SELECT COUNT(*) FROM payment_totals_pending").value_or(0);
    const auto before = db.total_changes();
    db::upgrade::settle_payment_totals(db, true);
    const auto settled = db.total_changes() - before - marks;
    if (settled > 0) changed += static_cast<std::uint64_t>(settled);
    each(db::upgrade::kBackfillLayerSalePrice);
    // The opening's step passes over its own failures; one that took the
    // transaction with it ends the import instead.
    if (!db.in_transaction()) fail(db.errmsg());
    adjust("opening_steps", "", texts::a_opening, changed, 0);
  }

  // No imported payment moves money: should a step of the program have
  // booked one, its movement goes again with what it added to the account.
  void unbook() {
    if (!first_payment) return;
    auto s = db.prepare(
        "SELECT account_id, SUM(amount) FROM account_ledger_entries WHERE source_type = 'document_payment' AND "
        "source_id >= ?1 GROUP BY account_id");
    s.bind(1, *first_payment);
    std::vector<std::pair<std::int64_t, std::int64_t>> booked;
    while (s.step()) booked.emplace_back(s.i64(0), s.i64(1));
    if (booked.empty()) return;
    db.run("DELETE FROM account_ledger_entries WHERE source_type = 'document_payment' AND source_id >= ?1",
           *first_payment);
    for (const auto& [account, amount] : booked)
      db.run("UPDATE financial_accounts SET balance = balance - ?1 WHERE id = ?2", amount, account);
  }

  // ---- manual payments ------------------------------------------------------------

  void manual_payments() {
    rows("manual_payments", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.size() < 3) return refuse("manual_payments", t.line, std::string(texts::r_short));
      if (r[1] && !r[1]->empty() && *r[1] != store)
        return refuse("manual_payments", t.line, std::string(texts::r_other_store));
      if (!r[0]) return refuse("manual_payments", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      auto contact = r[2] ? find(old["customers"], *r[2]) : std::nullopt;
      if (!contact) return refuse("manual_payments", t.line, std::string(texts::r_no_customer));
      if (merge && find(old["manual_payments"], oid))
        return refuse("manual_payments", t.line, std::string(texts::r_known));
      std::string type = at(r, 3) ? text::trimmed(*at(r, 3)) : "";
      if (type == "payment_from_customer")
        type = "receive_from_customer";
      else if (type == "payment_to_customer")
        type = "pay_to_customer";
      else
        return refuse("manual_payments", t.line, std::string(texts::r_payment_type));
      auto amount = amount_at(r, 4);
      if (amount <= 0) return refuse("manual_payments", t.line, std::string(texts::r_no_amount));
      auto day = date(at(r, 5));
      if (!day) return refuse("manual_payments", t.line, std::string(texts::r_no_date));
      std::string method(normalize_payment_method(at(r, 6) ? *at(r, 6) : "نقدی"));
      auto cheque_date = date(at(r, 11));
      std::string status = at(r, 13) && *at(r, 13) == "cancelled" ? "cancelled"
                           : at(r, 13) && *at(r, 13) == "settled" ? "settled"
                                                                  : "active";
      auto remaining = amount_at(r, 14);
      if (remaining <= 0) remaining = amount;
      std::int64_t id = 0;
      writing = {"manual_payments", t.line, "پرداخت دستی مشتری ", *r[2]};
      if (!together([&] {
            id = db.insert(
                "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, "
                "payment_date, payment_method, reference_number, bank_name, account_number, cheque_number, "
                "cheque_date, description, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                *contact, type, amount, remaining, *day, method, text_or_null(at(r, 7)), text_or_null(at(r, 8)),
                text_or_null(at(r, 9)), text_or_null(at(r, 10)), cheque_date, text_or_null(at(r, 12)), status);
            meta("manual_payments", oid, "contact_manual_payments", id);
          }))
        return;
      old["manual_payments"][oid] = id;
      count("manual_payments");
    });
  }

  // ---- categories, incomes and expenses ------------------------------------------------

  void categories(const std::string& table, IdMap& names, std::string_view error_label) {
    rows(table, [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse(table, t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      std::string name = text::trimmed(at(r, 2) ? *at(r, 2) : texts::default_category);
      if (name.empty()) return refuse(table, t.line, std::string(texts::r_no_name));
      if (merge && find(old[table], oid)) return refuse(table, t.line, std::string(texts::r_known));
      if (auto id = find(names, name)) {
        old[table][oid] = *id;
        if (merge) {
          record(table, oid, table.c_str(), *id);
          return refuse(table, t.line, std::string(texts::r_matched));
        }
      }
      int active = at(r, 4) && *at(r, 4) == "0" ? 0 : 1;
      std::string created = stamp(at(r, 5));
      std::int64_t id = 0;
      writing = {table, t.line, error_label, name};
      if (!together([&] {
            id = db.insert(
                "INSERT INTO " + table + " (name, description, is_active, created_at) VALUES (?1, ?2, ?3, ?4)", name,
                text_or_null(at(r, 3)), active, created);
            meta(table, oid, table.c_str(), id);
          }))
        return;
      old[table][oid] = id;
      names[name] = id;
      count(table);
    });
  }

  void records(bool incomes) {
    const std::string table = incomes ? "incomes" : "expenses";
    const std::string cats = incomes ? "income_categories" : "expense_categories";
    IdMap& names = incomes ? income_category_names : expense_category_names;
    std::int64_t fallback;
    if (auto id = find(names, std::string(texts::default_category))) {
      fallback = *id;
    } else {
      fallback = db.insert("INSERT INTO " + cats + " (name, description, is_active) VALUES (?1, NULL, 1)",
                           texts::default_category);
      names[std::string(texts::default_category)] = fallback;
    }
    auto& numbers = incomes ? income_numbers : expense_numbers;
    rows(table, [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse(table, t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      std::string number = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      if (merge && (find(old[table], oid) || numbers.count(number)))
        return refuse(table, t.line, std::string(texts::r_known));
      auto d = date(at(r, 3));
      auto cat = find(old[cats], at(r, 4) ? *at(r, 4) : "0").value_or(fallback);
      auto amount = amount_at(r, 5);
      auto total = amount_at(r, 15);
      if (total <= 0) total = amount;
      auto tax = amount_at(r, 14);
      std::string method_label = text::trimmed(at(r, 7) ? *at(r, 7) : "نقدی");
      std::string method = method_label == "چک"                                       ? "cheque"
                           : method_label == "کارت"                                   ? "card"
                           : method_label == "حواله" || method_label == "واریز بانکی" ? "transfer"
                           : method_label == "سایر"                                   ? "other"
                                                                                      : "cash";
      std::string st = text::trimmed(at(r, 8) ? *at(r, 8) : (incomes ? "دریافت شده" : "پرداخت شده"));
      std::string status = st == "لغو شده"            ? "cancelled"
                           : st == "در انتظار دریافت" ? (incomes ? "pending" : "paid")
                           : st == "در انتظار پرداخت" ? (incomes ? "received" : "pending")
                                                      : (incomes ? "received" : "paid");
      std::string created = stamp(at(r, 18));
      std::int64_t id = 0;
      const std::string sql =
          incomes ? "INSERT INTO incomes (income_number, income_date, category_id, amount, total_amount, description, "
                    "payment_method, payment_status, reference_number, receipt_number, customer_name, "
                    "customer_phone, customer_address, tax_amount, notes, created_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                    "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"
                  : "INSERT INTO expenses (expense_number, expense_date, category_id, amount, total_amount, "
                    "description, payment_method, payment_status, reference_number, receipt_number, supplier_name, "
                    "supplier_phone, supplier_address, tax_amount, notes, created_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                    "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";
      writing = {table, t.line, (incomes ? "درآمد " : "هزینه "), number};
      if (!together([&] {
            id = db.insert(sql, number, d ? *d : today, cat, amount, total, text_or_null(at(r, 6)), method, status,
                           text_or_null(at(r, 9)), text_or_null(at(r, 10)), text_or_null(at(r, 11)),
                           text_or_null(at(r, 12)), text_or_null(at(r, 13)), tax, text_or_null(at(r, 16)), created);
            meta(table, oid, table.c_str(), id);
          }))
        return;
      old[table][oid] = id;
      numbers.insert(number);
      count(table);
    });
  }

  // ---- the stock card ---------------------------------------------------------------

  void kardex() {
    if (merge && db.one_i64("SELECT COUNT(*) FROM stock_movements").value_or(0) > 0) {
      // The card of the database already sets its stock: the dump's would
      // count the same goods twice.
      bool any = false;
      rows("product_kardex", [&](const Tuple& t) {
        any = true;
        refuse("product_kardex", t.line, std::string(texts::r_card_kept));
      });
      if (any) warnings.emplace_back(texts::w_card_kept);
      return;
    }
    // Services have no stock: the goods of the database are told apart once.
    std::unordered_set<std::int64_t> services;
    {
      auto s = db.prepare("SELECT id FROM products WHERE COALESCE(NULLIF(TRIM(item_type), ''), 'good') = 'service'");
      while (s.step()) services.insert(s.i64(0));
    }
    rows("product_kardex", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("product_kardex", t.line, std::string(texts::r_no_id));
      const std::string& oid = *r[0];
      auto qty = quantity_at(r, 7);
      auto balance = quantity_at(r, 9);
      auto price = amount_at(r, 10);
      auto d = date(at(r, 14));
      std::string created = stamp(at(r, 15));
      std::string name = at(r, 4) ? *at(r, 4) : std::string(texts::item_name);
      // The product is found or made before the row's own checks, so that
      // a row refused for its quantity still brings the product it names
      // (a made product is a good, never a service).
      auto found = resolve_product(at(r, 2), at(r, 3), name);
      std::int64_t product = found.id.value_or(0);
      writing = {"product_kardex", t.line, "کاردکس ", oid};
      if (!found.id) {
        if (!together([&] { product = create_product(found.code, name, price); })) return;
        product_codes[found.code] = product;
      }
      if (services.count(product)) return refuse("product_kardex", t.line, std::string(texts::r_service));
      std::string label_raw = at(r, 5) ? *at(r, 5) : "فروش";
      std::string label = text::trimmed(label_raw);
      std::string type = label == "خرید"            ? "purchase"
                         : label == "کاهش دستی"     ? "manual_out"
                         : label == "افزایش دستی"   ? "manual_in"
                         : label == "تنظیم موجودی"  ? (qty >= 0 ? "manual_in" : "manual_out")
                         : label == "برگشت از فروش" ? "return_sale"
                         : label == "برگشت از خرید" ? "return_purchase"
                                                    : "sale";
      if (std::fabs(qty) < 1e-9) return refuse("product_kardex", t.line, std::string(texts::r_no_quantity));
      std::string ref = at(r, 6) ? text::trimmed(*at(r, 6)) : "";
      std::optional<std::int64_t> doc = ref.empty() ? std::nullopt : find(invoice_numbers, ref);
      std::optional<std::string> description =
          at(r, 13) ? at(r, 13) : std::optional<std::string>(std::string(texts::kardex_prefix) + label_raw);
      std::int64_t id = 0;
      if (!together([&] {
            id = db.insert(
                "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, "
                "unit_price, balance_after, reference_number, description, created_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                "?6, ?7, ?8, ?9, ?10)",
                product, doc, d ? *d : today, type, std::fabs(qty), price, balance,
                ref.empty() ? std::nullopt : std::optional<std::string>(ref), description, created);
            meta("product_kardex", oid, "stock_movements", id);
          }))
        return;
      if (!first_movement) first_movement = id;
      old["product_kardex"][oid] = id;
      count("product_kardex");
    });
  }

  // ---- closing steps -------------------------------------------------------------

  void closing() {
    static constexpr std::string_view kLatest =
        "UPDATE products SET current_stock = COALESCE((SELECT sm.balance_after FROM stock_movements sm "
        "WHERE sm.product_id = products.id AND sm.balance_after IS NOT NULL "
        "ORDER BY sm.movement_date DESC, sm.id DESC LIMIT 1), current_stock)";
    if (!merge) {
      db.exec(kLatest);
    } else if (first_movement) {
      // A merge moves only the stock of the goods its card named; the other
      // goods keep the stock their own movements gave them.
      db.run(std::string(kLatest) + " WHERE id IN (SELECT product_id FROM stock_movements WHERE id >= ?1)",
             *first_movement);
    }
    db.exec(
        "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, source_type, "
        "source_document_id, suggested_sale_price) SELECT p.id, COALESCE(p.purchase_price, 0), "
        "COALESCE(p.current_stock, 0), COALESCE(p.current_stock, 0), 'initial', NULL, COALESCE(p.sale_price, 0) "
        "FROM products p WHERE COALESCE(NULLIF(TRIM(p.item_type), ''), 'good') <> 'service' "
        "AND COALESCE(p.current_stock, 0) > 0 AND NOT EXISTS (SELECT 1 FROM product_cost_layers l WHERE "
        "l.product_id = p.id)");
  }
};

}  // namespace

ImportReport run_qx_import(db::Connection& db, const ImportRunParams& params) {
  Run run(db, params);
  std::uint64_t rows = 0;
  for (const auto& t : imported_table_names())
    if (auto it = run.index.rows.find(t); it != run.index.rows.end()) rows += it->second;
  progress().start(Stage::writing, rows);
  auto summary = read_qx_dump(params.dump_text, run.index);
  run.warnings = summary.warnings;
  run.store = params.store_id ? *params.store_id : summary.store_id ? *summary.store_id : "default";
  if (params.replace) run.wipe();
  run.load_maps();

  run.products();
  run.customers();
  run.defer_document_indexes();
  run.invoices();
  run.items();
  run.payments();
  run.installment_sales();
  run.installments_rows();
  run.restore_document_indexes();
  run.settle();
  run.manual_payments();
  run.categories("expense_categories", run.expense_category_names, "دسته هزینه ");
  run.categories("income_categories", run.income_category_names, "دسته درآمد ");
  run.records(false);
  run.records(true);
  run.kardex();
  run.closing();
  run.opening_steps();
  run.unbook();

  ImportReport rep;
  rep.source_kind = params.source_kind;
  rep.mode = params.replace ? "replace" : "merge";
  std::uint64_t total = 0, skipped_rows = 0, refused_rows = 0;
  for (const auto& t : imported_table_names()) {
    rep.imported_tables[t] = run.counts[t];
    rep.refused_tables[t] = run.refused[t];
    total += run.counts[t];
    refused_rows += run.refused[t];
  }
  for (const auto& [t, n] : summary.tables) {
    if (rep.imported_tables.count(t)) continue;
    rep.skipped_tables[t] = n;
    skipped_rows += n;
  }
  if (skipped_rows > 0) run.warnings.emplace_back(texts::some_skipped);
  if (run.number_clashes > 0)
    run.warnings.push_back(std::to_string(run.number_clashes) + std::string(texts::w_number_clash_1) +
                           std::string(texts::w_number_clash_2));
  std::uint64_t converted = 0;
  for (const auto& [t, n] : run.converted_dates) converted += n;
  if (converted > 0) run.warnings.push_back(std::to_string(converted) + std::string(texts::w_converted_dates));
  rep.converted_dates = run.converted_dates;
  rep.adjustments = std::move(run.adjustments);
  rep.refused_amounts = run.refused_money;
  if (refused_rows > 0) run.warnings.push_back(std::to_string(refused_rows) + std::string(texts::w_refused));
  std::int64_t refused_money = 0;
  for (const auto& [t, n] : run.refused_money) refused_money = Run::sat_add(refused_money, n);
  if (refused_money > 0) run.warnings.push_back(std::string(texts::w_refused_money) + std::to_string(refused_money));
  for (const auto& a : run.adjustments)
    run.warnings.push_back(
        std::to_string(a.rows) + std::string(texts::w_rows) + a.text +
        (a.amount > 0 ? std::string(texts::w_amount) + std::to_string(a.amount) + ")" : std::string()));
  if (run.counts["invoice_items"] > 0) run.warnings.emplace_back(texts::w_no_cost);
  rep.refusals = std::move(run.refusals);
  rep.ignored_statements = run.index.ignored_statements;
  rep.errors = std::move(run.errors);
  rep.warnings = std::move(run.warnings);
  rep.success = rep.errors.empty();
  if (rep.success) {
    auto& c = rep.imported_tables;
    auto n = [&](const char* k) { return std::to_string(c[k]); };
    rep.message = std::string(texts::done) + n("products") + " کالا، " + n("customers") + " شخص، " + n("invoices") +
                  " فاکتور، " + n("invoice_items") + " قلم، " + n("invoice_payments") + " پرداخت، " +
                  n("installment_sales") + " فروش اقساطی، " + n("installments") + " قسط، " + n("product_kardex") +
                  " ردیف کاردکس، " + n("expenses") + " هزینه، " + n("incomes") + " درآمد.";
  } else {
    rep.message = std::string(texts::done_with) + std::to_string(rep.errors.size()) + std::string(texts::errors_word) +
                  std::to_string(total);
  }
  return rep;
}

}  // namespace orv::import
