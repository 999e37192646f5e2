// The structure of the export of all data, on a small fixture.
#include <gtest/gtest.h>

#include <regex>

#include "commands/data/export.h"
#include "db/db_support.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

// The result points into `e`, so `e` must outlive it and stay unchanged. It is null when no
// section has that key.
const json* section(const json& e, const std::string& key) {
  for (const auto& s : e["sections"])
    if (s["key"] == key) return &s;
  return nullptr;
}

// Keeps the order of the sections, so comparing the result checks their order as well as their
// presence.
std::vector<std::string> keys_of(const json& e) {
  std::vector<std::string> out;
  for (const auto& s : e["sections"]) out.push_back(s["key"]);
  return out;
}

// Each test gets its own app, filled by `SetUp` with rows chosen to strain the export: a secret
// column, a column name holding a quotation mark, a blob, an infinite stock, an item without a
// product and a dropped table. Changes made inside one test do not reach the others.
class Export : public ::testing::Test {
 protected:
  // Members are built in order of declaration and destroyed in reverse, so standing before `t`
  // makes this cover the app's whole life.
  InvariantsUnchecked infinite_stock;  // the fixture's infinite stock is there on purpose
  TestApp t;
  void SetUp() override {
    // The SQL below looks up the user `admin`. Without that row the INSERT ... SELECT would insert
    // nothing, and product P1 would be missing.
    sign_in_admin(t);
    auto g = t.db();
    // The order of the statements matters. Pen goes in before Ink, so Ink has id 2, which the
    // first document item points to. 9e999 is beyond the range of a double and is stored as
    // infinity. Foreign keys are off just for the item pointing to product 99, which would
    // otherwise be refused, and on again for what follows.
    g->exec(
        "ALTER TABLE contacts ADD COLUMN API_Key TEXT;"
        "ALTER TABLE contacts ADD COLUMN \"odd\"\" name\" TEXT;"
        "ALTER TABLE products ADD COLUMN picture BLOB;"
        "ALTER TABLE documents ADD COLUMN contact_name TEXT;"
        "INSERT INTO contacts (name, API_Key, \"odd\"\" name\") VALUES ('Zahra', 'k-1', 'q');"
        "INSERT INTO contacts (name) VALUES ('Ali');"
        "INSERT INTO products (code, name, picture, current_stock) VALUES ('P2', 'Pen', x'00ff', 9e999);"
        "UPDATE users SET full_name = 'Maryam Kazemi' WHERE username = 'admin';"
        "INSERT INTO products (code, name, created_by) SELECT 'P1', 'Ink', id FROM users WHERE username = 'admin';"
        "INSERT INTO documents (type, date, contact_id, invoice_number, contact_name) "
        "  VALUES ('sale', '2024-02-01', 1, 'S-1', 'typed by hand');"
        "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total) VALUES (1, 2, 1, "
        "5, 5);"  // Ink
        "PRAGMA foreign_keys=OFF;"
        "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total) VALUES (1, 99, 1, "
        "5, 5);"
        "PRAGMA foreign_keys=ON;"
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('Smtp_Password', 'p'), ('some_hash', 'h'), "
        "  ('store_signature_path', '/s.png');"
        "INSERT INTO users (username, password_hash, is_active) VALUES ('u', 'secret-hash', 1);"
        "DROP TABLE crm_tasks;");
  }
  // Goes through the command as the page does and expects success; `only` is the list of section
  // keys wanted.
  json exported(json only) { return t.ok("export_all_data", {{"only", std::move(only)}}); }
};

// The sections are asked for with `users` before `crm_tasks` but come back the other way round:
// the export's own order decides, not the request's.
TEST_F(Export, TableSectionsDropSecretsAndLookUpNamesBesideIds) {
  auto e = exported({"contacts", "products", "documents", "document_items", "users", "crm_tasks", "settings"});
  EXPECT_EQ(keys_of(e), (std::vector<std::string>{"contacts", "products", "documents", "document_items", "crm_tasks",
                                                  "users", "settings"}));
  EXPECT_EQ(e["app_version"], "3.8.7");
  EXPECT_EQ(e["schema_version"], t.db()->one_i64("PRAGMA user_version").value_or(-1));
  // Local time with a numeric offset, and a fraction of no, 3, 6 or 9 digits:
  // 2024-02-01T10:00:00.123+03:30 matches, while a trailing Z or two digits of fraction do not.
  EXPECT_TRUE(std::regex_match(e["generated_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d)")));
  // The health report was not among the keys asked for; the member is still there, but null.
  EXPECT_TRUE(e["health"].is_null());

  const json& contacts = *section(e, "contacts");
  EXPECT_EQ(contacts["skipped"], false);
  auto cols = contacts["columns"].get<std::vector<std::string>>();
  // A secret column has to go from the column list and from each row; the rows are checked further
  // down.
  EXPECT_EQ(std::count(cols.begin(), cols.end(), "API_Key"), 0);
  EXPECT_EQ(cols.front(), "id");
  // a quotation mark in a name is quoted, not broken out of; the names of the user who made the row follow
  EXPECT_EQ(std::vector<std::string>(cols.end() - 3, cols.end()),
            (std::vector<std::string>{"odd\" name", "created_by_name", "created_by_username"}));
  // Two rows must exist before rows 0 and 1 are read.
  ASSERT_EQ(contacts["rows"].size(), 2u);
  EXPECT_EQ(contacts["rows"][0]["name"], "Ali");  // ordered by name
  EXPECT_FALSE(contacts["rows"][1].contains("API_Key"));
  // The quotation mark is doubled just inside SQL; in the export the name carries a single one.
  EXPECT_EQ(contacts["rows"][1]["odd\" name"], "q");

  const json& products = *section(e, "products");
  // P1 was inserted after P2, so finding it first shows that the rows are sorted and not in order
  // of insertion.
  EXPECT_EQ(products["rows"][0]["code"], "P1");
  // who made a row is named beside the id, by the full name and the username
  EXPECT_EQ(products["rows"][0]["created_by_name"], "Maryam Kazemi");
  EXPECT_EQ(products["rows"][0]["created_by_username"], "admin");
  // Pen was inserted without `created_by`. Its row must stay, with null names, and not drop out of
  // the lookup.
  EXPECT_TRUE(products["rows"][1]["created_by_username"].is_null());
  EXPECT_TRUE(products["rows"][1]["picture"].is_null());        // a blob
  EXPECT_TRUE(products["rows"][1]["current_stock"].is_null());  // an infinite real

  // The alias is already a column of documents: that lookup adds nothing.
  const json& documents = *section(e, "documents");
  auto doc_cols = documents["columns"].get<std::vector<std::string>>();
  EXPECT_EQ(std::count(doc_cols.begin(), doc_cols.end(), "contact_name"), 1);
  EXPECT_EQ(documents["rows"][0]["contact_name"], "typed by hand");

  const json& items = *section(e, "document_items");
  auto item_cols = items["columns"].get<std::vector<std::string>>();
  // Guards the step back by three below, which would be undefined on a shorter vector.
  ASSERT_GE(item_cols.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(item_cols.end() - 3, item_cols.end()),
            (std::vector<std::string>{"invoice_number", "product_code", "product_name"}));
  // The item holds product id 2, which is Ink. The next item's id 99 matches nothing, and its row
  // is kept with nulls.
  EXPECT_EQ(items["rows"][0]["product_name"], "Ink");
  EXPECT_TRUE(items["rows"][1]["product_code"].is_null());  // points to no product

  const json& users = *section(e, "users");
  for (const auto& c : users["columns"]) EXPECT_EQ(c.get<std::string>().find("password"), std::string::npos) << c;
  // Searches the rows for the value itself, so the hash is noticed under any column name.
  EXPECT_EQ(users["rows"].dump().find("secret-hash"), std::string::npos);

  // A table that does not exist gives an empty section marked as skipped, with no error. The whole
  // object is compared, so an extra or missing member fails too.
  EXPECT_EQ(*section(e, "crm_tasks"), (json{{"key", "crm_tasks"},
                                            {"columns", json::array()},
                                            {"rows", json::array()},
                                            {"skipped", true},
                                            {"error", nullptr}}));

  // Settings are rows of key and value, so secrets are dropped here by row and not by column.
  // `store_signature_path` stays, although a column named `signature_path` counts as sensitive in
  // the last test of this file.
  const json& settings = *section(e, "settings");
  EXPECT_EQ(settings["columns"], (json{"key", "value"}));
  std::vector<std::string> setting_keys;
  for (const auto& r : settings["rows"]) setting_keys.push_back(r["key"]);
  EXPECT_EQ(std::count(setting_keys.begin(), setting_keys.end(), "Smtp_Password"), 0);
  EXPECT_EQ(std::count(setting_keys.begin(), setting_keys.end(), "some_hash"), 0);
  EXPECT_EQ(std::count(setting_keys.begin(), setting_keys.end(), "store_signature_path"), 1);
  EXPECT_TRUE(std::is_sorted(setting_keys.begin(), setting_keys.end()));
}

// An empty list selects nothing, not everything. Repeated keys give one section, and unknown or
// differently capitalised ones are passed over without an error. The members outside the sections
// are filled in regardless.
TEST_F(Export, SelectsSectionsByExactKey) {
  struct Case {
    std::string_view name;
    json only;
    std::vector<std::string> keys;
  } cases[] = {
      {"empty list", json::array(), {}},
      {"twice, capitalised, unknown", {"users", "users", "Users", "nothing"}, {"users"}},
      {"tables in their fixed order", {"tags", "contacts", "settings"}, {"contacts", "tags", "settings"}},
  };
  for (const auto& c : cases) {
    auto e = exported(c.only);
    EXPECT_EQ(keys_of(e), c.keys) << c.name;
    EXPECT_TRUE(e["health"].is_null()) << c.name;
    EXPECT_EQ(e["app_version"], "3.8.7") << c.name;
  }
}

// A row's members come in byte order of their names; the columns keep the
// table's order. The remote form sorts the record's own members too.
TEST_F(Export, RowsAreSortedByNameWhileColumnsKeepTheirOrder) {
  // `call` gives the reply's text as sent. The order of the members has to be read from that text,
  // since a parsed `json` may sort them.
  auto reply = t.call("export_all_data", {{"only", {"document_items"}}});
  ASSERT_TRUE(reply.ok) << reply.text;
  auto at = [&](const std::string& s) { return reply.text.find(s); };
  EXPECT_LT(at("\"generated_at\""), at("\"app_version\""));  // the page's form: declared order
  // Cut at the first row, because the column list holds the same quoted names. The quotation marks
  // in the patterns keep `id` from matching inside `document_id`.
  auto row = reply.text.substr(at("\"rows\":[{"));
  EXPECT_LT(row.find("\"document_id\""), row.find("\"id\""));
  EXPECT_LT(row.find("\"id\""), row.find("\"line_total\""));

  auto remote_reply = remote(t.app, "export_all_data", {{"only", {"tags"}}});
  ASSERT_TRUE(remote_reply.ok()) << remote_reply.error();
  EXPECT_EQ(remote_reply->begin().key(), "app_version");
}

// Only contacts with business get a line; the sale of 100 with 30 paid leaves
// Zahra owing 70, and Ali, with nothing recorded, is left out.
TEST_F(Export, ContactBalancesComeFromTheContactsMoney) {
  // The fixture's sale has no amounts, so they are set here, along with one completed payment.
  t.db()->exec(
      "UPDATE documents SET total_amount = 100, payable_amount = 100, payment_status = 'partial' WHERE id = 1;"
      "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status) "
      "  VALUES (1, '2024-02-02', 30, 'cash', 'completed');");
  json e = exported({"contact_balances"});
  const json* b = section(e, "contact_balances");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->at("rows").size(), 1u) << b->dump();
  const json& z = b->at("rows")[0];
  EXPECT_EQ(z["contact_name"], "Zahra");
  EXPECT_EQ(z["document_count"], 1);
  // The purchase total is the full 100 the contact bought, while the debt is 100 - 30 = 70.
  // Nothing stands against it, so the net balance is +70: positive when the contact owes.
  EXPECT_EQ(z["purchase_total"], 100);
  EXPECT_EQ(z["debt_total"], 70);
  EXPECT_EQ(z["has_cheque"], false);
  EXPECT_EQ(z["net_balance"], 70);
}

// The fixture's stock of infinity stands on no stock card.
TEST_F(Export, TheHealthReportIsTheMemberHealth) {
  // `health` is asked for like a section but fills its own member, so the list of sections stays
  // empty.
  json e = exported({"health"});
  EXPECT_TRUE(e["sections"].empty());
  // The checks have a fixed number and order, and `stock_mismatch` is read by position. Adding or
  // moving a check means changing the count and the index here.
  ASSERT_EQ(e["health"]["checks"].size(), 19u);
  const json& stock = e["health"]["checks"][13];
  EXPECT_EQ(stock["key"], "stock_mismatch");
  ASSERT_EQ(stock["count"], 1);
  EXPECT_EQ(stock["items"][0]["label"], "Pen");
  // In byte order `checked_at` comes before `checks`: they first differ at e against s.
  EXPECT_EQ(e["health"].begin().key(), "checked_at");
  EXPECT_EQ(stock.begin().key(), "count");  // members in byte order of their names
}

// `passage` is the counterexample to `password_hash`: beginning with "pass" is not enough to make
// a column sensitive.
TEST(ExportColumns, SecretsAreFoundInAnyLetterCase) {
  struct Case {
    std::string_view name;
    bool sensitive;
  } cases[] = {{"password_hash", true},  {"AccessToken", true}, {"salt_value", true}, {"API_Key", true},
               {"signature_path", true}, {"name", false},       {"passage", false},   {"code", false}};
  for (const auto& c : cases) EXPECT_EQ(data_export::is_sensitive_column(c.name), c.sensitive) << c.name;
}

}  // namespace
}  // namespace orv::test
