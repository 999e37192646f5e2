// The writers the page calls most, each against its own statements replayed
// in one transaction in the same run: the statements a call ran, with their
// bound values written in, prepared once and stepped again, and committed as
// the command commits (medians of 60 runs, the two taking turns). On a file of 10,000 documents:
//   create_document                 a sale of 5 lines paid in cash at issue
//   update_document                 the same sale with its lines changed
//   add_document_payment            a payment on a credit sale
//   apply_contact_receipt_command   a receipt from a customer with open invoices
//   add_cheque_received             a received cheque paying part of its drawer's open sale
// create_document is timed over the LAN server too, against the same replay.
//
//   build/writes [documents]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <httplib.h>

#include "commands/auth/auth.h"
#include "db/db_state.h"
#include "db/open.h"
#include "server/server.h"
#include "support/data_gen.h"
#include "support/timing.h"
#include "table/command.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

using orv::bench::median;
using orv::bench::ms_since;

void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

struct Book {
  fs::path dir;
  std::unique_ptr<db::DbState> state;
  App app;
  explicit Book(std::int64_t documents) {
    dir = fs::temp_directory_path() / ("orv-bench-writes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto file = dir / "orvandimax.db";
    auto conn = db::open_database(file);
    if (!conn.ok()) die("open: " + conn.error());
    state = std::make_unique<db::DbState>(std::move(conn).value(), file.string());
    app.db = state.get();
    app.app_data = dir;
    auto g = state->lock();
    bench::generate(g.conn(), {.documents = documents});
    bench::generate_money(g.conn(), {.every_nth_contact = 10});
  }
  ~Book() {
    client.reset();
    if (server) server->stop();
    server.reset();
    state.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The LAN server over the same state, signed in as the administrator.
  void serve() {
    {
      auto g = state->lock();
      if (!g->one_i64("SELECT id FROM users WHERE username = 'admin'"))
        if (!auth::bootstrap_admin(g.conn(), "bench-pass").ok()) die("bootstrap_admin");
    }
    server::ConnectionLimits limits;
    server = std::make_unique<server::Server>(app, server::steady_now, limits);
    auto p = server->listen("127.0.0.1", 0);
    if (!p.ok()) die(p.error());
    client = std::make_unique<httplib::Client>("127.0.0.1", p.value());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    auto r = client->Post("/api/auth/login", R"({"username":"admin","password":"bench-pass"})", "application/json");
    if (!r || r->status != 200) die("login failed");
    token = json::parse(r->body)["data"]["token"].get<std::string>();
  }
  // The call as a LAN client makes it.
  void remote(const std::string& name, const json& args) {
    auto r = client->Post("/api/invoke", {{"X-Session-Token", token}},
                          json{{"command", name}, {"payload", args}}.dump(), "application/json");
    if (!r || r->status != 200 || r->body.rfind(R"({"success":true)", 0) != 0)
      die(name + " over the LAN: " + (r ? r->body : std::string("no reply")));
  }
  std::unique_ptr<server::Server> server;
  std::unique_ptr<httplib::Client> client;
  std::string token;
  json call(const std::string& name, const json& args) {
    Invoke inv;
    inv.name = name;
    inv.args = args;
    auto r = find_command(name)->run_local(app, inv, nullptr);
    if (!r.ok()) die(name + ": " + r.error());
    return json::parse(r.value());
  }
  std::int64_t one(const std::string& sql) { return state->lock()->one_i64(sql).value_or(0); }
};

// Every statement `run` had SQLite step, bound values written in, without
// the transaction's own statements and the triggers' inner steps.
std::vector<std::string> statements_of(Book& b, const std::function<void()>& run) {
  std::vector<std::string> out;
  sqlite3* raw = b.state->lock()->raw();
  sqlite3_trace_v2(
      raw, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void* x) -> int {
        const char* text = static_cast<const char*>(x);
        if (text && text[0] == '-' && text[1] == '-') return 0;
        if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
          std::string s(sql);
          sqlite3_free(sql);
          for (const char* skip : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE"})
            if (s.rfind(skip, 0) == 0) return 0;
          static_cast<std::vector<std::string>*>(ctx)->push_back(std::move(s));
        }
        return 0;
      },
      &out);
  run();
  sqlite3_trace_v2(raw, 0, nullptr, nullptr);
  return out;
}

// `before` runs untimed ahead of every call, the traced one too: a writer
// whose work depends on what the calls before it left (a cheque paying a
// contact's open invoices) is given the same starting point each time, so
// that every call runs the statements that are replayed against it.
// ORV_BENCH_ONLY=name times only that writer, ORV_BENCH_RUNS=n over n calls
// instead of 60 (to profile one).
void figure(
    Book& b, const char* name, const std::function<json()>& args, const std::function<void()>& before = [] {},
    bool over_lan = false) {
  if (const char* only = std::getenv("ORV_BENCH_ONLY"); only && std::string(name) != only) return;
  const int runs = bench::runs_or(60);
  before();
  b.call(name, args());
  before();
  auto sqls = statements_of(b, [&] { b.call(name, args()); });
  std::vector<sqlite3_stmt*> replay;
  {
    auto g = b.state->lock();
    for (const auto& sql : sqls) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v3(g->raw(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        die(std::string("replay: ") + sqlite3_errmsg(g->raw()) + " in " + sql);
      replay.push_back(st);
    }
  }
  auto bare = [&] {
    auto g = b.state->lock();
    g->exec("BEGIN");
    for (auto* st : replay) {
      while (sqlite3_step(st) == SQLITE_ROW) {
      }
      sqlite3_reset(st);
    }
    g->exec("COMMIT");
  };
  std::vector<double> a, r;
  for (int i = 0; i < runs; ++i) {
    before();
    json in = args();
    auto t = std::chrono::steady_clock::now();
    b.call(name, in);
    a.push_back(ms_since(t));
    t = std::chrono::steady_clock::now();
    bare();
    r.push_back(ms_since(t));
  }
  double ca = median(a), cr = median(r);
  std::printf("%-30s %3zu statements %8.3f ms   replayed %8.3f ms   ratio %.2f\n", name, sqls.size(), ca, cr, ca / cr);
  // The same call from a LAN client (the issue's limit: 1.5 x replayed).
  if (over_lan) {
    std::vector<double> l, lr;
    for (int i = 0; i < runs; ++i) {
      before();
      json in = args();
      auto t = std::chrono::steady_clock::now();
      b.remote(name, in);
      l.push_back(ms_since(t));
      t = std::chrono::steady_clock::now();
      bare();
      lr.push_back(ms_since(t));
    }
    const double cl = median(l), clr = median(lr);
    std::printf("%-30s %3zu statements %8.3f ms   replayed %8.3f ms   ratio %.2f\n",
                (std::string(name) + " over the LAN").c_str(), sqls.size(), cl, clr, cl / clr);
  }
  for (auto* st : replay) sqlite3_finalize(st);
}

json document(std::int64_t contact, std::int64_t first_product, int shift, bool paid) {
  json items = json::array();
  std::int64_t sum = 0;
  for (int k = 0; k < 5; ++k) {
    std::int64_t price = 10000 + 1000 * (k + shift);
    items.push_back({{"product_id", first_product + k}, {"quantity", 1}, {"unit_price", price}, {"line_total", price}});
    sum += price;
  }
  json d = {{"document_type", "sale"},
            {"contact_id", contact},
            {"date", "2024-06-01"},
            {"subtotal", sum},
            {"tax_enabled", false},
            {"tax_mode", "percent"},
            {"tax_rate", 0},
            {"tax_value", 0},
            {"discount_enabled", false},
            {"discount_mode", "percent"},
            {"discount_rate", 0},
            {"discount_value", 0},
            {"payable_amount", sum},
            {"adjustment_scope", "invoice"},
            {"currency_label", "تومان"},
            {"currency_precision", 0}};
  if (paid) d["settlement"] = {{"mode", "full"}};
  return {{"document", d}, {"items", items}};
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t n = argc > 1 ? std::atoll(argv[1]) : 10000;
  Book b(n);
  {
    auto g = b.state->lock();
    g->exec("UPDATE products SET current_stock = 1000000");
    g->exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('allow_out_over_stock', 'true')");
  }
  const std::int64_t contact = b.one("SELECT MIN(id) FROM contacts");
  const std::int64_t product = b.one("SELECT MIN(id) FROM products");

  b.serve();
  figure(
      b, "create_document", [&] { return document(contact, product, 0, true); }, [] {}, true);
  const std::int64_t edited = b.call("create_document", document(contact, product, 0, true))["id"];
  int shift = 0;
  figure(b, "update_document", [&] {
    json d = document(contact, product, ++shift % 7, true);
    d["id"] = edited;
    return d;
  });
  const std::int64_t credit = b.call("create_document", document(contact, product, 0, false))["id"];
  figure(b, "add_document_payment", [&] {
    return json{{"documentId", credit},
                {"payment", {{"payment_date", "2024-06-02"}, {"payment_amount", 10}, {"payment_method", "cash"}}}};
  });
  figure(b, "apply_contact_receipt_command", [&] {
    return json{{"contactId", contact},
                {"payment", {{"payment_date", "2024-06-02"}, {"payment_amount", 1000}, {"payment_method", "cash"}}}};
  });
  // Each cheque comes from a new customer with one open credit sale, which
  // it pays in part.
  int cheque = 0;
  std::int64_t drawer = 0;
  figure(
      b, "add_cheque_received",
      [&] {
        return json{{"cheque",
                     {{"cheque_number", "B" + std::to_string(++cheque)},
                      {"bank_name", "ملت"},
                      {"amount", 50000},
                      {"issue_date", "2024-06-01"},
                      {"due_date", "2024-08-01"},
                      {"contact_id", drawer},
                      {"contact_name", "خریدار"}}}};
      },
      [&] {
        drawer = b.state->lock()->insert("INSERT INTO contacts (name, type) VALUES ('خریدار', 'customer')");
        b.call("create_document", document(drawer, product, 0, false));
      });
  return 0;
}
