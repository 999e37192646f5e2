// Random histories of every command that moves money, run through the command
// table on a small file: two contacts, a service and a good, two accounts.
// After every step all the money invariants hold as SQL, and a refused step
// left the money tables exactly as they were. A failing history is shrunk to
// the shortest sequence of calls that still fails, and printed as calls.
//
// CI runs a fixed seed; a developer runs longer or other histories with
//   ORV_HISTORY_STEPS=20000 ORV_HISTORY_SEED=7 ./orvandimax_tests --gtest_filter='MoneyCoreHistories*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "commands/documents/installments_fixture.h"
#include "support/admin.h"
#include "support/cheque_invariant.h"
#include "support/ledger_invariant.h"
#include "support/manual_payment_invariant.h"
#include "support/money_invariant.h"
#include "support/stock_invariant.h"
#include "support/table_dump.h"
#include "support/test_app.h"

namespace orv::test {
namespace {

// One call through the command table. The arguments hold row ids as plain numbers, so a step means
// the same thing only on a file whose rows were created in the same order.
struct Step {
  std::string name;
  json args;
};
using History = std::vector<Step>;

// Prints the calls twice: one per line for reading, and as a single JSON array of [name, args]
// pairs, the form that the recorded histories further down are parsed from, so a failure can be
// pasted there as it stands.
std::string as_calls(const History& h) {
  std::string out;
  json recorded = json::array();
  for (const auto& s : h) {
    out += "  call(\"" + s.name + "\", " + s.args.dump() + ");\n";
    recorded.push_back(json::array({s.name, s.args}));
  }
  return out + "as a recorded history:\n" + recorded.dump() + "\n";
}

// ---- the invariants, as SQL listing what breaks them ----------------------------------

void rows_breaking(db::Connection& c, std::string_view rule, std::string_view sql, std::string& bad) {
  // The query lists offenders, so no rows means that the rule holds. Its first column is what gets
  // printed. The line appended has the form "rule: 3; 7;", and the shrinking compares failures by
  // the text before the first colon, so a rule's name must not contain a colon itself.
  auto s = c.prepare(sql);
  std::string rows;
  while (s.step()) rows += " " + s.text(0) + ";";
  if (!rows.empty()) bad += std::string(rule) + ":" + rows + "\n";
}

// Everything beyond the shared checks of the harness.
void more_money_rules(db::Connection& c, std::string& bad) {
  // The second half covers live payments of zero or less; cancelled ones are exempt. A settled
  // payment must have used up its whole amount.
  rows_breaking(c, "settled manual payment with money left",
                "SELECT id FROM contact_manual_payments WHERE status = 'settled' AND remaining_amount <> 0 "
                "UNION ALL SELECT id FROM contact_manual_payments WHERE status <> 'cancelled' AND NOT (amount > 0)",
                bad);
  // Settlements point at two kinds of target through target_kind and target_id, so each kind is
  // looked up in its own table. A settlement of zero or less is listed as well.
  rows_breaking(
      c, "settlement without its source or target",
      "SELECT s.id FROM manual_payment_settlements s WHERE NOT (s.amount > 0) "
      "OR NOT EXISTS (SELECT 1 FROM contact_manual_payments m WHERE m.id = s.manual_payment_id) "
      "OR (s.target_kind = 'manual_payment' AND NOT EXISTS (SELECT 1 FROM contact_manual_payments m "
      "    WHERE m.id = s.target_id)) "
      "OR (s.target_kind = 'manual_debt' AND NOT EXISTS (SELECT 1 FROM manual_debts d WHERE d.id = s.target_id))",
      bad);
  // The left join keeps payments whose manual payment no longer exists, which then show a null
  // m.id. An inner join would drop just those rows from the result.
  rows_breaking(
      c, "document payment taken from a cancelled or missing manual payment",
      "SELECT p.id FROM document_payments p LEFT JOIN contact_manual_payments m ON m.id = p.manual_payment_id "
      "WHERE p.manual_payment_id IS NOT NULL AND (m.id IS NULL OR m.status = 'cancelled')",
      bad);
  // The last condition works both ways: an unpaid status with 0 left is listed, and so is a paid
  // status with money left. IS NOT also lists a null status, where <> would give null and hide the
  // row.
  rows_breaking(c, "manual debt out of bounds",
                "SELECT id FROM manual_debts WHERE remaining_amount < 0 OR remaining_amount > amount "
                "OR (status = 'paid') IS NOT (remaining_amount = 0)",
                bad);
  // A rebooked opening has to replace the earlier one. Two rows for one debt would move its money
  // twice, though each row looks right alone.
  rows_breaking(c, "manual debt with more than one opening movement",
                "SELECT source_id FROM account_ledger_entries WHERE source_type = 'manual_debt_opening' "
                "GROUP BY source_id HAVING COUNT(*) > 1",
                bad);
  // UNION ALL keeps duplicates, which the count depends on: a received and an issued cheque naming
  // payment 5 give two rows here, while a plain UNION would merge them into one.
  rows_breaking(c, "manual payment named by more than one cheque",
                "SELECT manual_payment_id FROM (SELECT manual_payment_id FROM cheques_received UNION ALL "
                "SELECT manual_payment_id FROM cheques_issued) WHERE manual_payment_id IS NOT NULL "
                "GROUP BY manual_payment_id HAVING COUNT(*) > 1",
                bad);
  // For manual payments a cancelled source counts as gone, so cancelling must remove the ledger
  // row too. Opening rows are the reverse case: they belong to the account itself and must name no
  // source.
  rows_breaking(c, "ledger row whose source is gone",
                "SELECT l.id FROM account_ledger_entries l WHERE "
                " (l.source_type = 'document_payment' AND NOT EXISTS (SELECT 1 FROM document_payments p "
                "   WHERE p.id = l.source_id)) "
                " OR (l.source_type = 'manual_payment' AND NOT EXISTS (SELECT 1 FROM contact_manual_payments m "
                "   WHERE m.id = l.source_id AND m.status <> 'cancelled')) "
                " OR (l.source_type IN ('manual_debt_opening', 'manual_debt_payment') AND NOT EXISTS ("
                "   SELECT 1 FROM manual_debts d WHERE d.id = l.source_id)) "
                " OR (l.source_type IN ('opening', 'opening_adjustment') AND l.source_id IS NOT NULL)",
                bad);
  // A receipt may settle a payment out, a surplus row or a receivable; a payment out may settle an
  // ordinary receipt or a payable. Each target must have the same contact as the payment. IS NOT
  // treats two null contacts as equal and a null against a number as different, so a half-missing
  // contact is listed.
  rows_breaking(
      c, "settlement across contacts or against its direction",
      "SELECT s.id FROM manual_payment_settlements s JOIN contact_manual_payments m ON m.id = s.manual_payment_id "
      "LEFT JOIN contact_manual_payments t ON s.target_kind = 'manual_payment' AND t.id = s.target_id "
      "LEFT JOIN manual_debts d ON s.target_kind = 'manual_debt' AND d.id = s.target_id "
      "WHERE COALESCE(t.contact_id, d.contact_id) IS NOT m.contact_id "
      "OR (t.id IS NOT NULL AND NOT ((m.payment_type = 'receive_from_customer' AND "
      "    (t.payment_type = 'pay_to_customer' OR t.is_auto_credit = 1)) OR (m.payment_type = 'pay_to_customer' "
      "    AND t.payment_type = 'receive_from_customer' AND t.is_auto_credit = 0))) "
      "OR (d.id IS NOT NULL AND d.debt_type IS NOT (CASE m.payment_type WHEN 'receive_from_customer' "
      "    THEN 'receivable' ELSE 'payable' END))",
      bad);
  // The two comparisons each give 0 or 1, and <> lists the rows where they differ. Sales and
  // purchase returns bring money in and need a receipt; purchases and sale returns need a payment
  // out.
  rows_breaking(c, "document payment taken from another contact's or another direction's manual payment",
                "SELECT p.id FROM document_payments p JOIN contact_manual_payments m ON m.id = p.manual_payment_id "
                "JOIN documents d ON d.id = p.document_id WHERE d.contact_id IS NOT m.contact_id "
                "OR (m.payment_type = 'receive_from_customer') <> (d.document_type IN ('sale', 'return_purchase'))",
                bad);
  // A document payment drawn from a manual payment uses money that was already booked there, and
  // one made by cheque waits for the cashing. Either of them with a ledger row of its own would
  // count the same money again.
  rows_breaking(c, "document payment moving money twice",
                "SELECT p.id FROM document_payments p JOIN account_ledger_entries l ON l.source_type = "
                "'document_payment' AND l.source_id = p.id WHERE p.manual_payment_id IS NOT NULL "
                "OR p.payment_method = 'cheque'",
                bad);
  // A cancelled surplus row moves nothing; deleting its payment out clears its link.
  rows_breaking(
      c, "surplus row out of shape",
      "SELECT x.id || ' (' || x.payment_type || ', ' || x.status || ', ' || x.remaining_amount || ' left) of ' || "
      "IFNULL(x.batch_source_id, '-') || ' (' || IFNULL(m.payment_type, 'gone') || ', ' || IFNULL(m.status, '-') || "
      "')' "
      "FROM contact_manual_payments x LEFT JOIN contact_manual_payments m ON m.id = x.batch_source_id "
      "WHERE x.is_auto_credit = 1 AND x.status <> 'cancelled' AND (x.payment_type <> 'receive_from_customer' OR m.id "
      "IS NULL "
      "OR m.payment_type <> 'pay_to_customer' OR (x.status = 'active' AND x.remaining_amount > 0 "
      "AND m.status = 'cancelled'))",
      bad);
  // A surplus row, cancelled or not, stays with the payment out it came from.
  rows_breaking(c, "surplus row naming no payment out",
                "SELECT x.id || ' (' || x.status || ')' FROM contact_manual_payments x WHERE x.is_auto_credit = 1 "
                "AND NOT EXISTS (SELECT 1 FROM contact_manual_payments m WHERE m.id = x.batch_source_id)",
                bad);
  // A cheque's counterparty is its own contact, else its document's. (Booking
  // points the document at the first invoice paid, or at none, so a cheque
  // edited to name nobody can stay booked on the contact it was booked for.)
  rows_breaking(
      c, "booked cheque and its manual payment disagree",
      "SELECT k.kind || ' ' || k.id || ' (' || k.status || ', ' || k.amount || ' for ' || IFNULL(k.party, '-') "
      "|| ') as ' || m.id || ' (' || m.payment_type || ', ' || m.amount || ' for ' || m.contact_id || ')' "
      "FROM (SELECT 'received' AS kind, 'receive_from_customer' AS type, c.id, c.status, c.amount, "
      "      COALESCE(c.contact_id, d.contact_id) AS party, c.manual_payment_id FROM cheques_received c "
      "      LEFT JOIN documents d ON d.id = c.document_id "
      "      UNION ALL SELECT 'issued', 'pay_to_customer', c.id, c.status, c.amount, "
      "      COALESCE(c.contact_id, d.contact_id), c.manual_payment_id FROM cheques_issued c "
      "      LEFT JOIN documents d ON d.id = c.document_id) k "
      "JOIN contact_manual_payments m ON m.id = k.manual_payment_id WHERE m.status <> 'cancelled' "
      "AND (m.payment_type <> k.type OR m.contact_id <> k.party OR m.amount <> k.amount)",
      bad);
  // A cheque's money moves when it is cashed, so the payment carrying it moves none.
  rows_breaking(
      c, "cheque-booked payment moving money of its own",
      "SELECT m.id FROM contact_manual_payments m WHERE m.status <> 'cancelled' AND m.id IN ("
      "  SELECT manual_payment_id FROM cheques_received UNION ALL SELECT manual_payment_id FROM cheques_issued) "
      "AND EXISTS (SELECT 1 FROM account_ledger_entries l WHERE l.source_type = 'manual_payment' "
      "  AND l.source_id = m.id)",
      bad);
  // Once a cheque has bounced, been cancelled or been returned, it can no longer back a payment,
  // so the payment it names must be cancelled. A link to a cancelled payment is accepted.
  rows_breaking(c, "void cheque standing on a live payment",
                "SELECT k.kind || ' ' || k.id || ' (' || k.status || ') on ' || m.id FROM ("
                "  SELECT 'received' AS kind, id, status, manual_payment_id FROM cheques_received UNION ALL "
                "  SELECT 'issued', id, status, manual_payment_id FROM cheques_issued) k "
                "JOIN contact_manual_payments m ON m.id = k.manual_payment_id "
                "WHERE k.status IN ('bounced', 'cancelled', 'returned') AND m.status <> 'cancelled'",
                bad);
  // The stored starting balance and the ledger must tell the same story. An account without
  // opening rows sums to 0 through COALESCE, and IS NOT lists an account whose stored value is
  // null.
  rows_breaking(c, "opening balance differs from its opening rows",
                "SELECT a.id FROM financial_accounts a WHERE a.initial_balance IS NOT (SELECT COALESCE(SUM(amount), 0) "
                "FROM account_ledger_entries l WHERE l.account_id = a.id AND l.source_type IN ('opening', "
                "'opening_adjustment'))",
                bad);
}

// Runs each check even after one has failed, so the report shows the whole damage of a step. The
// order still matters: the first message names the kind of failure that shrinking holds on to, so
// moving a check can change which fault a history is reduced to.
std::string broken_invariants(db::Connection& c) {
  std::string bad;
  // Collects a failed result's message as text instead of raising a test failure at once, because
  // a failing replay is an expected outcome while a history is being shrunk.
  auto add = [&](const ::testing::AssertionResult& r) {
    if (!r) bad += std::string(r.message()) + "\n";
  };
  add(ledger_consistent(c));
  add(stock_consistent(c));
  add(stock_matches_movements(c));
  add(layers_cover_stock(c));
  add(manual_payments_traceable(c));
  add(cheque_cashing_consistent(c));
  add(document_money_consistent(c));
  more_money_rules(c, bad);
  return bad;
}

// Every table a money command may write, as one text.
std::string money_digest(db::Connection& c) {
  // The comparison for refused steps sees these tables and no others. A table newly written by a
  // money command has to be added here, or a refusal that leaves rows in it would pass unnoticed.
  return test::dump_tables(
      c, {"documents", "document_items", "document_payments", "installment_sales", "installments",
          "contact_manual_payments", "manual_payment_settlements", "manual_debts", "account_ledger_entries",
          "financial_accounts", "account_transfers", "cheques_received", "cheques_issued", "stock_movements",
          "product_cost_layers", "document_item_cost_allocations", "products"});
}

// A refusal the user would see as a database's or the program's own words
// rather than a sentence of this program.
bool raw_refusal(const std::string& text) {
  // The search is for plain substrings and respects case. The program's own refusals in these
  // tests are Persian sentences, so an English fragment such as "not found" points at a message
  // that was passed through untranslated.
  for (std::string_view w : {"constraint", "SQLITE", "sqlite", "no such", "timed out", "not found", "syntax", "bad_"})
    if (text.find(w) != std::string::npos) return true;
  return false;
}

// ---- the file the histories run on -----------------------------------------------------

class World {
 public:
  // Puts the contacts in directly, customer first. The recorded histories refer to them as 1 and
  // 2, so the order of these two inserts is part of those histories' meaning.
  World() {
    sign_in_admin(t);
    auto g = t.db();
    customer = g->insert("INSERT INTO contacts (name) VALUES ('مشتری')");
    supplier = g->insert("INSERT INTO contacts (name) VALUES ('تامین کننده')");
  }
  // Must be called once before the first step, since it fills the ids that the generator uses. The
  // products and accounts are created through commands, in an order the recorded histories rely on
  // for their bare product and account numbers. The good starts with a stock of 40, small enough
  // for repeated sales to reach the limit.
  void setup() {
    svc = t.ok("add_product", {{"product", product("S", 0, "service", 0)}}).get<std::int64_t>();
    good = t.ok("add_product", {{"product", product("G", 500, "good", 40)}}).get<std::int64_t>();
    cash = t.ok("add_financial_account",
                {{"account",
                  {{"name", "صندوق"}, {"account_type", "cash"}, {"initial_balance", 200000}, {"is_default", true}}}})
               .get<std::int64_t>();
    bank = t.ok("add_financial_account",
                {{"account", {{"name", "بانک"}, {"account_type", "bank"}, {"initial_balance", 50000}}}})
               .get<std::int64_t>();
  }
  // One price serves for both sale and purchase, and the code also goes into the name, so the two
  // products stay distinguishable in a printed failure.
  static json product(const std::string& code, std::int64_t price, const std::string& type, double stock) {
    return {{"code", code},       {"name", "کالا " + code}, {"item_type", type},       {"category", nullptr},
            {"unit", nullptr},    {"sale_price", price},    {"purchase_price", price}, {"initial_stock", stock},
            {"reorder_point", 0}, {"note", nullptr}};
  }

  // Returns the first column of each row, in the order the query yields them. The generator picks
  // by position in this list, so a changed query can change what a given seed produces.
  std::vector<std::int64_t> ids(const std::string& sql) {
    auto g = t.db();
    auto s = g->prepare(sql);
    std::vector<std::int64_t> out;
    while (s.step()) out.push_back(s.i64(0));
    return out;
  }
  // A missing row or a null value reads as 0, which callers take as nothing remaining or no
  // contact.
  std::int64_t one(const std::string& sql, std::int64_t id) {
    auto g = t.db();
    return g->one_i64(sql, id).value_or(0);
  }
  std::string word(const std::string& sql, std::int64_t id) {
    auto g = t.db();
    return g->one_text(sql, id).value_or("");
  }

  // Runs one step; what it broke, or nothing.
  std::string apply(const Step& s) {
    // Taken before every step, as it is not known beforehand whether the command will refuse. The
    // block ends the database handle before the command is called.
    std::string before;
    {
      auto g = t.db();
      before = money_digest(g.conn());
    }
    Reply r = call(t.app, s.name, s.args);
    // Kept so that a replay can compare the answer of its last call, which the returned text of
    // broken rules does not contain.
    last = r;
    auto g = t.db();
    std::string bad;
    // A refusal carries two duties beyond the invariants: the money tables must be byte for byte
    // the text they were, and the words must be ones a user can read. A refusal that meets both is
    // a normal outcome, not a failure.
    if (!r.ok) {
      if (money_digest(g.conn()) != before) bad += "refused, yet changed the money tables: " + r.text + "\n";
      if (raw_refusal(r.text)) bad += "refused with a raw text: " + r.text + "\n";
    }
    // Checked after refused steps as well as accepted ones. Since every earlier step passed,
    // whatever is listed here was brought about by this step.
    bad += broken_invariants(g.conn());
    return bad;
  }

  TestApp t;
  Reply last;  // of the latest step
  std::int64_t customer = 0, supplier = 0, svc = 0, good = 0, cash = 0, bank = 0;
};

// What a history broke, and at which step (or nothing).
struct Outcome {
  // Empty when every step held; otherwise the text from the step that broke something, one line
  // for each broken rule.
  std::string failure;
  // The zero-based index of the failing step, or the length of the history when nothing failed.
  // Shrinking uses it to cut off the steps after the failure.
  std::size_t at = 0;
  Reply last;  // of the last step run
};

// Runs a history on a new World each time, so row ids count up from the same start and the numbers
// in the arguments find the same rows again. The current day is not set here; callers pin it
// first, or dates filled in by commands could differ between runs.
Outcome replay(const History& h) {
  // Declared before the World and therefore destroyed after it, so it is in force for the World's
  // whole life.
  InvariantsUnchecked own_checks;
  World w;
  w.setup();
  // Stops at the first broken rule, since later steps would run on books already damaged and
  // report consequences rather than causes. An empty history runs no step and counts as sound.
  for (std::size_t i = 0; i < h.size(); ++i) {
    std::string bad = w.apply(h[i]);
    if (!bad.empty()) return {bad, i, w.last};
  }
  return {"", h.size(), w.last};
}

// The shortest history found that still fails: first the failing prefix, then
// chunks and single steps dropped as long as the rest still fails.
std::size_t env_number(const char* name, std::size_t fallback) {
  // An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
  // as strtoull does, which for the step count means that no steps are run, and for the shrink
  // budget that the history is reported unshortened.
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return static_cast<std::size_t>(std::strtoull(v, nullptr, 10));
}

// The kind of fault a failure shows: its first rule.
std::string kind_of(const std::string& failure) { return failure.substr(0, failure.find_first_of(":\n")); }

// The shortest history found that still fails the same way: first the
// failing prefix, then chunks and single steps dropped as long as the rest
// still fails so.
History shrink(History h, const std::string& kind) {
  // Counts replays, not steps. Each replay builds a new file and repeats the remaining calls, so
  // for a long history this budget sets how long a failing test takes to report.
  int budget = static_cast<int>(env_number("ORV_HISTORY_SHRINK", 120));
  // Chunk sizes halve from half the history down to 1: for 20 calls they are 10, 5, 2 and 1. Large
  // chunks remove unrelated stretches cheaply before single calls are tried. The lower bound of 1
  // lets a history of one call enter the loop.
  for (std::size_t chunk = std::max<std::size_t>(h.size() / 2, 1); chunk >= 1 && budget > 0; chunk /= 2) {
    for (std::size_t start = 0; start < h.size() && budget > 0;) {
      History shorter;
      // Copies everything outside the window that begins at start. A window reaching past the end
      // just drops the tail, so the last chunk may be smaller than the others.
      for (std::size_t i = 0; i < h.size(); ++i)
        if (i < start || i >= start + chunk) shorter.push_back(h[i]);
      --budget;
      Outcome o = replay(shorter);
      // Asks for the same kind of failure, not just any. Dropping a call can make later ids point
      // to other rows and break a different rule, and following that would end in a short history
      // for a fault nobody asked about.
      if (!o.failure.empty() && kind_of(o.failure) == kind) {
        // Cuts the steps after the failure, which may now come earlier than before. Say 8 calls
        // lose the first 4 and the rest fails at index 2: 3 calls remain. Start stays where it is,
        // because the following calls have moved up into the gap.
        shorter.resize(o.at + 1);
        h = std::move(shorter);
      } else {
        // This chunk is needed for the failure, so it stays and the window moves on to the next
        // one.
        start += chunk;
      }
    }
    // One pass over single calls is the last one. A call that became removable only through a
    // later removal can therefore remain, so the result is short but not proven to be the shortest
    // possible.
    if (chunk == 1) break;
  }
  return h;
}

// ---- random but mostly plausible steps --------------------------------------------------

class Generator {
 public:
  // Keeps a reference to the World, which has to outlive the generator and must already be set up,
  // because the steps use its ids and look up rows in it.
  Generator(World& w, std::uint32_t seed) : w_(w), rng_(seed) {}

  // Draws a number from 0 to 99 and walks up the thresholds, so the distance between two of them
  // is a command's share: payment out from a contact covers 64 to 68, or 5 in 100. The thresholds
  // must keep rising, and a new command needs room taken from its neighbours.
  Step next() {
    for (;;) {
      const int op = static_cast<int>(rng_() % 100);
      std::optional<Step> s = op < 12   ? create_document()
                              : op < 17 ? update_document()
                              : op < 20 ? delete_document()
                              : op < 30 ? add_document_payment()
                              : op < 34 ? delete_document_payment()
                              : op < 37 ? create_installment_plan()
                              : op < 42 ? pay_installment()
                              : op < 45 ? cancel_installment_payment()
                              : op < 46 ? delete_installment_sale()
                              : op < 50 ? add_manual_debt()
                              : op < 52 ? update_manual_debt()
                              : op < 54 ? delete_manual_debt()
                              : op < 57 ? pay_manual_debt()
                              : op < 64 ? contact_money(true)
                              : op < 69 ? contact_money(false)
                              : op < 72 ? cancel_manual_payment()
                              : op < 76 ? add_cheque()
                              : op < 78 ? update_cheque()
                              : op < 84 ? cheque_status()
                              : op < 86 ? delete_cheque()
                              : op < 88 ? link_cheque()
                              : op < 91 ? transfer()
                              : op < 93 ? cancel_transfer()
                              : op < 97 ? delete_ledger_entry()
                              : op < 98 ? add_account()
                                        : delete_account();
      // A command without a suitable row, such as deleting a document when there is none, yields
      // nothing and a new number is drawn. The loop still ends, since creating a document or
      // adding a debt needs no existing rows and gives a step each time.
      if (s) return *s;
    }
  }

 private:
  // The count must be above 0, as the remainder by zero is undefined; callers reach this with
  // fixed counts or with lists they have found not to be empty.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  bool chance(int percent) { return static_cast<int>(rng_() % 100) < percent; }
  // Multiples of 100 from 100 to 6000: a draw of 0 gives 100 and one of 59 gives 6000. Partial
  // payments use the next function instead, and so reach odd amounts that leave uneven remainders.
  std::int64_t amount() { return 100 * (1 + static_cast<std::int64_t>(rng_() % 60)); }
  // A number from 1 to n, both included. For n of 0 or less it gives 1, so a payment on a document
  // with nothing left still asks for a positive amount, and the command has to deal with it.
  std::int64_t upto(std::int64_t n) {
    return n <= 0 ? 1 : 1 + static_cast<std::int64_t>(rng_() % static_cast<std::uint64_t>(n));
  }
  // Returns a reference into the vector, which must not be empty and must live as long as the
  // result is used. Callers copy the value or pass a static list.
  template <class T>
  const T& one_of(const std::vector<T>& v) {
    return v[pick(v.size())];
  }
  // Picks a random id among the rows as they stand now, or nothing when the query finds none,
  // which makes the caller give up its step. The value is copied into the optional before the
  // local list goes away.
  std::optional<std::int64_t> any(const std::string& sql) {
    auto v = w_.ids(sql);
    if (v.empty()) return std::nullopt;
    return one_of(v);
  }
  // No account, the bank and the cash box come up in the ratio 1 to 1 to 2. The ids are those from
  // the setup, so after an account has been deleted the steps keep naming it and the commands have
  // to cope.
  json account() {
    switch (pick(4)) {
      case 0:
        return nullptr;
      case 1:
        return w_.bank;
      default:
        return w_.cash;
    }
  }
  // Cash is listed twice to double its share. The Persian entry for cheque is the one that other
  // steps compare against, so its spelling here and in those comparisons has to agree.
  std::string method() {
    static const std::vector<std::string> m = {"cash", "cash", "card", "transfer", "چک", "کارت به کارت"};
    return one_of(m);
  }
  // All four days lie before the pinned 2024-06-01, and steps draw them independently, so a
  // payment can well be dated earlier than its document.
  std::string date() {
    static const std::vector<std::string> d = {"2024-01-10", "2024-02-01", "2024-03-15", "2024-05-20"};
    return one_of(d);
  }
  // Counts up from 5000, so no two cheques made by one generator share a number. New accounts draw
  // their names from the same counter.
  std::string number() { return std::to_string(5000 + serial_++); }
  json contact() { return chance(70) ? w_.customer : w_.supplier; }

  // The down payment is 0 half the time, else 100 to 500 but at most 100 below the total: for a
  // total of 300 the cap is 200, and for 100 it is 0. Profit is 0, 5, 10 or 15 percent and there
  // are 2 to 5 installments.
  json plan(std::int64_t total) {
    return {{"down_payment",
             chance(50) ? 0 : std::min<std::int64_t>(100 * upto(5), std::max<std::int64_t>(total - 100, 0))},
            {"profit_percentage", static_cast<double>(pick(4) * 5)},
            {"number_of_installments", 2 + static_cast<int>(pick(4))},
            {"installment_period", chance(70) ? "monthly" : "weekly"},
            {"start_date", "2024-02-01"},
            {"profit_method", chance(50) ? "simple" : "compound"}};
  }

  // Tax and discount are off, so the payable amount equals the subtotal. The total passed in must
  // be the sum of the document's lines, or the header would contradict its items from the start.
  json document(const std::string& type, json contact_id, std::int64_t total, bool proforma) {
    return {{"document_type", type},
            {"contact_id", contact_id},
            {"date", date()},
            {"subtotal", total},
            {"tax_enabled", false},
            {"tax_mode", "percent"},
            {"tax_rate", 0},
            {"tax_value", 0},
            {"discount_enabled", false},
            {"discount_mode", "percent"},
            {"discount_rate", 0},
            {"discount_value", 0},
            {"payable_amount", total},
            {"adjustment_scope", "invoice"},
            {"currency_label", "تومان"},
            {"currency_precision", 0},
            {"invoice_kind", proforma ? "proforma" : "invoice"},
            {"status", state()}};
  }
  // Mostly confirmed documents; drafts and cancelled ones move neither stock nor layers.
  std::string state() {
    static const std::vector<std::string> s = {"confirmed", "confirmed", "confirmed", "confirmed", "confirmed",
                                               "confirmed", "confirmed", "confirmed", "draft",     "cancelled"};
    return one_of(s);
  }
  // A null result means that the caller leaves the settlement key out altogether. The five cases
  // are equally likely: no settlement, a partial payment, nothing paid yet, an installment plan,
  // and a cheque.
  json settlement(const std::string& type, std::int64_t total) {
    json s = json::object();
    switch (pick(5)) {
      case 0:
        return nullptr;  // paid in full at issue
      case 1:
        s = {{"mode", "partial"},
             {"initial_paid_amount", chance(30) ? 0 : upto(total)},
             {"payment_method", method()},
             {"account_id", account()}};
        break;
      case 2:
        s = {{"mode", "partial"}, {"initial_paid_amount", 0}};
        break;
      case 3:
        // Plans are offered for sales; for the other types this case falls back to no settlement,
        // which makes that outcome more frequent for them.
        if (type != "sale") return nullptr;
        s = {{"mode", "installment"}, {"installment_plan", plan(total)}};
        break;
      // The mode and the amount are drawn separately, so a mode of full can come with an amount
      // below the total, as in 109 of 300. That combination is part of what the histories try.
      default:
        s = {{"mode", chance(50) ? "full" : "partial"},
             {"initial_paid_amount", upto(total)},
             {"payment_method", "چک"},
             {"cheque_number", number()},
             {"cheque_date", "2024-06-01"},
             {"cheque_bank", "ملت"},
             {"account_id", account()}};
    }
    // Adds or replaces the account in half the cases, so modes that move no money at issue can
    // also carry one.
    if (chance(50)) s["account_id"] = account();
    return s;
  }
  json items(const std::string& type, std::int64_t total) {
    // Goods move stock (a sale beyond it is refused); services only money.
    if (chance(25)) {
      // Whole-number division can lose a remainder: a total of 1000 for 3 pieces gives a unit
      // price of 333 and a line of 999. The document has to be built from the line sum, not from
      // the total drawn first.
      std::int64_t qty = 1 + static_cast<std::int64_t>(pick(3));
      return json::array({{{"product_id", w_.good},
                           {"quantity", qty},
                           {"unit_price", total / qty},
                           {"line_total", (total / qty) * qty}}});
    }
    (void)type;
    return json::array({{{"product_id", w_.svc}, {"quantity", 1}, {"unit_price", total}, {"line_total", total}}});
  }
  // Gives the amount that a document must state as its total, after the division above may have
  // lowered it.
  static std::int64_t line_sum(const json& items) {
    std::int64_t s = 0;
    for (const auto& l : items) s += l["line_total"].get<std::int64_t>();
    return s;
  }
  // Out of seven draws three are sales and two are purchases, with one for each kind of return.
  // Sales come up most, and they are also the documents that installment plans need.
  std::string any_type() {
    static const std::vector<std::string> t = {"sale",     "sale",        "sale",           "purchase",
                                               "purchase", "return_sale", "return_purchase"};
    return one_of(t);
  }

  std::optional<Step> create_document() {
    const std::string type = any_type();
    const std::int64_t total = amount();
    // The items come first because their sum can be smaller than the drawn total, and both the
    // header and the settlement have to be made from that sum.
    json it = items(type, total);
    const std::int64_t sum = line_sum(it);
    // Sales and sale returns go to the customer, while purchases and their returns may go to
    // either contact, so the customer can be on both sides of trade. One document in ten is a
    // proforma.
    json d = document(type, (type == "sale" || type == "return_sale") ? json(w_.customer) : contact(), sum, chance(10));
    json s = settlement(type, sum);
    if (!s.is_null()) d["settlement"] = s;
    return Step{"create_document", {{"document", d}, {"items", it}}};
  }
  // Rewrites an existing document with new items and mostly keeps its type and its invoice kind,
  // each changed one time in ten. Those rarer changes are what turns the direction of payments
  // already made.
  std::optional<Step> update_document() {
    auto id = any("SELECT id FROM documents");
    if (!id) return std::nullopt;
    std::string type = w_.word("SELECT document_type FROM documents WHERE id = ?1", *id);
    if (chance(10)) type = any_type();
    const bool proforma = w_.word("SELECT invoice_kind FROM documents WHERE id = ?1", *id) == "proforma";
    const std::int64_t total = amount();
    json it = items(type, total);
    // The contact is read from the row and kept, even when the type changes, so a sale to the
    // customer can become a purchase from the same contact.
    json d = document(type, w_.one("SELECT contact_id FROM documents WHERE id = ?1", *id), line_sum(it),
                      chance(10) ? !proforma : proforma);
    json s = chance(50) ? settlement(type, line_sum(it)) : json(nullptr);
    if (!s.is_null()) d["settlement"] = s;
    return Step{"update_document", {{"id", *id}, {"document", d}, {"items", it}}};
  }
  std::optional<Step> delete_document() {
    auto id = any("SELECT id FROM documents");
    if (!id) return std::nullopt;
    return Step{"delete_document", {{"id", *id}}};
  }
  std::optional<Step> add_document_payment() {
    // Mostly documents with something left to pay. The remaining 15 in 100 pick from all
    // documents, so payments on already paid ones are tried too.
    auto id = any(chance(85) ? "SELECT id FROM documents WHERE remaining_amount > 0" : "SELECT id FROM documents");
    if (!id) return std::nullopt;
    const std::int64_t rem = w_.one("SELECT remaining_amount FROM documents WHERE id = ?1", *id);
    json p = {{"payment_date", date()},
              {"payment_amount", chance(80) ? upto(rem) : rem + amount()},
              {"payment_method", method()},
              {"account_id", account()}};
    // A cheque payment gets a number of its own, so the cheque can be told from others in a
    // printed history.
    if (p["payment_method"] == "چک") p["cheque_number"] = number();
    return Step{"add_document_payment", {{"documentId", *id}, {"payment", p}}};
  }
  std::optional<Step> delete_document_payment() {
    auto id = any("SELECT id FROM document_payments");
    if (!id) return std::nullopt;
    return Step{"delete_document_payment", {{"paymentId", *id}}};
  }
  std::optional<Step> create_installment_plan() {
    // Any sale without a plan qualifies, whatever its status, kind or earlier payments, so the
    // command also meets sales that it has to refuse.
    auto id = any(
        "SELECT d.id FROM documents d WHERE d.document_type = 'sale' AND NOT EXISTS (SELECT 1 FROM installment_sales "
        "s WHERE s.document_id = d.id)");
    if (!id) return std::nullopt;
    return Step{
        "create_installment_plan",
        {{"documentId", *id}, {"plan", plan(w_.one("SELECT payable_amount FROM documents WHERE id = ?1", *id))}}};
  }
  // Nine in ten payments fit the installment, and the tenth exceeds it by 100.
  std::optional<Step> pay_installment() {
    auto id = any("SELECT id FROM installments WHERE remaining_amount > 0");
    if (!id) return std::nullopt;
    const std::int64_t rem = w_.one("SELECT remaining_amount FROM installments WHERE id = ?1", *id);
    return Step{"pay_installment",
                {{"installmentId", *id},
                 {"payment",
                  {{"payment_amount", chance(90) ? upto(rem) : rem + 100},
                   {"payment_date", date()},
                   {"payment_method", method()},
                   {"account_id", account()}}}}};
  }
  std::optional<Step> cancel_installment_payment() {
    // One time in ten the installment may be one without any payment, which tries a cancellation
    // with nothing to cancel.
    auto id = any(chance(90) ? "SELECT id FROM installments WHERE paid_amount > 0" : "SELECT id FROM installments");
    if (!id) return std::nullopt;
    return Step{"cancel_installment_payment", {{"installmentId", *id}}};
  }
  std::optional<Step> delete_installment_sale() {
    // Reads the document's id rather than the plan's own, because the command finds the plan
    // through its document.
    auto id = any("SELECT document_id FROM installment_sales");
    if (!id) return std::nullopt;
    return Step{"delete_installment_sale", {{"documentId", *id}}};
  }
  // Four debts in five belong to a contact and the others carry just a name. The two kinds are
  // paid along different paths: through a manual payment of the contact, or by a movement of the
  // debt's own.
  json debt() {
    json d = {{"debt_type", chance(50) ? "receivable" : "payable"},
              {"amount", amount()},
              {"issue_date", date()},
              {"moves_money", chance(50)},
              {"payment_method", method()},
              {"account_id", account()}};
    if (chance(80))
      d["contact_id"] = contact();
    else
      d["contact_name"] = "رهگذر";
    return d;
  }
  std::optional<Step> add_manual_debt() { return Step{"add_manual_debt", {{"debt", debt()}}}; }
  std::optional<Step> update_manual_debt() {
    auto id = any("SELECT id FROM manual_debts");
    if (!id) return std::nullopt;
    // The new values are drawn without looking at the old ones, so an update to a partly paid debt
    // often changes its type or contact or undercuts the settled part, which the command refuses.
    return Step{"update_manual_debt", {{"id", *id}, {"debt", debt()}}};
  }
  std::optional<Step> delete_manual_debt() {
    auto id = any("SELECT id FROM manual_debts");
    if (!id) return std::nullopt;
    return Step{"delete_manual_debt", {{"id", *id}}};
  }
  // Limited to debts with something left, and one time in ten asks for 100 more than that.
  std::optional<Step> pay_manual_debt() {
    auto id = any("SELECT id FROM manual_debts WHERE remaining_amount > 0");
    if (!id) return std::nullopt;
    const std::int64_t rem = w_.one("SELECT remaining_amount FROM manual_debts WHERE id = ?1", *id);
    return Step{"pay_manual_debt",
                {{"id", *id},
                 {"payment",
                  {{"amount", chance(90) ? upto(rem) : rem + 100},
                   {"payment_method", method()},
                   {"account_id", account()},
                   {"payment_date", date()}}}}};
  }
  json cheque_details() { return {{"cheque_number", number()}, {"bank_name", "ملی"}, {"due_date", "2024-07-01"}}; }
  // Builds a receipt or a payment out for a contact. The usual side is the customer for receipts
  // and the supplier for payments out; three times in ten it is the other one, so each contact
  // gathers both kinds.
  std::optional<Step> contact_money(bool receipt) {
    const std::int64_t who = chance(70) ? (receipt ? w_.customer : w_.supplier) : (receipt ? w_.supplier : w_.customer);
    json p = {{"payment_date", date()},
              {"payment_amount", amount()},
              {"payment_method", method()},
              {"account_id", account()}};
    // One in five cheque payments comes without the cheque's details, so the command also meets a
    // cheque method with no cheque to record.
    if (p["payment_method"] == "چک" && chance(80)) p["cheque"] = cheque_details();
    // Sometimes names the documents to be paid instead of leaving that to the command. Only open
    // documents of this contact in the matching direction are offered, each with an even chance.
    // The list can end up empty, and its sum is not held to the payment's amount, so allocations
    // larger than the payment occur.
    if (chance(30)) {
      auto docs = w_.ids("SELECT id FROM documents WHERE contact_id = " + std::to_string(who) +
                         " AND remaining_amount > 0 AND document_type IN " +
                         (receipt ? "('sale', 'return_purchase')" : "('purchase', 'return_sale')"));
      json alloc = json::array();
      for (std::int64_t d : docs)
        if (chance(50))
          alloc.push_back({{"document_id", d},
                           {"amount", upto(w_.one("SELECT remaining_amount FROM "
                                                  "documents WHERE id = ?1",
                                                  d))}});
      p["settlement_mode"] = "manual";
      p["allocations"] = alloc;
    }
    return Step{receipt ? "apply_contact_receipt_command" : "apply_contact_payment_out_command",
                {{"contactId", who}, {"payment", p}}};
  }
  std::optional<Step> cancel_manual_payment() {
    // Leaves out surplus rows, which belong to a payment out and are not cancelled by themselves;
    // a recorded history covers the attempt. COALESCE keeps rows where the flag is null among the
    // candidates.
    auto id = any("SELECT id FROM contact_manual_payments WHERE COALESCE(is_auto_credit, 0) = 0");
    if (!id) return std::nullopt;
    return Step{"cancel_contact_manual_payment", {{"paymentId", *id}, {"hardDelete", chance(40)}}};
  }
  // Makes a cheque for the customer if received and for the supplier if issued. The contact id is
  // missing in one of five, and then a linked document may still supply the counterparty; with
  // neither, the cheque has just a name.
  json cheque(bool received, std::int64_t amount_of) {
    json c = {{"cheque_number", number()},
              {"bank_name", "ملت"},
              {"amount", amount_of},
              {"issue_date", date()},
              {"due_date", "2024-07-01"}};
    const std::int64_t who = received ? w_.customer : w_.supplier;
    if (received)
      c["contact_name"] = "مشتری";
    else
      c["payee_name"] = "تامین کننده";
    if (chance(80)) c["contact_id"] = who;
    if (chance(50)) {
      // The search is limited to sales or purchases of the same contact, so the document and the
      // contact of a cheque do not contradict each other here.
      auto d = any("SELECT id FROM documents WHERE contact_id = " + std::to_string(who) +
                   " AND document_type = " + (received ? "'sale'" : "'purchase'"));
      if (d) c["document_id"] = *d;
    }
    return c;
  }
  // Three cheques in five are received ones. The same share holds in the steps that change, delete
  // or link cheques.
  std::optional<Step> add_cheque() {
    const bool received = chance(60);
    return Step{received ? "add_cheque_received" : "add_cheque_issued", {{"cheque", cheque(received, amount())}}};
  }
  std::optional<Step> update_cheque() {
    const bool received = chance(60);
    auto id = any(received ? "SELECT id FROM cheques_received" : "SELECT id FROM cheques_issued");
    if (!id) return std::nullopt;
    // Replaces the amount, the number and possibly the contact or document of a cheque in any
    // state, including cashed ones and those that already back a manual payment.
    return Step{received ? "update_cheque_received" : "update_cheque_issued",
                {{"id", *id}, {"cheque", cheque(received, amount())}}};
  }
  std::optional<Step> cheque_status() {
    const bool received = chance(60);
    auto id = any(received ? "SELECT id FROM cheques_received" : "SELECT id FROM cheques_issued");
    if (!id) return std::nullopt;
    // Cashed is listed twice in both sets to raise its share. The new status is drawn without
    // regard to the present one, so steps backwards and repeats occur, for instance cashing a
    // cashed cheque or returning it to pending.
    static const std::vector<std::string> rs = {"pending",  "cashed",    "cashed",     "bounced",
                                                "returned", "cancelled", "transferred"};
    static const std::vector<std::string> is = {"issued", "delivered", "cashed", "cashed", "cancelled", "returned"};
    const std::string st = received ? one_of(rs) : one_of(is);
    json in = {{"status", st}};
    if (st == "cashed") {
      in["cashed_date"] = "2024-07-02";
      // In three of ten cashings no account is given, and the command has to choose one or refuse.
      if (chance(70)) in["cashed_account_id"] = chance(50) ? w_.cash : w_.bank;
    }
    if (st == "transferred") {
      in["transferred_to"] = "تامین کننده";
      in["transferred_date"] = "2024-07-03";
      in["transferred_to_contact_id"] = w_.supplier;
      // The purchase is added if the supplier has one; otherwise the cheque is passed on to the
      // contact alone.
      if (auto d = any("SELECT id FROM documents WHERE document_type = 'purchase' AND contact_id = " +
                       std::to_string(w_.supplier)))
        in["transferred_document_id"] = *d;
    }
    // Puts the command's name together from parts, for example
    // update_cheque_issued_status_cascade. These names must match the command table exactly, and a
    // search for the full name will not find this place.
    std::string name = std::string("update_cheque_") + (received ? "received" : "issued") + "_status";
    if (chance(30)) name += "_cascade";
    return Step{name, {{"id", *id}, {"input", in}}};
  }
  std::optional<Step> delete_cheque() {
    const bool received = chance(60);
    auto id = any(received ? "SELECT id FROM cheques_received" : "SELECT id FROM cheques_issued");
    if (!id) return std::nullopt;
    // Half the deletions use the cascade form of the command, so both ways of treating a cheque's
    // payment run against similar books.
    std::string name = std::string("delete_cheque_") + (received ? "received" : "issued");
    if (chance(50)) name += "_cascade";
    return Step{name, {{"id", *id}}};
  }
  std::optional<Step> link_cheque() {
    const bool received = chance(60);
    auto id = any(received ? "SELECT id FROM cheques_received" : "SELECT id FROM cheques_issued");
    // The payment has the right direction but may belong to another contact, have another amount,
    // be cancelled, or already be named by a cheque. The rules on booked cheques above catch a
    // link accepted wrongly.
    auto m = any(std::string("SELECT id FROM contact_manual_payments WHERE payment_type = ") +
                 (received ? "'receive_from_customer'" : "'pay_to_customer'"));
    if (!id || !m) return std::nullopt;
    return Step{"link_cheque_to_manual_payment",
                {{"kind", received ? "received" : "issued"}, {"id", *id}, {"manualPaymentId", *m}}};
  }
  // Needs two active accounts. The ordinary amounts stay within 6000, and one transfer in ten asks
  // for 10000000, far above the 250000 that the accounts start with.
  std::optional<Step> transfer() {
    auto accounts = w_.ids("SELECT id FROM financial_accounts WHERE is_active = 1");
    if (accounts.size() < 2) return std::nullopt;
    const std::size_t i = pick(accounts.size());
    // Now and then the same account twice, which is refused.
    const std::size_t j = chance(10) ? i : (i + 1 + pick(accounts.size() - 1)) % accounts.size();
    const std::int64_t from = accounts[i], to = accounts[j];
    return Step{"transfer_between_accounts",
                {{"transfer",
                  {{"source_account_id", from},
                   {"destination_account_id", to},
                   {"amount", chance(90) ? amount() : 10000000},
                   {"transfer_date", date()}}}}};
  }
  std::optional<Step> cancel_transfer() {
    auto id = any("SELECT id FROM account_transfers");
    if (!id) return std::nullopt;
    return Step{"cancel_account_transfer", {{"transferId", *id}}};
  }
  // Takes any ledger row at all, whatever wrote it: payments, debts, cheques, transfers or
  // openings. With cascade or without, the source and the ledger must still agree afterwards, or
  // the step must be refused.
  std::optional<Step> delete_ledger_entry() {
    auto id = any("SELECT id FROM account_ledger_entries");
    if (!id) return std::nullopt;
    return Step{"delete_account_ledger_entry", {{"entryId", *id}, {"cascade", chance(60)}}};
  }
  std::optional<Step> add_account() {
    // Stops offering new accounts at four, counting inactive ones too, so that movements stay
    // concentrated on a few accounts.
    if (w_.ids("SELECT id FROM financial_accounts").size() >= 4) return std::nullopt;
    return Step{
        "add_financial_account",
        {{"account",
          {{"name", "حساب " + number()}, {"account_type", "bank"}, {"initial_balance", chance(50) ? 0 : amount()}}}}};
  }
  // The setup's own cash box and bank can be chosen as well, so later steps may run with either of
  // them gone.
  std::optional<Step> delete_account() {
    auto id = any("SELECT id FROM financial_accounts");
    if (!id) return std::nullopt;
    return Step{"delete_financial_account", {{"id", *id}}};
  }

  World& w_;
  std::mt19937 rng_;
  int serial_ = 0;
};

// Draws and runs one step at a time, because each draw looks at the rows left by the steps before
// it. A history cannot be drawn in advance, but once run it is a plain list of calls that can be
// replayed without the generator.
TEST(MoneyCoreHistories, EveryStepKeepsTheMoneyInvariants) {
  // Covers the shrinking and the replays below as well as the first run, so all of them see the
  // same day.
  PinnedDay today("2024-06-01");
  const std::size_t steps = env_number("ORV_HISTORY_STEPS", 2000);
  const auto seed = static_cast<std::uint32_t>(env_number("ORV_HISTORY_SEED", 20240601));
  // Declared outside the block, together with the outcome, since both are needed after the World
  // has been closed.
  History history;
  Outcome failed;
  {
    InvariantsUnchecked own_checks;
    World w;
    w.setup();
    Generator gen(w, seed);
    // Ends at the first failure, so the history's last step is the failing one and shrinking
    // starts from a failing prefix.
    for (std::size_t i = 0; i < steps && failed.failure.empty(); ++i) {
      history.push_back(gen.next());
      std::string bad = w.apply(history.back());
      // The reply is left empty here; the report below needs just the text and the step's index.
      if (!bad.empty()) failed = {bad, i, {}};
    }
    // Books that keep every invariant show no error in the health report
    // either: a finding there is a fault of the check or of the books.
    if (failed.failure.empty()) {
      // Runs once, at the end of a sound history. Findings of lesser severity are allowed, as
      // random steps can well leave books that deserve a warning; an error is not.
      json report = w.t.ok("check_accounting_health");
      for (const auto& c : report["checks"]) {
        if (c["severity"] == "error") {
          EXPECT_EQ(c["count"], 0) << c["key"] << " after " << steps << " steps: " << c["items"].dump();
        }
      }
    }
  }
  if (failed.failure.empty()) return;
  History shortest = shrink(history, kind_of(failed.failure));
  // The shortened history is run once more because its failure has its own text: the kind is the
  // same, but the row ids and amounts usually differ from those of the long run.
  Outcome again = replay(shortest);
  // Prints the seed and the zero-based step of the first run, then both failures, then the short
  // history as calls and in the form used for recorded ones.
  ADD_FAILURE() << "seed " << seed << ", step " << failed.at << ":\n"
                << failed.failure << "shortest history (" << shortest.size() << " calls), which breaks:\n"
                << again.failure << as_calls(shortest);
}

// Histories that once broke an invariant, as the driver printed them.
struct Recorded {
  // Shown with a failure as the trace, so it states the rule that the history is about rather than
  // the calls in it.
  std::string_view what;
  std::string_view calls;  // a JSON array of [name, args]
  // When given, what the last call answers: "" for success, else its
  // refusal; so that a history cannot pass by missing the rows it aims at.
  std::optional<std::string_view> last_reply;
};

// The numbers in these calls are ids as a new World hands them out: contacts 1 and 2, then
// products, accounts, documents and ledger rows in order of creation. A change to the setup's
// order, or to how many rows a command writes, can make a call aim at another row. Entries that
// give a last reply would notice that in many cases; those without one check just the invariants.
const Recorded kRecorded[] = {
    {"a paid sale return rewritten as a sale keeps its payment's money coming in",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-03-15","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"return_sale","invoice_kind":"invoice","payable_amount":700,"subtotal":700,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":700,"product_id":1,"quantity":1,"unit_price":700}]}],
         ["add_document_payment",{"documentId":1,"payment":{"account_id":2,"payment_amount":13,"payment_date":"2024-03-15","payment_method":"transfer"}}],
         ["update_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-03-15","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"invoice","payable_amount":5300,"subtotal":5300,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"id":1,"items":[{"line_total":5300,"product_id":1,"quantity":1,"unit_price":5300}]}],
         ["update_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-03-15","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"purchase","invoice_kind":"proforma","payable_amount":900,"subtotal":900,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"id":1,"items":[{"line_total":900,"product_id":1,"quantity":1,"unit_price":900}]}]])"},
    {"an installment sale is not turned into a proforma",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-05-20","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"invoice","payable_amount":700,"settlement":{"account_id":2,"initial_paid_amount":0,"mode":"partial"},"subtotal":700,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":700,"product_id":2,"quantity":1,"unit_price":700}]}],
         ["create_installment_plan",{"documentId":1,"plan":{"down_payment":400,"installment_period":"weekly","number_of_installments":4,"profit_method":"compound","profit_percentage":5.0,"start_date":"2024-02-01"}}],
         ["update_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-03-15","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"proforma","payable_amount":5300,"subtotal":5300,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"id":1,"items":[{"line_total":5300,"product_id":1,"quantity":1,"unit_price":5300}]}],
         ["update_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-03-15","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"return_purchase","invoice_kind":"invoice","payable_amount":5300,"subtotal":5300,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"id":1,"items":[{"line_total":5300,"product_id":1,"quantity":1,"unit_price":5300}]}]])"},
    {"the surplus row of a payment out is not cancelled on its own",
     R"([["add_cheque_issued",{"cheque":{"amount":6000,"bank_name":"ملت","cheque_number":"5021","contact_id":2,"due_date":"2024-07-01","issue_date":"2024-01-10","payee_name":"تامین کننده"}}],
         ["cancel_contact_manual_payment",{"hardDelete":true,"paymentId":2}],
         ["cancel_contact_manual_payment",{"hardDelete":false,"paymentId":2}]])"},
    {"a document a received cheque was passed on to is refused in words, not by the database",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":2,"currency_label":"تومان","currency_precision":0,"date":"2024-01-10","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"purchase","invoice_kind":"invoice","payable_amount":700,"settlement":{"initial_paid_amount":0,"mode":"partial"},"subtotal":700,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":700,"product_id":1,"quantity":1,"unit_price":700}]}],
         ["add_cheque_received",{"cheque":{"amount":700,"bank_name":"ملت","cheque_number":"5001","contact_id":1,"contact_name":"مشتری","due_date":"2024-07-01","issue_date":"2024-01-10"}}],
         ["update_cheque_received_status",{"id":1,"input":{"status":"transferred","transferred_date":"2024-07-03","transferred_document_id":1,"transferred_to":"تامین کننده","transferred_to_contact_id":2}}],
         ["delete_document",{"id":1}]])",
     "این فاکتور قابل حذف نیست زیرا چک(های) دریافتی 5001 به آن منتقل شده است. ابتدا وضعیت چک را تغییر دهید یا چک را "
     "حذف کنید."},
    {"an installment's payment deleted from its document unpays the installment",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-01-10","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"invoice","payable_amount":6000,"settlement":{"initial_paid_amount":0,"mode":"partial"},"subtotal":6000,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":6000,"product_id":1,"quantity":1,"unit_price":6000}]}],
         ["create_installment_plan",{"documentId":1,"plan":{"down_payment":0,"installment_period":"monthly","number_of_installments":2,"profit_method":"simple","profit_percentage":0.0,"start_date":"2024-02-01"}}],
         ["pay_installment",{"installmentId":1,"payment":{"account_id":null,"payment_amount":2000,"payment_date":"2024-02-01","payment_method":"cash"}}],
         ["delete_document_payment",{"paymentId":1}]])",
     ""},
    {"an installment's payment deleted by its ledger row, plainly then completely",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-01-10","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"invoice","payable_amount":6000,"settlement":{"initial_paid_amount":0,"mode":"partial"},"subtotal":6000,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":6000,"product_id":1,"quantity":1,"unit_price":6000}]}],
         ["create_installment_plan",{"documentId":1,"plan":{"down_payment":0,"installment_period":"monthly","number_of_installments":2,"profit_method":"simple","profit_percentage":0.0,"start_date":"2024-02-01"}}],
         ["pay_installment",{"installmentId":1,"payment":{"account_id":null,"payment_amount":2000,"payment_date":"2024-02-01","payment_method":"cash"}}],
         ["pay_installment",{"installmentId":2,"payment":{"account_id":null,"payment_amount":3000,"payment_date":"2024-02-01","payment_method":"cash"}}],
         ["delete_account_ledger_entry",{"cascade":false,"entryId":3}],
         ["delete_account_ledger_entry",{"cascade":true,"entryId":4}]])",
     ""},
    {"a document paid from a receipt keeps the receipt's side of the money",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-05-20","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"invoice","payable_amount":300,"settlement":{"account_id":null,"cheque_bank":"ملت","cheque_date":"2024-06-01","cheque_number":"5004","initial_paid_amount":109,"mode":"full","payment_method":"چک"},"subtotal":300,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":300,"product_id":1,"quantity":1,"unit_price":300}]}],
         ["update_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-05-20","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"purchase","invoice_kind":"invoice","payable_amount":1000,"subtotal":1000,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"id":1,"items":[{"line_total":1000,"product_id":1,"quantity":1,"unit_price":1000}]}]])",
     "بخشی از مبلغ این فاکتور از دریافت یا پرداخت ثبت\u200cشده\u200cی طرف\u200cحساب تسویه شده است؛ برای تغییر "
     "طرف\u200cحساب "
     "یا نوع فاکتور ابتدا آن دریافت یا پرداخت را لغو کنید."},
    {"a cashed cheque keeps its money when its document is deleted",
     R"([["create_document",{"document":{"adjustment_scope":"invoice","contact_id":1,"currency_label":"تومان","currency_precision":0,"date":"2024-01-10","discount_enabled":false,"discount_mode":"percent","discount_rate":0,"discount_value":0,"document_type":"sale","invoice_kind":"invoice","payable_amount":210000,"settlement":{"initial_paid_amount":0,"mode":"partial"},"subtotal":210000,"tax_enabled":false,"tax_mode":"percent","tax_rate":0,"tax_value":0},"items":[{"line_total":210000,"product_id":1,"quantity":1,"unit_price":210000}]}],
         ["add_cheque_received",{"cheque":{"amount":210000,"bank_name":"ملت","cheque_number":"5001","contact_id":1,"contact_name":"مشتری","document_id":1,"due_date":"2024-07-01","issue_date":"2024-01-10"}}],
         ["update_cheque_received_status",{"id":1,"input":{"cashed_account_id":2,"cashed_date":"2024-07-02","status":"cashed"}}],
         ["delete_document",{"id":1}]])",
     ""},
    {"cashing a cashed cheque into another account moves its money there",
     R"([["add_cheque_received",{"cheque":{"amount":7000,"bank_name":"ملت","cheque_number":"5002","contact_id":1,"contact_name":"مشتری","due_date":"2024-07-01","issue_date":"2024-01-10"}}],
         ["add_cheque_issued",{"cheque":{"amount":3000,"bank_name":"ملت","cheque_number":"5003","contact_id":2,"due_date":"2024-07-01","issue_date":"2024-01-10","payee_name":"تامین کننده"}}],
         ["update_cheque_received_status",{"id":1,"input":{"cashed_account_id":1,"cashed_date":"2024-07-02","status":"cashed"}}],
         ["update_cheque_issued_status",{"id":1,"input":{"cashed_account_id":1,"cashed_date":"2024-07-02","status":"cashed"}}],
         ["update_cheque_received_status",{"id":1,"input":{"cashed_account_id":2,"cashed_date":"2024-07-02","status":"cashed"}}],
         ["update_cheque_issued_status_cascade",{"id":1,"input":{"cashed_account_id":2,"cashed_date":"2024-07-02","status":"cashed"}}]])",
     ""},
    {"a cancelled payment out takes its cancelled surplus row with it when its cheque goes back to issued",
     R"([["add_cheque_issued",{"cheque":{"amount":390000,"bank_name":"ملت","cheque_number":"5021","contact_id":2,"due_date":"2024-07-01","issue_date":"2024-01-10","payee_name":"تامین کننده"}}],
         ["cancel_contact_manual_payment",{"hardDelete":false,"paymentId":1}],
         ["update_cheque_issued_status_cascade",{"id":1,"input":{"status":"issued"}}]])",
     ""},
};

TEST(MoneyCoreHistories, RecordedHistoriesStayMended) {
  // The same day as in the random run, so a history printed there meets the same dates when it is
  // recorded here.
  PinnedDay today("2024-06-01");
  for (const auto& r : kRecorded) {
    SCOPED_TRACE(r.what);
    History h;
    // Each element is a pair: the command's name, then its arguments as an object, which is the
    // shape that the printed history has.
    for (const auto& c : json::parse(r.calls)) h.push_back({c[0].get<std::string>(), c[1]});
    Outcome o = replay(h);
    EXPECT_EQ(o.failure, "") << "at call " << o.at << "\n" << as_calls(h);
    // The reply is compared if the whole history ran. After a failure the last reply belongs to an
    // earlier call, and comparing it would add a second, misleading message.
    if (r.last_reply && o.failure.empty()) {
      const std::string expected(*r.last_reply);
      // An empty expectation stands for success, so ok must be true exactly when the text is
      // empty. A refusal must then match word for word, including the zero-width joiners in the
      // Persian text.
      EXPECT_EQ(o.last.ok, expected.empty()) << o.last.text;
      if (!expected.empty()) {
        EXPECT_EQ(o.last.text, expected);
      }
    }
  }
}

}  // namespace
}  // namespace orv::test
