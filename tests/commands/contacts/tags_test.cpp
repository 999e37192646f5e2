// Tags: names unique byte for byte, at most six per contact in the order given,
// and a failed replacement that leaves the contact's tags as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/contacts/contacts.h"
#include "commands/contacts/tags.h"
#include "support/admin.h"
#include "support/test_app.h"
#include "table/command.h"

namespace orv {
namespace {

using test::TestApp;

// GoogleTest makes a new fixture object for each test, and with it a new TestApp. Expectations
// such as exactly one or five tags in the list depend on starting with none.
class TagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sign_in_admin(t);
    auto g = t.db();
    // The contact goes in through plain SQL, so these tests do not lean on the command that adds
    // contacts. The insert's result is kept as the contact's id.
    contact = g->insert("INSERT INTO contacts (name) VALUES ('علی')");
  }
  std::int64_t tag(const std::string& name) { return t.ok("add_tag", {{"name", name}}).get<std::int64_t>(); }
  // The names are t0, t1 and so on, with ids in the same order. Names are unique, so a test can
  // call this once; a second call would ask for t0 again and be refused.
  std::vector<std::int64_t> tags(std::int64_t n) {
    std::vector<std::int64_t> out;
    for (std::int64_t i = 0; i < n; ++i) out.push_back(tag("t" + std::to_string(i)));
    return out;
  }
  // This builds the arguments and sends nothing, so the same shape can go to t.ok or t.fails.
  json set(std::int64_t c, const std::vector<std::int64_t>& ids) {
    return {{"payload", {{"contact_id", c}, {"tag_ids", ids}}}};
  }
  // The ids come back in slot order. This local call spells its parameter contactId, while the
  // remote form in the last test wants contact_id.
  json of(std::int64_t c) { return t.ok("get_contact_tags", {{"contactId", c}}); }
  // The command's reply shows the order but not the numbers, so a gap between slots is visible
  // only by reading the table.
  std::vector<std::int64_t> slots(std::int64_t c) {
    auto g = t.db();
    auto s = g->prepare("SELECT slot FROM contact_tags WHERE contact_id = ?1 ORDER BY slot");
    s.bind(1, c);
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.i64(0));
    return out;
  }

  TestApp t;
  std::int64_t contact = 0;
};

TEST_F(TagsTest, NamesAreTrimmedAndUniqueByteForByte) {
  auto id = tag("  مشتری ویژه\t");
  auto list = t.ok("get_tags");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], id);
  EXPECT_EQ(list[0]["name"], "مشتری ویژه");
  EXPECT_TRUE(list[0]["created_at"].is_string());

  // The trailing space matters: the name must be trimmed before it is compared, or this would pass
  // as a different name.
  EXPECT_EQ(t.fails("add_tag", {{"name", "مشتری ویژه "}}), orv::detail::texts::tag_name_taken);
  // A LAN client reads the same sentence, never the database's words.
  EXPECT_EQ(test::remote(t.app, "add_tag", {{"name", "مشتری ویژه"}}).error(), orv::detail::texts::tag_name_taken);
  // Letter case and a zero-width non-joiner make other names.
  tag("VIP");
  tag("vip");
  tag("مشتری\u200Cویژه");
  // A lone zero-width non-joiner is not trimmed as white space, so it counts as a name. It makes
  // the fifth tag, after the Persian name, VIP, vip and the joined variant.
  tag("\u200C");
  EXPECT_EQ(t.ok("get_tags").size(), 5u);
}

TEST_F(TagsTest, ABlankNameIsRefused) {
  auto id = tag("x");
  // The last value holds a no-break space and an ideographic space, so trimming has to reach
  // beyond ASCII.
  for (const std::string& blank : {std::string(""), std::string(" \t\r\n"), std::string("\u00A0\u3000")}) {
    EXPECT_EQ(t.fails("add_tag", {{"name", blank}}), tags::texts::name_required);
    EXPECT_EQ(t.fails("update_tag", {{"id", id}, {"name", blank}}), tags::texts::name_required);
  }
  auto list = t.ok("get_tags");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "x");
}

TEST_F(TagsTest, ListIsInByteOrderOfTheNames) {
  // By first byte, 2 is 0x32, B is 0x42, a is 0x61 and the Persian letter is 0xD8. An order that
  // ignored letter case would put apple before Banana.
  for (std::string_view n : {"برچسب", "apple", "Banana", "2nd"}) tag(std::string(n));
  std::vector<std::string> names;
  for (const auto& x : t.ok("get_tags")) names.push_back(x["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"2nd", "Banana", "apple", "برچسب"}));
}

TEST_F(TagsTest, RenameKeepsAssignmentsAndRefusesAnotherTagsName) {
  auto a = tag("a");
  auto b = tag("b");
  t.ok("set_contact_tags", set(contact, {a}));
  EXPECT_TRUE(t.ok("update_tag", {{"id", a}, {"name", " A "}}).is_null());
  // The uniqueness rule must not count the tag's own row, or saving a name unchanged would be
  // refused.
  EXPECT_TRUE(t.ok("update_tag", {{"id", a}, {"name", "A"}}).is_null());  // its own name
  EXPECT_EQ(t.fails("update_tag", {{"id", b}, {"name", "A"}}), orv::detail::texts::tag_name_taken);
  // Renaming an id that does not exist succeeds with null and creates nothing, as the two names
  // listed below show.
  EXPECT_TRUE(t.ok("update_tag", {{"id", 999}, {"name", "z"}}).is_null());

  std::vector<std::string> names;
  for (const auto& x : t.ok("get_tags")) names.push_back(x["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(of(contact), json({a}));
}

TEST_F(TagsTest, SetReplacesTheWholeSetInTheGivenOrder) {
  auto ids = tags(6);
  // The ids are deliberately out of ascending order, so a reply sorted by id would fail.
  t.ok("set_contact_tags", set(contact, {ids[4], ids[1], ids[5]}));
  EXPECT_EQ(of(contact), json({ids[4], ids[1], ids[5]}));
  EXPECT_EQ(slots(contact), (std::vector<std::int64_t>{1, 2, 3}));

  // This tag held slot 3 and now gets slot 1: slots follow the position in the new list, not the
  // earlier assignment.
  t.ok("set_contact_tags", set(contact, {ids[5]}));
  EXPECT_EQ(of(contact), json({ids[5]}));
  EXPECT_EQ(slots(contact), std::vector<std::int64_t>{1});

  t.ok("set_contact_tags", set(contact, ids));
  EXPECT_EQ(of(contact), json(ids));

  // An empty list is a valid replacement and clears the contact's tags.
  t.ok("set_contact_tags", set(contact, {}));
  EXPECT_EQ(of(contact), json::array());
}

TEST_F(TagsTest, ASeventhTagIsRefusedBeforeTheContactIsLookedAt) {
  auto ids = tags(6);
  t.ok("set_contact_tags", set(contact, {ids[0]}));
  auto seven = ids;
  // The seventh entry repeats the first, so there are just six different tags. The refusal is
  // still too_many, which shows that the length is checked before duplicates are noticed.
  seven.push_back(ids[0]);
  EXPECT_EQ(t.fails("set_contact_tags", set(contact, seven)), tags::texts::too_many);
  // No contact has this id, yet the answer is too_many and not not_found, which fixes the order of
  // the two checks.
  EXPECT_EQ(t.fails("set_contact_tags", set(contact + 100, seven)), tags::texts::too_many);
  EXPECT_EQ(of(contact), json({ids[0]}));
}

TEST_F(TagsTest, AFailedReplacementLeavesTheEarlierTags) {
  auto ids = tags(3);
  t.ok("set_contact_tags", set(contact, {ids[2], ids[0]}));
  struct Case {
    std::string_view what;
    std::vector<std::int64_t> list;
    std::string error;
  };
  // Both lists open with a usable tag, so the failure comes at the second entry. A replacement
  // that was not undone would show ids[1] here or have lost the earlier pair.
  const std::vector<Case> cases = {
      {"the same tag twice", {ids[1], ids[1]}, std::string(orv::detail::texts::value_taken)},
      {"a tag that does not exist", {ids[1], 999}, std::string(tags::texts::unknown_tag) + "999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(t.fails("set_contact_tags", set(contact, c.list)), c.error);
    EXPECT_EQ(of(contact), json({ids[2], ids[0]}));
  }
}

TEST_F(TagsTest, AnUnknownContactIsNamed) {
  auto id = tag("a");
  EXPECT_EQ(t.fails("get_contact_tags", {{"contactId", 555}}), contacts::texts::not_found);
  EXPECT_EQ(t.fails("set_contact_tags", set(555, {id})), contacts::texts::not_found);
  auto g = t.db();
  // The tag itself exists, so the contact is the sole reason for refusal, and no row may be left
  // behind for 555.
  EXPECT_EQ(g->one_i64("SELECT COUNT(*) FROM contact_tags"), 0);
}

TEST_F(TagsTest, DeletingATagLeavesTheOtherSlotsAsTheyWere) {
  auto ids = tags(3);
  t.ok("set_contact_tags", set(contact, ids));
  EXPECT_TRUE(t.ok("delete_tag", {{"id", ids[1]}}).is_null());
  EXPECT_EQ(of(contact), json({ids[0], ids[2]}));
  EXPECT_EQ(slots(contact), (std::vector<std::int64_t>{1, 3}));
  // The contact list gives tag names where get_contact_tags gives ids, and both skip the gap at
  // slot 2.
  EXPECT_EQ(t.ok("get_contacts")[0]["tags"], json({"t0", "t2"}));
  EXPECT_TRUE(t.ok("delete_tag", {{"id", ids[1]}}).is_null());  // already gone

  // The next replacement numbers from 1 again.
  t.ok("set_contact_tags", set(contact, {ids[2], ids[0]}));
  EXPECT_EQ(slots(contact), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(TagsTest, RemoteCallsReadTheirPayloadForms) {
  // This calls the command's remote entry directly, so the payload passes through the decoding
  // that produces the parameter errors below.
  auto remote = [&](std::string_view name, const json& payload) {
    return orv::test::parsed(find_command(name)->run_remote(t.app, payload));
  };
  auto added = remote("add_tag", {{"name", " دور "}});
  ASSERT_TRUE(added.ok()) << added.error();
  auto id = added.value().get<std::int64_t>();
  EXPECT_EQ(remote("add_tag", json::object()).error(), "Invalid param (name): invalid type: null, expected a string");

  // In an array payload the values are matched by position: id first, then name.
  EXPECT_TRUE(remote("update_tag", json::array({id, "نزدیک"})).ok());
  EXPECT_EQ(remote("update_tag", json::array({id})).error(),
            "Invalid parameters: invalid length 1, expected struct __Params with 2 elements");

  // The record nested under "payload", or the payload itself.
  EXPECT_TRUE(remote("set_contact_tags", {{"payload", {{"contact_id", contact}, {"tag_ids", {id}}}}}).ok());
  EXPECT_TRUE(remote("set_contact_tags", json::array({contact, {id}})).ok());
  // The list is refused for its length although most of these ids belong to no tag.
  EXPECT_EQ(remote("set_contact_tags", {{"contact_id", contact}, {"tag_ids", {1, 2, 3, 4, 5, 6, 7}}}).error(),
            tags::texts::too_many);
  EXPECT_EQ(remote("set_contact_tags", {{"contact_id", contact}, {"tag_ids", {2.5}}}).error(),
            "Invalid parameters: invalid type: floating point `2.5`, expected i64");

  // The remote form does not know the spelling contactId, so contact_id counts as missing and is
  // reported as null.
  EXPECT_EQ(remote("get_contact_tags", {{"contactId", contact}}).error(),
            "Invalid param (contact_id): invalid type: null, expected i64");
  EXPECT_EQ(remote("get_contact_tags", {{"contact_id", contact}}).value(), json({id}));

  auto list = remote("get_tags", nullptr);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list.value()[0]["name"], "نزدیک");
  EXPECT_EQ(list.value()[0].begin().key(), "created_at");

  EXPECT_EQ(remote("delete_tag", json::object()).error(), "Invalid param (id): invalid type: null, expected i64");
  EXPECT_TRUE(remote("delete_tag", {{"id", id}}).ok());
  // Deleting the tag also removed its assignment, so the contact answers with an empty list and no
  // error.
  EXPECT_EQ(remote("get_contact_tags", {{"contact_id", contact}}).value(), json::array());
}

}  // namespace
}  // namespace orv
