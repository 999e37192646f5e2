// The table of what each command requires.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "access_control/access.h"

namespace orv::access {
namespace {

// Checks the table that says which permissions each command needs, without opening a database.
// required_permissions answers with a kind and a list of keys, and keys_of copies those keys into
// strings, so comparing the result checks their order as well as their content. The tests start
// with the table as a whole, go on to single commands and names outside it, then check the
// screens' own requirements and the reads that take their keys from screens. The expected lists
// are written out by hand, so a change to the table needs the same change here.
std::vector<std::string> keys_of(std::string_view command) {
  auto r = required_permissions(command);
  return {r.keys.begin(), r.keys.end()};
}

// The program's own list of changes holds 91 commands; the reads that follow
// the screens come on top, and no name is in two rows.
TEST(AccessTable, ListsEveryCommandOnceWithWhatItNeeds) {
  // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
  // problems themselves.
  EXPECT_EQ(access_table_problems(), std::vector<std::string>{});
  auto names = listed_commands();
  // The set drops repeats, so a name listed twice makes it smaller than the list.
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  std::size_t admin_only = 0, actions = 0;
  for (auto n : names) {
    auto r = required_permissions(n);
    EXPECT_NE(r.kind, Requirement::Kind::none) << n;
    // An admin-only command may have no keys. Any other listed command must name at least one, or
    // there would be no grant that opens it.
    if (r.kind == Requirement::Kind::admin_only)
      ++admin_only;
    else
      EXPECT_FALSE(r.keys.empty()) << n;
    // A command tied to no screen counts as an action; reads are tied to the screens that show
    // them.
    if (screens_of(n).empty()) ++actions;
  }
  EXPECT_EQ(admin_only, 1u);
  // Adding or removing a command that has no screen moves this count, so the number has to change
  // along with the table.
  EXPECT_EQ(actions, 92u);
  for (auto n : open_commands()) {
    EXPECT_EQ(required_permissions(n).kind, Requirement::Kind::none) << n;
    // Open commands and unknown names both answer none. has_access_decision tells them apart: it
    // is true for a command left open on purpose and false for a name nobody decided on.
    EXPECT_TRUE(has_access_decision(n)) << n;
  }
  EXPECT_FALSE(has_access_decision("no_such_command"));
}

// Lists of several keys stand in parentheses because the macro would otherwise split them at their
// commas. Adding and deleting a document payment differ by one key, invoices.create, which only
// the adding accepts.
TEST(AccessTable, RequirementsOfSampleCommands) {
  using V = std::vector<std::string>;
  EXPECT_EQ(required_permissions("clear_all_data").kind, Requirement::Kind::admin_only);
  EXPECT_EQ(keys_of("create_document"), V{"invoices.create"});
  EXPECT_EQ(keys_of("add_document_payment"), (V{"customers.manage", "cashflow.manage", "accounts.manage",
                                                "installments.manage", "invoices.create", "invoices.edit"}));
  EXPECT_EQ(keys_of("delete_document_payment"),
            (V{"customers.manage", "cashflow.manage", "accounts.manage", "installments.manage", "invoices.edit"}));
  EXPECT_EQ(keys_of("restore_database"), (V{"settings.manage", "settings.backup.restore"}));
  EXPECT_EQ(keys_of("add_tag"), (V{"customers.manage", "invoices.create", "invoices.edit"}));
  EXPECT_EQ(keys_of("add_cheque_received"),
            (V{"cheques.manage", "invoices.create", "invoices.edit", "accounts.manage"}));
  EXPECT_EQ(keys_of("export_all_data"), (V{"settings.manage", "settings.view", "settings.update"}));
  EXPECT_EQ(keys_of("get_users"), V{"users.manage"});
}

TEST(AccessTable, UnlistedAndNearMissNamesNeedNothing) {
  // The lookup is exact: another letter case, a trailing space, a missing last letter and the
  // empty name all miss the table. Real commands such as login and get_setting answer none as
  // well.
  constexpr std::string_view names[] = {"get_setting",     "set_setting",     "backup_database",      "login",
                                        "get_roles",       "bootstrap_admin", "no_such_command",      "Clear_all_data",
                                        "clear_all_data ", "CREATE_DOCUMENT", "create_documen",       "",
                                        "Get_documents",   "get_documents ",  "get_connection_status"};
  // The quotes in the message make a trailing space or an empty name visible.
  for (std::string_view n : names) EXPECT_EQ(required_permissions(n).kind, Requirement::Kind::none) << "'" << n << "'";
}

// The screens are the page's route guards.
TEST(AccessTable, ScreensOpenAsTheirRoutesAreGuarded) {
  using V = std::vector<std::string>;
  const std::pair<std::string_view, V> any_of[] = {
      {"documents", {"invoices.view", "invoices.create", "invoices.edit"}},
      {"document_detail", {"invoices.view"}},
      {"document_new", {"invoices.create"}},
      {"document_edit", {"invoices.edit"}},
      {"products", {"products.view", "products.manage"}},
      {"product_form", {"products.manage"}},
      {"contacts", {"customers.manage", "invoices.view"}},
      {"contact_form", {"customers.manage"}},
      {"contact_ledger", {"customers.manage", "invoices.view"}},
      {"cashflow", {"cashflow.manage"}},
      {"accounts", {"accounts.manage"}},
      {"installments", {"installments.manage"}},
      {"cheques", {"cheques.manage"}},
      {"receivables", {"invoices.view", "cashflow.manage"}},
      {"profit_loss", {"reports.view"}},
      {"crm", {"customers.manage"}},
      {"sms_campaigns", {"customers.manage"}},
      {"settings", {"settings.manage", "settings.view", "settings.update"}},
  };
  std::map<std::string_view, Requirement> by_name;
  for (const auto& s : screens()) by_name[s.name] = s.requirement;
  // The 18 screens above and the three checked at the end make 21. A new screen fails here until
  // it gets an expectation.
  EXPECT_EQ(by_name.size(), std::size(any_of) + 3);
  for (const auto& [name, keys] : any_of) {
    // This must come before the lookups below, because operator[] would quietly insert an entry
    // for a missing name.
    ASSERT_TRUE(by_name.count(name)) << name;
    EXPECT_EQ(by_name[name].kind, Requirement::Kind::any_of) << name;
    EXPECT_EQ(V(by_name[name].keys.begin(), by_name[name].keys.end()), keys) << name;
  }
  EXPECT_EQ(by_name["users_roles"].kind, Requirement::Kind::admin_only);
  EXPECT_EQ(by_name["dashboard"].kind, Requirement::Kind::none);
  EXPECT_EQ(by_name["calendar"].kind, Requirement::Kind::none);
}

// A read needs any key of the screens that show it, in the screens' order.
TEST(AccessTable, AReadNeedsAnyKeyOfTheScreensThatShowIt) {
  using V = std::vector<std::string>;
  // No key is repeated when several screens share it. get_receivables starts with
  // customers.manage, which the receivables screen does not hold, so a screen placed before it
  // must show that read too.
  const std::pair<std::string_view, V> cases[] = {
      {"get_documents", {"invoices.view", "invoices.create", "invoices.edit", "cheques.manage"}},
      {"get_products", {"invoices.create", "invoices.edit", "products.view", "products.manage"}},
      {"get_account_ledger", {"accounts.manage"}},
      {"get_cheques_received", {"cheques.manage"}},
      {"get_receivables", {"customers.manage", "invoices.view", "cashflow.manage"}},
      {"get_profit_loss_report", {"reports.view"}},
      {"get_incomes", {"cashflow.manage"}},
      {"get_database_path", {"settings.manage", "settings.view", "settings.update"}},
  };
  for (const auto& [name, keys] : cases) {
    EXPECT_EQ(required_permissions(name).kind, Requirement::Kind::any_of) << name;
    EXPECT_EQ(keys_of(name), keys) << name;
  }
  EXPECT_EQ(screens_of("get_account_ledger"), std::vector<std::string_view>{"accounts"});
  // create_document has a key of its own but no screen, which makes it one of the actions counted
  // in the first test.
  EXPECT_EQ(screens_of("create_document"), std::vector<std::string_view>{});
}

}  // namespace
}  // namespace orv::access
