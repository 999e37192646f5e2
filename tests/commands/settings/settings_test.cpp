// Settings by key, the network mode, the server port and text flags.
#include <gtest/gtest.h>

#include <regex>

#include "access/users_fixture.h"
#include "access_control/access.h"
#include "commands/inventory/cost_layers.h"
#include "commands/settings/settings.h"

namespace orv::test {
namespace {

// The tests mix commands with direct table access: store plants rows that the setters would
// refuse, and stored shows what a command really left behind, whatever its reply said.
class SettingsCommands : public UsersTest {
 protected:
  // Passing std::nullopt writes a row whose value is NULL, which the tests keep apart from both a
  // missing row and an empty text.
  void store(const std::string& key, std::optional<std::string> value) {
    auto g = t.db();
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", key, value);
  }
  // The tests read std::nullopt as "no such row", so comparing with it after a refused write
  // proves that nothing was inserted.
  std::optional<std::string> stored(const std::string& key) {
    auto g = t.db();
    return g->one_text("SELECT value FROM settings WHERE key = ?1", key);
  }
};

TEST_F(SettingsCommands, GetAndSetByExactKey) {
  EXPECT_EQ(t.ok("get_setting", {{"key", "theme"}}), "light");
  // Keys are compared case by case, and an unknown key answers null instead of an error.
  EXPECT_TRUE(t.ok("get_setting", {{"key", "Theme"}}).is_null());
  EXPECT_TRUE(t.ok("get_setting", {{"key", "no_such_key"}}).is_null());
  EXPECT_EQ(t.ok("get_setting", {{"key", "last_backup"}}), "");

  EXPECT_TRUE(t.ok("set_setting", {{"key", "theme"}, {"value", "dark"}}).is_null());
  EXPECT_EQ(t.ok("get_setting", {{"key", "theme"}}), "dark");
  // Setting an unknown key creates it, and an empty value is kept as a real value: it reads back
  // as "" and not as null.
  EXPECT_TRUE(t.ok("set_setting", {{"key", "brand_new"}, {"value", ""}}).is_null());
  EXPECT_EQ(t.ok("get_setting", {{"key", "brand_new"}}), "");

  // A row holding NULL is a third state: unlike a missing key it makes get_setting fail, and the
  // error text is compared word for word.
  store("broken", std::nullopt);
  EXPECT_EQ(t.fails("get_setting", {{"key", "broken"}}), "Invalid column type Null at index: 0, name: value");
}

TEST_F(SettingsCommands, NetworkModeIsStoredOnlyInItsThreeSpellings) {
  // No mode has been stored yet, so this is the default.
  EXPECT_EQ(t.ok("get_network_mode"), "local");
  for (std::string_view bad : {"Server", "SERVER", " server", "server ", ""}) {
    EXPECT_EQ(t.fails("set_network_mode", {{"mode", bad}}), settings::texts::invalid_mode) << bad;
    // Checked inside the loop, so a refused spelling that still left a row behind is caught at
    // once.
    EXPECT_EQ(stored("network_mode"), std::nullopt);
  }
  for (std::string_view mode : {"server", "client", "local"}) {
    EXPECT_TRUE(t.ok("set_network_mode", {{"mode", mode}}).is_null());
    EXPECT_EQ(t.ok("get_network_mode"), mode);
  }
  // The generic setter stores anything; the mode is then read back as it stands.
  t.ok("set_setting", {{"key", "network_mode"}, {"value", "SERVER"}});
  EXPECT_EQ(t.ok("get_network_mode"), "SERVER");
  EXPECT_EQ(settings::read_network_mode(t.app), "SERVER");
  // The mode reader takes NULL as "not set" and falls back to local, although get_setting fails on
  // such a row.
  store("network_mode", std::nullopt);
  EXPECT_EQ(settings::read_network_mode(t.app), "local");
  // With a bare App the readers must still answer their defaults, so callers need no check of
  // their own beforehand.
  App no_db;
  EXPECT_EQ(settings::read_network_mode(no_db), "local");
  EXPECT_EQ(settings::read_server_port(no_db), 8080);
}

TEST_F(SettingsCommands, StoredPortTexts) {
  EXPECT_EQ(t.ok("get_server_port"), 8080);
  struct Case {
    std::optional<std::string> text;
    int port;
  };
  // A text counts as a port if it is digits with at most one leading plus and its value lies in 0
  // to 65535; all else reads as 8080. Leading zeros do not matter, so the long zero-padded text
  // still gives 9090, while 65536 is one past the range and falls back. "0" stays 0 and is not
  // taken for unset.
  const Case cases[] = {
      {"9090", 9090},  {"+9090", 9090},  {"09090", 9090}, {"0000000000009090", 9090},
      {"0", 0},        {"65535", 65535}, {" 9090", 8080}, {"9090 ", 8080},
      {"-9090", 8080}, {"90.90", 8080},  {"65536", 8080}, {"", 8080},
      {"+", 8080},     {"++9090", 8080}, {"٩٠٩٠", 8080},  {std::nullopt, 8080},
  };
  for (const auto& c : cases) {
    store("server_port", c.text);
    EXPECT_EQ(settings::read_server_port(t.app), c.port) << c.text.value_or("NULL");
  }
  // The loop called the reader directly; this checks that the command gives the stored port too.
  store("server_port", "7000");
  EXPECT_EQ(t.ok("get_server_port"), 7000);
}

TEST_F(SettingsCommands, SetServerPortTakesOnlyPortNumbers) {
  EXPECT_TRUE(t.ok("set_server_port", {{"port", 65535}}).is_null());
  EXPECT_EQ(stored("server_port"), "65535");
  EXPECT_TRUE(t.ok("set_server_port", {{"port", 0}}).is_null());
  EXPECT_EQ(stored("server_port"), "0");
  struct Case {
    json port;
    std::string_view reason;
  };
  // The setter is stricter than the reader of stored text: "8080" as a JSON string is refused, not
  // converted. Each reason is only the tail of the message; the loop puts the common prefix before
  // it.
  const Case cases[] = {
      {65536, "invalid value: integer `65536`, expected u16"},
      {-1, "invalid value: integer `-1`, expected u16"},
      {80.5, "invalid type: floating point `80.5`, expected u16"},
      {"8080", "invalid type: string \"8080\", expected u16"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(t.fails("set_server_port", {{"port", c.port}}),
              std::string("invalid args `port` for command `set_server_port`: ") + std::string(c.reason));
  // The last accepted write was 0, so this shows that none of the four refusals touched the row.
  EXPECT_EQ(stored("server_port"), "0");
}

TEST_F(SettingsCommands, RemotePeersReadAndWriteSettingsButNotTheNetworkOnes) {
  auto viewer = add_user("viewer", {kViewer});
  // Remote parameters may come as an array in field order, key then value, or as an object with
  // names; both forms are used here.
  EXPECT_TRUE(remote(viewer, "set_setting", json::array({"theme", "dark"}))->is_null());
  EXPECT_EQ(*remote(viewer, "get_setting", {{"key", "theme"}}), "dark");
  EXPECT_TRUE(remote(viewer, "get_setting", {{"key", "nothing"}})->is_null());
  EXPECT_EQ(remote(viewer, "set_setting", {{"key", "theme"}}).error(), "Invalid parameters: missing field `value`");
  EXPECT_EQ(remote(viewer, "set_setting", json::array({"theme"})).error(),
            "Invalid parameters: invalid length 1, expected struct __Params with 2 elements");
  EXPECT_EQ(remote(viewer, "set_setting", 5).error(),
            "Invalid parameters: invalid type: integer `5`, expected struct __Params");

  // The generic setter must refuse these two keys remotely, or it would be a way round the
  // local-only commands below. Locally it does accept network_mode.
  for (std::string_view key : {"network_mode", "server_port"}) {
    EXPECT_EQ(remote(viewer, "set_setting", {{"key", key}, {"value", "server"}}).error(),
              settings::texts::network_setting_local_only);
    EXPECT_EQ(stored(std::string(key)), std::nullopt);
  }
  // The arguments include a valid mode and port, so the refusal cannot come from a missing field.
  for (std::string_view local_only :
       {"get_network_mode", "set_network_mode", "get_server_port", "set_server_port", "get_server_lan_urls"})
    EXPECT_EQ(remote(viewer, std::string(local_only), {{"mode", "server"}, {"port", 1}}).error(),
              std::string("Unknown command: ") + std::string(local_only));
  EXPECT_EQ(stored("network_mode"), std::nullopt);
}

// A mark other than "true" would make the next opening throw away every cost
// layer and allocation, so no caller may write it, the administrator included.
TEST_F(SettingsCommands, NobodyRewritesTheMarkOfBuiltCostLayers) {
  auto admin = add_admin();
  sign_in(admin);
  const std::string key(settings::keys::kCostLayersBuilt);
  EXPECT_EQ(stored(key), "true");
  EXPECT_EQ(t.fails("set_setting", {{"key", key}, {"value", "false"}}), settings::texts::program_setting);
  EXPECT_EQ(remote(admin, "set_setting", {{"key", key}, {"value", "no"}}).error(), settings::texts::program_setting);
  // The array form must meet the same check as the named one, even with an empty value.
  EXPECT_EQ(remote(admin, "set_setting", json::array({key, ""})).error(), settings::texts::program_setting);
  EXPECT_EQ(stored(key), "true");
  // Only writing is closed; the mark can still be read.
  EXPECT_EQ(t.ok("get_setting", {{"key", key}}), "true");
}

// is_admin_password_default compares the administrator's password with this
// setting, so whoever may rewrite it can test guesses; only the administrator may.
TEST_F(SettingsCommands, OnlyTheAdministratorWritesTheInitialAdminPassword) {
  auto admin = add_admin();
  auto cashier = add_user("cashier", {kCashier});
  auto fake = add_user("fake", {kViewer});
  {
    auto g = t.db();
    g->run("UPDATE roles SET title = 'admin' WHERE id = ?1", kViewer);  // a title is no role name
  }
  const std::string key(settings::keys::kDefaultAdminPassword);
  json guess = {{"key", key}, {"value", "586"}};
  json other = {{"key", key}, {"value", "guess-1"}};

  // With nobody signed in the answer asks for a sign-in, not for the administrator.
  sign_in(std::nullopt);
  EXPECT_EQ(t.fails("set_setting", other), access::texts::sign_in_first);
  for (auto who : {cashier, fake}) {
    sign_in(who);
    EXPECT_EQ(t.fails("set_setting", other), access::texts::admin_only) << who;
    EXPECT_EQ(remote(who, "set_setting", other).error(), access::texts::admin_only) << who;
    EXPECT_EQ(remote(who, "set_setting", json::array({key, "guess-2"})).error(), access::texts::admin_only) << who;
    EXPECT_EQ(stored(key), std::nullopt);
    // No row exists yet the answer is true, so the command has a default to compare with when the
    // setting is missing.
    EXPECT_TRUE(t.ok("is_admin_password_default").get<bool>());
  }
  // Other settings stay writable by every signed-in user.
  EXPECT_TRUE(remote(cashier, "set_setting", {{"key", "theme"}, {"value", "dark"}})->is_null());

  sign_in(admin);
  // The answer follows the setting at each call: it turns false after this write and true again
  // once the matching value is stored.
  EXPECT_TRUE(t.ok("set_setting", other).is_null());
  EXPECT_EQ(stored(key), "guess-1");
  EXPECT_FALSE(t.ok("is_admin_password_default").get<bool>());
  EXPECT_TRUE(remote(admin, "set_setting", guess)->is_null());
  EXPECT_EQ(stored(key), "586");
  EXPECT_TRUE(t.ok("is_admin_password_default").get<bool>());
}

TEST_F(SettingsCommands, LanAddressesCarryTheStoredPort) {
  store("server_port", "9191");
  auto urls = t.ok("get_server_lan_urls");
  ASSERT_TRUE(urls.is_array());
  // An empty list is allowed, since the machine running the test may have no network address.
  EXPECT_LE(urls.size(), 2u);
  std::regex shape(R"(http://(\d{1,3})\.\d{1,3}\.\d{1,3}\.\d{1,3}:9191)");
  for (auto& u : urls) {
    std::smatch m;
    // The match results point into this string, so it needs a name that outlives the use of m
    // below.
    std::string s = u.get<std::string>();
    ASSERT_TRUE(std::regex_match(s, m, shape)) << s;
    // The captured first number keeps out loopback addresses, which other machines cannot reach.
    EXPECT_NE(m[1].str(), "127");
  }
  if (urls.size() == 2) {
    EXPECT_NE(urls[0], urls[1]);
  }
}

// The comparison is exact, with no trimming or case folding, so "True" and "1 " both count as no.
TEST(SettingsFlags, OnlyOneAndTrueAreYes) {
  for (std::string_view yes : {"1", "true"}) EXPECT_TRUE(settings::text_flag_is_true(yes)) << yes;
  for (std::string_view no : {"0", "", "True", "TRUE", "yes", " true", "true ", "1 ", "false"})
    EXPECT_FALSE(settings::text_flag_is_true(no)) << "'" << no << "'";
}

}  // namespace
}  // namespace orv::test
