// Cheques through the command table as the page and remote peers call them:
// their life cycles with the invoice payments and ledger rows each step
// leaves, edits against the booking, the records' decoding, the refusals, and
// the lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "commands/ledger/payment_settlement.h"
#include "commands/money/cheques.h"
#include "core/clock.h"
#include "support/admin.h"
#include "support/documents.h"
#include "support/ledger_invariant.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv {
namespace {

namespace ct = cheques::texts;

// Paid and remaining of a document, and the sum of its completed cheque payments.
struct DocState {
  // paid and remaining are the document's stored columns, while cheque_paid is summed from its
  // payment rows. Comparing all three catches a payment that was changed without the document's
  // totals, or the other way round.
  std::int64_t paid, remaining, cheque_paid;
  bool operator==(const DocState&) const = default;
};
// Lets GoogleTest print the three numbers when a comparison fails; without it the report would
// show raw bytes.
void PrintTo(const DocState& d, std::ostream* os) {
  *os << "{" << d.paid << ", " << d.remaining << ", " << d.cheque_paid << "}";
}

// Gives each test a signed-in app with a fixed clock, the default account, a second account with
// no money, a supplier, and one sale and one purchase to pay. The tests act through the commands
// and then read the tables: doc() for an invoice, balance() and cashing_rows() for money,
// state_of() for the booking, and snapshot() where nothing may change.
class ChequesTest : public ::testing::Test {
 protected:
  ChequesTest() {
    // The time is fixed first, since a cashing without a usable date is booked on the current day
    // and a test expects 2024-06-01.
    clock::set_for_tests(std::time_t{1717243200});  // mid 2024-06-01
    test::sign_in_admin(t);
    auto g = t.db();
    // Cashing without a named account goes to this one, so its balance shows when the default was
    // used and that of bank shows when an account was chosen.
    cash_box = *g->one_i64("SELECT id FROM financial_accounts WHERE is_default = 1");
    bank = g->insert(
        "INSERT INTO financial_accounts (name, account_type, initial_balance, balance, is_default, is_active) "
        "VALUES ('بانک', 'bank', 0, 0, 0, 1)");
    supplier = g->insert("INSERT INTO contacts (name) VALUES ('تامین کننده')");
    // Invoices without a contact: a cheque given for one is recorded straight
    // onto it.
    sale = document(*g, "sale", 1000, std::nullopt, "S-1");
    purchase = document(*g, "purchase", 800, std::nullopt, "P-1");
  }
  // The clock is set outside the fixture's own data, so the fixed time is taken back here and does
  // not reach tests that run later.
  ~ChequesTest() override { clock::set_for_tests(std::nullopt); }

  // Takes the connection from the caller, who usually holds a handle already. The settling after
  // the insert brings the paid and remaining amounts in line with the payments, so a new sale of
  // 1000 starts as paid 0, remaining 1000.
  static std::int64_t document(db::Connection& c, const std::string& type, std::int64_t payable,
                               std::optional<std::int64_t> contact, const std::string& number,
                               const std::string& date = "2024-01-10") {
    test::Doc d;
    d.type = type;
    d.payable_amount = payable;
    d.contact_id = contact;
    d.invoice_number = number;
    d.date = date;
    auto id = test::insert_document(c, d, {});
    payment_settlement::settle_document_payments(c, id);
    return id;
  }

  // The smallest accepted record: no document, contact or settlement, so a cheque made from it
  // alone pays no invoice. Fields in over replace the base or are added to it.
  static json received(std::int64_t amount, json over = json::object()) {
    json c = {{"cheque_number", "1001"},    {"bank_name", "ملت"},       {"amount", amount},
              {"issue_date", "2024-05-01"}, {"due_date", "2024-07-01"}, {"contact_name", "خریدار"}};
    for (auto it = over.begin(); it != over.end(); ++it) c[it.key()] = it.value();
    return c;
  }
  // The issued twin differs in naming its other party payee_name, which that record requires.
  static json issued(std::int64_t amount, json over = json::object()) {
    json c = {{"cheque_number", "2001"},    {"bank_name", "صادرات"},    {"amount", amount},
              {"issue_date", "2024-05-01"}, {"due_date", "2024-07-01"}, {"payee_name", "فروشنده"}};
    for (auto it = over.begin(); it != over.end(); ++it) c[it.key()] = it.value();
    return c;
  }

  DocState doc(std::int64_t id) {
    auto g = t.db();
    // The inner sum takes completed cheque payments alone, and COALESCE turns the NULL of an empty
    // sum into 0. The document must exist, because the row is read straight after the step.
    auto s = g->prepare(
        "SELECT paid_amount, remaining_amount, (SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments "
        "WHERE document_id = d.id AND status = 'completed' AND payment_method = 'cheque') FROM documents d "
        "WHERE id = ?1");
    s.bind(1, id);
    s.step();
    return {s.i64(0), s.i64(1), s.i64(2)};
  }
  std::int64_t balance(std::int64_t account) { return test::account_balance(t.db().conn(), account); }
  // Counts the entries of received and issued cheques together, as both are stored under the same
  // source type.
  std::int64_t cashing_rows() {
    return *t.db()->one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type = 'cheque_cashed'");
  }
  // Asks the command for the state, so the tests check what a user is told and not a stored
  // column.
  std::string state_of(const std::string& kind, std::int64_t id) {
    return t.ok("get_cheque_settlement", {{"kind", kind}, {"id", id}})["state"].get<std::string>();
  }
  // Everything a cheque command may touch, as one text.
  std::string snapshot() {
    // Each query is ordered by id, so two snapshots differ when the data differs and not because
    // rows came in another order. Accounts give only id and balance.
    return test::dump_queries(
        *t.db(),
        {"SELECT * FROM cheques_received ORDER BY id", "SELECT * FROM cheques_issued ORDER BY id",
         "SELECT * FROM document_payments ORDER BY id", "SELECT * FROM documents ORDER BY id",
         "SELECT * FROM account_ledger_entries ORDER BY id", "SELECT id, balance FROM financial_accounts ORDER BY id",
         "SELECT * FROM contact_manual_payments ORDER BY id", "SELECT * FROM manual_payment_settlements ORDER BY id"});
  }

  test::TestApp t;
  std::int64_t cash_box = 0, bank = 0, supplier = 0, sale = 0, purchase = 0;
};

// ---- life cycles -----------------------------------------------------------

struct Expect {
  std::string state;      // the booking as get_cheque_settlement reports it
  std::int64_t document;  // 0: the sale, 1: the purchase
  DocState doc;           // that document after the step
  std::int64_t cash_box;  // balances after the step
  std::int64_t bank;
  // Cashing entries over the whole ledger: 1 while the cycle's cheque stands as cashed, otherwise
  // 0.
  std::int64_t cashing_rows;
};

TEST_F(ChequesTest, LifeCyclesKeepInvoicesAndLedgerInStep) {
  struct Step {
    std::string_view what;
    // Runs the step on the cheque that the cycle has just added; the id is not known when the
    // table is built.
    std::function<json(std::int64_t id)> run;  // answers the reply
    json reply;
    Expect e;
  };
  struct Cycle {
    std::string_view name;
    std::string_view kind;
    // Called inside the loop and not while the table is built, so a cheque is added only after the
    // one of the cycle before has been deleted and the invoices are unpaid again.
    std::function<std::int64_t()> add;
    std::vector<Step> steps;
  };
  const std::int64_t s = sale, p = purchase;
  auto status = [&](std::string_view kind, json input) {
    // The returned function outlives this call, so kind and input are captured by value. A
    // reference to either would dangle by the time the loop runs the step.
    return [this, kind, input](std::int64_t id) {
      return t.ok("update_cheque_" + std::string(kind) + "_status_cascade", {{"id", id}, {"input", input}});
    };
  };
  // In this table payment_deleted is true both where the cheque's own invoice payment is removed
  // (bounced, cancelled) and where it is written again afterwards. It is false where that payment
  // is left alone, and also for the payment that a transfer puts on the purchase or takes off it.
  auto cascade = [](bool deleted) { return json{{"payment_deleted", deleted}}; };
  const std::vector<Cycle> cycles = {
      {"received: pending, cashed into the bank, back to pending",
       "received",
       [&] {
         // The cheque names the sale, so its 1000 pays the invoice as soon as it is added. Cashing
         // then moves only the account: the sale stays at {1000, 0, 1000} while the bank goes from
         // 0 to 1000 and back to 0.
         return t.ok("add_cheque_received", {{"cheque", received(1000, {{"document_id", s}})}}).get<std::int64_t>();
       },
       {{"cashed",
         status("received", {{"status", "cashed"}, {"cashed_account_id", bank}, {"cashed_date", "2024-07-02"}}),
         cascade(false),
         {"legacy_invoice", 0, {1000, 0, 1000}, 0, 1000, 1}},
        {"pending again",
         status("received", {{"status", "pending"}}),
         cascade(false),
         {"legacy_invoice", 0, {1000, 0, 1000}, 0, 0, 0}}}},
      {"received: pending, bounced, returned",
       "received",
       [&] {
         // A bounced cheque no longer pays: the sale returns to {0, 1000, 0} and the state to
         // unbooked. Going on to returned finds no payment to remove, so the reply changes to
         // false.
         return t.ok("add_cheque_received", {{"cheque", received(1000, {{"document_id", s}})}}).get<std::int64_t>();
       },
       {{"bounced", status("received", {{"status", "bounced"}}), cascade(true), {"unbooked", 0, {0, 1000, 0}, 0, 0, 0}},
        {"returned",
         status("received", {{"status", "returned"}}),
         cascade(false),
         {"unbooked", 0, {0, 1000, 0}, 0, 0, 0}}}},
      // A cheque paying its invoice directly pays it again once it stands again.
      {"received: bounced, back to pending, cashed into the bank",
       "received",
       [&] {
         // The middle step has to restore the payment exactly once. Paid twice, the sale would
         // show 2000; not restored, the cashing would leave money in the bank and the sale still
         // open.
         return t.ok("add_cheque_received", {{"cheque", received(1000, {{"document_id", s}})}}).get<std::int64_t>();
       },
       {{"bounced", status("received", {{"status", "bounced"}}), cascade(true), {"unbooked", 0, {0, 1000, 0}, 0, 0, 0}},
        {"pending again",
         status("received", {{"status", "pending"}}),
         cascade(true),
         {"legacy_invoice", 0, {1000, 0, 1000}, 0, 0, 0}},
        {"cashed",
         status("received", {{"status", "cashed"}, {"cashed_account_id", bank}, {"cashed_date", "2024-07-02"}}),
         cascade(false),
         {"legacy_invoice", 0, {1000, 0, 1000}, 0, 1000, 1}}}},
      {"received: bounced, cashed straight away",
       "received",
       [&] {
         // Here one step does two things: it writes the invoice payment again and books the
         // cashing. No account is named, so the 1000 lands in the default account and the bank
         // stays at 0.
         return t.ok("add_cheque_received", {{"cheque", received(1000, {{"document_id", s}})}}).get<std::int64_t>();
       },
       {{"bounced", status("received", {{"status", "bounced"}}), cascade(true), {"unbooked", 0, {0, 1000, 0}, 0, 0, 0}},
        {"cashed",
         status("received", {{"status", "cashed"}}),
         cascade(true),
         {"legacy_invoice", 0, {1000, 0, 1000}, 1000, 0, 1}}}},
      {"received: transferred onto the purchase, then undone",
       "received",
       [&] {
         // This cheque has no invoice of its own. Handing it on pays 600 of the purchase's 800 and
         // leaves 200, yet its own state stays unbooked and no account moves. Setting it back to
         // pending must take the 600 off the purchase again.
         return t.ok("add_cheque_received", {{"cheque", received(600)}}).get<std::int64_t>();
       },
       {{"transferred",
         status("received", {{"status", "transferred"},
                             {"transferred_to", "تامین کننده"},
                             {"transferred_to_contact_id", supplier},
                             {"transferred_document_id", p}}),
         cascade(false),
         {"unbooked", 1, {600, 200, 600}, 0, 0, 0}},
        {"pending again",
         status("received", {{"status", "pending"}}),
         cascade(false),
         {"unbooked", 1, {0, 800, 0}, 0, 0, 0}}}},
      {"issued: issued, cashed from the default account, back to issued",
       "issued",
       [&] {
         // An issued cheque takes money out: the default account goes to -800 and, once the status
         // is issued again, back to 0. The purchase counts as paid the whole time.
         return t.ok("add_cheque_issued", {{"cheque", issued(800, {{"document_id", p}})}}).get<std::int64_t>();
       },
       {{"cashed",
         status("issued", {{"status", "cashed"}}),
         cascade(false),
         {"legacy_invoice", 1, {800, 0, 800}, -800, 0, 1}},
        {"issued again",
         status("issued", {{"status", "issued"}}),
         cascade(false),
         {"legacy_invoice", 1, {800, 0, 800}, 0, 0, 0}}}},
      {"issued: cancelled, issued again, cashed",
       "issued",
       [&] {
         // Cancelling does to an issued cheque what bouncing does to a received one: the purchase
         // is open again until the status goes back to issued. The cashing at the end then finds
         // the payment in place and leaves it.
         return t.ok("add_cheque_issued", {{"cheque", issued(800, {{"document_id", p}})}}).get<std::int64_t>();
       },
       {{"cancelled",
         status("issued", {{"status", "cancelled"}}),
         cascade(true),
         {"unbooked", 1, {0, 800, 0}, 0, 0, 0}},
        {"issued again",
         status("issued", {{"status", "issued"}}),
         cascade(true),
         {"legacy_invoice", 1, {800, 0, 800}, 0, 0, 0}},
        {"cashed",
         status("issued", {{"status", "cashed"}}),
         cascade(false),
         {"legacy_invoice", 1, {800, 0, 800}, -800, 0, 1}}}},
  };

  // The cycles share one database. The expected numbers hold because each cycle ends by deleting
  // its cheque, whatever status it is in, which brings invoices and ledger back to where the next
  // cycle starts.
  for (const auto& c : cycles) {
    SCOPED_TRACE(c.name);
    std::int64_t id = c.add();
    for (const auto& step : c.steps) {
      SCOPED_TRACE(step.what);
      // This line makes the change as well as checking the reply, so it has to come before the
      // checks below.
      EXPECT_EQ(step.run(id), step.reply);
      EXPECT_EQ(state_of(std::string(c.kind), id), step.e.state);
      EXPECT_EQ(doc(step.e.document == 0 ? s : p), step.e.doc);
      EXPECT_EQ(balance(cash_box), step.e.cash_box);
      EXPECT_EQ(balance(bank), step.e.bank);
      EXPECT_EQ(cashing_rows(), step.e.cashing_rows);
    }
    // Deleting the cheque takes its invoice payment with it.
    t.ok("delete_cheque_" + std::string(c.kind), {{"id", id}});
    EXPECT_EQ(doc(s), (DocState{0, 1000, 0}));
    // Both invoices are checked, since a transferred cheque may have left its payment on the one
    // it was not added for.
    EXPECT_EQ(doc(p), (DocState{0, 800, 0}));
    EXPECT_EQ(cashing_rows(), 0);
  }
}

TEST_F(ChequesTest, CashingEntryFollowsTheCashingAndItsAccount) {
  // The cheque has no invoice, so the ledger entry can be looked at alone.
  auto id = t.ok("add_cheque_received", {{"cheque", received(5000000)}}).get<std::int64_t>();
  // A cashing date of blanks books today and is stored as given.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "cashed"}, {"cashed_date", "  "}}}});
  {
    auto g = t.db();
    auto s = g->prepare(
        "SELECT account_id, entry_date, amount, direction, description FROM account_ledger_entries "
        "WHERE source_type = 'cheque_cashed' AND source_id = ?1");
    s.bind(1, id);
    ASSERT_TRUE(s.step());
    // With no account named the entry goes to the default one, as money in.
    EXPECT_EQ(s.i64(0), cash_box);
    EXPECT_EQ(s.text(1), "2024-06-01");
    EXPECT_EQ(s.i64(2), 5000000);
    EXPECT_EQ(s.text(3), "in");
    EXPECT_EQ(s.text(4), "نقد شدن چک دریافتی");
    EXPECT_EQ(*g->one_text("SELECT cashed_date FROM cheques_received WHERE id = ?1", id), "  ");
  }
  // Cashed again into another account: the one row, and its money, move there.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "cashed"}, {"cashed_account_id", bank}}}});
  // A second entry would leave 5000000 in both accounts. The cash box at 0 and the bank at the
  // full amount show that the entry was moved or replaced, not added to.
  EXPECT_EQ(cashing_rows(), 1);
  EXPECT_EQ(balance(cash_box), 0);
  EXPECT_EQ(balance(bank), 5000000);
  EXPECT_EQ(*t.db()->one_i64("SELECT cashed_account_id FROM cheques_received WHERE id = ?1", id), bank);
  EXPECT_EQ(*t.db()->one_i64("SELECT account_id FROM account_ledger_entries WHERE source_type = 'cheque_cashed'"),
            bank);

  // An issued cheque with the same id keeps its own row when the received one goes.
  auto other = t.ok("add_cheque_issued", {{"cheque", issued(700)}}).get<std::int64_t>();
  // The rest of the test depends on the two cheques having the same id in their own tables. If the
  // ids differed, it would pass without showing that the entries are kept apart by kind.
  ASSERT_EQ(other, id);
  t.ok("update_cheque_issued_status", {{"id", other}, {"input", {{"status", "cashed"}}}});
  // The cash box was at 0 after the move above, so -700 is the issued cheque alone.
  EXPECT_EQ(balance(cash_box), -700);
  // Undoing the received cheque must remove its 5000000 from the bank and leave the issued
  // cheque's entry, although both have the same source type and id.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "pending"}}}});
  EXPECT_EQ(balance(cash_box), -700);
  EXPECT_EQ(balance(bank), 0);
  // Leaving the cashed status also clears the account kept on the cheque, not just its ledger
  // entry.
  EXPECT_EQ(*t.db()->one_i64("SELECT COUNT(*) FROM cheques_received WHERE cashed_account_id IS NOT NULL"), 0);
  t.ok("delete_cheque_received", {{"id", id}});
  EXPECT_EQ(balance(cash_box), -700);
  // The entry left is the issued cheque's; the deletion of the received one must not reach it.
  EXPECT_EQ(cashing_rows(), 1);
}

TEST_F(ChequesTest, TransferToAContactRecordsAPaymentOutThatAbsorbsCredits) {
  std::int64_t credit = 0;
  {
    auto g = t.db();
    // An open credit of 300: a receipt from this contact with nothing yet settled against it.
    credit = g->insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "payment_method, status) VALUES (?1, 'receive_from_customer', 300, 300, '2024-01-01', 'cash', 'active')",
        supplier);
  }
  // No invoice is named here or in the transfer, so the value goes to the contact's account and
  // not to a document.
  auto id = t.ok("add_cheque_received", {{"cheque", received(1000)}}).get<std::int64_t>();
  t.ok("update_cheque_received_status",
       {{"id", id}, {"input", {{"status", "transferred"}, {"transferred_to_contact_id", supplier}}}});
  auto g = t.db();
  // The join goes through transferred_payment_id, so it also proves that the cheque keeps a link
  // to the payment it caused. Without that link no row would come back and the assertion below
  // would stop the test.
  auto s = g->prepare(
      "SELECT m.payment_type, m.amount, m.remaining_amount, m.status, m.payment_method, c.transferred_payment_kind "
      "FROM cheques_received c JOIN contact_manual_payments m ON m.id = c.transferred_payment_id WHERE c.id = ?1");
  s.bind(1, id);
  ASSERT_TRUE(s.step());
  EXPECT_EQ(s.text(0), "pay_to_customer");
  EXPECT_EQ(s.i64(1), 1000);
  // The payment of 1000 is set against the credit of 300, which leaves 700 and keeps the payment
  // active. The credit is used up and becomes settled.
  EXPECT_EQ(s.i64(2), 700);
  EXPECT_EQ(s.text(3), "active");
  EXPECT_EQ(s.text(4), "cheque");
  EXPECT_EQ(s.text(5), "manual");
  EXPECT_EQ(*g->one_text("SELECT status FROM contact_manual_payments WHERE id = ?1", credit), "settled");
  EXPECT_EQ(*g->one_i64("SELECT SUM(amount) FROM manual_payment_settlements WHERE target_id = ?1", credit), 300);
  // Handing a cheque on moves no cash, so no account gets an entry. Opening entries are left out
  // of the count because they come from creating accounts.
  EXPECT_EQ(*g->one_i64("SELECT COUNT(*) FROM account_ledger_entries WHERE source_type <> 'opening'"), 0);
}

// ---- edits -----------------------------------------------------------------

TEST_F(ChequesTest, EditsKeepTheBookingInLine) {
  // 600 of the sale's 1000 is paid by this cheque.
  auto id = t.ok("add_cheque_received", {{"cheque", received(600, {{"document_id", sale}})}}).get<std::int64_t>();
  // Answers 0 when the sale has no payment. A changed id shows that the payment was written anew
  // even where the amounts alone would not tell.
  auto payment_id = [&] {
    return t.db()->one_i64("SELECT id FROM document_payments WHERE document_id = ?1", sale).value_or(0);
  };
  auto first = payment_id();

  // A change of description only, with no settlement asked: the direct payment stays.
  t.ok("update_cheque_received", {{"id", id}, {"cheque", received(600, {{"description", "یادداشت"}})}});
  // The edit sent no document_id, and the cheque still pays the sale: a field left out does not
  // detach it.
  EXPECT_EQ(payment_id(), first);
  EXPECT_EQ(doc(sale), (DocState{600, 400, 600}));

  // A new amount with the automatic form: the direct payment is written anew.
  t.ok("update_cheque_received", {{"id", id}, {"cheque", received(900, {{"settlement_mode", " auto "}})}});
  // The mode is sent with blanks around it and is still understood. The new payment is 900,
  // leaving 100, and is again a direct one, so the state stays legacy_invoice.
  EXPECT_NE(payment_id(), first);
  EXPECT_EQ(doc(sale), (DocState{900, 100, 900}));
  EXPECT_EQ(state_of("received", id), "legacy_invoice");

  // Once bounced, asking for a settlement is refused and changes nothing;
  // without one the edit goes through.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "bounced"}}}});
  EXPECT_EQ(doc(sale), (DocState{0, 1000, 0}));
  // Taken after the bounce, so the comparison covers the refused edit alone.
  auto before = snapshot();
  EXPECT_EQ(t.fails("update_cheque_received", {{"id", id}, {"cheque", received(900, {{"settlement_mode", "manual"}})}}),
            ct::void_cannot_be_applied);
  EXPECT_EQ(snapshot(), before);
  // This leaves out the settlement mode and changes the bank name. The edit must not bring the
  // payment back, which the unbooked state confirms.
  t.ok("update_cheque_received", {{"id", id}, {"cheque", received(900, {{"bank_name", "سپه"}})}});
  EXPECT_EQ(state_of("received", id), "unbooked");

  // Cashed cheques are not edited; a status spelled otherwise is no cashing.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "cashed"}}}});
  before = snapshot();
  EXPECT_EQ(t.fails("update_cheque_received", {{"id", id}, {"cheque", received(900)}}), ct::not_editable);
  EXPECT_EQ(snapshot(), before);
  // Status is matched exactly: "Cashed" is stored as some other status, so the ledger entry is
  // removed and the cheque can be edited again.
  t.ok("update_cheque_received_status", {{"id", id}, {"input", {{"status", "Cashed"}}}});
  EXPECT_EQ(cashing_rows(), 0);
  t.ok("update_cheque_received", {{"id", id}, {"cheque", received(900)}});
}

// A cheque booked against a contact's receipt (written here as a booking
// leaves one): edits that keep its money only refresh the
// cheque fields of the payment; one that changes its money in a closed status
// is refused.
TEST_F(ChequesTest, BookedChequeEditsCopyDetailsOrAreRefusedWhenClosed) {
  std::int64_t customer = 0, invoice = 0, receipt = 0, id = 0;
  {
    auto g = t.db();
    customer = g->insert("INSERT INTO contacts (name) VALUES ('خریدار')");
    // The invoice, the receipt and the cheque are all for 700, so the receipt is used up and
    // nothing is left unapplied.
    invoice = document(*g, "sale", 700, customer, "S-2");
    receipt = g->insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "payment_method, cheque_number, bank_name, status) VALUES (?1, 'receive_from_customer', 700, 0, "
        "'2024-05-01', 'cheque', '1001', 'ملت', 'settled')",
        customer);
    // The manual_payment_id ties this payment to the receipt. It is what makes the booking more
    // than a direct payment of the invoice.
    g->run(
        "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, cheque_number, "
        "bank_name, description, manual_payment_id) VALUES (?1, '2024-05-01', 700, 'cheque', '1001', 'ملت', "
        "'دریافت دستی', ?2)",
        invoice, receipt);
    // The payment was inserted by hand, so the invoice's paid and remaining amounts have to be
    // worked out again before a command reads them.
    payment_settlement::settle_document_payments(*g, invoice);
    // The cheque points to both the receipt and the invoice. The link to the receipt goes with the
    // state "booked", in contrast to legacy_invoice for a cheque that has just an invoice.
    id = g->insert(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, "
        "contact_name, manual_payment_id, document_id, status) VALUES ('1001', 'ملت', 700, '2024-05-01', "
        "'2024-07-01', ?1, 'خریدار', ?2, ?3, 'pending')",
        customer, receipt, invoice);
  }
  // The blank before the kind is on purpose: it is trimmed before the kind is compared.
  json settlement = t.ok("get_cheque_settlement", {{"kind", " received"}, {"id", id}});
  EXPECT_EQ(settlement["state"], "booked");
  EXPECT_EQ(settlement["manual_payment_id"], receipt);
  EXPECT_EQ(settlement["unapplied_amount"], 0);
  ASSERT_EQ(settlement["allocations"].size(), 1u);
  // The one allocation takes the whole 700, which agrees with the unapplied amount of 0.
  EXPECT_EQ(settlement["allocations"][0]["amount"], 700);

  // Same money, the same chosen invoice: only the cheque fields follow.
  t.ok("update_cheque_received",
       {{"id", id},
        {"cheque", received(700, {{"contact_id", customer},
                                  {"bank_name", "تجارت"},
                                  {"settlement_mode", "manual"},
                                  {"allocations", json::array({{{"document_id", invoice}, {"amount", 700}}})}})}});
  {
    auto g = t.db();
    // The new bank name must reach both the receipt and the invoice payment, while the payment's
    // description and the receipt's amount stay as they were. A booking written anew could lose
    // the description.
    EXPECT_EQ(*g->one_text("SELECT bank_name FROM contact_manual_payments WHERE id = ?1", receipt), "تجارت");
    EXPECT_EQ(*g->one_text("SELECT bank_name FROM document_payments WHERE manual_payment_id = ?1", receipt), "تجارت");
    EXPECT_EQ(*g->one_text("SELECT description FROM document_payments WHERE manual_payment_id = ?1", receipt),
              "دریافت دستی");
    EXPECT_EQ(*g->one_i64("SELECT amount FROM contact_manual_payments WHERE id = ?1", receipt), 700);
  }

  // In a closed status its money is fixed.
  {
    auto g = t.db();
    // The status is written straight into the table so that the booking stays attached. Reaching a
    // closed status through the command could change the booking first.
    g->run("UPDATE cheques_received SET status = 'returned' WHERE id = ?1", id);
  }
  auto before = snapshot();
  // The amount goes from 700 to 800, which would change booked money.
  EXPECT_EQ(t.fails("update_cheque_received", {{"id", id}, {"cheque", received(800, {{"contact_id", customer}})}}),
            ct::booking_fixed_in_status);
  EXPECT_EQ(snapshot(), before);
}

// ---- refusals --------------------------------------------------------------

TEST_F(ChequesTest, RefusalsAnswerTheirTextAndChangeNothing) {
  auto id = t.ok("add_cheque_received", {{"cheque", received(400, {{"document_id", sale}})}}).get<std::int64_t>();
  // Run at once, so that its handle ends before the next command is called.
  auto leaf = [&] {
    auto g = t.db();
    return g->insert(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
        "VALUES ('L-1', 'ملی', 0, '2024-01-01', '2024-01-01', '', 'unused')");
  }();
  // Fills in the leaf: its row becomes an ordinary issued cheque of 100. A later case tries to use
  // the same leaf again.
  t.ok("add_cheque_issued", {{"cheque", issued(100, {{"unused_cheque_id", leaf}})}});
  struct Case {
    std::string_view name;
    std::string_view command;
    json args;
    std::string text;
  };
  const std::int64_t missing = 999;
  // The kinds are trimmed but matched by letter case: " Issued " is refused and quoted back as
  // Issued. Unknown contacts, invoices and accounts are each named by their own text, and a
  // transfer checks the invoice even when its contact exists.
  const std::vector<Case> cases = {
      {"update unknown",
       "update_cheque_received",
       {{"id", missing}, {"cheque", received(1)}},
       std::string(ct::not_found)},
      {"delete unknown", "delete_cheque_issued_cascade", {{"id", missing}}, std::string(ct::not_found)},
      {"status of unknown",
       "update_cheque_issued_status",
       {{"id", missing}, {"input", {{"status", "cashed"}}}},
       std::string(ct::not_found)},
      {"settlement of unknown",
       "get_cheque_settlement",
       {{"kind", "issued"}, {"id", id + 100}},
       std::string(ct::not_found)},
      {"kind", "get_cheque_settlement", {{"kind", " Issued "}, {"id", id}}, "نوع چک نامعتبر است: Issued"},
      {"kind of open invoices",
       "get_contact_open_invoices",
       {{"contactId", supplier}, {"kind", "cheque"}},
       "نوع چک نامعتبر است: cheque"},
      {"unknown account",
       "update_cheque_received_status",
       {{"id", id}, {"input", {{"status", "cashed"}, {"cashed_account_id", missing}}}},
       "حساب یافت نشد"},
      {"unknown contact", "add_cheque_received", {{"cheque", received(1, {{"contact_id", missing}})}}, "شخص یافت نشد"},
      {"unknown invoice", "add_cheque_issued", {{"cheque", issued(1, {{"document_id", missing}})}}, "فاکتور یافت نشد"},
      {"transfer to unknown contact",
       "update_cheque_received_status",
       {{"id", id}, {"input", {{"status", "transferred"}, {"transferred_to_contact_id", missing}}}},
       "شخص یافت نشد"},
      {"transfer onto unknown invoice",
       "update_cheque_received_status",
       {{"id", id},
        {"input",
         {{"status", "transferred"}, {"transferred_to_contact_id", supplier}, {"transferred_document_id", missing}}}},
       "فاکتور یافت نشد"},
      {"leaf used twice",
       "add_cheque_issued",
       {{"cheque", issued(100, {{"unused_cheque_id", leaf}})}},
       std::string(ct::leaf_already_used)},
      {"cashing nothing", "update_cheque_issued_status", {{"id", leaf}, {"input", {{"status", "cashed"}}}}, ""},
  };
  {
    auto g = t.db();
    // The amount has to be above zero for a cashing entry, so the leaf's 100 is set to 0 for the
    // last case. The cheque commands are not used for this.
    g->run("UPDATE cheques_issued SET amount = 0 WHERE id = ?1", leaf);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before each case, so a refused command that had already written part of its work shows
    // up under its own name.
    auto before = snapshot();
    // An empty text stands for the ledger's refusal of an amount that is not above zero, used by
    // the last case.
    std::string expected = c.text.empty() ? "مبلغ تراکنش باید بیشتر از صفر باشد" : c.text;
    EXPECT_EQ(t.fails(std::string(c.command), c.args), expected);
    EXPECT_EQ(snapshot(), before);
  }
  // With no active account at all, cashing names that.
  {
    auto g = t.db();
    // Done after the loop, because the other cashing cases need active accounts to reach their own
    // refusals.
    g->run("UPDATE financial_accounts SET is_active = 0");
  }
  auto before = snapshot();
  EXPECT_EQ(t.fails("update_cheque_received_status", {{"id", id}, {"input", {{"status", "cashed"}}}}),
            "هیچ حساب فعالی تعریف نشده است");
  EXPECT_EQ(snapshot(), before);
}

// Plain and cascade deletes do the same; both take the cheque's invoice
// payment and cashing row with it, and only the cascade says so.
TEST_F(ChequesTest, DeleteAndItsCascadeTwinRemoveTheSameRows) {
  // Two cheques of 300 and 200 pay the same purchase of 800, so it stands at 500 paid and 300
  // remaining. Deleting one must take off its share alone.
  auto plain = t.ok("add_cheque_issued", {{"cheque", issued(300, {{"document_id", purchase}})}}).get<std::int64_t>();
  auto twin =
      t.ok("add_cheque_issued", {{"cheque", issued(200, {{"document_id", purchase}, {"cheque_number", "2002"}})}})
          .get<std::int64_t>();
  t.ok("update_cheque_issued_status", {{"id", plain}, {"input", {{"status", "cashed"}}}});
  t.ok("update_cheque_issued_status", {{"id", twin}, {"input", {{"status", "cashed"}}}});
  EXPECT_EQ(doc(purchase), (DocState{500, 300, 500}));
  EXPECT_TRUE(t.ok("delete_cheque_issued", {{"id", plain}}).is_null());
  EXPECT_EQ(doc(purchase), (DocState{200, 600, 200}));
  // The first deletion left the 200 in place; this one brings the purchase back to unpaid, and the
  // balance to 0 shows that both cashing entries are gone.
  EXPECT_EQ(t.ok("delete_cheque_issued_cascade", {{"id", twin}}), (json{{"payment_deleted", true}}));
  EXPECT_EQ(doc(purchase), (DocState{0, 800, 0}));
  EXPECT_EQ(balance(cash_box), 0);
  EXPECT_EQ(cashing_rows(), 0);
}

// ---- records ---------------------------------------------------------------

TEST_F(ChequesTest, RecordsDecodeInObjectAndArrayFormWithTheirTexts) {
  // The array form goes by position, so amount is element 4 here. The record has 25 elements, but
  // 22 are accepted: the last three may be left out.
  json issued22 = json::array({"2001",    "صادرات", nullptr, nullptr, 100,     "2024-05-01", "2024-07-01", nullptr,
                               "فروشنده", nullptr,  nullptr, nullptr, nullptr, nullptr,      nullptr,      nullptr,
                               nullptr,   nullptr,  nullptr, nullptr, nullptr, nullptr});
  json issued21 = issued22;
  // Removes the element at index 21, the last one, which brings the array one below the shortest
  // accepted length.
  issued21.erase(21);
  json issued26 = issued22;
  // 22 and 4 make 26, one more than the record has.
  for (int i = 0; i < 4; ++i) issued26.push_back(nullptr);
  // For a received cheque amount is element 5, and 19 of the 22 elements are enough. The
  // 18-element copy below is again one too short.
  json received19 =
      json::array({"1001", "ملت", nullptr, nullptr, nullptr, 100, "2024-05-01", "2024-07-01", nullptr, "خریدار",
                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  json received18 = received19;
  received18.erase(18);
  json no_payee = issued(1);
  no_payee.erase("payee_name");
  // Copied from no_payee, so both names are absent. The refusal must name bank_name, the one
  // declared first.
  json no_bank = no_payee;
  no_bank.erase("bank_name");
  // The status record has 10 elements and is refused with nine.
  json status9 = json::array({"cashed", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});

  struct Case {
    std::string_view name;
    std::string_view command;
    std::string_view key;
    json value;
    std::string detail;  // empty: accepted
  };
  // An optional field may be null, a required one may not. Amounts must be whole numbers in form
  // as well as in value, so 1500000.0 and "15" are both refused. Keys are matched by letter case,
  // and errors inside an allocation name the inner record.
  const std::vector<Case> cases = {
      {"issued-1 received record sent as issued", "add_cheque_issued", "cheque", received(1),
       "missing field `payee_name`"},
      {"issued-2 first missing by declaration", "add_cheque_issued", "cheque", no_bank, "missing field `bank_name`"},
      {"issued-3 null number", "add_cheque_issued", "cheque", issued(1, {{"cheque_number", nullptr}}),
       "invalid type: null, expected a string"},
      {"issued-4 null branch", "add_cheque_issued", "cheque", issued(1, {{"branch_name", nullptr}}), ""},
      {"issued-5 fraction", "add_cheque_issued", "cheque", issued(1, {{"amount", 1500000.0}}),
       "invalid type: floating point `1500000.0`, expected i64"},
      {"issued-6 digits as text", "add_cheque_issued", "cheque", issued(1, {{"amount", "15"}}),
       "invalid type: string \"15\", expected i64"},
      {"issued-7 array of 22", "add_cheque_issued", "cheque", issued22, ""},
      {"issued-8 array of 21", "add_cheque_issued", "cheque", issued21,
       "invalid length 21, expected struct ChequeIssuedInput with 25 elements"},
      {"issued-9 array of 26", "add_cheque_issued", "cheque", issued26,
       "invalid length 26, expected fewer elements in array"},
      {"issued-10 a number", "add_cheque_issued", "cheque", 5,
       "invalid type: integer `5`, expected struct ChequeIssuedInput"},
      {"received-1 array of 19", "add_cheque_received", "cheque", received19, ""},
      {"received-2 array of 18", "add_cheque_received", "cheque", received18,
       "invalid length 18, expected struct ChequeReceivedInput with 22 elements"},
      {"received-3 letter case", "add_cheque_received", "cheque",
       [] {
         json c = received(1);
         c.erase("cheque_number");
         c["Cheque_Number"] = "1";
         return c;
       }(),
       "missing field `cheque_number`"},
      {"received-4 null allocation", "add_cheque_received", "cheque",
       received(1, {{"settlement_mode", "manual"}, {"allocations", json::array({nullptr})}}),
       "invalid type: null, expected struct InvoiceAllocation"},
      {"received-5 short allocation", "add_cheque_received", "cheque",
       received(1, {{"settlement_mode", "manual"}, {"allocations", json::array({json::array({1})})}}),
       "invalid length 1, expected struct InvoiceAllocation with 2 elements"},
      {"status-1 nine elements", "update_cheque_received_status", "input", status9,
       "invalid length 9, expected struct UpdateChequeStatusInput with 10 elements"},
      {"status-2 no status", "update_cheque_received_status", "input", json{{"cashed_date", "2024-01-01"}},
       "missing field `status`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json args = {{c.key, c.value}};
    // The update commands need an id as well. It may name no cheque, because these cases are
    // refused while the input is decoded.
    if (c.command.starts_with("update")) args["id"] = 1;
    auto r = t.call(std::string(c.command), args);
    if (c.detail.empty()) {
      EXPECT_TRUE(r.ok) << r.text;
    } else {
      EXPECT_EQ(r.text,
                "invalid args `" + std::string(c.key) + "` for command `" + std::string(c.command) + "`: " + c.detail);
    }
  }
}

TEST_F(ChequesTest, RemoteParametersFollowTheServersRules) {
  struct Case {
    std::string_view name;
    std::string_view command;
    json payload;
    std::string error;  // empty: runs
  };
  // The 7 only holds the place of the id until a real cheque has been added below.
  json pair = json::array({7, received(1)});
  // A peer's record may be sent at the top of the payload, but a cheque key that is present and
  // null is refused and does not fall back to that. Where two values are wrong, the plain update
  // reports the cheque before the id and the status update the id before the input. Peers write
  // contact_id where the page writes contactId.
  const std::vector<Case> cases = {
      {"delete with no id", "delete_cheque_issued", json::object(),
       "Invalid param (id): invalid type: null, expected i64"},
      {"delete with 12.0", "delete_cheque_received", json{{"id", 12.0}},
       "Invalid param (id): invalid type: floating point `12.0`, expected i64"},
      {"days beyond 32 bits", "get_upcoming_cheques", json{{"days", 3000000000LL}},
       "Invalid param (days): invalid value: integer `3000000000`, expected i32"},
      {"cheque keys at the top", "add_cheque_received", received(1), ""},
      {"cheque present and null", "add_cheque_received", json{{"cheque", nullptr}},
       "Invalid parameters: invalid type: null, expected struct ChequeReceivedInput"},
      {"nothing of the record", "add_cheque_issued", json{{"other", 1}},
       "Invalid parameters: missing field `cheque_number`"},
      {"params of one element", "update_cheque_received", json::array({7}),
       "Invalid parameters: invalid length 1, expected struct __Params with 2 elements"},
      {"params of three", "update_cheque_received", json::array({7, received(1), 3}),
       "Invalid parameters: invalid length 3, expected fewer elements in array"},
      {"update without id", "update_cheque_issued", json::object(), "Invalid parameters: missing field `id`"},
      {"update without cheque", "update_cheque_issued", json{{"id", 1}}, "Invalid parameters: missing field `cheque`"},
      {"cheque checked before id", "update_cheque_issued", json{{"id", "1"}, {"cheque", 5}},
       "Invalid parameters: invalid type: integer `5`, expected struct ChequeIssuedInput"},
      {"id checked before input", "update_cheque_issued_status", json{{"id", "1"}, {"input", 5}},
       "Invalid parameters: invalid type: string \"1\", expected i64"},
      {"open invoices by snake key", "get_contact_open_invoices", json{{"contactId", 1}, {"kind", "received"}},
       "Invalid parameters: missing field `contact_id`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::remote(t.app, std::string(c.command), c.payload);
    // The accepted case is "cheque keys at the top". Its reply is not looked at further here.
    if (c.error.empty())
      EXPECT_TRUE(r.ok()) << r.error();
    else
      EXPECT_EQ(r.ok() ? std::string("ok") : r.error(), c.error);
  }
  // An array of the id and the record runs like the object form.
  auto id = test::remote(t.app, "add_cheque_received", received(1)).value().get<std::int64_t>();
  // The id first and the record second. The amount of 55 differs from the 1 it was added with, so
  // the read below shows that the update reached this cheque.
  pair[0] = id;
  pair[1] = received(55);
  ASSERT_TRUE(test::remote(t.app, "update_cheque_received", pair).ok());
  EXPECT_EQ(*t.db()->one_i64("SELECT amount FROM cheques_received WHERE id = ?1", id), 55);
  // The server's records carry their keys in byte order; a missing cheque is null.
  auto issued_id = test::remote(t.app, "add_cheque_issued", issued(9)).value().get<std::int64_t>();
  auto one = test::remote(t.app, "get_cheque_issued_by_id", json{{"id", issued_id}});
  ASSERT_TRUE(one.ok());
  // account_holder sorts before account_number, amount and the rest of the record's keys, though
  // it is declared well after id.
  EXPECT_EQ(one.value().begin().key(), "account_holder");
  EXPECT_TRUE(test::remote(t.app, "get_cheque_issued_by_id", json{{"id", 999}}).value().is_null());
  auto local = t.call("get_cheque_issued_by_id", {{"id", issued_id}});
  // The page's text starts with id and cheque_number, the declared order. The text itself is
  // checked, as a parsed object might not keep the order.
  EXPECT_TRUE(local.text.starts_with(R"({"id":)" + std::to_string(issued_id) + R"(,"cheque_number")")) << local.text;
}

// ---- lists -----------------------------------------------------------------

TEST_F(ChequesTest, ListsStatsAndUpcoming) {
  {
    auto g = t.db();
    // Due dates lie far in the past or far ahead, so the result does not hang on a day more or
    // less. A is cancelled, B is delivered with an empty document type and C is issued but due in
    // 2999.
    g->run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status, "
        "document_type) VALUES ('L', 'ملی', 0, '2024-01-01', '2024-01-01', '', 'unused', NULL), "
        "('A', 'ملی', 500, '2024-01-01', '2000-01-01', 'x', 'cancelled', NULL), "
        "('B', 'ملی', 300, '2024-01-01', '2000-01-02', 'y', 'delivered', ''), "
        "('C', 'ملی', 200, '2024-01-01', '2999-01-01', 'z', 'issued', 'purchase')");
    // The three statuses separate the figures: pending 100, in_hand 40 and bounced 60 can each be
    // recognised in a sum.
    g->run(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, status, "
        "document_type) VALUES ('R1', 'ملت', 100, '2024-01-01', '2000-01-01', 'p', 'pending', NULL), "
        "('R2', 'ملت', 40, '2024-01-01', '2000-01-01', 'q', 'in_hand', NULL), "
        "('R3', 'ملت', 60, '2024-01-01', '2000-01-01', 'r', 'bounced', NULL)");
  }
  auto list = t.ok("get_cheques_issued");
  ASSERT_EQ(list.size(), 3u);  // the unused leaf is left out
  // The list starts with A, the earliest due date. Its document type is NULL and reads as
  // "purchase", while B's stored empty text stays empty. For received cheques a NULL reads as
  // "sale".
  EXPECT_EQ(list[0]["document_type"], "purchase");
  EXPECT_EQ(list[1]["document_type"], "");
  EXPECT_TRUE(list[0]["branch_name"].is_null());
  EXPECT_EQ(t.ok("get_cheques_received")[0]["document_type"], "sale");
  // The total of 1000 takes in the cancelled 500; the leaf is not counted. The pending 500 is what
  // the delivered 300 and the issued 200 come to.
  EXPECT_EQ(t.ok("get_cheque_issued_stats"), (json{{"total_count", 3},
                                                   {"total_amount", 1000},
                                                   {"pending_amount", 500},
                                                   {"cashed_amount", 0},
                                                   {"bounced_amount", 0}}));
  // The pending amount is 100, so the 40 of the in_hand cheque is in the total of 200 but not in
  // the pending figure.
  EXPECT_EQ(t.ok("get_cheque_received_stats"), (json{{"total_count", 3},
                                                     {"total_amount", 200},
                                                     {"pending_amount", 100},
                                                     {"cashed_amount", 0},
                                                     {"bounced_amount", 60}}));
  auto upcoming = t.ok("get_upcoming_cheques", {{"days", 30}});
  // Cheques long past their due date are listed too: B and R1. The cancelled, bounced and in_hand
  // ones are not, and C is due far beyond 30 days.
  ASSERT_EQ(upcoming.size(), 2u);
  // One is issued and the other received, and their order is left open, so both joined names are
  // accepted.
  EXPECT_EQ(upcoming[0]["party_name"].get<std::string>() + upcoming[1]["party_name"].get<std::string>() == "py" ||
                upcoming[0]["party_name"].get<std::string>() + upcoming[1]["party_name"].get<std::string>() == "yp",
            true);
  // A negative number of days gives an empty list and no error, even though both cheques fell due
  // long before that date.
  EXPECT_EQ(t.ok("get_upcoming_cheques", {{"days", -5}}).size(), 0u);

  // A NULL where the record needs a value fails the whole list.
  {
    auto g = t.db();
    g->run("UPDATE cheques_received SET status = NULL WHERE cheque_number = 'R2'");
  }
  // Column 17 is status when counting from id as 0. One such row makes the whole reply an error,
  // although the other two could be read.
  EXPECT_EQ(t.fails("get_cheques_received"), "Invalid column type Null at index: 17, name: status");
}

TEST_F(ChequesTest, OpenInvoicesByKind) {
  std::int64_t customer = 0, older = 0, newer = 0;
  {
    auto g = t.db();
    customer = g->insert("INSERT INTO contacts (name) VALUES ('خریدار')");
    // The later invoice is inserted first, so its id is the lower one. The expected order can then
    // come from the dates and not from the ids.
    newer = document(*g, "sale", 300, customer, "S-9", "2024-02-01");
    older = document(*g, "return_purchase", 200, customer, "RP-1", "2024-01-01");
    document(*g, "purchase", 400, customer, "P-9");
    // Nothing is payable on this one, so it has no remaining amount and is not open.
    document(*g, "sale", 0, customer, "S-paid");
    auto pro = document(*g, "sale", 500, customer, "PF-1");
    // A proforma is not an invoice to be paid, so its 500 must stay out of the list.
    g->run("UPDATE documents SET invoice_kind = 'proforma' WHERE id = ?1", pro);
  }
  // A received cheque can pay a sale or the return of a purchase, where money comes in from the
  // contact. Of the five documents, that leaves two.
  auto received_list = t.ok("get_contact_open_invoices", {{"contactId", customer}, {"kind", "received"}});
  ASSERT_EQ(received_list.size(), 2u);
  EXPECT_EQ(received_list[0]["document_id"], older);
  EXPECT_EQ(received_list[1]["document_id"], newer);
  // For an issued cheque the purchase is the one that remains.
  EXPECT_EQ(t.ok("get_contact_open_invoices", {{"contactId", customer}, {"kind", "issued"}}).size(), 1u);
  // An unknown contact gets an empty list; this command does not refuse it.
  EXPECT_EQ(t.ok("get_contact_open_invoices", {{"contactId", 999}, {"kind", "issued"}}), json::array());
}

}  // namespace
}  // namespace orv
