/*
 * Sells a document on installments: works out profit, equal shares and due dates, stores them as
 * one sale row with its installment rows, and takes, reverses and lists payments against them. The
 * database is the only state shared between the functions, and totals are summed again from the
 * rows instead of being adjusted. A payment or a reversal first rewrites the installment, then
 * settles the document, then refreshes the sale's totals and the overdue flags, and finally reads
 * the plan back. Several helpers write more than one row without opening a transaction, so whoever
 * calls them has to hold one. Problems are thrown through fail(), and the commands registered at
 * the end are thin wrappers over the public functions.
 */
#include "commands/documents/installments.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "commands/ledger/ledger.h"
#include "commands/ledger/payment_method.h"
#include "commands/ledger/payment_settlement.h"
#include "core/clock.h"
#include "core/rounding.h"
#include "core/trim.h"
#include "db/record_row.h"
#include "db/typed_read.h"
#include "table/command.h"

namespace orv::installments {

namespace {

namespace t = db::typed;

// Money sums held at the 64-bit limits instead of wrapping.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  // A sum can only overflow in the direction of b, so the sign of b alone picks the limit.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  // Subtraction turns the test round: taking away a negative b can only overflow upwards.
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// Without a readable clock date this fails instead of falling back to some default day, since each
// overdue decision would otherwise rest on a wrong date.
calendar::Day local_today() {
  auto d = calendar::parse(clock::today());
  if (!d) fail("the local clock gave no date");
  return *d;
}

// Gives the overdue flag together with the number of days late. Paid and cancelled installments
// are not late whatever their date, and a due date that cannot be parsed counts as not late
// instead of failing. An installment due today gives 0 days and is still on time; one due three
// days ago gives {true, 3}.
std::pair<bool, std::int32_t> overdue_on(const calendar::Day& today, std::string_view due_date,
                                         std::string_view status) {
  if (status == "paid" || status == "cancelled") return {false, 0};
  auto due = calendar::parse(text::trim(due_date));
  if (!due) return {false, 0};
  std::int64_t days = calendar::days_between(*due, today);
  if (days <= 0) return {false, 0};
  // The difference is held at the 32-bit maximum before the cast, so a very old due date cannot
  // wrap to a negative number of days.
  return {true, static_cast<std::int32_t>(std::min<std::int64_t>(days, std::numeric_limits<std::int32_t>::max()))};
}

// ---- rows ----

constexpr std::string_view kInstallmentColumns =
    "id, installment_sale_id, document_id, installment_number, due_date, amount, paid_amount, remaining_amount, "
    "payment_date, payment_method, reference_number, status, is_overdue, overdue_days, description";

// An installment read by column name. A stored flag of 0 is worked out again
// now, so that an installment fallen due since the last refresh shows as
// overdue; without `today` the stored flags stand as they are.
Installment read_installment(const db::RecordReader<Installment>& rows, const db::Stmt& s, const calendar::Day* today) {
  Installment i = rows.read(s);
  if (!i.is_overdue && today) std::tie(i.is_overdue, i.overdue_days) = overdue_on(*today, i.due_date, i.status);
  return i;
}

// A stored percentage that is not finite reads as none.
InstallmentSale read_sale(const db::Stmt& s) {
  // The percentage column is left out of the strict reader and taken by hand on the next line,
  // which is what lets a non-finite value leave the field empty.
  InstallmentSale x = db::RecordReader<InstallmentSale>(s, db::Reads::strict, {}, {"profit_percentage"}).read(s);
  if (double pct = t::f64(s, db::column_named(s, "profit_percentage")); std::isfinite(pct)) x.profit_percentage = pct;
  return x;
}

// The due date of installment k (from 1), counted from the start date.
calendar::Day due_date_of(const calendar::Day& start, std::string_view period, std::int64_t k) {
  // The first installment takes zero steps, so it falls due on the start date itself. Each date is
  // counted from the start and not from the previous installment, so an adjustment made for one
  // month is not carried into the later ones.
  const std::uint64_t steps = static_cast<std::uint64_t>(k - 1);
  std::optional<calendar::Day> d;
  // Only the normalized English keys are recognised here. A Persian label passed in directly would
  // fall through to the monthly branch, so callers run normalize_installment_period first.
  if (period == "daily")
    d = calendar::add_days(start, static_cast<std::int64_t>(steps));
  else if (period == "weekly")
    d = steps > static_cast<std::uint64_t>(INT64_MAX / 7)
            ? std::nullopt
            : calendar::add_days(start, static_cast<std::int64_t>(7 * steps));
  else if (period == "yearly")
    d = calendar::add_years_clamped(start, steps);
  else {
    // The period is turned into months per step, and an unknown period counts as one month. For a
    // quarterly plan, installment 3 takes 2 steps of 3 months and falls 6 months after the start.
    std::uint64_t per = period == "bimonthly" ? 2 : period == "quarterly" ? 3 : period == "semiannual" ? 6 : 1;
    d = calendar::add_months_clamped(start, per * steps);
  }
  // A step beyond the calendar's range stays on the start date.
  return d.value_or(start);
}

// The first count - 1 installments each hold base and the final one holds last, so that together
// they give the total exactly.
struct Split {
  std::int64_t count = 0, base = 0, last = 0;
};
// Shares are cut down to whole thousands and the final installment takes up what that leaves. A
// total of 1,000,000 over 3 gives 333,333, cut to 333,000 twice, with 334,000 last. When the share
// is below 1,000 the base is 0 and the final installment carries everything: 2,500 over 3 gives 0,
// 0 and 2,500.
Split split_total(std::int64_t total, std::int32_t count) {
  // The divisor is at least 1 to avoid dividing by zero, but the returned count stays as given, so
  // a count of zero or less produces no installments in the loops that use it.
  const std::int64_t n = count >= 2 ? count : 1;
  const std::int64_t base = (total / n) / 1000 * 1000;
  return {count, base, total - (n - 1) * base};
}

// Writes one row per installment, numbered from 1. Parameter ?5 fills both amount and
// remaining_amount, because nothing is paid yet. The period must already be normalized, and the
// rows are separate inserts, so a failure halfway is only undone by the caller's transaction.
void insert_installment_schedule(db::Connection& db, std::int64_t sale_id, std::int64_t document_id, std::int64_t total,
                                 std::int32_t count, const calendar::Day& start, std::string_view period) {
  const Split sp = split_total(total, count);
  for (std::int64_t k = 1; k <= sp.count; ++k)
    db.run(
        "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
        "paid_amount, remaining_amount, status) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?5, 'unpaid')",
        sale_id, document_id, k, calendar::format(due_date_of(start, period, k)), k == sp.count ? sp.last : sp.base);
}

std::vector<Installment> installments_of_sale(db::Connection& db, std::int64_t sale_id) {
  // The day is read once for the whole list, so that two installments of one plan cannot be judged
  // against different days around midnight. Flags worked out here are only returned, not written.
  const calendar::Day today = local_today();
  auto s = db.prepare(std::string("SELECT ") + std::string(kInstallmentColumns) +
                      " FROM installments WHERE installment_sale_id = ?1 ORDER BY installment_number ASC");
  s.bind(1, sale_id);
  db::RecordReader<Installment> rows(s);
  std::vector<Installment> out;
  while (s.step()) out.push_back(read_installment(rows, s, &today));
  return out;
}

// For callers that have just written the plan, a missing sale is a failure; load_installment_plan
// itself reports it as an empty result.
InstallmentPlan loaded_plan(db::Connection& db, std::int64_t document_id) {
  auto plan = load_installment_plan(db, document_id);
  if (!plan) fail(texts::plan_load_failed);
  return std::move(*plan);
}

// What every change of a sale's payments ends with: the document settled, the
// sale's totals and the overdue flags refreshed, the plan read back. These run
// inside the change's transaction, so that the change is answered as saved
// only when all of it is.
InstallmentPlan settle_and_reload(db::Connection& db, std::int64_t document_id, std::int64_t sale_id) {
  payment_settlement::settle_document_payments(db, document_id);
  // This reaches the document too: it ends in sync_installment_document_totals, which rewrites the
  // payable amount from the sale and settles the payments again against it.
  refresh_installment_sale_totals(db, sale_id);
  refresh_installment_overdue_flags(db);
  return loaded_plan(db, document_id);
}

}  // namespace

// ---- the plan's arithmetic ------------------------------------------------------

std::string normalize_installment_period(std::string_view period) {
  // Accepts the English key or the Persian label and returns the key that is stored. Empty text
  // means monthly. Unknown text is not refused but returned trimmed, and both
  // installment_period_months and due_date_of then treat it as monthly.
  std::string_view p = text::trim(period);
  if (p.empty() || p == "monthly" || p == "ماهانه") return "monthly";
  if (p == "daily" || p == "روزانه") return "daily";
  if (p == "weekly" || p == "هفتگی") return "weekly";
  if (p == "bimonthly" || p == "دو ماهه") return "bimonthly";
  if (p == "quarterly" || p == "سه ماهه") return "quarterly";
  if (p == "semiannual" || p == "شش ماهه") return "semiannual";
  if (p == "yearly" || p == "سالانه") return "yearly";
  return std::string(p);
}

// These lengths serve the profit formulas only, where a month is taken as 30 days or 4 weeks. Due
// dates are stepped by real days and weeks in due_date_of, so four weekly installments bear one
// month's profit while they span 28 days at most.
double installment_period_months(std::string_view period) {
  const std::string p = normalize_installment_period(period);
  if (p == "daily") return 1.0 / 30.0;
  if (p == "weekly") return 0.25;
  if (p == "bimonthly") return 2;
  if (p == "quarterly") return 3;
  if (p == "semiannual") return 6;
  if (p == "yearly") return 12;
  return 1;
}

// Profit on the financed amount from a yearly percentage, by one of three formulas. Examples below
// use 1,000,000 financed at 24 percent over 3 monthly installments.
std::int64_t compute_installment_profit(std::int64_t financed, double percentage, std::int32_t count,
                                        std::string_view period, const std::optional<std::string>& method) {
  const double m = installment_period_months(period);
  const double r = percentage;
  const double f = static_cast<double>(financed);
  const double n = count;
  // A missing method, "simple" and any unrecognised name all end in the last branch.
  const std::string_view how = method ? text::trim(*method) : std::string_view();
  double x;
  // Each formula is evaluated in the order written, so that halves round alike
  // wherever the plan is computed.
  if (how == "linear" || how == "خطی") {
    // 12 / m is the number of periods in a year, so p is the rate for one period: 24 percent gives
    // 0.02 monthly and 0.06 quarterly. The next line multiplies it by 1 + 2 + ... + n. With n = 3
    // that is 6, and the profit is 1,000,000 * 0.02 * 6 = 120,000.
    const double p = (r / 100) / (12 / m);
    x = (f * p) * ((1 + n) * n * 0.5);
  } else if (how == "compound" || how == "مرکب") {
    // The same rate per period, now compounded over n periods with the principal taken off at the
    // end: 1.02 to the power 3 is 1.061208, which leaves a profit of 61,208.
    const double p = (r / 100) / (12 / m);
    x = std::pow(1 + p, n) * f - f;
  } else {
    // The rate is spread over the plan's length in months: 24 * 3 / 12 = 6 percent, so 60,000. A
    // count below 2 is charged as one period, which keeps zero or negative counts from giving a
    // zero or negative length.
    const double whole = count >= 2 ? n : 1;
    x = f * ((r * (m * whole)) / 12) / 100;
  }
  return round_to_i64(x);
}

// Computes without storing anything the same amounts and dates that insert_installment_schedule
// writes. It normalizes the period itself, so raw text may be passed. Both loops share split_total
// and due_date_of; a rule changed outside those helpers would make the two schedules differ.
std::vector<ScheduledInstallment> plan_schedule(std::int64_t total, std::int32_t count, const calendar::Day& start,
                                                std::string_view period) {
  const Split sp = split_total(total, count);
  const std::string p = normalize_installment_period(period);
  std::vector<ScheduledInstallment> out;
  for (std::int64_t k = 1; k <= sp.count; ++k)
    out.push_back({calendar::format(due_date_of(start, p, k)), k == sp.count ? sp.last : sp.base});
  return out;
}

// Empty or unknown text becomes "unpaid", so the result is one of five keys.
std::string normalize_installment_status(std::string_view status) {
  std::string_view s = text::trim(status);
  if (s == "paid" || s == "پرداخت شده") return "paid";
  if (s == "partial" || s == "پرداخت جزئی") return "partial";
  if (s == "overdue" || s == "معوق") return "overdue";
  if (s == "cancelled" || s == "لغو شده") return "cancelled";
  return "unpaid";
}

// The sale has its own set of states, apart from those of an installment, and here the fallback is
// "active".
std::string normalize_installment_sale_status(std::string_view status) {
  std::string_view s = text::trim(status);
  if (s == "overdue" || s == "معوق") return "overdue";
  if (s == "completed" || s == "تکمیل شده") return "completed";
  if (s == "cancelled" || s == "لغو شده") return "cancelled";
  return "active";
}

// Reads the clock on each call, which suits a single installment; loops over many rows take the
// day once and call overdue_on.
std::pair<bool, std::int32_t> installment_overdue_state(std::string_view due_date, std::string_view status) {
  return overdue_on(local_today(), due_date, status);
}

// ---- the stored sale ------------------------------------------------------------

std::int64_t create_installment_sale(db::Connection& db, std::int64_t document_id,
                                     const CreateInstallmentPlanInput& plan) {
  // A document holds one plan at most. The writes below cover the sale, its installments and
  // perhaps a down payment, and no transaction is opened here: create_document_installment_plan
  // holds it.
  if (db.exists("SELECT 1 FROM installment_sales WHERE document_id = ?1", document_id)) fail(texts::sale_exists);
  // This is still the price without profit. Once the sale exists, sync_installment_document_totals
  // overwrites the column with the total including profit, so the original figure survives only in
  // the sale's total_amount.
  const auto payable = db.one_i64("SELECT payable_amount FROM documents WHERE id = ?1", document_id);
  if (!payable) fail(db::kNoRows);
  const std::int64_t p = *payable;
  const std::int32_t n = plan.number_of_installments;
  if (n < 2) fail(texts::too_few_installments);
  // Money the document already received (at issue, or added later from its
  // detail) is not financed again: it counts as paid before the plan, next to
  // this plan's own down payment, so the schedule covers only what is left
  // and the document's payable amount (total with profit + down payment)
  // still holds those payments.
  const std::int64_t paid_before =
      db.one_i64(
            "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
            "status = 'completed'",
            document_id)
          .value_or(0);
  // A negative down payment counts as none.
  const std::int64_t down0 = std::max<std::int64_t>(plan.down_payment, 0);
  // Something must be left to finance, so paying the whole price beforehand is refused. The test
  // is skipped for a payable amount of zero or less.
  if (p > 0 && sat_add(down0, paid_before) >= p) fail(texts::down_payment_too_large);
  const std::int64_t new_down = std::min(down0, p);
  // The stored down payment is the new one plus the earlier payments. With a price of 1,000,000,
  // 200,000 already paid and 300,000 down, this is 500,000 and 500,000 is financed. Twelve monthly
  // installments at 24 percent simple add 120,000, so the schedule totals 620,000 and the document
  // later asks for 1,120,000.
  const std::int64_t down = std::min(sat_add(new_down, paid_before), p);
  const std::int64_t financed = sat_sub(p, down);
  const std::string period = normalize_installment_period(plan.installment_period);
  const std::int64_t profit =
      compute_installment_profit(financed, plan.profit_percentage, n, period, plan.profit_method);
  const std::int64_t total = sat_add(financed, profit);
  // The start date is stored as trimmed text, while the schedule is built from the parsed day, so
  // both checks have to pass before anything is inserted.
  const std::string start_text = text::trimmed(plan.start_date);
  if (start_text.empty()) fail(texts::start_date_required);
  const auto start = calendar::parse(start_text);
  if (!start) fail(texts::start_date_invalid);

  // An empty method is stored as "simple"; any other is kept as given.
  std::optional<std::string> method = plan.profit_method;
  if (method && method->empty()) method = "simple";
  // Two parameters are used twice: ?7 is both the total with profit and the remaining amount, and
  // ?8 both the number of installments and the number remaining, as no installment has been paid.
  const std::int64_t sale_id = db.insert(
      "INSERT INTO installment_sales (document_id, total_amount, down_payment, installment_amount, "
      "profit_percentage, profit_amount, total_with_profit, number_of_installments, installment_period, start_date, "
      "paid_amount, remaining_amount, paid_installments, remaining_installments, status, description, "
      "internal_notes, profit_method) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?7, 0, ?8, 'active', "
      "?11, ?12, ?13)",
      document_id, p, down, financed, plan.profit_percentage, profit, total, static_cast<std::int64_t>(n), period,
      start_text, plan.description, plan.internal_notes, method);
  insert_installment_schedule(db, sale_id, document_id, total, n, *start, period);
  // Only the new down payment is recorded. The earlier payments already have their own rows, and
  // inserting the combined figure would count them twice. The payment is dated on the plan's start
  // date and taken as cash.
  if (new_down > 0) {
    payment_settlement::NewDocumentPayment dp;
    dp.document_id = document_id;
    dp.payment_date = start_text;
    dp.payment_amount = new_down;
    dp.payment_method = std::string(payment_method::cash);
    dp.description = payment_settlement::texts::down_payment;
    payment_settlement::insert_document_payment(db, dp);
  }
  return sale_id;
}

std::optional<InstallmentSale> query_installment_sale_by_document(db::Connection& db, std::int64_t document_id) {
  auto s = db.prepare(
      "SELECT id, document_id, total_amount, down_payment, installment_amount, profit_percentage, profit_amount, "
      "total_with_profit, number_of_installments, installment_period, start_date, paid_amount, remaining_amount, "
      "paid_installments, remaining_installments, status, description, internal_notes, profit_method, created_at, "
      "updated_at FROM installment_sales WHERE document_id = ?1");
  s.bind(1, document_id);
  // A document without a plan is an ordinary answer, not a failure; callers rely on the empty
  // result to tell whether there is anything to update.
  if (!s.step()) return std::nullopt;
  return read_sale(s);
}

std::optional<InstallmentPlan> load_installment_plan(db::Connection& db, std::int64_t document_id) {
  auto sale = query_installment_sale_by_document(db, document_id);
  if (!sale) return std::nullopt;
  InstallmentPlan plan;
  plan.installments = installments_of_sale(db, sale->id);
  plan.sale = std::move(*sale);
  return plan;
}

// Everything is summed again from the installments, so running this twice gives the same totals.
// The paid amount covers installments only; the down payment is not part of it, just as it is not
// part of total_with_profit.
void refresh_installment_sale_totals(db::Connection& db, std::int64_t sale_id) {
  const std::int64_t paid =
      db.one_i64("SELECT COALESCE(SUM(paid_amount), 0) FROM installments WHERE installment_sale_id = ?1", sale_id)
          .value_or(0);
  const std::int64_t paid_count =
      db.one_i64("SELECT COUNT(*) FROM installments WHERE installment_sale_id = ?1 AND status = 'paid'", sale_id)
          .value_or(0);
  std::int64_t total = 0, count = 0, document_id = 0;
  // A missing row and an unreadable one are both reported as a sale that was not found.
  try {
    auto s = db.prepare(
        "SELECT total_with_profit, number_of_installments, document_id FROM installment_sales WHERE id = ?1");
    s.bind(1, sale_id);
    if (!s.step()) fail(db::kNoRows);
    total = t::i64(s, 0);
    count = t::i64(s, 1);
    document_id = t::i64(s, 2);
  } catch (const Failure&) {
    fail(texts::sale_not_found);
  }
  // Both leftovers stop at zero, so an overpaid sale does not show a negative remainder.
  const std::int64_t remaining = std::max<std::int64_t>(sat_sub(total, paid), 0);
  const std::int64_t remaining_count = std::max<std::int64_t>(count - paid_count, 0);
  std::string status = "active";
  // Completion is decided by money, not by the number of paid installments. Because of this test a
  // sale with nothing left is not marked overdue, whatever flags its rows still hold.
  if (remaining == 0) {
    status = "completed";
  } else {
    bool overdue = false;
    // Lateness is taken from the stored is_overdue flags and not worked out from the dates. If
    // this query fails the sale counts as active, so that the totals are still saved.
    try {
      overdue = db.exists(
          "SELECT 1 FROM installments WHERE installment_sale_id = ?1 AND is_overdue = 1 AND "
          "COALESCE(status, '') <> 'paid'",
          sale_id);
    } catch (const Failure&) {
    }
    if (overdue) status = "overdue";
  }
  db.run(
      "UPDATE installment_sales SET paid_amount = ?1, remaining_amount = ?2, paid_installments = ?3, "
      "remaining_installments = ?4, status = ?5, updated_at = CURRENT_TIMESTAMP WHERE id = ?6",
      paid, remaining, paid_count, remaining_count, status, sale_id);
  // The document's payable amount derives from the sale, so it is brought in line whenever the
  // sale's totals are.
  sync_installment_document_totals(db, document_id);
}

// Makes the document agree with its sale. A document without a plan is left untouched.
void sync_installment_document_totals(db::Connection& db, std::int64_t document_id) {
  auto sale = query_installment_sale_by_document(db, document_id);
  if (!sale) return;
  // The financed part with its profit plus what was paid up front: 620,000 and 500,000 give
  // 1,120,000.
  const std::int64_t payable = sat_add(sale->total_with_profit, sale->down_payment);
  // This has to be written before the settlement, which cuts payments that go beyond what the
  // document asks for; against the old price without profit, installment payments could be cut.
  db.run("UPDATE documents SET payable_amount = ?1, payment_type = 'credit' WHERE id = ?2", payable, document_id);
  payment_settlement::settle_document_payments(db, document_id);
  // Summed only after the settlement, because that step may have changed the payment amounts.
  const std::int64_t paid =
      db.one_i64(
            "SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 AND "
            "status = 'completed'",
            document_id)
          .value_or(0);
  const std::int64_t remaining = std::max<std::int64_t>(sat_sub(payable, paid), 0);
  db.run("UPDATE documents SET paid_amount = ?1, remaining_amount = ?2, payment_status = ?3 WHERE id = ?4", paid,
         remaining, payment_settlement::derive_payment_status(payable, paid), document_id);
}

std::optional<std::int64_t> reprice_installment_sale(db::Connection& db, std::int64_t document_id,
                                                     std::int64_t payable_amount) {
  // Rebuilds the plan for a new price, keeping the stored down payment, percentage, method, period
  // and start date. The result is empty when the document has no plan. No transaction is opened,
  // and the document's own row is not updated, so both are up to the caller.
  auto sale = query_installment_sale_by_document(db, document_id);
  if (!sale) return std::nullopt;
  // The comparison is with the price before profit, so payable_amount must be that price too and
  // not the document's total with profit. An unchanged price keeps the installments and their ids.
  if (payable_amount == sale->total_amount) return sale->id;
  // The old installments are deleted below, so money already paid on them would lose its place.
  if (db.one_i64("SELECT COALESCE(SUM(paid_amount), 0) FROM installments WHERE installment_sale_id = ?1", sale->id)
          .value_or(0) > 0)
    fail(texts::reprice_has_payments);
  // The stored down payment includes payments made before the plan. With 500,000 stored, a new
  // price of 1,200,000 finances 700,000, while 500,000 or less leaves nothing to split and is
  // refused.
  const std::int64_t financed = sat_sub(payable_amount, sale->down_payment);
  if (financed <= 0) fail(texts::reprice_below_down_payment);
  const std::string period = normalize_installment_period(sale->installment_period);
  // The stored percentage is read as stored; one that is not finite counts as none.
  const double pct = sale->profit_percentage.value_or(std::nan(""));
  const std::int64_t profit =
      compute_installment_profit(financed, pct, sale->number_of_installments, period, sale->profit_method);
  const std::int64_t total = sat_add(financed, profit);
  const auto start = calendar::parse(text::trim(sale->start_date));
  if (!start) fail(texts::stored_start_date_invalid);
  db.run(
      "UPDATE installment_sales SET total_amount = ?1, installment_amount = ?2, profit_amount = ?3, "
      "total_with_profit = ?4, paid_amount = 0, remaining_amount = ?4, paid_installments = 0, "
      "remaining_installments = number_of_installments, status = 'active', updated_at = CURRENT_TIMESTAMP "
      "WHERE id = ?5",
      payable_amount, financed, profit, total, sale->id);
  // The old rows go before the new ones are written, or the sale would hold two sets numbered from
  // 1. Installment ids read earlier may no longer match afterwards.
  db.run("DELETE FROM installments WHERE installment_sale_id = ?1", sale->id);
  insert_installment_schedule(db, sale->id, document_id, total, sale->number_of_installments, *start, period);
  return sale->id;
}

// Works through the open installments of all sales, not just one, and writes only the rows whose
// values change.
void refresh_installment_overdue_flags(db::Connection& db) {
  struct Open {
    std::int64_t id;
    std::string due_date, status;
    // Kept optional so that NULL differs from 0: a row whose flag was not yet set fails the
    // comparison below and gets written once.
    std::optional<std::int64_t> flag, days;
  };
  // The rows are collected first and the statement is closed at the end of the block, so the
  // updates do not change the table while it is still being read.
  std::vector<Open> rows;
  {
    // In SQL a NULL status makes NOT IN give NULL, so such rows are not selected and keep their
    // flags.
    auto s = db.prepare(
        "SELECT id, due_date, status, is_overdue, overdue_days FROM installments "
        "WHERE status NOT IN ('paid', 'cancelled')");
    try {
      while (s.step()) {
        try {
          rows.push_back({t::i64(s, 0), t::text(s, 1), t::text(s, 2), s.opt_i64(3), s.opt_i64(4)});
        } catch (const Failure&) {
          // an unreadable row keeps its flags
        }
      }
    } catch (const Failure&) {
      // a failing step ends the list where it is
    }
  }
  const calendar::Day today = local_today();
  for (const auto& r : rows) {
    auto [overdue, days] = overdue_on(today, r.due_date, r.status);
    // Only "unpaid" turns into "overdue". A late installment that is partly paid stays "partial"
    // and shows its lateness through the flag and the day count.
    const std::string status = overdue && r.status == "unpaid" ? std::string("overdue") : r.status;
    // A row already holding these values is left as it is: updated_at is not
    // touched by this refresh, so the result is the same.
    if (r.flag == (overdue ? 1 : 0) && r.days == days && status == r.status) continue;
    db.run("UPDATE installments SET is_overdue = ?1, overdue_days = ?2, status = ?3 WHERE id = ?4", overdue ? 1 : 0,
           static_cast<std::int64_t>(days), status, r.id);
  }
}

// ---- the commands' work -----------------------------------------------------------

InstallmentPlan create_document_installment_plan(db::Connection& db, std::int64_t document_id,
                                                 const CreateInstallmentPlanInput& plan) {
  std::string type, kind;
  try {
    auto s = db.prepare("SELECT document_type, type, invoice_kind FROM documents WHERE id = ?1");
    s.bind(1, document_id);
    if (!s.step()) fail(db::kNoRows);
    // document_type decides when it holds text; a NULL or blank one falls back to the type column.
    // A missing invoice_kind is likewise read as an ordinary invoice.
    auto newer = t::opt_text(s, 0);
    type = newer && !text::trim(*newer).empty() ? text::trimmed(*newer) : t::text(s, 1);
    auto k = t::opt_text(s, 2);
    kind = k && !text::trim(*k).empty() ? text::trimmed(*k) : "invoice";
  } catch (const Failure&) {
    fail(texts::document_not_found);
  }
  if (kind == "proforma") fail(texts::proforma_plan);
  if (type != "sale") fail(texts::only_for_sales);
  // The checks above only read, so the transaction starts here and covers the sale, its schedule,
  // the down payment and the document's new totals.
  db::Tx tx(db);
  const std::int64_t sale_id = create_installment_sale(db, document_id, plan);
  // This raises the document's payable amount to include the profit; until it runs the document
  // still shows the price without it.
  refresh_installment_sale_totals(db, sale_id);
  refresh_installment_overdue_flags(db);
  // Read back before the commit, so that a plan which cannot be loaded is not left behind as
  // saved.
  InstallmentPlan out = loaded_plan(db, document_id);
  tx.commit();
  return out;
}

InstallmentPlan apply_installment_payment(db::Connection& db, std::int64_t installment_id,
                                          const PayInstallmentInput& payment) {
  // A zero or negative payment would pass the upper limits below, so it is refused first.
  if (payment.payment_amount <= 0) fail(texts::amount_not_positive);
  std::int64_t document_id = 0, sale_id = 0, number = 0, amount = 0, paid_before = 0, remaining_before = 0;
  std::string kind;
  try {
    // The join brings the document's kind along, which lets a single read serve both the
    // installment and the proforma check.
    auto s = db.prepare(
        "SELECT i.document_id, i.installment_sale_id, i.installment_number, i.amount, i.paid_amount, "
        "i.remaining_amount, d.invoice_kind FROM installments i JOIN documents d ON d.id = i.document_id "
        "WHERE i.id = ?1");
    s.bind(1, installment_id);
    if (!s.step()) fail(db::kNoRows);
    document_id = t::i64(s, 0);
    sale_id = t::i64(s, 1);
    number = t::i64(s, 2);
    amount = t::i64(s, 3);
    paid_before = t::i64(s, 4);
    remaining_before = t::i64(s, 5);
    auto k = t::opt_text(s, 6);
    kind = k && !text::trim(*k).empty() ? text::trimmed(*k) : "invoice";
  } catch (const Failure&) {
    fail(texts::installment_not_found);
  }
  if (kind == "proforma") fail(texts::proforma_payment);
  // One payment cannot spill over into the next installment: the limit is what this one still has
  // open, and the message names that amount.
  if (payment.payment_amount > remaining_before)
    fail(std::string(texts::max_payable) + std::to_string(remaining_before));
  // Nor beyond what the document still asks for (other payments may have
  // covered part of it): the settlement would cut the excess off this and the
  // other payments, leaving installments marked paid with money no payment holds.
  const std::int64_t document_open = std::max<std::int64_t>(
      sat_sub(db.one_i64("SELECT payable_amount FROM documents WHERE id = ?1", document_id).value_or(0),
              db.one_i64("SELECT COALESCE(SUM(payment_amount), 0) FROM document_payments WHERE document_id = ?1 "
                         "AND status = 'completed'",
                         document_id)
                  .value_or(0)),
      0);
  if (payment.payment_amount > document_open) fail(std::string(texts::max_payable) + std::to_string(document_open));

  const std::int64_t paid = sat_add(paid_before, payment.payment_amount);
  // The status follows from what is left. For an amount of 100,000 with 40,000 already paid, a
  // payment of 60,000 leaves 0 and gives "paid", while 30,000 leaves 30,000 and gives "partial".
  const std::int64_t rest = sat_sub(amount, paid);
  const std::int64_t remaining = rest > 0 ? rest : 0;
  const std::string status = rest <= 0 ? "paid" : paid > 0 ? "partial" : "unpaid";
  const std::string method(normalize_payment_method(payment.payment_method));
  std::string due_date;
  {
    auto s = db.prepare("SELECT due_date FROM installments WHERE id = ?1");
    s.bind(1, installment_id);
    if (!s.step()) fail(db::kNoRows);
    due_date = t::text(s, 0);
  }
  // Judged with the new status, so a full payment clears the flag and a late partial one keeps it.
  // It has to be stored with the payment, since the sale's totals are refreshed before the general
  // flag refresh and read the stored flag.
  const auto [overdue, days] = installment_overdue_state(due_date, status);

  // The installment, its document payment with the money movement, and
  // everything computed from them stand or fall together.
  db::Tx tx(db);
  // The row keeps the details of the latest payment only; those of earlier partial payments are
  // overwritten here and remain in document_payments.
  db.run(
      "UPDATE installments SET paid_amount = ?1, remaining_amount = ?2, payment_date = ?3, payment_method = ?4, "
      "reference_number = ?5, bank_name = ?6, description = ?7, status = ?8, is_overdue = ?9, overdue_days = ?10, "
      "updated_at = CURRENT_TIMESTAMP WHERE id = ?11",
      paid, remaining, payment.payment_date, method, payment.reference_number, payment.bank_name, payment.description,
      status, overdue ? 1 : 0, static_cast<std::int64_t>(days), installment_id);
  payment_settlement::NewDocumentPayment dp;
  dp.document_id = document_id;
  dp.payment_date = payment.payment_date;
  dp.payment_amount = payment.payment_amount;
  dp.payment_method = method;
  dp.account_id = payment.account_id;
  dp.reference_number = payment.reference_number;
  dp.bank_name = payment.bank_name;
  // The caller's own description goes on the installment, while the document payment gets a
  // generated text with the installment's number.
  dp.description = std::string(texts::payment_of_installment) + std::to_string(number);
  // This link is how a reversal finds the payments of an installment again.
  dp.installment_id = installment_id;
  payment_settlement::insert_document_payment(db, dp);
  InstallmentPlan out = settle_and_reload(db, document_id, sale_id);
  tx.commit();
  return out;
}

// Only adds the transaction. unpay_installment has none of its own, so it can also take part in a
// larger change.
InstallmentPlan revert_installment_payment(db::Connection& db, std::int64_t installment_id) {
  db::Tx tx(db);
  InstallmentPlan out = unpay_installment(db, installment_id);
  tx.commit();
  return out;
}

namespace {

// The installment as it stood before its payments were taken back; the new figures are worked out
// from this copy after those rows are gone.
struct PaidInstallment {
  std::int64_t document_id = 0, sale_id = 0, amount = 0, paid = 0;
  std::string due_date, status;
};

PaidInstallment read_paid_installment(db::Connection& db, std::int64_t installment_id) {
  PaidInstallment i;
  try {
    auto s = db.prepare(
        "SELECT document_id, installment_sale_id, amount, paid_amount, due_date, status FROM installments "
        "WHERE id = ?1");
    s.bind(1, installment_id);
    if (!s.step()) fail(db::kNoRows);
    i.document_id = t::i64(s, 0);
    i.sale_id = t::i64(s, 1);
    i.amount = t::i64(s, 2);
    i.paid = t::i64(s, 3);
    i.due_date = t::text(s, 4);
    i.status = t::text(s, 5);
  } catch (const Failure&) {
    fail(texts::installment_not_found);
  }
  return i;
}

// The account entries are found by the payment's id, and they go together with the payment so that
// the account does not keep money of a payment that no longer exists.
void remove_installment_payment(db::Connection& db, std::int64_t payment_id) {
  ledger::remove_account_ledger_entries(db, ledger::source::document_payment, payment_id).take();
  db.run("DELETE FROM document_payments WHERE id = ?1", payment_id);
}

// The installment holding `left` of its amount after payments were taken back,
// its sale and document settled anew. With nothing left it is unpaid and keeps
// no trace of the last payment.
InstallmentPlan keep_paid_share(db::Connection& db, std::int64_t installment_id, const PaidInstallment& i,
                                std::int64_t left) {
  // With 40,000 left of 100,000, 60,000 remains and the status is "partial". A negative share is
  // treated as nothing left.
  left = std::max<std::int64_t>(left, 0);
  const std::int64_t remaining = std::max<std::int64_t>(sat_sub(i.amount, left), 0);
  const std::string status = left <= 0 ? "unpaid" : remaining <= 0 ? "paid" : "partial";
  // Taking a payment back can make a once paid installment late again. The flag is stored at once
  // for the sale's status, and the later refresh turns a late "unpaid" into "overdue".
  const auto [overdue, days] = installment_overdue_state(i.due_date, status);
  if (status == "unpaid")
    db.run(
        "UPDATE installments SET paid_amount = 0, remaining_amount = ?1, payment_date = NULL, "
        "payment_method = NULL, reference_number = NULL, bank_name = NULL, status = 'unpaid', is_overdue = ?2, "
        "overdue_days = ?3, updated_at = CURRENT_TIMESTAMP WHERE id = ?4",
        remaining, overdue ? 1 : 0, static_cast<std::int64_t>(days), installment_id);
  else
    db.run(
        "UPDATE installments SET paid_amount = ?1, remaining_amount = ?2, status = ?3, is_overdue = ?4, "
        "overdue_days = ?5, updated_at = CURRENT_TIMESTAMP WHERE id = ?6",
        left, remaining, status, overdue ? 1 : 0, static_cast<std::int64_t>(days), installment_id);
  // Must follow the update, because the totals are summed from the installment rows just written.
  return settle_and_reload(db, i.document_id, i.sale_id);
}

}  // namespace

// Takes back every payment of the installment at once. It needs the caller's transaction, since
// payments, account entries, receipts and the installment all change.
InstallmentPlan unpay_installment(db::Connection& db, std::int64_t installment_id) {
  const PaidInstallment i = read_paid_installment(db, installment_id);
  // Refused when nothing was paid, so that a repeated cancellation does not run through the
  // settlement again.
  if (i.paid <= 0 || i.status == "unpaid") fail(texts::nothing_to_cancel);
  std::vector<std::int64_t> ids;
  {
    auto s = db.prepare("SELECT id FROM document_payments WHERE installment_id = ?1");
    s.bind(1, installment_id);
    while (s.step()) {
      try {
        ids.push_back(t::i64(s, 0));
      } catch (const Failure&) {
      }
    }
  }
  // A share taken from a contact's receipt goes back to that receipt, as when
  // any other payment taken from it is removed.
  std::vector<std::pair<std::int64_t, std::int64_t>> receipts;
  {
    // The receipt and the amount are stored on the payment rows themselves, so they have to be
    // read before the loop below deletes those rows.
    auto s = db.prepare(
        "SELECT manual_payment_id, payment_amount FROM document_payments WHERE installment_id = ?1 "
        "AND manual_payment_id IS NOT NULL");
    s.bind(1, installment_id);
    while (s.step()) receipts.emplace_back(t::i64(s, 0), t::i64(s, 1));
  }
  for (auto id : ids) remove_installment_payment(db, id);
  for (const auto& [receipt, amount] : receipts) payment_settlement::release_manual_payment_amount(db, receipt, amount);
  // The share left is set to 0 outright and not computed from the removed payments, so the
  // installment ends up clear even if their sum differed from its paid amount.
  return keep_paid_share(db, installment_id, i, 0);
}

// Takes back a single payment and keeps the rest of the installment's paid amount. It opens no
// transaction and, unlike unpay_installment, gives nothing back to a receipt.
InstallmentPlan unpay_installment_payment(db::Connection& db, std::int64_t installment_id, std::int64_t payment_id) {
  const PaidInstallment i = read_paid_installment(db, installment_id);
  // The amount is read before the row is deleted. With 70,000 paid and a payment of 30,000, the
  // installment keeps 40,000.
  const std::int64_t share =
      db.one_i64("SELECT payment_amount FROM document_payments WHERE id = ?1 AND installment_id = ?2", payment_id,
                 installment_id)
          .value_or(0);
  remove_installment_payment(db, payment_id);
  return keep_paid_share(db, installment_id, i, sat_sub(i.paid, std::max<std::int64_t>(share, 0)));
}

// The view stays valid because the string is static. Rows are chosen by the stored flag, so the
// flags need refreshing first. The left join keeps installments whose document has no contact, and
// the phone shown is phone_fax unless that is blank. The readers in fetch_overdue_installments go
// by these column names, so a changed column has to be matched there.
std::string_view overdue_list_sql() {
  static const std::string sql =
      "SELECT i.id, i.installment_sale_id, i.document_id, i.installment_number, i.due_date, i.amount, "
      "i.paid_amount, i.remaining_amount, i.payment_date, i.payment_method, i.reference_number, i.status, "
      "i.is_overdue, i.overdue_days, i.description, d.invoice_number, c.name AS contact_name, d.contact_id, "
      "CASE WHEN TRIM(COALESCE(c.phone_fax, '')) <> '' THEN c.phone_fax ELSE c.phone END AS contact_phone "
      "FROM installments i JOIN documents d ON d.id = i.document_id LEFT JOIN contacts c ON c.id = d.contact_id "
      "WHERE i.is_overdue = 1 AND i.status IN ('unpaid', 'partial', 'overdue') ORDER BY i.due_date ASC";
  return sql;
}

std::vector<OverdueInstallment> fetch_overdue_installments(db::Connection& db) {
  // The flags are brought up to date in one write rather than one per row.
  db::Tx tx(db);
  // The list filters on is_overdue, so without this step an installment that fell due since the
  // last refresh would be missing.
  refresh_installment_overdue_flags(db);
  std::vector<OverdueInstallment> out;
  {
    // One row holds the installment and, after it, its document's number and
    // its contact: the installment's reader leaves those four, and the other
    // reader takes them with the sale and document the two records share.
    auto s = db.prepare(overdue_list_sql());
    const db::RecordReader<Installment> installment(s, db::Reads::strict, {},
                                                    {"invoice_number", "contact_name", "contact_id", "contact_phone"});
    const db::RecordReader<OverdueInstallment> around(
        s, db::Reads::strict, {},
        {"id", "installment_number", "due_date", "amount", "paid_amount", "remaining_amount", "payment_date",
         "payment_method", "reference_number", "status", "is_overdue", "overdue_days", "description"});
    // Both readers take their part of the same row before the next step; the installment is then
    // placed into the record just added.
    while (s.step()) {
      Installment i = installment.read(s);
      out.emplace_back(around.read(s)).installment = std::move(i);
    }
  }
  tx.commit();
  return out;
}

// Adds up, per contact, what the open sales still ask for. Completed and cancelled sales do not
// count, and neither do documents without a contact.
std::map<std::int64_t, std::int64_t> sum_contact_installment_debts(db::Connection& db) {
  std::map<std::int64_t, std::int64_t> out;
  auto s = db.prepare(
      "SELECT d.contact_id, COALESCE(SUM(s.remaining_amount), 0) FROM installment_sales s "
      "JOIN documents d ON d.id = s.document_id WHERE s.status IN ('active', 'overdue') AND d.contact_id IS NOT NULL "
      "GROUP BY d.contact_id");
  try {
    while (s.step()) {
      try {
        std::int64_t contact = t::i64(s, 0), sum = t::i64(s, 1);
        // Contacts owing nothing are left out, so a missing key means no debt.
        if (sum > 0) out[contact] = sum;
      } catch (const Failure&) {
      }
    }
  } catch (const Failure&) {
    // the pairs read so far stand
  }
  return out;
}

void remove_installment_sale(db::Connection& db, std::int64_t document_id) {
  std::int64_t sale_id = 0;
  try {
    auto s = db.prepare("SELECT id FROM installment_sales WHERE document_id = ?1");
    s.bind(1, document_id);
    if (!s.step()) fail(db::kNoRows);
    sale_id = t::i64(s, 0);
  } catch (const Failure&) {
    fail(texts::sale_not_found);
  }
  // Only money on the installments blocks the deletion. A down payment does not, because it is
  // recorded on the document and not on an installment.
  if (db.one_i64("SELECT COUNT(*) FROM installments WHERE installment_sale_id = ?1 AND paid_amount > 0", sale_id)
          .value_or(0) > 0)
    fail(texts::delete_has_payments);
  // The installments go with the sale (the table cascades); the document keeps
  // its payable amount and its payments, the down payment among them.
  db.run("DELETE FROM installment_sales WHERE id = ?1", sale_id);
}

// ---- commands -----------------------------------------------------------------------

namespace {

// These wrappers give the functions above the Result form used for commands; failures pass through
// them unhandled.
Result<InstallmentPlan> create_installment_plan(db::Connection& db, std::int64_t document_id,
                                                CreateInstallmentPlanInput plan) {
  return create_document_installment_plan(db, document_id, plan);
}
Result<InstallmentPlan> pay_installment(db::Connection& db, std::int64_t installment_id, PayInstallmentInput payment) {
  return apply_installment_payment(db, installment_id, payment);
}
Result<InstallmentPlan> cancel_installment_payment(db::Connection& db, std::int64_t installment_id) {
  return revert_installment_payment(db, installment_id);
}
// A document without a plan answers with an empty value and not with an error.
Result<std::optional<InstallmentPlan>> get_installment_sale_by_document(db::Connection& db, std::int64_t document_id) {
  return load_installment_plan(db, document_id);
}
Result<void> delete_installment_sale(db::Connection& db, std::int64_t document_id) {
  remove_installment_sale(db, document_id);
  return ok();
}
Result<std::map<std::int64_t, std::int64_t>> get_contact_installment_debts(db::Connection& db) {
  return sum_contact_installment_debts(db);
}
Result<std::vector<OverdueInstallment>> list_overdue_installments(db::Connection& db) {
  return fetch_overdue_installments(db);
}

// Ties each command name to its wrapper. The arguments are listed in the order of the wrapper's
// parameters after the connection, and their names are the ones a caller has to send, so renaming
// one changes the interface.
const Registration installments_commands{
    command("create_installment_plan", Runs::task, create_installment_plan, arg<std::int64_t>("documentId"),
            arg<CreateInstallmentPlanInput>("plan")),
    command("pay_installment", Runs::task, pay_installment, arg<std::int64_t>("installmentId"),
            arg<PayInstallmentInput>("payment")),
    command("cancel_installment_payment", Runs::task, cancel_installment_payment, arg<std::int64_t>("installmentId")),
    command("get_installment_sale_by_document", Runs::task, get_installment_sale_by_document,
            arg<std::int64_t>("documentId")),
    command("delete_installment_sale", Runs::task, delete_installment_sale, arg<std::int64_t>("documentId")),
    command("get_contact_installment_debts", Runs::task, get_contact_installment_debts),
    command("list_overdue_installments", Runs::task, list_overdue_installments),
};

}  // namespace

}  // namespace orv::installments
