// Cheque print templates: which template is the default after each kind of
// change, a failed save that must not lose the mark, and the input record's
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

// Drives the template commands and looks at the stored marks after each step. The constructor
// signs in and keeps the id of the template a new app already has. tpl() builds a valid input that
// a case can bend, save() stores it and answers the id, and marked() and rows() read the table
// directly, so a test sees more than the commands report. The mark is expected on one template or
// on none, and the tests follow it through saves, deletions and a failed insert.
class ChequeTemplatesTest : public ::testing::Test {
 protected:
  ChequeTemplatesTest() {
    test::sign_in_admin(t);
    seeded = t.ok("get_cheque_print_templates")[0]["id"].get<std::int64_t>();
  }
  // The names of the templates whose stored mark is non-zero, by id.
  std::vector<std::string> marked() {
    std::vector<std::string> out;
    auto g = t.db();
    auto s = g->prepare("SELECT name FROM cheque_print_templates WHERE is_default != 0 ORDER BY id");
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
  std::int64_t save(json tpl) { return t.ok("save_cheque_print_template", {{"template", tpl}}).get<std::int64_t>(); }
  // Fields in over replace the base fields or are added to them. items is a text that holds JSON,
  // not a JSON object, and without an is_default the template is saved unmarked.
  static json tpl(const std::string& name, json over = json::object()) {
    json j = {{"name", name}, {"width", 170}, {"height", 85}, {"items", "{\"a\":1}"}};
    for (auto it = over.begin(); it != over.end(); ++it) j[it.key()] = it.value();
    return j;
  }
  std::int64_t rows() { return *t.db()->one_i64("SELECT COUNT(*) FROM cheque_print_templates"); }

  test::TestApp t;
  std::int64_t seeded = 0;
};

TEST_F(ChequeTemplatesTest, TheDefaultFollowsEachChange) {
  const std::string seed = "قالب پیشفرض";
  EXPECT_EQ(marked(), std::vector<std::string>{seed});
  json d = t.ok("get_default_cheque_print_template");
  EXPECT_EQ(d["name"], seed);
  EXPECT_EQ(d["width"], 170);
  EXPECT_EQ(d["is_default"], true);

  auto a = save(tpl("A", {{"is_default", true}}));
  // The save inserts a new row and moves the mark to it in one call.
  EXPECT_GT(a, seeded);
  EXPECT_EQ(marked(), std::vector<std::string>{"A"});
  EXPECT_EQ(t.ok("get_default_cheque_print_template")["id"], a);

  auto b = save(tpl("B"));  // not marked, does not unmark A
  EXPECT_EQ(marked(), std::vector<std::string>{"A"});

  // Saving the marked template without the flag unmarks it; nothing else is marked.
  EXPECT_EQ(save(tpl("A2", {{"id", a}})), a);
  // The input replaces the whole record, so a flag left out means unmarked. The mark does not go
  // back to the seeded template, and asking for the default answers null.
  EXPECT_EQ(marked(), std::vector<std::string>{});
  EXPECT_TRUE(t.ok("get_default_cheque_print_template").is_null());

  t.ok("set_default_cheque_print_template", {{"id", b}});
  EXPECT_EQ(marked(), std::vector<std::string>{"B"});

  // An id of no template: set default and a marked save clear every mark.
  t.ok("set_default_cheque_print_template", {{"id", 999}});
  EXPECT_EQ(marked(), std::vector<std::string>{});
  t.ok("set_default_cheque_print_template", {{"id", b}});
  // The reply repeats the given id although no row has it. The row count of 3 (the seeded one, A2
  // and B) shows that nothing was inserted.
  EXPECT_EQ(save(tpl("ghost", {{"id", 999}, {"is_default", true}})), 999);
  EXPECT_EQ(marked(), std::vector<std::string>{});
  EXPECT_EQ(rows(), 3);

  // Deleting the default leaves none.
  t.ok("set_default_cheque_print_template", {{"id", a}});
  t.ok("delete_cheque_print_template", {{"id", a}});
  EXPECT_TRUE(t.ok("get_default_cheque_print_template").is_null());
  EXPECT_EQ(rows(), 2);

  // A new template after a deletion takes an id never given before.
  EXPECT_GT(save(tpl("C")), b);
}

TEST_F(ChequeTemplatesTest, AMarkOtherThanOneIsListedButIsNotTheDefault) {
  auto a = save(tpl("A"));
  // The seeded template is set to 0 and A to 2, so no row holds a 1. The list turns the 2 into
  // true, while the lookup of the default does not find it.
  t.db()->run("UPDATE cheque_print_templates SET is_default = CASE WHEN id = ?1 THEN 2 ELSE 0 END", a);
  json list = t.ok("get_cheque_print_templates");
  bool listed = false;
  for (const auto& row : list)
    if (row["id"] == a) listed = row["is_default"].get<bool>();
  EXPECT_TRUE(listed);
  EXPECT_TRUE(t.ok("get_default_cheque_print_template").is_null());
}

TEST_F(ChequeTemplatesTest, AFailedMarkedSaveKeepsTheOldDefault) {
  // The trigger makes the insert itself fail. A temporary trigger belongs to its connection, so
  // the command has to run on the one that t.db() hands out.
  t.db()->exec(
      "CREATE TEMP TRIGGER refuse_template BEFORE INSERT ON cheque_print_templates "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  EXPECT_EQ(t.fails("save_cheque_print_template", {{"template", tpl("A", {{"is_default", true}})}}), "disk is full");
  // Unmarking the old default and inserting the new template must succeed or fail together. If the
  // unmarking stayed, the app would be left with no default.
  EXPECT_EQ(marked(), std::vector<std::string>{"قالب پیشفرض"});
  EXPECT_EQ(rows(), 1);
}

TEST_F(ChequeTemplatesTest, TheInputRecordRefusesWhatItCannotStore) {
  struct Case {
    std::string_view name;
    json tpl;
    std::string_view text;  // empty: accepted
  };
  // With several fields absent the first one is named: height, though items is absent too.
  // 3000000000 is a whole number but above the i32 limit of 2147483647. Sizes of 0 and -5 are
  // stored, as only the type is checked, and a null id means a new template.
  const Case cases[] = {
      {"width-fraction", tpl("x", {{"width", 170.5}}),
       "invalid args `template` for command `save_cheque_print_template`: invalid type: floating point `170.5`, "
       "expected i32"},
      {"width-too-wide", tpl("x", {{"width", 3000000000LL}}),
       "invalid args `template` for command `save_cheque_print_template`: invalid value: integer `3000000000`, "
       "expected i32"},
      {"items-object", tpl("x", {{"items", {{"a", 1}}}}),
       "invalid args `template` for command `save_cheque_print_template`: invalid type: map, expected a string"},
      {"default-number", tpl("x", {{"is_default", 1}}),
       "invalid args `template` for command `save_cheque_print_template`: invalid type: integer `1`, expected a "
       "boolean"},
      {"missing-height-and-items",
       {{"name", "x"}, {"width", 1}},
       "invalid args `template` for command `save_cheque_print_template`: missing field `height`"},
      {"zero-and-negative-sizes", tpl("x", {{"width", 0}, {"height", -5}}), ""},
      {"null-id-is-new", tpl("x", {{"id", nullptr}}), ""},
  };
  for (const auto& c : cases) {
    // The count is taken anew for each case, because accepted cases add a row and the expected
    // count grows with them.
    auto before = rows();
    auto r = t.call("save_cheque_print_template", {{"template", c.tpl}});
    if (std::string(c.text).empty()) {
      EXPECT_TRUE(r.ok) << c.name << ": " << r.text;
      EXPECT_EQ(rows(), before + 1) << c.name;
    } else {
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_EQ(r.text, c.text) << c.name;
      EXPECT_EQ(rows(), before) << c.name;
    }
  }
  // A peer sends the template's fields as the payload itself. The detail of the refusal is the
  // same; the words before it differ.
  auto remote = test::remote(t.app, "save_cheque_print_template", tpl("x", {{"width", 3000000000LL}}));
  ASSERT_FALSE(remote.ok());
  EXPECT_EQ(remote.error(), "Invalid parameters: invalid value: integer `3000000000`, expected i32");
}

}  // namespace
}  // namespace orv
