// The customer-relations, SMS and calendar listings against the bare SQL of
// the same work in the same run; a campaign to 10,000 contacts against a
// fake gateway on this machine, against the bare writes of the same rows and
// the same requests; and how long page commands take to answer while sends
// wait on the network.
//
//   build/crm_sms
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "commands/crm_sms/sms.h"
#include "local_session/current_user.h"
#include "net/http_client.h"
#include "support/data_gen.h"
#include "support/temp_db.h"
#include "support/timing.h"
#include "table/command.h"
#include "tests/support/fake_http.h"

using namespace orv;
using orv::bench::bare_rows;
using orv::bench::best_of;
using orv::bench::ms_since;

namespace {

// Wraps i into the given number of days and formats it with padded month and day, so that the
// dates sort as text. With days = 672 the range is two years of 336 days: i = 700 becomes d = 28
// and gives "2023-02-01", and i = 671 gives "2024-12-28".
std::string date_of(long i, long days) {
  // Days from 2023-01-01 in a 28-day month calendar: good enough for spreading rows.
  long d = i % days;
  return std::to_string(2023 + d / 336) + "-" + (d / 28 % 12 + 1 < 10 ? "0" : "") + std::to_string(d / 28 % 12 + 1) +
         "-" + (d % 28 + 1 < 10 ? "0" : "") + std::to_string(d % 28 + 1);
}

// Adds the rows the listings read, in one transaction. It has to run after bench::generate,
// because it hangs its rows on existing documents and contacts, and the modulo by people.size()
// needs at least one contact.
void fill(db::Connection& c) {
  db::Tx tx(c);
  for (long i = 0; i < 25000; ++i) {
    // A stride of 7 lands on 96 different due dates out of 672. Every third cheque is cashed, so
    // the status filter of the events statement has rows to reject.
    c.run(
        "INSERT INTO cheques_received (cheque_number, bank_name, amount, issue_date, due_date, contact_name, "
        "status) VALUES (?1, 'ملت', ?2, '2023-01-01', ?3, 'طرف', ?4)",
        std::to_string(i), 1000 + i, date_of(i * 7, 672), i % 3 ? "pending" : "cashed");
    // The stride of 11 shares no factor with 672, so these due dates reach every day of the range.
    c.run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, amount, issue_date, due_date, payee_name, status) "
        "VALUES (?1, 'ملی', ?2, '2023-01-01', ?3, 'طرف', 'issued')",
        std::to_string(i), 1000 + i, date_of(i * 11, 672));
  }
  auto docs = c.prepare("SELECT id FROM documents ORDER BY id LIMIT 10000");
  std::vector<std::int64_t> ids;
  while (docs.step()) ids.push_back(docs.i64(0));
  // k runs on across the plans instead of restarting with each one, so due dates keep spreading
  // over the range and every fourth installment overall is paid.
  long k = 0;
  for (auto d : ids) {
    auto plan = c.insert(
        "INSERT INTO installment_sales (document_id, number_of_installments, start_date, remaining_installments) "
        "VALUES (?1, 10, '2023-01-01', 10)",
        d);
    for (int n = 1; n <= 10; ++n, ++k)
      c.run(
          "INSERT INTO installments (installment_sale_id, document_id, installment_number, due_date, amount, "
          "remaining_amount, status) VALUES (?1, ?2, ?3, ?4, 5000, 5000, ?5)",
          plan, d, n, date_of(k * 3, 672), k % 4 ? "unpaid" : "paid");
  }
  // The statements for unpaid documents search by due_date, so the documents need one inside the
  // searched years.
  c.run("UPDATE documents SET due_date = date(date, '+30 days') WHERE payment_status != 'paid'");
  auto contacts = c.prepare("SELECT id FROM contacts ORDER BY id");
  std::vector<std::int64_t> people;
  while (contacts.step()) people.push_back(contacts.i64(0));
  auto campaign = c.insert("INSERT INTO sms_campaigns (title, status) VALUES ('قدیمی', 'completed')");
  // One message in 50 carries the searched word, which makes 4,000 matches in 200,000 rows. Those
  // rows have an even index and so belong to no campaign, while odd rows are tied to one and
  // exercise the campaign join.
  for (long i = 0; i < 200000; ++i)
    c.run(
        "INSERT INTO sms_log (contact_id, phone, message, status, campaign_id, sent_at) VALUES (?1, ?2, ?3, "
        "'sent', ?4, ?5)",
        people[static_cast<std::size_t>(i) % people.size()], "98912" + std::to_string(1000000 + i),
        i % 50 ? "پیام عادی" : "تخفیف ویژه", i % 2 ? std::optional<std::int64_t>(campaign) : std::nullopt,
        date_of(i, 672) + " 10:00:00");
  for (long i = 0; i < 50000; ++i) {
    c.run("INSERT INTO crm_tasks (contact_id, title, due_date, status) VALUES (?1, 'پیگیری', ?2, ?3)",
          people[static_cast<std::size_t>(i) % people.size()], date_of(i, 672), i % 3 ? "pending" : "done");
    // The reminder is on for odd rows only, so half of the table passes the filter of the reminder
    // listing.
    c.run(
        "INSERT INTO crm_interactions (contact_id, interaction_type, title, next_contact_date, reminder_enabled) "
        "VALUES (?1, 'call', 'تماس', ?2, ?3)",
        people[static_cast<std::size_t>(i) % people.size()], date_of(i, 672), i % 2);
  }
  tx.commit();
  // Statistics are gathered once the rows are in place, so the query planner picks its plans for
  // the filled tables on both sides of each ratio.
  c.exec("ANALYZE");
}

// The command as the page calls it (arguments read, body, reply written),
// with the lock already held.
double command_ms(App& app, db::DbState::Guard& g, const std::string& name, json args) {
  const Command* cmd = find_command(name);
  Invoke inv;
  inv.name = name;
  inv.args = std::move(args);
  // The same Invoke serves all five runs, and a failed run ends the program, so an error is never
  // reported as a fast time.
  return best_of(5, [&] {
    auto r = cmd->run_local(app, inv, &g);
    if (!r.ok()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), r.error().c_str());
      std::exit(1);
    }
  });
}

// Runs all the statements as one timed unit, preparation included. The same arguments are bound to
// each statement, so statements passed together have to take the same parameters in the same
// order.
template <class... A>
double bare_ms(db::Connection& c, std::initializer_list<const char*> sqls, A... args) {
  return best_of(5, [&] {
    for (const char* sql : sqls) {
      auto s = c.prepare(sql);
      // Numbering restarts for each statement. The fold below binds from left to right, so the
      // first argument goes to ?1, the second to ?2.
      int i = 1;
      ((s.bind(i++, args)), ...);
      bare_rows(s);
    }
  });
}

void line(const char* what, double ours, double bare) {
  std::printf("%-44s %8.2f ms; bare SQL %8.2f ms; ratio %.2f\n", what, ours, bare, ours / bare);
}

// Each statement takes the first day as ?1 and the last day as ?2, both included, compared as
// text. A comma ends each statement; without it two neighbouring literals would join into one
// broken statement. The fallback for a blank document type differs on purpose of the search: it
// counts as 'sale' in the sale statements and as 'purchase' in the purchase ones, so the
// expressions cannot be merged.
const char* kEvents[] = {
    "SELECT id, due_date, cheque_number, bank_name, amount, contact_name, status FROM cheques_received WHERE "
    "due_date >= ?1 AND due_date <= ?2 AND status NOT IN ('cashed', 'cancelled', 'returned') ORDER BY due_date ASC",
    "SELECT id, due_date, cheque_number, bank_name, amount, payee_name, status FROM cheques_issued WHERE "
    "due_date >= ?1 AND due_date <= ?2 AND status NOT IN ('cashed', 'cancelled', 'returned') ORDER BY due_date ASC",
    "SELECT i.id, i.due_date, i.installment_number, i.amount, i.status, i.remaining_amount, d.invoice_number, "
    "c.name FROM installments i JOIN documents d ON d.id = i.document_id LEFT JOIN contacts c ON c.id = "
    "d.contact_id WHERE i.due_date >= ?1 AND i.due_date <= ?2 AND i.status != 'paid' ORDER BY i.due_date ASC",
    "SELECT e.id, e.expense_date, e.description, e.total_amount, e.payment_status, ec.name FROM expenses e LEFT "
    "JOIN expense_categories ec ON ec.id = e.category_id WHERE e.expense_date >= ?1 AND e.expense_date <= ?2 "
    "ORDER BY e.expense_date ASC",
    "SELECT i.id, i.income_date, i.description, i.total_amount, i.payment_status, ic.name FROM incomes i LEFT "
    "JOIN income_categories ic ON ic.id = i.category_id WHERE i.income_date >= ?1 AND i.income_date <= ?2 ORDER "
    "BY i.income_date ASC",
    "SELECT d.id, d.due_date, d.invoice_number, d.payable_amount, COALESCE(d.payment_status, 'unpaid'), c.name, "
    "COALESCE((SELECT SUM(dp.payment_amount) FROM document_payments dp WHERE dp.document_id = d.id), 0) FROM "
    "documents d LEFT JOIN contacts c ON c.id = d.contact_id WHERE COALESCE(NULLIF(TRIM(d.document_type), ''), "
    "NULLIF(TRIM(d.type), ''), 'sale') IN ('sale', 'return_purchase') AND COALESCE(NULLIF(TRIM(d.invoice_kind), "
    "''), 'invoice') != 'proforma' AND COALESCE(d.payment_status, 'unpaid') IN ('unpaid', 'partial') AND "
    "d.due_date IS NOT NULL AND TRIM(d.due_date) != '' AND d.due_date >= ?1 AND d.due_date <= ?2 ORDER BY "
    "d.due_date ASC",
    "SELECT d.id, d.due_date, d.invoice_number, d.payable_amount, COALESCE(d.payment_status, 'unpaid'), c.name, "
    "COALESCE((SELECT SUM(dp.payment_amount) FROM document_payments dp WHERE dp.document_id = d.id), 0) FROM "
    "documents d LEFT JOIN contacts c ON c.id = d.contact_id WHERE COALESCE(NULLIF(TRIM(d.document_type), ''), "
    "NULLIF(TRIM(d.type), ''), 'purchase') IN ('purchase', 'return_sale') AND "
    "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma' AND COALESCE(d.payment_status, 'unpaid') "
    "IN ('unpaid', 'partial') AND d.due_date IS NOT NULL AND TRIM(d.due_date) != '' AND d.due_date >= ?1 AND "
    "d.due_date <= ?2 ORDER BY d.due_date ASC",
    "SELECT id, debt_type, due_date, contact_name, description, remaining_amount FROM manual_debts WHERE status = "
    "'active' AND remaining_amount > 0 AND due_date IS NOT NULL AND TRIM(due_date) != '' AND due_date >= ?1 AND "
    "due_date <= ?2 ORDER BY due_date ASC",
    "SELECT d.id, d.date, d.invoice_number, d.payable_amount, COALESCE(d.payment_status, 'unpaid'), "
    "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale'), c.name FROM documents d LEFT "
    "JOIN contacts c ON c.id = d.contact_id WHERE d.date >= ?1 AND d.date <= ?2 AND "
    "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'sale') IN ('sale', 'return_sale') AND "
    "COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma' AND COALESCE(NULLIF(TRIM(d.status), ''), "
    "'confirmed') != 'cancelled' ORDER BY d.date ASC, d.id DESC",
    "SELECT d.id, d.date, d.invoice_number, d.payable_amount, COALESCE(d.payment_status, 'unpaid'), "
    "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'purchase'), c.name FROM documents d "
    "LEFT JOIN contacts c ON c.id = d.contact_id WHERE d.date >= ?1 AND d.date <= ?2 AND "
    "COALESCE(NULLIF(TRIM(d.document_type), ''), NULLIF(TRIM(d.type), ''), 'purchase') IN ('purchase', "
    "'return_purchase') AND COALESCE(NULLIF(TRIM(d.invoice_kind), ''), 'invoice') != 'proforma' AND "
    "COALESCE(NULLIF(TRIM(d.status), ''), 'confirmed') != 'cancelled' ORDER BY d.date ASC, d.id DESC",
};

// One timed run is the whole set of statements over the same date range, since the command gathers
// its events from all of them.
double bare_events(db::Connection& c, const std::string& a, const std::string& b) {
  return best_of(5, [&] {
    for (const char* sql : kEvents) {
      auto s = c.prepare(sql);
      s.bind(1, a);
      s.bind(2, b);
      bare_rows(s);
    }
  });
}

// The campaign's own writes as bare statements: the contact read, the
// campaign and recipient rows, and per batch the marks, the log rows and the
// counts, each batch after the same request ours makes.
double bare_campaign(db::Connection& c, const sms::Gateway& g, const std::vector<std::int64_t>& ids,
                     const std::string& id_json) {
  auto a = std::chrono::steady_clock::now();
  std::vector<std::pair<std::int64_t, std::string>> people;
  {
    // Takes phone_fax when it is not blank and phone otherwise. json_each turns the id list into
    // rows, so one statement serves a list of any length.
    auto s = c.prepare(
        "SELECT id, name, COALESCE(NULLIF(TRIM(phone_fax), ''), phone) FROM contacts WHERE id IN (SELECT value FROM "
        "json_each(?1))");
    s.bind(1, id_json);
    while (s.step()) people.emplace_back(s.i64(0), s.text(2));
  }
  std::int64_t campaign = 0;
  std::vector<std::int64_t> rows;
  {
    // The recipient ids are collected in the order of people, so rows[i] and people[i] describe
    // the same recipient. The batches below rely on that pairing.
    db::Tx tx(c);
    campaign = c.insert(
        "INSERT INTO sms_campaigns (title, message_text, status, recipient_count) VALUES ('t', 'm', "
        "'sending', ?1)",
        static_cast<std::int64_t>(people.size()));
    auto ins = c.prepare(
        "INSERT INTO sms_campaign_recipients (campaign_id, contact_id, phone, status) VALUES (?1, ?2, ?3, 'pending')");
    for (const auto& [id, phone] : people) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
      // reset comes before the binds.
      sqlite3_reset(ins.raw());
      ins.bind(1, campaign).bind(2, id).bind(3, phone);
      ins.run();
      // Has to be read before the next insert on this connection, which would replace the value.
      rows.push_back(c.last_insert_rowid());
    }
    tx.commit();
  }
  // Batches of 50 make 200 requests for 10,000 recipients. A last batch may be shorter: 120
  // recipients go out as 50, 50 and 20.
  for (std::size_t at = 0; at < rows.size(); at += 50) {
    std::vector<std::string> numbers;
    // Builds the recipient ids as a JSON array, such as "[51,52]", for the json_each of both
    // statements below.
    std::string batch = "[";
    for (std::size_t i = at; i < std::min(at + 50, rows.size()); ++i) {
      numbers.push_back(people[i].second);
      batch += (i > at ? "," : "") + std::to_string(rows[i]);
    }
    batch += "]";
    (void)sms::post_bulk_sms(g, numbers, "m");
    // Opened after the request has returned, so no write transaction spans the network wait.
    db::Tx tx(c);
    c.run(
        "UPDATE sms_campaign_recipients SET status = 'sent', sent_at = '2024-01-01 00:00:00' WHERE id IN (SELECT "
        "value FROM json_each(?1))",
        batch);
    c.run(
        "INSERT INTO sms_log (contact_id, phone, message, direction, status, campaign_id, response) SELECT "
        "contact_id, phone, 'm', 'outbound', 'sent', campaign_id, NULL FROM sms_campaign_recipients WHERE id IN "
        "(SELECT value FROM json_each(?1))",
        batch);
    // The count is a running total, exact when the recipients are a multiple of 50: for 10,000 the
    // last batch starts at 9,950 and writes 10,000.
    c.run("UPDATE sms_campaigns SET sent_count = ?1 WHERE id = ?2", static_cast<std::int64_t>(at + 50), campaign);
    tx.commit();
  }
  c.run("UPDATE sms_campaigns SET status = 'completed' WHERE id = ?1", campaign);
  (void)ids;
  return ms_since(a);
}

// Measures everything from handing over the command to its reply. The promise is shared with the
// callback, and the outcome is ignored, so a failed command is timed like a successful one.
double answer_ms(App& app, const char* name) {
  auto p = std::make_shared<std::promise<void>>();
  auto done = p->get_future();
  Invoke inv;
  inv.name = name;
  inv.resolve = [p](bool, const std::string&) { p->set_value(); };
  auto a = std::chrono::steady_clock::now();
  invoke_gate(app, std::move(inv));
  done.wait();
  return ms_since(a);
}

}  // namespace

// The stages share one database and depend on their order: the gateway settings written for the
// campaign stage are also used by the sends of the last stage.
int main() {
  auto t = bench::open_temp_database();
  bench::generate(*t, {.contacts = 10000, .documents = 100000});
  fill(*t);
  std::string file = (t.dir / "bench.db").string();
  // The connection moves into the state here, so generate and fill have to come first. Afterwards
  // t is only needed for its directory.
  db::DbState state(std::move(t.conn), file);
  App app;
  app.db = &state;
  app.app_data = t.dir;

  {
    // One guard covers all the listings, so neither side's time includes taking the lock. It ends
    // with the block, before the later stages lock for themselves.
    auto g = state.lock();
    db::Connection& c = g.conn();
    std::printf("== listings\n");
    // In the calendar of date_of the 28th is the last day of June, so the range takes in a whole
    // month of the rows from fill.
    line("get_financial_events, one month",
         command_ms(app, g, "get_financial_events", {{"startDate", "2023-06-01"}, {"endDate", "2023-06-28"}}),
         bare_events(c, "2023-06-01", "2023-06-28"));
    const char* log_sql =
        "SELECT l.id, l.contact_id, c.name, l.phone, l.message, l.direction, l.status, l.campaign_id, sc.title, "
        "l.response, l.sent_at FROM sms_log l LEFT JOIN contacts c ON c.id = l.contact_id LEFT JOIN sms_campaigns sc "
        "ON sc.id = l.campaign_id";
    // The joined text is a temporary whose c_str() stays valid until the end of this full
    // expression, which is after bare_ms has run.
    line("get_sms_log, a page of 100", command_ms(app, g, "get_sms_log", json::object()),
         bare_ms(c, {(std::string(log_sql) + " ORDER BY l.sent_at DESC LIMIT ?1 OFFSET ?2").c_str()}, std::int64_t{100},
                 std::int64_t{0}));
    // ?2 serves both the message and the name, so the pattern is bound twice and the limit and
    // offset follow as ?3 and ?4.
    std::string searched = std::string(log_sql) +
                           " WHERE l.phone LIKE ?1 OR l.message LIKE ?2 OR c.name LIKE ?2 ORDER BY l.sent_at DESC "
                           "LIMIT ?3 OFFSET ?4";
    line("get_sms_log, a page of 100 searched", command_ms(app, g, "get_sms_log", {{"search", "ویژه"}}),
         bare_ms(c, {searched.c_str()}, std::string("%ویژه%"), std::string("%ویژه%"), std::int64_t{100},
                 std::int64_t{0}));
    line("get_sms_log_count", command_ms(app, g, "get_sms_log_count", json::object()),
         bare_ms(c, {"SELECT COUNT(*) FROM sms_log l"}));
    line("get_crm_tasks, 50,000 rows", command_ms(app, g, "get_crm_tasks", json::object()),
         bare_ms(c, {"SELECT t.id, t.contact_id, c.name, t.title, t.description, t.due_date, t.status, t.created_at, "
                     "t.created_by FROM crm_tasks t LEFT JOIN contacts c ON c.id = t.contact_id ORDER BY CASE "
                     "t.status WHEN 'pending' THEN 0 WHEN 'overdue' THEN 1 WHEN 'done' THEN 2 ELSE 3 END, "
                     "t.due_date ASC"}));
    line("get_crm_interaction_reminders, 50,000 rows",
         command_ms(app, g, "get_crm_interaction_reminders", json::object()),
         bare_ms(c, {"SELECT i.id, i.contact_id, c.name, i.interaction_type, i.title, i.body, i.next_contact_date, "
                     "COALESCE(i.reminder_enabled, 0), i.created_at, i.created_by FROM crm_interactions i LEFT JOIN "
                     "contacts c ON c.id = i.contact_id WHERE COALESCE(i.reminder_enabled, 0) = 1 AND "
                     "i.next_contact_date IS NOT NULL AND TRIM(i.next_contact_date) != '' ORDER BY "
                     "i.next_contact_date ASC"}));
  }

  std::printf("== a campaign to 10,000 contacts\n");
  test::FakeService gateway;
  gateway.otherwise({200, "{}"});
  {
    auto g = state.lock();
    g->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('sms_gateway_url', ?1)", gateway.origin());
    // These values have to match the gateway given to bare_campaign below, so that both sides make
    // the same requests.
    g->run("INSERT OR REPLACE INTO sms_settings (key, value) VALUES ('api_key', 'k'), ('line_number', '3000')");
    // The parentheses matter because || binds tighter than + in SQLite. Without them the text
    // would be turned into a number and lose its leading zero. Contact 7 gets "09121000007".
    g->run("UPDATE contacts SET phone = '0912' || (1000000 + id)");
  }
  std::vector<std::int64_t> ids;
  std::string id_json = "[";
  {
    auto g = state.lock();
    auto s = g->prepare("SELECT id FROM contacts ORDER BY id LIMIT 10000");
    while (s.step()) {
      // The comma depends on ids still being empty for the first row, so this line has to come
      // before the push_back.
      id_json += (ids.empty() ? "" : ",") + std::to_string(s.i64(0));
      ids.push_back(s.i64(0));
    }
    id_json += "]";
  }
  double ours = 1e18, bare = 1e18;
  // Both sides add a campaign to the same file in each round, so the tables grow alike for the
  // two, and the fastest round of each is kept.
  for (int run = 0; run < 3; ++run) {
    auto a = std::chrono::steady_clock::now();
    auto r = sms::create_sms_campaign(
        app, {.title = "t", .template_id = std::nullopt, .message_text = "m", .contact_ids = ids});
    if (!r.ok()) {
      std::fprintf(stderr, "campaign: %s\n", r.error().c_str());
      return 1;
    }
    ours = std::min(ours, ms_since(a));
    // Taken after our campaign has finished and released at the end of the round, because
    // create_sms_campaign is handed no guard.
    auto g = state.lock();
    bare = std::min(bare, bare_campaign(g.conn(), {gateway.origin(), "k", "3000"}, ids, id_json));
  }
  line("create_sms_campaign with its 200 requests", ours, bare);

  std::printf("== page commands while sends wait on the network\n");
  {
    auto g = state.lock();
    auto admin = g->insert(
        "INSERT INTO users (username, full_name, password_hash, is_active) VALUES ('bench-admin', NULL, 'x', 1)");
    g->run("INSERT INTO user_roles (user_id, role_id) SELECT ?1, id FROM roles WHERE name = 'admin'", admin);
    session::set_desktop_user(admin);
  }
  // The silent sends can end only by timing out, so these limits bound the wait for them at the
  // end of main.
  net::set_timeouts_for_tests(std::chrono::milliseconds(1000), std::chrono::milliseconds(3000));
  // Three sends that get no answer, then a campaign whose batches are answered slowly.
  for (int i = 0; i < 3; ++i) gateway.then(test::FakeAnswer::silent());
  // With 200 batches sent one after another, 20 ms each adds about 4 seconds, which keeps the
  // campaign busy while the page commands are timed.
  gateway.otherwise({200, "{}", std::chrono::milliseconds(20)});
  // The gateway has already counted the requests of the earlier stage, so the wait below compares
  // against this starting point.
  std::size_t asked = gateway.count();
  std::vector<std::future<void>> sends;
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_shared<std::promise<void>>();
    sends.push_back(p->get_future());
    Invoke inv;
    inv.name = "send_bulk_sms";
    inv.args = {{"input", {{"phones", {"0912"}}, {"message", "m"}}}};
    inv.resolve = [p](bool, const std::string&) { p->set_value(); };
    invoke_gate(app, std::move(inv));
  }
  while (gateway.count() < asked + 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Started only once the gateway has received the three sends. An earlier batch could otherwise
  // take one of the silent answers meant for them.
  auto campaign = std::async(std::launch::async, [&] {
    return sms::create_sms_campaign(
        app, {.title = "t", .template_id = std::nullopt, .message_text = "m", .contact_ids = ids});
  });
  // Gives the campaign time to get to its requests before the first measurement.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The slowest answer is kept rather than the best, because the limit applies to the longest
  // wait.
  double contacts_ms = 0, campaigns_ms = 0;
  for (int i = 0; i < 5; ++i) {
    contacts_ms = std::max(contacts_ms, answer_ms(app, "get_contacts"));
    campaigns_ms = std::max(campaigns_ms, answer_ms(app, "get_sms_campaigns"));
  }
  // The ratio is the share of the limit used: 50 ms prints 0.25. Going over it shows as more than
  // 1 and does not change the exit status.
  std::printf("%-44s %8.2f ms; limit 200 ms; ratio %.2f\n", "get_contacts, slowest of 5", contacts_ms,
              contacts_ms / 200);
  std::printf("%-44s %8.2f ms; limit 200 ms; ratio %.2f\n", "get_sms_campaigns, slowest of 5", campaigns_ms,
              campaigns_ms / 200);
  // The sends and the campaign work on app and the gateway, which are local to main, so they have
  // to finish before it returns.
  for (auto& s : sends) s.get();
  (void)campaign.get();
  return 0;
}
