// Converting every stored amount between toman and rial.
#include <gtest/gtest.h>

#include "commands/data/backup.h"
#include "commands/data/currency.h"
#include "core/clock.h"
#include "db/db_support.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {
namespace fs = std::filesystem;
using dbtest::count;
using dbtest::rows;

// A receipt of 1000 that settled a debt of 1000, an account with its ledger
// rows and a transfer, a document with a payment, and fixed default amounts.
void write_books(db::Connection& c) {
  // The inserts refer to contact, product, document, debt and payment 1, so they need tables whose
  // ids start from one. Accounts already present are deleted so that only 11 and 12 show in the
  // balances. The zeros, the negative ledger row, the padded fractional tax value and the
  // percentage discount are each an edge case for the conversion.
  c.exec(
      "INSERT INTO contacts (name) VALUES ('Ali');"
      "INSERT INTO products (code, name, sale_price, purchase_price) VALUES ('P1', 'Pen', 1500, 0);"
      "INSERT INTO documents (type, date, contact_id, subtotal, payable_amount, total_amount, paid_amount, "
      "  remaining_amount) VALUES ('sale', '2024-01-01', 1, 3000, 3000, 3000, 1000, 2000);"
      "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total) VALUES (1, 1, 2, 1500, "
      "3000);"
      "INSERT INTO manual_debts (contact_id, debt_type, amount, remaining_amount, issue_date) "
      "  VALUES (1, 'receivable', 1000, 0, '2024-01-01');"
      "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date) "
      "  VALUES (1, 'receive_from_customer', 1000, 0, '2024-01-02');"
      "INSERT INTO manual_payment_settlements (manual_payment_id, target_kind, target_id, amount) "
      "  VALUES (1, 'manual_debt', 1, 1000);"
      "DELETE FROM financial_accounts;"
      "INSERT INTO financial_accounts (id, name, account_type, initial_balance, balance) VALUES (11, 'cash', 'cash', "
      "0, 700);"
      "INSERT INTO financial_accounts (id, name, account_type, initial_balance, balance) VALUES (12, 'bank', 'bank', "
      "0, 300);"
      "INSERT INTO account_ledger_entries (account_id, entry_date, direction, amount, source_type, source_id) "
      "  VALUES (11, '2024-01-01', 'in', 1000, 'opening', 11);"
      "INSERT INTO account_transfers (source_account_id, destination_account_id, amount, transfer_date) "
      "  VALUES (11, 12, 300, '2024-01-03');"
      "INSERT INTO account_ledger_entries (account_id, counterparty_account_id, entry_date, direction, amount, "
      "  source_type, source_id) VALUES (11, 12, '2024-01-03', 'out', -300, 'transfer', 1);"
      "INSERT INTO account_ledger_entries (account_id, counterparty_account_id, entry_date, direction, amount, "
      "  source_type, source_id) VALUES (12, 11, '2024-01-03', 'in', 300, 'transfer', 1);"
      "INSERT OR REPLACE INTO settings (key, value) VALUES ('tax_mode_default', 'fixed'), "
      "  ('tax_value_default', ' 2500.5 '), ('discount_mode_default', 'percent'), ('discount_value_default', '9');");
}

// Every amount the books above hold, in one picture.
std::vector<std::string> amounts(db::Connection& c) {
  // The result is one row, so a single comparison of two pictures covers the tables and the
  // currency settings together. A refused conversion that changed only the label or the preset
  // would show here as well.
  return rows(
      c,
      "SELECT (SELECT group_concat(sale_price) FROM products), "
      "(SELECT group_concat(payable_amount || '/' || paid_amount || '/' || remaining_amount) FROM documents), "
      "(SELECT group_concat(unit_price || '/' || line_total) FROM document_items), "
      "(SELECT group_concat(amount || '/' || remaining_amount) FROM manual_debts), "
      "(SELECT group_concat(amount || '/' || remaining_amount) FROM contact_manual_payments), "
      "(SELECT group_concat(amount) FROM manual_payment_settlements), "
      "(SELECT group_concat(balance) FROM financial_accounts), "
      "(SELECT group_concat(amount) FROM account_ledger_entries), "
      "(SELECT group_concat(amount) FROM account_transfers), "
      "(SELECT group_concat(DISTINCT currency_label) FROM documents), "
      "(SELECT group_concat(key || '=' || value) FROM settings WHERE key IN ('currency_label', 'currency_preset', "
      "  'currency_precision', 'tax_value_default', 'discount_value_default') ORDER BY key)");
}

// A copy read as it is, without the opening's preparation and repairs.
std::unique_ptr<db::Connection> raw(const fs::path& file) {
  // Read-only also keeps a check from creating an empty database where the copy it looks for is
  // missing.
  return db::Connection::open(file.string(), SQLITE_OPEN_READONLY);
}

std::vector<fs::path> backups_in(const fs::path& folder) {
  // A side file such as a log left beside a copy has the same infix in its name and would be
  // counted too. The folder is listed in no fixed order, so callers check that there is exactly
  // one entry before they take the first.
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find("-before-currency-") != std::string::npos) out.push_back(e.path());
  return out;
}

// Each test gets its own application and database, signed in and filled with the same books, so
// the expected totals below can be fixed numbers.
class Currency : public ::testing::Test {
 protected:
  TestApp t;
  void SetUp() override {
    sign_in_admin(t);
    write_books(t.db().conn());
  }
  // The test clock outlives a single test. Resetting it here works even when an assertion ends the
  // test early, and it does nothing harmful where no time was set.
  void TearDown() override { clock::set_for_tests(std::nullopt); }
  // The database handle is a temporary that ends with this statement, so it is not still held when
  // the next command runs.
  std::vector<std::string> now() { return amounts(t.db().conn()); }
};

TEST_F(Currency, TomanToRialMultipliesEveryAmountSettlementsIncludedAfterACopy) {
  auto before = now();
  auto preview = t.ok("preview_currency_conversion", {{"direction", "toman_to_rial"}});
  EXPECT_EQ(preview["multiply"], true);
  EXPECT_EQ(preview["from_label"], "تومان");
  EXPECT_EQ(preview["to_label"], "ریال");
  EXPECT_EQ(preview["indivisible_rows"], 0);
  // 1 price, 5 document amounts, 2 item amounts, 1 debt, 1 payment, 1 settlement,
  // 2 balances, 3 ledger rows, 1 transfer.
  EXPECT_EQ(preview["affected_rows"], 17);

  auto r = t.ok("apply_currency_conversion", {{"direction", "toman_to_rial"}, {"force", false}});
  EXPECT_EQ(r["updated_rows"], 17);
  EXPECT_EQ(r["rounded_rows"], 0);
  EXPECT_EQ(r["currency_label"], "ریال");
  EXPECT_EQ(r["currency_preset"], "rial");
  // Signs survive, so -300 becomes -3000. The fixed tax default is read without its blanks and
  // multiplied before it is written as a whole number: 2500.5 gives 25005. The discount default is
  // a percentage, not money, and stays 9.
  EXPECT_EQ(now(), std::vector<std::string>{
                       "'15000' | '30000/10000/20000' | '15000/30000' | '10000/0' | '10000/0' | '10000' | "
                       "'7000,3000' | '10000,-3000,3000' | '3000' | 'ریال' | "
                       "'currency_label=ریال,currency_precision=0,currency_preset=rial,discount_value_default=9,"
                       "tax_value_default=25005'"});
  // The receipt still adds up: what it settled is its amount less what remains.
  auto g = t.db();
  // Here 10000 - 0 must equal the settlement of 10000; a settlement left at 1000 would be counted
  // as a mismatch. A payment with no settlements gives a NULL sum and is not counted by this
  // query.
  EXPECT_EQ(count(g.conn(),
                  "SELECT COUNT(*) FROM contact_manual_payments p WHERE p.amount - p.remaining_amount <> "
                  "(SELECT SUM(amount) FROM manual_payment_settlements s WHERE s.manual_payment_id = p.id)"),
            0);
  // The copy beside the database holds the books as they were.
  auto copies = backups_in(t.dir.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(r["backup_path"], copies[0].string());
  // The picture includes the currency settings, so this also proves the copy was taken before the
  // label and preset changed.
  EXPECT_EQ(amounts(*raw(copies[0])), before);
}

TEST_F(Currency, DividingRoundsHalvesAwayFromZeroOnlyWithConsent) {
  {
    auto g = t.db();
    g->exec(
        "UPDATE products SET sale_price = 15 WHERE id = 1;"
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('currency_preset', 'rial');");
    // With the 15 set above, these cover a half, a value below a half, an odd half, a negative
    // half, an exact multiple and zero. The value is part of the code to keep the codes distinct.
    for (int v : {14, 25, -15, 20, 0})
      g->run("INSERT INTO products (code, name, sale_price) VALUES (?1, 'x', ?2)", "c" + std::to_string(v), v);
  }
  auto preview = t.ok("preview_currency_conversion", {{"direction", "rial_to_toman"}});
  EXPECT_EQ(preview["multiply"], false);
  // 15, 14, 25 and -15 leave a remainder when divided by ten; 20 and 0 do not. Every other amount
  // in the books is a multiple of ten, so the details name a single column.
  EXPECT_EQ(preview["indivisible_rows"], 4);
  EXPECT_EQ(preview["indivisible_details"],
            (json::array({{{"table", "products"}, {"column", "sale_price"}, {"rows", 4}}})));

  auto before = now();
  EXPECT_EQ(t.fails("apply_currency_conversion", {{"direction", "rial_to_toman"}, {"force", false}}),
            "4 مبلغ مضرب ۱۰ نیستند و با تبدیل به تومان گرد می\u200cشوند. برای ادامه باید گرد شدن را تأیید کنید.");
  EXPECT_EQ(now(), before);
  // Consent is checked before the copy is made, so a refusal leaves no file behind.
  EXPECT_TRUE(backups_in(t.dir.path()).empty());

  auto r = t.ok("apply_currency_conversion", {{"direction", "rial_to_toman"}, {"force", true}});
  EXPECT_EQ(r["rounded_rows"], 4);
  EXPECT_EQ(r["currency_preset"], "toman");
  auto g = t.db();
  // In id order: 1.5 to 2, 1.4 to 1, 2.5 to 3, -1.5 to -2, then 2 and 0 exactly. Rounding to even
  // would give 2 for the 25, and rounding halves upward would give -1 for the -15. The inner query
  // sets the order in which the values are joined.
  EXPECT_EQ(rows(g.conn(), "SELECT group_concat(sale_price) FROM (SELECT sale_price FROM products ORDER BY id)"),
            std::vector<std::string>{"'2,1,3,-2,2,0'"});
  // 2500.5 / 10 is 250.05, stored as a whole number. This rounding is not among the four reported
  // above.
  EXPECT_EQ(g->one_text("SELECT value FROM settings WHERE key = 'tax_value_default'"), "250");
}

// A conversion into the unit the last conversion left is refused before
// anything is copied; a file never converted takes either direction, whatever
// its display preset says.
TEST_F(Currency, RefusesAnUnknownDirectionAndConvertingTwiceIntoOneUnit) {
  // The direction must match exactly, in case and without blanks. The message repeats it as
  // received, hence the two spaces in the second text.
  struct Case {
    std::string_view direction;
    std::string text;
  } refused[] = {
      {"Toman_to_rial", "جهت تبدیل نامعتبر است: Toman_to_rial"},
      {" toman_to_rial", "جهت تبدیل نامعتبر است:  toman_to_rial"},
      {"rial", "جهت تبدیل نامعتبر است: rial"},
  };
  auto before = now();
  for (const auto& c : refused) {
    EXPECT_EQ(t.fails("preview_currency_conversion", {{"direction", c.direction}}), c.text) << c.direction;
    // Force consents to rounding only; it does not get an unknown direction accepted.
    EXPECT_EQ(t.fails("apply_currency_conversion", {{"direction", c.direction}, {"force", true}}), c.text)
        << c.direction;
  }
  EXPECT_EQ(now(), before);
  EXPECT_TRUE(backups_in(t.dir.path()).empty());
  // A new file is seeded "toman"; prices typed in rial may still come to toman.
  EXPECT_EQ(t.ok("preview_currency_conversion", {{"direction", "rial_to_toman"}})["to_label"], "تومان");

  t.ok("apply_currency_conversion", {{"direction", "toman_to_rial"}, {"force", false}});
  auto once = now();
  EXPECT_EQ(t.fails("preview_currency_conversion", {{"direction", "toman_to_rial"}}),
            "مبالغ دیتابیس همین حالا به ریال است؛ تبدیل دوباره انجام نمیشود.");
  EXPECT_EQ(t.fails("apply_currency_conversion", {{"direction", "toman_to_rial"}, {"force", false}}),
            "مبالغ دیتابیس همین حالا به ریال است؛ تبدیل دوباره انجام نمیشود.");
  EXPECT_EQ(now(), once);
  // The one copy belongs to the conversion that succeeded; the refused repeat added none.
  EXPECT_EQ(backups_in(t.dir.path()).size(), 1u);
  // Remote callers read the same two parameters.
  auto remote_refusal = remote(t.app, "apply_currency_conversion", {{"direction", "toman_to_rial"}, {"force", true}});
  ASSERT_FALSE(remote_refusal.ok());
  EXPECT_EQ(remote_refusal.error(), "مبالغ دیتابیس همین حالا به ریال است؛ تبدیل دوباره انجام نمیشود.");
  // This direction would be allowed now, so the missing field is the only reason left for a
  // refusal: force has no default.
  EXPECT_EQ(remote(t.app, "apply_currency_conversion", {{"direction", "rial_to_toman"}}).error(),
            "Invalid parameters: missing field `force`");
  // Back the other way is a conversion of its own.
  EXPECT_EQ(t.ok("preview_currency_conversion", {{"direction", "rial_to_toman"}})["to_label"], "تومان");
}

TEST_F(Currency, AFailureInTheMiddleRollsEverythingBackAndKeepsTheCopy) {
  {
    auto g = t.db();
    // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open, so the
    // conversion has to roll back the columns it has already changed by itself.
    g->exec(
        "CREATE TRIGGER refuse_transfers BEFORE UPDATE ON account_transfers "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  }
  auto before = now();
  EXPECT_EQ(t.fails("apply_currency_conversion", {{"direction", "toman_to_rial"}, {"force", false}}),
            "خطا در تبدیل account_transfers.amount: injected");
  EXPECT_EQ(now(), before);
  // A transaction left open would pass the comparison above, since this connection sees its own
  // state, yet would draw later writes into it.
  EXPECT_FALSE(t.db()->in_transaction());
  auto copies = backups_in(t.dir.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(amounts(*raw(copies[0])), before);
}

TEST_F(Currency, NothingIsConvertedWhenTheCopyCannotBeMade) {
  // The copy's name contains the time to the second. With the clock fixed, the name worked out
  // here is the one the command will use.
  clock::set_for_tests(std::time_t(1717000000));
  auto blocked = currency::conversion_backup_path(t.state->path(), clock::local_time_text("%Y%m%d-%H%M%S"));
  // A folder at that path cannot be opened as a database file, so the copy fails. The refusal
  // carries the backup's own message after the conversion's.
  fs::create_directory(blocked);
  auto before = now();
  EXPECT_EQ(t.fails("apply_currency_conversion", {{"direction", "toman_to_rial"}, {"force", false}}),
            "پشتیبان\u200cگیری پیش از تبدیل انجام نشد، تبدیل متوقف شد: Cannot create backup file: "
            "unable to open database file");
  EXPECT_EQ(now(), before);
}

TEST(CurrencyBackupName, IsTheDatabaseStemBesideIt) {
  // Only the last extension is dropped, so a.b.db keeps a.b, and the copy ends in .db whatever the
  // source had. An empty stem, or one that is not valid UTF-8, is replaced by "database".
  struct Case {
    std::string_view db;
    std::string_view want;
  } cases[] = {
      {"/data/shop.sqlite", "/data/shop-before-currency-20240601-101500.db"},
      {"/data/books", "/data/books-before-currency-20240601-101500.db"},
      {"/data/a.b.db", "/data/a.b-before-currency-20240601-101500.db"},
      {"/data/", "/data/database-before-currency-20240601-101500.db"},
      {"/data/\xff\xfe.db", "/data/database-before-currency-20240601-101500.db"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(currency::conversion_backup_path(std::string(c.db), "20240601-101500"), c.want) << c.db;
}

}  // namespace
}  // namespace orv::test
