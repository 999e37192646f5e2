#pragma once
// A contact with invoices, manual debts and manual payments written through
// the commands, one default cash box, and readers of what the money commands
// change.
#include <string>

#include "commands/documents/documents_fixture.h"
#include "commands/ledger/ledger.h"
#include "support/ledger_invariant.h"
#include "support/table_dump.h"

namespace orv::test {

class ContactMoneyTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    svc = add(product("S", 1, 0, 0, "service"));
    // The money lands on the file's default account.
    auto g = t.db();
    auto found = ledger::resolve_account_id(g.conn(), std::nullopt);
    account = found.ok() ? found.value()
                         : g->insert(
                               "INSERT INTO financial_accounts (name, account_type, is_default) "
                               "VALUES ('صندوق', 'cash', 1)");
  }

  // An unpaid invoice of `total` on `date`.
  std::int64_t invoice(const std::string& type, std::int64_t total, const std::string& date = "2024-01-15") {
    return create(doc(type, {{"date", date}}), json::array({line(svc, 1, total)}))["id"];
  }
  static json money(std::int64_t amount, json over = json::object()) {
    json p = {{"payment_date", "2024-02-01"}, {"payment_amount", amount}, {"payment_method", "cash"}};
    for (auto it = over.begin(); it != over.end(); ++it) p[it.key()] = it.value();
    return p;
  }
  Reply receipt(std::int64_t amount, json over = json::object()) {
    return t.call("apply_contact_receipt_command", {{"contactId", customer}, {"payment", money(amount, over)}});
  }
  Reply payment_out(std::int64_t amount, json over = json::object()) {
    return t.call("apply_contact_payment_out_command", {{"contactId", customer}, {"payment", money(amount, over)}});
  }
  // A debt of the contact that moved no money when it arose.
  std::int64_t debt(const std::string& type, std::int64_t amount, json over = json::object()) {
    json d = {{"contact_id", customer},
              {"debt_type", type},
              {"amount", amount},
              {"issue_date", "2024-01-01"},
              {"moves_money", false}};
    for (auto it = over.begin(); it != over.end(); ++it) d[it.key()] = it.value();
    return t.ok("add_manual_debt", {{"debt", d}}).get<std::int64_t>();
  }

  std::int64_t value(const std::string& sql, std::int64_t id) {
    auto g = t.db();
    return g->one_i64(sql, id).value_or(-1);
  }
  std::string word(const std::string& sql, std::int64_t id) {
    auto g = t.db();
    return g->one_text(sql, id).value_or("<none>");
  }
  std::int64_t doc_remaining(std::int64_t id) {
    return value("SELECT remaining_amount FROM documents WHERE id = ?1", id);
  }
  std::int64_t debt_remaining(std::int64_t id) {
    return value("SELECT remaining_amount FROM manual_debts WHERE id = ?1", id);
  }
  std::int64_t mp_remaining(std::int64_t id) {
    return value("SELECT remaining_amount FROM contact_manual_payments WHERE id = ?1", id);
  }
  std::string mp_status(std::int64_t id) {
    return word("SELECT status FROM contact_manual_payments WHERE id = ?1", id);
  }
  std::int64_t balance() {
    auto g = t.db();
    return account_balance(g.conn(), account);
  }
  // Every row the money commands may touch, as one text: a refusal leaves it as it was.
  std::string money_state() {
    return test::dump_queries(
        *t.db(),
        {"SELECT * FROM documents ORDER BY id", "SELECT * FROM document_payments ORDER BY id",
         "SELECT * FROM contact_manual_payments ORDER BY id", "SELECT * FROM manual_payment_settlements ORDER BY id",
         "SELECT * FROM manual_debts ORDER BY id", "SELECT * FROM account_ledger_entries ORDER BY id",
         "SELECT id, balance FROM financial_accounts ORDER BY id", "SELECT * FROM cheques_received ORDER BY id",
         "SELECT * FROM cheques_issued ORDER BY id"});
  }

  std::int64_t svc = 0, account = 0;
};

}  // namespace orv::test
