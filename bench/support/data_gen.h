#pragma once
// Fills a prepared database with a large, plausible body of data for
// benchmarks: contacts, products, sales and purchase documents with their
// items, the stock movements and cost layers those items leave, and payments
// on part of them. The same options give the same data.
//
//   auto conn = orv::db::open_database(file).take();   // an empty, prepared file
//   orv::bench::generate(*conn, {.documents = 100000});
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "db/connection.h"

namespace orv::bench {

struct GenOptions {
  std::int64_t contacts = 2000;
  std::int64_t products = 1000;
  std::int64_t documents = 10000;
  int items_per_document = 3;  // 1 to this many items each
  bool exact_items = false;    // exactly items_per_document each
  int paid_percent = 70;       // documents fully paid; the rest split partial/unpaid
  std::string first_date = "2023-01-01";
  std::uint64_t seed = 42;
};

struct GenCounts {
  std::int64_t contacts = 0, products = 0, documents = 0, items = 0, payments = 0;
};

namespace detail {

struct Rng {
  std::uint64_t s;
  std::uint64_t next() {  // xorshift64*
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 2685821657736338717ULL;
  }
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
};

// Day n after the first date, as YYYY-MM-DD (months of 28 days keep it simple
// and valid).
inline std::string date_after(const std::string& first, std::int64_t n) {
  int y = std::stoi(first.substr(0, 4)), m = std::stoi(first.substr(5, 2)), d = std::stoi(first.substr(8, 2));
  std::int64_t total = (y * 12 + (m - 1)) * 28 + (d - 1) + n;
  int dd = static_cast<int>(total % 28) + 1;
  std::int64_t months = total / 28;
  int mm = static_cast<int>(months % 12) + 1;
  int yy = static_cast<int>(months / 12);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", yy, mm, dd);
  return buf;
}

}  // namespace detail

// Adds the rows in one transaction; ids continue after any rows already there.
inline GenCounts generate(db::Connection& c, const GenOptions& o) {
  detail::Rng rng{o.seed ? o.seed : 1};
  GenCounts n;
  db::Tx tx(c);

  auto first_contact = c.one_i64("SELECT COALESCE(MAX(id), 0) FROM contacts").value_or(0) + 1;
  for (std::int64_t i = 0; i < o.contacts; ++i) {
    c.run("INSERT INTO contacts (name, type, phone, address, city) VALUES (?1, ?2, ?3, ?4, ?5)",
          "مشتری " + std::to_string(first_contact + i), i % 5 == 0 ? "supplier" : "customer",
          "0912" + std::to_string(1000000 + rng.between(0, 8999999)), "نشانی " + std::to_string(i), "تهران");
    ++n.contacts;
  }

  auto first_product = c.one_i64("SELECT COALESCE(MAX(id), 0) FROM products").value_or(0) + 1;
  for (std::int64_t i = 0; i < o.products; ++i) {
    std::int64_t cost = rng.between(10, 5000) * 100;
    c.run(
        "INSERT INTO products (code, name, item_type, unit, sale_price, purchase_price, current_stock) "
        "VALUES (?1, ?2, 'good', 'عدد', ?3, ?4, ?5)",
        "G-" + std::to_string(first_product + i), "کالا " + std::to_string(first_product + i), cost + cost / 4, cost,
        static_cast<double>(rng.between(0, 500)));
    ++n.products;
  }

  auto contact_count = c.one_i64("SELECT COUNT(*) FROM contacts").value_or(0);
  auto product_count = c.one_i64("SELECT COUNT(*) FROM products").value_or(0);
  auto min_contact = c.one_i64("SELECT MIN(id) FROM contacts").value_or(1);
  auto min_product = c.one_i64("SELECT MIN(id) FROM products").value_or(1);
  if (contact_count == 0 || product_count == 0) {
    tx.commit();
    return n;
  }

  for (std::int64_t i = 0; i < o.documents; ++i) {
    bool purchase = i % 4 == 3;
    std::string kind = purchase ? "purchase" : "sale";
    std::string date = detail::date_after(o.first_date, i / 50);
    std::int64_t contact = min_contact + rng.between(0, contact_count - 1);
    int items = o.exact_items ? o.items_per_document : static_cast<int>(rng.between(1, o.items_per_document));

    struct Line {
      std::int64_t product, unit_price;
      double qty;
    } lines[16];
    if (items > 16) items = 16;
    std::int64_t total = 0;
    for (int k = 0; k < items; ++k) {
      lines[k].product = min_product + rng.between(0, product_count - 1);
      lines[k].qty = static_cast<double>(rng.between(1, 20));
      lines[k].unit_price = rng.between(10, 6000) * 100;
      total += static_cast<std::int64_t>(lines[k].qty) * lines[k].unit_price;
    }
    int roll = static_cast<int>(rng.between(0, 99));
    std::string status = roll < o.paid_percent ? "paid" : (roll % 2 ? "partial" : "unpaid");
    std::int64_t paid = status == "paid" ? total : status == "partial" ? total / 2 : 0;

    auto doc = c.insert(
        "INSERT INTO documents (type, document_type, invoice_kind, contact_id, date, invoice_number, subtotal, "
        "payable_amount, total_amount, status, payment_status, paid_amount, remaining_amount, payment_method) "
        "VALUES (?1, ?1, 'invoice', ?2, ?3, ?4, ?5, ?5, ?5, 'confirmed', ?6, ?7, ?8, 'cash')",
        kind, contact, date, (purchase ? "P-" : "S-") + std::to_string(i + 1), total, status, paid, total - paid);
    ++n.documents;
    // Each line moves stock as a confirmed document does; a purchase line
    // also leaves a cost layer, used up unless it is among the newest tenth.
    bool layer_open = i >= o.documents - o.documents / 10;
    for (int k = 0; k < items; ++k) {
      c.run(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_price, line_total, unit_cost) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          doc, lines[k].product, lines[k].qty, lines[k].unit_price,
          static_cast<std::int64_t>(lines[k].qty) * lines[k].unit_price, purchase ? 0 : lines[k].unit_price * 3 / 4);
      ++n.items;
      c.run(
          "INSERT INTO stock_movements (product_id, document_id, movement_date, movement_type, quantity, "
          "unit_price, reference_number) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          lines[k].product, doc, date, kind, lines[k].qty, lines[k].unit_price,
          (purchase ? "P-" : "S-") + std::to_string(i + 1));
      if (purchase)
        c.run(
            "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
            "source_type, source_document_id, suggested_sale_price) "
            "VALUES (?1, ?2, ?3, ?4, 'purchase', ?5, ?6)",
            lines[k].product, lines[k].unit_price, lines[k].qty, layer_open ? lines[k].qty : 0.0, doc,
            lines[k].unit_price + lines[k].unit_price / 4);
    }
    if (paid > 0) {
      c.run(
          "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status) "
          "VALUES (?1, ?2, ?3, 'cash', 'completed')",
          doc, date, paid);
      ++n.payments;
    }
  }
  tx.commit();
  return n;
}

// Money rows besides the documents' own payments: per contact a receipt and a
// payment out (part of each applied to the contact's invoices or left as
// credit), a manual debt, and a received and an issued cheque on part of the
// contacts. Shaped as the writers leave them; run after generate().
struct MoneyOptions {
  std::int64_t every_nth_contact = 1;  // contacts that get money rows
  std::uint64_t seed = 7;
};

inline void generate_money(db::Connection& c, const MoneyOptions& o) {
  detail::Rng rng{o.seed ? o.seed : 1};
  db::Tx tx(c);
  std::vector<std::int64_t> contacts;
  {
    auto s = c.prepare("SELECT id FROM contacts ORDER BY id");
    while (s.step()) contacts.push_back(s.i64(0));
  }
  for (std::size_t i = 0; i < contacts.size(); i += static_cast<std::size_t>(o.every_nth_contact)) {
    std::int64_t contact = contacts[i];
    std::string date = detail::date_after("2023-06-01", rng.between(0, 300));
    std::int64_t amount = rng.between(1, 50) * 10000;
    std::int64_t left = amount / 4;
    auto receipt = c.insert(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "payment_method, status) VALUES (?1, 'receive_from_customer', ?2, ?3, ?4, 'cash', ?5)",
        contact, amount, left, date, left > 0 ? "active" : "settled");
    if (auto doc = c.one_i64("SELECT id FROM documents WHERE contact_id = ?1 ORDER BY id LIMIT 1", contact))
      c.run(
          "INSERT INTO document_payments (document_id, payment_date, payment_amount, payment_method, status, "
          "manual_payment_id, description) VALUES (?1, ?2, ?3, 'cash', 'completed', ?4, 'دریافت دستی')",
          *doc, date, amount - left, receipt);
    c.run(
        "INSERT INTO contact_manual_payments (contact_id, payment_type, amount, remaining_amount, payment_date, "
        "payment_method, status) VALUES (?1, 'pay_to_customer', ?2, 0, ?3, 'cash', 'settled')",
        contact, amount / 2, date);
    std::int64_t debt = rng.between(1, 30) * 10000;
    c.run(
        "INSERT INTO manual_debts (contact_id, contact_name, debt_type, amount, remaining_amount, issue_date, "
        "due_date, status) VALUES (?1, 'طرف', ?2, ?3, ?4, ?5, ?5, 'active')",
        contact, i % 2 ? "payable" : "receivable", debt, debt / 2, date);
    if (i % 3 == 0) {
      c.run(
          "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_id, "
          "contact_name, status) VALUES (?1, 'ملت', ?2, ?3, ?3, ?4, 'طرف', 'pending')",
          "R" + std::to_string(i), amount, date, contact);
      c.run(
          "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, contact_id, "
          "payee_name, status) VALUES (?1, 'ملی', ?2, ?3, ?3, ?4, 'طرف', 'issued')",
          "I" + std::to_string(i), amount / 3, date, contact);
    }
  }
  tx.commit();
}

// n incomes or expenses (by the table and columns named) in 12 categories of
// their own, one day for every 20 rows, some pending and some cancelled; the
// caller holds the transaction.
inline void add_cashflow_rows(db::Connection& c, const char* table, const char* categories, const char* number_col,
                              const char* date_col, const char* prefix, std::int64_t n) {
  std::vector<std::int64_t> cats;
  for (int i = 0; i < 12; ++i)
    cats.push_back(c.insert("INSERT INTO " + std::string(categories) + " (name) VALUES (?1)",
                            std::string("دسته ") + std::to_string(i)));
  const std::string sql = "INSERT INTO " + std::string(table) + " (" + number_col + ", " + date_col +
                          ", category_id, amount, total_amount, description, payment_method, payment_status) "
                          "VALUES (?1, ?2, ?3, ?4, ?4, ?5, 'cash', ?6)";
  for (std::int64_t i = 0; i < n; ++i)
    c.run(sql, std::string(prefix) + std::to_string(i + 1), detail::date_after("2023-01-01", i / 20),
          cats[static_cast<std::size_t>(i % 12)], 1000 + (i * 37) % 90000, "شرح " + std::to_string(i),
          i % 17 == 0 ? "cancelled" : (i % 5 == 0 ? "pending" : "paid"));
}

// The rows of the newer lists, in proportion to `rows` (the contacts and
// documents come first): the money rows of generate_money, `rows` incomes,
// expenses, CRM tasks and follow-ups, SMS log rows (one campaign per hundred)
// and notifications, a tenth as many calendar reminders, and a contact of its
// own whose statement holds rows/10 documents. Answers that contact.
inline std::int64_t add_list_rows(db::Connection& c, std::int64_t rows) {
  generate_money(c, {});
  db::Tx tx(c);
  add_cashflow_rows(c, "incomes", "income_categories", "income_number", "income_date", "INC-", rows);
  add_cashflow_rows(c, "expenses", "expense_categories", "expense_number", "expense_date", "EXP-", rows);
  std::vector<std::int64_t> people;
  {
    auto s = c.prepare("SELECT id FROM contacts ORDER BY id");
    while (s.step()) people.push_back(s.i64(0));
  }
  for (std::int64_t i = 0; i < rows; ++i) {
    const auto who = people[static_cast<std::size_t>(i) % people.size()];
    const std::string day = detail::date_after("2023-01-01", i % 900);
    c.run("INSERT INTO crm_tasks (contact_id, title, description, due_date, status) VALUES (?1, 'پیگیری', ?2, ?3, ?4)",
          who, "شرح کار " + std::to_string(i), day, i % 3 ? "pending" : "done");
    c.run(
        "INSERT INTO crm_interactions (contact_id, interaction_type, title, body, next_contact_date, reminder_enabled) "
        "VALUES (?1, 'call', 'تماس', ?2, ?3, ?4)",
        who, "گفتگو " + std::to_string(i), day, i % 4 != 0);
  }
  // The SMS log of as many messages, one campaign per hundred of them, and
  // as many notifications.
  std::vector<std::int64_t> campaigns;
  for (std::int64_t i = 0; i < std::max<std::int64_t>(rows / 100, 1); ++i)
    campaigns.push_back(c.insert(
        "INSERT INTO sms_campaigns (title, message_text, status, recipient_count, sent_count) VALUES (?1, 'متن', "
        "'completed', 100, 100)",
        "کمپین " + std::to_string(i)));
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::string at = detail::date_after("2023-01-01", i % 900) + " 10:00:00";
    c.run(
        "INSERT INTO sms_log (contact_id, phone, message, status, campaign_id, sent_at) VALUES (?1, ?2, ?3, 'sent', "
        "?4, ?5)",
        people[static_cast<std::size_t>(i) % people.size()], "0912" + std::to_string(1000000 + i),
        i % 50 ? "پیام عادی" : "تخفیف ویژه", campaigns[static_cast<std::size_t>(i) % campaigns.size()], at);
    c.run("INSERT INTO notifications (level, title, message, created_at) VALUES ('info', ?1, 'متن', ?2)",
          "اعلان " + std::to_string(i), at);
    if (i % 10 == 0)
      c.run("INSERT INTO calendar_reminders (event_date, title, description) VALUES (?1, 'یادآوری', ?2)",
            at.substr(0, 10), "شرح " + std::to_string(i));
  }
  // The statement's contact: its documents, each with a payment.
  const std::int64_t contact =
      c.insert("INSERT INTO contacts (name, type) VALUES ('طرف صورت‌حساب', 'customer')");
  c.run("UPDATE documents SET contact_id = ?1 WHERE id IN (SELECT id FROM documents ORDER BY id LIMIT ?2)", contact,
        rows / 10);
  tx.commit();
  return contact;
}

}  // namespace orv::bench
