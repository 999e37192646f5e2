#pragma once
// Writes dump texts in the older product's backup format, from a seed and a
// size, for the reader's and the import's tests and the bench: header
// comment lines, CREATE TABLE and INSERT INTO statements whose value tuples
// stand at the column positions the importers read.
//
// Values are quoted the way dump writers do, with the escapes varied by the
// seed (doubled or backslashed quotes, escaped or raw line breaks), so that a
// reader that takes any shortcut loses rows.
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orv::test::qx {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

inline Value v(std::string s) { return Value(std::move(s)); }
inline Value v(long long n) { return Value(std::to_string(n)); }
inline const Value null = std::nullopt;

struct Style {
  bool backslash_quotes = false;  // \' instead of ''
  bool raw_newlines = false;      // a line break inside the quotes instead of \n
  std::size_t tuples_per_statement = 50;
  bool crlf = false;
  bool lower_case_keywords = false;
  bool column_list = false;
};

// One quoted value as the writer of `style` writes it.
inline std::string quote(const Value& val, const Style& style) {
  if (!val) return "NULL";
  std::string out = "'";
  for (char c : *val) {
    switch (c) {
      case '\'':
        out += style.backslash_quotes ? "\\'" : "''";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += style.raw_newlines ? "\n" : "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "'";
}

class Writer {
 public:
  explicit Writer(Style style = {}) : style_(style) {}

  Writer& line(const std::string& text) {
    out_ += text;
    out_ += style_.crlf ? "\r\n" : "\n";
    return *this;
  }
  Writer& header(const std::optional<std::string>& store_id, const std::optional<std::string>& store_name) {
    line("-- Quenlix SQL backup");
    if (store_id) line("-- Store ID: " + *store_id);
    if (store_name) line("-- Store Name: " + *store_name);
    line("/*!40101 SET NAMES utf8mb4 */;");
    return line("SET NAMES utf8mb4;");
  }
  Writer& create(const std::string& table, int columns) {
    std::string cols;
    for (int i = 0; i < columns; ++i) cols += (i ? ", `c" : "`c") + std::to_string(i) + "` text";
    return line(kw("CREATE TABLE") + " `" + table + "` (" + cols + ");");
  }
  Writer& insert(const std::string& table, const std::vector<Row>& rows) {
    for (std::size_t start = 0; start < rows.size(); start += style_.tuples_per_statement) {
      std::string head = kw("INSERT INTO") + " `" + table + "`";
      if (style_.column_list && !rows.empty()) {
        head += " (";
        for (std::size_t i = 0; i < rows[start].size(); ++i) head += (i ? ", `c" : "`c") + std::to_string(i) + "`";
        head += ")";
      }
      line(head + " " + kw("VALUES"));
      std::size_t end = std::min(rows.size(), start + style_.tuples_per_statement);
      for (std::size_t i = start; i < end; ++i) {
        std::string t = "(";
        for (std::size_t k = 0; k < rows[i].size(); ++k) t += (k ? "," : "") + quote(rows[i][k], style_);
        line(t + (i + 1 < end ? ")," : ");"));
      }
    }
    return *this;
  }
  const std::string& text() const { return out_; }

 private:
  std::string kw(const std::string& k) const {
    if (!style_.lower_case_keywords) return k;
    std::string s = k;
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  Style style_;
  std::string out_;
};

// A text of random length from Persian and Latin letters and the characters
// that break careless readers.
inline std::string nasty_text(std::mt19937& rng, std::size_t max_len) {
  static const std::vector<std::string> parts = {"سلام",
                                                 "فاکتور",
                                                 "\u200c",
                                                 "'",
                                                 "''",
                                                 "\"",
                                                 "\\",
                                                 ";",
                                                 ",",
                                                 "(",
                                                 ")",
                                                 "\n",
                                                 "\r\n",
                                                 "\t",
                                                 " ",
                                                 "--",
                                                 "#",
                                                 "/*",
                                                 "*/",
                                                 "`",
                                                 "NULL",
                                                 "a",
                                                 "Z",
                                                 "0",
                                                 "۱۲۳",
                                                 "),(",
                                                 "');",
                                                 "\\'",
                                                 "INSERT INTO `x` VALUES ('1');"};
  std::uniform_int_distribution<std::size_t> len(0, max_len), pick(0, parts.size() - 1);
  std::string s;
  for (std::size_t n = len(rng); n > 0; --n) s += parts[pick(rng)];
  return s;
}

// What an older product's real dumps get wrong, each on a few rows whose
// figures the tests work out:
struct Faults {
  // Invoice figures that disagree with the invoice's payments: every third
  // invoice claims to be paid in full while its payment is payment_of(i),
  // and invoices 4, 7, 10, ... claim payment_of(i) but have no payment rows.
  bool figures = false;
  // Payments beyond what the invoice asks for: invoice 2 also gets a payment
  // of its whole payable amount (payment_of(2) too much), and invoice 1, the
  // installment sale, has its first installment paid in full (1000) and one
  // more payment of 1500 (600 too much of its 2000).
  bool overpaid = false;
  // Values no screen of the program can enter: a manual payment of 2^63 - 1,
  // an invoice payment of 10^17, stock-card quantities of 1e308 and 1e19.
  bool absurd = false;
  // Dates of the solar calendar: invoice 3 on 1402-02-30 10:00:00 (2023-05-20),
  // expense 1 on 1402-01-01 (2023-03-21), and invoice 5's payment on the
  // impossible 1402-12-30 (1402 has no 30th of Esfand).
  bool solar_dates = false;
};

// A business whose every figure follows from its size.
struct Spec {
  unsigned seed = 1;
  int customers = 3;
  int products = 4;
  int invoices = 5;
  int items_per_invoice = 2;
  int payments_per_invoice = 1;
  bool kardex = true;
  int manual_payments = 2;
  int expenses = 2;
  int incomes = 2;
  bool installments = true;  // one plan on invoice 1 with two installments
  std::optional<std::string> store_id = std::string("7");
  Style style;
  Faults faults;
};

// Figures of invoice i (from 1): every item has quantity 1 and price 1000*p
// for product p = ((i + k) % products) + 1; the payable amount is the sum of
// the items; each payment of invoice i is payment_of(i), 100 * i for the
// first ten invoices, never more than the cheapest invoice.
inline std::int64_t item_price(int product) { return std::int64_t{1000} * product; }
inline int item_product(const Spec& s, int invoice, int k) { return ((invoice + k) % s.products) + 1; }
inline std::int64_t payment_of(int invoice) { return std::int64_t{100} * (1 + (invoice - 1) % 10); }

inline std::string generate(const Spec& s) {
  std::mt19937 rng(s.seed);
  Writer w(s.style);
  w.header(s.store_id, std::string("Shop"));
  const std::string store = s.store_id.value_or("");
  w.create("invoices", 24);
  if (s.installments) w.create("installment_sales", 19);
  std::vector<Row> rows;
  for (int p = 1; p <= s.products; ++p)
    rows.push_back({v(p),
                    v(store),
                    v("P" + std::to_string(p)),
                    v("کالا " + nasty_text(rng, 4)),
                    v("کالا"),
                    v("دسته"),
                    v("عدد"),
                    v(item_price(p)),
                    v(0),
                    v(0),
                    v(0),
                    v(0),
                    v(5),
                    v(0),
                    v(0),
                    v(0),
                    v("2023-01-01 09:00:00"),
                    v(0),
                    v(item_price(p) / 2),
                    v(0),
                    v(0),
                    null});
  w.insert("products", rows);
  rows.clear();
  for (int c = 1; c <= s.customers; ++c)
    rows.push_back({v(c),
                    v(store),
                    v("C" + std::to_string(c)),
                    v("مشتری " + nasty_text(rng, 4)),
                    null,
                    null,
                    null,
                    null,
                    null,
                    v("0912" + std::to_string(1000000 + c)),
                    null,
                    null,
                    v(nasty_text(rng, 6)),
                    null,
                    v("تهران"),
                    v("تهران"),
                    null,
                    null,
                    null,
                    v("2023-01-01 09:00:00")});
  w.insert("customers", rows);
  rows.clear();
  std::vector<Row> items, payments, kardex;
  std::map<int, double> stock;
  for (int i = 1; i <= s.invoices; ++i) {
    long long payable = 0;
    for (int k = 0; k < s.items_per_invoice; ++k) {
      int p = item_product(s, i, k);
      payable += item_price(p);
      items.push_back({v(static_cast<long long>(items.size() + 1)), v(i), v(p), v("P" + std::to_string(p)), v("کالا"),
                       v(nasty_text(rng, 3)), v(1), null, v(item_price(p)), null, null, null, null, v(item_price(p))});
    }
    long long paid = payment_of(i) * s.payments_per_invoice;
    std::string label = "پرداخت جزئی";
    if (s.faults.figures && i % 3 == 0) paid = payable, label = "پرداخت شده";
    std::string number = "F-" + std::to_string(i);
    rows.push_back({v(i),
                    v(store),
                    v(number),
                    v(s.faults.solar_dates && i == 3 ? "1402-02-30 10:00:00" : "2023-05-01 10:00:00"),
                    v("فروش"),
                    v(((i - 1) % std::max(1, s.customers)) + 1),
                    null,
                    null,
                    null,
                    null,
                    v(payable),
                    v(0),
                    v(0),
                    v(payable),
                    v(paid),
                    v(payable - paid),
                    null,
                    v(label),
                    null,
                    v("2023-06-01"),
                    v(nasty_text(rng, 8)),
                    null,
                    null,
                    v("2023-05-01 10:00:00")});
    const bool unpaid = s.faults.figures && i % 3 == 1 && i > 1;
    for (int k = 0; k < s.payments_per_invoice && !unpaid; ++k)
      payments.push_back({v(static_cast<long long>(payments.size() + 1)), v(store), v(i),
                          v(s.faults.solar_dates && i == 5 ? "1402-12-30" : "2023-05-02"), v(payment_of(i)), v("نقدی"),
                          null, null, null, null, null, v("پیش پرداخت"), v("انجام شده"), null});
    auto extra = [&](long long amount) {
      payments.push_back({v(static_cast<long long>(payments.size() + 1)), v(store), v(i), v("2023-05-03"), v(amount),
                          v("نقدی"), null, null, null, null, null, v("تسویه"), v("انجام شده"), null});
    };
    if (s.faults.overpaid && i == 2) extra(payable);
    if (s.faults.overpaid && i == 1) extra(1500);
    if (s.faults.absurd && i == 1) extra(100000000000000000LL);
  }
  w.insert("invoices", rows);
  w.insert("invoice_items", items);
  w.insert("invoice_payments", payments);
  if (s.kardex) {
    // Each product comes in with 100, and goes out by one per item sold.
    long long id = 0;
    for (int p = 1; p <= s.products; ++p) {
      stock[p] = 100;
      kardex.push_back({v(++id), v(store), v(p), v("P" + std::to_string(p)), v("کالا"), v("خرید"), null, v(100), null,
                        v(100), v(item_price(p) / 2), null, null, null, v("2023-04-01"), null});
    }
    for (int i = 1; i <= s.invoices; ++i)
      for (int k = 0; k < s.items_per_invoice; ++k) {
        int p = item_product(s, i, k);
        stock[p] -= 1;
        kardex.push_back({v(++id), v(store), v(p), v("P" + std::to_string(p)), v("کالا"), v("فروش"),
                          v("F-" + std::to_string(i)), v(-1), null, v(static_cast<long long>(stock[p])),
                          v(item_price(p)), null, null, null, v("2023-05-01"), null});
      }
    if (s.faults.absurd) {
      kardex.push_back({v(++id), v(store), v(1), v("P1"), v("کالا"), v("خرید"), null, v("1e308"), null, v("1e308"),
                        v(item_price(1) / 2), null, null, null, v("2023-04-02"), null});
      kardex.push_back({v(++id), v(store), v(1), v("P1"), v("کالا"), v("خرید"), null, v("1e19"), null, v("1e19"),
                        v(item_price(1) / 2), null, null, null, v("2023-04-02"), null});
    }
    w.insert("product_kardex", kardex);
  }
  if (s.installments && s.invoices > 0) {
    w.insert("installment_sales", {{v(1), v(store), v(1), v(2000), v(0), v(1000), v(0), v(0), v(2000), v(2),
                                    v("ماهانه"), v("2023-05-01"), v(0), v(2000), v(0), v(2), v("فعال"), null, null}});
    std::vector<Row> installments = {{v(1), v(store), v(1), v(1), v(1), v("2023-06-01"), v(1000), v(500), v(500), null,
                                      null, null, null, null, null, v("پرداخت جزئی"), v("0"), v(0), null},
                                     {v(2), v(store), v(1), v(1), v(2), v("2023-07-01"), v(1000), v(0), v(1000), null,
                                      null, null, null, null, null, null, null, v(0), null}};
    if (s.faults.overpaid) {  // the first installment paid in full instead
      auto& first = installments.front();
      first[7] = v(1000), first[8] = v(0), first[15] = v("پرداخت شده");
    }
    w.insert("installments", installments);
  }
  rows.clear();
  for (int m = 1; m <= s.manual_payments; ++m)
    rows.push_back({v(m), v(store), v(((m - 1) % std::max(1, s.customers)) + 1), v("payment_from_customer"),
                    v(250LL * m), v("2023-05-10"), v("کارت به کارت"), null, null, null, null, null,
                    v(nasty_text(rng, 4)), null, null});
  if (s.faults.absurd && s.customers > 0)
    rows.push_back({v(s.manual_payments + 1), v(store), v(1), v("payment_from_customer"), v("9223372036854775807"),
                    v("2023-05-10"), v("نقدی"), null, null, null, null, null, null, null, null});
  w.insert("manual_payments", rows);
  w.insert("expense_categories", {{v(1), v(store), v("اداری"), null, v(1), null}});
  w.insert("income_categories", {{v(1), v(store), v("فروش خدمات"), null, v(1), null}});
  rows.clear();
  for (int e = 1; e <= s.expenses; ++e)
    rows.push_back({v(e), v(store), v("EXP-" + std::to_string(e)),
                    v(s.faults.solar_dates && e == 1 ? "1402-01-01" : "2023-05-02"), v(1), v(10000LL * e),
                    v(nasty_text(rng, 4)), v("کارت"), v("پرداخت شده"), null, null, null, null, null, v(0), v(0), null,
                    null, null});
  w.insert("expenses", rows);
  rows.clear();
  for (int e = 1; e <= s.incomes; ++e)
    rows.push_back({v(e), v(store), v("INC-" + std::to_string(e)), v("2023-05-03"), v(1), v(20000LL * e),
                    v(nasty_text(rng, 4)), v("نقدی"), null, null, null, null, null, null, v(0), v(0), null, null,
                    null});
  w.insert("incomes", rows);
  w.insert("cheques_received", {{v(1), v(store), v("123456"), v("Bank"), null}});
  return w.text();
}

// A dump cut the way a copy that stopped half-way cuts it: `text` up to
// `keep` bytes after the first occurrence of `marker`.
inline std::string cut_after(const std::string& text, const std::string& marker, std::size_t keep) {
  auto at = text.find(marker);
  return text.substr(0, at == std::string::npos ? text.size() : std::min(text.size(), at + keep));
}

}  // namespace orv::test::qx
