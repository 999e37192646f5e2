#include "commands/contacts/contact_summaries.h"

#include <algorithm>
#include <set>
#include <string>

#include "commands/contacts/contact_ledger.h"
#include "commands/ledger/paid_by_document.h"
#include "db/checked_sum.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::contact_summaries {

namespace {

namespace typed = db::typed;

// Runs one of the five queries; a row whose values do not read as the
// expected kinds is left out, and a failure while stepping ends that query
// without an error (the next one still runs). A sum past the range is no
// row to leave out: it fails the reply with its own text.
template <class F>
void read_leniently(db::Connection&, db::Stmt& s, F&& row) {
  try {
    while (s.step()) {
      try {
        row(s);
      } catch (const Failure& e) {
        if (db::is_sum_overflow(e) || e.what() == std::string_view(texts::too_large)) throw;
      }
    }
  } catch (const Failure& e) {
    if (db::is_sum_overflow(e) || e.what() == std::string_view(texts::too_large)) throw;
  }
}

std::int64_t add(std::int64_t a, std::int64_t b) { return db::checked_add(a, b, texts::too_large); }

template <class F>
void read_leniently(db::Connection& db, std::string_view sql, F&& row) {
  auto s = db.prepare(sql);
  read_leniently(db, s, std::forward<F>(row));
}

// The three readings of a document this listing uses: its type with no
// trimming (document_type, else type, else sale), its kind and its payment
// status trimmed with their defaults.
#define ORV_SUMMARY_TYPE "COALESCE(d.document_type, d.type, 'sale')"
#define ORV_SUMMARY_KIND "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice')"
#define ORV_SUMMARY_STATUS "COALESCE(NULLIF(TRIM(d.payment_status), ''), 'unpaid')"

}  // namespace

ContactSummaries compute_contact_summaries(db::Connection& db) {
  ContactSummaries map;
  // Documents and what is unpaid of their sales, from one walk over the
  // documents in id order beside the sums of their completed payments. What
  // a draft or a cancelled sale leaves unpaid is owed by no one. A contact
  // with an amount that does not read as an integer is left out, as a group
  // whose sum cannot be read would be.
  {
    auto s = db.prepare(
        "SELECT d.id, d.contact_id, d.payable_amount, " ORV_SUMMARY_TYPE " = 'sale', " ORV_SUMMARY_STATUS
        " <> 'paid' AND COALESCE(TRIM(d.status), '') NOT IN ('draft', 'cancelled') "
        "FROM documents d WHERE d.contact_id IS NOT NULL AND " ORV_SUMMARY_KIND " <> 'proforma' ORDER BY d.id");
    ledger::PaidByDocument payments(db, ledger::PaidByDocument::Which::completed);
    std::set<std::int64_t> unreadable;
    read_leniently(db, s, [&](db::Stmt& r) {
      if (r.type(1) != SQLITE_INTEGER) return;
      std::int64_t id = r.i64(1);
      ContactSummary& c = map[id];
      ++c.document_count;
      if (r.i64(3) == 0) return;
      int kind = r.type(2);
      if (kind == SQLITE_NULL) return;
      if (kind != SQLITE_INTEGER) {
        unreadable.insert(id);
        return;
      }
      std::int64_t payable = r.i64(2);
      c.purchase_total = add(c.purchase_total, payable);
      if (r.i64(4) == 0) return;
      auto paid = payments.paid_if_integer(typed::i64(r, 0));
      if (!paid) {
        unreadable.insert(id);
        return;
      }
      std::int64_t owed = 0;
      if (__builtin_sub_overflow(payable, *paid, &owed)) owed = *paid < 0 ? INT64_MAX : 0;
      c.debt_total = add(c.debt_total, std::max<std::int64_t>(0, owed));
    });
    for (auto id : unreadable) map.erase(id);
  }
  // The recorded amounts, not what remains of them; auto-credit rows are no
  // receipts of their own.
  read_leniently(db,
                 "SELECT contact_id, payment_type, SUM(amount) FROM contact_manual_payments "
                 "WHERE status <> 'cancelled' AND is_auto_credit = 0 GROUP BY contact_id, payment_type",
                 [&](db::Stmt& s) {
                   std::int64_t id = typed::i64(s, 0);
                   std::string type = typed::text(s, 1);
                   std::int64_t sum = typed::i64(s, 2);
                   ContactSummary& c = map[id];
                   if (type == "receive_from_customer") c.manual_receipt_total = sum;
                   if (type == "pay_to_customer") c.manual_payment_total = sum;
                 });
  // The installments of a draft or a cancelled sale are owed by no one either.
  // The few installment sales lead and find their documents, rather than
  // every document of a contact searching for one.
  read_leniently(db,
                 "SELECT d.contact_id, SUM(ist.remaining_amount) FROM installment_sales ist "
                 "CROSS JOIN documents d ON d.id = ist.document_id WHERE d.contact_id IS NOT NULL "
                 "AND ist.status IN ('active', 'overdue') "
                 "AND COALESCE(TRIM(d.status), '') NOT IN ('draft', 'cancelled') GROUP BY d.contact_id",
                 [&](db::Stmt& s) {
                   std::int64_t id = typed::i64(s, 0);
                   map[id].installment_debt_total = typed::i64(s, 1);
                 });
  read_leniently(db,
                 "SELECT DISTINCT contact_id FROM manual_debts WHERE contact_id IS NOT NULL "
                 "AND COALESCE(status, '') <> 'cancelled'",
                 [&](db::Stmt& s) { map[typed::i64(s, 0)]; });
  // Cheque use marks contacts already listed; it lists nobody by itself. The
  // cheque payments each find their document, rather than every document
  // searching its payments.
  read_leniently(db,
                 "SELECT contact_id FROM contact_manual_payments WHERE payment_method = 'cheque' "
                 "AND status <> 'cancelled' UNION SELECT d.contact_id FROM document_payments p "
                 "CROSS JOIN documents d ON d.id = p.document_id WHERE p.payment_method = 'cheque' "
                 "AND d.contact_id IS NOT NULL",
                 [&](db::Stmt& s) {
                   auto it = map.find(typed::i64(s, 0));
                   if (it != map.end()) it->second.has_cheque = true;
                 });
  return map;
}

void fill_contact_net_balances(db::Connection& db, ContactSummaries& summaries) {
  // A reading writes nothing: the statements count the payments themselves,
  // so a sale whose stored paid figures lag behind still nets right, and
  // bringing those figures in line belongs to the writes that record money.
  if (summaries.empty()) return;
  auto net = contact_ledger::contact_net_balances(db);
  for (auto& [id, s] : summaries) {
    auto it = net.find(id);
    s.net_balance = it == net.end() ? 0 : it->second;
  }
}

Result<ContactSummaries> get_contact_summaries(db::Connection& db) {
  return db::with_sums_checked(texts::too_large, [&]() -> Result<ContactSummaries> {
    auto map = compute_contact_summaries(db);
    fill_contact_net_balances(db, map);
    return map;
  });
}

static const Registration contact_summaries_commands{
    command("get_contact_summaries", Runs::task, get_contact_summaries),
};

}  // namespace orv::contact_summaries
