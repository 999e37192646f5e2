// The cheque lists are written row by row while their statement steps. Their
// reply must be the text of the whole list read into records first, in both
// key orders, and a row that cannot be read must fail the whole list rather
// than cut it short.
#include <gtest/gtest.h>

#include "commands/cheques.h"
#include "db/record_row.h"
#include "records/write.h"
#include "support/test_app.h"

namespace orv {
namespace {

class ChequeListRows : public ::testing::Test {
 protected:
  ChequeListRows() {
    auto g = t.db();
    std::int64_t contact = g->insert("INSERT INTO contacts (name) VALUES ('مشتری')");
    // NULLs in optional columns, Persian and escaped texts, a leaf left out
    // of the issued list, and more rows than the writer's room estimate
    // starts from.
    for (int i = 0; i < 40; ++i) {
      std::string day = "2024-02-" + std::to_string(10 + i % 15);
      g->run("INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, amount, issue_date, due_date, "
             "payee_name, description, status, document_type) VALUES (?1, 'بانک ملت', ?2, ?3, '2024-01-01', ?4, "
             "?5, ?6, ?7, ?8)",
             "I-" + std::to_string(i), i % 3 ? std::optional<std::string>("شعبه \"مرکزی\"") : std::nullopt,
             1000 + i, day, "گیرنده " + std::to_string(i),
             i % 4 ? std::optional<std::string>("سطر\nدوم\t" + std::to_string(i)) : std::nullopt,
             i % 5 == 0 ? "unused" : "issued", i % 2 ? std::optional<std::string>("sale") : std::nullopt);
      g->run("INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, "
             "contact_phone, status, contact_id) VALUES (?1, 'بانک صادرات', ?2, '2024-01-01', ?3, ?4, ?5, 'pending', "
             "?6)",
             "R-" + std::to_string(i), 2000 + i, day, "صادرکننده\\" + std::to_string(i),
             i % 2 ? std::optional<std::string>("0912") : std::nullopt,
             i % 3 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(contact));
    }
  }

  // The list read whole with the same statement, then written.
  template <class R>
  std::string whole(std::string_view select, const char* tail, rec::KeyOrder order) {
    auto g = t.db();
    auto s = g->prepare(std::string(select) + tail);
    return rec::to_json_text(db::read_records<R>(s), order);
  }

  test::TestApp t;
};

TEST_F(ChequeListRows, AnswerTheTextOfTheWholeListOnBothPaths) {
  struct Case {
    const char* command;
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
    auto page = t.call(c.command);
    ASSERT_TRUE(page.ok) << c.command << ": " << page.text;
    EXPECT_EQ(page.text, c.page) << c.command;
    EXPECT_GT(json::parse(page.text).size(), 30u) << c.command;
    auto peer = find_command(c.command)->run_remote(t.app, json::object());
    ASSERT_TRUE(peer.ok()) << c.command << ": " << peer.error();
    EXPECT_EQ(peer.value(), c.peer) << c.command;
  }
}

TEST_F(ChequeListRows, ARowThatCannotBeReadFailsTheListEvenAfterOthersWereWritten) {
  {
    auto g = t.db();
    // The last rows by due date: every other row is written before these.
    g->run("UPDATE cheques_issued SET amount = 'مبلغ', due_date = '2999-01-01' WHERE cheque_number = 'I-39'");
    g->run("UPDATE cheques_received SET cheque_number = CAST(X'C328' AS TEXT), due_date = '2999-01-01' "
           "WHERE cheque_number = 'R-39'");
  }
  EXPECT_EQ(t.fails("get_cheques_issued"), "Invalid column type Text at index: 7, name: amount");
  EXPECT_EQ(t.fails("get_cheques_received"),
            "Conversion error from type Text at index: 1, invalid utf-8 sequence of 1 bytes from index 0");
  auto peer = find_command("get_cheques_issued")->run_remote(t.app, json::object());
  ASSERT_FALSE(peer.ok());
  EXPECT_EQ(peer.error(), "Invalid column type Text at index: 7, name: amount");
}

}  // namespace
}  // namespace orv
