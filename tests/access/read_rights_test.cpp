// Who may read what: each read answers only users who may open a screen that
// shows it, on the page's path and over the network alike, with the same
// answer the administrator gets; a refusal is the gate's text and changes
// nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "access_control/access.h"
#include "local_session/current_user.h"
#include "server/server_http_support.h"
#include "support/harness.h"
#include "support/table_dump.h"

namespace orv::test {
namespace {

using access::texts::access_denied;
using access::texts::sign_in_first;

// The five seeded roles other than the administrator, by letter.
const std::map<char, std::int64_t> kRoles = {
    {'S', 2},  // sales_operator
    {'C', 3},  // cashier
    {'W', 4},  // warehouse_keeper
    {'A', 5},  // accountant
    {'V', 6},  // viewer
};

class ReadRights : public ServerHttpTest {
 protected:
  void SetUp() override {
    ServerHttpTest::SetUp();
    // A little of everything, written as the administrator at the desktop
    // would, so that every read has money to hand out.
    {
      auto g = t.db();
      contact = g->insert("INSERT INTO contacts (name, phone_fax) VALUES ('مشتری', '0912')");
      g->run(
          "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, "
          "contact_name, status) VALUES ('C-1', 'ملت', 700, '2024-01-10', '2024-02-10', ?1, 'مشتری', 'pending')",
          contact);
    }
    DesktopUser as(admin_id);
    json p = {{"code", "P1"},       {"name", "کالا"},    {"item_type", "good"},   {"category", nullptr},
              {"unit", nullptr},    {"sale_price", 500}, {"purchase_price", 300}, {"initial_stock", 4},
              {"reorder_point", 0}, {"note", nullptr}};
    product = call_ok(t.app, "add_product", {{"product", p}}).get<std::int64_t>();
    json d = {{"document_type", "sale"},
              {"contact_id", contact},
              {"date", "2024-01-10"},
              {"subtotal", 1000},
              {"tax_enabled", false},
              {"tax_mode", "percent"},
              {"tax_rate", 0},
              {"tax_value", 0},
              {"discount_enabled", false},
              {"discount_mode", "percent"},
              {"discount_rate", 0},
              {"discount_value", 0},
              {"payable_amount", 1000},
              {"adjustment_scope", "invoice"},
              {"currency_label", "تومان"},
              {"currency_precision", 0}};
    json items = json::array({{{"product_id", product}, {"quantity", 2}, {"unit_price", 500}, {"line_total", 1000}}});
    document = call_ok(t.app, "create_document", {{"document", d}, {"items", items}})["id"].get<std::int64_t>();
    json plan = {{"down_payment", 0},
                 {"profit_percentage", 0},
                 {"number_of_installments", 2},
                 {"installment_period", "monthly"},
                 {"start_date", "2020-01-01"}};
    call_ok(t.app, "create_installment_plan", {{"documentId", document}, {"plan", plan}});
    // Time has passed since: the flags are behind until the overdue list is read.
    t.db()->run("UPDATE installments SET is_overdue = 0, overdue_days = 0, status = 'unpaid'");
    for (const auto& [letter, role] : kRoles) {
      std::string name = std::string("user-") + letter;
      users[letter] = add_user(name, "pass-" + name, role);
      tokens[letter] = token_for(name, "pass-" + name);
    }
    admin_token = token_for("admin", std::string(kAdminPassword));
  }

  // The page's answer for `user`: the reply's text, or the refusal's.
  std::string local(std::optional<std::int64_t> user, std::string_view name, const json& args) {
    DesktopUser as(user);
    return t.call(std::string(name), args).text;
  }
  // The server's answer: its status and body.
  std::string remote(const std::string& token, std::string_view name, const json& payload) {
    auto r = invoke(token, std::string(name), payload);
    return r ? std::to_string(r->status) + " " + r->body : "no reply";
  }

  std::int64_t contact = 0, product = 0, document = 0;
  std::map<char, std::int64_t> users;
  std::map<char, std::string> tokens;
  std::string admin_token;
};

struct ReadCase {
  std::string_view command;
  std::string_view args;     // the page's arguments
  std::string_view payload;  // the server's parameters
  std::string_view readers;  // the seeded roles that may read it
};

// Each seeded role against the reads of each screen, on both paths.
TEST_F(ReadRights, EachSeededRoleReadsWhatItsScreensShowOnBothPaths) {
  const ReadCase cases[] = {
      {"get_documents", "{}", "{}", "SCAV"},
      {"get_document_detail", R"({"id": 1})", R"({"id": 1})", "SCAV"},
      {"get_document_payments", R"({"documentId": 1})", R"({"document_id": 1})", "SCAV"},
      {"generate_invoice_number", "{}", "{}", "SC"},
      {"get_products", "{}", "{}", "SCWV"},
      {"get_product_kardex", R"({"productId": 1})", R"({"product_id": 1})", "SWV"},
      {"get_product_cost_layers", R"({"productId": 1})", R"({"product_id": 1})", "SWV"},
      {"product_has_invoice_usage", R"({"id": 1})", R"({"id": 1})", "W"},
      {"preview_fifo_sale_price", R"({"productId": 1, "quantity": 1})", R"({"product_id": 1, "quantity": 1})", "SC"},
      {"get_contacts", "{}", "{}", "SCAV"},
      {"get_contact_summaries", "{}", "{}", "SCAV"},
      {"get_contact_ledger", R"({"contactId": 1})", R"({"contact_id": 1})", "SCAV"},
      {"get_contact_transactions", R"({"contactId": 1})", R"({"contact_id": 1})", "SCAV"},
      {"get_receivables", "{}", "{}", "SCAV"},
      {"get_payables", "{}", "{}", "SCAV"},
      {"get_receivables_summary", "{}", "{}", "SCAV"},
      {"get_manual_debts", "{}", "{}", "SCAV"},
      {"get_contact_installment_debts", "{}", "{}", "SCAV"},
      {"list_overdue_installments", "{}", "{}", "A"},
      {"get_installment_sale_by_document", R"({"documentId": 1})", R"({"document_id": 1})", "SCAV"},
      {"get_financial_accounts", "{}", "{}", "SCAV"},
      {"get_account_ledger", R"({"accountId": 1})", R"({"account_id": 1})", "CA"},
      {"get_accounts_summary", "{}", "{}", "CA"},
      {"get_cheques_received", "{}", "{}", "A"},
      {"get_cheque_received_stats", "{}", "{}", "A"},
      {"get_upcoming_cheques", R"({"days": 3650})", R"({"days": 3650})", "A"},
      {"get_cheque_books", "{}", "{}", "A"},
      {"get_unused_cheques", "{}", "{}", "SCAV"},
      {"get_database_path", "{}", "{}", "V"},
      {"get_database_health", "{}", "{}", "V"},
  };
  const std::string refused_remotely =
      std::string(R"(403 {"success":false,"error":")") + std::string(access_denied) + "\"}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    json args = json::parse(c.args), payload = json::parse(c.payload);
    std::string admin_local = local(admin_id, c.command, args);
    std::string admin_remote = remote(admin_token, c.command, payload);
    ASSERT_EQ(admin_remote.substr(0, 4), "200 ");
    ASSERT_EQ(admin_remote.find(R"("success":false)"), std::string::npos) << admin_remote;
    for (const auto& [letter, role] : kRoles) {
      bool reads = c.readers.find(letter) != std::string_view::npos;
      SCOPED_TRACE(std::string("role ") + letter);
      EXPECT_EQ(local(users[letter], c.command, args), reads ? admin_local : std::string(access_denied));
      EXPECT_EQ(remote(tokens[letter], c.command, payload), reads ? admin_remote : refused_remotely);
    }
    // Nobody signed in at the desktop reads nothing.
    EXPECT_EQ(local(std::nullopt, c.command, args), sign_in_first);
  }
}

// A role's grants decide, not its name: a user without roles reads nothing,
// and a grant given to the warehouse keeper opens that screen's reads at the
// next call, on both paths.
TEST_F(ReadRights, GrantsDecideFromTheNextCall) {
  auto lonely = add_user("lonely", "lonely-pass", 4);
  {
    auto g = t.db();
    g->run("DELETE FROM user_roles WHERE user_id = ?1", lonely);
  }
  std::string token = token_for("lonely", "lonely-pass");
  EXPECT_EQ(local(lonely, "get_products", json::object()), access_denied);
  EXPECT_EQ(remote(token, "get_products", json::object()).substr(0, 4), "403 ");

  EXPECT_EQ(local(users['W'], "get_documents", json::object()), access_denied);
  {
    auto g = t.db();
    g->run(
        "INSERT INTO role_permissions (role_id, permission_id) SELECT 4, id FROM permissions "
        "WHERE key = 'invoices.view'");
  }
  EXPECT_EQ(local(users['W'], "get_documents", json::object()), local(admin_id, "get_documents", json::object()));
  EXPECT_EQ(remote(tokens['W'], "get_documents", json::object()), remote(admin_token, "get_documents", json::object()));
}

// The overdue list brings the installments' flags up to date as it reads; a
// refused call leaves them as they were, on both paths.
TEST_F(ReadRights, ARefusedReadChangesNothing) {
  auto rows = [&] { return dump_tables(t.db().conn(), {"installments", "installment_sales"}); };
  const std::string before = rows();
  EXPECT_EQ(local(users['V'], "list_overdue_installments", json::object()), access_denied);
  EXPECT_EQ(remote(tokens['V'], "list_overdue_installments", json::object()).substr(0, 4), "403 ");
  EXPECT_EQ(local(std::nullopt, "list_overdue_installments", json::object()), sign_in_first);
  EXPECT_EQ(rows(), before);

  // The accountant's read does the refresh, so the dump above could have moved.
  EXPECT_NE(local(users['A'], "list_overdue_installments", json::object()), access_denied);
  EXPECT_NE(rows(), before);
}

// Sign-in, the settings the page starts with and the connection heartbeat run
// before anyone signs in, as they always did.
TEST_F(ReadRights, TheSignInScreensCommandsRunWithNobodySignedIn) {
  const std::pair<std::string_view, std::string_view> open[] = {
      {"get_session_info", "{}"},
      {"get_setting", R"({"key": "theme"})"},
      {"get_roles", "{}"},
      {"get_permissions", "{}"},
      {"get_role_permission_ids", R"({"roleId": 2})"},
      {"is_admin_password_default", "{}"},
      {"get_connection_status", "{}"},
      {"update_connection_heartbeat", R"({"clientId": "desk"})"},
  };
  for (const auto& [name, args] : open) {
    auto r = [&] {
      DesktopUser nobody(std::nullopt);
      return t.call(std::string(name), json::parse(args));
    }();
    EXPECT_TRUE(r.ok) << name << ": " << r.text;
  }
}

// Where the server keeps its file is told only to a remote user who may open
// the settings screen; the desktop's own footer shows it to whoever sits there.
TEST_F(ReadRights, TheConnectionStatusKeepsTheFilesPathFromRemoteUsersWithoutSettings) {
  auto path_in = [](const std::string& answer) {
    auto body = json::parse(answer.substr(answer.find(' ') + 1));
    return body["data"]["database_path"].get<std::string>();
  };
  auto desk = json::parse(local(users['W'], "get_connection_status", json::object()));
  const std::string path = desk["database_path"];
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path_in(remote(admin_token, "get_connection_status", json::object())), path);
  EXPECT_EQ(path_in(remote(tokens['V'], "get_connection_status", json::object())), path);
  EXPECT_EQ(path_in(remote(tokens['W'], "get_connection_status", json::object())), "");
}

// The calendar's money events follow the reads of the screens that show the
// same data: each seeded role gets exactly the administrator's events of the
// kinds whose read it may run, on both paths; nobody signed in gets none.
TEST_F(ReadRights, TheCalendarShowsEachRoleOnlyTheKindsItsReadsAllow) {
  {
    auto g = t.db();
    auto ic = g->insert("INSERT INTO income_categories (name) VALUES ('اجاره')");
    auto ec = g->insert("INSERT INTO expense_categories (name) VALUES ('برق')");
    g->run(
        "INSERT INTO incomes (income_number, income_date, category_id, amount, total_amount) "
        "VALUES ('I-1', '2024-01-12', ?1, 90, 90)",
        ic);
    g->run(
        "INSERT INTO expenses (expense_number, expense_date, category_id, amount, total_amount) "
        "VALUES ('E-1', '2024-01-13', ?1, 40, 40)",
        ec);
    g->run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
        "VALUES ('X-1', 'ملی', 300, '2024-01-05', '2024-03-01', 'فروشنده', 'issued')");
  }
  const json args = {{"startDate", "2000-01-01"}, {"endDate", "2100-01-01"}};
  const json payload = {{"start_date", "2000-01-01"}, {"end_date", "2100-01-01"}};
  auto kinds_of = [](const json& events) {
    std::set<std::string> out;
    for (const auto& e : events) out.insert(e["event_type"].get<std::string>());
    return out;
  };
  auto remote_events = [&](const std::string& token) {
    auto answer = remote(token, "get_financial_events", payload);
    EXPECT_EQ(answer.substr(0, 4), "200 ") << answer;
    return json::parse(answer.substr(4))["data"];
  };
  const json everything = json::parse(local(admin_id, "get_financial_events", args));
  const std::set<std::string> all_kinds = {"cheque_received", "cheque_issued", "installment",
                                           "income",          "expense",       "sale"};
  ASSERT_EQ(kinds_of(everything), all_kinds);
  EXPECT_EQ(remote_events(admin_token), everything);

  for (const auto& [letter, role] : kRoles) {
    SCOPED_TRACE(std::string("role ") + letter);
    json expected = json::array();
    for (const auto& e : everything) {
      auto read = access::read_of_event_kind(e["event_type"].get<std::string>());
      ASSERT_FALSE(read.empty());
      if (local(users[letter], std::string(read), json::object()) != access_denied) expected.push_back(e);
    }
    EXPECT_EQ(json::parse(local(users[letter], "get_financial_events", args)), expected);
    EXPECT_EQ(remote_events(tokens[letter]), expected);
  }
  // The two refusals found from outside: the warehouse keeper reads no money
  // at all, and the cashier no incomes or expenses.
  EXPECT_EQ(json::parse(local(users['W'], "get_financial_events", args)), json::array());
  auto cashier = kinds_of(json::parse(local(users['C'], "get_financial_events", args)));
  EXPECT_EQ(cashier.count("income") + cashier.count("expense"), 0u);
  EXPECT_EQ(json::parse(local(std::nullopt, "get_financial_events", args)), json::array());

  // The reminders beside them stay every user's own calendar.
  {
    DesktopUser as(users['W']);
    EXPECT_TRUE(
        t.call("add_calendar_reminder", {{"reminder", {{"event_date", "2024-01-20"}, {"title", "یادآوری"}}}}).ok);
  }
  EXPECT_EQ(json::parse(local(users['W'], "get_calendar_reminders", args)).size(), 1u);
}

// The initial administrator password is read by the administrator and by the
// first start (nobody signed in, at this desktop); no other user, and nobody
// over the network but the administrator.
TEST_F(ReadRights, TheInitialPasswordIsTheAdministratorsAndTheFirstStartsOnly) {
  const json key = {{"key", "default_admin_password"}};
  const std::string initial = json("586").dump();
  EXPECT_EQ(local(std::nullopt, "get_setting", key), initial);
  EXPECT_EQ(local(admin_id, "get_setting", key), initial);
  auto admin_remote = remote(admin_token, "get_setting", key);
  ASSERT_EQ(admin_remote.substr(0, 4), "200 ");
  EXPECT_EQ(json::parse(admin_remote.substr(4))["data"], "586") << admin_remote;
  for (const auto& [letter, role] : kRoles) {
    SCOPED_TRACE(std::string("role ") + letter);
    EXPECT_EQ(local(users[letter], "get_setting", key), access::texts::admin_only);
    auto answer = remote(tokens[letter], "get_setting", key);
    EXPECT_EQ(answer.find("586"), std::string::npos) << answer;
    EXPECT_NE(answer.find(access::texts::admin_only), std::string::npos) << answer;
    // Other settings stay open to them.
    EXPECT_EQ(local(users[letter], "get_setting", {{"key", "theme"}}),
              local(admin_id, "get_setting", {{"key", "theme"}}));
  }
}

// The SMS gateway's key is the administrator's alone: whoever else may open
// the SMS screens learns only that one is set, and cannot replace it; the
// line number stays theirs to set. The network server offers none of these.
TEST_F(ReadRights, OnlyTheAdministratorReadsOrWritesTheSmsKey) {
  {
    DesktopUser as(admin_id);
    ASSERT_TRUE(t.call("set_sms_setting", {{"key", "api_key"}, {"value", "SECRET-KEY"}}).ok);
    ASSERT_TRUE(t.call("set_sms_setting", {{"key", "line_number"}, {"value", "3000"}}).ok);
  }
  EXPECT_EQ(json::parse(local(admin_id, "get_sms_settings", json::object())),
            json::parse(R"([{"key":"api_key","value":"SECRET-KEY"},{"key":"line_number","value":"3000"}])"));
  const json hidden = json::parse(R"([{"key":"api_key","value":null},{"key":"line_number","value":"3000"}])");
  int readers = 0;
  for (const auto& [letter, role] : kRoles) {
    SCOPED_TRACE(std::string("role ") + letter);
    std::string seen = local(users[letter], "get_sms_settings", json::object());
    EXPECT_EQ(seen.find("SECRET-KEY"), std::string::npos) << seen;
    if (seen != access_denied) {
      ++readers;
      EXPECT_EQ(json::parse(seen), hidden);
    }
    // Refused by the gate (no SMS screen) or by the body (not the administrator).
    std::string wrote = local(users[letter], "set_sms_setting", {{"key", "api_key"}, {"value", "MINE"}});
    EXPECT_TRUE(wrote == access_denied || wrote == access::texts::admin_only) << wrote;
    for (std::string_view name : {"get_sms_settings", "set_sms_setting"}) {
      auto answer = remote(tokens[letter], name, {{"key", "api_key"}, {"value", "MINE"}});
      EXPECT_NE(answer.find(R"("success":false)"), std::string::npos) << answer;
      EXPECT_EQ(answer.find("SECRET-KEY"), std::string::npos) << answer;
    }
  }
  EXPECT_GT(readers, 0);
  EXPECT_EQ(t.db()->one_text("SELECT value FROM sms_settings WHERE key = 'api_key'"), "SECRET-KEY");
  // A user with the customers' right still sets the line.
  EXPECT_EQ(local(users['S'], "set_sms_setting", {{"key", "line_number"}, {"value", "4000"}}), "null");
  // With no key set, nobody but the administrator sees a row for it.
  {
    DesktopUser as(admin_id);
    ASSERT_TRUE(t.call("set_sms_setting", {{"key", "api_key"}, {"value", ""}}).ok);
  }
  EXPECT_EQ(json::parse(local(users['S'], "get_sms_settings", json::object())),
            json::parse(R"([{"key":"line_number","value":"4000"}])"));
}

}  // namespace
}  // namespace orv::test
