// The table of what each command requires.
#include <gtest/gtest.h>

#include <set>

#include "access_control/access.h"

namespace orv::access {
namespace {

std::vector<std::string> keys_of(std::string_view command) {
  auto r = required_permissions(command);
  return {r.keys.begin(), r.keys.end()};
}

TEST(AccessTable, ListsNinetyOneCommandsOnceEach) {
  auto names = listed_commands();
  EXPECT_EQ(names.size(), 91u);
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  std::size_t admin_only = 0;
  for (auto n : names) {
    auto r = required_permissions(n);
    EXPECT_NE(r.kind, Requirement::Kind::none) << n;
    if (r.kind == Requirement::Kind::admin_only)
      ++admin_only;
    else
      EXPECT_FALSE(r.keys.empty()) << n;
  }
  EXPECT_EQ(admin_only, 1u);
}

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
  const char* names[] = {"get_documents",   "set_setting",     "backup_database", "login",
                         "get_roles",       "bootstrap_admin", "no_such_command", "Clear_all_data",
                         "clear_all_data ", "CREATE_DOCUMENT", "create_documen",  ""};
  for (const char* n : names) EXPECT_EQ(required_permissions(n).kind, Requirement::Kind::none) << "'" << n << "'";
}

}  // namespace
}  // namespace orv::access
