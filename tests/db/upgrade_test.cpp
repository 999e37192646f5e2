// Files written by older versions: each generation opens, keeps its rows and
// ends with the current shape.
#include <gtest/gtest.h>

#include <set>

#include "db/db_support.h"
#include "db/upgrades.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {
namespace fs = std::filesystem;

// The first versions: documents limited to 'in' and 'out', no invoice numbers,
// no payment or tax columns, contacts without a type, products without prices.
constexpr std::string_view kFirstVersions = R"SQL(
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE NOT NULL, name TEXT NOT NULL,
  category TEXT, initial_stock REAL DEFAULT 0, current_stock REAL DEFAULT 0, reorder_point REAL DEFAULT 0,
  expiry_date TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, phone TEXT, address TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE documents (id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL CHECK(type IN ('in', 'out')),
  contact_id INTEGER, date TEXT NOT NULL, description TEXT, total_amount INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY (contact_id) REFERENCES contacts(id));
CREATE TABLE document_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  product_id INTEGER NOT NULL REFERENCES products(id), quantity REAL NOT NULL, unit_price INTEGER DEFAULT 0);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);
INSERT INTO settings VALUES ('theme', 'dark'), ('seller_address', 'میدان اصلی');
INSERT INTO products (id, code, name) VALUES (1, 'P1', 'پیچ'), (2, 'P2', 'مهره');
INSERT INTO contacts (id, name, phone, address) VALUES (1, 'علی', '0912', 'تهران'), (2, 'رضا', NULL, '  ');
INSERT INTO documents (id, type, contact_id, date, description, total_amount, created_at) VALUES
  (4, 'out', 1, '2020-01-02', 'فروش اول', 1500, '2020-01-02 10:00:00'),
  (7, 'in', NULL, '2020-01-03', NULL, 900, '2020-01-03 11:00:00');
INSERT INTO document_items (id, document_id, product_id, quantity, unit_price) VALUES
  (1, 4, 1, 2.5, 300), (2, 4, 2, 3, 250), (3, 7, 1, 3, 300);
)SQL";

// A middle generation: invoice columns on documents (but no payment state),
// contact fields with tags kept as JSON text, and no tag tables yet.
constexpr std::string_view kMiddleVersions = R"SQL(
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE NOT NULL, name TEXT NOT NULL,
  item_type TEXT DEFAULT 'good', category TEXT, unit TEXT, location TEXT, sale_price INTEGER DEFAULT 0,
  initial_stock REAL DEFAULT 0, current_stock REAL DEFAULT 0, reorder_point REAL DEFAULT 0, expiry_date TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, type TEXT DEFAULT 'customer',
  phone TEXT, address TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP, tags TEXT DEFAULT '[]');
CREATE TABLE documents (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL DEFAULT 'sale',
  contact_id INTEGER REFERENCES contacts(id), date TEXT NOT NULL, description TEXT, invoice_number TEXT,
  subtotal INTEGER DEFAULT 0, payable_amount INTEGER DEFAULT 0, total_amount INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP, invoice_kind TEXT DEFAULT 'invoice');
CREATE TABLE document_items (id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  product_id INTEGER NOT NULL REFERENCES products(id), quantity REAL NOT NULL, unit_price INTEGER DEFAULT 0,
  line_total INTEGER DEFAULT 0, note TEXT);
INSERT INTO products (id, code, name, item_type, sale_price) VALUES (1, 'P1', 'a', '', 500), (2, 'P2', 'b', 'service', 0);
INSERT INTO contacts (id, name, type, tags) VALUES
  (1, 'c1', 'supplier', '["A", " B ", "", "A"]'),
  (2, 'c2', '', '["t1","t2","t3","t4","t5","t6","t7","t8"]'),
  (3, 'c3', 'customer', 'not json'),
  (4, 'c4', 'customer', '["A", 5]'),
  (5, 'c5', 'customer', '[]'),
  (6, 'c6', 'customer', '["B"] trailing');
INSERT INTO documents (id, type, contact_id, date, invoice_number, subtotal, payable_amount, total_amount, invoice_kind)
  VALUES (1, 'sale', 1, '2022-05-01', 'F-1', 1000, 900, 1000, 'proforma'),
         (2, 'purchase', 1, '2022-05-02', NULL, 400, 400, 400, ''),
         (3, '  ', NULL, '2022-05-03', 'F-3', 0, 0, 0, NULL);
INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total) VALUES
  (1, 1, 2, 500, 1000), (2, 2, 4, 100, 0);
)SQL";

// A late generation: the full document shape with payments, but cheques,
// accounts, notifications and CRM notes from before their last columns.
constexpr std::string_view kLateVersions = R"SQL(
CREATE TABLE documents (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL DEFAULT 'sale',
  invoice_kind TEXT DEFAULT 'invoice', payment_type TEXT DEFAULT 'cash', contact_id INTEGER, date TEXT NOT NULL,
  description TEXT, invoice_number TEXT, payable_amount INTEGER DEFAULT 0, total_amount INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP, document_type TEXT DEFAULT 'sale', status TEXT DEFAULT 'confirmed',
  paid_amount INTEGER DEFAULT 0, remaining_amount INTEGER DEFAULT 0, payment_status TEXT DEFAULT 'paid');
CREATE TABLE document_payments (id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL REFERENCES documents(id) ON DELETE CASCADE, payment_date TEXT NOT NULL,
  payment_amount INTEGER NOT NULL DEFAULT 0, payment_method TEXT DEFAULT 'cash', reference_number TEXT,
  bank_name TEXT, account_number TEXT, cheque_number TEXT, cheque_date TEXT, description TEXT,
  status TEXT DEFAULT 'completed', created_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE cheques_received (id INTEGER PRIMARY KEY AUTOINCREMENT, cheque_number TEXT NOT NULL,
  bank_name TEXT NOT NULL, branch_name TEXT, account_number TEXT, account_holder TEXT,
  amount INTEGER NOT NULL DEFAULT 0, issue_date TEXT NOT NULL, due_date TEXT NOT NULL,
  contact_id INTEGER REFERENCES contacts(id) ON DELETE SET NULL, contact_name TEXT NOT NULL, contact_phone TEXT,
  document_id INTEGER REFERENCES documents(id) ON DELETE SET NULL, document_number TEXT,
  document_type TEXT DEFAULT 'sale', description TEXT, internal_notes TEXT, status TEXT DEFAULT 'pending',
  cashed_date TEXT, cashed_bank TEXT, cashed_reference TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE cheques_issued (id INTEGER PRIMARY KEY AUTOINCREMENT, cheque_number TEXT NOT NULL,
  bank_name TEXT NOT NULL, branch_name TEXT, account_number TEXT, amount INTEGER NOT NULL DEFAULT 0,
  issue_date TEXT NOT NULL, due_date TEXT NOT NULL, contact_id INTEGER REFERENCES contacts(id) ON DELETE SET NULL,
  payee_name TEXT NOT NULL, payee_phone TEXT, document_id INTEGER REFERENCES documents(id) ON DELETE SET NULL,
  document_number TEXT, document_type TEXT DEFAULT 'purchase', description TEXT, internal_notes TEXT,
  status TEXT DEFAULT 'issued', cashed_date TEXT, cashed_bank TEXT, cashed_reference TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP, updated_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE financial_accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
  account_type TEXT NOT NULL DEFAULT 'bank', initial_balance INTEGER NOT NULL DEFAULT 0,
  balance INTEGER NOT NULL DEFAULT 0, bank_name TEXT, account_number TEXT, card_number TEXT, iban TEXT,
  branch_name TEXT, color TEXT, is_default INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1,
  notes TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE crm_interactions (id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER NOT NULL REFERENCES contacts(id) ON DELETE CASCADE,
  interaction_type TEXT NOT NULL DEFAULT 'note', title TEXT, body TEXT, created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  created_by INTEGER);
CREATE TABLE notifications (id INTEGER PRIMARY KEY AUTOINCREMENT,
  level TEXT CHECK(level IN ('success', 'error', 'warning', 'info')) NOT NULL DEFAULT 'info',
  title TEXT NOT NULL, message TEXT, is_read INTEGER NOT NULL DEFAULT 0, created_at TEXT DEFAULT CURRENT_TIMESTAMP);
INSERT INTO documents (id, payable_amount, date, paid_amount, remaining_amount, payment_status) VALUES
  (1, 1000, '2023-01-01', 0, 1000, 'partial'),
  (2, 500, '2023-01-02', 0, 0, ''),
  (3, 800, '2023-01-03', 800, 300, 'paid'),
  (4, 200, '2023-01-04', 0, 200, 'unpaid');
INSERT INTO document_payments (document_id, payment_date, payment_amount, status) VALUES
  (1, '2023-01-05', 300, 'completed'), (1, '2023-01-06', 100, 'completed'), (1, '2023-01-07', 999, 'cancelled'),
  (2, '2023-01-05', 700, 'completed');
INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name)
  VALUES ('123', 'ملی', 5000, '2023-01-01', '2023-02-01', 'x');
INSERT INTO financial_accounts (name, account_type) VALUES ('بانک', 'bank');
INSERT INTO notifications (title) VALUES ('n1'), ('n2');
PRAGMA user_version = 2;
)SQL";

// A set leaves the column order out of the comparison. ALTER TABLE can only append a column, so an
// upgraded table may hold the same columns as a new one in a different sequence.
std::set<std::string> column_set(db::Connection& c, const std::string& t) {
  auto v = column_names(c, t);
  return {v.begin(), v.end()};
}

// Every test gets a new fixture object and so a directory of its own. The expected schema is not
// written out here: expect_current_shape takes it from a file created on the spot.
// expect_second_opening_changes_nothing works on a path, and the tests that call it close their
// own connection first.
class DbUpgrade : public ::testing::Test {
 protected:
  // Every table ends with the columns of a new file; only their order may differ.
  void expect_current_shape(db::Connection& c) {
    // fresh.db does not exist before this call, so opening it gives the present schema with no
    // older tables behind it. The loop takes its table names from that file, so a table missing
    // from c is noticed, while one that exists in c alone is not looked at.
    auto fresh = open_ok(dir.path() / "fresh.db");
    ASSERT_TRUE(fresh);
    for (const auto& t : table_names(*fresh)) {
      EXPECT_EQ(column_set(c, t), column_set(*fresh, t)) << t;
    }
    // Names are compared, not the SQL behind them. SQLite also lists its automatic indexes for
    // UNIQUE constraints in sqlite_master, so a table that lost or gained such a constraint on its
    // way through the upgrade differs here too.
    EXPECT_EQ(rows(c, "SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name"),
              rows(*fresh, "SELECT name FROM sqlite_master WHERE type IN ('index', 'trigger') ORDER BY name"));
    // foreign_key_check returns one row for each broken reference, so an empty result means that
    // no child row lost its parent. integrity_check reports success as a single row holding the
    // text ok.
    EXPECT_TRUE(rows(c, "PRAGMA foreign_key_check").empty());
    EXPECT_EQ(rows(c, "PRAGMA integrity_check"), (std::vector<std::string>{"'ok'"}));
  }
  // The second opening takes the short way, on the record the first one left.
  void expect_second_opening_changes_nothing(const fs::path& file) {
    auto first = open_ok(file);
    ASSERT_TRUE(first);
    // This row is the record that the next opening relies on. Without the check, the second
    // opening could be a full one and the comparison below would say nothing about the short way.
    EXPECT_EQ(count(*first, "SELECT COUNT(*) FROM opening_record WHERE key = 'prepared'"), 1);
    auto before = snapshot(*first);
    // Closing the first connection makes the second start from what the file holds, with no other
    // connection still open on it.
    first.reset();
    auto second = open_ok(file);
    ASSERT_TRUE(second);
    expect_same(snapshot(*second), before);
  }
  TempDir dir;
};

TEST_F(DbUpgrade, FirstVersionsFileIsRebuiltAndKeepsItsRows) {
  auto file = dir.path() / "old.db";
  // This fixture has no opening record and no invoice columns, and its CHECK would refuse 'sale',
  // so the documents table cannot be brought up to date by adding columns alone.
  write_fixture(file, std::string(kFirstVersions));
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  expect_current_shape(*c);

  // The old table knew just total_amount, so subtotal and payable_amount are filled from it: 1500
  // for document 4 and 900 for document 7. Both 'in' and 'out' come out as 'sale'. The ids 4 and 7
  // must survive as they are, because document_items refers to them; numbering the copied rows
  // anew would give 1 and 2.
  EXPECT_EQ(rows(*c,
                 "SELECT id, type, document_type, contact_id, date, description, total_amount, subtotal, "
                 "payable_amount, invoice_kind, payment_type, adjustment_scope, status, created_at "
                 "FROM documents ORDER BY id"),
            (std::vector<std::string>{
                "4 | 'sale' | 'sale' | 1 | '2020-01-02' | 'فروش اول' | 1500 | 1500 | 1500 | 'invoice' | 'cash' | "
                "'invoice' | 'confirmed' | '2020-01-02 10:00:00'",
                "7 | 'sale' | 'sale' | NULL | '2020-01-03' | NULL | 900 | 900 | 900 | 'invoice' | 'cash' | "
                "'invoice' | 'confirmed' | '2020-01-03 11:00:00'",
            }));
  // The old CHECK is gone and the items still find their documents.
  EXPECT_EQ(c->one_text("SELECT sql FROM sqlite_master WHERE name = 'documents'")->find("'in'"), std::string::npos);
  // The old items had no line_total, so it is worked out as quantity times unit price: 2.5 * 300 =
  // 750, 3 * 250 = 750 and 3 * 300 = 900.
  EXPECT_EQ(rows(*c, "SELECT id, document_id, line_total FROM document_items ORDER BY id"),
            (std::vector<std::string>{"1 | 4 | 750", "2 | 4 | 750", "3 | 7 | 900"}));
  // Item 3 belongs to document 7 and must go with it. That needs foreign keys switched on for this
  // connection and a reference in document_items that still names the rebuilt documents table.
  c->exec("DELETE FROM documents WHERE id = 7");
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM document_items WHERE document_id = 7"), 0);

  // The single address and phone of the old shape are carried into address_detail and phone_fax.
  // Contact 2 has an address of two spaces, which counts as no address and gives NULL rather than
  // blank text.
  EXPECT_EQ(rows(*c, "SELECT id, type, address_detail, phone_fax FROM contacts ORDER BY id"),
            (std::vector<std::string>{"1 | 'customer' | 'تهران' | '0912'", "2 | 'customer' | NULL | NULL"}));
  EXPECT_EQ(rows(*c, "SELECT code, item_type, sale_price FROM products ORDER BY id"),
            (std::vector<std::string>{"'P1' | 'good' | 0", "'P2' | 'good' | 0"}));
  // 'dark' differs from the default 'light', so finding it shows that adding the default settings
  // does not overwrite a value the file already had.
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'theme'"), "dark");
  EXPECT_EQ(*c->one_text("SELECT value FROM settings WHERE key = 'seller_address_detail'"), "میدان اصلی");
  // The count takes in the defaults, the rows that came with the old file and those derived from
  // them. It has to be changed along with the set of default settings. The cost_layers_migrated
  // key is left out of it.
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM settings WHERE key != 'cost_layers_migrated'"), 30);
  // The helper opens the file by itself, so this connection is closed first.
  c.reset();
  expect_second_opening_changes_nothing(file);
}

TEST_F(DbUpgrade, MiddleVersionsFileGainsPaymentStateAndTagTables) {
  auto file = dir.path() / "old.db";
  write_fixture(file, std::string(kMiddleVersions));
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  expect_current_shape(*c);

  // No payment columns existed in this generation, so the documents count as paid with nothing
  // remaining. The payable amount 900 of document 1 is kept although its total is 1000, since the
  // column was already there. A blank or NULL invoice_kind becomes 'invoice'. Document 3 keeps its
  // blank type as stored, while the new document_type falls back to 'sale'.
  EXPECT_EQ(rows(*c,
                 "SELECT id, type, document_type, invoice_number, invoice_kind, payment_type, status, "
                 "payment_status, payable_amount, remaining_amount FROM documents ORDER BY id"),
            (std::vector<std::string>{
                "1 | 'sale' | 'sale' | 'F-1' | 'proforma' | 'cash' | 'confirmed' | 'paid' | 900 | 0",
                "2 | 'purchase' | 'purchase' | NULL | 'invoice' | 'cash' | 'confirmed' | 'paid' | 400 | 0",
                "3 | '  ' | 'sale' | 'F-3' | 'invoice' | 'cash' | 'confirmed' | 'paid' | 0 | 0",
            }));
  // Item 1 already had a line total and keeps its 1000. Item 2 had 0, which is treated as not
  // filled in and becomes 4 * 100 = 400.
  EXPECT_EQ(rows(*c, "SELECT id, line_total FROM document_items ORDER BY id"),
            (std::vector<std::string>{"1 | 1000", "2 | 400"}));
  // A file before the first version: the service bought on the purchase
  // (a blank kind is an invoice) is a good again, with its movement.
  EXPECT_EQ(rows(*c, "SELECT id, item_type, current_stock FROM products ORDER BY id"),
            (std::vector<std::string>{"1 | 'good' | r0.000000", "2 | 'good' | r4.000000"}));
  // The movement is rebuilt from the purchase line: stock starts at 0 and quantity 4 comes in, so
  // balance_after is 4, the same as current_stock above. Document 2 has a NULL invoice number,
  // which appears here as an empty reference_number.
  EXPECT_EQ(rows(*c,
                 "SELECT product_id, document_id, quantity, balance_after, reference_number, description "
                 "FROM stock_movements WHERE product_id = 2"),
            (std::vector<std::string>{"2 | 2 | r4.000000 | r4.000000 | '' | 'خرید — سند #2'"}));
  // A blank type is filled with 'customer', while a type that was already set, such as 'supplier',
  // is left alone.
  EXPECT_EQ(rows(*c, "SELECT id, type FROM contacts WHERE id <= 2 ORDER BY id"),
            (std::vector<std::string>{"1 | 'supplier'", "2 | 'customer'"}));

  // Names are trimmed, blanks dropped, a repeat ignored, at most six kept;
  // anything but an array of strings gives no tags.
  EXPECT_EQ(rows(*c,
                 "SELECT ct.contact_id, ct.slot, t.name FROM contact_tags ct JOIN tags t ON t.id = ct.tag_id "
                 "ORDER BY ct.contact_id, ct.slot"),
            (std::vector<std::string>{"1 | 1 | 'A'", "1 | 2 | 'B'", "2 | 1 | 't1'", "2 | 2 | 't2'", "2 | 3 | 't3'",
                                      "2 | 4 | 't4'", "2 | 5 | 't5'", "2 | 6 | 't6'"}));
  // Two names from contact 1 and six from contact 2 make eight. t7 and t8 fall past the sixth slot
  // and get no row in tags either, and the rejected lists of contacts 3, 4 and 6 add none, even
  // where they hold a valid name beside the bad part.
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM tags"), 8);
  // The JSON text itself is left alone.
  EXPECT_EQ(*c->one_text("SELECT tags FROM contacts WHERE id = 1"), "[\"A\", \" B \", \"\", \"A\"]");
  c.reset();
  expect_second_opening_changes_nothing(file);
}

// Each contact's tags text is moved once. Tags the user removes afterwards
// stay removed, through openings that skip the preparation and through full
// ones; only a text written anew (by another program) is moved again.
TEST_F(DbUpgrade, TagsTextIsMovedOnceAndRemovedTagsStayRemoved) {
  auto file = dir.path() / "old.db";
  // The tag tables are created in advance so that contact 7 starts with both a tags text, X, and a
  // row in contact_tags, Y. The first opening has to choose between the two, which the plain
  // middle fixture never asks of it.
  write_fixture(file, std::string(kMiddleVersions) + R"SQL(
    INSERT INTO contacts (id, name, tags) VALUES (7, 'c7', '["X"]');
    CREATE TABLE tags (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL,
      created_at TEXT DEFAULT CURRENT_TIMESTAMP);
    CREATE TABLE contact_tags (id INTEGER PRIMARY KEY AUTOINCREMENT, contact_id INTEGER NOT NULL,
      tag_id INTEGER NOT NULL, slot INTEGER NOT NULL CHECK(slot BETWEEN 1 AND 6), UNIQUE(contact_id, slot),
      UNIQUE(contact_id, tag_id));
    INSERT INTO tags (id, name) VALUES (1, 'Y');
    INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (7, 1, 1);
  )SQL");
  // The result has one line per contact, such as 1:A,B. A contact without tags yields no line at
  // all because of the inner join, so a cleared contact simply disappears from the expected lists.
  const std::string tags_of =
      "SELECT ct.contact_id || ':' || group_concat(t.name, ',') FROM contact_tags ct JOIN tags t ON t.id = ct.tag_id "
      "WHERE ct.contact_id IN (1, 2, 7) GROUP BY ct.contact_id ORDER BY ct.contact_id";
  {
    auto c = open_ok(file);
    ASSERT_TRUE(c);
    // Contact 7 was tagged before its text could be moved: its rows win.
    EXPECT_EQ(rows(*c, tags_of), (std::vector<std::string>{"'1:A,B'", "'2:t1,t2,t3,t4,t5,t6'", "'7:Y'"}));
    // The user retags contact 1 and clears contacts 2 and 7, as set_contact_tags does.
    c->exec("DELETE FROM contact_tags WHERE contact_id = 1 AND slot = 2");
    // Contacts 2 and 7 now have a filled tags text but no tag rows. The missing rows alone
    // therefore cannot be the sign that a text is still to be moved, or the removed tags would
    // come back at the next opening.
    c->exec("DELETE FROM contact_tags WHERE contact_id IN (2, 7)");
  }
  constexpr std::string_view kAfterRemoval[] = {"SELECT 1", "DELETE FROM opening_record"};  // skipped, then full
  // Both rounds expect the same tags. The first leaves the record in place, and the second deletes
  // it, so that the removal is tested against a full preparation as well.
  for (std::string_view before : kAfterRemoval) {
    SCOPED_TRACE(before);
    {
      auto c = open_ok(file);
      ASSERT_TRUE(c);
      // The statement runs after this opening has finished, so it affects the next one. The inner
      // block closes the connection before that opening starts.
      c->exec(before);
    }
    auto c = open_ok(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(rows(*c, tags_of), (std::vector<std::string>{"'1:A'"}));
  }
  {
    auto c = open_ok(file);
    ASSERT_TRUE(c);
    // Contact 2 has no tag rows at this point and its text differs from the one moved earlier.
    // Contacts 1 and 7 keep their old texts and serve as the control: their removed tags must not
    // return when contact 2 is moved again.
    c->exec("UPDATE contacts SET tags = '[\"N\"]' WHERE id = 2");  // another program writes a new list
  }
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(rows(*c, tags_of), (std::vector<std::string>{"'1:A'", "'2:N'"}));
  // The texts themselves are left alone.
  EXPECT_EQ(*c->one_text("SELECT tags FROM contacts WHERE id = 7"), "[\"X\"]");
}

TEST_F(DbUpgrade, LateVersionsFileGainsColumnsAndSettlesPaymentTotals) {
  auto file = dir.path() / "old.db";
  // This file carries user_version 2, unlike the two older fixtures, and has no contacts, products
  // or settings tables. The shape check therefore also covers tables that the opening has to
  // create beside the existing ones.
  write_fixture(file, std::string(kLateVersions));
  // This opening settles the totals. Document 1 has completed payments of 300 + 100 = 400, with
  // the cancelled 999 left out, so 1000 - 400 = 600 remains. Document 2 received 700 for 500, and
  // the remainder stops at 0 instead of going to -200. Document 3 is marked paid, so its stale
  // remainder of 300 becomes 0. The status texts stay as they were, even the empty one.
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  expect_current_shape(*c);

  // Open documents follow their completed payments; a paid one owes nothing.
  EXPECT_EQ(rows(*c, "SELECT id, payment_status, paid_amount, remaining_amount FROM documents ORDER BY id"),
            (std::vector<std::string>{"1 | 'partial' | 400 | 600", "2 | '' | 700 | 0", "3 | 'paid' | 800 | 0",
                                      "4 | 'unpaid' | 0 | 200"}));
  EXPECT_EQ(rows(*c, "SELECT id, remote_id FROM notifications ORDER BY id"),
            (std::vector<std::string>{"1 | NULL", "2 | NULL"}));
  // Both old rows hold NULL in the new column, which a unique index in SQLite allows any number of
  // times. Giving the two rows the same real value is what shows that the index exists.
  c->exec("UPDATE notifications SET remote_id = 5 WHERE id = 1");
  EXPECT_THROW(c->exec("UPDATE notifications SET remote_id = 5 WHERE id = 2"), Failure);
  // The old cheque keeps its number and amount, and the columns added later stay NULL, so no value
  // is made up for it.
  EXPECT_EQ(rows(*c, "SELECT cheque_number, amount, sayadi_number, manual_payment_id FROM cheques_received"),
            (std::vector<std::string>{"'123' | 5000 | NULL | NULL"}));
  // An existing account means no default cash account is added.
  EXPECT_EQ(rows(*c, "SELECT name, holder_name FROM financial_accounts"), (std::vector<std::string>{"'بانک' | NULL"}));
  c.reset();
  expect_second_opening_changes_nothing(file);
}

TEST_F(DbUpgrade, PaymentTotalsAreSettledAgainAtEveryOpening) {
  auto file = dir.path() / "old.db";
  // The first opening, in the block below, brings the file up to date and closes it again. The
  // payment is added after a second opening, so the totals checked at the end have to come from
  // work repeated on a file that is already prepared.
  write_fixture(file, std::string(kLateVersions));
  { auto c = open_ok(file); }
  {
    auto c = open_ok(file);
    ASSERT_TRUE(c);
    // No status is given, so the column default 'completed' applies and the payment counts.
    // Document 4 owes 200, which makes 50 paid and 200 - 50 = 150 remaining, while its status text
    // stays 'unpaid'.
    c->exec("INSERT INTO document_payments (document_id, payment_date, payment_amount) VALUES (4, '2023-02-01', 50)");
  }
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(rows(*c, "SELECT paid_amount, remaining_amount, payment_status FROM documents WHERE id = 4"),
            (std::vector<std::string>{"50 | 150 | 'unpaid'"}));
}

TEST_F(DbUpgrade, RebuildAloneFillsWhatTheOldTableLacks) {
  auto file = dir.path() / "bare.db";
  // This table tests the copying of columns: DATE is in upper case, most current columns are
  // absent, legacy_flag is unknown to the current shape, and one type is blank. The CHECK is also
  // spelled with a space before its parenthesis, unlike the one in the first fixture.
  write_fixture(file, R"SQL(
CREATE TABLE documents (id INTEGER PRIMARY KEY, type TEXT CHECK (type IN ('in', 'out', 'transfer', '  ')),
  DATE TEXT, total_amount INTEGER, legacy_flag INTEGER NOT NULL DEFAULT 7);
INSERT INTO documents VALUES (1, 'in', '2019-01-01', 100, 1), (2, 'out', '2019-01-02', NULL, 0),
  (3, 'transfer', '2019-01-03', 5, 2), (4, '  ', '2019-01-04', 6, 3);
)SQL");
  // The file is opened directly, without the upgrade steps of open_ok, so that what is found
  // afterwards is the work of the rebuild alone.
  auto c = db::Connection::open(file.string(), SQLITE_OPEN_READWRITE);
  db::upgrade::rebuild_legacy_documents_table(*c);
  // 'in', 'out' and the blank type become 'sale', while 'transfer' is kept. A NULL total gives 0
  // in subtotal and payable_amount but stays NULL in its own column. legacy_flag must keep the
  // stored 1, 0, 2 and 3; a copy that forgot the column would lose it or show the default 7.
  EXPECT_EQ(rows(*c,
                 "SELECT id, type, date, subtotal, payable_amount, total_amount, tax_enabled, currency_label, "
                 "invoice_number, legacy_flag FROM documents ORDER BY id"),
            (std::vector<std::string>{
                "1 | 'sale' | '2019-01-01' | 100 | 100 | 100 | 'false' | 'تومان' | NULL | 1",
                "2 | 'sale' | '2019-01-02' | 0 | 0 | NULL | 'false' | 'تومان' | NULL | 0",
                "3 | 'transfer' | '2019-01-03' | 5 | 5 | 5 | 'false' | 'تومان' | NULL | 2",
                "4 | 'sale' | '2019-01-04' | 6 | 6 | 6 | 'false' | 'تومان' | NULL | 3",
            }));
  // The fixture creates no index, so this one must come from the rebuild itself.
  EXPECT_TRUE(c->exists("SELECT 1 FROM sqlite_master WHERE name = 'idx_documents_date'"));
  auto once = rows(*c, "SELECT sql FROM sqlite_master");
  db::upgrade::rebuild_legacy_documents_table(*c);  // the new statement mentions 'sale': no second rebuild
  EXPECT_EQ(rows(*c, "SELECT sql FROM sqlite_master"), once);
}

TEST_F(DbUpgrade, ATableThatMentionsSaleIsNeverRebuilt) {
  auto file = dir.path() / "old.db";
  write_fixture(file, R"SQL(
CREATE TABLE documents (id INTEGER PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL CHECK(type IN ('in', 'out', 'sale')),
  contact_id INTEGER, date TEXT NOT NULL, total_amount INTEGER DEFAULT 0);
INSERT INTO documents (type, date, total_amount) VALUES ('in', '2021-01-01', 10);
)SQL");
  std::string created;
  {
    // The stored CREATE statement is read through a plain connection, because open_ok would
    // already have changed it. The block closes that connection before the upgrade begins.
    auto c = db::Connection::open(file.string(), SQLITE_OPEN_READWRITE);
    created = *c->one_text("SELECT sql FROM sqlite_master WHERE name = 'documents'");
  }
  auto c = open_ok(file);
  ASSERT_TRUE(c);
  std::string now = *c->one_text("SELECT sql FROM sqlite_master WHERE name = 'documents'");
  // Only the columns that ALTER TABLE appended before the closing parenthesis.
  EXPECT_EQ(now.substr(0, created.size() - 1), created.substr(0, created.size() - 1));
  // The row still changes from 'in' to 'sale', which this CHECK permits. payable_amount is 0 and
  // not 10: here the column was added with its default, whereas a rebuild copies the total into
  // it.
  EXPECT_EQ(rows(*c, "SELECT type, payable_amount FROM documents"), (std::vector<std::string>{"'sale' | 0"}));
}

TEST_F(DbUpgrade, TheFirstVersionedStepSeesEveryDocumentsColumnAfterARebuild) {
  auto file = dir.path() / "old.db";
  write_fixture(file, std::string(kFirstVersions));
  // The variable is static so that the lambda below can use it without a capture. A static
  // outlives the test body, so it is cleared first in case the test runs more than once in the
  // same process.
  static std::vector<std::string> seen;
  seen.clear();
  db::OpeningSteps steps;
  // This step replaces the real version 1 step and does nothing but record what it finds. It
  // returns success so that the opening goes on to its end.
  steps.version_1 = [](db::Connection& c) -> Result<void> {
    // None of these columns exists in the first fixture, so finding them here means that the
    // documents table was completed before the step ran.
    for (std::string_view col :
         {"invoice_kind", "payment_type", "adjustment_scope", "document_type", "status", "invoice_number"})
      if (c.column_exists("documents", col)) seen.emplace_back(col);
    return ok();
  };
  auto r = db::open_database(file, steps);
  ASSERT_TRUE(r.ok()) << r.error();
  // The list is compared exactly and in the order of the loop. It would be empty if the step never
  // ran and would hold repeats if it ran twice.
  EXPECT_EQ(seen, (std::vector<std::string>{"invoice_kind", "payment_type", "adjustment_scope", "document_type",
                                            "status", "invoice_number"}));
}

TEST_F(DbUpgrade, AnAddColumnFailureEndsTheOpeningThere) {
  auto file = dir.path() / "odd.db";
  // A view where the notifications table should be: its column cannot be added.
  write_fixture(file, "CREATE VIEW notifications AS SELECT 1 AS id, 'info' AS level, 't' AS title;");
  // open_database is called directly because a failed result is expected here, and its message
  // must be the text SQLite gives for an ALTER TABLE on a view.
  auto r = db::open_database(file);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Cannot add a column to a view");
  // A plain connection looks at the file without running the opening steps again. The two checks
  // show that the work finished before the failure stays in the file and that nothing after it was
  // attempted.
  auto c = db::Connection::open(file.string(), SQLITE_OPEN_READWRITE);
  EXPECT_TRUE(c->table_exists("account_transfers"));            // before the failing step
  EXPECT_FALSE(c->table_exists("manual_payment_settlements"));  // after it
}

TEST(DbAddColumn, AnExistingColumnCountsAsSuccessOtherFailuresDoNot) {
  TempDir dir;
  auto c = db::Connection::open((dir.path() / "a.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  c->exec("CREATE TABLE t (a TEXT)");
  // The first call adds the column. The second meets SQLite's duplicate column error, which is
  // taken as success, so a step can be repeated on a file that already has the column.
  db::upgrade::add_column_if_missing(*c, "ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x'");
  db::upgrade::add_column_if_missing(*c, "ALTER TABLE t ADD COLUMN b TEXT DEFAULT 'x'");
  // SQLite compares column names without regard to case, so A collides with the existing a. The
  // list below must still hold two names, with the first one spelled as it was created.
  db::upgrade::add_column_if_missing(*c, "ALTER TABLE t ADD COLUMN A INTEGER");  // upper case, same column
  EXPECT_EQ(column_names(*c, "t"), (std::vector<std::string>{"a", "b"}));
  try {
    // A missing table is a different error from a duplicate column, and it has to reach the
    // caller. If it were swallowed as well, an upgrade could go on without the table it was meant
    // to change.
    db::upgrade::add_column_if_missing(*c, "ALTER TABLE missing ADD COLUMN b TEXT");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& e) {
    EXPECT_EQ(std::string(e.what()), "no such table: missing");
  }
}

}  // namespace
}  // namespace orv::test::dbtest
