/*
 * Brings an older database file up to date: adds columns, fills blanks, rebuilds a documents table
 * whose CHECK knows just 'in' and 'out', settles payment totals and moves contact tag text into
 * rows. The statement lists become Groups that a caller runs in order, since a fill needs the
 * columns that an earlier group adds. The functions keep no state in memory; what is done is read
 * from the database itself, so a repeated run finds little or nothing to change. Failures that a
 * step can do without are swallowed, and the others reach the caller as exceptions.
 */
#include "db/upgrades.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/trim.h"
#include "db/schema.h"
#include "db/text.h"
#include "records/json.h"

namespace orv::db::upgrade {
namespace {

// Existing rows take a column's DEFAULT as soon as it is added, and NULL where none is given. The
// statements run one by one and a column that is already there is passed over, so a group that
// stopped halfway is completed by the next run.
constexpr std::string_view kA[] = {
    "ALTER TABLE document_items ADD COLUMN note TEXT",
    "ALTER TABLE products ADD COLUMN unit TEXT",
    "ALTER TABLE products ADD COLUMN location TEXT",
    "ALTER TABLE products ADD COLUMN item_type TEXT DEFAULT 'good'",
    "ALTER TABLE products ADD COLUMN sale_price INTEGER DEFAULT 0",
    "ALTER TABLE document_items ADD COLUMN line_total INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN invoice_number TEXT",
    "ALTER TABLE documents ADD COLUMN subtotal INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN tax_enabled TEXT DEFAULT 'false'",
    "ALTER TABLE documents ADD COLUMN tax_mode TEXT DEFAULT 'percent'",
    "ALTER TABLE documents ADD COLUMN tax_rate REAL DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN tax_value INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN discount_enabled TEXT DEFAULT 'false'",
    "ALTER TABLE documents ADD COLUMN discount_mode TEXT DEFAULT 'percent'",
    "ALTER TABLE documents ADD COLUMN discount_rate REAL DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN discount_value INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN payable_amount INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN currency_label TEXT DEFAULT 'تومان'",
    "ALTER TABLE documents ADD COLUMN currency_precision INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN adjustment_scope TEXT DEFAULT 'invoice'",
    "ALTER TABLE documents ADD COLUMN invoice_kind TEXT DEFAULT 'invoice'",
    "ALTER TABLE documents ADD COLUMN payment_type TEXT DEFAULT 'cash'",
};
constexpr std::string_view kB[] = {
    "ALTER TABLE contacts ADD COLUMN economic_number TEXT",
    "ALTER TABLE contacts ADD COLUMN national_id TEXT",
    "ALTER TABLE contacts ADD COLUMN province TEXT",
    "ALTER TABLE contacts ADD COLUMN city TEXT",
    "ALTER TABLE contacts ADD COLUMN address_detail TEXT",
    "ALTER TABLE contacts ADD COLUMN postal_code TEXT",
    "ALTER TABLE contacts ADD COLUMN registration_number TEXT",
    "ALTER TABLE contacts ADD COLUMN phone_fax TEXT",
    "ALTER TABLE contacts ADD COLUMN notes TEXT",
};
// document_type must stay first: add_document_type_from_type runs this entry by its index 0. Its
// DEFAULT marks old rows as 'sale' whatever their type column says, which is why that function
// copies type over right after adding it.
constexpr std::string_view kC[] = {
    "ALTER TABLE documents ADD COLUMN document_type TEXT DEFAULT 'sale'",
    "ALTER TABLE documents ADD COLUMN status TEXT DEFAULT 'confirmed'",
    "ALTER TABLE documents ADD COLUMN paid_amount INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN remaining_amount INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN payment_method TEXT DEFAULT 'cash'",
    "ALTER TABLE documents ADD COLUMN payment_status TEXT DEFAULT 'paid'",
    "ALTER TABLE documents ADD COLUMN due_date TEXT",
    "ALTER TABLE documents ADD COLUMN internal_notes TEXT",
};
constexpr std::string_view kD[] = {
    "ALTER TABLE contacts ADD COLUMN customer_code TEXT",
    "ALTER TABLE products ADD COLUMN purchase_price INTEGER DEFAULT 0",
    "ALTER TABLE installment_sales ADD COLUMN profit_method TEXT DEFAULT 'simple'",
};
constexpr std::string_view kE[] = {
    "ALTER TABLE document_items ADD COLUMN discount_rate REAL DEFAULT 0",
    "ALTER TABLE document_items ADD COLUMN discount_value INTEGER DEFAULT 0",
    "ALTER TABLE document_items ADD COLUMN tax_rate REAL DEFAULT 0",
    "ALTER TABLE document_items ADD COLUMN tax_value INTEGER DEFAULT 0",
    "ALTER TABLE documents ADD COLUMN created_by INTEGER",
    "ALTER TABLE products ADD COLUMN created_by INTEGER",
    "ALTER TABLE contacts ADD COLUMN created_by INTEGER",
    "ALTER TABLE contacts ADD COLUMN tags TEXT DEFAULT '[]'",
};
constexpr std::string_view kF[] = {
    "ALTER TABLE crm_interactions ADD COLUMN next_contact_date TEXT",
    "ALTER TABLE crm_interactions ADD COLUMN reminder_enabled INTEGER DEFAULT 0",
};
constexpr std::string_view kG[] = {
    "ALTER TABLE cheques_received ADD COLUMN sayadi_number TEXT",
    "ALTER TABLE cheques_received ADD COLUMN serial_number TEXT",
    "ALTER TABLE cheques_received ADD COLUMN branch_code TEXT",
    "ALTER TABLE cheques_issued ADD COLUMN sayadi_number TEXT",
    "ALTER TABLE cheques_issued ADD COLUMN serial_number TEXT",
    "ALTER TABLE cheques_issued ADD COLUMN branch_code TEXT",
    "ALTER TABLE cheques_issued ADD COLUMN payee_national_id TEXT",
    "ALTER TABLE cheques_issued ADD COLUMN cheque_book_id INTEGER",
    "ALTER TABLE cheques_issued ADD COLUMN account_holder TEXT",
};
constexpr std::string_view kH[] = {
    "ALTER TABLE document_items ADD COLUMN unit_cost INTEGER DEFAULT 0",
    "ALTER TABLE document_items ADD COLUMN suggested_sale_price INTEGER DEFAULT 0",
    "ALTER TABLE product_cost_layers ADD COLUMN suggested_sale_price INTEGER DEFAULT 0",
};
// With foreign keys on, SQLite refuses to add a REFERENCES column whose default is not NULL, so
// those have no DEFAULT; a NOT NULL column such as is_auto_credit needs one for the rows already
// there.
constexpr std::string_view kI[] = {
    "ALTER TABLE financial_accounts ADD COLUMN holder_name TEXT",
    "ALTER TABLE document_payments ADD COLUMN account_id INTEGER REFERENCES financial_accounts(id)",
    "ALTER TABLE contact_manual_payments ADD COLUMN account_id INTEGER REFERENCES financial_accounts(id)",
    "ALTER TABLE contact_manual_payments ADD COLUMN is_auto_credit INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE expenses ADD COLUMN account_id INTEGER REFERENCES financial_accounts(id)",
    "ALTER TABLE incomes ADD COLUMN account_id INTEGER REFERENCES financial_accounts(id)",
    "ALTER TABLE cheques_received ADD COLUMN cashed_account_id INTEGER REFERENCES financial_accounts(id)",
    "ALTER TABLE cheques_issued ADD COLUMN cashed_account_id INTEGER REFERENCES financial_accounts(id)",
    "ALTER TABLE cheques_received ADD COLUMN status_note TEXT",
    "ALTER TABLE cheques_received ADD COLUMN transferred_to TEXT",
    "ALTER TABLE cheques_received ADD COLUMN transferred_date TEXT",
    "ALTER TABLE cheques_received ADD COLUMN transferred_to_contact_id INTEGER REFERENCES contacts(id)",
    "ALTER TABLE cheques_received ADD COLUMN transferred_document_id INTEGER REFERENCES documents(id)",
    "ALTER TABLE cheques_received ADD COLUMN transferred_payment_id INTEGER",
    "ALTER TABLE cheques_received ADD COLUMN transferred_payment_kind TEXT",
    "ALTER TABLE cheques_issued ADD COLUMN status_note TEXT",
    "ALTER TABLE document_payments ADD COLUMN installment_id INTEGER REFERENCES installments(id)",
    "ALTER TABLE document_payments ADD COLUMN manual_payment_id INTEGER REFERENCES contact_manual_payments(id)",
    "ALTER TABLE contact_manual_payments ADD COLUMN batch_source_id INTEGER REFERENCES contact_manual_payments(id)",
    "ALTER TABLE products ADD COLUMN note TEXT",
    "ALTER TABLE documents ADD COLUMN seller_branding TEXT",
};
constexpr std::string_view kJ[] = {
    "ALTER TABLE cheques_received ADD COLUMN manual_payment_id INTEGER REFERENCES contact_manual_payments(id)",
    "ALTER TABLE cheques_issued ADD COLUMN manual_payment_id INTEGER REFERENCES contact_manual_payments(id)",
};

constexpr std::string_view kFillPaymentType[] = {
    "UPDATE documents SET payment_type = 'cash' WHERE payment_type IS NULL OR TRIM(payment_type) = ''",
};
constexpr std::string_view kFillContacts[] = {
    "UPDATE contacts SET address_detail = address WHERE (address_detail IS NULL OR TRIM(address_detail) = '') "
    "AND address IS NOT NULL AND TRIM(address) != ''",
    "UPDATE contacts SET phone_fax = phone WHERE (phone_fax IS NULL OR TRIM(phone_fax) = '') "
    "AND phone IS NOT NULL AND TRIM(phone) != ''",
    "UPDATE contacts SET type = 'customer' WHERE type IS NULL OR TRIM(type) = ''",
};
// On a documents table whose CHECK still allows only 'in' and 'out' the third
// statement fails; the rebuild that follows converts those rows instead.
// Rows whose line total would not change are not rewritten.
constexpr std::string_view kFillDocumentsEarly[] = {
    "UPDATE documents SET invoice_kind = 'invoice' WHERE invoice_kind IS NULL OR TRIM(invoice_kind) = ''",
    "UPDATE products SET item_type = 'good' WHERE item_type IS NULL OR TRIM(item_type) = ''",
    "UPDATE documents SET type = 'sale' WHERE type IN ('out', 'in')",
    "UPDATE document_items SET line_total = CAST(ROUND(quantity * unit_price) AS INTEGER) "
    "WHERE (line_total IS NULL OR line_total = 0) "
    "AND CAST(ROUND(quantity * unit_price) AS INTEGER) IS NOT line_total",
};
// The remaining amount of a document that is 'paid', 'partial' or 'unpaid' is
// settled again from its payments after the cheque tables exist; copying the
// payable amount into it here would only be undone there, so this statement
// leaves those documents to that later pass (a 'paid' one whose remaining
// amount is still NULL takes the copy, which the later pass then clears, as
// before).
constexpr std::string_view kFillDocumentsLate[] = {
    "UPDATE documents SET document_type = COALESCE(NULLIF(TRIM(type), ''), 'sale') "
    "WHERE document_type IS NULL OR TRIM(document_type) = ''",
    "UPDATE documents SET status = 'confirmed' WHERE status IS NULL OR TRIM(status) = ''",
    "UPDATE documents SET remaining_amount = payable_amount "
    "WHERE (remaining_amount IS NULL OR remaining_amount = 0) AND payable_amount > 0 "
    "AND COALESCE(NULLIF(TRIM(payment_status), ''), 'unpaid') NOT IN ('partial', 'unpaid') "
    "AND NOT (COALESCE(NULLIF(TRIM(payment_status), ''), 'unpaid') = 'paid' AND remaining_amount IS NOT NULL)",
};
// Paid and remaining amounts of open documents follow their completed
// payments at every opening; rows already in step are not rewritten.
constexpr std::string_view kFillPaymentTotals[] = {
    "UPDATE documents SET remaining_amount = 0 "
    "WHERE COALESCE(NULLIF(TRIM(payment_status), ''), 'unpaid') = 'paid' AND remaining_amount > 0",
    "UPDATE documents SET "
    "paid_amount = (SELECT COALESCE(SUM(p.payment_amount), 0) FROM document_payments p "
    "WHERE p.document_id = documents.id AND p.status = 'completed'), "
    "remaining_amount = MAX(0, payable_amount - (SELECT COALESCE(SUM(p.payment_amount), 0) FROM document_payments p "
    "WHERE p.document_id = documents.id AND p.status = 'completed')) "
    "WHERE COALESCE(NULLIF(TRIM(payment_status), ''), 'unpaid') IN ('partial', 'unpaid') "
    "AND (paid_amount IS NOT (SELECT COALESCE(SUM(p.payment_amount), 0) FROM document_payments p "
    "WHERE p.document_id = documents.id AND p.status = 'completed') "
    "OR remaining_amount IS NOT MAX(0, payable_amount - (SELECT COALESCE(SUM(p.payment_amount), 0) "
    "FROM document_payments p WHERE p.document_id = documents.id AND p.status = 'completed')))",
};
// IS NOT compares NULL like a value. A layer at 0 takes its product's 500; a layer at 0 whose
// product is also at 0 is not rewritten; a NULL layer takes 0 once and then matches. A price
// already set on a layer is kept.
constexpr std::string_view kFillLayerSalePrice[] = {
    "UPDATE product_cost_layers SET suggested_sale_price = "
    "(SELECT COALESCE(p.sale_price, 0) FROM products p WHERE p.id = product_cost_layers.product_id) "
    "WHERE COALESCE(suggested_sale_price, 0) = 0 "
    "AND (SELECT COALESCE(p.sale_price, 0) FROM products p WHERE p.id = product_cost_layers.product_id) "
    "IS NOT suggested_sale_price",
};

// The columns of the rebuilt documents table after id and type, with what a
// row takes when the old table lacks the column.
struct CopyColumn {
  // Must be lower case: the rebuild compares it with lower-cased names of the old table.
  std::string_view name;
  std::string_view fallback;
};
// Each name must also be a column of kDocumentsNewHead, or the INSERT of the rebuild fails. The
// order is free, because the INSERT names its columns.
const CopyColumn kCopyColumns[] = {
    {"contact_id", "NULL"},
    {"date", "''"},
    {"description", "NULL"},
    {"invoice_number", "NULL"},
    {"subtotal", "COALESCE(total_amount, 0)"},
    {"tax_enabled", "'false'"},
    {"tax_mode", "'percent'"},
    {"tax_rate", "0"},
    {"tax_value", "0"},
    {"discount_enabled", "'false'"},
    {"discount_mode", "'percent'"},
    {"discount_rate", "0"},
    {"discount_value", "0"},
    {"payable_amount", "COALESCE(total_amount, 0)"},
    {"currency_label", "'تومان'"},
    {"currency_precision", "0"},
    {"total_amount", "0"},
    {"created_at", "CURRENT_TIMESTAMP"},
};

// The text ends without its closing bracket: the rebuild appends the extra old columns and then
// the foreign key, since SQLite wants table constraints after the last column. It has no CHECK on
// type, so the kinds of document are no longer limited to two.
constexpr std::string_view kDocumentsNewHead =
    "CREATE TABLE documents_new (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL DEFAULT 'sale', "
    "contact_id INTEGER, date TEXT NOT NULL, description TEXT, invoice_number TEXT, subtotal INTEGER DEFAULT 0, "
    "tax_enabled TEXT DEFAULT 'false', tax_mode TEXT DEFAULT 'percent', tax_rate REAL DEFAULT 0, "
    "tax_value INTEGER DEFAULT 0, discount_enabled TEXT DEFAULT 'false', discount_mode TEXT DEFAULT 'percent', "
    "discount_rate REAL DEFAULT 0, discount_value INTEGER DEFAULT 0, payable_amount INTEGER DEFAULT 0, "
    "currency_label TEXT DEFAULT 'تومان', currency_precision INTEGER DEFAULT 0, total_amount INTEGER DEFAULT 0, "
    "created_at TEXT DEFAULT CURRENT_TIMESTAMP";

struct OldColumn {
  std::string name, type, dflt;
  bool notnull = false, has_dflt = false;
};

// A declared type is carried only when it is made of the characters a type
// name can hold; anything else is dropped rather than spliced into SQL.
bool plain_type(const std::string& t) {
  return std::all_of(t.begin(), t.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == ' ' ||
           ch == '(' || ch == ')' || ch == ',' || ch == '+' || ch == '-';
  });
}

}  // namespace

#define ORV_GROUP(arr) Group(arr, sizeof(arr) / sizeof(arr[0]))
const Group kGroupA = ORV_GROUP(kA), kGroupB = ORV_GROUP(kB), kGroupC = ORV_GROUP(kC), kGroupD = ORV_GROUP(kD),
            kGroupE = ORV_GROUP(kE), kGroupF = ORV_GROUP(kF), kGroupG = ORV_GROUP(kG), kGroupH = ORV_GROUP(kH),
            kGroupI = ORV_GROUP(kI), kGroupJ = ORV_GROUP(kJ);
const Group kBackfillPaymentType = ORV_GROUP(kFillPaymentType);
const Group kBackfillContacts = ORV_GROUP(kFillContacts);
const Group kBackfillDocumentsEarly = ORV_GROUP(kFillDocumentsEarly);
const Group kBackfillDocumentsLate = ORV_GROUP(kFillDocumentsLate);
const Group kBackfillPaymentTotals = ORV_GROUP(kFillPaymentTotals);
const Group kBackfillLayerSalePrice = ORV_GROUP(kFillLayerSalePrice);
#undef ORV_GROUP

constexpr std::string_view kNotificationsRemoteId = "ALTER TABLE notifications ADD COLUMN remote_id INTEGER";
constexpr std::string_view kEarlyContactsType = "ALTER TABLE contacts ADD COLUMN type TEXT DEFAULT 'customer'";
constexpr std::string_view kEarlyDocumentsInvoiceNumber = "ALTER TABLE documents ADD COLUMN invoice_number TEXT";

// Tries the ALTER and reads the refusal instead of asking for the column first. SQLite says
// 'duplicate column name: note' when it exists; the match relies on that wording in the Failure
// text. Anything else, such as a missing table, is thrown on.
void add_column_if_missing(Connection& c, std::string_view alter) {
  try {
    c.exec(alter);
  } catch (const Failure& e) {
    if (ascii_lower(e.what()).find("duplicate column name") == std::string::npos) throw;
  }
}

void add_columns(Connection& c, Group g) {
  for (std::string_view s : g) add_column_if_missing(c, s);
}

// Recomputes the stored amounts from completed payments. A 'partial' document with payable 1000
// and payments of 300 and 200 gets paid 500 and remaining 500; payments of 1200 give remaining 0,
// not -200. A 'paid' one merely has a positive remaining amount cleared. With marked_only, the
// work is limited to documents listed in payment_totals_pending.
void settle_payment_totals(Connection& c, bool marked_only) {
  for (std::string_view sql : kFillPaymentTotals) {
    std::string text = std::string(sql);
    // Both statements end inside their WHERE clause, and the second keeps its OR in brackets, so
    // the added AND limits the whole condition. A statement added to the list must keep that form.
    if (marked_only) text += " AND documents.id IN (SELECT document_id FROM payment_totals_pending)";
    try {
      c.exec(text);
    } catch (const Failure&) {
    }
  }
  // Every mark up to here is settled; writes after this point mark again.
  try {
    // With a condition, so that an empty table is not written (a bare
    // DELETE rewrites the table's root page even then).
    c.exec("DELETE FROM payment_totals_pending WHERE document_id IS NOT NULL");
  } catch (const Failure&) {
  }
}

// Does nothing once the column exists, so the column and the copied values must commit together: a
// column left behind without its values would hold 'sale' in the old rows, and this function would
// not correct them.
void add_document_type_from_type(Connection& c) {
  if (!c.table_exists("documents") || c.column_exists("documents", "document_type")) return;
  Tx tx(c);
  add_column_if_missing(c, kC[0]);
  // No test for blanks, as the DEFAULT has just put 'sale' in each row. A type of ' purchase '
  // becomes 'purchase'; a blank or NULL one becomes 'sale'.
  c.exec("UPDATE documents SET document_type = COALESCE(NULLIF(TRIM(type), ''), 'sale')");
  tx.commit();
}

// SQLite cannot change a CHECK in place, so the rows are copied to a new table that takes the old
// one's name. Call it outside a transaction: it begins its own, and SQLite ignores the foreign key
// switch inside one.
void rebuild_legacy_documents_table(Connection& c) {
  auto sql = c.one_text("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'documents'");
  if (!sql) return;
  std::string low = ascii_lower(*sql);
  // The new table's text holds 'sale', so a rebuilt file does not match again. SQLite also writes
  // added columns into this text, and document_type has the default 'sale': once that column is
  // there the test fails, so the rebuild has to come before it.
  bool legacy = low.find("'in'") != std::string::npos && low.find("'out'") != std::string::npos &&
                low.find("check") != std::string::npos && low.find("'sale'") == std::string::npos;
  if (!legacy) return;

  std::vector<OldColumn> old;
  {
    auto st = c.prepare("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('documents')");
    while (st.step()) {
      if (st.is_null(0)) continue;
      OldColumn col;
      col.name = st.text(0);
      col.type = st.text(1);
      col.notnull = st.i64(2) != 0;
      col.has_dflt = !st.is_null(3);
      if (col.has_dflt) col.dflt = st.text(3);
      old.push_back(std::move(col));
    }
  }
  auto find_old = [&](std::string_view name) -> const OldColumn* {
    std::string want = ascii_lower(name);
    for (const auto& col : old)
      if (ascii_lower(col.name) == want) return &col;
    return nullptr;
  };

  // Files of the first versions kept the amount in total_amount alone; the
  // subtotal and payable columns that the add-column steps gave them hold 0,
  // so those rows take the total instead.
  std::string total = find_old("total_amount") ? "total_amount" : "0";
  std::string create = std::string(kDocumentsNewHead);
  // columns and select grow together: each name added here needs its expression at the same place
  // in select, or values land in the wrong column.
  std::string columns = "id, type";
  std::string select =
      "SELECT id, CASE WHEN type IN ('in', 'out') THEN 'sale' ELSE COALESCE(NULLIF(TRIM(type), ''), 'sale') END";
  for (const auto& cc : kCopyColumns) {
    std::string name = std::string(cc.name);
    columns += ", " + name;
    std::string expr;
    bool present = find_old(name) != nullptr;
    // With a total of 5000, a stored 0 or NULL becomes 5000, a stored 4500 is kept, and an old
    // table without the column gives 5000.
    if (name == "subtotal" || name == "payable_amount") {
      std::string from_total = "COALESCE(" + total + ", 0)";
      expr = present ? "CASE WHEN COALESCE(" + name + ", 0) = 0 THEN " + from_total + " ELSE " + name + " END"
                     : from_total;
    } else if (present) {
      expr = name;
    } else {
      expr = cc.fallback;
    }
    select += ", " + expr;
  }
  // Every other column of the old table (the invoice kind, payment type and
  // adjustment scope that the add-column steps gave it earlier, and anything
  // else it holds) is carried over with its values.
  for (const auto& col : old) {
    std::string low_name = ascii_lower(col.name);
    if (low_name == "id" || low_name == "type") continue;
    bool listed = std::any_of(std::begin(kCopyColumns), std::end(kCopyColumns),
                              [&](const CopyColumn& cc) { return low_name == cc.name; });
    if (listed) continue;
    std::string q = quote_identifier(col.name);
    create += ", " + q;
    if (!col.type.empty() && plain_type(col.type)) create += " " + col.type;
    if (col.notnull) create += " NOT NULL";
    if (col.has_dflt) create += " DEFAULT (" + col.dflt + ")";
    columns += ", " + q;
    select += ", " + q;
  }
  create += ", FOREIGN KEY (contact_id) REFERENCES contacts(id))";

  c.clear_cache();
  // With enforcement on, DROP TABLE first deletes the rows, which could fail or cascade through
  // tables that refer to documents. The switch has no effect inside a transaction, so it stands
  // before BEGIN and is undone after COMMIT or ROLLBACK.
  c.exec("PRAGMA foreign_keys=OFF;");
  try {
    c.exec("BEGIN IMMEDIATE;");
    c.exec(create);
    c.exec("INSERT INTO documents_new (" + columns + ") " + select + " FROM documents");
    // Drop first, then rename: renaming the old table out of the way could make SQLite rewrite the
    // REFERENCES of other tables to follow it.
    c.exec("DROP TABLE documents;");
    c.exec("ALTER TABLE documents_new RENAME TO documents;");
    // The drop took the table's indexes with it.
    c.exec("CREATE INDEX IF NOT EXISTS idx_documents_date ON documents(date);");
    c.exec("CREATE INDEX IF NOT EXISTS idx_documents_invoice_number ON documents(invoice_number);");
    c.exec("CREATE INDEX IF NOT EXISTS idx_documents_contact ON documents(contact_id);");
    c.exec("COMMIT;");
  } catch (const Failure&) {
    // Raw calls, whose own errors are ignored, keep the first failure as the one thrown. SQLite
    // may have rolled back by itself, hence the test; the foreign keys come on after that, when no
    // transaction can block the switch.
    if (c.in_transaction()) sqlite3_exec(c.raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(c.raw(), "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
    throw;
  }
  c.exec("PRAGMA foreign_keys=ON;");
}

// Turns the JSON array in contacts.tags into tag rows: '["a", " ", " b "]' links a in slot 1 and b
// in slot 2. contact_tags_moved remembers the text dealt with, so a contact returns only when its
// text changes. With marked_only, contacts outside contact_tags_pending are not looked at.
void migrate_contact_tags(Connection& c, bool marked_only) {
  c.exec(schema::kTags);
  c.exec(schema::kContactTagsMoved);

  struct Pending {
    std::int64_t contact_id;
    std::string tags;  // trimmed, '[]' when blank
    // The text exactly as stored, untrimmed: the query compares it with contacts.tags, so
    // recording the trimmed form would bring a contact with outer spaces back at each run.
    std::string stored;
    bool has_rows;
  };
  // Every contact whose text this file has not taken into account yet. A
  // contact that has tag rows keeps them (it was moved before, or tagged
  // since); its text is still recorded, so that removing those rows later
  // never brings the text back.
  std::vector<Pending> pending;
  {
    // Collected first and written afterwards, because the loop below changes contact_tags and
    // contact_tags_moved, which this query reads.
    auto st = c.prepare(
        "SELECT c.id, COALESCE(NULLIF(TRIM(c.tags), ''), '[]'), c.tags, "
        "EXISTS (SELECT 1 FROM contact_tags ct WHERE ct.contact_id = c.id) FROM contacts c "
        "WHERE c.tags IS NOT NULL AND TRIM(c.tags) != '' AND TRIM(c.tags) != '[]' "
        "AND NOT EXISTS (SELECT 1 FROM contact_tags_moved m WHERE m.contact_id = c.id AND m.tags = c.tags)" +
        std::string(marked_only ? " AND c.id IN (SELECT contact_id FROM contact_tags_pending)" : ""));
    while (st.step()) {
      if (st.is_null(0)) continue;
      pending.push_back({st.i64(0), st.text(1), st.text(2), st.i64(3) != 0});
    }
  }

  // One transaction: a contact's rows and the record that its text was
  // moved stand together (and an older file's thousands of contacts commit
  // once).
  Tx tx(c);
  for (const auto& p : pending) {
    // Recorded before the text is judged, so a contact that keeps its rows, or whose text gives no
    // names, is not taken up again either.
    c.run("INSERT OR REPLACE INTO contact_tags_moved (contact_id, tags) VALUES (?1, ?2)", p.contact_id, p.stored);
    if (p.has_rows) continue;
    std::vector<std::string> names;
    // With exceptions off, bad JSON comes back as a discarded value, which is not an array and so
    // yields no names. One element of another kind also gives up the whole list: '["a", 5]' adds
    // no tag.
    json parsed = json::parse(p.tags, nullptr, false);
    bool all_strings =
        parsed.is_array() && std::all_of(parsed.begin(), parsed.end(), [](const json& v) { return v.is_string(); });
    if (all_strings) {
      for (const auto& v : parsed) {
        std::string name(text::trim(v.get_ref<const std::string&>()));
        if (name.empty()) continue;
        names.push_back(std::move(name));
        // Blanks are skipped before they count, so the six are names that hold text; a seventh is
        // dropped. Repeats are not filtered out and use up places.
        if (names.size() == 6) break;
      }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::optional<std::int64_t> tag_id;
      try {
        // An existing tag is shared between contacts by name. A failed lookup is treated as not
        // found; the insert that follows is not caught, so its failure leaves before the commit.
        tag_id = c.one_i64("SELECT id FROM tags WHERE name = ?1", names[i]);
      } catch (const Failure&) {
        tag_id.reset();
      }
      if (!tag_id) tag_id = c.insert("INSERT INTO tags (name) VALUES (?1)", names[i]);
      if (*tag_id <= 0) continue;
      try {
        c.run("INSERT OR IGNORE INTO contact_tags (contact_id, tag_id, slot) VALUES (?1, ?2, ?3)", p.contact_id,
              *tag_id, static_cast<std::int64_t>(i + 1));
      } catch (const Failure&) {
      }
    }
  }
  // Every mark up to here is dealt with; later changes mark again.
  try {
    // Runs before the commit, so the marks go together with the rows they stood for.
    c.exec("DELETE FROM contact_tags_pending WHERE contact_id IS NOT NULL");
  } catch (const Failure&) {
  }
  tx.commit();
}

}  // namespace orv::db::upgrade
