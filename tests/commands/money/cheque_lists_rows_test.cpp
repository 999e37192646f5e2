// The cheque lists are written row by row while their statement steps. Their
// reply must be the text of the whole list read into records first, in both
// key orders, and a row that cannot be read must fail the whole list rather
// than cut it short.
#include <gtest/gtest.h>

#include "commands/money/cheques.h"
#include "db/record_row.h"
#include "records/write.h"
#include "support/admin.h"
#include "support/test_app.h"

namespace orv {
namespace {

// Checks two list commands against a second way of producing the same text. The constructor fills
// both cheque tables, whole() reads one with the select text from cheques.h into records and
// writes those, and the first test compares the result with the page's reply and the peer's reply.
// The second test spoils one row in each table and expects an error in place of a list. The last
// test does not use the fixture: it opens its own app, stores one cheque of each kind and compares
// the page's replies with literals.
class ChequeListRows : public ::testing::Test {
 protected:
  ChequeListRows() {
    test::sign_in_admin(t);
    auto g = t.db();
    std::int64_t contact = g->insert("INSERT INTO contacts (name) VALUES ('مشتری')");
    // NULLs in optional columns, Persian and escaped texts, a leaf left out
    // of the issued list, and more rows than the writer's room estimate
    // starts from.
    for (int i = 0; i < 40; ++i) {
      // Forty rows share fifteen due dates, 2024-02-10 to 2024-02-24; i = 0, 15 and 30 all fall on
      // the 10th. The lists sort by due date alone, so the order among such rows is whatever the
      // statement yields.
      std::string day = "2024-02-" + std::to_string(10 + i % 15);
      // The different moduli mix NULL and filled columns. Row 0 has no branch, description or
      // document type and is an unused leaf; row 39 has no branch but has a description, a
      // document type and the status issued. Eight rows (0, 5, ... 35) are unused, so 32 of the 40
      // belong in the issued list.
      g->run(
          "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, amount, issue_date, due_date, "
          "payee_name, description, status, document_type) VALUES (?1, 'بانک ملت', ?2, ?3, '2024-01-01', ?4, "
          "?5, ?6, ?7, ?8)",
          "I-" + std::to_string(i), i % 3 ? std::optional<std::string>("شعبه \"مرکزی\"") : std::nullopt, 1000 + i, day,
          "گیرنده " + std::to_string(i),
          i % 4 ? std::optional<std::string>("سطر\nدوم\t" + std::to_string(i)) : std::nullopt,
          i % 5 == 0 ? "unused" : "issued", i % 2 ? std::optional<std::string>("sale") : std::nullopt);
      // The phone is set for odd i and the contact for each third row from 0 on. The name holds a
      // single backslash before its number, which the JSON text has to write as two.
      g->run(
          "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, "
          "contact_phone, status, contact_id) VALUES (?1, 'بانک صادرات', ?2, '2024-01-01', ?3, ?4, ?5, 'pending', "
          "?6)",
          "R-" + std::to_string(i), 2000 + i, day, "صادرکننده\\" + std::to_string(i),
          i % 2 ? std::optional<std::string>("0912") : std::nullopt,
          i % 3 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(contact));
    }
  }

  // The list read whole with the same statement, then written.
  template <class R>
  std::string whole(std::string_view select, std::string_view tail, rec::KeyOrder order) {
    auto g = t.db();
    // The tail must repeat the command's own WHERE and ORDER BY. With another filter or order the
    // two texts would differ although the writer had done nothing wrong.
    auto s = g->prepare(std::string(select) + std::string(tail));
    return rec::to_json_text(db::read_records<R>(s), order);
  }

  test::TestApp t;
};

TEST_F(ChequeListRows, AnswerTheTextOfTheWholeListOnBothPaths) {
  struct Case {
    std::string_view command;
    // page is the text with keys in declared order, peer the same rows with keys sorted. Both are
    // worked out before a command is called.
    std::string page, peer;
  } cases[] = {
      {"get_cheques_issued",
       whole<cheques::ChequeIssued>(cheques::cheque_issued_select(), " WHERE status != 'unused' ORDER BY due_date ASC",
                                    rec::KeyOrder::declared),
       whole<cheques::ChequeIssued>(cheques::cheque_issued_select(), " WHERE status != 'unused' ORDER BY due_date ASC",
                                    rec::KeyOrder::sorted)},
      {"get_cheques_received",
       whole<cheques::ChequeReceived>(cheques::cheque_received_select(), " ORDER BY due_date ASC",
                                      rec::KeyOrder::declared),
       whole<cheques::ChequeReceived>(cheques::cheque_received_select(), " ORDER BY due_date ASC",
                                      rec::KeyOrder::sorted)},
  };
  for (const auto& c : cases) {
    auto page = t.call(std::string(c.command));
    ASSERT_TRUE(page.ok) << c.command << ": " << page.text;
    EXPECT_EQ(page.text, c.page) << c.command;
    // Equal texts alone would also pass for two empty lists. The fixture gives 32 issued and 40
    // received rows, so both stay above 30.
    EXPECT_GT(json::parse(page.text).size(), 30u) << c.command;
    // The peer's path is run directly on the command entry, with an empty object because the lists
    // take no filter here.
    auto peer = find_command(c.command)->run_remote(t.app, json::object());
    ASSERT_TRUE(peer.ok()) << c.command << ": " << peer.error();
    EXPECT_EQ(peer.value(), c.peer) << c.command;
  }
}

TEST_F(ChequeListRows, ARowThatCannotBeReadFailsTheListEvenAfterOthersWereWritten) {
  {
    // The block ends this handle before the list commands run.
    auto g = t.db();
    // The last rows by due date: every other row is written before these.
    g->run("UPDATE cheques_issued SET amount = 'مبلغ', due_date = '2999-01-01' WHERE cheque_number = 'I-39'");
    // Byte C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so reading stops at index
    // 0 after one bad byte. The CAST stores the bytes as text; as a blob the row would be refused
    // for its type instead.
    g->run(
        "UPDATE cheques_received SET cheque_number = CAST(X'C328' AS TEXT), due_date = '2999-01-01' "
        "WHERE cheque_number = 'R-39'");
  }
  // Row 39 is used because 39 % 5 is 4: it is an issued cheque and passes the list's filter.
  // Column 7 is amount when counting from id as 0. The reply is the bare error, with none of the
  // rows before it.
  EXPECT_EQ(t.fails("get_cheques_issued"), "Invalid column type Text at index: 7, name: amount");
  EXPECT_EQ(t.fails("get_cheques_received"),
            "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from index 0");
  // The peer's path has to give up the rows already written in the same way, and with the same
  // text.
  auto peer = find_command("get_cheques_issued")->run_remote(t.app, json::object());
  ASSERT_FALSE(peer.ok());
  EXPECT_EQ(peer.error(), "Invalid column type Text at index: 7, name: amount");
}

// Every field of each record filled, a stored empty text and an escaped one
// among them: the page's reply pinned byte for byte.
TEST(ChequeListText, EveryFieldInTheRecordsOrder) {
  // A new database makes the ids predictable: the contact, document, cheque book and both cheques
  // are each the first of their table, hence the 1s in the literals.
  test::TestApp t;
  test::sign_in_admin(t);
  {
    auto g = t.db();
    std::int64_t contact = g->insert("INSERT INTO contacts (name) VALUES ('مشتری')");
    std::int64_t doc = g->insert("INSERT INTO documents (type, date) VALUES ('sale', '2024-03-01')");
    std::int64_t book = g->insert("INSERT INTO cheque_books (bank_name, start_cheque_num) VALUES ('ملت', '100')");
    // The escapes here are C++ ones: \n stores a real line break and ref\\1 stores one backslash.
    // The document type is stored as an empty text, and must come back as "" and not as a default.
    g->run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, branch_code, account_number, "
        "account_holder, amount, issue_date, due_date, contact_id, payee_name, payee_phone, payee_national_id, "
        "document_id, document_number, document_type, description, internal_notes, status, cashed_date, "
        "cashed_bank, cashed_reference, sayadi_number, serial_number, cheque_book_id, status_note, created_at, "
        "updated_at) VALUES ('I-1', 'بانک ملت', 'شعبه \"مرکزی\"', '012', '0101', 'دارنده', 1500000, "
        "'2024-01-01', '2024-02-01', ?1, 'گیرنده', '0912', '0012345678', ?2, 'F-7', '', 'سطر\nدوم', "
        "'یادداشت', 'cashed', '2024-02-02', 'تجارت', 'ref\\1', '1234567890123456', 'A1', ?3, 'نقد شد', "
        "'2024-01-01 10:00:00', '2024-02-02 11:00:00')",
        contact, doc, book);
    // Here the document type is NULL and the reply says "sale", unlike the empty text above. The
    // three cashing columns are NULL too, but are written as null.
    g->run(
        "INSERT INTO cheques_received (cheque_number, bank_name, branch_name, account_number, account_holder, "
        "amount, issue_date, due_date, contact_id, contact_name, contact_phone, document_id, document_number, "
        "document_type, description, internal_notes, status, cashed_date, cashed_bank, cashed_reference, "
        "sayadi_number, serial_number, branch_code, status_note, transferred_to, transferred_date, "
        "transferred_to_contact_id, transferred_document_id, created_at, updated_at) VALUES ('R-1', "
        "'بانک صادرات', 'بازار', '0202', 'صادرکننده', 2500, '2024-01-05', '2024-03-05', ?1, 'مشتری', '0913', ?2, "
        "'F-7', NULL, 'شرح', 'درونی', 'transferred', NULL, NULL, NULL, '6543210987654321', 'B2', '034', "
        "'واگذار', 'طرف دیگر', '2024-03-06', ?1, ?2, '2024-01-05 09:00:00', '2024-03-06 12:00:00')",
        contact, doc);
  }
  // The raw strings hold the JSON text itself, so \n in them is a backslash and an n. Persian
  // letters stand unescaped, and the order of the keys is part of what is compared.
  const struct {
    std::string_view command;
    std::string want;
  } cases[] = {
      {"get_cheques_issued",
       R"([{"id":1,"cheque_number":"I-1","bank_name":"بانک ملت","branch_name":"شعبه \"مرکزی\"","branch_code":"012",)"
       R"("account_number":"0101","account_holder":"دارنده","amount":1500000,"issue_date":"2024-01-01",)"
       R"("due_date":"2024-02-01","contact_id":1,"payee_name":"گیرنده","payee_phone":"0912",)"
       R"("payee_national_id":"0012345678","document_id":1,"document_number":"F-7","document_type":"",)"
       R"("description":"سطر\nدوم","internal_notes":"یادداشت","status":"cashed","cashed_date":"2024-02-02",)"
       R"("cashed_bank":"تجارت","cashed_reference":"ref\\1","sayadi_number":"1234567890123456",)"
       R"("serial_number":"A1","cheque_book_id":1,"status_note":"نقد شد","created_at":"2024-01-01 10:00:00",)"
       R"("updated_at":"2024-02-02 11:00:00"}])"},
      {"get_cheques_received",
       R"([{"id":1,"cheque_number":"R-1","bank_name":"بانک صادرات","branch_name":"بازار","account_number":"0202",)"
       R"("account_holder":"صادرکننده","amount":2500,"issue_date":"2024-01-05","due_date":"2024-03-05",)"
       R"("contact_id":1,"contact_name":"مشتری","contact_phone":"0913","document_id":1,"document_number":"F-7",)"
       R"("document_type":"sale","description":"شرح","internal_notes":"درونی","status":"transferred",)"
       R"("cashed_date":null,"cashed_bank":null,"cashed_reference":null,"sayadi_number":"6543210987654321",)"
       R"("serial_number":"B2","branch_code":"034","status_note":"واگذار","transferred_to":"طرف دیگر",)"
       R"("transferred_date":"2024-03-06","transferred_to_contact_id":1,"transferred_document_id":1,)"
       R"("created_at":"2024-01-05 09:00:00","updated_at":"2024-03-06 12:00:00"}])"},
  };
  for (const auto& c : cases) {
    auto page = t.call(std::string(c.command));
    ASSERT_TRUE(page.ok) << c.command << ": " << page.text;
    EXPECT_EQ(page.text, c.want) << c.command;
  }
}

}  // namespace
}  // namespace orv
