#include "commands/import/import_run.h"

#include <sqlite3.h>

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
#include "import/detection.h"
#include "import/dump_reader.h"

namespace orv::import {

namespace texts {
inline constexpr const char* wiped = "دادههای قبلی کالا، اشخاص و فاکتورها حذف شد.";
inline constexpr const char* some_skipped = "برخی جداول QX (مثل چک و تنظیمات) هنوز وارد نمیشوند.";
inline constexpr const char* done = "ورود داده انجام شد: ";
inline constexpr const char* done_with = "ورود با ";
inline constexpr const char* errors_word = " خطا انجام شد. ";
inline constexpr const char* no_name = "بدون نام";
inline constexpr const char* default_unit = "عدد";
inline constexpr const char* default_category = "سایر";
inline constexpr const char* item_name = "کالا";
inline constexpr const char* kardex_prefix = "ورود از QX — ";
inline constexpr const char* installment_payment = "پرداخت قسط شماره ";
// Reasons of rows left out.
inline constexpr const char* r_no_id = "ردیف شناسه ندارد.";
inline constexpr const char* r_no_code = "کد کالا خالی است.";
inline constexpr const char* r_known = "این ردیف در ورود قبلی همین فروشگاه وارد شده است.";
inline constexpr const char* r_matched = "با ردیف موجودی با همین کد یا نام یکی شد.";
inline constexpr const char* r_no_invoice = "فاکتور این ردیف وارد نشده است.";
inline constexpr const char* r_items_kept = "اقلام این فاکتور پیش‌تر وارد شده‌اند.";
inline constexpr const char* r_no_date = "تاریخ ردیف معتبر نیست.";
inline constexpr const char* r_no_amount = "مبلغ صفر یا منفی است.";
inline constexpr const char* r_installment = "پرداخت قسط است و با اقساط وارد می‌شود.";
inline constexpr const char* r_no_plan = "فروش اقساطی این ردیف وارد نشده است.";
inline constexpr const char* r_no_customer = "مشتری این ردیف وارد نشده است.";
inline constexpr const char* r_other_store = "ردیف از فروشگاه دیگری است.";
inline constexpr const char* r_payment_type = "نوع پرداخت شناخته نشد.";
inline constexpr const char* r_service = "کالای خدماتی گردش موجودی ندارد.";
inline constexpr const char* r_no_quantity = "مقدار صفر است.";
inline constexpr const char* r_no_name = "نام دسته خالی است.";
inline constexpr const char* r_card_kept = "گردش موجودی پایگاه داده خالی نیست؛ کاردکس وارد نشد.";
inline constexpr const char* r_broken =
    "ردیف خوانا نیست (نقل‌قول یا پرانتز ناتمام).";
inline constexpr const char* r_short = "ردیف ستون‌های کافی ندارد.";
inline constexpr const char* r_unique = "ثبت نشد: مقدار تکراری است.";
inline constexpr const char* r_not_null = "ثبت نشد: مقدار لازم خالی است.";
inline constexpr const char* r_check = "ثبت نشد: مقدار مجاز نیست.";
inline constexpr const char* r_constraint = "ثبت نشد: با قواعد پایگاه داده سازگار نیست.";
inline constexpr const char* r_plan_fell = "یکی از اقساط این فروش یا پرداخت آن ثبت نشد؛ فروش با همه اقساطش وارد نشد.";
inline constexpr const char* w_card_kept =
    "گردش موجودی پایگاه داده خالی نبود؛ کاردکس فایل وارد نشد و موجودی کالاها تغییر نکرد.";
inline constexpr const char* w_number_clash_1 =
    " فاکتور با شماره‌ای آمد که سند دیگری در این پایگاه داده دارد؛ ";
inline constexpr const char* w_number_clash_2 = "هر یک سند جداگانه‌ای شد.";
inline constexpr const char* w_bad_dates =
    " ردیف تاریخ ناممکن داشت؛ تاریخ آن‌ها نامعلوم گرفته شد.";
inline constexpr const char* w_refused =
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

std::int32_t field_i32(const Row& r, std::size_t pos) {
  auto v = field_i64(r, pos);
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min())
    throw dump::RowRefused(dump::texts::number_out_of_range + std::to_string(v));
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
    std::int64_t completed = 0;
    bool automatic = false;  // a payment whose description the settlement treats apart
  };
  std::unordered_map<std::int64_t, Figures> docs_created;
  std::unordered_set<std::int64_t> docs_paid;
  // The first stock movement this run wrote; the ones after it are its own.
  std::optional<std::int64_t> first_movement;

  std::map<std::string, std::uint64_t> counts, refused;
  std::vector<ImportRefusal> refusals;
  std::vector<std::string> errors, warnings;
  std::uint64_t bad_date_rows = 0, number_clashes = 0;
  bool row_bad_date = false;
  std::string today = clock::today();
  std::string now = now_text();

  Run(db::Connection& d, const ImportRunParams& params)
      : db(d), p(params), index(dump::index_dump(params.dump_text)), merge(!params.replace) {}

  void refuse(const std::string& table, std::size_t line, std::string reason) {
    ++refused[table];
    if (refusals.size() < kRefusalsListed) refusals.push_back({table, line, std::move(reason)});
  }

  std::optional<std::string> date(const Value& v) {
    bool impossible = false;
    auto d = dump::field_date(v, &impossible);
    if (impossible) row_bad_date = true;
    return d;
  }

  // One tuple of a dump table; a value that must not be taken refuses its row.
  template <class F>
  void one_row(const std::string& table, const Tuple& t, F&& each) {
    const bool outer = row_bad_date;  // a plan reads its installments amid its own row
    row_bad_date = false;
    try {
      each(t);
    } catch (const dump::RowRefused& e) {
      refuse(table, t.line, e.what());
    }
    if (row_bad_date) ++bad_date_rows;
    row_bad_date = outer;
  }

  // Every tuple of a dump table, in file order.
  void rows(const std::string& table, const std::function<void(const Tuple&)>& each) {
    dump::for_each_row(
        p.dump_text, index, table, [&](const Tuple& t) { one_row(table, t, each); },
        [&](std::size_t line) { refuse(table, line, texts::r_broken); });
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

  static const char* reason_of(int code) {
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
    const auto changes = sqlite3_total_changes64(db.raw());
    if (several) db.prepare("SAVEPOINT import_row").run();
    try {
      writes();
    } catch (const Failure& e) {
      const int code = sqlite3_extended_errcode(db.raw());
      if ((code & 0xff) != SQLITE_CONSTRAINT) throw;
      if (several) {
        db.prepare("ROLLBACK TO import_row").run();
        db.prepare("RELEASE import_row").run();
      } else if (sqlite3_total_changes64(db.raw()) != changes) {
        throw;
      }
      // A rule that took the whole transaction with it leaves nothing to
      // go on with.
      if (!db.in_transaction()) throw;
      errors.push_back(std::string(writing.word) + std::string(writing.key) + ": " + e.what());
      refuse(std::string(writing.table), writing.line, reason_of(code));
      return false;
    }
    if (several) db.prepare("RELEASE import_row").run();
    return true;
  }

  void meta(const std::string& legacy_table, const std::string& legacy_id, const char* local_table,
            std::int64_t local_id) {
    db.prepare(
          "INSERT OR REPLACE INTO import_meta (source_kind, source_path, qx_store_id, legacy_table, legacy_id, "
          "local_table, local_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind_all(p.source_kind, p.source_path, store, legacy_table, legacy_id, local_table, local_id)
        .run();
  }

  // An older row matched to a local one that is already there.
  void record(const std::string& legacy_table, const std::string& legacy_id, const char* local_table,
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
    static const char* const kCheques =
        "contact_id IS NOT NULL OR document_id IS NOT NULL OR manual_payment_id IS NOT NULL";
    db.exec(std::string("DELETE FROM account_ledger_entries WHERE source_type = 'cheque_cashed' AND ("
                        "(direction = 'in' AND source_id IN (SELECT id FROM cheques_received WHERE ") +
            kCheques +
            " OR transferred_to_contact_id IS NOT NULL OR transferred_document_id IS NOT NULL)) OR "
            "(direction = 'out' AND source_id IN (SELECT id FROM cheques_issued WHERE " +
            kCheques + ")));");
    db.exec(std::string("DELETE FROM cheques_received WHERE ") + kCheques +
            " OR transferred_to_contact_id IS NOT NULL OR transferred_document_id IS NOT NULL;");
    db.exec(std::string("DELETE FROM cheques_issued WHERE ") + kCheques + ";");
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
    warnings.push_back(texts::wiped);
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
    auto load = [&](IdMap& m, const char* sql) {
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
    auto numbers = [&](std::unordered_set<std::string>& into, const char* sql) {
      auto s = db.prepare(sql);
      while (s.step())
        if (!s.is_null(0)) into.insert(s.text(0));
    };
    numbers(income_numbers, "SELECT income_number FROM incomes");
    numbers(expense_numbers, "SELECT expense_number FROM expenses");
  }

  // ---- products and customers ---------------------------------------------------

  void products() {
    rows("products", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("products", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      std::string code = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      if (code.empty()) return refuse("products", t.line, texts::r_no_code);
      if (merge && find(old["products"], oid)) return refuse("products", t.line, texts::r_known);
      if (auto id = find(product_codes, code)) {
        old["products"][oid] = *id;
        if (merge) {
          record("products", oid, "products", *id);
          return refuse("products", t.line, texts::r_matched);
        }
      }
      std::string name = at(r, 3) ? text::trimmed(*at(r, 3)) : code;
      std::string kind = at(r, 4) && *at(r, 4) == "خدمات" ? "service" : "good";
      std::string unit = at(r, 6) ? *at(r, 6) : texts::default_unit;
      auto sale = field_i64(r, 7);
      auto stock = field_f64(r, 11);
      auto reorder = field_f64(r, 12);
      auto purchase = field_i64(r, 18);
      auto expiry = date(at(r, 21));
      std::string created = at(r, 16) && !at(r, 16)->empty() ? *at(r, 16) : now;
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
      if (r.empty() || !r[0]) return refuse("customers", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      std::string code = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      std::string name = at(r, 3) ? text::trimmed(*at(r, 3)) : texts::no_name;
      if (merge) {
        if (find(old["customers"], oid)) return refuse("customers", t.line, texts::r_known);
        // A blank code names nobody: customers without codes stay apart.
        if (auto id = code.empty() ? std::nullopt : find(customer_codes, code)) {
          old["customers"][oid] = *id;
          record("customers", oid, "contacts", *id);
          return refuse("customers", t.line, texts::r_matched);
        }
      }
      const Value& phone = at(r, 10) ? at(r, 10) : at(r, 9);
      std::string created = at(r, 19) && !at(r, 19)->empty() ? *at(r, 19) : now;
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
      if (r.empty() || !r[0]) return refuse("invoices", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      std::string number = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      // Only this store's own earlier import names the same invoice; a local
      // document that merely shares the number is someone else's.
      if (merge && find(old["invoices"], oid)) return refuse("invoices", t.line, texts::r_known);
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
      auto subtotal = field_i64(r, 10);
      auto discount = field_i64(r, 11);
      auto tax = field_i64(r, 12);
      auto payable = field_i64(r, 13);
      auto paid = field_i64(r, 14);
      auto remaining = field_i64(r, 15);
      std::string pay_label = at(r, 17) ? text::trimmed(*at(r, 17)) : "";
      std::string pay_status = pay_label == "پرداخت شده" ? "paid" : pay_label == "پرداخت جزئی" ? "partial" : "unpaid";
      auto due = date(at(r, 19));
      std::string status =
          documents::normalize_document_status(at(r, 22) ? at(r, 22) : std::optional<std::string>("تایید شده"));
      std::string created = at(r, 23) && !at(r, 23)->empty() ? *at(r, 23) : now;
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
      if (r.size() < 2) return refuse("invoice_items", t.line, texts::r_short);
      auto doc = at(r, 1) ? find(old["invoices"], *at(r, 1)) : std::nullopt;
      if (!doc) return refuse("invoice_items", t.line, texts::r_no_invoice);
      // A document that came in before keeps the items it came with.
      if (merge && !docs_created.count(*doc)) return refuse("invoice_items", t.line, texts::r_items_kept);
      auto qty = field_f64(r, 6);
      auto price = field_i64(r, 8);
      auto total = field_i64(r, 13);
      std::string name = at(r, 4) ? *at(r, 4) : texts::item_name;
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
      if (r.size() < 3) return refuse("invoice_payments", t.line, texts::r_short);
      if (!r[0]) return refuse("invoice_payments", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      auto doc = at(r, 2) ? find(old["invoices"], *at(r, 2)) : std::nullopt;
      if (!doc) return refuse("invoice_payments", t.line, texts::r_no_invoice);
      // Recorded like every other row, so a second merge adds no money twice.
      if (merge && find(old["invoice_payments"], oid)) return refuse("invoice_payments", t.line, texts::r_known);
      auto day = date(at(r, 3));
      if (!day) return refuse("invoice_payments", t.line, texts::r_no_date);
      auto amount = field_i64(r, 4);
      if (amount <= 0) return refuse("invoice_payments", t.line, texts::r_no_amount);
      const Value& desc = at(r, 11);
      if (desc && (desc->find("قسط") != std::string::npos || desc->find("اقساط") != std::string::npos))
        return refuse("invoice_payments", t.line, texts::r_installment);
      std::string method(normalize_payment_method(at(r, 5) ? *at(r, 5) : "نقدی"));
      std::string status = !at(r, 12) || at(r, 12)->find("انجام") != std::string::npos ? "completed" : "pending";
      std::string created = at(r, 13) && !at(r, 13)->empty() ? *at(r, 13) : now;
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
      docs_paid.insert(*doc);
      if (auto f = docs_created.find(*doc); f != docs_created.end()) {
        if (status == "completed") f->second.completed += amount;
        if (desc &&
            (*desc == payment_settlement::texts::down_payment || *desc == payment_settlement::texts::initial_at_issue ||
             *desc == payment_settlement::texts::full_at_issue))
          f->second.automatic = true;
      }
      old["invoice_payments"][oid] = id;
      count("invoice_payments");
    });
  }

  // A document created in this run has no payments but those of this run:
  // when they add up to no more than its payable amount, its figures follow
  // from their sum, written only where the dump's differ. Any other document
  // that received a payment goes through the settlement itself.
  void settle() {
    auto update = db.prepare(
        "UPDATE documents SET paid_amount = ?1, remaining_amount = ?2, payment_status = ?3, payment_type = ?4 "
        "WHERE id = ?5");
    for (auto id : docs_paid) {
      auto f = docs_created.find(id);
      if (f == docs_created.end() || f->second.automatic || f->second.payable < 0 ||
          f->second.completed > f->second.payable) {
        if (f == docs_created.end() || !f->second.proforma) payment_settlement::settle_document_payments(db, id);
        continue;
      }
      const Figures& x = f->second;
      if (x.proforma) continue;  // a pre-invoice keeps whatever it has
      std::int64_t paid = x.completed, remaining = x.payable - x.completed;
      std::string status = payment_settlement::derive_payment_status(x.payable, paid);
      const char* type = remaining > 0 ? "credit" : "cash";
      if (paid == x.paid && remaining == x.remaining && status == x.status && x.type == type) continue;
      update.bind_all(paid, remaining, status, type, id);
      update.run();
      sqlite3_reset(update.raw());
    }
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
        [&](std::size_t line) { refuse("installments", line, texts::r_broken); });
    installment_done.assign(installment_tuples.size(), false);
    for (std::size_t i = 0; i < installment_tuples.size(); ++i)
      if (const Value& plan = at(installment_tuples[i].values, 2)) installments_of_plan[*plan].push_back(i);
  }

  // An installment's values, or none when it is refused for what it lacks.
  std::optional<Installment> read_installment(const Tuple& t, bool plan_found) {
    std::optional<Installment> out;
    one_row("installments", t, [&](const Tuple&) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("installments", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      if (!plan_found) return refuse("installments", t.line, texts::r_no_plan);
      auto doc = r.size() > 3 && at(r, 3) ? find(old["invoices"], *at(r, 3)) : std::nullopt;
      if (!doc) return refuse("installments", t.line, texts::r_no_invoice);
      if (merge && find(old["installments"], oid)) return refuse("installments", t.line, texts::r_known);
      Installment x;
      x.line = t.line;
      x.oid = oid;
      x.doc = *doc;
      x.number = field_i32(r, 4);
      auto due = date(at(r, 5));
      x.due = due ? *due : today;
      x.amount = field_i64(r, 6);
      x.paid = field_i64(r, 7);
      x.remaining = field_i64(r, 8);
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
  // payment finds it.
  std::int64_t write_installment(std::int64_t plan, const Installment& x) {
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
      db.run(
          "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, "
          "reference_number, description, status, installment_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'completed', ?7)",
          x.doc, x.pay_day ? *x.pay_day : x.due, x.paid, x.method ? *x.method : std::string("cash"), x.reference,
          texts::installment_payment + std::to_string(x.number), id);
    }
    return id;
  }

  void installment_sales() {
    gather_installments();
    rows("installment_sales", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse("installment_sales", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      auto doc = at(r, 2) ? find(old["invoices"], *at(r, 2)) : std::nullopt;
      if (!doc) return refuse("installment_sales", t.line, texts::r_no_invoice);
      if (merge) {
        if (find(old["installment_sales"], oid)) return refuse("installment_sales", t.line, texts::r_known);
        if (auto it = plan_of_document.find(*doc); it != plan_of_document.end()) {
          record("installment_sales", oid, "installment_sales", it->second);
          return refuse("installment_sales", t.line, texts::r_matched);
        }
      }
      auto start = date(at(r, 11));
      std::string period = installments::normalize_installment_period(at(r, 10) ? *at(r, 10) : "ماهانه");
      std::string status = installments::normalize_installment_sale_status(at(r, 16) ? *at(r, 16) : "فعال");
      auto total = field_i64(r, 3), down = field_i64(r, 4), each = field_i64(r, 5);
      auto pct = field_f64(r, 6);
      auto profit = field_i64(r, 7), with_profit = field_i64(r, 8);
      auto n = field_i32(r, 9);
      auto paid = field_i64(r, 12), remaining = field_i64(r, 13);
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
                for (failing = 0; failing < mine.size(); ++failing) ids.push_back(write_installment(id, mine[failing]));
              },
              true)) {
        // The row that broke the rule is refused with its reason; the rest
        // of the plan goes with it.
        if (failing < mine.size()) refuse("installment_sales", t.line, texts::r_plan_fell);
        for (std::size_t k = 0; k < mine.size(); ++k)
          if (k != failing) refuse("installments", mine[k].line, texts::r_no_plan);
        return;
      }
      old["installment_sales"][oid] = id;
      plan_of_document[*doc] = id;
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
      if (!together([&] { id = write_installment(*plan, *x); }, true)) continue;
      old["installments"][x->oid] = id;
      count("installments");
    }
    std::vector<Tuple>().swap(installment_tuples);
    // The flags first: a plan's status follows the installments that are
    // overdue today. Then every plan the maps know, once, which brings its
    // document in line; a plan removed since an earlier import is no more.
    installments::refresh_installment_overdue_flags(db);
    std::unordered_set<std::int64_t> stored, plans;
    {
      auto s = db.prepare("SELECT id FROM installment_sales");
      while (s.step()) stored.insert(s.i64(0));
    }
    for (const auto& [oid, plan] : old["installment_sales"])
      if (stored.count(plan) && plans.insert(plan).second) installments::refresh_installment_sale_totals(db, plan);
  }

  // ---- manual payments ------------------------------------------------------------

  void manual_payments() {
    rows("manual_payments", [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.size() < 3) return refuse("manual_payments", t.line, texts::r_short);
      if (r[1] && !r[1]->empty() && *r[1] != store) return refuse("manual_payments", t.line, texts::r_other_store);
      if (!r[0]) return refuse("manual_payments", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      auto contact = r[2] ? find(old["customers"], *r[2]) : std::nullopt;
      if (!contact) return refuse("manual_payments", t.line, texts::r_no_customer);
      if (merge && find(old["manual_payments"], oid)) return refuse("manual_payments", t.line, texts::r_known);
      std::string type = at(r, 3) ? text::trimmed(*at(r, 3)) : "";
      if (type == "payment_from_customer")
        type = "receive_from_customer";
      else if (type == "payment_to_customer")
        type = "pay_to_customer";
      else
        return refuse("manual_payments", t.line, texts::r_payment_type);
      auto amount = field_i64(r, 4);
      if (amount <= 0) return refuse("manual_payments", t.line, texts::r_no_amount);
      auto day = date(at(r, 5));
      if (!day) return refuse("manual_payments", t.line, texts::r_no_date);
      std::string method(normalize_payment_method(at(r, 6) ? *at(r, 6) : "نقدی"));
      auto cheque_date = date(at(r, 11));
      std::string status = at(r, 13) && *at(r, 13) == "cancelled" ? "cancelled"
                           : at(r, 13) && *at(r, 13) == "settled" ? "settled"
                                                                  : "active";
      auto remaining = field_i64(r, 14);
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

  void categories(const std::string& table, IdMap& names, const char* error_label) {
    rows(table, [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse(table, t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      std::string name = text::trimmed(at(r, 2) ? *at(r, 2) : texts::default_category);
      if (name.empty()) return refuse(table, t.line, texts::r_no_name);
      if (merge && find(old[table], oid)) return refuse(table, t.line, texts::r_known);
      if (auto id = find(names, name)) {
        old[table][oid] = *id;
        if (merge) {
          record(table, oid, table.c_str(), *id);
          return refuse(table, t.line, texts::r_matched);
        }
      }
      int active = at(r, 4) && *at(r, 4) == "0" ? 0 : 1;
      std::string created = at(r, 5) && !at(r, 5)->empty() ? *at(r, 5) : now;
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
    if (auto id = find(names, texts::default_category)) {
      fallback = *id;
    } else {
      fallback = db.insert("INSERT INTO " + cats + " (name, description, is_active) VALUES (?1, NULL, 1)",
                           texts::default_category);
      names[texts::default_category] = fallback;
    }
    auto& numbers = incomes ? income_numbers : expense_numbers;
    rows(table, [&](const Tuple& t) {
      const Row& r = t.values;
      if (r.empty() || !r[0]) return refuse(table, t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      std::string number = text::trimmed(at(r, 2) ? *at(r, 2) : oid);
      if (merge && (find(old[table], oid) || numbers.count(number))) return refuse(table, t.line, texts::r_known);
      auto d = date(at(r, 3));
      auto cat = find(old[cats], at(r, 4) ? *at(r, 4) : "0").value_or(fallback);
      auto amount = field_i64(r, 5);
      auto total = field_i64(r, 15);
      if (total <= 0) total = amount;
      auto tax = field_i64(r, 14);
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
      std::string created = at(r, 18) && !at(r, 18)->empty() ? *at(r, 18) : now;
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
        refuse("product_kardex", t.line, texts::r_card_kept);
      });
      if (any) warnings.push_back(texts::w_card_kept);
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
      if (r.empty() || !r[0]) return refuse("product_kardex", t.line, texts::r_no_id);
      const std::string& oid = *r[0];
      auto qty = field_f64(r, 7);
      auto balance = field_f64(r, 9);
      auto price = field_i64(r, 10);
      auto d = date(at(r, 14));
      std::string created = at(r, 15) && !at(r, 15)->empty() ? *at(r, 15) : now;
      std::string name = at(r, 4) ? *at(r, 4) : texts::item_name;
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
      if (services.count(product)) return refuse("product_kardex", t.line, texts::r_service);
      std::string label_raw = at(r, 5) ? *at(r, 5) : "فروش";
      std::string label = text::trimmed(label_raw);
      std::string type = label == "خرید"            ? "purchase"
                         : label == "کاهش دستی"     ? "manual_out"
                         : label == "افزایش دستی"   ? "manual_in"
                         : label == "تنظیم موجودی"  ? (qty >= 0 ? "manual_in" : "manual_out")
                         : label == "برگشت از فروش" ? "return_sale"
                         : label == "برگشت از خرید" ? "return_purchase"
                                                    : "sale";
      if (std::fabs(qty) < 1e-9) return refuse("product_kardex", t.line, texts::r_no_quantity);
      std::string ref = at(r, 6) ? text::trimmed(*at(r, 6)) : "";
      std::optional<std::int64_t> doc = ref.empty() ? std::nullopt : find(invoice_numbers, ref);
      std::optional<std::string> description =
          at(r, 13) ? at(r, 13) : std::optional<std::string>(texts::kardex_prefix + label_raw);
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
    static const char* const kLatest =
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
  auto summary = read_qx_dump(params.dump_text, run.index);
  run.warnings = summary.warnings;
  run.store = params.store_id ? *params.store_id : summary.store_id ? *summary.store_id : "default";
  if (params.replace) run.wipe();
  run.load_maps();

  run.products();
  run.customers();
  run.invoices();
  run.items();
  run.payments();
  run.settle();
  run.installment_sales();
  run.installments_rows();
  run.manual_payments();
  run.categories("expense_categories", run.expense_category_names, "دسته هزینه ");
  run.categories("income_categories", run.income_category_names, "دسته درآمد ");
  run.records(false);
  run.records(true);
  run.kardex();
  run.closing();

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
  if (skipped_rows > 0) run.warnings.push_back(texts::some_skipped);
  if (run.number_clashes > 0)
    run.warnings.push_back(std::to_string(run.number_clashes) + texts::w_number_clash_1 + texts::w_number_clash_2);
  if (run.bad_date_rows > 0) run.warnings.push_back(std::to_string(run.bad_date_rows) + texts::w_bad_dates);
  if (refused_rows > 0) run.warnings.push_back(std::to_string(refused_rows) + texts::w_refused);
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
    rep.message =
        std::string(texts::done_with) + std::to_string(rep.errors.size()) + texts::errors_word + std::to_string(total);
  }
  return rep;
}

}  // namespace orv::import
