// Who may read what: each read answers only users who may open a screen that
// shows it, on the page's path and over the network alike, with the same
// answer the administrator gets; a refusal is the gate's text and changes
// nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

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
    admin_token = token_for("admin", kAdminPassword);
  }

  // The page's answer for `user`: the reply's text, or the refusal's.
  std::string local(std::optional<std::int64_t> user, const std::string& name, const json& args) {
    DesktopUser as(user);
    return t.call(name, args).text;
  }
  // The server's answer: its status and body.
  std::string remote(const std::string& token, const std::string& name, const json& payload) {
    auto r = invoke(token, name, payload);
    return r ? std::to_string(r->status) + " " + r->body : "no reply";
  }

  std::int64_t contact = 0, product = 0, document = 0;
  std::map<char, std::int64_t> users;
  std::map<char, std::string> tokens;
  std::string admin_token;
};

struct ReadCase {
  const char* command;
  const char* args;     // the page's arguments
  const char* payload;  // the server's parameters
  const char* readers;  // the seeded roles that may read it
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
  const std::string refused_remotely = std::string(R"(403 {"success":false,"error":")") + access_denied + "\"}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    json args = json::parse(c.args), payload = json::parse(c.payload);
    std::string admin_local = local(admin_id, c.command, args);
    std::string admin_remote = remote(admin_token, c.command, payload);
    ASSERT_EQ(admin_remote.substr(0, 4), "200 ");
    ASSERT_EQ(admin_remote.find(R"("success":false)"), std::string::npos) << admin_remote;
    for (const auto& [letter, role] : kRoles) {
      bool reads = std::string(c.readers).find(letter) != std::string::npos;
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
  const std::pair<const char*, const char*> open[] = {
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
      return t.call(name, json::parse(args));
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

}  // namespace
}  // namespace orv::test
