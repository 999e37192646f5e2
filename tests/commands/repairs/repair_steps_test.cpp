// The one-time conversions and repairs of the opening, each on a small file
// that holds exactly the fault it mends (written with plain SQL at the version
// before its step), opened through the real opening sequence.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_support.h"
#include "db/steps.h"
#include "support/cheque_invariant.h"
#include "support/ledger_invariant.h"
#include "support/manual_payment_invariant.h"
#include "support/money_invariant.h"
#include "support/test_app.h"

namespace orv::test::dbtest {
namespace {

// ---- fixture rows -------------------------------------------------------------

std::string q(std::string_view s) { return "'" + std::string(s) + "'"; }

// Ids are set by hand throughout these builders, so that rows can point at each other and the
// expected results can name them.
std::string contact(int id) { return "INSERT INTO contacts (id, name) VALUES (" + std::to_string(id) + ", 'c');"; }

// The default creation time lies four days before that of Money and Pay, so a document is older
// than the receipts unless a test says otherwise. The step that settles returns depends on that
// order.
struct Doc {
  int id, contact;
  std::string_view type;
  long long payable;
  std::string_view date = "2024-01-01";
  std::string_view kind = "invoice";
  std::string_view created = "2024-01-01 00:00:00";
};
// The number is F- and the id, which is how the invoices appear in the expected descriptions. Paid
// and remaining amounts are left out because fault() computes them for all documents afterwards.
std::string doc(const Doc& d) {
  return "INSERT INTO documents (id, type, document_type, invoice_kind, contact_id, date, invoice_number, "
         "payable_amount, total_amount, created_at) VALUES (" +
         std::to_string(d.id) + ", " + q(d.type) + ", " + q(d.type) + ", " + q(d.kind) + ", " +
         std::to_string(d.contact) + ", " + q(d.date) + ", 'F-" + std::to_string(d.id) + "', " +
         std::to_string(d.payable) + ", " + std::to_string(d.payable) + ", " + q(d.created) + ");";
}

struct Money {  // a row of contact_manual_payments
  int id, contact;
  std::string_view type;  // receive_from_customer / pay_to_customer
  long long amount, remaining;
  std::string_view status = "active";
  std::string_view date = "2024-01-01";
  std::string_view method = "cash";
  std::optional<std::string_view> cheque;
  int auto_credit = 0;
  int batch = 0;
  std::string_view created = "2024-01-05 00:00:00";
};
// An unset cheque and a batch of 0 are written as NULL. The texts are put in quotes without
// escaping, so a value with an apostrophe would break the statement.
std::string money(const Money& m) {
  return "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, status, "
         "payment_date, payment_method, cheque_number, is_auto_credit, batch_source_id, created_at) VALUES (" +
         std::to_string(m.id) + ", " + std::to_string(m.contact) + ", " + q(m.type) + ", " + std::to_string(m.amount) +
         ", " + std::to_string(m.remaining) + ", " + q(m.status) + ", " + q(m.date) + ", " + q(m.method) + ", " +
         (m.cheque ? q(*m.cheque) : "NULL") + ", " + std::to_string(m.auto_credit) + ", " +
         (m.batch ? std::to_string(m.batch) : "NULL") + ", " + q(m.created) + ");";
}

// A manual of 0 means the payment points at no receipt. That is the starting point for the tests
// about linking and about duplicate cheques.
struct Pay {  // a row of document_payments
  int id, document;
  long long amount;
  int manual = 0;
  std::string_view method = "cash";
  std::optional<std::string_view> cheque;
  std::optional<std::string_view> description;
  std::string_view created = "2024-01-05 00:00:00";
};
// The status is completed for each row built here, so these payments count in the document totals.
// The date is fixed; only the creation time can be chosen.
std::string pay(const Pay& p) {
  return "INSERT INTO document_payments (id, document_id, payment_date, payment_amount, payment_method, "
         "cheque_number, description, status, manual_payment_id, created_at) VALUES (" +
         std::to_string(p.id) + ", " + std::to_string(p.document) + ", '2024-01-05', " + std::to_string(p.amount) +
         ", " + q(p.method) + ", " + (p.cheque ? q(*p.cheque) : "NULL") + ", " +
         (p.description ? q(*p.description) : "NULL") + ", 'completed', " +
         (p.manual ? std::to_string(p.manual) : "NULL") + ", " + q(p.created) + ");";
}

// The table name decides the shape: only cheques_received has transferred_payment_id, and the name
// column differs. A contact, manual payment or transferred payment of 0 becomes NULL.
std::string cheque(std::string_view table, int id, int contact, std::string_view number, long long amount,
                   int manual = 0, int transferred_payment = 0) {
  const bool received = table == "cheques_received";
  return "INSERT INTO " + std::string(table) + " (id, cheque_number, bank_name, amount, issue_date, due_date, " +
         (received ? "contact_name" : "payee_name") + ", contact_id, manual_payment_id" +
         (received ? ", transferred_payment_id" : "") + ") VALUES (" + std::to_string(id) + ", " + q(number) +
         ", 'b', " + std::to_string(amount) + ", '2024-01-01', '2024-02-01', 'c', " +
         (contact ? std::to_string(contact) : "NULL") + ", " + (manual ? std::to_string(manual) : "NULL") +
         (received ? ", " + (transferred_payment ? std::to_string(transferred_payment) : std::string("NULL")) : "") +
         ");";
}

// Documents' paid and remaining amounts, status and type as their completed
// payments give them, so that only the fault under test is out of line.
constexpr std::string_view kDocumentTotals =
    "UPDATE documents SET paid_amount = MIN(payable_amount, MAX((SELECT COALESCE(SUM(payment_amount), 0) FROM "
    "document_payments p WHERE p.document_id = documents.id AND p.status = 'completed'), 0));"
    "UPDATE documents SET remaining_amount = MAX(payable_amount - paid_amount, 0), payment_status = CASE "
    "WHEN payable_amount <= 0 THEN 'paid' WHEN paid_amount <= 0 THEN 'unpaid' WHEN paid_amount < payable_amount "
    "THEN 'partial' ELSE 'paid' END, payment_type = CASE WHEN payable_amount - paid_amount > 0 THEN 'credit' "
    "ELSE 'cash' END;";

// Ends each entry with a line break, as the program prints them. An empty list gives an empty
// string, which is what a silent opening prints.
std::string lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

// A step that finds nothing to repair prints nothing; the one that repairs
// prints its line, from step `first` on.
std::vector<std::string> quiet_lines_with(int first, int step, const std::string& line) {
  // Callers here pass the same number twice, so the line is returned. A first above step would
  // stand for a silent opening.
  if (step >= first) return {line};
  return {};
}

// Each test starts from a file that a real opening has brought to the newest schema. fault() adds
// the damaged rows and turns the version number back, and open() then runs the steps above that
// number and keeps what was printed.
class Repairs : public ::testing::Test {
 protected:
  // Also called by hand in the tests that loop over cases, after file has been pointed at a new
  // directory. The connection closes on return, so the fixture is written to a file nobody holds
  // open.
  void SetUp() override {
    testing::internal::CaptureStdout();
    auto c = open_ok(file);
    // Ends the capture and drops the text. The capture has to be ended before open() starts its
    // own, since the test library allows only one for each stream at a time.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(c);
  }

  // The fault, written outside the program, with the version its step expects.
  void fault(int version, const std::string& sql) {
    // The order matters: the totals are computed from the rows just written, and the version is
    // set last. An invoice of 900 with 1200 in payments gets paid 900, remaining 0 and status
    // paid, so over-allocation shows only in the sum of its payments.
    write_fixture(file, sql + std::string(kDocumentTotals) + "PRAGMA user_version = " + std::to_string(version) + ";");
  }

  struct Opened {
    std::unique_ptr<db::Connection> c;
    std::string out, err;
  };
  Opened open() {
    // Both captures are taken back before the result is looked at, so a failed opening does not
    // leave one running for the next call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto r = db::open_database(file);
    Opened o;
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    if (!r.ok()) {
      ADD_FAILURE() << r.error();
      // The connection stays null here, so tests assert o.c before they use it. The captured texts
      // are still filled in.
      return o;
    }
    o.c = std::move(r).value();
    return o;
  }

  // A repair that mends one figure can put another out of line, so the ledger, the manual
  // payments, the documents and the cheques are checked together. Expectations are used, so one
  // failure does not hide the others.
  static void expect_money_sound(db::Connection& c) {
    EXPECT_TRUE(ledger_consistent(c));
    EXPECT_TRUE(manual_payments_traceable(c));
    EXPECT_TRUE(document_money_consistent(c));
    EXPECT_TRUE(cheque_cashing_consistent(c));
  }

  // Leaves out the log's own id but sorts by it, so the expected lists fix the order in which a
  // step wrote its entries.
  static std::vector<std::string> log(db::Connection& c) {
    return rows(c,
                "SELECT repair, table_name, row_id, column_name, old_value, new_value, note FROM repair_log "
                "ORDER BY id");
  }

  // A file the steps brought to the newest version opens again unchanged and silent.
  void expect_second_opening_changes_nothing(std::unique_ptr<db::Connection>& c) {
    auto before = snapshot(*c);
    // Closes the caller's connection before the file is opened again. It is null from here on, so
    // this check has to come last in a test.
    c.reset();
    auto again = open();
    ASSERT_TRUE(again.c);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "");
    // The marks of documents whose totals the opening re-reads are its own
    // work list, taken off once read; every row of data stays as it was.
    auto after = snapshot(*again.c);
    for (auto* s : {&before, &after}) s->erase("rows:payment_totals_pending");
    expect_same(after, before);
  }

  // Has to be declared before file, which is built from its path. The directory lasts as long as
  // the test object.
  TempDir dir;
  std::filesystem::path file = dir.path() / "orvandimax.db";
};

TEST_F(Repairs, ANewFileClimbsToTheNewestVersionSilently) {
  // SetUp has already created the fixture's own file, so a separate directory is needed to watch a
  // file being made from nothing.
  TempDir other;
  testing::internal::CaptureStdout();
  auto c = open_ok(other.path() / "new.db");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(c);
  EXPECT_EQ(out, std::string());
  // The newest version. Tests that expect every step to have run compare with the same number, so
  // a new step means changing it there too.
  EXPECT_EQ(*db::read_user_version(*c), 9);
  EXPECT_TRUE(c->table_exists("repair_log"));
  EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM repair_log"), 0);
}

TEST_F(Repairs, AFileAboveTheNewestVersionIsLeftAlone) {
  // A receipt of 900 with nothing remaining and only 600 traced is just what step 5 repairs.
  // Leaving it untouched shows that the version number held the steps back, and not a lack of
  // work.
  fault(11, contact(1) + money({1, 1, "receive_from_customer", 900, 0, "settled"}) + doc({1, 1, "sale", 600}) +
                pay({1, 1, 600, 1}));
  // The connection is a temporary that closes at the end of this statement, so the next opening
  // has the file to itself.
  auto before = snapshot(*open_ok(file));
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  expect_same(snapshot(*o.c), before);
  EXPECT_EQ(*db::read_user_version(*o.c), 11);
}

// ---- version steps 1 and 2 ----------------------------------------------------------

TEST_F(Repairs, ServiceProductsOnStockDocumentsBecomeGoodsWithTheirMovements) {
  // Product 1 counts on sale 5, purchase 7 and sale 9. The proforma 11 and the draft 12 must not
  // count, although their quantities of 50 and 40 would show at once in the stock. Product 2
  // stands only on the proforma, so it stays a service.
  std::string sql = contact(1) +
                    "INSERT INTO products (id, code, name, item_type, current_stock, initial_stock) VALUES "
                    "(1, 'p1', 'p', 'service', 0, 7), (2, 'p2', 'q', 'service', 0, 0);" +
                    doc({5, 1, "sale", 0}) + doc({7, 1, "purchase", 0}) + doc({9, 1, "sale", 0}) +
                    doc({11, 1, "sale", 0, "2024-01-01", "proforma"}) + doc({12, 1, "purchase", 0}) +
                    "UPDATE documents SET invoice_number = NULL WHERE id = 9;"
                    "UPDATE documents SET status = 'draft' WHERE id = 12;"
                    "INSERT INTO document_items (document_id, product_id, quantity, unit_price) VALUES "
                    "(5, 1, 2, 100), (7, 1, 10, 60), (9, 1, 3, 110), (11, 1, 50, 1), (12, 1, 40, 1), (11, 2, 1, 1);"
                    // The purchase already has its movement: it counts, but gets no second one.
                    "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, "
                    "balance_after) VALUES (1, 7, '2024-01-01', 'purchase', 10, 10);";
  fault(0, sql);
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out, std::string());
  // The stock is 10 - 2 - 3 = 5; the initial_stock of 7 does not enter into it.
  EXPECT_EQ(rows(*o.c, "SELECT id, item_type, current_stock FROM products ORDER BY id"),
            (std::vector<std::string>{"1 | 'good' | r5.000000", "2 | 'service' | r0.000000"}));
  // Balances run in document order: -2 after sale 5, 8 after the purchase's 10, and 5 after sale
  // 9. Row 7 keeps the price 0, empty texts and balance 10 of the fixture, which shows it was not
  // rewritten. Sale 9 has no number, so its description names the document id.
  EXPECT_EQ(rows(*o.c,
                 "SELECT document_id, movement_type, quantity, unit_price, balance_after, reference_number, "
                 "description FROM stock_movements WHERE product_id = 1 ORDER BY document_id"),
            (std::vector<std::string>{
                "5 | 'sale' | r2.000000 | 100 | r-2.000000 | 'F-5' | 'فروش — F-5'",
                "7 | 'purchase' | r10.000000 | 0 | r10.000000 | NULL | NULL",
                "9 | 'sale' | r3.000000 | 110 | r5.000000 | '' | 'فروش — سند #9'",
            }));
  EXPECT_EQ(*db::read_user_version(*o.c), 9);
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, InstallmentSalesGetTheirDownPaymentAndPaidFigures) {
  // The invoice of 1000 lacks the down payment of 100, and the installment sale still shows
  // nothing paid while marked completed. One payment is plain and the other is tied to the
  // installment.
  fault(1, contact(1) + doc({1, 1, "sale", 1000}) +
               "INSERT INTO installment_sales (id, document_id, total_amount, down_payment, installment_amount, "
               "total_with_profit, number_of_installments, start_date, remaining_amount, remaining_installments, "
               "status) VALUES (1, 1, 1000, 100, 900, 1000, 2, '2024-01-01', 1000, 2, 'completed');"
               "INSERT INTO installments (id, installment_sale_id, document_id, installment_number, due_date, "
               "amount, remaining_amount) VALUES (1, 1, 1, 1, '2024-02-01', 500, 500);" +
               pay({1, 1, 300}) + pay({2, 1, 200}) + "UPDATE document_payments SET installment_id = 1 WHERE id = 2;");
  auto o = open();
  ASSERT_TRUE(o.c);
  // Payable grows to 1000 + 100 = 1100; the payments of 300 + 200 leave 600.
  EXPECT_EQ(rows(*o.c, "SELECT payable_amount, paid_amount, remaining_amount, payment_status FROM documents"),
            (std::vector<std::string>{"1100 | 500 | 600 | 'partial'"}));
  // Of the 500 paid, 100 is the down payment, which leaves 400 for the plan and 600 of its 1000
  // open, so the status goes back to active.
  EXPECT_EQ(rows(*o.c, "SELECT paid_amount, remaining_amount, status FROM installment_sales"),
            (std::vector<std::string>{"400 | 600 | 'active'"}));
  EXPECT_EQ(*db::read_user_version(*o.c), 9);
}

// ---- 3 and 4 ----------------------------------------------------------------------

TEST_F(Repairs, ReceiptCreditAndPaymentSurplusesSettleOpenReturns) {
  std::string sql;
  for (int i = 1; i <= 4; ++i) sql += contact(i);
  // A receipt of 500 and an older purchase return of 300.
  sql += money({1, 1, "receive_from_customer", 500, 500}) + doc({1, 1, "return_purchase", 300});
  // Two returns of 100 (the later dated first in id) and a receipt of 150.
  sql += money({2, 2, "receive_from_customer", 150, 150}) + doc({2, 2, "return_purchase", 100, "2024-01-03"}) +
         doc({3, 2, "return_purchase", 100, "2024-01-02"});
  // A surplus of 400 of a payment to contact 4, and its sale return of 400.
  sql += money({3, 4, "pay_to_customer", 400, 0}) +
         money({4, 4, "receive_from_customer", 400, 400, "active", "2024-01-01", "cash", std::nullopt, 1, 3}) +
         doc({4, 4, "return_sale", 400});
  fault(2, sql);
  auto o = open();
  ASSERT_TRUE(o.c);
  // The count is of documents that received something, so return 2, which got only 50 of its 100,
  // is one of the four.
  EXPECT_EQ(o.out, lines(quiet_lines_with(3, 3, "[Migration] settled 4 return document(s) with unapplied credit")));
  // The receipt of 150 pays return 3 in full before it gives 50 to return 2, so the date decides
  // and not the id. The surplus is recorded against payment 3, from which it came, and not against
  // its own row 4.
  EXPECT_EQ(rows(*o.c,
                 "SELECT document_id, payment_amount, manual_payment_id, description FROM document_payments "
                 "ORDER BY id"),
            (std::vector<std::string>{
                "1 | 300 | 1 | 'دریافت دستی — فاکتور F-1'", "3 | 100 | 2 | 'دریافت دستی — فاکتور F-3'",
                "2 | 50 | 2 | 'دریافت دستی — فاکتور F-2'", "4 | 400 | 3 | 'پرداخت دستی — فاکتور F-4'"}));
  // Row 4 is gone: once its 400 had been spent on the return, the surplus row was removed. Payment
  // 3 stays active with nothing remaining.
  EXPECT_EQ(rows(*o.c, "SELECT id, remaining_amount, status FROM contact_manual_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 200 | 'active'", "2 | 0 | 'settled'", "3 | 0 | 'active'"}));
  EXPECT_EQ(rows(*o.c, "SELECT id, remaining_amount, payment_status FROM documents ORDER BY id"),
            (std::vector<std::string>{"1 | 0 | 'paid'", "2 | 50 | 'partial'", "3 | 0 | 'paid'", "4 | 0 | 'paid'"}));
  expect_money_sound(*o.c);
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, CreditsThatMustNotSettleAReturnAreLeftAlone) {
  struct Case {
    std::string_view name;
    std::string sql;
  };
  // Each case breaks one condition of a settlement. The first return is created a day after the
  // receipt; the last surplus has 300 of its 400 left, so part of it has been used already.
  const Case cases[] = {
      {"return created after the receipt",
       money({1, 1, "receive_from_customer", 500, 500}) +
           doc({1, 1, "return_purchase", 300, "2024-01-01", "invoice", "2024-01-06 00:00:00"})},
      {"return sold on installments",
       money({1, 1, "receive_from_customer", 500, 500}) + doc({1, 1, "return_purchase", 300}) +
           "INSERT INTO installment_sales (document_id, number_of_installments, start_date, "
           "remaining_installments) VALUES (1, 1, '2024-01-01', 1);"},
      {"pre-invoice return", money({1, 1, "receive_from_customer", 500, 500}) +
                                 doc({1, 1, "return_purchase", 300, "2024-01-01", "proforma"})},
      {"a receipt pays no sale return",
       money({1, 1, "receive_from_customer", 500, 500}) + doc({1, 1, "return_sale", 300})},
      {"surplus already partly used",
       money({3, 1, "pay_to_customer", 400, 0}) +
           money({4, 1, "receive_from_customer", 400, 300, "active", "2024-01-01", "cash", std::nullopt, 1, 3}) +
           doc({1, 1, "return_sale", 400})},
  };
  for (const auto& k : cases) {
    TempDir d;
    file = d.path() / "f.db";
    // Each case needs a file of its own, and SetUp gives the new path its schema. The connection
    // opened below is declared after the directory, so it closes before the directory is removed.
    SetUp();
    fault(2, contact(1) + k.sql);
    auto o = open();
    ASSERT_TRUE(o.c) << k.name;
    EXPECT_EQ(o.out.find("[Migration] settled"), std::string::npos) << k.name;
    // No case writes a payment itself, so a single row here would be an unwanted settlement.
    EXPECT_EQ(count(*o.c, "SELECT COUNT(*) FROM document_payments"), 0) << k.name;
  }
}

TEST_F(Repairs, OldInvoicePaymentsAreLinkedToTheReceiptTheyMatchExactly) {
  // The same wording that step 3 writes for its own payments, as the expected rows of the test
  // above show. These texts mark the payments as slices of a receipt although no id links them.
  std::string_view a = "دریافت دستی — فاکتور F-1";
  std::string_view b = "دریافت دستی — فاکتور F-2";
  std::string_view t = "2024-01-05 10:00:00";
  std::string sql = contact(1) + contact(2) + contact(3);
  // 1000 untraced, slices of 600 and 400 of the same second: linked.
  sql += money({1, 1, "receive_from_customer", 1000, 0, "settled", "2024-01-05", "cash", std::nullopt, 0, 0, t}) +
         doc({1, 1, "sale", 600}) + doc({2, 1, "sale", 400}) + pay({1, 1, 600, 0, "cash", std::nullopt, a, t}) +
         pay({2, 2, 400, 0, "cash", std::nullopt, b, t});
  // Slices of 600 and 300 against 1000: nothing.
  sql += money({2, 2, "receive_from_customer", 1000, 0, "settled", "2024-01-05", "cash", std::nullopt, 0, 0, t}) +
         doc({3, 2, "sale", 600}) + doc({4, 2, "sale", 300}) + pay({3, 3, 600, 0, "cash", std::nullopt, a, t}) +
         pay({4, 4, 300, 0, "cash", std::nullopt, b, t});
  // Two receipts of one second: neither is a candidate.
  sql += money({3, 3, "receive_from_customer", 500, 0, "settled", "2024-01-05", "cash", std::nullopt, 0, 0, t}) +
         money({4, 3, "receive_from_customer", 500, 500, "active", "2024-01-05", "cash", std::nullopt, 0, 0, t}) +
         doc({5, 3, "sale", 500}) + pay({5, 5, 500, 0, "cash", std::nullopt, a, t});
  fault(3, sql);
  auto o = open();
  ASSERT_TRUE(o.c);
  // The count is of receipts, not of payments: the one linked receipt covers two payments, 600 +
  // 400 = 1000.
  EXPECT_NE(o.out.find("[Migration] linked 1 old receipt/payment row(s) to their invoice payments\n"),
            std::string::npos)
      << o.out;
  // Only an exact sum links. The slices of 600 and 300 reach 900 of 1000 and stay unlinked, and
  // payment 5 stays unlinked because two receipts of the same contact and second could each be its
  // source.
  EXPECT_EQ(rows(*o.c, "SELECT id, manual_payment_id FROM document_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 1", "2 | 1", "3 | NULL", "4 | NULL", "5 | NULL"}));
  EXPECT_EQ(*db::read_user_version(*o.c), 9);
  expect_second_opening_changes_nothing(o.c);
}

// ---- 5 ------------------------------------------------------------------------------

TEST_F(Repairs, CreditLostWithDeletedInvoicesComesBack) {
  fault(4, contact(1) +
               // 900 received, 600 of it on an invoice still there, the rest lost with a deleted one.
               money({1, 1, "receive_from_customer", 900, 0, "settled"}) + doc({1, 1, "sale", 600}) +
               pay({1, 1, 600, 1}) +
               // A negative remainder counts as nothing.
               money({2, 1, "receive_from_customer", 500, -50}) + doc({2, 1, "sale", 350}) + pay({2, 2, 350, 2}));
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out, lines(quiet_lines_with(5, 5,
                                          "[Migration] restored credit on 2 receipt/payment row(s) left short by a "
                                          "deleted invoice")));
  // Receipt 1 gets 900 - 600 = 300 back. Receipt 2 should have 500 - 350 = 150, and it ends at
  // exactly that, not at 150 added to its -50.
  EXPECT_EQ(rows(*o.c, "SELECT id, remaining_amount, status FROM contact_manual_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 300 | 'active'", "2 | 150 | 'active'"}));
  const std::string note = "'اعتباری که هنگام حذف فاکتور به دریافت/پرداخت برنگشته بود'";
  // There is one entry for each changed column, and the note stands on the amount only. Receipt 2
  // was already active, so it has no status entry, and its logged old value is the stored -50.
  EXPECT_EQ(log(*o.c), (std::vector<std::string>{
                           "'credit_lost_with_deleted_invoice' | 'contact_manual_payments' | 1 | 'remaining_amount' "
                           "| '0' | '300' | " +
                               note,
                           "'credit_lost_with_deleted_invoice' | 'contact_manual_payments' | 1 | 'status' | "
                           "'settled' | 'active' | NULL",
                           "'credit_lost_with_deleted_invoice' | 'contact_manual_payments' | 2 | 'remaining_amount' "
                           "| '-50' | '150' | " +
                               note,
                       }));
  expect_money_sound(*o.c);
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, ShortfallsThatAreNotLostCreditStayAsTheyAre) {
  struct Case {
    std::string_view name;
    std::string sql;
  };
  // In the first case no payment points at the receipt, so nothing shows that an invoice was
  // involved. In the second the invoice of 500 has 700 in payments, so the gap may belong to that
  // excess. The third receipt is cancelled and has no credit to give back.
  const Case cases[] = {
      {"no invoice payment to point at", money({1, 1, "receive_from_customer", 900, 0, "settled"})},
      {"paid an over-allocated invoice", money({1, 1, "receive_from_customer", 900, 0, "settled"}) +
                                             doc({1, 1, "sale", 500}) + pay({1, 1, 600, 1}) + pay({2, 1, 100})},
      {"cancelled",
       money({1, 1, "receive_from_customer", 900, 0, "cancelled"}) + doc({1, 1, "sale", 600}) + pay({1, 1, 600, 1})},
  };
  for (const auto& k : cases) {
    TempDir d;
    file = d.path() / "f.db";
    SetUp();
    fault(4, contact(1) + k.sql);
    auto o = open();
    ASSERT_TRUE(o.c) << k.name;
    EXPECT_EQ(o.out.find("[Migration] restored credit on"), std::string::npos) << k.name;
    // The same opening goes on through the later steps, which may log repairs of their own, so
    // only entries with this step's name are counted.
    EXPECT_EQ(count(*o.c, "SELECT COUNT(*) FROM repair_log WHERE repair = 'credit_lost_with_deleted_invoice'"), 0)
        << k.name;
  }
}

// ---- 6 ------------------------------------------------------------------------------

TEST_F(Repairs, ChequesAreLinkedToTheOneReceiptOrPaymentTheyWereBookedAs) {
  fault(5, contact(1) + money({1, 1, "receive_from_customer", 500, 500, "active", "2024-01-01", "cheque", "111"}) +
               cheque("cheques_received", 1, 1, "111", 500) +
               // Two cheques fit one receipt: the first read takes it.
               money({2, 1, "receive_from_customer", 300, 300, "active", "2024-01-01", "cheque", "222"}) +
               cheque("cheques_received", 2, 1, "222", 300) + cheque("cheques_received", 3, 1, "222", 300) +
               money({3, 1, "pay_to_customer", 700, 700, "active", "2024-01-01", "cheque", "333"}) +
               cheque("cheques_issued", 1, 1, "333", 700));
  auto o = open();
  ASSERT_TRUE(o.c);
  // Three links: received cheques 1 and 2 and issued cheque 1. Received cheque 3 fits receipt 2 as
  // well, but that receipt is already taken by cheque 2.
  EXPECT_EQ(o.out, lines(quiet_lines_with(6, 6,
                                          "[Migration] linked 3 cheque(s) to the receipt/payment they were "
                                          "booked as")));
  EXPECT_EQ(rows(*o.c, "SELECT id, manual_payment_id FROM cheques_received ORDER BY id"),
            (std::vector<std::string>{"1 | 1", "2 | 2", "3 | NULL"}));
  // An issued cheque is matched with a payment to the contact, where a received one is matched
  // with a receipt from the contact.
  EXPECT_EQ(rows(*o.c, "SELECT id, manual_payment_id FROM cheques_issued"), (std::vector<std::string>{"1 | 3"}));
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, ChequesWithoutExactlyOneFreeFitStayUnlinked) {
  struct Case {
    std::string_view name;
    std::string sql;
  };
  // Builds a receipt of 500 paid by cheque, which fits the cheque of the same number. An
  // auto-credit row also gets a batch source, because such rows carry the id of the payment they
  // came from.
  auto r = [](int id, std::string_view number, std::string_view status = "active", int auto_credit = 0) {
    return money({id, 1, "receive_from_customer", 500, 500, status, "2024-01-01", "cheque", number, auto_credit,
                  auto_credit ? 9 : 0});
  };
  // Each case is one detail away from a match. Numbers are compared as written, so a leading space
  // separates them, and two blank numbers do not count as equal. In the second case the receipt
  // fits but already belongs to an issued cheque.
  const Case cases[] = {
      {"two receipts fit", r(1, "111") + r(2, "111") + cheque("cheques_received", 1, 1, "111", 500)},
      {"the receipt is an issued cheque's",
       r(1, "111") + cheque("cheques_issued", 1, 1, "999", 500, 1) + cheque("cheques_received", 1, 1, "111", 500)},
      {"blank number", r(1, "  ") + cheque("cheques_received", 1, 1, "  ", 500)},
      {"no contact", r(1, "111") + cheque("cheques_received", 1, 0, "111", 500)},
      {"number differs by spaces", r(1, " 111") + cheque("cheques_received", 1, 1, "111", 500)},
      {"cancelled receipt", r(1, "111", "cancelled") + cheque("cheques_received", 1, 1, "111", 500)},
      {"auto-credit row", r(1, "111", "active", 1) + cheque("cheques_received", 1, 1, "111", 500)},
      {"other amount", r(1, "111") + cheque("cheques_received", 1, 1, "111", 400)},
  };
  for (const auto& k : cases) {
    TempDir d;
    file = d.path() / "f.db";
    SetUp();
    fault(5, contact(1) + k.sql);
    auto o = open();
    ASSERT_TRUE(o.c) << k.name;
    EXPECT_EQ(o.out.find("[Migration] linked"), std::string::npos) << k.name;
    EXPECT_EQ(count(*o.c, "SELECT COUNT(*) FROM cheques_received WHERE manual_payment_id IS NOT NULL"), 0) << k.name;
  }
}

// ---- 7 ------------------------------------------------------------------------------

TEST_F(Repairs, DuplicateChequePaymentsGoAndTheReceiptsOwnPaymentsGrowBack) {
  // Receipt 1 of 1000 shows only 100 + 400 = 500 in payments. The missing 500 was pushed out when
  // the same cheque was entered once more as payment 3 of 400 on invoice 2.
  std::string sql = contact(1) + contact(2);
  // Received cheque 777 booked as receipt 1 (1000), whose payments on two
  // invoices were cut to 100 and 400 to make room for the duplicate on the second.
  sql += money({1, 1, "receive_from_customer", 1000, 0, "settled", "2024-01-01", "cheque", "777"}) +
         cheque("cheques_received", 1, 1, "777", 1000, 1, 4) + doc({1, 1, "sale", 300, "2024-01-01"}) +
         doc({2, 1, "sale", 800, "2024-01-02"}) + pay({1, 1, 100, 1}) + pay({2, 2, 400, 1}) +
         pay({3, 2, 400, 0, "cheque", "777"}) +
         // The duplicate carries a movement of its own, which goes with it.
         "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
         "VALUES (1, '2024-01-05', 400, 'in', 'document_payment', 3);"
         "UPDATE financial_accounts SET balance = 400 WHERE id = 1;";
  // Passing the cheque on paid document 3: never a duplicate. A purchase is
  // no duplicate of a received cheque.
  sql += doc({3, 2, "sale", 1000}) + pay({4, 3, 1000, 0, "cheque", "777"}) + doc({4, 2, "purchase", 500}) +
         pay({5, 4, 500, 0, "cheque", "777"});
  // Payment 4 has the same number and amount as the cheque, but the cheque names it as its
  // transfer, so it has to survive. Payment 5 is on a purchase, which a cheque received from a
  // customer does not pay.
  fault(6, sql);
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out, lines(quiet_lines_with(7, 7,
                                          "[Migration] removed 1 duplicate cheque payment(s), restored 2 "
                                          "trimmed slice(s)")));
  // The missing 500 of the receipt is handed out by invoice. Invoice 1 takes 200 and reaches its
  // full 300; the other 300 goes to invoice 2, which rises from 400 to 700 of its 800.
  EXPECT_EQ(rows(*o.c, "SELECT id, document_id, payment_amount FROM document_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 1 | 300", "2 | 2 | 700", "4 | 3 | 1000", "5 | 4 | 500"}));
  EXPECT_EQ(rows(*o.c, "SELECT id, paid_amount, remaining_amount FROM documents WHERE id <= 2 ORDER BY id"),
            (std::vector<std::string>{"1 | 300 | 0", "2 | 700 | 100"}));
  // The duplicate's movement of 400 was the account's whole balance, so removing both brings it to
  // 0. A balance still at 400 would mean that the payment went without its movement.
  EXPECT_EQ(account_balance(*o.c, 1), 0);
  // The deletion is logged first, under the column name row, with the amount as old value and no
  // new value. The two payments that grew back follow, each with its old and new amount.
  EXPECT_EQ(log(*o.c), (std::vector<std::string>{
                           "'duplicate_cheque_payment' | 'document_payments' | 3 | 'row' | '400' | NULL | "
                           "'پرداخت تکراری چک 777 (ثبت اصلی: دریافت/پرداخت #1)'",
                           "'duplicate_cheque_payment' | 'document_payments' | 1 | 'payment_amount' | '100' | '300' | "
                           "'بازگرداندن سهم کوچکشدهی دریافت/پرداخت #1'",
                           "'duplicate_cheque_payment' | 'document_payments' | 2 | 'payment_amount' | '400' | '700' | "
                           "'بازگرداندن سهم کوچکشدهی دریافت/پرداخت #1'",
                       }));
  expect_money_sound(*o.c);
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, AChequePaymentMatchingTwoChequesIsListedTwice) {
  // Payment 1 fits both cheques numbered 5, since each has the same contact, number and amount.
  // Payment 2 fits cheque 6, whose receipt is cancelled and so stands for no original booking.
  fault(6, contact(1) + money({1, 1, "receive_from_customer", 500, 500, "active", "2024-01-01", "cheque", "5"}) +
               money({2, 1, "receive_from_customer", 500, 500, "active", "2024-01-01", "cheque", "5"}) +
               cheque("cheques_received", 1, 1, "5", 500, 1) + cheque("cheques_received", 2, 1, "5", 500, 2) +
               doc({1, 1, "sale", 500}) + pay({1, 1, 500, 0, "cheque", "5"}) +
               // A cheque whose receipt was cancelled has no duplicates.
               money({3, 1, "receive_from_customer", 200, 0, "cancelled", "2024-01-01", "cheque", "6"}) +
               cheque("cheques_received", 3, 1, "6", 200, 3) + doc({2, 1, "sale", 200}) +
               pay({2, 2, 200, 0, "cheque", "6"}));
  auto o = open();
  ASSERT_TRUE(o.c);
  // The message counts matches and not deleted rows: it says 2 although a single payment goes. The
  // log has two entries for that payment for the same reason.
  EXPECT_NE(o.out.find("[Migration] removed 2 duplicate cheque payment(s), restored 0 trimmed slice(s)\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(rows(*o.c, "SELECT row_id, column_name FROM repair_log ORDER BY id"),
            (std::vector<std::string>{"1 | 'row'", "1 | 'row'"}));
  EXPECT_EQ(rows(*o.c, "SELECT id FROM document_payments"), (std::vector<std::string>{"2"}));
  expect_money_sound(*o.c);
}

// ---- 8 ------------------------------------------------------------------------------

TEST_F(Repairs, OverAllocatedInvoicesAreTrimmedAndLostCreditRestored) {
  std::string sql = contact(1) + contact(2);
  // Worth 900, paid 600 + 600 by two receipts: 150 back to each.
  sql += money({1, 1, "receive_from_customer", 600, 0, "settled"}) +
         money({2, 1, "receive_from_customer", 600, 0, "settled"}) + doc({1, 1, "sale", 900}) + pay({1, 1, 600, 1}) +
         pay({2, 1, 600, 2});
  // Worth 100, paid 100 in cash and 50 by a receipt: that payment goes whole.
  sql += money({3, 1, "receive_from_customer", 50, 0, "settled"}) + doc({2, 1, "sale", 100}) + pay({3, 2, 100}) +
         pay({4, 2, 50, 3});
  // A receipt of 500 that paid 200 of an invoice lowered since: 300 untraced.
  sql += money({4, 2, "receive_from_customer", 500, 0, "settled"}) + doc({3, 2, "sale", 200}) + pay({5, 3, 200, 4});
  fault(7, sql);
  auto o = open();
  ASSERT_TRUE(o.c);
  // Invoices 1 and 2 were trimmed. The single restored receipt is number 4; what flowed back to
  // receipts 1 to 3 through the trimming is not in that count.
  EXPECT_EQ(o.out, lines(quiet_lines_with(8, 8,
                                          "[Migration] trimmed 2 over-allocated invoice(s), restored credit on "
                                          "1 receipt/payment row(s)")));
  // Invoice 1 has 1200 in payments against 900, and the excess of 300 is shared equally between
  // two equal payments, 150 each. On invoice 2 only the receipt's payment can give way, so the 50
  // comes off payment 4, which then falls to 0 and is deleted.
  EXPECT_EQ(rows(*o.c, "SELECT id, payment_amount FROM document_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 450", "2 | 450", "3 | 100", "5 | 200"}));
  // The receipts hold what was taken off their payments: 150, 150 and 50. Receipt 4 had no excess
  // to share, so it gets the untraced 500 - 200 = 300.
  EXPECT_EQ(rows(*o.c, "SELECT id, remaining_amount, status FROM contact_manual_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 150 | 'active'", "2 | 150 | 'active'", "3 | 50 | 'active'",
                                      "4 | 300 | 'active'"}));
  const std::string k = "'receipt_credit_lost_to_invoice_edit' | ";
  // Within invoice 1 the later payment is treated first, and each cut is followed by the credit it
  // produced. The reopened status is logged for receipt 4 only; receipts 1 to 3 become active
  // without an entry.
  EXPECT_EQ(log(*o.c),
            (std::vector<std::string>{
                k + "'document_payments' | 2 | 'payment_amount' | '600' | '450' | 'اضافهپرداخت فاکتور #1 به "
                    "دریافت/پرداخت برگشت'",
                k + "'contact_manual_payments' | 2 | 'remaining_amount' | '0' | '150' | 'سهم اضافه از فاکتور #1'",
                k + "'document_payments' | 1 | 'payment_amount' | '600' | '450' | 'اضافهپرداخت فاکتور #1 به "
                    "دریافت/پرداخت برگشت'",
                k + "'contact_manual_payments' | 1 | 'remaining_amount' | '0' | '150' | 'سهم اضافه از فاکتور #1'",
                k + "'document_payments' | 4 | 'payment_amount' | '50' | '0' | 'اضافهپرداخت فاکتور #2 به "
                    "دریافت/پرداخت برگشت'",
                k + "'contact_manual_payments' | 3 | 'remaining_amount' | '0' | '50' | 'سهم اضافه از فاکتور #2'",
                k + "'contact_manual_payments' | 4 | 'remaining_amount' | '0' | '300' | 'مبلغی که با کم شدن مبلغ "
                    "فاکتور از دریافت/پرداخت گم شده بود'",
                k + "'contact_manual_payments' | 4 | 'status' | 'settled' | 'active' | ''",
            }));
  expect_money_sound(*o.c);
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, InvoicesTheReceiptsCannotCoverAndPreInvoicesAreNotTrimmed) {
  // Invoice 1 has 700 in payments against 500, but only 100 of that came from a receipt, which
  // cannot absorb the excess of 200. The proforma is left alone although its receipt could give
  // back the 500 above its 100.
  fault(7, contact(1) + money({1, 1, "receive_from_customer", 100, 0, "settled"}) + doc({1, 1, "sale", 500}) +
               pay({1, 1, 500}) + pay({2, 1, 100, 1}) + pay({3, 1, 100}) +
               money({2, 1, "receive_from_customer", 600, 0, "settled"}) +
               doc({2, 1, "sale", 100, "2024-01-01", "proforma"}) + pay({4, 2, 600, 2}));
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out.find("[Migration] trimmed"), std::string::npos) << o.out;
  EXPECT_EQ(rows(*o.c, "SELECT id, payment_amount FROM document_payments ORDER BY id"),
            (std::vector<std::string>{"1 | 500", "2 | 100", "3 | 100", "4 | 600"}));
  // An empty log shows that the invoice was not trimmed by part of its excess either.
  EXPECT_EQ(count(*o.c, "SELECT COUNT(*) FROM repair_log"), 0);
}

// ---- 9 ------------------------------------------------------------------------------

// Receipt 1 of 1000 paid 700 of an invoice and left an excess row of 300,
// which a later payment to the contact of 300 consumed without a trace.
std::string eaten_excess(int contact_id, int base, long long paid_out) {
  // The base shifts the ids so that several contacts fit into one file: base 10 gives 11, 12 and
  // 13.
  auto id = [&](int n) { return base + n; };
  // The first row traces 700 of its 1000, and the second row holds the other 300 as auto credit
  // with the first as its batch source. The third row has neither a document payment nor an excess
  // row, so when paid_out is 300 its amount equals the vanished 300.
  return contact(contact_id) + money({id(1), contact_id, "receive_from_customer", 1000, 0, "settled"}) +
         doc({id(1), contact_id, "sale", 700}) + pay({id(1), id(1), 700, id(1)}) +
         money({id(2), contact_id, "receive_from_customer", 300, 0, "settled", "2024-01-01", "cash", std::nullopt, 1,
                id(1)}) +
         money({id(3), contact_id, "pay_to_customer", paid_out, 0, "active", "2024-02-01"});
}

TEST_F(Repairs, ExcessEatenByALaterPaymentIsRestoredAndItsOwnExcessRecreated) {
  fault(8, eaten_excess(1, 0, 300));
  auto o = open();
  ASSERT_TRUE(o.c);
  // Two results come from one match: the eaten row gets its 300 back, and the later payment, which
  // now has nothing to show for its money, gets an excess row of its own.
  EXPECT_EQ(o.out, lines(quiet_lines_with(9, 9,
                                          "[Migration] restored 1 eaten excess row(s), recreated 1 missing "
                                          "excess row(s)")));
  // Row 4 is the new one. It names payment 3 as its batch source and takes over that payment's
  // date of 1 February, while the old row 2 keeps its January date. Both are receipts in type, the
  // new one too, although it stems from a payment to the contact.
  EXPECT_EQ(rows(*o.c,
                 "SELECT id, payment_type, amount, remaining_amount, status, is_auto_credit, batch_source_id, "
                 "description, payment_date FROM contact_manual_payments WHERE id IN (2, 4) ORDER BY id"),
            (std::vector<std::string>{
                "2 | 'receive_from_customer' | 300 | 300 | 'active' | 1 | 1 | NULL | '2024-01-01'",
                "4 | 'receive_from_customer' | 300 | 300 | 'active' | 1 | 3 | 'پرداخت به مشتری' | '2024-02-01'"}));
  const std::string k = "'excess_eaten_by_later_payment' | 'contact_manual_payments' | ";
  // A created row is logged under the column id with an empty old value and the new id, so it can
  // be told apart from changes to rows that existed before.
  EXPECT_EQ(log(*o.c),
            (std::vector<std::string>{
                k + "2 | 'remaining_amount' | '0' | '300' | 'مازاد پرداخت که پرداختِ بعدی آن را مصرف کرده بود'",
                k + "2 | 'status' | 'settled' | 'active' | ''",
                k + "4 | 'id' | '' | '4' | 'ردیف مازادِ جاافتادهٔ پرداخت #3 بازسازی شد'",
            }));
  expect_money_sound(*o.c);
  expect_second_opening_changes_nothing(o.c);
}

TEST_F(Repairs, EatenExcessIsRestoredOnlyWhereItExplainsEverything) {
  struct Case {
    std::string_view name;
    std::string sql;
  };
  // In each case the missing money has another possible explanation or does not add up: a further
  // untraced receipt of 100, a payment of 250 against an excess of 300, no excess row at all, or
  // an excess whose source receipt is cancelled.
  const Case cases[] = {
      {"a receipt is untraced as well",
       eaten_excess(1, 0, 300) + money({4, 1, "receive_from_customer", 100, 0, "settled"})},
      {"amounts differ", eaten_excess(1, 0, 250)},
      {"no eaten excess", contact(1) + money({1, 1, "pay_to_customer", 300, 0})},
      {"source cancelled",
       eaten_excess(1, 0, 300) + "UPDATE contact_manual_payments SET status = 'cancelled' WHERE id = 1;"},
  };
  for (const auto& k : cases) {
    TempDir d;
    file = d.path() / "f.db";
    SetUp();
    fault(8, k.sql);
    auto o = open();
    ASSERT_TRUE(o.c) << k.name;
    EXPECT_EQ(o.out.find("[Migration] restored"), std::string::npos) << k.name << o.out;
    EXPECT_EQ(count(*o.c, "SELECT COUNT(*) FROM repair_log"), 0) << k.name;
  }
}

TEST_F(Repairs, OneContactsRepairDoesNotWaitForAnothers) {
  // Contact 1 has the mismatch of 250 against 300 and cannot be repaired. Contact 2 uses the ids
  // 11 to 13, and its amounts agree.
  fault(8, eaten_excess(1, 0, 250) + eaten_excess(2, 10, 300));
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_NE(o.out.find("[Migration] restored 1 eaten excess row(s), recreated 1 missing excess row(s)"),
            std::string::npos);
  // Leaves out the entry for the newly created row, so that only the restored excess row 12 is
  // listed. An id of 2 here would mean that contact 1 had been touched.
  EXPECT_EQ(rows(*o.c, "SELECT DISTINCT row_id FROM repair_log WHERE column_name <> 'id'"),
            (std::vector<std::string>{"12"}));
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(Repairs, AStepThatFailsLeavesThePreviousVersionAndRunsAgainNextTime) {
  // An over-allocated invoice whose receipt row is gone: step 8 cannot give
  // the share back and must leave everything as it was.
  fault(7, contact(1) + doc({1, 1, "sale", 100}) + pay({1, 1, 150, 99}));
  // Taken after the step has already failed once, so the comparison below shows that a second
  // failed attempt leaves the data alone too.
  auto before = snapshot(*open_ok(file));
  // (that opening already failed once; its lines are not looked at here)
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out, "");
  // The failure goes to the error stream and the opening still succeeds, so the user gets a
  // working file. The text ends with the reason, here that receipt 99 was not found.
  EXPECT_EQ(o.err,
            "[Migration] restoring receipt credit lost to invoice edits failed, will retry next start: "
            "پرداخت دستی یافت نشد (#99)\n");
  // Still 7, so step 9 did not run either: the steps stop at the first one that fails and keep
  // their order.
  EXPECT_EQ(*db::read_user_version(*o.c), 7);
  expect_same(snapshot(*o.c), before);

  // Once the row is there again, step 8 and then step 9 run.
  o.c->exec(
      "INSERT INTO contact_manual_payments (id, contact_id, payment_type, amount, remaining_amount, "
      "payment_date, status) VALUES (99, 1, 'receive_from_customer', 150, 0, '2024-01-01', 'settled')");
  // The connection has to close first, so that the next opening finds the added receipt in the
  // file and tries the step from the start.
  o.c.reset();
  auto again = open();
  ASSERT_TRUE(again.c);
  // The excess of 150 - 100 = 50 goes back to receipt 99 through the trimming, which leaves no
  // untraced credit. The second count is therefore 0 although the receipt did change.
  EXPECT_EQ(again.out, lines(quiet_lines_with(8, 8,
                                              "[Migration] trimmed 1 over-allocated invoice(s), restored "
                                              "credit on 0 receipt/payment row(s)")));
  EXPECT_EQ(*db::read_user_version(*again.c), 9);
  expect_money_sound(*again.c);
}

TEST_F(Repairs, AFailureAfterTheFirstChangesUndoesTheWholeStep) {
  // The step logs and changes rows, then its second row refuses the change.
  fault(4, contact(1) + money({1, 1, "receive_from_customer", 900, 0, "settled"}) + doc({1, 1, "sale", 600}) +
               pay({1, 1, 600, 1}) + money({2, 1, "receive_from_customer", 900, 0, "settled"}) +
               doc({2, 1, "sale", 600}) + pay({2, 2, 600, 2}) +
               "CREATE TRIGGER refuse BEFORE UPDATE OF remaining_amount ON contact_manual_payments "
               "WHEN OLD.id = 2 BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
  // The trigger lets receipt 1 be changed and refuses receipt 2. In SQLite an ABORT undoes only
  // the statement that raised it and leaves the transaction open, so undoing receipt 1 depends on
  // the step rolling back as a whole.
  auto o = open();
  ASSERT_TRUE(o.c);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "[Migration] restoring credit lost with deleted invoices failed, will retry next start: refused by the "
            "test\n");
  EXPECT_EQ(*db::read_user_version(*o.c), 4);
  // The log entries are written in the same transaction as the changes, so none may remain that
  // tells of a repair which was undone.
  EXPECT_EQ(count(*o.c, "SELECT COUNT(*) FROM repair_log"), 0);
  // Receipt 1 was due 900 - 600 = 300 and an active status. Finding it at 0 and settled shows that
  // its change went back together with the refused one.
  EXPECT_EQ(rows(*o.c, "SELECT remaining_amount, status FROM contact_manual_payments ORDER BY id"),
            (std::vector<std::string>{"0 | 'settled'", "0 | 'settled'"}));
}

}  // namespace
}  // namespace orv::test::dbtest
