#include "commands/reports/accounting_health.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "commands/money/contact_money.h"
#include "db/checked_sum.h"
#include "db/typed_read.h"
#include "records/write.h"
#include "table/command.h"

namespace orv::accounting_health {

namespace t = db::typed;

namespace texts {
inline constexpr std::string_view sums_too_large =
    "بررسی «{}» انجام نشد: جمع مبلغ‌های آن بزرگ‌تر از اندازه‌ای است که برنامه نگه می‌دارد.";
// The labels of the two texts that Persian spelling joins with a zero-width
// non-joiner carry it ("حساب‌ها", "تسویه‌ی").
inline constexpr std::string_view sale = "فروش";
inline constexpr std::string_view purchase = "خرید";
inline constexpr std::string_view return_sale = "برگشت از فروش";
inline constexpr std::string_view return_purchase = "برگشت از خرید";
inline constexpr std::string_view initial = "موجودی اول دوره";
inline constexpr std::string_view income = "درآمد";
inline constexpr std::string_view expense = "هزینه";
inline constexpr std::string_view transfer = "انتقال بین حساب\u200cها";
inline constexpr std::string_view manual_in = "ورود دستی";
inline constexpr std::string_view manual_out = "خروج دستی";
inline constexpr std::string_view manual_debt = "سند طلب/بدهی";
inline constexpr std::string_view manual_debt_opening = "ثبت سند طلب/بدهی";
inline constexpr std::string_view manual_debt_payment = "تسویه\u200cی سند طلب/بدهی";
inline constexpr std::string_view manual_payment = "دریافت/پرداخت دستی";
inline constexpr std::string_view document_payment = "پرداخت فاکتور";
inline constexpr std::string_view cheque_cashed = "وصول چک";

inline constexpr std::string_view invoice_prefix = "فاکتور ";
inline constexpr std::string_view no_source_id = "—";
inline constexpr std::string_view received_word = "دریافتی";
inline constexpr std::string_view issued_word = "پرداختی";

// Labels and details of the findings; "{}" stands for a value.
inline constexpr std::string_view balance_detail =
    "موجودی ثبت‌شده {} ، جمع گردش {} ، اختلاف {}";
inline constexpr std::string_view ledger_label = "{} — {}";
inline constexpr std::string_view ledger_detail = "مبلغ {} ، نوع «{}» شماره {}";
inline constexpr std::string_view payment_status_detail =
    "ثبت‌شده: پرداخت {} ، مانده {} ، «{}» — طبق پرداخت‌ها: پرداخت {}";
inline constexpr std::string_view orphan_payment_label = "پرداخت #{} — {}";
inline constexpr std::string_view orphan_payment_no_document = "مبلغ {} ؛ فاکتور #{} وجود ندارد";
inline constexpr std::string_view orphan_payment_no_manual = "مبلغ {} ؛ دریافت/پرداخت دستی #{} وجود ندارد";
inline constexpr std::string_view duplicate_cheque_label = "{} — {} ، چک {}";
inline constexpr std::string_view duplicate_cheque_detail = "{} پرداخت به جمع {} روی فاکتور {}";
inline constexpr std::string_view paid_twice_label = "{} — چک {}";
inline constexpr std::string_view paid_twice_detail = "پرداخت اضافه‌ی {} روی فاکتور {}";
inline constexpr std::string_view not_booked_label = "{} — چک {} {}";
inline constexpr std::string_view not_booked_detail = "مبلغ {} به حساب اعمال نشده";
inline constexpr std::string_view cancelled_applied_label = "{} — دریافت/پرداخت #{}";
inline constexpr std::string_view cancelled_applied_detail = "مبلغ {} لغو شده اما {} روی {} باقی است";
inline constexpr std::string_view contact_row_label = "{} — #{}";
inline constexpr std::string_view amounts_detail = "مبلغ {} ، مانده {} ، وضعیت «{}»";
inline constexpr std::string_view debt_label = "{} — سند #{}";
inline constexpr std::string_view excess_detail = "طلب {} بدون پرداخت مادر";
inline constexpr std::string_view settlement_label = "پیوند #{}";
inline constexpr std::string_view settlement_detail = "دریافت/پرداخت #{} → {} #{} ، مبلغ {}";
inline constexpr std::string_view untraceable_label = "{} — #{} ({})";
inline constexpr std::string_view untraceable_detail = "مبلغ {} ، غیرقابل ردیابی {}";
inline constexpr std::string_view stock_detail = "موجودی ثبت‌شده {} ، طبق کاردکس {}";
inline constexpr std::string_view movement_orphan_detail = "«{}» {} عدد ، فاکتور #{} وجود ندارد";
inline constexpr std::string_view layer_stock_detail = "موجودی {} ، مانده‌ی لایه‌ها {}";
inline constexpr std::string_view layer_document_missing =
    "لایه‌ی «{}» #{} ؛ فاکتور #{} وجود ندارد";
inline constexpr std::string_view layer_document_changed =
    "لایه‌ی «{}» #{} از {} که اکنون «{}» است";
inline constexpr std::string_view layer_use_differs =
    "لایه‌ی «{}» #{} ؛ مصرف‌شده {} اما تخصیص‌یافته {}";
inline constexpr std::string_view layer_no_movement =
    "لایه‌ی «{}» #{} بدون گردش انبار متناظر";
inline constexpr std::string_view sale_line_label = "{} — {}";
inline constexpr std::string_view sale_line_detail = "مقدار {} ، تخصیص‌یافته {}";
inline constexpr std::string_view installment_detail = "کل {} ، پرداختی {} ، مانده {}";
}  // namespace texts

namespace {

namespace groups {
inline constexpr std::string_view kAccounts = "حساب‌های بانکی و صندوق";
inline constexpr std::string_view kPayments = "فاکتورها و پرداخت‌ها";
inline constexpr std::string_view kContacts = "طرف‌حساب‌ها";
inline constexpr std::string_view kStock = "انبار و بهای تمام‌شده";
inline constexpr std::string_view kInstallments = "اقساط";
}  // namespace groups

// The constant part of a check.
struct CheckDef {
  std::string_view key;
  std::string_view group;
  Severity severity;
  std::string_view title;
  std::string_view hint;
};

// Of the document `d` of a check's query: its effective type (the newer
// column, then the older one, then a sale),
#define ORV_EFFECTIVE_TYPE "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale')"
// that it is not a pre-invoice (an empty or missing kind is an invoice),
#define ORV_NOT_PROFORMA "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma'"
// and how the query names it: its number, else "#" and its id.
#define ORV_INVOICE_REF "COALESCE(d.invoice_number, '#' || d.id)"
#define ORV_STOCK_IN "('purchase', 'return_sale', 'initial', 'manual_in')"
#define ORV_STOCK_OUT "('sale', 'return_purchase', 'manual_out')"

// Two quantities disagree beyond this; amounts are compared exactly.
constexpr double kQuantityTolerance = 1e-6;

template <class... A>
std::string format(std::string_view text, A&&... args) {
  return fmt::format(fmt::runtime(text), std::forward<A>(args)...);
}

// The digits of a magnitude in groups of three, with the sign in front.
std::string grouped(unsigned __int128 magnitude, bool negative) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  std::string out = negative ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A difference of two amounts, which may lie outside the 64-bit range.
std::string format_difference(std::int64_t a, std::int64_t b) {
  __int128 d = static_cast<__int128>(a) - static_cast<__int128>(b);
  return grouped(d < 0 ? static_cast<unsigned __int128>(-d) : static_cast<unsigned __int128>(d), d < 0);
}

HealthLink link(std::string_view kind, std::int64_t id) { return HealthLink{std::string(kind), id}; }

HealthCheck empty_check(const CheckDef& def) {
  HealthCheck c;
  c.key = def.key;
  c.group = def.group;
  c.title = def.title;
  c.hint = def.hint;
  c.severity = std::string(severity_text(def.severity));
  return c;
}

// Reads one row's columns (always, so that a value of the wrong kind fails
// the check wherever it stands) and, when `item` is given, writes the finding.
using RowFn = void (*)(const db::Stmt&, HealthCheckItem*);

// One check of the report: its constant part and either the query whose
// every row is a finding, read by `row`, or a run of its own.
struct Check {
  CheckDef def;
  std::string_view sql;
  RowFn row;
  Result<HealthCheck> (*run)(db::Connection&, const CheckDef&) = nullptr;
};

// The frame of every single-query check: each row is a finding; all are
// counted, the first 50 described.
Result<HealthCheck> query_check(db::Connection& db, const CheckDef& def, std::string_view sql, RowFn row) {
  HealthCheck c = empty_check(def);
  try {
    auto s = db.prepare(sql);
    while (s.step()) {
      ++c.count;
      if (c.items.size() < kItemLimit) {
        HealthCheckItem item;
        row(s, &item);
        c.items.push_back(std::move(item));
      } else {
        row(s, nullptr);
      }
    }
  } catch (const Failure& e) {
    // Amounts whose sum leaves the 64-bit range cannot be compared; the report
    // names the check in Persian instead of the database's English words.
    if (db::is_sum_overflow(e)) return err(format(texts::sums_too_large, def.title));
    return err(std::string(def.key) + ": " + e.what());
  } catch (const std::exception& e) {
    return err(std::string(def.key) + ": " + e.what());
  }
  return c;
}

// The rows of checks of one shape, told apart by their texts.

// A manual payment or debt against its amounts: id, contact, name, amount,
// remaining amount and status. A payment always has its contact, whose
// absence fails the check; a debt may have none.
enum class Contact { required, optional };
template <const std::string_view& kLabel, Contact kContact>
void amounts_row(const db::Stmt& s, HealthCheckItem* item) {
  std::int64_t id = t::i64(s, 0);
  std::optional<std::int64_t> contact = kContact == Contact::required ? t::i64(s, 1) : t::opt_i64(s, 1);
  std::string name = t::text(s, 2);
  std::int64_t amount = t::i64(s, 3), remaining = t::i64(s, 4);
  std::string status = t::text(s, 5);
  if (!item) return;
  item->label = format(kLabel, name, id);
  item->detail = format(texts::amounts_detail, format_health_amount(amount), format_health_amount(remaining), status);
  if (contact) item->link = link("contact", *contact);
}

// A product's stock against another count of it: id, name and the two
// quantities.
template <const std::string_view& kDetail>
void product_quantities_row(const db::Stmt& s, HealthCheckItem* item) {
  std::int64_t id = t::i64(s, 0);
  std::string name = t::text(s, 1);
  double stock = t::f64(s, 2), other = t::f64(s, 3);
  if (!item) return;
  item->label = std::move(name);
  item->detail = format(kDetail, format_quantity(stock), format_quantity(other));
  item->link = link("product", id);
}

// Not one query: the untraced part of each payment comes from the same
// function the repairs use, so the check and the repair never disagree. Its
// failures carry no key in front.
Result<HealthCheck> untraceable_manual_payments(db::Connection& db, const CheckDef& def) {
  struct Payment {
    std::int64_t id, contact;
    std::string name, date;
    std::int64_t amount;
  };
  std::vector<Payment> payments;
  try {
    auto s = db.prepare(
        "SELECT m.id, m.contact_id, COALESCE(c.name, ''), m.payment_date, m.amount "
        "FROM contact_manual_payments m LEFT JOIN contacts c ON c.id = m.contact_id "
        "WHERE m.status != 'cancelled' ORDER BY m.payment_date, m.id");
    while (s.step()) payments.push_back({t::i64(s, 0), t::i64(s, 1), t::text(s, 2), t::text(s, 3), t::i64(s, 4)});
  } catch (const std::exception& e) {
    return err(e.what());
  }
  HealthCheck c = empty_check(def);
  for (const auto& p : payments) {
    auto untraced = contact_money::untraced_manual_payment_amount(db, p.id);
    if (!untraced.ok()) return err(untraced.error());
    if (*untraced <= 0) continue;
    ++c.count;
    if (c.items.size() >= kItemLimit) continue;
    c.items.push_back(
        {format(texts::untraceable_label, p.name, p.id, p.date),
         format(texts::untraceable_detail, format_health_amount(p.amount), format_health_amount(*untraced)),
         link("contact", p.contact)});
  }
  return c;
}

// The checks in the report's fixed order, each with its query and the reading
// of a finding, or with its own run where it is not one query.
const Check kChecks[] = {
    // ---- money accounts, documents and their payments ------------------------------------
    {{"account_balance", groups::kAccounts, Severity::error, "موجودی حساب با جمع گردش آن برابر نیست",
      "موجودی هر حساب باید دقیقاً جمع ردیف‌های گردش آن باشد. اختلاف یعنی ردیفی بدون به‌روزرسانی "
      "موجودی حذف یا اضافه شده است."},
     "SELECT a.id, a.name, a.balance, COALESCE(SUM(l.amount), 0) FROM financial_accounts a "
     "LEFT JOIN account_ledger_entries l ON l.account_id = a.id "
     "GROUP BY a.id HAVING a.balance != COALESCE(SUM(l.amount), 0)",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0);
       std::string name = t::text(s, 1);
       std::int64_t balance = t::i64(s, 2), sum = t::i64(s, 3);
       if (!item) return;
       item->label = std::move(name);
       item->detail = format(texts::balance_detail, format_health_amount(balance), format_health_amount(sum),
                             format_difference(balance, sum));
       item->link = link("account", id);
     }},
    // A cancelled manual payment no longer stands behind its ledger row.
    {{"ledger_orphans", groups::kAccounts, Severity::error, "ردیف گردش حساب بدون سند مبدأ",
      "این ردیف‌ها موجودی حساب را تغییر داده‌اند اما سندی که آن‌ها را ساخته دیگر وجود ندارد؛ "
      "موجودی حساب بیش یا کم نشان داده می‌شود."},
     "SELECT a.id, a.name, l.entry_date, l.amount, l.source_type, l.source_id, l.id "
     "FROM account_ledger_entries l JOIN financial_accounts a ON a.id = l.account_id WHERE "
     "(l.source_type = 'document_payment' AND NOT EXISTS "
     "  (SELECT 1 FROM document_payments x WHERE x.id = l.source_id)) "
     "OR (l.source_type = 'manual_payment' AND NOT EXISTS "
     "  (SELECT 1 FROM contact_manual_payments x WHERE x.id = l.source_id AND x.status != 'cancelled')) "
     "OR (l.source_type = 'expense' AND NOT EXISTS (SELECT 1 FROM expenses x WHERE x.id = l.source_id)) "
     "OR (l.source_type = 'income' AND NOT EXISTS (SELECT 1 FROM incomes x WHERE x.id = l.source_id)) "
     "OR (l.source_type IN ('manual_debt_opening', 'manual_debt_payment') AND NOT EXISTS "
     "  (SELECT 1 FROM manual_debts x WHERE x.id = l.source_id)) "
     "OR (l.source_type = 'transfer' AND NOT EXISTS (SELECT 1 FROM account_transfers x WHERE x.id = l.source_id)) "
     "OR (l.source_type = 'cheque_cashed' AND l.direction = 'out' AND NOT EXISTS "
     "  (SELECT 1 FROM cheques_issued x WHERE x.id = l.source_id AND x.status = 'cashed')) "
     "OR (l.source_type = 'cheque_cashed' AND l.direction = 'in' AND NOT EXISTS "
     "  (SELECT 1 FROM cheques_received x WHERE x.id = l.source_id AND x.status = 'cashed')) "
     "ORDER BY l.entry_date",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t account = t::i64(s, 0);
       std::string name = t::text(s, 1), date = t::text(s, 2);
       std::int64_t amount = t::i64(s, 3);
       std::string type = t::text(s, 4);
       auto source = t::opt_i64(s, 5);
       if (!item) return;
       item->label = format(texts::ledger_label, name, date);
       item->detail = format(texts::ledger_detail, format_health_amount(amount), source_type_label(type),
                             source ? std::to_string(*source) : std::string(texts::no_source_id));
       item->link = link("account", account);
     }},
    // What a document's payments say it was paid: its completed payments, never
    // below nothing nor above what it asks.
    {{"document_payment_status", groups::kPayments, Severity::error,
      "مبلغ پرداخت‌شده یا وضعیت فاکتور با پرداخت‌هایش نمی‌خواند",
      "مانده و وضعیت فاکتور باید از جمع پرداخت‌های آن به دست بیاید. گزارش بدهکاران از این اعداد استفاده می‌کند."},
     "SELECT id, invoice_number, paid_amount, remaining_amount, status, expected, payable_amount FROM ("
     " SELECT d.id, d.invoice_number, d.paid_amount, d.remaining_amount, COALESCE(d.payment_status, '') AS status,"
     "  MIN(d.payable_amount, MAX(COALESCE((SELECT SUM(p.payment_amount) FROM document_payments p"
     "   WHERE p.document_id = d.id AND p.status = 'completed'), 0), 0)) AS expected, d.payable_amount"
     " FROM documents d WHERE " ORV_NOT_PROFORMA ") "
     "WHERE paid_amount != expected OR remaining_amount != MAX(payable_amount - expected, 0) "
     "OR status != CASE WHEN payable_amount <= 0 THEN 'paid' WHEN expected <= 0 THEN 'unpaid' "
     " WHEN expected >= payable_amount THEN 'paid' ELSE 'partial' END "
     "ORDER BY id",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0);
       auto number = t::opt_text(s, 1);
       std::int64_t paid = t::i64(s, 2), remaining = t::i64(s, 3);
       std::string status = t::text(s, 4);
       std::int64_t expected = t::i64(s, 5);
       if (!item) return;
       item->label = document_label(number, id);
       item->detail = format(texts::payment_status_detail, format_health_amount(paid), format_health_amount(remaining),
                             status, format_health_amount(expected));
       item->link = link("document", id);
     }},
    // A cancelled manual payment still counts as present here: that case is
    // cancelled_payment_still_applied's.
    {{"orphan_document_payments", groups::kPayments, Severity::error,
      "پرداخت فاکتور بدون فاکتور یا بدون دریافت/پرداخت مادر",
      "این پرداخت‌ها به فاکتوری که حذف شده، یا به دریافت/پرداخت دستی‌ای که دیگر وجود ندارد اشاره می‌کنند."},
     "SELECT p.id, p.document_id, p.payment_amount, p.payment_date, p.manual_payment_id, d.id IS NOT NULL "
     "FROM document_payments p LEFT JOIN documents d ON d.id = p.document_id "
     "WHERE d.id IS NULL OR (p.manual_payment_id IS NOT NULL AND NOT EXISTS "
     " (SELECT 1 FROM contact_manual_payments m WHERE m.id = p.manual_payment_id))",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0), document = t::i64(s, 1), amount = t::i64(s, 2);
       std::string date = t::text(s, 3);
       bool document_exists = t::i64(s, 5) != 0;
       std::int64_t manual = document_exists ? t::i64(s, 4) : 0;
       if (!item) return;
       item->label = format(texts::orphan_payment_label, id, date);
       if (document_exists) {
         item->detail = format(texts::orphan_payment_no_manual, format_health_amount(amount), manual);
         item->link = link("document", document);
       } else {
         item->detail = format(texts::orphan_payment_no_document, format_health_amount(amount), document);
       }
     }},
    // Cheque numbers are compared as stored: other letter case or blanks make
    // another group. The shares one receipt spread over an invoice's installments
    // are one payment of its cheque.
    {{"duplicate_cheque_payments", groups::kPayments, Severity::error, "یک چک چند بار روی یک فاکتور ثبت شده",
      "ویرایش چکی که به فاکتور وصل است در نسخه‌های قبلی هر بار یک پرداخت تازه می‌ساخت؛ بعد برنامه همه‌ی پرداخت‌ها را کوچک "
      "می‌کرد تا در فاکتور جا شوند، و مبلغ‌های درست هم خراب می‌شد. پرداخت‌های اضافی را حذف کنید تا فقط یکی بماند."},
     "SELECT d.id, c.id, COALESCE(c.name, ''), " ORV_INVOICE_REF ", p.cheque_number, "
     "COUNT(DISTINCT COALESCE(-p.manual_payment_id, p.id)), SUM(p.payment_amount), d.payable_amount "
     "FROM document_payments p JOIN documents d ON d.id = p.document_id LEFT JOIN contacts c ON c.id = d.contact_id "
     "WHERE p.payment_method = 'cheque' AND TRIM(p.cheque_number) != '' AND p.status = 'completed' "
     "GROUP BY d.id, p.cheque_number HAVING COUNT(DISTINCT COALESCE(-p.manual_payment_id, p.id)) > 1",
     [](const db::Stmt& s, HealthCheckItem* item) {
       auto contact = t::opt_i64(s, 1);
       std::string name = t::text(s, 2), invoice = t::text(s, 3), cheque = t::text(s, 4);
       std::int64_t n = t::i64(s, 5), sum = t::i64(s, 6), payable = t::i64(s, 7);
       if (!item) return;
       item->label = format(texts::duplicate_cheque_label, name, invoice, cheque);
       item->detail =
           format(texts::duplicate_cheque_detail, n, format_health_amount(sum), format_health_amount(payable));
       if (contact) item->link = link("contact", *contact);
     }},
    // A cheque booked as a manual payment reaches its invoices through that
    // payment; a second, direct cheque payment with its number pays them twice.
    // A received cheque's own transfer payment is no second payment.
    {{"cheque_paid_twice", groups::kPayments, Severity::error,
      "چکی که هم به‌عنوان دریافت/پرداخت ثبت شده و هم مستقیم روی فاکتور",
      "مبلغ این چک یک بار از طریق دریافت/پرداختِ خودش به فاکتورها تخصیص یافته و یک بار دیگر به‌صورت پرداخت جداگانه با همان "
      "شماره‌ی چک روی فاکتور نشسته است؛ یعنی فاکتور دو بار پرداخت‌شده دیده می‌شود. پرداخت جداگانه را از فاکتور حذف کنید."},
     "SELECT r.contact_id, r.contact_name, r.cheque_number, " ORV_INVOICE_REF ", p.payment_amount "
     "FROM cheques_received r "
     "JOIN contact_manual_payments m ON m.id = r.manual_payment_id AND m.status != 'cancelled' "
     "JOIN document_payments p ON p.payment_method = 'cheque' AND p.cheque_number = r.cheque_number "
     " AND p.manual_payment_id IS NULL "
     " AND (r.transferred_payment_id IS NULL OR p.id != r.transferred_payment_id) "
     "JOIN documents d ON d.id = p.document_id AND " ORV_EFFECTIVE_TYPE " IN ('sale', 'return_purchase') "
     "UNION ALL "
     "SELECT i.contact_id, i.payee_name, i.cheque_number, " ORV_INVOICE_REF ", p.payment_amount "
     "FROM cheques_issued i "
     "JOIN contact_manual_payments m ON m.id = i.manual_payment_id AND m.status != 'cancelled' "
     "JOIN document_payments p ON p.payment_method = 'cheque' AND p.cheque_number = i.cheque_number "
     " AND p.manual_payment_id IS NULL "
     "JOIN documents d ON d.id = p.document_id AND " ORV_EFFECTIVE_TYPE " IN ('purchase', 'return_sale')",
     [](const db::Stmt& s, HealthCheckItem* item) {
       auto contact = t::opt_i64(s, 0);
       std::string name = t::text(s, 1), cheque = t::text(s, 2), invoice = t::text(s, 3);
       std::int64_t amount = t::i64(s, 4);
       if (!item) return;
       item->label = format(texts::paid_twice_label, name, cheque);
       item->detail = format(texts::paid_twice_detail, format_health_amount(amount), invoice);
       if (contact) item->link = link("contact", *contact);
     }},
    // ---- cheques, manual payments, debts and settlements ---------------------------------
    // A cheque changes a contact's balance only as a manual payment that books it
    // or as a direct cheque payment on its invoice. Issued cheques count only
    // once they belong to an invoice; blank leaves of a cheque book never do.
    {{"cheque_not_booked", groups::kContacts, Severity::warning,
      "چکی که روی حساب طرف‌حساب اعمال نشده",
      "این چک‌ها در فهرست چک‌ها و ریز حساب دیده می‌شوند، اما نه به‌عنوان دریافت/پرداخت ثبت شده‌اند و نه فاکتوری را پرداخت "
      "کرده‌اند؛ پس مانده‌ی طرف‌حساب را تغییر نداده‌اند. چک را ویرایش کنید و در بخش «تسویه» روی فاکتورها اعمالش کنید، یا اگر "
      "دریافت/پرداختش جداگانه ثبت شده، به همان وصلش کنید."},
     "SELECT r.contact_id, r.contact_name, r.cheque_number, r.amount, 'in' FROM cheques_received r "
     "WHERE r.contact_id IS NOT NULL AND r.status NOT IN ('bounced', 'cancelled') "
     "AND NOT EXISTS (SELECT 1 FROM contact_manual_payments m WHERE m.id = r.manual_payment_id "
     " AND m.status != 'cancelled') "
     "AND NOT EXISTS (SELECT 1 FROM document_payments p WHERE p.document_id = r.document_id "
     " AND p.payment_method = 'cheque' AND p.cheque_number = r.cheque_number AND p.manual_payment_id IS NULL) "
     "UNION ALL "
     "SELECT i.contact_id, i.payee_name, i.cheque_number, i.amount, 'out' FROM cheques_issued i "
     "WHERE i.contact_id IS NOT NULL AND i.document_id IS NOT NULL "
     "AND i.status NOT IN ('bounced', 'cancelled', 'unused') "
     "AND NOT EXISTS (SELECT 1 FROM contact_manual_payments m WHERE m.id = i.manual_payment_id "
     " AND m.status != 'cancelled') "
     "AND NOT EXISTS (SELECT 1 FROM document_payments p WHERE p.document_id = i.document_id "
     " AND p.payment_method = 'cheque' AND p.cheque_number = i.cheque_number AND p.manual_payment_id IS NULL)",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t contact = t::i64(s, 0);
       std::string name = t::text(s, 1), cheque = t::text(s, 2);
       std::int64_t amount = t::i64(s, 3);
       bool received = t::text(s, 4) == "in";
       if (!item) return;
       item->label =
           format(texts::not_booked_label, name, received ? texts::received_word : texts::issued_word, cheque);
       item->detail = format(texts::not_booked_detail, format_health_amount(amount));
       item->link = link("contact", contact);
     }},
    // The cancelled payments lead and find their invoice payments by index; led
    // by the invoice payments, the check would read every one of them.
    {{"cancelled_payment_still_applied", groups::kPayments, Severity::error,
      "دریافت/پرداخت لغوشده که پرداخت فاکتورش هنوز برقرار است",
      "این موارد در نسخه‌های قبلی لغو شده‌اند و فاکتور هنوز «پرداخت‌شده» است، در "
      "حالی که مبلغ از گردش حساب طرف‌حساب و بانک حذف شده است."},
     "SELECT m.id, m.contact_id, COALESCE(c.name, ''), m.amount, SUM(p.payment_amount), "
     "GROUP_CONCAT(" ORV_INVOICE_REF ", '، ') "
     "FROM contact_manual_payments m CROSS JOIN document_payments p ON p.manual_payment_id = m.id "
     "JOIN documents d ON d.id = p.document_id LEFT JOIN contacts c ON c.id = m.contact_id "
     "WHERE m.status = 'cancelled' GROUP BY m.id",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0), contact = t::i64(s, 1);
       std::string name = t::text(s, 2);
       std::int64_t amount = t::i64(s, 3), applied = t::i64(s, 4);
       std::string invoices = t::text(s, 5);
       if (!item) return;
       item->label = format(texts::cancelled_applied_label, name, id);
       item->detail = format(texts::cancelled_applied_detail, format_health_amount(amount),
                             format_health_amount(applied), invoices);
       item->link = link("contact", contact);
     }},
    // An "active" row with nothing left is not this check's finding: an
    // automatic credit row may stand so until its parent is settled.
    {{"manual_payment_amounts", groups::kContacts, Severity::error, "مانده یا وضعیت دریافت/پرداخت دستی نامعتبر است",
      "مانده باید بین صفر و مبلغ باشد؛ ردیف «تسویه‌شده» با مانده یا ردیف «فعال» بدون "
      "مانده در تسویه‌های بعدی نادیده گرفته یا اشتباه مصرف می‌شود."},
     "SELECT m.id, m.contact_id, COALESCE(c.name, ''), m.amount, m.remaining_amount, m.status "
     "FROM contact_manual_payments m LEFT JOIN contacts c ON c.id = m.contact_id "
     "WHERE m.status != 'cancelled' AND (m.remaining_amount < 0 OR m.remaining_amount > m.amount "
     " OR (m.remaining_amount > 0 AND m.status = 'settled'))",
     amounts_row<texts::contact_row_label, Contact::required>},
    // A debt is "active" exactly while something of it is left and "paid" once
    // nothing is; a missing status reads as the empty text.
    {{"manual_debt_amounts", groups::kContacts, Severity::error, "مانده یا وضعیت سند طلب/بدهی دستی نامعتبر است",
      "مانده باید بین صفر و مبلغ باشد و سند «پرداخت‌شده» مانده نداشته باشد."},
     "SELECT id, contact_id, COALESCE(contact_name, ''), amount, remaining_amount, COALESCE(status, '') "
     "FROM manual_debts WHERE COALESCE(status, '') != 'cancelled' AND (remaining_amount < 0 "
     " OR remaining_amount > amount OR (remaining_amount > 0 AND COALESCE(status, '') = 'paid') "
     " OR (remaining_amount <= 0 AND COALESCE(status, '') = 'active'))",
     amounts_row<texts::debt_label, Contact::optional>},
    // An automatic credit row stands for money its parent payment paid out; with
    // the parent gone or cancelled the credit owed to us is baseless.
    {{"orphan_payment_excess", groups::kContacts, Severity::error, "مازاد پرداختی بدون پرداخت مادر",
      "این ردیف‌ها طلب از طرف‌حساب نشان می‌دهند، اما پرداختی که آن‌ها را ساخته حذف یا لغو شده است."},
     "SELECT m.id, m.contact_id, COALESCE(c.name, ''), m.remaining_amount "
     "FROM contact_manual_payments m LEFT JOIN contacts c ON c.id = m.contact_id "
     "WHERE COALESCE(m.is_auto_credit, 0) = 1 AND m.status = 'active' AND m.remaining_amount > 0 "
     "AND (m.batch_source_id IS NULL OR NOT EXISTS (SELECT 1 FROM contact_manual_payments x "
     " WHERE x.id = m.batch_source_id AND x.status IS NOT NULL AND x.status != 'cancelled'))",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0), contact = t::i64(s, 1);
       std::string name = t::text(s, 2);
       std::int64_t remaining = t::i64(s, 3);
       if (!item) return;
       item->label = format(texts::contact_row_label, name, id);
       item->detail = format(texts::excess_detail, format_health_amount(remaining));
       item->link = link("contact", contact);
     }},
    // A cancelled payment still exists for this check: its links are what its
    // cancellation reads back.
    {{"dangling_settlements", groups::kContacts, Severity::warning, "پیوند تسویه به ردیفی که وجود ندارد",
      "برنامه ثبت می‌کند هر دریافت/پرداخت چه چیزی را تسویه کرده تا لغوش درست برگردد؛ این "
      "پیوندها به ردیف حذف‌شده اشاره می‌کنند."},
     "SELECT s.id, s.manual_payment_id, s.target_kind, s.target_id, s.amount FROM manual_payment_settlements s "
     "WHERE NOT EXISTS (SELECT 1 FROM contact_manual_payments m WHERE m.id = s.manual_payment_id) "
     "OR (s.target_kind = 'manual_payment' AND NOT EXISTS "
     " (SELECT 1 FROM contact_manual_payments m WHERE m.id = s.target_id)) "
     "OR (s.target_kind = 'manual_debt' AND NOT EXISTS (SELECT 1 FROM manual_debts d WHERE d.id = s.target_id))",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0), payment = t::i64(s, 1);
       std::string kind = t::text(s, 2);
       std::int64_t target = t::i64(s, 3), amount = t::i64(s, 4);
       if (!item) return;
       item->label = format(texts::settlement_label, id);
       item->detail =
           format(texts::settlement_detail, payment, source_type_label(kind), target, format_health_amount(amount));
     }},
    // Not one query; see untraceable_manual_payments.
    {{"untraceable_manual_payments", groups::kContacts, Severity::warning, "بخشی از دریافت/پرداخت مشخص نیست صرف چه شده",
      "مانده‌ی این ردیف‌ها کمتر از چیزی است که تسویهشان را توضیح می‌دهد؛ یعنی اعتباری که باید به طرف‌حساب برگردد گم شده و او "
      "بدهکارتر از واقعیت دیده می‌شود. برنامه این فاصله را هنگام اولین اجرای نسخه‌ی جدید یک بار اصلاح می‌کند (سوابق در جدول "
      "repair_log)؛ اگر دوباره ظاهر شد یعنی مسیر تازهای همان اشکال را می‌سازد."},
     {},
     nullptr,
     untraceable_manual_payments},
    // ---- stock and cost layers ----------------------------------------------------------
    // Services are not left out: a service has no stock card, so any stock
    // recorded for one is a finding.
    {{"stock_mismatch", groups::kStock, Severity::error, "موجودی کالا با گردش انبار آن برابر نیست",
      "موجودی هر کالا باید جمع ورودها من‌های خروج‌های کاردکس باشد (موجودی اول دوره هم یک ورود است)."},
     "SELECT id, name, stock, card FROM (SELECT p.id, p.name, COALESCE(p.current_stock, 0) AS stock, "
     " COALESCE((SELECT SUM(m.quantity) FROM stock_movements m WHERE m.product_id = p.id "
     "  AND m.movement_type IN " ORV_STOCK_IN "), 0) "
     " - COALESCE((SELECT SUM(m.quantity) FROM stock_movements m WHERE m.product_id = p.id "
     "  AND m.movement_type IN " ORV_STOCK_OUT "), 0) AS card FROM products p) "
     "WHERE ABS(stock - card) > 1e-6 ORDER BY name",
     product_quantities_row<texts::stock_detail>},
    // The movements are read once in their own order, each finding its product
    // and document by id: walking the products and searching their movements
    // reads the card in scattered pages, which grows faster than the card.
    {{"stock_movement_orphans", groups::kStock, Severity::error, "گردش انبار مربوط به فاکتوری که وجود ندارد",
      "این ردیف‌های کاردکس موجودی کالا را تغییر داده‌اند اما فاکتورشان حذف شده است."},
     "SELECT p.id, p.name, m.movement_type, m.quantity, m.document_id "
     "FROM stock_movements m CROSS JOIN products p ON p.id = m.product_id "
     "WHERE m.document_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM documents d WHERE d.id = m.document_id) "
     "ORDER BY m.id",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t id = t::i64(s, 0);
       std::string name = t::text(s, 1), type = t::text(s, 2);
       double quantity = t::f64(s, 3);
       std::int64_t document = t::i64(s, 4);
       if (!item) return;
       item->label = std::move(name);
       item->detail =
           format(texts::movement_orphan_detail, source_type_label(type), format_quantity(quantity), document);
       item->link = link("product", id);
     }},
    // A negative stock needs no layers: it is compared as nothing.
    {{"cost_layer_stock", groups::kStock, Severity::warning,
      "لایه‌های بهای تمام‌شده با موجودی کالا نمی‌خواند",
      "مانده‌ی لایه‌های FIFO هر کالا باید با موجودی آن برابر باشد؛ اختلاف یعنی سود فروش‌های "
      "بعدی با بهای اشتباه محاسبه می‌شود."},
     "SELECT id, name, stock, held FROM (SELECT p.id, p.name, COALESCE(p.current_stock, 0) AS stock, "
     " COALESCE((SELECT SUM(l.quantity_remaining) FROM product_cost_layers l WHERE l.product_id = p.id), 0) AS held "
     " FROM products p WHERE COALESCE(p.item_type, 'good') = 'good') "
     "WHERE ABS(MAX(stock, 0) - held) > 1e-6 ORDER BY name",
     product_quantities_row<texts::layer_stock_detail>},
    // A purchase or sale-return layer must come from a document of its own type
    // that moved the same product in with that type; and every layer's use must
    // be what its allocations took. The layers are read once in id order; the
    // movement is sought among its document's few rows, since a search by product
    // and type walks every purchase of the product for each of its layers.
    {{"cost_layer_source", groups::kStock, Severity::warning,
      "لایه‌ی بهای تمام‌شده بدون سند ورود معتبر",
      "هر لایه باید از یک ورود واقعی بیاید: فاکتور خرید برای لایه‌ی خرید و برگشت از فروش برای لایه‌ی برگشتی، و مصرفش با "
      "تخصیص‌ها برابر باشد. معمولاً پس از تغییر نوع یا حذف فاکتور می‌ماند."},
     "SELECT id, product_id, name, source_type, source_document_id, invoice_number, effective_type, "
     " document_exists, consumed, allocated FROM ("
     " SELECT l.id, p.id AS product_id, p.name, l.source_type, l.source_document_id, d.invoice_number,"
     "  CASE WHEN d.id IS NULL THEN NULL ELSE " ORV_EFFECTIVE_TYPE " END AS effective_type,"
     "  d.id IS NOT NULL AS document_exists, l.quantity_initial - l.quantity_remaining AS consumed,"
     "  COALESCE((SELECT SUM(a.quantity) FROM document_item_cost_allocations a WHERE a.layer_id = l.id), 0)"
     "   AS allocated,"
     "  l.product_id AS layer_product"
     " FROM product_cost_layers l CROSS JOIN products p ON p.id = l.product_id"
     " LEFT JOIN documents d ON d.id = l.source_document_id) "
     "WHERE (source_type IN ('purchase', 'return_sale') AND (NOT document_exists OR effective_type != source_type "
     " OR NOT EXISTS (SELECT 1 FROM stock_movements m WHERE m.document_id = source_document_id "
     "  AND +m.product_id = layer_product AND +m.movement_type = source_type))) "
     "OR ABS(consumed - allocated) > 1e-6 ORDER BY id",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t layer = t::i64(s, 0), product = t::i64(s, 1);
       std::string name = t::text(s, 2), type = t::text(s, 3);
       auto document = t::opt_i64(s, 4);
       auto number = t::opt_text(s, 5);
       auto effective = t::opt_text(s, 6);
       bool exists = t::i64(s, 7) != 0;
       double consumed = t::f64(s, 8), allocated = t::f64(s, 9);
       if (!item) return;
       item->label = std::move(name);
       std::string type_label = source_type_label(type);
       if (document && !exists)
         item->detail = format(texts::layer_document_missing, type_label, layer, *document);
       else if (document && effective && *effective != type)
         item->detail = format(texts::layer_document_changed, type_label, layer, document_label(number, *document),
                               source_type_label(*effective));
       else if (std::fabs(consumed - allocated) > kQuantityTolerance)
         item->detail =
             format(texts::layer_use_differs, type_label, layer, format_quantity(consumed), format_quantity(allocated));
       else
         item->detail = format(texts::layer_no_movement, type_label, layer);
       item->link = link("product", product);
     }},
    // Only confirmed invoices that take goods out draw on the layers.
    {{"sale_cost_allocation", groups::kStock, Severity::warning,
      "ردیف فروش که بهای تمام‌شده‌اش کامل تخصیص نیافته",
      "مقدار هر ردیف فروش کالا باید به لایه‌های FIFO تخصیص یافته باشد؛ در غیر این صورت سود آن ردیف تقریبی است."},
     "SELECT document_id, invoice_number, name, quantity, allocated FROM ("
     " SELECT d.id AS document_id, d.invoice_number, p.name, i.quantity,"
     "  COALESCE((SELECT SUM(a.quantity) FROM document_item_cost_allocations a WHERE a.document_item_id = i.id), 0)"
     "   AS allocated"
     " FROM document_items i JOIN documents d ON d.id = i.document_id JOIN products p ON p.id = i.product_id"
     " WHERE " ORV_EFFECTIVE_TYPE " IN ('sale', 'return_purchase') AND " ORV_NOT_PROFORMA
     " AND COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') = 'confirmed'"
     " AND COALESCE(p.item_type, 'good') = 'good') "
     "WHERE ABS(quantity - allocated) > 1e-6 ORDER BY document_id",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t document = t::i64(s, 0);
       auto number = t::opt_text(s, 1);
       std::string name = t::text(s, 2);
       double quantity = t::f64(s, 3), allocated = t::f64(s, 4);
       if (!item) return;
       item->label = format(texts::sale_line_label, document_label(number, document), name);
       item->detail = format(texts::sale_line_detail, format_quantity(quantity), format_quantity(allocated));
       item->link = link("document", document);
     }},
    // ---- installment sales -----------------------------------------------------------------
    {{"installment_totals", groups::kInstallments, Severity::warning,
      "جمع پرداختی و مانده‌ی فروش اقساطی با کل آن برابر نیست",
      "پرداختی به‌علاوهی مانده باید برابر مبلغ کل با سود باشد."},
     "SELECT d.id, d.invoice_number, s.total_with_profit, s.paid_amount, s.remaining_amount "
     "FROM installment_sales s JOIN documents d ON d.id = s.document_id "
     "WHERE s.paid_amount < 0 OR s.remaining_amount < 0 "
     "OR s.paid_amount + s.remaining_amount != s.total_with_profit",
     [](const db::Stmt& s, HealthCheckItem* item) {
       std::int64_t document = t::i64(s, 0);
       auto number = t::opt_text(s, 1);
       std::int64_t total = t::i64(s, 2), paid = t::i64(s, 3), remaining = t::i64(s, 4);
       if (!item) return;
       item->label = document_label(number, document);
       item->detail = format(texts::installment_detail, format_health_amount(total), format_health_amount(paid),
                             format_health_amount(remaining));
       item->link = link("document", document);
     }},
};

// The report holds the lock for its whole run, so the nineteen checks see one
// state of the file.
Result<HealthReport> check_accounting_health(db::Connection& db) { return build_health_report(db); }

const Registration accounting_health_commands{
    command("check_accounting_health", Runs::task, check_accounting_health),
};

}  // namespace

std::string_view severity_text(Severity s) {
  switch (s) {
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
    case Severity::info:
      return "info";
  }
  return "info";
}

std::string source_type_label(std::string_view type) {
  static const std::pair<std::string_view, std::string_view> labels[] = {
      {"sale", texts::sale},
      {"purchase", texts::purchase},
      {"return_sale", texts::return_sale},
      {"return_purchase", texts::return_purchase},
      {"initial", texts::initial},
      {"income", texts::income},
      {"expense", texts::expense},
      {"transfer", texts::transfer},
      {"manual_in", texts::manual_in},
      {"manual_out", texts::manual_out},
      {"manual_debt", texts::manual_debt},
      {"manual_debt_opening", texts::manual_debt_opening},
      {"manual_debt_payment", texts::manual_debt_payment},
      {"manual_payment", texts::manual_payment},
      {"document_payment", texts::document_payment},
      {"cheque_cashed", texts::cheque_cashed},
  };
  for (const auto& [key, label] : labels)
    if (key == type) return std::string(label);
  return std::string(type);
}

std::string format_health_amount(std::int64_t amount) {
  // The magnitude taken in unsigned arithmetic, so that the most negative
  // value has one too.
  auto magnitude = static_cast<std::uint64_t>(amount);
  if (amount < 0) magnitude = ~magnitude + 1;
  return grouped(magnitude, amount < 0);
}

std::string document_label(const std::optional<std::string>& invoice_number, std::int64_t id) {
  if (invoice_number) return std::string(texts::invoice_prefix) + *invoice_number;
  return std::string(texts::invoice_prefix) + "#" + std::to_string(id);
}

std::string format_quantity(double q) {
  double whole = std::trunc(q);
  // A whole number beyond the 64-bit range is written without the integer
  // conversion, which would be undefined there.
  if (std::fabs(q - whole) < 1e-9) {
    if (std::fabs(whole) < 9.2e18) return std::to_string(static_cast<std::int64_t>(whole));
    return fmt::format("{:.0f}", whole);
  }
  return fmt::format("{:.3f}", q);
}

Result<HealthReport> build_health_report(db::Connection& db) {
  HealthReport report;
  for (const Check& check : kChecks) {
    auto c = check.run ? check.run(db, check.def) : query_check(db, check.def, check.sql, check.row);
    if (!c.ok()) return err(c.error());
    report.checks.push_back(std::move(c).value());
  }
  for (const auto& c : report.checks) {
    if (c.severity == severity_text(Severity::error)) report.errors += c.count;
    if (c.severity == severity_text(Severity::warning)) report.warnings += c.count;
  }
  try {
    auto s = db.prepare("SELECT datetime('now', 'localtime')");
    if (!s.step()) fail(db::kNoRows);
    report.checked_at = t::text(s, 0);
  } catch (const std::exception& e) {
    return err(e.what());
  }
  return report;
}

json health_report_to_value(const HealthReport& report) {
  return json::parse(rec::to_json_text(report, rec::KeyOrder::sorted));
}

}  // namespace orv::accounting_health
