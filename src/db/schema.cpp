/*
 * Supplies the SQL text and default values with which an SQLite file is prepared when it is
 * opened; nothing runs here. kMain creates the core tables, later batches add further tables,
 * indexes and triggers, and kSeeds and the insert statements fill in starting rows. Order matters:
 * an index or trigger can be created only once its table exists, so kReadIndexes and
 * kOpeningRecord come after the batches whose tables they name. Most statements use IF NOT EXISTS
 * or OR IGNORE, so a repeat leaves existing objects and rows alone. A column added to a CREATE
 * TABLE here therefore does not reach a table already in a file.
 */
#include <string_view>

#include "db/schema.h"

namespace orv::db::schema {

// Money columns are INTEGER and quantities REAL. Some REFERENCES name tables created further down
// or, for financial_accounts, in kFinancialAccounts; SQLite accepts that at creation, but the
// parent must exist before a non-null reference is stored with foreign keys enforced. Deleting a
// document removes its items, payments and installment rows, while stock movements and cheques
// stay with document_id set to null. Deleting a contact that still has documents is refused. The
// settings insert keeps existing rows: a theme changed to 'dark' stays 'dark'. The item_type CHECK
// lets null through, because a CHECK fails only when its result is false.
constexpr std::string_view kMain = R"SQL(
CREATE TABLE IF NOT EXISTS products (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT UNIQUE NOT NULL,
  name TEXT NOT NULL,
  item_type TEXT DEFAULT 'good' CHECK(item_type IN ('good', 'service')),
  category TEXT,
  unit TEXT,
  location TEXT,
  sale_price INTEGER DEFAULT 0,
  initial_stock REAL DEFAULT 0,
  current_stock REAL DEFAULT 0,
  reorder_point REAL DEFAULT 0,
  expiry_date TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  purchase_price INTEGER DEFAULT 0,
  created_by INTEGER,
  note TEXT
);

CREATE TABLE IF NOT EXISTS contacts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  type TEXT DEFAULT 'customer',
  economic_number TEXT,
  national_id TEXT,
  province TEXT,
  city TEXT,
  address_detail TEXT,
  postal_code TEXT,
  registration_number TEXT,
  phone_fax TEXT,
  phone TEXT,
  address TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  notes TEXT,
  customer_code TEXT,
  created_by INTEGER,
  tags TEXT DEFAULT '[]'
);

CREATE TABLE IF NOT EXISTS documents (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL DEFAULT 'sale',
  invoice_kind TEXT DEFAULT 'invoice',
  payment_type TEXT DEFAULT 'cash',
  contact_id INTEGER,
  date TEXT NOT NULL,
  description TEXT,
  invoice_number TEXT,
  subtotal INTEGER DEFAULT 0,
  tax_enabled TEXT DEFAULT 'false',
  tax_mode TEXT DEFAULT 'percent',
  tax_rate REAL DEFAULT 0,
  tax_value INTEGER DEFAULT 0,
  discount_enabled TEXT DEFAULT 'false',
  discount_mode TEXT DEFAULT 'percent',
  discount_rate REAL DEFAULT 0,
  discount_value INTEGER DEFAULT 0,
  payable_amount INTEGER DEFAULT 0,
  currency_label TEXT DEFAULT 'تومان',
  currency_precision INTEGER DEFAULT 0,
  total_amount INTEGER DEFAULT 0,
  seller_branding TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  adjustment_scope TEXT DEFAULT 'invoice',
  document_type TEXT DEFAULT 'sale',
  status TEXT DEFAULT 'confirmed',
  paid_amount INTEGER DEFAULT 0,
  remaining_amount INTEGER DEFAULT 0,
  payment_method TEXT DEFAULT 'cash',
  payment_status TEXT DEFAULT 'paid',
  due_date TEXT,
  internal_notes TEXT,
  created_by INTEGER,
  FOREIGN KEY (contact_id) REFERENCES contacts(id)
);

CREATE TABLE IF NOT EXISTS document_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  quantity REAL NOT NULL,
  unit_price INTEGER DEFAULT 0,
  line_total INTEGER DEFAULT 0,
  note TEXT,
  discount_rate REAL DEFAULT 0,
  discount_value INTEGER DEFAULT 0,
  tax_rate REAL DEFAULT 0,
  tax_value INTEGER DEFAULT 0,
  unit_cost INTEGER DEFAULT 0,
  suggested_sale_price INTEGER DEFAULT 0,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE,
  FOREIGN KEY (product_id) REFERENCES products(id)
);

CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT
);

CREATE TABLE IF NOT EXISTS active_sessions (
  client_id TEXT PRIMARY KEY,
  device_name TEXT,
  last_seen TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS document_payments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL,
  payment_date TEXT NOT NULL,
  payment_amount INTEGER NOT NULL DEFAULT 0,
  payment_method TEXT DEFAULT 'cash',
  reference_number TEXT,
  bank_name TEXT,
  account_number TEXT,
  cheque_number TEXT,
  cheque_date TEXT,
  description TEXT,
  status TEXT DEFAULT 'completed',
  installment_id INTEGER REFERENCES installments(id),
  manual_payment_id INTEGER REFERENCES contact_manual_payments(id),
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  account_id INTEGER REFERENCES financial_accounts(id),
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS stock_movements (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  document_id INTEGER,
  movement_date TEXT NOT NULL,
  movement_type TEXT NOT NULL,
  quantity REAL NOT NULL,
  unit_price INTEGER DEFAULT 0,
  balance_after REAL,
  reference_number TEXT,
  description TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (product_id) REFERENCES products(id),
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE SET NULL
);

CREATE TABLE IF NOT EXISTS import_meta (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source_kind TEXT NOT NULL,
  source_path TEXT,
  qx_store_id TEXT,
  legacy_table TEXT NOT NULL,
  legacy_id TEXT NOT NULL,
  local_table TEXT NOT NULL,
  local_id INTEGER NOT NULL,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  UNIQUE(legacy_table, legacy_id, qx_store_id)
);

CREATE TABLE IF NOT EXISTS expense_categories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  description TEXT,
  is_active INTEGER DEFAULT 1,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS income_categories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  description TEXT,
  is_active INTEGER DEFAULT 1,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS expenses (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  expense_number TEXT UNIQUE,
  expense_date TEXT NOT NULL,
  category_id INTEGER NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  total_amount INTEGER NOT NULL DEFAULT 0,
  description TEXT,
  payment_method TEXT DEFAULT 'cash',
  payment_status TEXT DEFAULT 'paid',
  reference_number TEXT,
  receipt_number TEXT,
  supplier_name TEXT,
  supplier_phone TEXT,
  supplier_address TEXT,
  tax_amount INTEGER DEFAULT 0,
  notes TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  account_id INTEGER REFERENCES financial_accounts(id),
  FOREIGN KEY (category_id) REFERENCES expense_categories(id)
);

CREATE TABLE IF NOT EXISTS incomes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  income_number TEXT UNIQUE,
  income_date TEXT NOT NULL,
  category_id INTEGER NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  total_amount INTEGER NOT NULL DEFAULT 0,
  description TEXT,
  payment_method TEXT DEFAULT 'cash',
  payment_status TEXT DEFAULT 'received',
  reference_number TEXT,
  receipt_number TEXT,
  customer_name TEXT,
  customer_phone TEXT,
  customer_address TEXT,
  tax_amount INTEGER DEFAULT 0,
  notes TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  account_id INTEGER REFERENCES financial_accounts(id),
  FOREIGN KEY (category_id) REFERENCES income_categories(id)
);

CREATE TABLE IF NOT EXISTS installment_sales (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_id INTEGER NOT NULL UNIQUE,
  total_amount INTEGER NOT NULL DEFAULT 0,
  down_payment INTEGER DEFAULT 0,
  installment_amount INTEGER NOT NULL DEFAULT 0,
  profit_percentage REAL DEFAULT 0,
  profit_amount INTEGER DEFAULT 0,
  total_with_profit INTEGER NOT NULL DEFAULT 0,
  number_of_installments INTEGER NOT NULL,
  installment_period TEXT DEFAULT 'monthly',
  start_date TEXT NOT NULL,
  paid_amount INTEGER DEFAULT 0,
  remaining_amount INTEGER NOT NULL DEFAULT 0,
  paid_installments INTEGER DEFAULT 0,
  remaining_installments INTEGER NOT NULL,
  status TEXT DEFAULT 'active',
  description TEXT,
  internal_notes TEXT,
  profit_method TEXT DEFAULT 'simple',
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS installments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  installment_sale_id INTEGER NOT NULL,
  document_id INTEGER NOT NULL,
  installment_number INTEGER NOT NULL,
  due_date TEXT NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  paid_amount INTEGER DEFAULT 0,
  remaining_amount INTEGER NOT NULL DEFAULT 0,
  payment_date TEXT,
  payment_method TEXT,
  reference_number TEXT,
  bank_name TEXT,
  cheque_number TEXT,
  cheque_date TEXT,
  status TEXT DEFAULT 'unpaid',
  is_overdue INTEGER DEFAULT 0,
  overdue_days INTEGER DEFAULT 0,
  description TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (installment_sale_id) REFERENCES installment_sales(id) ON DELETE CASCADE,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE,
  UNIQUE(installment_sale_id, installment_number)
);

CREATE TABLE IF NOT EXISTS contact_manual_payments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER NOT NULL,
  payment_type TEXT NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  remaining_amount INTEGER NOT NULL DEFAULT 0,
  payment_date TEXT NOT NULL,
  payment_method TEXT DEFAULT 'cash',
  reference_number TEXT,
  bank_name TEXT,
  account_number TEXT,
  cheque_number TEXT,
  cheque_date TEXT,
  description TEXT,
  status TEXT DEFAULT 'active',
  is_auto_credit INTEGER NOT NULL DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP,
  account_id INTEGER REFERENCES financial_accounts(id),
  batch_source_id INTEGER REFERENCES contact_manual_payments(id),
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS cheques_received (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cheque_number TEXT NOT NULL,
  bank_name TEXT NOT NULL,
  branch_name TEXT,
  account_number TEXT,
  account_holder TEXT,
  amount INTEGER NOT NULL DEFAULT 0,
  issue_date TEXT NOT NULL,
  due_date TEXT NOT NULL,
  contact_id INTEGER,
  contact_name TEXT NOT NULL,
  contact_phone TEXT,
  document_id INTEGER,
  document_number TEXT,
  document_type TEXT DEFAULT 'sale',
  description TEXT,
  internal_notes TEXT,
  status TEXT DEFAULT 'pending',
  cashed_date TEXT,
  cashed_bank TEXT,
  cashed_reference TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP,
  sayadi_number TEXT,
  serial_number TEXT,
  branch_code TEXT,
  cashed_account_id INTEGER REFERENCES financial_accounts(id),
  status_note TEXT,
  transferred_to TEXT,
  transferred_date TEXT,
  transferred_to_contact_id INTEGER REFERENCES contacts(id),
  transferred_document_id INTEGER REFERENCES documents(id),
  transferred_payment_id INTEGER,
  transferred_payment_kind TEXT,
  manual_payment_id INTEGER REFERENCES contact_manual_payments(id),
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE SET NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE SET NULL
);

CREATE TABLE IF NOT EXISTS cheques_issued (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  cheque_number TEXT NOT NULL,
  bank_name TEXT NOT NULL,
  branch_name TEXT,
  account_number TEXT,
  amount INTEGER NOT NULL DEFAULT 0,
  issue_date TEXT NOT NULL,
  due_date TEXT NOT NULL,
  contact_id INTEGER,
  payee_name TEXT NOT NULL,
  payee_phone TEXT,
  document_id INTEGER,
  document_number TEXT,
  document_type TEXT DEFAULT 'purchase',
  description TEXT,
  internal_notes TEXT,
  status TEXT DEFAULT 'issued',
  cashed_date TEXT,
  cashed_bank TEXT,
  cashed_reference TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP,
  sayadi_number TEXT,
  serial_number TEXT,
  branch_code TEXT,
  payee_national_id TEXT,
  cheque_book_id INTEGER,
  account_holder TEXT,
  cashed_account_id INTEGER REFERENCES financial_accounts(id),
  status_note TEXT,
  manual_payment_id INTEGER REFERENCES contact_manual_payments(id),
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE SET NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE SET NULL
);

INSERT OR IGNORE INTO settings (key, value) VALUES
  ('font_family', 'Vazirmatn FD'),
  ('theme', 'light'),
  ('last_backup', ''),
  ('seller_name', ''),
  ('seller_address', ''),
  ('seller_economic_number', ''),
  ('seller_province', ''),
  ('seller_city', ''),
  ('seller_address_detail', ''),
  ('seller_postal_code', ''),
  ('seller_phone', ''),
  ('seller_registration', ''),
  ('seller_national_id', ''),
  ('bank_name', ''),
  ('bank_card', ''),
  ('invoice_footer', ''),
  ('store_logo_path', ''),
  ('store_stamp_path', ''),
  ('store_signature_path', ''),
  ('tax_enabled_default', 'false'),
  ('tax_mode_default', 'percent'),
  ('tax_value_default', '0'),
  ('discount_enabled_default', 'false'),
  ('discount_mode_default', 'percent'),
  ('discount_value_default', '0'),
  ('invoice_adjustments_enabled', 'false'),
  ('invoice_account_summary_mode', 'none'),
  ('currency_label', 'تومان'),
  ('currency_precision', '0'),
  ('currency_preset', 'toman');

CREATE INDEX IF NOT EXISTS idx_products_code ON products(code);
CREATE INDEX IF NOT EXISTS idx_products_name ON products(name);
CREATE INDEX IF NOT EXISTS idx_contacts_type ON contacts(type);
CREATE INDEX IF NOT EXISTS idx_documents_date ON documents(date);
CREATE INDEX IF NOT EXISTS idx_documents_invoice_number ON documents(invoice_number);
CREATE INDEX IF NOT EXISTS idx_document_items_document ON document_items(document_id);
CREATE INDEX IF NOT EXISTS idx_document_items_product ON document_items(product_id);
CREATE INDEX IF NOT EXISTS idx_stock_movements_product ON stock_movements(product_id);
CREATE INDEX IF NOT EXISTS idx_stock_movements_document ON stock_movements(document_id);
CREATE INDEX IF NOT EXISTS idx_document_payments_document ON document_payments(document_id);
CREATE INDEX IF NOT EXISTS idx_expenses_date ON expenses(expense_date);
CREATE INDEX IF NOT EXISTS idx_expenses_category ON expenses(category_id);
CREATE INDEX IF NOT EXISTS idx_incomes_date ON incomes(income_date);
CREATE INDEX IF NOT EXISTS idx_incomes_category ON incomes(category_id);
CREATE INDEX IF NOT EXISTS idx_installment_sales_document ON installment_sales(document_id);
CREATE INDEX IF NOT EXISTS idx_installments_sale ON installments(installment_sale_id);
CREATE INDEX IF NOT EXISTS idx_installments_document ON installments(document_id);
CREATE INDEX IF NOT EXISTS idx_installments_due_date ON installments(due_date);
CREATE INDEX IF NOT EXISTS idx_installments_status ON installments(status);
CREATE INDEX IF NOT EXISTS idx_contact_manual_payments_contact ON contact_manual_payments(contact_id);
CREATE INDEX IF NOT EXISTS idx_contact_manual_payments_status ON contact_manual_payments(status);
CREATE INDEX IF NOT EXISTS idx_cheques_received_status ON cheques_received(status);
CREATE INDEX IF NOT EXISTS idx_cheques_received_due_date ON cheques_received(due_date);
CREATE INDEX IF NOT EXISTS idx_cheques_received_document ON cheques_received(document_id);
CREATE INDEX IF NOT EXISTS idx_cheques_issued_status ON cheques_issued(status);
CREATE INDEX IF NOT EXISTS idx_cheques_issued_due_date ON cheques_issued(due_date);
CREATE INDEX IF NOT EXISTS idx_cheques_issued_document ON cheques_issued(document_id);

CREATE TABLE IF NOT EXISTS calendar_reminders (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  event_date TEXT NOT NULL,
  title TEXT NOT NULL,
  description TEXT,
  event_type TEXT DEFAULT 'reminder',
  color TEXT DEFAULT '#1677ff',
  is_completed INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_calendar_reminders_date ON calendar_reminders(event_date);
CREATE INDEX IF NOT EXISTS idx_calendar_reminders_type ON calendar_reminders(event_type);

CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT UNIQUE NOT NULL,
  full_name TEXT,
  password_hash TEXT NOT NULL,
  is_active INTEGER DEFAULT 1,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);

CREATE TABLE IF NOT EXISTS roles (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT UNIQUE NOT NULL,
  title TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS permissions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key TEXT UNIQUE NOT NULL,
  title TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS role_permissions (
  role_id INTEGER NOT NULL,
  permission_id INTEGER NOT NULL,
  PRIMARY KEY (role_id, permission_id),
  FOREIGN KEY (role_id) REFERENCES roles(id) ON DELETE CASCADE,
  FOREIGN KEY (permission_id) REFERENCES permissions(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS user_roles (
  user_id INTEGER NOT NULL,
  role_id INTEGER NOT NULL,
  PRIMARY KEY (user_id, role_id),
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE,
  FOREIGN KEY (role_id) REFERENCES roles(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS manual_debts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER,
  contact_name TEXT,
  debt_type TEXT NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  remaining_amount INTEGER NOT NULL DEFAULT 0,
  issue_date TEXT NOT NULL,
  due_date TEXT,
  description TEXT,
  status TEXT DEFAULT 'active',
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT DEFAULT CURRENT_TIMESTAMP
);
)SQL";

// Permission keys already present are filtered out before the insert: an
// ignored insert still advances the table's AUTOINCREMENT counter, and the
// ids of keys added later would jump at every start.
// The administrator role (id 1) receives every permission that exists, so a
// key added by a later version reaches it at the next start. The other roles
// get their defaults only while they hold no permission at all.
// accounts.manage came later than the roles: the accountant and the cashier
// receive it once, in the statement that adds the key to an older file (the
// temporary trigger), and never again, so an administrator who takes it away
// does not see it come back at the next start.
constexpr std::string_view kSeeds = R"SQL(
INSERT OR IGNORE INTO roles (id, name, title) VALUES
  (1, 'admin', 'مدیر'),
  (2, 'sales_operator', 'اپراتور فروش'),
  (3, 'cashier', 'صندوقدار'),
  (4, 'warehouse_keeper', 'انباردار'),
  (5, 'accountant', 'حسابدار'),
  (6, 'viewer', 'مشاهدهگر');

DROP TRIGGER IF EXISTS temp.grant_new_accounts_manage;
CREATE TEMP TRIGGER grant_new_accounts_manage AFTER INSERT ON permissions
  WHEN NEW.key = 'accounts.manage'
BEGIN
  INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
    SELECT r.id, NEW.id FROM roles r
    WHERE r.name IN ('accountant', 'cashier')
      AND EXISTS (SELECT 1 FROM role_permissions WHERE role_id = r.id);
END;

INSERT OR IGNORE INTO permissions (key, title)
  SELECT v.column1, v.column2 FROM (VALUES
  ('products.view', 'مشاهده محصول'),
  ('products.manage', 'مدیریت محصول'),
  ('invoices.view', 'مشاهده فاکتور'),
  ('invoices.create', 'ایجاد فاکتور'),
  ('invoices.edit', 'ویرایش فاکتور'),
  ('invoices.delete', 'حذف فاکتور'),
  ('customers.manage', 'مدیریت مشتریان'),
  ('cashflow.manage', 'مدیریت هزینه و درآمد'),
  ('installments.manage', 'مدیریت اقساط'),
  ('cheques.manage', 'مدیریت چکها'),
  ('reports.view', 'مشاهده گزارشها'),
  ('discounts.manage', 'مدیریت تخفیفها'),
  ('settings.manage', 'مدیریت تنظیمات'),
  ('settings.view', 'مشاهده تنظیمات'),
  ('settings.update', 'ویرایش تنظیمات'),
  ('settings.backup.create', 'گرفتن پشتیبان'),
  ('settings.backup.restore', 'بازیابی پشتیبان'),
  ('users.manage', 'مدیریت کاربران'),
  ('accounts.manage', 'مدیریت حسابهای بانکی و صندوق')) v
  WHERE NOT EXISTS (SELECT 1 FROM permissions p WHERE p.key = v.column1);

DROP TRIGGER temp.grant_new_accounts_manage;

INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
  SELECT 1, id FROM permissions;

INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
  SELECT r.id, p.id FROM roles r JOIN permissions p
  ON p.key IN ('products.view', 'invoices.view', 'invoices.create', 'invoices.edit', 'customers.manage', 'discounts.manage')
  WHERE r.name = 'sales_operator'
    AND NOT EXISTS (SELECT 1 FROM role_permissions WHERE role_id = r.id);

INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
  SELECT r.id, p.id FROM roles r JOIN permissions p
  ON p.key IN ('invoices.view', 'invoices.create', 'accounts.manage')
  WHERE r.name = 'cashier'
    AND NOT EXISTS (SELECT 1 FROM role_permissions WHERE role_id = r.id);

INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
  SELECT r.id, p.id FROM roles r JOIN permissions p
  ON p.key IN ('products.view', 'products.manage')
  WHERE r.name = 'warehouse_keeper'
    AND NOT EXISTS (SELECT 1 FROM role_permissions WHERE role_id = r.id);

INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
  SELECT r.id, p.id FROM roles r JOIN permissions p
  ON p.key IN ('invoices.view', 'customers.manage', 'cashflow.manage', 'installments.manage', 'cheques.manage', 'reports.view', 'accounts.manage')
  WHERE r.name = 'accountant'
    AND NOT EXISTS (SELECT 1 FROM role_permissions WHERE role_id = r.id);

INSERT OR IGNORE INTO role_permissions (role_id, permission_id)
  SELECT r.id, p.id FROM roles r JOIN permissions p
  ON p.key IN ('products.view', 'invoices.view', 'settings.view', 'reports.view')
  WHERE r.name = 'viewer'
    AND NOT EXISTS (SELECT 1 FROM role_permissions WHERE role_id = r.id);
)SQL";

// These keys are also seeded with empty text by the settings insert in kMain, and must match it
// letter for letter, since settings.key compares case-sensitively. One of them,
// seller_address_detail, is the row that kSellerAddressDetailBackfill updates; that statement
// inserts nothing, so the row has to exist before it runs. The array size is written out: a sixth
// key without a larger size does not compile, but dropping a key and leaving 5 gives a last
// element that is an empty string_view, which code walking the array would take for a key. Change
// the size and the list together.
constexpr std::string_view kSellerSettingKeys[5] = {
    "seller_economic_number", "seller_province", "seller_city", "seller_address_detail", "seller_postal_code",
};

// Parameter 1 is the key and parameter 2 the value. The primary key on settings decides the
// conflict, so an existing row is kept whatever its value, even null or empty text: with
// ('seller_city', 'A') stored, inserting ('seller_city', '') changes nothing. To overwrite a
// setting, another statement is needed. Bind a real key: SQLite allows null in a TEXT primary key
// and treats nulls as distinct, so a null key would add a new row at each run. Unlike permissions,
// settings has no AUTOINCREMENT counter, so an ignored insert here uses up no id.
constexpr std::string_view kInsertSettingIfMissing = "INSERT OR IGNORE INTO settings (key, value) VALUES (?1, ?2)";

// Copies seller_address into seller_address_detail while the detail is null or only spaces. With
// seller_address 'Street 5' and an empty detail, the first run writes 'Street 5'; the second finds
// the detail filled and changes no row. A detail that was typed in is never replaced. The EXISTS
// term is needed because the subquery would otherwise yield null or blank text when there is no
// address to copy. TRIM serves the tests alone, so the text is copied with its outer spaces. Only
// value is set, so the rekey trigger that clears opening_record does not fire.
constexpr std::string_view kSellerAddressDetailBackfill = R"SQL(
UPDATE settings
SET value = (SELECT s.value FROM settings s WHERE s.key = 'seller_address')
WHERE key = 'seller_address_detail'
  AND (value IS NULL OR TRIM(value) = '')
  AND EXISTS (SELECT 1 FROM settings s
              WHERE s.key = 'seller_address' AND s.value IS NOT NULL AND TRIM(s.value) != '')
)SQL";

// The CHECK and the two UNIQUE rules together hold a contact to six tags at most, one in each slot
// and none twice: with slots 1 to 6 taken, a seventh row fails whichever slot it names. SQLite
// checks uniqueness row by row, so swapping slots 2 and 3 in a single UPDATE fails; delete the
// rows and insert them again instead. Tag names compare case-sensitively, so 'VIP' and 'vip' are
// two tags. Deleting a tag or a contact removes its contact_tags rows, provided that foreign keys
// are enforced on the connection, which SQLite sets for each connection separately.
constexpr std::string_view kTags = R"SQL(
CREATE TABLE IF NOT EXISTS tags (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT UNIQUE NOT NULL,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS contact_tags (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER NOT NULL,
  tag_id INTEGER NOT NULL,
  slot INTEGER NOT NULL CHECK(slot BETWEEN 1 AND 6),
  UNIQUE(contact_id, slot),
  UNIQUE(contact_id, tag_id),
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE CASCADE,
  FOREIGN KEY (tag_id) REFERENCES tags(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_contact_tags_contact ON contact_tags(contact_id);
CREATE INDEX IF NOT EXISTS idx_contact_tags_tag ON contact_tags(tag_id);
)SQL";

// The tags text of each contact as the opening last took it into account. A
// text is moved into tag rows once: tags the user removes afterwards stay
// removed, and only a text that changes (written by another program) is
// looked at again.
constexpr std::string_view kContactTagsMoved = R"SQL(
CREATE TABLE IF NOT EXISTS contact_tags_moved (
  contact_id INTEGER PRIMARY KEY,
  tags TEXT NOT NULL,
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE CASCADE
);
)SQL";

// The manual debts table itself is in the main batch: the first conversion
// of an older file already finds it.
constexpr std::string_view kManualDebts = R"SQL(
CREATE INDEX IF NOT EXISTS idx_manual_debts_due_date ON manual_debts(due_date);
CREATE INDEX IF NOT EXISTS idx_manual_debts_type ON manual_debts(debt_type);
CREATE INDEX IF NOT EXISTS idx_manual_debts_status ON manual_debts(status);
)SQL";

// Recipients and log rows carry their own phone, so deleting a contact only sets contact_id to
// null and the number remains. Deleting a campaign removes its recipients, yet its log rows stay
// with campaign_id null. CRM interactions go with their contact, whereas tasks survive it. In
// idx_crm_tasks_list_order the CASE ranks pending 0, overdue 1, done 2 and the rest, null
// included, 3; due_date then orders within a rank. A pending task due '2030-01-01' thus comes
// before an overdue one due '2020-01-01', and tasks without a due date come first in their rank,
// as SQLite sorts nulls lowest.
constexpr std::string_view kSmsAndCrm = R"SQL(
CREATE TABLE IF NOT EXISTS sms_settings (
  key TEXT PRIMARY KEY,
  value TEXT
);
CREATE TABLE IF NOT EXISTS sms_templates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS sms_campaigns (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  template_id INTEGER,
  message_text TEXT,
  status TEXT DEFAULT 'pending',
  recipient_count INTEGER DEFAULT 0,
  sent_count INTEGER DEFAULT 0,
  failed_count INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  scheduled_at TEXT,
  FOREIGN KEY (template_id) REFERENCES sms_templates(id) ON DELETE SET NULL
);
CREATE TABLE IF NOT EXISTS sms_campaign_recipients (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  campaign_id INTEGER NOT NULL,
  contact_id INTEGER,
  phone TEXT NOT NULL,
  status TEXT DEFAULT 'pending',
  error_message TEXT,
  sent_at TEXT,
  FOREIGN KEY (campaign_id) REFERENCES sms_campaigns(id) ON DELETE CASCADE,
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_sms_campaign_recipients_campaign ON sms_campaign_recipients(campaign_id);
CREATE TABLE IF NOT EXISTS sms_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER,
  phone TEXT NOT NULL,
  message TEXT NOT NULL,
  direction TEXT DEFAULT 'outbound',
  status TEXT DEFAULT 'pending',
  campaign_id INTEGER,
  response TEXT,
  sent_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE SET NULL,
  FOREIGN KEY (campaign_id) REFERENCES sms_campaigns(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_sms_log_phone ON sms_log(phone);
CREATE INDEX IF NOT EXISTS idx_sms_log_campaign ON sms_log(campaign_id);
CREATE INDEX IF NOT EXISTS idx_sms_log_sent_at ON sms_log(sent_at);
CREATE TABLE IF NOT EXISTS crm_interactions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER NOT NULL,
  interaction_type TEXT NOT NULL DEFAULT 'note',
  title TEXT,
  body TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  created_by INTEGER,
  next_contact_date TEXT,
  reminder_enabled INTEGER DEFAULT 0,
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_crm_interactions_contact ON crm_interactions(contact_id);
CREATE INDEX IF NOT EXISTS idx_crm_interactions_type ON crm_interactions(interaction_type);
CREATE TABLE IF NOT EXISTS crm_tasks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  contact_id INTEGER,
  title TEXT NOT NULL,
  description TEXT,
  due_date TEXT,
  status TEXT DEFAULT 'pending',
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  created_by INTEGER,
  FOREIGN KEY (contact_id) REFERENCES contacts(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_crm_tasks_due_date ON crm_tasks(due_date);
CREATE INDEX IF NOT EXISTS idx_crm_tasks_status ON crm_tasks(status);
CREATE INDEX IF NOT EXISTS idx_crm_tasks_contact ON crm_tasks(contact_id);
-- The task list's own order, so that its rows come in order as they are read
-- (the expression must stay letter for letter that of the list's ORDER BY).
CREATE INDEX IF NOT EXISTS idx_crm_tasks_list_order ON crm_tasks(
  (CASE status WHEN 'pending' THEN 0 WHEN 'overdue' THEN 1 WHEN 'done' THEN 2 ELSE 3 END), due_date);
)SQL";

// Kept apart from kSmsAndCrm because it depends on a column, not just on a table. CREATE TABLE IF
// NOT EXISTS leaves a crm_interactions table that lacks next_contact_date as it is, and this
// statement would then fail with an unknown column; inside the batch, that failure would also keep
// the statements after it from running. Run it once the column is known to be there. Interactions
// with no next contact are indexed under null, and a range test such as next_contact_date <= ?
// passes over them, since a comparison with null is not true.
constexpr std::string_view kCrmNextContactIndex =
    "CREATE INDEX IF NOT EXISTS idx_crm_interactions_next_contact ON crm_interactions(next_contact_date)";

// Cheque and sayadi numbers are TEXT so that leading zeros survive: '004512' stays as written,
// where an INTEGER column would keep 4512. cheques_issued.cheque_book_id points at a book by
// number alone, with no foreign key, so deleting a book leaves that number in its cheques;
// AUTOINCREMENT does not hand a deleted id out again, so it will not come to mean another book. In
// cheque_print_templates, items has no default and must be given at insert, as
// kInsertDefaultChequeTemplate does. No constraint limits is_default to one row. kOpeningRecord
// puts a trigger on this table, so this batch must run before it.
constexpr std::string_view kChequeBooksAndTemplates = R"SQL(
CREATE TABLE IF NOT EXISTS cheque_books (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bank_name TEXT NOT NULL,
  branch_name TEXT,
  branch_code TEXT,
  c_series TEXT,
  start_cheque_num TEXT NOT NULL,
  start_sayadi_num TEXT,
  page_count INTEGER NOT NULL DEFAULT 25,
  account_number TEXT,
  sheba_number TEXT,
  card_number TEXT,
  account_holder TEXT,
  description TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_cheque_books_bank ON cheque_books(bank_name);
CREATE TABLE IF NOT EXISTS cheque_print_templates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  width INTEGER DEFAULT 170,
  height INTEGER DEFAULT 85,
  items TEXT NOT NULL,
  is_default INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);
)SQL";

// Finds the cheques written from one book without reading the whole of cheques_issued. It stands
// outside the index list of kMain because a cheques_issued table already in the file may lack
// cheque_book_id, and kMain would not add it. A failing index there would end the batch midway,
// before the statements below it, such as those that create users, roles and permissions. Run this
// after kMain and after the column is in place. Cheques that belong to no book share the null
// entry, so the index must not be made unique on the idea that each cheque has a book.
constexpr std::string_view kChequesIssuedBookIndex =
    "CREATE INDEX IF NOT EXISTS idx_cheques_issued_book ON cheques_issued(cheque_book_id)";

// A layer is a quantity of one product at one cost, and an allocation says how much of a sale line
// came from which layer. A line of 12 met by 10 units at 100 and 2 at 120 needs two allocation
// rows and costs 1240. The allocation stores its own unit_cost, so it can be read without the
// layer. A layer with allocations cannot be deleted until they are gone; deleting the document
// item removes them. Deleting the source document keeps the layer and clears source_document_id.
// idx_cost_layers_open drops a layer only when quantity_remaining is no longer above zero.
constexpr std::string_view kCostLayers = R"SQL(
CREATE TABLE IF NOT EXISTS product_cost_layers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  unit_cost INTEGER NOT NULL DEFAULT 0,
  quantity_initial REAL NOT NULL DEFAULT 0,
  quantity_remaining REAL NOT NULL DEFAULT 0,
  source_type TEXT NOT NULL DEFAULT 'initial',
  source_document_id INTEGER,
  suggested_sale_price INTEGER DEFAULT 0,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (product_id) REFERENCES products(id) ON DELETE CASCADE,
  FOREIGN KEY (source_document_id) REFERENCES documents(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_cost_layers_product ON product_cost_layers(product_id);
CREATE INDEX IF NOT EXISTS idx_cost_layers_source_doc ON product_cost_layers(source_document_id);
CREATE TABLE IF NOT EXISTS document_item_cost_allocations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  document_item_id INTEGER NOT NULL,
  layer_id INTEGER NOT NULL,
  quantity REAL NOT NULL,
  unit_cost INTEGER NOT NULL DEFAULT 0,
  FOREIGN KEY (document_item_id) REFERENCES document_items(id) ON DELETE CASCADE,
  FOREIGN KEY (layer_id) REFERENCES product_cost_layers(id)
);
CREATE INDEX IF NOT EXISTS idx_cost_alloc_item ON document_item_cost_allocations(document_item_id);
CREATE INDEX IF NOT EXISTS idx_cost_alloc_layer ON document_item_cost_allocations(layer_id);
)SQL";

// A user may own several rows, because user_id is indexed but not unique, and they are deleted
// along with the user. The column holds a hash, so a code that is entered has to be hashed the
// same way before it is compared. used_at has no default, so a new row starts with null there, and
// null is what tells a code with no recorded use from one already spent. The table itself attaches
// no rule to used_at: statements that accept a code have to test it and set it. This batch needs
// the users table from kMain for its foreign key.
constexpr std::string_view kAdminRecoveryCodes = R"SQL(
CREATE TABLE IF NOT EXISTS admin_recovery_codes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL,
  code_hash TEXT NOT NULL,
  used_at TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_admin_recovery_codes_user ON admin_recovery_codes(user_id);
)SQL";

// balance is an ordinary stored column, not computed by SQLite from initial_balance and the
// ledger, so code that writes ledger entries must keep it in step. Deleting an account removes its
// own entries, while entries of other accounts that name it as counterparty stay with that column
// null. The delete is refused as long as an expense, income, payment, cheque or transfer still
// refers to the account. source_type and source_id together name the origin of an entry without a
// foreign key, so removing that origin does not touch the ledger. Columns named account_id in
// kMain point here, so create this before storing one.
constexpr std::string_view kFinancialAccounts = R"SQL(
CREATE TABLE IF NOT EXISTS financial_accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  account_type TEXT NOT NULL DEFAULT 'bank',
  initial_balance INTEGER NOT NULL DEFAULT 0,
  balance INTEGER NOT NULL DEFAULT 0,
  bank_name TEXT,
  account_number TEXT,
  card_number TEXT,
  iban TEXT,
  branch_name TEXT,
  holder_name TEXT,
  color TEXT,
  is_default INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  notes TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX IF NOT EXISTS idx_financial_accounts_active ON financial_accounts(is_active);
CREATE TABLE IF NOT EXISTS account_ledger_entries (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL,
  entry_date TEXT NOT NULL,
  amount INTEGER NOT NULL,
  direction TEXT NOT NULL,
  source_type TEXT NOT NULL,
  source_id INTEGER,
  counterparty_account_id INTEGER,
  description TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (account_id) REFERENCES financial_accounts(id) ON DELETE CASCADE,
  FOREIGN KEY (counterparty_account_id) REFERENCES financial_accounts(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_account_ledger_account ON account_ledger_entries(account_id);
CREATE INDEX IF NOT EXISTS idx_account_ledger_date ON account_ledger_entries(entry_date);
)SQL";

// Both accounts are required, and neither foreign key has a delete action, so an account that
// appears on either side of a transfer cannot be deleted while foreign keys are enforced. That
// differs from account_ledger_entries, whose rows go away with their account: a transfer therefore
// holds back a delete that the ledger alone would allow. With a transfer from account 1 to account
// 2, deleting either one fails until the transfer row is removed. The delete check looks up each
// side separately, which is why kReadIndexes has one index for the source and another for the
// destination. Run this after kFinancialAccounts.
constexpr std::string_view kAccountTransfers = R"SQL(
CREATE TABLE IF NOT EXISTS account_transfers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source_account_id INTEGER NOT NULL,
  destination_account_id INTEGER NOT NULL,
  amount INTEGER NOT NULL,
  transfer_date TEXT NOT NULL,
  description TEXT,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (source_account_id) REFERENCES financial_accounts(id),
  FOREIGN KEY (destination_account_id) REFERENCES financial_accounts(id)
);
CREATE INDEX IF NOT EXISTS idx_account_transfers_date ON account_transfers(transfer_date);
)SQL";

// A level outside the four names is rejected by the CHECK, and null by NOT NULL, which is needed
// because a CHECK alone lets null pass. The unique index covers only rows with a remote_id:
// storing remote_id 42 twice fails, while rows without one can be added freely. An upsert with ON
// CONFLICT(remote_id) has to repeat WHERE remote_id IS NOT NULL, or SQLite does not match it to
// this partial index. created_at defaults to UTC text in whole seconds, so two rows can tie;
// idx_notifications_created adds id to settle their order.
constexpr std::string_view kNotifications = R"SQL(
CREATE TABLE IF NOT EXISTS notifications (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  level TEXT CHECK(level IN ('success', 'error', 'warning', 'info')) NOT NULL DEFAULT 'info',
  title TEXT NOT NULL,
  message TEXT,
  is_read INTEGER NOT NULL DEFAULT 0,
  remote_id INTEGER,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_notifications_remote_id ON notifications(remote_id) WHERE remote_id IS NOT NULL;
)SQL";

// The same index as the last statement of kNotifications, as a statement of its own for a
// notifications table that gains remote_id after it was created; until the column exists, creating
// the index fails. Where the index is already there this does nothing, because IF NOT EXISTS
// compares the name and not the definition. A change to the condition must therefore be made in
// both places, and reaches an existing file only if the old index is dropped first. Creation also
// fails if two rows already share a remote_id. The space that ends the first literal keeps IS and
// NOT apart.
constexpr std::string_view kNotificationsRemoteIdIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_notifications_remote_id ON notifications(remote_id) WHERE remote_id IS "
    "NOT NULL";

// Records how one payment is spread over what it settles. If payment 7 of 1000 covers 600 of debt
// 3 and 400 of payment 9, the rows are (7, 'manual_debt', 3, 600) and (7, 'manual_payment', 9,
// 400). target_id can mean either table, so it has no foreign key, and deleting a debt leaves its
// rows behind. The same number can exist in both tables: filter by target_kind as well, which is
// also the leading column of idx_mps_target. A payment with rows here cannot be deleted, nor can
// its contact, whose delete would cascade to that payment. Remove the settlements first.
constexpr std::string_view kManualPaymentSettlements = R"SQL(
CREATE TABLE IF NOT EXISTS manual_payment_settlements (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  manual_payment_id INTEGER NOT NULL,
  target_kind TEXT NOT NULL CHECK(target_kind IN ('manual_payment', 'manual_debt')),
  target_id INTEGER NOT NULL,
  amount INTEGER NOT NULL,
  created_at TEXT DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (manual_payment_id) REFERENCES contact_manual_payments(id)
);
CREATE INDEX IF NOT EXISTS idx_mps_payment ON manual_payment_settlements(manual_payment_id);
CREATE INDEX IF NOT EXISTS idx_mps_target ON manual_payment_settlements(target_kind, target_id);
)SQL";

// Both cheque tables refer to contact_manual_payments through manual_payment_id, and SQLite looks
// for such rows whenever a manual payment is deleted. Without these indexes each of those deletes
// would read both cheque tables from end to end, and a contact delete that cascades to 20 payments
// would do so 20 times. They also find the cheque that belongs to a given payment. The statements
// need the manual_payment_id column in both tables, so they have to wait until a table that lacks
// it has been extended. Cheques without a manual payment share the null entry, so the indexes are
// not unique.
constexpr std::string_view kChequeManualPaymentIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_cheques_received_manual_payment ON cheques_received(manual_payment_id);
CREATE INDEX IF NOT EXISTS idx_cheques_issued_manual_payment ON cheques_issued(manual_payment_id);
)SQL";

// These indexes reach across batches, so kMain and kFinancialAccounts must both have run, and
// document_payments must have its manual_payment_id column. The contact indexes on documents and
// on both cheque tables serve contact lists and the checks made when a contact is deleted:
// documents block the delete, cheques have their contact_id cleared. manual_debts has no foreign
// key to contacts, so its index helps lookups alone. In idx_account_ledger_source the type comes
// first because a source_id is meaningful only with its type: id 12 may stand for two different
// origins. A search by source_id alone would not be able to seek in it.
constexpr std::string_view kLateIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_documents_contact ON documents(contact_id);
CREATE INDEX IF NOT EXISTS idx_cheques_received_contact ON cheques_received(contact_id);
CREATE INDEX IF NOT EXISTS idx_cheques_issued_contact ON cheques_issued(contact_id);
CREATE INDEX IF NOT EXISTS idx_manual_debts_contact ON manual_debts(contact_id);
CREATE INDEX IF NOT EXISTS idx_document_payments_manual_payment ON document_payments(manual_payment_id);
CREATE INDEX IF NOT EXISTS idx_account_ledger_source ON account_ledger_entries(source_type, source_id);
)SQL";

// Indexes the busiest reads need. The stock sums of the product list read
// the movements and the sale lines through indexes that hold every column
// they use, and its profit reads only the documents it counts, in a narrow
// index whose condition is the list's own, term for term (the planner uses a
// partial index only then), instead of every document's whole row; a sale reads only the open layers of its product,
// whatever the number of used-up ones; and each reference a delete has to check (the database's own foreign-key checks
// included) is found through an index. The export walks each table that grows
// with the documents in its sheet's order (date, then id) through an index of
// that date instead of sorting the whole table under the lock. The inbox
// reads its newest notifications from the end of an index in its order, so
// a call reads the rows it answers, not the whole table sorted. The profit
// and loss finds whether a document came from an import through the import
// rows of documents alone. The contact list walks an index of the names, so
// that its first rows go out as soon as the statement starts rather than
// after a sort of every contact (equal names keep their id order either way).
constexpr std::string_view kReadIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_contacts_name ON contacts(name);
CREATE INDEX IF NOT EXISTS idx_stock_movements_product_sums ON stock_movements(product_id, movement_type, quantity);
CREATE INDEX IF NOT EXISTS idx_document_items_document_lines ON document_items(document_id, product_id, line_total, quantity, unit_cost);
CREATE INDEX IF NOT EXISTS idx_documents_counted_sales ON documents(id, subtotal, payable_amount, document_type, status, invoice_kind)
  WHERE COALESCE(NULLIF(TRIM(document_type), ''), 'sale') = 'sale'
    AND COALESCE(NULLIF(TRIM(status), ''), 'confirmed') = 'confirmed'
    AND COALESCE(NULLIF(TRIM(invoice_kind), ''), 'invoice') <> 'proforma';
CREATE INDEX IF NOT EXISTS idx_cost_layers_open ON product_cost_layers(product_id, id) WHERE quantity_remaining > 0;
CREATE INDEX IF NOT EXISTS idx_document_payments_sums ON document_payments(document_id, status, payment_amount);
CREATE INDEX IF NOT EXISTS idx_document_payments_account ON document_payments(account_id);
CREATE INDEX IF NOT EXISTS idx_document_payments_installment ON document_payments(installment_id);
CREATE INDEX IF NOT EXISTS idx_expenses_account ON expenses(account_id);
CREATE INDEX IF NOT EXISTS idx_incomes_account ON incomes(account_id);
CREATE INDEX IF NOT EXISTS idx_contact_manual_payments_batch_source ON contact_manual_payments(batch_source_id);
CREATE INDEX IF NOT EXISTS idx_contact_manual_payments_account ON contact_manual_payments(account_id);
CREATE INDEX IF NOT EXISTS idx_cheques_received_transferred_document ON cheques_received(transferred_document_id);
CREATE INDEX IF NOT EXISTS idx_cheques_received_transferred_contact ON cheques_received(transferred_to_contact_id);
CREATE INDEX IF NOT EXISTS idx_cheques_received_cashed_account ON cheques_received(cashed_account_id);
CREATE INDEX IF NOT EXISTS idx_cheques_issued_cashed_account ON cheques_issued(cashed_account_id);
CREATE INDEX IF NOT EXISTS idx_role_permissions_permission ON role_permissions(permission_id);
CREATE INDEX IF NOT EXISTS idx_user_roles_role ON user_roles(role_id);
CREATE INDEX IF NOT EXISTS idx_sms_campaigns_template ON sms_campaigns(template_id);
CREATE INDEX IF NOT EXISTS idx_sms_campaign_recipients_contact ON sms_campaign_recipients(contact_id);
CREATE INDEX IF NOT EXISTS idx_sms_log_contact ON sms_log(contact_id);
CREATE INDEX IF NOT EXISTS idx_account_ledger_counterparty ON account_ledger_entries(counterparty_account_id);
CREATE INDEX IF NOT EXISTS idx_account_transfers_source ON account_transfers(source_account_id);
CREATE INDEX IF NOT EXISTS idx_account_transfers_destination ON account_transfers(destination_account_id);
CREATE INDEX IF NOT EXISTS idx_stock_movements_date ON stock_movements(movement_date);
CREATE INDEX IF NOT EXISTS idx_document_payments_date ON document_payments(payment_date);
CREATE INDEX IF NOT EXISTS idx_contact_manual_payments_date ON contact_manual_payments(payment_date);
CREATE INDEX IF NOT EXISTS idx_notifications_created ON notifications(created_at, id);
CREATE INDEX IF NOT EXISTS idx_import_meta_documents ON import_meta(local_id) WHERE local_table = 'documents';
)SQL";

// The rows each back-fill of the opening would change, indexed by the
// back-fill's own condition: the opening runs every back-fill, and on a file
// already prepared each one reads this (nearly always empty) index instead of
// its whole table. The condition of each index is the back-fill's WHERE
// clause or one of its terms, word for word, so that the planner can use it.
constexpr std::string_view kBackfillIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_backfill_documents_payment_type ON documents(id)
  WHERE payment_type IS NULL OR TRIM(payment_type) = '';
CREATE INDEX IF NOT EXISTS idx_backfill_contacts_address ON contacts(id)
  WHERE (address_detail IS NULL OR TRIM(address_detail) = '') AND address IS NOT NULL AND TRIM(address) != '';
CREATE INDEX IF NOT EXISTS idx_backfill_contacts_phone ON contacts(id)
  WHERE (phone_fax IS NULL OR TRIM(phone_fax) = '') AND phone IS NOT NULL AND TRIM(phone) != '';
CREATE INDEX IF NOT EXISTS idx_backfill_contacts_type ON contacts(id) WHERE type IS NULL OR TRIM(type) = '';
CREATE INDEX IF NOT EXISTS idx_backfill_documents_invoice_kind ON documents(id)
  WHERE invoice_kind IS NULL OR TRIM(invoice_kind) = '';
CREATE INDEX IF NOT EXISTS idx_backfill_products_item_type ON products(id) WHERE item_type IS NULL OR TRIM(item_type) = '';
CREATE INDEX IF NOT EXISTS idx_backfill_documents_old_type ON documents(id) WHERE type IN ('out', 'in');
CREATE INDEX IF NOT EXISTS idx_backfill_document_items_line_total ON document_items(id)
  WHERE (line_total IS NULL OR line_total = 0) AND CAST(ROUND(quantity * unit_price) AS INTEGER) IS NOT line_total;
CREATE INDEX IF NOT EXISTS idx_backfill_documents_document_type ON documents(id)
  WHERE document_type IS NULL OR TRIM(document_type) = '';
CREATE INDEX IF NOT EXISTS idx_backfill_documents_status ON documents(id) WHERE status IS NULL OR TRIM(status) = '';
CREATE INDEX IF NOT EXISTS idx_backfill_documents_remaining ON documents(id)
  WHERE (remaining_amount IS NULL OR remaining_amount = 0) AND payable_amount > 0
    AND COALESCE(NULLIF(TRIM(payment_status), ''), 'unpaid') NOT IN ('partial', 'unpaid')
    AND NOT (COALESCE(NULLIF(TRIM(payment_status), ''), 'unpaid') = 'paid' AND remaining_amount IS NOT NULL);
CREATE INDEX IF NOT EXISTS idx_backfill_cost_layers_sale_price ON product_cost_layers(id)
  WHERE COALESCE(suggested_sale_price, 0) = 0;
)SQL";

// What the opening records in the file so that the next one can skip what
// has nothing to do:
// - opening_record.prepared: which preparation last ran to its end, and a
//   digest of the schema it left. Deleting or re-keying a seeded row (a
//   setting, a role, a permission or grant, a cheque template, an account)
//   clears it, so that the next opening seeds again.
// - payment_totals_pending: the documents whose paid and remaining amounts
//   may no longer follow their payments, marked by every write to a payment
//   or to a document's amounts, by this program or by any other; the opening
//   settles those documents only.
// - contact_tags_pending: the contacts whose tags text may still have to be
//   moved into tag rows (a new or changed text). Removing tag rows marks
//   nothing: a text once moved never comes back (contact_tags_moved), so
//   the triggers that earlier versions put on contact_tags are dropped.
constexpr std::string_view kOpeningRecord = R"SQL(
CREATE TABLE IF NOT EXISTS opening_record (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS payment_totals_pending (
    document_id INTEGER PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS contact_tags_pending (
    contact_id INTEGER PRIMARY KEY
);
CREATE TRIGGER IF NOT EXISTS opening_record_settings_delete AFTER DELETE ON settings
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_settings_rekey AFTER UPDATE OF key ON settings
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_roles_delete AFTER DELETE ON roles
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_roles_rekey AFTER UPDATE OF id ON roles
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_permissions_delete AFTER DELETE ON permissions
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_permissions_rekey AFTER UPDATE OF id, key ON permissions
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_grants_delete AFTER DELETE ON role_permissions
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_grants_rekey AFTER UPDATE OF role_id, permission_id ON role_permissions
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_cheque_templates_delete AFTER DELETE ON cheque_print_templates
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS opening_record_accounts_delete AFTER DELETE ON financial_accounts
BEGIN DELETE FROM opening_record; END;
CREATE TRIGGER IF NOT EXISTS payment_totals_payment_insert AFTER INSERT ON document_payments
WHEN NEW.document_id IS NOT NULL
BEGIN INSERT OR IGNORE INTO payment_totals_pending (document_id) VALUES (NEW.document_id); END;
CREATE TRIGGER IF NOT EXISTS payment_totals_payment_update AFTER UPDATE ON document_payments
BEGIN
  INSERT OR IGNORE INTO payment_totals_pending (document_id) SELECT NEW.document_id WHERE NEW.document_id IS NOT NULL;
  INSERT OR IGNORE INTO payment_totals_pending (document_id) SELECT OLD.document_id WHERE OLD.document_id IS NOT NULL;
END;
CREATE TRIGGER IF NOT EXISTS payment_totals_payment_delete AFTER DELETE ON document_payments
WHEN OLD.document_id IS NOT NULL
BEGIN INSERT OR IGNORE INTO payment_totals_pending (document_id) VALUES (OLD.document_id); END;
CREATE TRIGGER IF NOT EXISTS payment_totals_document_insert AFTER INSERT ON documents
BEGIN INSERT OR IGNORE INTO payment_totals_pending (document_id) VALUES (NEW.id); END;
CREATE TRIGGER IF NOT EXISTS payment_totals_document_update
AFTER UPDATE OF id, payable_amount, paid_amount, remaining_amount, payment_status ON documents
BEGIN INSERT OR IGNORE INTO payment_totals_pending (document_id) VALUES (NEW.id); END;
CREATE TRIGGER IF NOT EXISTS contact_tags_contact_insert AFTER INSERT ON contacts
WHEN NEW.tags IS NOT NULL AND TRIM(NEW.tags) != '' AND TRIM(NEW.tags) != '[]'
BEGIN INSERT OR IGNORE INTO contact_tags_pending (contact_id) VALUES (NEW.id); END;
CREATE TRIGGER IF NOT EXISTS contact_tags_contact_update AFTER UPDATE OF id, tags ON contacts
BEGIN INSERT OR IGNORE INTO contact_tags_pending (contact_id) VALUES (NEW.id); END;
DROP TRIGGER IF EXISTS contact_tags_row_delete;
DROP TRIGGER IF EXISTS contact_tags_row_update;
)SQL";

// Creates the two triggers that kOpeningRecord drops in its last statements, so after this runs
// they stay in force until kOpeningRecord runs again. The names must stay equal to those in the
// DROP statements, or they would not be removed. While they exist, deleting a tag row of contact
// 7, or moving it to contact 8, puts 7 into contact_tags_pending; OLD is used because 7 is the one
// that loses the row. OR IGNORE lets three deletes for one contact leave a single mark. Cascaded
// deletes fire them too, so a mark can name a contact that is gone.
constexpr std::string_view kRetiredTriggers = R"SQL(
CREATE TRIGGER IF NOT EXISTS contact_tags_row_delete AFTER DELETE ON contact_tags
BEGIN INSERT OR IGNORE INTO contact_tags_pending (contact_id) VALUES (OLD.contact_id); END;
CREATE TRIGGER IF NOT EXISTS contact_tags_row_update AFTER UPDATE OF contact_id ON contact_tags
BEGIN INSERT OR IGNORE INTO contact_tags_pending (contact_id) VALUES (OLD.contact_id); END;
)SQL";

// The value for the items column of the default template: one JSON object with a position, label,
// visibility and font size for each field. Adjacent literals join into one string, so each piece
// except the last must end with a comma, and the last closes both its field and the object; the
// compiler would not notice a slip. Six fields start visible, while amount_digit_english,
// national_id and sayadi_id start hidden. x reaches 500 and y 250 although the template is 170 by
// 85, so do not read them on the same scale. Editing this text does not alter templates already
// stored.
constexpr std::string_view kDefaultChequeTemplateItems =
    R"JSON({"amount_text":{"x":100,"y":50,"label":"مبلغ به حروف","visible":true,"fontSize":14},)JSON"
    R"JSON("amount_digit":{"x":500,"y":50,"label":"مبلغ فارسی","visible":true,"fontSize":14},)JSON"
    R"JSON("amount_digit_english":{"x":500,"y":80,"label":"مبلغ انگلیسی","visible":false,"fontSize":16},)JSON"
    R"JSON("receiver":{"x":100,"y":100,"label":"در وجه","visible":true,"fontSize":14},)JSON"
    R"JSON("national_id":{"x":400,"y":100,"label":"کد ملی","visible":false,"fontSize":12},)JSON"
    R"JSON("date_text":{"x":300,"y":20,"label":"تاریخ به حروف","visible":true,"fontSize":12},)JSON"
    R"JSON("date_digit":{"x":500,"y":20,"label":"تاریخ به عدد","visible":true,"fontSize":14},)JSON"
    R"JSON("description":{"x":100,"y":150,"label":"بابت","visible":true,"fontSize":12},)JSON"
    R"JSON("sayadi_id":{"x":50,"y":250,"label":"شناسه صیادی","visible":false,"fontSize":16}})JSON";

// Parameter 1 takes the items text, normally kDefaultChequeTemplateItems; binding null fails, as
// the column is NOT NULL. This is a plain INSERT and the name is not unique, so a second run adds
// a second template that is also marked default. The caller has to decide first whether one is
// needed. Deleting a template clears opening_record through a trigger in kOpeningRecord, so that
// the next opening considers the seeds again. Width and height are written out here, so changing
// the column defaults in kChequeBooksAndTemplates does not change this template.
constexpr std::string_view kInsertDefaultChequeTemplate =
    "INSERT INTO cheque_print_templates (name, width, height, items, is_default) VALUES ('قالب پیشفرض', 170, 85, ?1, "
    "1)";

// Adds a cash account with zero balances, active and marked as default. The type has to be given
// because the column default is 'bank'. Nothing in financial_accounts makes the name or is_default
// unique, so each run adds one more default account; run it only after checking that one is
// wanted. The id is left to AUTOINCREMENT and should not be assumed to be 1: if account 1 was
// deleted and the account is then seeded again, it gets a higher number. The two balances are set
// to the same value, as there are no ledger entries yet to account for a difference.
constexpr std::string_view kInsertDefaultCashAccount =
    "INSERT INTO financial_accounts (name, account_type, initial_balance, balance, is_default, is_active) "
    "VALUES ('صندوق', 'cash', 0, 0, 1, 1)";

}  // namespace orv::db::schema
