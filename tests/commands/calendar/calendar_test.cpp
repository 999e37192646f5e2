// The financial calendar over a month that holds every kind of event, its
// Persian texts and its order, compared between the page's and the network
// server's replies; and the user's own reminders on both paths.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "commands/calendar/calendar.h"
#include "records/reply_stream.h"
#include "records/write.h"
#include "support/admin.h"
#include "support/harness.h"
#include "support/packed_list.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

class Calendar : public ::testing::Test {
 protected:
  void SetUp() override { sign_in_admin(t); }
  // Takes the database handle from t for this one statement and gives back the new row's id, which
  // the tests keep to build event ids and to fill foreign keys.
  template <class... A>
  std::int64_t insert(const std::string& sql, A&&... args) {
    return t.db()->insert(sql, std::forward<A>(args)...);
  }
  // Binds type twice through ?1, so the type and document_type columns hold the same text. The
  // argument order of the insert call follows the placeholders, not the parameter list: kind is ?2
  // and contact ?3, ahead of the date. An empty optional is how a test asks for a NULL due date,
  // number, amount or payment status.
  std::int64_t document(std::string_view type, std::string_view date, std::optional<std::string> due,
                        std::optional<std::string> number, std::optional<std::int64_t> payable,
                        std::optional<std::string> payment_status, std::string_view kind = "invoice",
                        std::string_view status = "confirmed") {
    return insert(
        "INSERT INTO documents (type, document_type, invoice_kind, contact_id, date, due_date, invoice_number, "
        "payable_amount, payment_status, status) VALUES (?1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        type, kind, contact, date, due, number, payable, payment_status, status);
  }
  // Keeps the reply's order, so comparing the result with a literal list checks order, missing
  // events and surplus events in one assertion.
  std::vector<std::string> ids(const json& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e["id"]);
    return out;
  }
  // Returns a pointer into the caller's array, so the array must outlive it and stay unmodified.
  // An absent id gives nullptr, which callers have to rule out before dereferencing.
  static const json* find(const json& events, const std::string& id) {
    for (const auto& e : events)
      if (e["id"] == id) return &e;
    return nullptr;
  }

  TestApp t;
  // Stays 0 until a test inserts a contact and stores its id here; document() reads it at call
  // time.
  std::int64_t contact = 0;
};

TEST_F(Calendar, AmountsArePersianDigitsInGroupsOfThree) {
  // The edges are where grouping goes wrong: three digits take no comma, four take one, and a
  // minus sign must not count as a digit, so -123 stays "-۱۲۳" with no comma after the sign. The
  // minimum of int64 has no positive counterpart in the type, so a conversion that simply negated
  // its input would overflow on it.
  const std::pair<std::int64_t, std::string_view> cases[] = {
      {0, "۰"},
      {123, "۱۲۳"},
      {1234, "۱,۲۳۴"},
      {1234567, "۱,۲۳۴,۵۶۷"},
      {-1234, "-۱,۲۳۴"},
      {-123, "-۱۲۳"},
      {std::numeric_limits<std::int64_t>::min(), "-۹,۲۲۳,۳۷۲,۰۳۶,۸۵۴,۷۷۵,۸۰۸"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(calendar::PersianNumber(amount).view(), text) << amount;
  // Ungrouped, as an installment's number is written.
  const std::pair<std::int64_t, std::string_view> plain[] = {
      {0, "۰"},
      {7, "۷"},
      {1234567, "۱۲۳۴۵۶۷"},
      {-1000, "-۱۰۰۰"},
      {std::numeric_limits<std::int64_t>::max(), "۹۲۲۳۳۷۲۰۳۶۸۵۴۷۷۵۸۰۷"},
  };
  for (const auto& [n, text] : plain) EXPECT_EQ(calendar::PersianNumber(n, false).view(), text) << n;
}

TEST_F(Calendar, AMonthOfEveryKindInKindOrderPerDayTheSameOnBothPaths) {
  InvariantsUnchecked damaged_on_purpose;  // documents without their money rows
  // Stored in the member, not a local, because the document() calls below bind it; the name then
  // comes back as contact_name on document and installment events.
  contact = insert("INSERT INTO contacts (name) VALUES ('علی')");
  auto r1 = insert(
      "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status) "
      "VALUES ('111', 'ملت', 1500000, '2024-01-01', '2024-03-10', 'حسن', 'pending')");
  // A cashed cheque gives no event although its due date is in the month; number 112 is missing
  // from the expected ids.
  insert(
      "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status) "
      "VALUES ('112', 'ملت', 5, '2024-01-01', '2024-03-10', 'حسن', 'cashed')");
  // A bounced cheque is still listed. Its due date, the 5th, is the earliest in the month, so it
  // must come first even though it was inserted after r1.
  auto bounced = insert(
      "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status) "
      "VALUES ('113', 'ملت', 5, '2024-01-01', '2024-03-05', 'حسن', 'bounced')");
  auto i1 = insert(
      "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
      "VALUES ('222', 'ملی', 2000, '2024-01-01', '2024-03-10', 'رضا', 'issued')");
  // This sale gives two events on the 10th: a receivable for what is still owed, and the sale
  // itself. It also carries the installment plan below.
  auto d1 = document("sale", "2024-03-10", "2024-03-10", "S-1", 1000, "partial");
  // Leaves 1000 - 400 = 600 on d1, which is the amount and the "مانده: ۶۰۰" expected of its
  // receivable event.
  insert("INSERT INTO document_payments (document_id, payment_date, payment_amount) VALUES (?1, '2024-03-01', 400)",
         d1);
  // With no due date and already paid, it gives only a sale event. With no invoice number, its
  // title has to fall back to the row id, checked separately below.
  auto d2 = document("sale", "2024-03-10", std::nullopt, std::nullopt, 500, "paid");
  auto d3 = document("purchase", "2024-03-10", "2024-03-10", "P-1", 3000, "unpaid");
  // A proforma gives neither a receivable nor a sale event, though it is unpaid and due on a day
  // that has both; its id is not even kept.
  document("sale", "2024-03-10", "2024-03-10", "F-1", 900, "unpaid", "proforma");
  // The expected list holds a receivable for this cancelled sale but no sale event, so the status
  // filter differs between the two kinds.
  auto d5 = document("sale", "2024-03-12", "2024-03-12", "C-1", 800, "unpaid", "invoice", "cancelled");
  // A returned sale reverses the debt: it is expected as payable_, not receivable_, while its
  // document event keeps the sale_ prefix and colour under a title of its own.
  auto d6 = document("return_sale", "2024-03-15", "2024-03-15", "R-1", 700, "unpaid");
  // A NULL amount and a NULL payment status are read as 0 and "unpaid".
  auto d7 = document("sale", "2024-03-20", "2024-03-20", "N-1", std::nullopt, std::nullopt);
  auto d8 = document("", "2024-03-25", std::nullopt, "B-1", 60, "paid");
  auto plan = insert(
      "INSERT INTO installment_sales (document_id, number_of_installments, start_date, remaining_installments) "
      "VALUES (?1, 3, '2024-01-10', 1)",
      d1);
  // The event's amount is the remaining 1000, not the full 1234567; both figures appear in the
  // description. The contact name is reached through the document, since the installment row
  // stores none.
  auto inst = insert(
      "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
      "remaining_amount, status) VALUES (?1, ?2, 3, '2024-03-10', 1234567, 1000, 'partial')",
      plan, d1);
  // A paid installment of the same plan and day gives no event, so the plan contributes one row,
  // not two.
  insert(
      "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
      "remaining_amount, status) VALUES (?1, ?2, 2, '2024-03-10', 10, 0, 'paid')",
      plan, d1);
  auto rent = insert("INSERT INTO expense_categories (name) VALUES ('اجاره')");
  // A NULL payment status stays null for an expense, unlike a document, where it is read as
  // "unpaid".
  auto e1 = insert(
      "INSERT INTO expenses (expense_date, category_id, total_amount, description, payment_status) "
      "VALUES ('2024-03-10', ?1, 999, 'برق', NULL)",
      rent);
  t.db()->exec("PRAGMA foreign_keys = OFF");
  auto e2 = insert(
      "INSERT INTO expenses (expense_date, category_id, total_amount, payment_status) VALUES ('2024-03-11', 999, 1, "
      "'paid')");
  // Put back at once, so the inserts that follow are checked again; e2 keeps its dangling category
  // and must be titled with the fallback "متفرقه".
  t.db()->exec("PRAGMA foreign_keys = ON");
  auto service = insert("INSERT INTO income_categories (name) VALUES ('خدمات')");
  auto n1 = insert(
      "INSERT INTO incomes (income_date, category_id, total_amount, payment_status) VALUES ('2024-03-10', ?1, 50, "
      "'received')",
      service);
  auto m1 = insert(
      "INSERT INTO manual_debts (contact_name, debt_type, amount, remaining_amount, issue_date, due_date, status) "
      "VALUES ('زهرا', 'receivable', 300, 300, '2024-01-01', '2024-03-10', 'active')");
  // The capital R matters: the type is not taken as receivable, and the row comes back as
  // manual_payable_ with the payable title and colour. With no contact name, the description
  // starts straight at the balance, without the dash m1 has.
  auto m2 = insert(
      "INSERT INTO manual_debts (contact_name, debt_type, amount, remaining_amount, issue_date, due_date, status) "
      "VALUES (NULL, 'Receivable', 70, 70, '2024-01-01', '2024-03-11', 'active')");
  // A settled debt with nothing remaining gives no event.
  insert(
      "INSERT INTO manual_debts (contact_name, debt_type, amount, remaining_amount, issue_date, due_date, status) "
      "VALUES ('x', 'receivable', 70, 0, '2024-01-01', '2024-03-11', 'paid')");
  auto s = [](std::string_view prefix, std::int64_t id) { return std::string(prefix) + std::to_string(id); };

  json args = {{"startDate", "2024-03-01"}, {"endDate", "2024-03-31"}};
  auto local = t.ok("get_financial_events", args);
  // Sorted by date, then by kind within a day, in the sequence the 10th shows: cheques received,
  // cheques issued, installments, expenses, incomes, receivables, payables, manual debts, sales,
  // purchases. Among the sales of the 10th, d2 comes before d1 although it was inserted later. The
  // cashed cheque, the proforma, the paid installment and the settled debt are the rows left out.
  EXPECT_EQ(ids(local), (std::vector<std::string>{
                            s("cheque_recv_", bounced),
                            s("cheque_recv_", r1),
                            s("cheque_iss_", i1),
                            s("installment_", inst),
                            s("expense_", e1),
                            s("income_", n1),
                            s("receivable_", d1),
                            s("payable_", d3),
                            s("manual_receivable_", m1),
                            s("sale_", d2),
                            s("sale_", d1),
                            s("purchase_", d3),
                            s("expense_", e2),
                            s("manual_payable_", m2),
                            s("receivable_", d5),
                            s("payable_", d6),
                            s("sale_", d6),
                            s("sale_", d7),
                            s("sale_", d8),
                            s("purchase_", d8),
                        }));
  // The fields that can be null in a reply are json, so a nullptr in the table below is compared
  // with JSON null and not with an empty string.
  struct Expect {
    std::string id;
    std::string_view title;  // empty: checked below
    json description;
    json amount;
    json contact;
    json status;
    std::string_view color;
  };
  // Amounts are plain numbers; Persian digits occur only in titles and descriptions. Debt events
  // carry the balance, while sale and purchase events carry the document's payable amount: d6
  // shows 700 both times only because nothing was paid on it.
  const Expect expected[] = {
      {s("cheque_recv_", r1), "سررسید چک دریافتی #111", "بانک: ملت", 1500000, "حسن", "pending", "#52c41a"},
      {s("cheque_iss_", i1), "سررسید چک پرداختی #222", "بانک: ملی", 2000, "رضا", "issued", "#ff4d4f"},
      {s("installment_", inst), "قسط ۳ — فاکتور #S-1", "مبلغ قسط: ۱,۲۳۴,۵۶۷ — باقیمانده: ۱,۰۰۰", 1000, "علی", "partial",
       "#faad14"},
      {s("expense_", e1), "هزینه: اجاره", "برق", 999, nullptr, nullptr, "#eb2f96"},
      {s("expense_", e2), "هزینه: متفرقه", nullptr, 1, nullptr, "paid", "#eb2f96"},
      {s("income_", n1), "درآمد: خدمات", nullptr, 50, nullptr, "received", "#13c2c2"},
      {s("receivable_", d1), "طلب فاکتور #S-1", "مانده: ۶۰۰", 600, "علی", "partial", "#fa8c16"},
      {s("payable_", d3), "بدهی فاکتور #P-1", "مانده: ۳,۰۰۰", 3000, "علی", "unpaid", "#f5222d"},
      {s("payable_", d6), "بدهی فاکتور #R-1", "مانده: ۷۰۰", 700, "علی", "unpaid", "#f5222d"},
      {s("manual_receivable_", m1), "طلب دستی", "زهرا — مانده: ۳۰۰", 300, "زهرا", "active", "#fa8c16"},
      {s("manual_payable_", m2), "بدهی دستی", "مانده: ۷۰", 70, nullptr, "active", "#f5222d"},
      {s("sale_", d2), "", nullptr, 500, "علی", "paid", "#1677ff"},
      {s("sale_", d6), "برگشت فروش #R-1", nullptr, 700, "علی", "unpaid", "#1677ff"},
      {s("sale_", d7), "فروش فاکتور #N-1", nullptr, 0, "علی", "unpaid", "#1677ff"},
      {s("purchase_", d8), "خرید فاکتور #B-1", nullptr, 60, "علی", "paid", "#722ed1"},
  };
  for (const auto& x : expected) {
    const json* e = find(local, x.id);
    // Fatal, because the checks after it dereference e.
    ASSERT_NE(e, nullptr) << x.id;
    if (!x.title.empty()) {
      EXPECT_EQ((*e)["title"], x.title) << x.id;
    }
    EXPECT_EQ((*e)["description"], x.description) << x.id;
    EXPECT_EQ((*e)["amount"], x.amount) << x.id;
    EXPECT_EQ((*e)["contact_name"], x.contact) << x.id;
    EXPECT_EQ((*e)["status"], x.status) << x.id;
    EXPECT_EQ((*e)["color"], x.color) << x.id;
  }
  // The fallback title uses the row id in Latin digits, as std::to_string writes it, not the
  // Persian digits used for an installment's number.
  EXPECT_EQ((*find(local, s("sale_", d2)))["title"], "فروش فاکتور #" + std::to_string(d2));
  EXPECT_EQ((*find(local, s("cheque_recv_", r1)))["event_type"], "cheque_received");

  // The page's keys in the record's order; the server's sorted, with the same values.
  auto page = t.call("get_financial_events", args).text;
  // rfind with position 0 can match only at the start, so this is a prefix test. It needs the raw
  // text, because a parsed object no longer shows which key was written first.
  EXPECT_EQ(page.rfind("[{\"id\":", 0), 0u) << page.substr(0, 40);
  const Command* c = find_command("get_financial_events");
  // The server reads the snake_case names; the extra startDate with a value that is no date must
  // be ignored and not override start_date.
  auto remote = c->run_remote(t.app, {{"start_date", "2024-03-01"}, {"end_date", "2024-03-31"}, {"startDate", "x"}});
  ASSERT_TRUE(remote.ok()) << remote.error();
  EXPECT_EQ(remote.value().rfind("[{\"amount\":", 0), 0u) << remote.value().substr(0, 40);
  EXPECT_EQ(json::parse(remote.value()), local);

  // Both bounds count; a start after the end selects nothing.
  EXPECT_EQ(t.ok("get_financial_events", {{"startDate", "2024-03-25"}, {"endDate", "2024-03-25"}}).size(), 2u);
  EXPECT_EQ(t.ok("get_financial_events", {{"startDate", "2024-04-01"}, {"endDate", "2024-03-01"}}), json::array());
}

// A month long enough to go to a packed reader in cells: every kind of
// event, Persian texts built from stored ones, read back as the rows of its
// text. A stored text that is not UTF-8 fails the month, packed or not, in
// the words of the strict read.
TEST_F(Calendar, ALongMonthGoesPackedAsItsTextAndABadStoredTextFailsItTheSameWay) {
  InvariantsUnchecked damaged_on_purpose;  // documents without their money rows
  contact = insert("INSERT INTO contacts (name) VALUES ('علی «الف»')");
  // Adds a plan for the given document and returns its id, so each installment in the loop hangs
  // on a plan and document of its own.
  auto plan_of = [&](std::int64_t d) {
    return insert(
        "INSERT INTO installment_sales (document_id, number_of_installments, start_date, remaining_installments) "
        "VALUES (?1, 3, '2024-01-10', 1)",
        d);
  };
  auto rent = insert("INSERT INTO expense_categories (name) VALUES ('اجاره')");
  // One pass adds seven events: two cheques, an installment, an expense, a manual debt, and two
  // from the unpaid document (its debt and the sale or purchase). 300 passes make the 2100 rows
  // asserted below.
  for (int i = 0; i < 300; ++i) {
    // Gives days 01 to 30, ten passes each. The zero is added while i % 30 is below 9: 8 becomes
    // "09" and 9 becomes "10". Without it the dates would not sort or compare as text.
    const std::string day = "2024-05-" + std::string(i % 30 < 9 ? "0" : "") + std::to_string(i % 30 + 1);
    const std::string n = std::to_string(i);
    insert(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, "
        "status) VALUES (?1, 'ملت \"مرکزی\"', ?2, '2024-01-01', ?3, 'حسن', 'pending')",
        n, 1000 + i, day);
    insert(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
        "VALUES (?1, 'ملی', ?2, '2024-01-01', ?3, 'رضا', 'issued')",
        n, 2000 + i, day);
    auto d = document(i % 2 ? "sale" : "purchase", day, day, "ف-" + n, 5000 + i, "unpaid");
    insert(
        "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
        "remaining_amount, status) VALUES (?1, ?2, 1, ?3, ?4, ?4, 'unpaid')",
        plan_of(d), d, day, 300 + i);
    // The \t is turned into a real tab by C++ before SQL sees it, so the stored description holds
    // a control character that JSON has to escape.
    insert(
        "INSERT INTO expenses (expense_date, category_id, total_amount, description) VALUES (?1, ?2, ?3, "
        "'شرح\tهزینه')",
        day, rent, i);
    insert(
        "INSERT INTO manual_debts (contact_name, debt_type, amount, remaining_amount, issue_date, due_date, status) "
        "VALUES ('زهرا', ?1, 90, 90, '2024-01-01', ?2, 'active')",
        i % 3 ? "receivable" : "payable", day);
  }
  struct Sent {
    std::string text, packed, text_failure, packed_failure;
  };
  // Reads and writes the same month twice, first as plain text and then with a packing stream in
  // scope, and keeps output and failure of the two passes apart so they can be compared.
  auto month = [&] {
    Sent out;
    // Collects what the writer hands over and answers true to packs(), which offers the writer the
    // packed form.
    struct Packs : rec::ReplyStream {
      std::string sent;
      void piece(std::string_view t) override { sent.append(t); }
      bool packs() const override { return true; }
    };
    for (bool packed : {false, true}) {
      auto g = t.db();
      auto rows = calendar::get_financial_events(g.conn(), "2024-05-01", "2024-05-31");
      if (!rows.ok()) ADD_FAILURE() << rows.error();
      Packs stream;
      std::string text;
      try {
        // Filled only on the packed pass, so the text pass never sees the stream. Declared before
        // the target, it is destroyed after it, and both are gone before the output is put
        // together below.
        std::optional<rec::StreamScope> scope;
        if (packed) scope.emplace(&stream);
        rec::ReplyTarget target(text);
        rec::write_value(text, rows.value(), rec::KeyOrder::declared);
      } catch (const Failure& e) {
        (packed ? out.packed_failure : out.text_failure) = e.what();
      }
      (packed ? out.packed : out.text) = stream.sent + text;
    }
    return out;
  };
  const Sent whole = month();
  ASSERT_EQ(whole.text_failure, "");
  ASSERT_EQ(whole.packed_failure, "");
  const ojson rows = ojson::parse(whole.text);
  // Guards the fixture as well: 300 × 7 rows, so a kind that dropped out would show here before
  // the packed comparison.
  ASSERT_EQ(rows.size(), 2100u);
  EXPECT_EQ(rows[0]["event_type"], "cheque_received");
  EXPECT_EQ(rows[0]["description"], "بانک: ملت \"مرکزی\"");
  auto read = read_packed(whole.packed);
  ASSERT_TRUE(read) << "not packed";
  // More than one frame shows that the list was split on its way out, so the comparison that
  // follows also covers rows on both sides of a frame boundary.
  EXPECT_GT(read->frames, 1u);
  EXPECT_EQ(read->rows, rows);

  // The bad text comes late in the month, after the list has gone on packed.
  t.db()->exec("UPDATE cheques_issued SET bank_name = CAST(X'C328' AS TEXT) WHERE cheque_number = '299'");
  // Cheque 299 falls on 30 May, since 299 % 30 + 1 = 30, the last day that has rows.
  const Sent bad = month();
  // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so the fault is one byte long
  // and starts at index 0.
  EXPECT_EQ(bad.text_failure,
            "Conversion error from type Text at index: 3, invalid utf-8 sequence of 1 bytes from index 0");
  EXPECT_EQ(bad.packed_failure, bad.text_failure);
}

TEST_F(Calendar, RefusedParametersOnEitherPath) {
  EXPECT_EQ(t.fails("get_financial_events", {{"startDate", "2024-01-01"}}),
            "invalid args `endDate` for command `get_financial_events`: command get_financial_events missing required "
            "key endDate");
  // Returns "ok" on success, so a payload that is wrongly accepted shows up as a text mismatch
  // instead of reading the error of a successful result.
  auto remote = [&](std::string_view name, std::string_view payload) {
    auto r = find_command(name)->run_remote(t.app, json::parse(payload));
    return r.ok() ? std::string("ok") : r.error();
  };
  // The page's camelCase keys do not count here, and the first field in order is the one reported.
  // The page's own refusal above names the camelCase key and the command.
  EXPECT_EQ(remote("get_financial_events", R"({"startDate": "2024-01-01", "endDate": "2024-01-31"})"),
            "Invalid parameters: missing field `start_date`");
  // An array is read by position, so its length is checked against the two parameters.
  EXPECT_EQ(remote("get_financial_events", R"(["2024-01-01"])"),
            "Invalid parameters: invalid length 1, expected struct __Params with 2 elements");
  EXPECT_EQ(remote("toggle_calendar_reminder", R"({"id": 1, "isCompleted": true})"),
            "Invalid parameters: missing field `is_completed`");
  // A lone id has its own wording, and a missing one is read as null, not reported as a missing
  // field.
  EXPECT_EQ(remote("delete_calendar_reminder", R"({})"), "Invalid param (id): invalid type: null, expected i64");
}

TEST_F(Calendar, RemindersTakeTheirDefaultsAndAnUpdateReplacesTheWholeReminder) {
  auto add = [&](json r) { return t.ok("add_calendar_reminder", {{"reminder", r}}).get<std::int64_t>(); };
  auto a = add({{"event_date", "2024-05-01"}, {"title", "اول"}});
  auto b = add({{"event_date", "2024-05-01"},
                {"title", "دوم"},
                {"description", "d"},
                {"event_type", "meeting"},
                {"color", "#000000"},
                {"is_completed", true}});
  // The array form gives the fields by position, with the four optional ones null. Its date is the
  // end bound of the query below, so it also shows that the last day is included.
  auto c = add(json::array({"2024-05-31", "", nullptr, nullptr, nullptr, nullptr}));
  add({{"event_date", "2024-06-01"}, {"title", "out"}});
  auto list = t.ok("get_calendar_reminders", {{"startDate", "2024-05-01"}, {"endDate", "2024-05-31"}});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["id"], b);  // one day: the latest added first
  EXPECT_EQ(list[1]["id"], a);
  EXPECT_EQ(list[2]["id"], c);
  EXPECT_EQ(list[1]["event_type"], "reminder");
  EXPECT_EQ(list[1]["color"], "#1677ff");
  EXPECT_EQ(list[1]["is_completed"], false);
  EXPECT_TRUE(list[1]["description"].is_null());

  // Only date and title are sent, so b's earlier description, type, colour and completed mark must
  // fall back to the defaults and not survive.
  t.ok("update_calendar_reminder", {{"id", b}, {"reminder", {{"event_date", "2024-05-02"}, {"title", "دوم"}}}});
  // COALESCE is needed because || with a NULL operand gives NULL, which would blank out the whole
  // joined text.
  auto row = t.db()->one_text(
      "SELECT event_date || '/' || COALESCE(description, 'null') || '/' || event_type || '/' || color || '/' || "
      "is_completed FROM calendar_reminders WHERE id = ?1",
      b);
  EXPECT_EQ(row, "2024-05-02/null/reminder/#1677ff/0");
  // Sent twice with true: the command stores the given value and does not flip the old one, so the
  // column must still be 1.
  t.ok("toggle_calendar_reminder", {{"id", a}, {"isCompleted", true}});
  t.ok("toggle_calendar_reminder", {{"id", a}, {"isCompleted", true}});
  EXPECT_EQ(t.db()->one_i64("SELECT is_completed FROM calendar_reminders WHERE id = ?1", a), 1);
  // Stores a number other than 0 and 1 directly; the list must still return it as the boolean
  // true.
  t.db()->run("UPDATE calendar_reminders SET is_completed = 2 WHERE id = ?1", c);
  EXPECT_EQ(t.ok("get_calendar_reminders", {{"startDate", "2024-05-31"}, {"endDate", "2024-05-31"}})[0]["is_completed"],
            true);
  // An id with no row is no error: all three return null. One argument object serves them all,
  // since a command ignores keys it does not read.
  for (std::string_view name : {"update_calendar_reminder", "toggle_calendar_reminder", "delete_calendar_reminder"})
    EXPECT_EQ(t.ok(std::string(name),
                   {{"id", 999}, {"isCompleted", true}, {"reminder", {{"event_date", "x"}, {"title", "y"}}}}),
              json())
        << name;
  // An id is never given out twice.
  auto last = add({{"event_date", "2024-07-01"}, {"title", "x"}});
  t.ok("delete_calendar_reminder", {{"id", last}});
  // Deleting the newest row is the telling case: a plain SQLite rowid is the highest existing one
  // plus 1, so the deleted id would be handed out again.
  EXPECT_GT(add({{"event_date", "2024-07-01"}, {"title", "y"}}), last);

  EXPECT_EQ(
      t.fails("add_calendar_reminder", {{"reminder", json::array({"2024-01-01", "t", nullptr, nullptr, nullptr})}}),
      "invalid args `reminder` for command `add_calendar_reminder`: invalid length 5, expected struct "
      "CalendarReminderInput with 6 elements");
  // Too many elements are refused in other words than too few: five names the struct and its six
  // elements, seven only asks for fewer.
  EXPECT_EQ(t.fails("add_calendar_reminder",
                    {{"reminder", json::array({"2024-01-01", "t", nullptr, nullptr, nullptr, nullptr, nullptr})}}),
            "invalid args `reminder` for command `add_calendar_reminder`: invalid length 7, expected fewer elements in "
            "array");

  // Remotely the record may stand for the whole payload, and keys come sorted.
  auto added = find_command("add_calendar_reminder")->run_remote(t.app, {{"event_date", "2024-08-01"}, {"title", "r"}});
  ASSERT_TRUE(added.ok()) << added.error();
  auto remote_list = find_command("get_calendar_reminders")
                         ->run_remote(t.app, {{"start_date", "2024-08-01"}, {"end_date", "2024-08-01"}});
  ASSERT_TRUE(remote_list.ok());
  EXPECT_EQ(remote_list.value().rfind("[{\"color\":", 0), 0u) << remote_list.value();
  EXPECT_EQ(json::parse(remote_list.value()),
            t.ok("get_calendar_reminders", {{"startDate", "2024-08-01"}, {"endDate", "2024-08-01"}}));
}

}  // namespace
}  // namespace orv::test
