// A new database file: its whole shape, its connection settings and the rows
// every start seeds.
#include <gtest/gtest.h>

#include <set>

#include "db/db_support.h"
#include "db/expected_schema.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {

// Opens a new database file through open_ok and compares it with the expected schema, with literal
// seeded rows and with the connection's settings. The later tests change the file, drop the
// connection and open the file again, which shows what an opening puts back and what it leaves as
// the user set it. Each test has its own directory object and file, so changes do not reach
// another test. A reopening resets the old connection first, and the checks after it go through
// the new one.
class DbFresh : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.path() / "orvandimax.db";
    conn = open_ok(file);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use conn
    // without checking it again.
    ASSERT_TRUE(conn);
  }
  // Members are destroyed in reverse order, so the connection closes before the directory object
  // goes. Declared after conn, dir would be destroyed while the file is still open.
  TempDir dir;
  std::filesystem::path file;
  std::unique_ptr<db::Connection> conn;
};

TEST_F(DbFresh, EveryTableHasItsColumnsInOrderWithTypesAndDefaults) {
  for (const auto& t : expected::kTables) {
    SCOPED_TRACE(t.name);
    // The name notnull is quoted because it is a keyword in SQLite. A column without a default
    // gives NULL, which COALESCE turns into the empty string so it can be compared as text. pk is
    // 0 outside the primary key, otherwise the column's place in it counted from 1.
    auto st = conn->prepare("SELECT name, type, \"notnull\", COALESCE(dflt_value, ''), pk FROM pragma_table_info(?1)");
    st.bind(1, t.name);
    std::size_t i = 0;
    while (st.step()) {
      ASSERT_LT(i, t.columns.size()) << "extra column " << st.text(0);
      const auto& want = t.columns[i++];
      EXPECT_EQ(st.text(0), want.name);
      EXPECT_EQ(st.text(1), want.type) << want.name;
      EXPECT_EQ(st.i64(2) != 0, want.notnull) << want.name;
      EXPECT_EQ(st.text(3), want.dflt) << want.name;
      EXPECT_EQ(st.i32(4), want.pk) << want.name;
    }
    EXPECT_EQ(i, t.columns.size()) << "missing columns";
  }
}

TEST_F(DbFresh, ReferencesAndUniqueGroupsAreThoseOfTheSchema) {
  for (const auto& t : expected::kTables) {
    SCOPED_TRACE(t.name);
    std::set<std::string> want_refs, got_refs;
    for (const auto& r : t.references) want_refs.insert(r.from + "->" + r.table + " " + r.on_delete);
    for (const auto& row :
         rows(*conn, "SELECT \"from\" || '->' || \"table\" || ' ' || on_delete FROM pragma_foreign_key_list('" +
                         t.name + "')"))
      got_refs.insert(row.substr(1, row.size() - 2));
    EXPECT_EQ(got_refs, want_refs);

    std::set<std::string> want_unique(t.unique.begin(), t.unique.end()), got_unique;
    // Origin u keeps only the indexes SQLite builds for UNIQUE constraints, leaving out primary
    // keys and those made by CREATE INDEX. Their generated names do not tell the columns, so each
    // is turned into its column list below.
    auto st = conn->prepare("SELECT name FROM pragma_index_list(?1) WHERE origin = 'u'");
    st.bind(1, t.name);
    std::vector<std::string> names;
    while (st.step()) names.push_back(st.text(0));
    for (const auto& ix : names) {
      std::string cols;
      // Columns are joined in index order, so a constraint on contact_id and slot reads
      // contact_id,slot and would not match one declared the other way round.
      for (const auto& r : rows(*conn, "SELECT name FROM pragma_index_info('" + ix + "') ORDER BY seqno"))
        cols += (cols.empty() ? "" : ",") + r.substr(1, r.size() - 2);
      got_unique.insert(cols);
    }
    EXPECT_EQ(got_unique, want_unique);
  }
}

TEST_F(DbFresh, TheTablesAndNamedIndexesAreExactlyTheSchemas) {
  // SQLite makes this table itself once some table is declared with AUTOINCREMENT, so it is added
  // by hand.
  std::set<std::string> want_tables{"sqlite_sequence"};
  for (const auto& t : expected::kTables) want_tables.insert(t.name);
  std::set<std::string> got_tables;
  for (const auto& t : table_names(*conn))
    if (t != "repair_log") got_tables.insert(t);  // written by the repair steps once they commit
  EXPECT_EQ(got_tables, want_tables);
  EXPECT_EQ(count(*conn, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'"), 0);
  // A trigger is compared by its name and its table only; its body is not looked at here.
  std::set<std::string> want_triggers, got_triggers;
  for (const auto& [name, table] : expected::kTriggers) want_triggers.insert(name + " on " + table);
  for (const auto& r : rows(*conn, "SELECT name || ' on ' || tbl_name FROM sqlite_master WHERE type = 'trigger'"))
    got_triggers.insert(r.substr(1, r.size() - 2));
  EXPECT_EQ(got_triggers, want_triggers);

  // Each index becomes one line of text, such as idx_notifications_remote_id on
  // notifications(remote_id) unique partial, so a failure shows the differing index whole.
  std::set<std::string> want, got;
  for (const auto& ix : expected::kIndexes)
    want.insert(ix.name + " on " + ix.table + "(" + ix.columns + ")" + (ix.unique ? " unique" : "") +
                (ix.partial ? " partial" : ""));
  // sqlite_master has no unique or partial flag, so each index is looked up in the index list of
  // its own table. The automatic indexes are left out because the UNIQUE groups are compared in
  // the test above.
  auto st = conn->prepare(
      "SELECT m.name, m.tbl_name, l.\"unique\", l.partial FROM sqlite_master m "
      "JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name "
      "WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite_autoindex%'");
  while (st.step()) {
    std::string cols;
    // A column that is an expression has no name.
    for (const auto& r : rows(*conn, "SELECT name FROM pragma_index_info('" + st.text(0) + "') ORDER BY seqno"))
      cols += (cols.empty() ? "" : ",") + (r == "NULL" ? std::string("(expression)") : r.substr(1, r.size() - 2));
    got.insert(st.text(0) + " on " + st.text(1) + "(" + cols + ")" + (st.i64(2) ? " unique" : "") +
               (st.i64(3) ? " partial" : ""));
  }
  EXPECT_EQ(got, want);
  // The two sets would still agree if an index were dropped from both the schema and the expected
  // list; the fixed number catches that. Adding an index means raising it.
  EXPECT_EQ(want.size(), 108u);
  // The partial flag tells that there is a condition but not which one, so this index is compared
  // by its full text. Its condition lets many rows have no remote_id while the ids that are
  // present stay unique.
  EXPECT_EQ(*conn->one_text("SELECT sql FROM sqlite_master WHERE name = 'idx_notifications_remote_id'"),
            "CREATE UNIQUE INDEX idx_notifications_remote_id ON notifications(remote_id) WHERE remote_id IS NOT NULL");
}

TEST_F(DbFresh, ConnectionSettingsHold) {
  // WAL mode is recorded in the file itself, while settings such as foreign_keys and busy_timeout
  // belong to the connection and have to be made at each opening.
  EXPECT_EQ(*conn->one_text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(*conn->one_i64("PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(*conn->one_i64("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(*conn->one_i64("PRAGMA busy_timeout"), 5000);
  EXPECT_EQ(*conn->one_i64("PRAGMA wal_autocheckpoint"), 1000);
  EXPECT_EQ(*conn->one_i64("PRAGMA temp_store"), 2);  // MEMORY
  // A negative size counts KiB instead of pages, so this is about 20 MB whatever the page size.
  EXPECT_EQ(*conn->one_i64("PRAGMA cache_size"), -20000);
}

TEST_F(DbFresh, DefaultSettingsAreSeededInOrder) {
  // The entries are written the way rows() prints them, quotes included. The order is that of the
  // rowids, so a default seeded in the middle has to be added at the same place here.
  const std::vector<std::string> want = {
      "'font_family' | 'Vazirmatn FD'",
      "'theme' | 'light'",
      "'last_backup' | ''",
      "'seller_name' | ''",
      "'seller_address' | ''",
      "'seller_economic_number' | ''",
      "'seller_province' | ''",
      "'seller_city' | ''",
      "'seller_address_detail' | ''",
      "'seller_postal_code' | ''",
      "'seller_phone' | ''",
      "'seller_registration' | ''",
      "'seller_national_id' | ''",
      "'bank_name' | ''",
      "'bank_card' | ''",
      "'invoice_footer' | ''",
      "'store_logo_path' | ''",
      "'store_stamp_path' | ''",
      "'store_signature_path' | ''",
      "'tax_enabled_default' | 'false'",
      "'tax_mode_default' | 'percent'",
      "'tax_value_default' | '0'",
      "'discount_enabled_default' | 'false'",
      "'discount_mode_default' | 'percent'",
      "'discount_value_default' | '0'",
      "'invoice_adjustments_enabled' | 'false'",
      "'invoice_account_summary_mode' | 'none'",
      "'currency_label' | 'تومان'",
      "'currency_precision' | '0'",
      "'currency_preset' | 'toman'",
  };
  // The cost-layer build records its own marker here once it is part of the program.
  EXPECT_EQ(rows(*conn, "SELECT key, value FROM settings WHERE key != 'cost_layers_migrated' ORDER BY rowid"), want);
}

TEST_F(DbFresh, RolesPermissionsAndGrantsAreSeeded) {
  // The ids are compared along with the names because later tests refer to the roles by number: 2,
  // 3, 5 and 6.
  EXPECT_EQ(rows(*conn, "SELECT id, name, title FROM roles ORDER BY id"),
            (std::vector<std::string>{"1 | 'admin' | 'مدیر'", "2 | 'sales_operator' | 'اپراتور فروش'",
                                      "3 | 'cashier' | 'صندوقدار'", "4 | 'warehouse_keeper' | 'انباردار'",
                                      "5 | 'accountant' | 'حسابدار'", "6 | 'viewer' | 'مشاهدهگر'"}));
  EXPECT_EQ(rows(*conn, "SELECT id, key, title FROM permissions ORDER BY id"),
            (std::vector<std::string>{
                "1 | 'products.view' | 'مشاهده محصول'",
                "2 | 'products.manage' | 'مدیریت محصول'",
                "3 | 'invoices.view' | 'مشاهده فاکتور'",
                "4 | 'invoices.create' | 'ایجاد فاکتور'",
                "5 | 'invoices.edit' | 'ویرایش فاکتور'",
                "6 | 'invoices.delete' | 'حذف فاکتور'",
                "7 | 'customers.manage' | 'مدیریت مشتریان'",
                "8 | 'cashflow.manage' | 'مدیریت هزینه و درآمد'",
                "9 | 'installments.manage' | 'مدیریت اقساط'",
                "10 | 'cheques.manage' | 'مدیریت چکها'",
                "11 | 'reports.view' | 'مشاهده گزارشها'",
                "12 | 'discounts.manage' | 'مدیریت تخفیفها'",
                "13 | 'settings.manage' | 'مدیریت تنظیمات'",
                "14 | 'settings.view' | 'مشاهده تنظیمات'",
                "15 | 'settings.update' | 'ویرایش تنظیمات'",
                "16 | 'settings.backup.create' | 'گرفتن پشتیبان'",
                "17 | 'settings.backup.restore' | 'بازیابی پشتیبان'",
                "18 | 'users.manage' | 'مدیریت کاربران'",
                "19 | 'accounts.manage' | 'مدیریت حسابهای بانکی و صندوق'",
            }));
  // Collects the keys a role holds, looked up by role name. A misspelt name gives an empty set,
  // not an error.
  auto grants = [&](std::string_view role) {
    std::set<std::string> keys;
    for (auto& r : rows(*conn, std::string("SELECT p.key FROM role_permissions rp JOIN roles r ON r.id = rp.role_id "
                                           "JOIN permissions p ON p.id = rp.permission_id WHERE r.name = '") +
                                   std::string(role) + "'"))
      keys.insert(r.substr(1, r.size() - 2));
    return keys;
  };
  // The list above has 19 keys and the set holds no key twice, so the count alone shows that admin
  // holds each of them.
  EXPECT_EQ(grants("admin").size(), 19u);
  EXPECT_EQ(grants("sales_operator"), (std::set<std::string>{"products.view", "invoices.view", "invoices.create",
                                                             "invoices.edit", "customers.manage", "discounts.manage"}));
  EXPECT_EQ(grants("cashier"), (std::set<std::string>{"invoices.view", "invoices.create", "accounts.manage"}));
  EXPECT_EQ(grants("warehouse_keeper"), (std::set<std::string>{"products.view", "products.manage"}));
  EXPECT_EQ(grants("accountant"),
            (std::set<std::string>{"invoices.view", "customers.manage", "cashflow.manage", "installments.manage",
                                   "cheques.manage", "reports.view", "accounts.manage"}));
  EXPECT_EQ(grants("viewer"),
            (std::set<std::string>{"products.view", "invoices.view", "settings.view", "reports.view"}));
}

TEST_F(DbFresh, DefaultChequeTemplateAndCashAccount) {
  // rows() puts an r before floating-point values, so the plain 170 and 85 also show that the
  // sizes are stored as integers.
  EXPECT_EQ(rows(*conn, "SELECT name, width, height, is_default FROM cheque_print_templates"),
            (std::vector<std::string>{"'قالب پیشفرض' | 170 | 85 | 1"}));
  // The JSON is compared as text, so the order of the keys and the spacing count as much as the
  // values.
  EXPECT_EQ(
      *conn->one_text("SELECT items FROM cheque_print_templates"),
      "{\"amount_text\":{\"x\":100,\"y\":50,\"label\":\"مبلغ به حروف\",\"visible\":true,\"fontSize\":14},"
      "\"amount_digit\":{\"x\":500,\"y\":50,\"label\":\"مبلغ فارسی\",\"visible\":true,\"fontSize\":14},"
      "\"amount_digit_english\":{\"x\":500,\"y\":80,\"label\":\"مبلغ انگلیسی\",\"visible\":false,\"fontSize\":16},"
      "\"receiver\":{\"x\":100,\"y\":100,\"label\":\"در وجه\",\"visible\":true,\"fontSize\":14},"
      "\"national_id\":{\"x\":400,\"y\":100,\"label\":\"کد ملی\",\"visible\":false,\"fontSize\":12},"
      "\"date_text\":{\"x\":300,\"y\":20,\"label\":\"تاریخ به حروف\",\"visible\":true,\"fontSize\":12},"
      "\"date_digit\":{\"x\":500,\"y\":20,\"label\":\"تاریخ به عدد\",\"visible\":true,\"fontSize\":14},"
      "\"description\":{\"x\":100,\"y\":150,\"label\":\"بابت\",\"visible\":true,\"fontSize\":12},"
      "\"sayadi_id\":{\"x\":50,\"y\":250,\"label\":\"شناسه صیادی\",\"visible\":false,\"fontSize\":16}}");
  // NULL for bank_name is told apart from an empty string, which rows() would print as two quotes.
  EXPECT_EQ(rows(*conn,
                 "SELECT name, account_type, initial_balance, balance, is_default, is_active, bank_name FROM "
                 "financial_accounts"),
            (std::vector<std::string>{"'صندوق' | 'cash' | 0 | 0 | 1 | 1 | NULL"}));
}

TEST_F(DbFresh, SecondOpeningChangesNothing) {
  // The snapshot takes in the version, the schema text and the rows of each table, so a seed step
  // that adds or rewrites even one row on the second start shows up.
  auto before = snapshot(*conn);
  // Closing first makes the next opening a real restart and not a second connection beside the
  // first.
  conn.reset();
  auto again = open_ok(file);
  ASSERT_TRUE(again);
  expect_same(snapshot(*again), before);
}

// accounts.manage is granted to the accountant and the cashier once, when the
// key first enters a file whose roles already hold their rights; after that
// it is the administrator's to take away.
TEST_F(DbFresh, AccountsManageIsGrantedOnceWhenTheKeyArrives) {
  // Takes the connection as a parameter because the test moves from conn to c when it reopens the
  // file.
  auto holders = [](db::Connection& c) {
    return rows(c,
                "SELECT rp.role_id FROM role_permissions rp JOIN permissions p ON p.id = rp.permission_id "
                "WHERE p.key = 'accounts.manage' ORDER BY rp.role_id");
  };
  // These are admin, cashier and accountant.
  EXPECT_EQ(holders(*conn), (std::vector<std::string>{"1", "3", "5"}));
  // A file from before the key: the roles hold their other rights.
  conn->exec(
      "DELETE FROM role_permissions WHERE permission_id = (SELECT id FROM permissions WHERE key = 'accounts.manage');"
      "DELETE FROM permissions WHERE key = 'accounts.manage'");
  conn.reset();
  // None of the three roles is empty here, so the grants that come back are due to the missing key
  // and not to the refilling of a role without rights.
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(holders(*c), (std::vector<std::string>{"1", "3", "5"}));
  // Seven is the accountant's full seeded set: the six rights the deletion left and the one given
  // back.
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM role_permissions WHERE role_id = 5"), 7);
  // A temporary trigger lives as long as its connection and would go on acting on ordinary writes,
  // so none may be left once the opening is done.
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger'"), 0);

  // The administrator cuts the accountant to one right and the cashier's
  // accounts.manage; restarts do not give them back.
  c->exec(
      "DELETE FROM role_permissions WHERE role_id = 5 AND permission_id != "
      "(SELECT id FROM permissions WHERE key = 'reports.view');"
      "DELETE FROM role_permissions WHERE role_id = 3 AND permission_id = "
      "(SELECT id FROM permissions WHERE key = 'accounts.manage')");
  // The key is in permissions now, so neither start counts as its arrival. Both roles also still
  // hold something, the accountant reports.view and the cashier its two invoice rights, so they
  // are not refilled as empty roles. The second pass checks that a file already restarted once
  // behaves the same.
  for (int start = 0; start < 2; ++start) {
    c.reset();
    c = open_ok(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(holders(*c), (std::vector<std::string>{"1"})) << start;
    EXPECT_EQ(rows(*c,
                   "SELECT p.key FROM role_permissions rp JOIN permissions p ON p.id = rp.permission_id "
                   "WHERE rp.role_id = 5"),
              (std::vector<std::string>{"'reports.view'"}));
  }
}

// The changes test different rules of a start: a setting is put back when its key is missing, a
// role's rights only when it holds none, and the default template only when the table is empty.
TEST_F(DbFresh, SeededRowsComeBackAndUserValuesSurvive) {
  conn->exec("UPDATE settings SET value = 'dark' WHERE key = 'theme'");
  conn->exec("DELETE FROM settings WHERE key = 'seller_city'");
  conn->exec("DELETE FROM role_permissions WHERE role_id = 6");  // viewer loses everything
  conn->exec(
      "DELETE FROM role_permissions WHERE role_id = 3 AND permission_id = "
      "(SELECT id FROM permissions WHERE key = 'accounts.manage')");
  // This takes the sales operator from six rights to five, and the count after reopening must
  // still be five.
  conn->exec(
      "DELETE FROM role_permissions WHERE role_id = 2 AND permission_id = "
      "(SELECT id FROM permissions WHERE key = 'discounts.manage')");
  conn->exec("DELETE FROM cheque_print_templates");
  conn->exec("DELETE FROM financial_accounts");
  // seller_address_detail is still empty at this point, so the next start is expected to copy this
  // address into it.
  conn->exec("UPDATE settings SET value = 'خیابان یک' WHERE key = 'seller_address'");
  conn.reset();

  auto c = open_ok(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'theme'"), "dark");
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'seller_city'"), "");
  // Four is the viewer's whole seeded set, given back because the role had been left with nothing.
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM role_permissions WHERE role_id = 6"), 4);
  // A right the administrator took away stays away.
  EXPECT_EQ(count(*c,
                  "SELECT COUNT(*) FROM role_permissions rp JOIN permissions p ON p.id = rp.permission_id "
                  "WHERE rp.role_id = 3 AND p.key = 'accounts.manage'"),
            0);
  // A role that still holds something is left as it is.
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM role_permissions WHERE role_id = 2"), 5);
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM cheque_print_templates WHERE is_default = 1"), 1);
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM financial_accounts WHERE is_default = 1 AND name = 'صندوق'"), 1);
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'seller_address_detail'"), "خیابان یک");

  // A detail of its own is kept.
  c->exec("UPDATE settings SET value = 'کوچه دو' WHERE key = 'seller_address_detail'");
  // This row does not set is_default and has to survive the deletion that follows. The table is
  // then not empty but has no default template, which is the case the last check needs.
  c->exec("INSERT INTO cheque_print_templates (name, items) VALUES ('دیگر', '{}')");
  c->exec("DELETE FROM cheque_print_templates WHERE is_default = 1");
  c.reset();
  c = open_ok(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'seller_address_detail'"), "کوچه دو");
  // Any template at all keeps the default from coming back.
  EXPECT_EQ(rows(*c, "SELECT name FROM cheque_print_templates"), (std::vector<std::string>{"'دیگر'"}));
}

TEST_F(DbFresh, ConstraintsRefuseWhatTheSchemaForbids) {
  auto& c = *conn;
  // The rows that the refused statements collide with: contact 1 already has tag 1 in slot 1.
  c.exec("INSERT INTO contacts (id, name) VALUES (1, 'a')");
  c.exec("INSERT INTO tags (id, name) VALUES (1, 't1'), (2, 't2')");
  c.exec("INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (1, 1, 1)");
  // The first statement repeats the contact and tag in a free slot, the second puts another tag in
  // the taken slot, and the third uses a free tag with a slot out of range. The last one names
  // contact 99, which does not exist.
  const std::vector<std::pair<std::string_view, std::string_view>> refused = {
      {"INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (1, 1, 2)", "UNIQUE constraint failed"},
      {"INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (1, 2, 1)", "UNIQUE constraint failed"},
      {"INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (1, 2, 7)", "CHECK constraint failed"},
      {"INSERT INTO products (code, name, item_type) VALUES ('p', 'p', 'thing')", "CHECK constraint failed"},
      {"INSERT INTO notifications (level, title) VALUES ('loud', 'x')", "CHECK constraint failed"},
      {"INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
       "VALUES (1, 'invoice', 1, 1)",
       "CHECK constraint failed"},
      {"INSERT INTO documents (contact_id, date) VALUES (99, '2024-01-01')", "FOREIGN KEY constraint failed"},
  };
  for (const auto& [sql, text] : refused) {
    // The failure line is reached only when the statement was accepted. The expected text is
    // searched for inside the message because SQLite adds details, such as the table and columns,
    // after it.
    try {
      c.exec(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const Failure& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << sql << ": " << e.what();
    }
  }

  // Deleting a document takes its items, payments and installment plan with it
  // and leaves its stock movements without it.
  c.exec("INSERT INTO products (id, code, name) VALUES (1, 'p1', 'p1')");
  // The document gets a fixed id so that the rows below can name it; each of them hangs on
  // document 1.
  c.exec("INSERT INTO documents (id, contact_id, date) VALUES (1, 1, '2024-01-01')");
  c.exec("INSERT INTO document_items (document_id, product_id, quantity) VALUES (1, 1, 2)");
  c.exec("INSERT INTO document_payments (document_id, payment_date) VALUES (1, '2024-01-01')");
  c.exec(
      "INSERT INTO installment_sales (id, document_id, number_of_installments, start_date, remaining_installments) "
      "VALUES (1, 1, 2, '2024-01-01', 2)");
  c.exec(
      "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date) "
      "VALUES (1, 1, 1, '2024-02-01')");
  c.exec(
      "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity) "
      "VALUES (1, 1, '2024-01-01', 'sale', 2)");
  EXPECT_THROW(c.exec("DELETE FROM contacts WHERE id = 1"), Failure);  // a document refers to it
  // Product 1 is still named by the document item and by the stock movement.
  EXPECT_THROW(c.exec("DELETE FROM products WHERE id = 1"), Failure);
  c.exec("DELETE FROM documents WHERE id = 1");
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM document_items"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM document_payments"), 0);
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM installments"), 0);
  // The movement itself must stay, since it records a change of stock; only its link to the
  // document becomes NULL.
  EXPECT_EQ(rows(c, "SELECT document_id FROM stock_movements"), (std::vector<std::string>{"NULL"}));
  // The same statement was refused above. It passes now that the document is gone, and the
  // contact's tag row goes with it instead of blocking it.
  c.exec("DELETE FROM contacts WHERE id = 1");
  EXPECT_EQ(count(c, "SELECT COUNT(*) FROM contact_tags"), 0);
}

}  // namespace
}  // namespace orv::test::dbtest
