// Contacts: how typed text is stored, what the listing shows, when a contact may
// not be deleted, and the bulk import as one all-or-nothing step.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contacts/contacts.h"
#include "commands/contacts/tags.h"
#include "local_session/current_user.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

using test::TestApp;

// Counts as white space and is trimmed from the ends of typed text.
const std::string kNbsp = "\u00A0";
// Is not white space, although it is invisible: Persian spelling uses it, so it must survive
// trimming.
const std::string kZwnj = "\u200C";

// Contacts are written through the commands and checked in two ways: through the listing, and
// through stored() and count(), which read the tables directly and so also see columns the listing
// does not show.
class ContactsTest : public ::testing::Test {
 protected:
  void SetUp() override { admin = test::sign_in_admin(t); }

  // The stored row as the table holds it, NULLs as null.
  json stored(std::int64_t id) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT name, type, economic_number, national_id, province, city, address_detail, address, postal_code, "
        "registration_number, phone_fax, phone, notes, created_by, created_at FROM contacts WHERE id = ?1");
    s.bind(1, id);
    // A missing contact comes back as JSON null, so a test can check a deletion with is_null().
    if (!s.step()) return nullptr;
    json out = json::object();
    for (int i = 0; i < s.column_count(); ++i) {
      // Keys are taken from the statement, so a column added to the SELECT appears by itself. It
      // is read as text unless it gets its own branch, as the integer created_by has.
      std::string col = sqlite3_column_name(s.raw(), i);
      if (s.is_null(i))
        out[col] = nullptr;
      else if (col == "created_by")
        out[col] = s.i64(i);
      else
        out[col] = s.text(i);
    }
    return out;
  }
  std::int64_t count(const std::string& sql) {
    auto g = t.db();
    // -1 stands for no value, which no COUNT can answer.
    return g->one_i64(sql).value_or(-1);
  }
  std::int64_t add(json contact) { return t.ok("add_contact", {{"contact", std::move(contact)}}).get<std::int64_t>(); }

  TestApp t;
  // The id that created_by must hold for contacts added while signed in.
  std::int64_t admin = 0;
};

// ---- normalisation --------------------------------------------------------

TEST_F(ContactsTest, TypedTextIsTrimmedOfUnicodeWhiteSpaceAndBlankOptionalsBecomeNull) {
  struct Case {
    std::string_view what;
    json contact;
    std::vector<std::pair<std::string, json>> expect;  // column -> stored value
  };
  // Trimming covers the Unicode spaces, including U+3000 and the line separator U+2028, but not
  // the zero-width non-joiner or the byte order mark U+FEFF. One typed phone fills both phone_fax
  // and phone, and one typed address fills both address_detail and address, so the two columns of
  // a pair must stay equal.
  const std::vector<Case> cases = {
      {"ASCII spaces and tabs", {{"name", " \t علی رضایی \t "}}, {{"name", "علی رضایی"}}},
      {"no-break spaces at both ends", {{"name", kNbsp + "سارا" + kNbsp}}, {{"name", "سارا"}}},
      {"other Unicode spaces", {{"name", "\u3000\u2003\u0085مینا\u202F\u205F\u2028"}}, {{"name", "مینا"}}},
      {"leading zero-width non-joiner is kept", {{"name", kZwnj + "نام"}}, {{"name", kZwnj + "نام"}}},
      {"trailing zero-width non-joiner and BOM are kept",
       {{"name", "نام" + kZwnj + "\uFEFF"}},
       {{"name", "نام" + kZwnj + "\uFEFF"}}},
      {"inner white space stays", {{"name", "  a  \t b  "}}, {{"name", "a  \t b"}}},
      {"empty optional", {{"name", "x"}, {"economic_number", ""}}, {{"economic_number", nullptr}}},
      {"blank optional", {{"name", "x"}, {"postal_code", " " + kNbsp + "\t"}}, {{"postal_code", nullptr}}},
      {"optional with spaces around", {{"name", "x"}, {"economic_number", " 1234 "}}, {{"economic_number", "1234"}}},
      {"null optional", {{"name", "x"}, {"city", nullptr}}, {{"city", nullptr}}},
      {"phone goes to both columns",
       {{"name", "x"}, {"phone_fax", " 0912 000 "}},
       {{"phone_fax", "0912 000"}, {"phone", "0912 000"}}},
      {"address goes to both columns",
       {{"name", "x"}, {"address_detail", "خیابان یک "}},
       {{"address_detail", "خیابان یک"}, {"address", "خیابان یک"}}},
      {"absent address clears both", {{"name", "x"}}, {{"address_detail", nullptr}, {"address", nullptr}}},
      {"digits stay text", {{"name", "x"}, {"national_id", "0012345678"}}, {{"national_id", "0012345678"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto id = add(c.contact);
    auto row = stored(id);
    // Only the columns named by the case are compared.
    for (const auto& [col, want] : c.expect) EXPECT_EQ(row[col], want) << col;
  }
}

TEST_F(ContactsTest, AddStoresACustomerWithItsCreatorAndIgnoresTags) {
  // The tags are accepted in the record but neither created nor assigned; the counts below stay at
  // 0. Assigning is done by set_contact_tags.
  auto id = add({{"name", "علی"}, {"tags", {"vip"}}});
  auto row = stored(id);
  EXPECT_EQ(row["type"], "customer");
  EXPECT_EQ(row["created_by"], admin);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contact_tags"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 0);

  // Two contacts may share a name and a national id.
  add({{"name", "علی"}, {"national_id", "1"}});
  add({{"name", "علی"}, {"national_id", "1"}});
  // The first contact and the two just added: neither the name nor the national id has to be
  // unique.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts WHERE name = 'علی'"), 3);
}

TEST_F(ContactsTest, CreatorIsNullWithNobodySignedIn) {
  // Signs out the administrator that SetUp signed in.
  session::set_desktop_user(std::nullopt);
  ContactInput in;
  in.name = "بی‌نام";
  std::int64_t id;
  {
    // The block ends before stored() asks for the database again.
    auto g = t.db();
    // Called directly on the connection, without the command and its decoding of arguments.
    auto r = add_contact(g.conn(), in);
    ASSERT_TRUE(r.ok()) << r.error();
    id = r.value();
  }
  EXPECT_EQ(stored(id)["created_by"], nullptr);
}

TEST_F(ContactsTest, ABlankNameIsRefusedAndNothingIsWritten) {
  // The last name is a no-break space and a tab, blank only when trimming knows Unicode spaces.
  for (const std::string& name : {std::string(""), std::string("   "), kNbsp + "\t"}) {
    EXPECT_EQ(t.fails("add_contact", {{"contact", {{"name", name}}}}), contacts::texts::name_required);
  }
  auto id = add({{"name", "قبلی"}});
  EXPECT_EQ(t.fails("update_contact", {{"id", id}, {"contact", {{"name", " "}}}}), contacts::texts::name_required);
  // One contact is left, the one added on purpose, so the three refused adds wrote nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);
  EXPECT_EQ(stored(id)["name"], "قبلی");
}

TEST_F(ContactsTest, TheContactRecordDecodesOnlyItsJsonForms) {
  struct Case {
    std::string_view what;
    json contact;
    std::optional<std::string_view> error;  // none: accepted
  };
  // A record may also come as an array with its fields in order. The ninth element is the phone;
  // notes and tags follow it and may be left out.
  json nine = {"n", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "021"};
  json eight = nine;
  // Drops the phone, which leaves the array one element short of the fewest allowed.
  eight.erase(eight.size() - 1);
  json twelve = nine;
  for (int i = 0; i < 3; ++i) twelve.push_back(nullptr);
  // Position 10 is the tags, where null is refused. An empty list there leaves the length of 12 as
  // the only thing wrong.
  twelve[10] = json::array();
  const std::vector<Case> cases = {
      {"array of nine", nine, std::nullopt},
      {"array of eight", eight, "invalid length 8, expected struct ContactInput with 11 elements"},
      {"array of twelve", twelve, "invalid length 12, expected fewer elements in array"},
      {"national id as a number",
       {{"name", "n"}, {"national_id", 123}},
       "invalid type: integer `123`, expected a string"},
      {"tags null", {{"name", "n"}, {"tags", nullptr}}, "invalid type: null, expected a sequence"},
      {"tag not a string", {{"name", "n"}, {"tags", {1}}}, "invalid type: integer `1`, expected a string"},
      {"name missing", {{"city", "c"}}, "missing field `name`"},
      {"not a record", "name", "invalid type: string \"name\", expected struct ContactInput"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = t.call("add_contact", {{"contact", c.contact}});
    if (!c.error) {
      EXPECT_TRUE(r.ok) << r.text;
    } else {
      EXPECT_FALSE(r.ok);
      // Searched for, not compared, so that text around the decoding error does not matter.
      EXPECT_NE(r.text.find(*c.error), std::string::npos) << r.text;
    }
  }
  // Only the array of nine was accepted; the refused forms wrote nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);
  // Shows that the ninth element reached the phone column and that the notes left out became NULL.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts WHERE phone = '021' AND notes IS NULL"), 1);
}

// ---- update ---------------------------------------------------------------

TEST_F(ContactsTest, UpdateOverwritesEveryEditableFieldAndKeepsTheRest) {
  auto id = add({{"name", "a"}, {"city", "تهران"}, {"notes", "n"}, {"phone_fax", "1"}, {"address_detail", "x"}});
  {
    auto g = t.db();
    // The contact record has no type, so it is set by SQL. It must differ from "customer", the
    // type an add gives, or a reset by the update would go unnoticed.
    g->run("UPDATE contacts SET type = 'supplier' WHERE id = ?1", id);
  }
  auto before = stored(id);
  // Only two fields are sent. The update replaces the whole editable record, so a field left out
  // is cleared and does not keep its old value; a caller changing one field has to send the others
  // too.
  t.ok("update_contact", {{"id", id}, {"contact", {{"name", " b "}, {"province", "فارس"}}}});
  auto row = stored(id);
  EXPECT_EQ(row["name"], "b");
  EXPECT_EQ(row["province"], "فارس");
  for (std::string_view col : {"city", "notes", "phone_fax", "phone", "address_detail", "address"})
    EXPECT_EQ(row[col], nullptr) << col;
  EXPECT_EQ(row["type"], "supplier");
  // The creator, the creation time and the type are outside the editable record.
  EXPECT_EQ(row["created_by"], before["created_by"]);
  EXPECT_EQ(row["created_at"], before["created_at"]);
}

TEST_F(ContactsTest, UpdateOfAMissingContactSaysSo) {
  add({{"name", "a"}});
  // An unknown id is an error here, unlike in delete_contact, and it does not create a contact.
  EXPECT_EQ(t.fails("update_contact", {{"id", 999}, {"contact", {{"name", "b"}}}}), contacts::texts::not_found);
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts WHERE name = 'a'"), 1);
}

// ---- delete ---------------------------------------------------------------

TEST_F(ContactsTest, DeleteIsRefusedWhileDocumentsOrMoneyRecordsUseTheContact) {
  struct Case {
    std::string_view what;
    std::string_view sql;  // ?1 = the contact
    std::string_view error;
  };
  // One row per way a contact can be in use. A pre-invoice blocks like a real document, and a
  // cancelled payment like a live one. The last cheque names the contact only in
  // transferred_to_contact_id, so a check of contact_id alone would miss it.
  const std::vector<Case> cases = {
      {"a pre-invoice",
       "INSERT INTO documents (type, invoice_kind, contact_id, date) VALUES ('sale', 'proforma', ?1, '2024-01-01')",
       contacts::texts::has_documents},
      {"a purchase",
       "INSERT INTO documents (type, document_type, contact_id, date) VALUES ('purchase', 'purchase', ?1, "
       "'2024-01-01')",
       contacts::texts::has_documents},
      {"a cancelled manual payment",
       "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, payment_date, status) "
       "VALUES (?1, 'receive_from_customer', 100, '2024-01-01', 'cancelled')",
       contacts::texts::has_money_activity},
      {"a manual debt",
       "INSERT INTO manual_debts (contact_id, debt_type, amount, issue_date) VALUES (?1, 'receivable', 5, "
       "'2024-01-01')",
       contacts::texts::has_money_activity},
      {"a received cheque",
       "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, "
       "contact_name) VALUES ('1', 'ملی', 10, '2024-01-01', '2024-02-01', ?1, 'x')",
       contacts::texts::has_money_activity},
      {"an issued cheque",
       "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, contact_id, "
       "payee_name) VALUES ('1', 'ملی', 10, '2024-01-01', '2024-02-01', ?1, 'x')",
       contacts::texts::has_money_activity},
      {"a received cheque passed on to the contact",
       "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, "
       "transferred_to_contact_id) VALUES ('2', 'ملی', 10, '2024-01-01', '2024-02-01', 'y', ?1)",
       contacts::texts::has_money_activity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new contact for each case, so that the refusal can come only from the one row inserted
    // next.
    auto id = add({{"name", c.what}});
    {
      auto g = t.db();
      g->run(c.sql, id);
    }
    EXPECT_EQ(t.fails("delete_contact", {{"id", id}}), c.error);
    // The refused contact must still be there.
    EXPECT_FALSE(stored(id).is_null());
  }
}

TEST_F(ContactsTest, DeleteTakesTheTagAssignmentsAlong) {
  auto id = add({{"name", "a"}});
  auto other = add({{"name", "b"}});
  auto tag = t.ok("add_tag", {{"name", "vip"}}).get<std::int64_t>();
  // Both contacts get the same tag, so the counts below tell apart removing one assignment,
  // removing all of them and removing the tag itself.
  t.ok("set_contact_tags", {{"payload", {{"contact_id", id}, {"tag_ids", {tag}}}}});
  t.ok("set_contact_tags", {{"payload", {{"contact_id", other}, {"tag_ids", {tag}}}}});

  EXPECT_TRUE(t.ok("delete_contact", {{"id", id}}).is_null());
  EXPECT_TRUE(stored(id).is_null());
  // The assignment of the other contact remains.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contact_tags"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 1);
  // Deleting what is already gone is no error.
  EXPECT_TRUE(t.ok("delete_contact", {{"id", id}}).is_null());
}

// ---- listing --------------------------------------------------------------

TEST_F(ContactsTest, ListingIsByNameWithPhoneFallbackAndTagsInSlotOrder) {
  // With no contacts the reply is an empty array.
  EXPECT_EQ(t.ok("get_contacts"), json::array());

  auto persian = add({{"name", "علی"}});
  auto lower = add({{"name", "ali"}, {"phone_fax", "111"}});
  auto upper = add({{"name", "Bob"}});
  auto later = add({{"name", "علیرضا"}});  // listed after a tagged contact: no tags of its own
  // Ids of the tags for slots 1 and 3, inserted by SQL so that the test can choose the slots.
  std::int64_t t1, t3;
  {
    auto g = t.db();
    // An older row: blank phone_fax, the number only in phone.
    g->run("UPDATE contacts SET phone_fax = '  ', phone = '0912' WHERE id = ?1", upper);
    t1 = g->insert("INSERT INTO tags (name) VALUES ('first')");
    t3 = g->insert("INSERT INTO tags (name) VALUES ('third')");
    // The tag for slot 3 is written before the one for slot 1, so order of insertion would give
    // the wrong list. The empty slot 2 does no harm.
    g->run("INSERT INTO contact_tags (contact_id, tag_id, slot) VALUES (?1, ?2, 3), (?1, ?3, 1)", persian, t3, t1);
  }
  auto list = t.ok("get_contacts");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["id"], upper);  // byte order: upper-case Latin, lower-case, Persian
  EXPECT_EQ(list[1]["id"], lower);
  EXPECT_EQ(list[2]["id"], persian);
  // phone_fax holds only blanks, so the listing shows the number from phone instead.
  EXPECT_EQ(list[0]["phone_fax"], "0912");
  EXPECT_EQ(list[1]["phone_fax"], "111");
  // With neither column filled the phone is null.
  EXPECT_EQ(list[2]["phone_fax"], nullptr);
  EXPECT_EQ(list[2]["tags"], json({"first", "third"}));
  EXPECT_EQ(list[0]["tags"], json::array());
  // The shorter name is the beginning of this one and therefore sorts before it.
  EXPECT_EQ(list[3]["id"], later);
  EXPECT_EQ(list[3]["tags"], json::array());
  EXPECT_EQ(list[0]["created_by"], admin);
  EXPECT_TRUE(list[0]["created_at"].is_string());
}

// Equal names keep the order in which the contacts were added, whether the
// list is sorted or read from an index of the names.
TEST_F(ContactsTest, ContactsOfOneNameAreListedInTheOrderTheyWereAdded) {
  // The two names are added in turns, so that ordering by name has to bring together contacts that
  // do not lie side by side.
  auto x1 = add({{"name", "x"}});
  auto a1 = add({{"name", "a"}});
  auto x2 = add({{"name", "x"}});
  auto a2 = add({{"name", "a"}});
  auto x3 = add({{"name", "x"}});
  std::vector<std::int64_t> ids;
  for (const auto& c : t.ok("get_contacts")) ids.push_back(c["id"].get<std::int64_t>());
  // Both "a" contacts come first, and within each name the order of adding remains.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{a1, a2, x1, x2, x3}));
}

TEST_F(ContactsTest, ThePageGetsKeysInRecordOrderAndTheServerSorted) {
  add({{"name", "a"}});
  auto page = t.call("get_contacts");
  ASSERT_TRUE(page.ok);
  // ojson keeps the keys in the order they were written; plain json would sort them and hide what
  // is tested here.
  auto ordered = ojson::parse(page.text);
  std::vector<std::string> keys;
  for (auto it = ordered[0].begin(); it != ordered[0].end(); ++it) keys.push_back(it.key());
  // type, phone and address are stored but not shown. The page sees phone and address only through
  // phone_fax and address_detail.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "economic_number", "national_id", "province", "city",
                                            "address_detail", "postal_code", "registration_number", "phone_fax",
                                            "notes", "tags", "created_at", "created_by"}));

  // The command takes no arguments, and a payload with an unknown key does not disturb it.
  auto remote = orv::test::parsed(find_command("get_contacts")->run_remote(t.app, json{{"anything", 1}}));
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value()[0]["name"], "a");
  EXPECT_EQ(remote.value()[0].begin().key(), "address_detail");
}

// A row that cannot be read fails the whole listing with its column, on both
// paths, even though rows before it were already written out.
TEST_F(ContactsTest, AnUnreadableRowFailsTheListingWithNoPartialReply) {
  add({{"name", "a"}});
  auto bad = add({{"name", "b"}});
  add({{"name", "c"}});
  // X'62' is the byte of "b" stored as a blob, which the typed read of a text refuses. SQLite
  // sorts blobs after all texts, so in name order this row comes after both "a" and "c".
  t.db()->run("UPDATE contacts SET name = X'62' WHERE id = ?1", bad);
  const std::string text = "Invalid column type Blob at index: 1, name: name";
  auto page = t.call("get_contacts");
  EXPECT_FALSE(page.ok);
  // The reply is the error alone, with nothing left of the rows already written. Index 1 counts
  // from 0 and is the column after id.
  EXPECT_EQ(page.text, text);
  auto remote = find_command("get_contacts")->run_remote(t.app, json::object());
  ASSERT_FALSE(remote.ok());
  EXPECT_EQ(remote.error(), text);
}

TEST_F(ContactsTest, FindContactGivesOneContactWithItsTags) {
  auto id = add({{"name", "a"}, {"phone_fax", "5"}});
  auto tag = t.ok("add_tag", {{"name", "vip"}}).get<std::int64_t>();
  t.ok("set_contact_tags", {{"payload", {{"contact_id", id}, {"tag_ids", {tag}}}}});
  // Taken only after the last command, because it stays in use until the end of the test.
  auto g = t.db();
  auto c = find_contact(g.conn(), id);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->name, "a");
  EXPECT_EQ(c->phone_fax, "5");
  EXPECT_EQ(c->tags, std::vector<std::string>{"vip"});
  // An id with no contact gives an empty optional, not an error.
  EXPECT_FALSE(find_contact(g.conn(), id + 100).has_value());
}

// ---- bulk import ----------------------------------------------------------

class ContactsImportTest : public ContactsTest {
 protected:
  // Names in slot order, so comparing the vector checks the order of the tags as well as the set.
  std::vector<std::string> tag_names_of(std::int64_t contact) {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT t.name FROM contact_tags ct JOIN tags t ON t.id = ct.tag_id WHERE ct.contact_id = ?1 ORDER BY "
        "ct.slot");
    s.bind(1, contact);
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
  }
  std::int64_t id_of(const std::string& name) {
    auto g = t.db();
    // 0 means no such contact; the ids SQLite assigns by itself start at 1.
    return g->one_i64("SELECT id FROM contacts WHERE name = ?1", name).value_or(0);
  }
};

TEST_F(ContactsImportTest, InsertsUpdatesAndAssignsTagsByName) {
  auto kept = add({{"name", "قدیمی"}, {"city", "شیراز"}, {"phone_fax", "1"}, {"notes", "n"}});
  auto before = stored(kept);
  {
    auto g = t.db();
    g->run("UPDATE contacts SET type = 'supplier' WHERE id = ?1", kept);
    // Present before the import and spelled in capitals, to see whether an existing tag is reused
    // and whether case matters.
    g->run("INSERT INTO tags (name) VALUES ('VIP')");
  }
  // An item without an id is inserted and one with an id is updated. The first has a blank name,
  // so it is passed over together with its tag "never".
  json items = json::array({
      {{"name", "   "}, {"tags", {"never"}}, {"set_tags", true}},  // skipped
      {{"name", " جدید "}, {"phone_fax", " 0912 "}, {"tags", {"VIP", " VIP ", "vip"}}, {"set_tags", true}},
      {{"id", kept}, {"name", "به‌روز"}},
      {{"name", "هشت"}, {"tags", {"t1", "t2", "t1", "t3", "", "t4", "t5", "t6", "t7", "t8"}}, {"set_tags", true}},
      {{"name", "هم‌برچسب"}, {"tags", {"t1", "vip"}}, {"set_tags", true}},
      // The array form: id, name … phone_fax.
      {nullptr, "آرایه", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "021"},
  });
  auto r = t.ok("bulk_import_contacts", {{"items", items}});
  // Four inserted: the second, fourth and fifth items and the array. One updated: the item with an
  // id. The skipped item counts in neither.
  EXPECT_EQ(r, json({{"inserted", 4}, {"updated", 1}}));

  auto fresh = id_of("جدید");
  ASSERT_NE(fresh, 0);
  EXPECT_EQ(stored(fresh)["phone"], "0912");
  EXPECT_EQ(stored(fresh)["type"], "customer");
  EXPECT_EQ(stored(fresh)["created_by"], admin);
  // " VIP " is the same as "VIP" after trimming and is dropped as a repeat, while "vip" is a
  // different tag.
  EXPECT_EQ(tag_names_of(fresh), (std::vector<std::string>{"VIP", "vip"}));

  // Only the name was given: every other editable column is cleared, the rest stays.
  auto row = stored(kept);
  EXPECT_EQ(row["name"], "به‌روز");
  // As with update_contact, fields left out are cleared.
  for (std::string_view col : {"city", "phone_fax", "phone", "notes"}) EXPECT_EQ(row[col], nullptr) << col;
  EXPECT_EQ(row["type"], "supplier");
  EXPECT_EQ(row["created_by"], before["created_by"]);
  EXPECT_EQ(row["created_at"], before["created_at"]);

  // Repeats do not count towards six; past the sixth the names are not created.
  EXPECT_EQ(tag_names_of(id_of("هشت")), (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5", "t6"}));
  // t1 to t6 fill the six places, with the second t1 and the empty name not counted. "never"
  // belongs to the skipped item.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE name IN ('t7', 't8', 'never')"), 0);
  // A tag made for one item serves the later ones.
  EXPECT_EQ(tag_names_of(id_of("هم‌برچسب")), (std::vector<std::string>{"t1", "vip"}));
  // Two items name t1, but only one tag row was made.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags WHERE name = 't1'"), 1);
  // In the array form the tenth element is the phone, since the id comes first.
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts WHERE name = 'آرایه' AND phone = '021'"), 1);
}

TEST_F(ContactsImportTest, SetTagsDecidesWhetherTagsAreTouched) {
  auto id = add({{"name", "a"}});
  auto vip = t.ok("add_tag", {{"name", "vip"}}).get<std::int64_t>();
  t.ok("set_contact_tags", {{"payload", {{"contact_id", id}, {"tag_ids", {vip}}}}});

  // Tags without set_tags are ignored completely: the contact keeps "vip", and "other" is not
  // created as a tag.
  t.ok("bulk_import_contacts", {{"items", {{{"id", id}, {"name", "a"}, {"tags", {"other"}}}}}});
  EXPECT_EQ(tag_names_of(id), std::vector<std::string>{"vip"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 1);

  // set_tags with nothing but blank names means an empty list, which removes the tags the contact
  // had.
  t.ok("bulk_import_contacts", {{"items", {{{"id", id}, {"name", "a"}, {"tags", {" ", ""}}, {"set_tags", true}}}}});
  EXPECT_TRUE(tag_names_of(id).empty());
}

TEST_F(ContactsImportTest, ABadRowFailsTheWholeImportWithItsRowNumber) {
  auto existing = add({{"name", "ثابت"}});
  // Run with and without tags on the bad row, as an unknown id must be reported the same way in
  // both. The second round relies on the first having left nothing behind.
  for (bool set_tags : {false, true}) {
    SCOPED_TRACE(set_tags);
    // The first row inserts a contact and a new tag and the second changes an existing contact, so
    // there is work to undo when the third fails.
    json items = json::array({
        {{"name", "اول"}, {"tags", {"تازه"}}, {"set_tags", true}},
        {{"id", existing}, {"name", "تغییر"}},
        {{"id", 9999}, {"name", "گمشده"}, {"tags", {"دیگر"}}, {"set_tags", set_tags}},
    });
    // Rows are counted from 1 in the message, so the third item is "3".
    EXPECT_EQ(t.fails("bulk_import_contacts", {{"items", items}}),
              std::string(contacts::texts::import_row) + "3: " + std::string(contacts::texts::not_found));
    // Only the contact added before the import is left, and below it still has its old name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 1);
    EXPECT_EQ(stored(existing)["name"], "ثابت");
    EXPECT_EQ(count("SELECT COUNT(*) FROM tags"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM contact_tags"), 0);
  }
}

TEST_F(ContactsImportTest, AnItemThatDoesNotDecodeStopsTheCallBeforeAnythingIsWritten) {
  struct Case {
    std::string_view what;
    json bad;
    std::string_view error;
  };
  // For the short arrays the number reported is the position, from 0, of the first element that is
  // required and absent. With nine elements that is 9, the phone; with none it is 1, the name,
  // because the id may be left out.
  const std::vector<Case> cases = {
      {"no name", {{"city", "c"}}, "missing field `name`"},
      {"tags null", {{"name", "n"}, {"tags", nullptr}}, "invalid type: null, expected a sequence"},
      {"set_tags null", {{"name", "n"}, {"set_tags", nullptr}}, "invalid type: null, expected a boolean"},
      {"id with a fraction", {{"id", 1.5}, {"name", "n"}}, "invalid type: floating point `1.5`, expected i64"},
      {"array of nine",
       {nullptr, "n", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
       "invalid length 9, expected struct BulkContactItem with 13 elements"},
      {"empty array", json::array(), "invalid length 1, expected struct BulkContactItem with 13 elements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A valid item goes first. It must not be stored either, so the whole list is decoded before
    // the first write.
    auto text = t.fails("bulk_import_contacts", {{"items", {{{"name", "good"}}, c.bad}}});
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM contacts"), 0);
  // Nulls where the record allows them are accepted.
  EXPECT_EQ(t.ok("bulk_import_contacts", {{"items", {{{"id", nullptr}, {"name", "n"}, {"notes", nullptr}}}}}),
            json({{"inserted", 1}, {"updated", 0}}));
}

TEST_F(ContactsImportTest, CreatorIsNullWithNobodySignedIn) {
  session::set_desktop_user(std::nullopt);
  BulkContactItem item;
  item.name = "n";
  {
    auto g = t.db();
    // Called directly with one item, like add_contact in the test of the same name, to reach the
    // case where there is no user to record.
    auto r = bulk_import_contacts(g.conn(), {item});
    ASSERT_TRUE(r.ok()) << r.error();
  }
  EXPECT_EQ(stored(id_of("n"))["created_by"], nullptr);
}

// ---- the network server's forms -------------------------------------------

TEST_F(ContactsTest, RemoteCallsReadTheirPayloadForms) {
  // Runs a command the way the network server does, with the payload as one JSON value, and turns
  // the reply text back into json for comparison.
  auto remote = [&](std::string_view name, const json& payload) {
    return orv::test::parsed(find_command(name)->run_remote(t.app, payload));
  };

  auto a = remote("add_contact", {{"contact", {{"name", "زیر کلید"}}}});
  ASSERT_TRUE(a.ok()) << a.error();
  // The payload may also be the contact itself, without the "contact" key.
  auto b = remote("add_contact", {{"name", "کل بار"}, {"city", "قم"}});
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(stored(b.value().get<std::int64_t>())["city"], "قم");
  // Once the key is present its value is taken as the contact. A null there is an error and does
  // not make the command read the whole payload instead.
  EXPECT_EQ(remote("add_contact", {{"contact", nullptr}}).error(),
            "Invalid parameters: invalid type: null, expected struct ContactInput");
  EXPECT_EQ(remote("add_contact", {{"name", "n"}, {"tags", nullptr}}).error(),
            "Invalid parameters: invalid type: null, expected a sequence");

  auto id = a.value().get<std::int64_t>();
  // Arguments may come by position, id first and then the contact, which here is itself an array
  // of nine ending in the phone.
  auto u = remote("update_contact",
                  json::array({id, {"نو", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "7"}}));
  ASSERT_TRUE(u.ok()) << u.error();
  // A successful update answers null.
  EXPECT_TRUE(u.value().is_null());
  EXPECT_EQ(stored(id)["name"], "نو");
  EXPECT_EQ(stored(id)["phone"], "7");
  // Without the key an update does not take the rest of the payload as the contact, unlike
  // add_contact.
  EXPECT_EQ(remote("update_contact", {{"id", id}}).error(), "Invalid parameters: missing field `contact`");

  // 3.0 is a whole number but is written as floating point, and an id must be an integer.
  EXPECT_EQ(remote("delete_contact", {{"id", 3.0}}).error(),
            "Invalid param (id): invalid type: floating point `3.0`, expected i64");
  EXPECT_TRUE(remote("delete_contact", {{"id", id}}).ok());
  EXPECT_TRUE(stored(id).is_null());

  // An empty import is no error and counts nothing.
  EXPECT_EQ(remote("bulk_import_contacts", {{"items", json::array()}}).value(),
            json({{"inserted", 0}, {"updated", 0}}));
  // An object is refused where the list of items belongs, even an empty one.
  EXPECT_EQ(remote("bulk_import_contacts", {{"items", json::object()}}).error(),
            "Invalid param (items): invalid type: map, expected a sequence");
  auto imported = remote("bulk_import_contacts", {{"items", {{{"name", "راه دور"}}}}});
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_EQ(imported.value(), json({{"inserted", 1}, {"updated", 0}}));
}

}  // namespace
}  // namespace orv
