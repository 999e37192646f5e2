// The foundation's costs as ratios to what they are built on, measured side by
// side in one run (medians):
//   replies   listings (get_contacts, get_product_cost_layers, get_products,
//             get_documents, the account ledger of 100,000 rows, both cheque
//             lists of 50,000 cheques) in-process, on the browser-mode bridge
//             the page takes and over the LAN server, against their own SQL
//             stepped bare; and a cheap read and a cheap write on the bridge
//             sent while a 100,000-document listing runs, against the same
//             call alone
//   lists     the cash flow's, the customer relations', the receivables'
//             and a contact statement's long lists on files of N, M, ...
//             rows, on the bridge and the LAN server against their own SQL,
//             and their growth from each size to the next
//   memory    the LAN server's resident memory 5 s after one listing of N
//             documents, against its resident memory before it
//   calls     get_setting from one client in-process, on the bridge and over
//             the LAN server, against its statement stepped bare: the fixed
//             cost of a call on each path
//   clients   get_setting from 1, 8 and 32 threads in-process and over HTTP,
//             against one thread or client; p99 against p50
//   products  get_products on files of N, M, ... documents in-process and on
//             the bridge, against its own SQL; and its growth from each size
//             to the next
//   sale      a one-unit FIFO sale of a product with many used-up layers,
//             against the same sale with none used up
//   opening   opening a file this version prepared, against a bare open and
//             schema read
//
//   build/foundation <section> [documents...]    sections: replies lists clients products sale opening memory
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "commands/auth/auth.h"
#include "commands/documents/documents.h"
#include "commands/inventory/cost_layers.h"
#include "commands/inventory/products.h"
#include "commands/money/cheques.h"
#include "core/memory.h"
#include "db/db_state.h"
#include "db/open.h"
#include "host/browser_host.h"
#include "local_session/current_user.h"
#include "records/write.h"
#include "server/server.h"
#include "support/data_gen.h"
#include "support/held_call.h"
#include "support/timing.h"
#include "table/command.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace orv;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

using bench::runs_or;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Median time of `runs` calls, after one untimed call.
double time_ms(int runs, const std::function<void()>& f) {
  f();
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto a = Clock::now();
    f();
    t.push_back(ms_since(a));
  }
  return median(t);
}

void die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

struct Folder {
  fs::path dir;
  explicit Folder(const char* name) {
    dir = fs::temp_directory_path() / (std::string("orv-bench-") + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// A state, an administrator and a running server over one file.
struct Stack {
  std::unique_ptr<db::DbState> state;
  App app;
  std::unique_ptr<server::Server> server;
  std::uint16_t port = 0;
  std::string token;

  explicit Stack(const fs::path& file) {
    auto conn = db::open_database(file);
    if (!conn.ok()) die("open: " + conn.error());
    state = std::make_unique<db::DbState>(std::move(conn).value(), file.string());
    app.db = state.get();
    app.app_data = file.parent_path();
    {
      auto g = state->lock();
      if (!g->one_i64("SELECT id FROM users WHERE username = 'admin'"))
        if (!auth::bootstrap_admin(g.conn(), "bench-pass").ok()) die("bootstrap_admin");
      g->run("INSERT OR REPLACE INTO settings (key, value) VALUES ('bench_key', 'bench value')");
    }
    // Every client here comes from this one address; on a LAN each would be a
    // machine of its own, so the limit of connections per address is lifted
    // above the clients' count instead of refusing the later ones.
    server::ConnectionLimits limits;
    limits.per_address = 64;
    server = std::make_unique<server::Server>(app, server::steady_now, limits);
    auto p = server->listen("127.0.0.1", 0);
    if (!p.ok()) die(p.error());
    port = p.value();
    httplib::Client c("127.0.0.1", port);
    auto r = c.Post("/api/auth/login", R"({"username":"admin","password":"bench-pass"})", "application/json");
    if (!r || r->status != 200) die("login failed");
    token = json::parse(r->body)["data"]["token"].get<std::string>();
    // The page's own path in browser mode, signed in as the desktop's user.
    {
      auto g = state->lock();
      session::set_desktop_user(g->one_i64("SELECT id FROM users WHERE username = 'admin'").value());
    }
    bridge = std::make_unique<host::BrowserHost>(no_files, host::BrowserOptions{0, false, {}});
    auto b = bridge->bind();
    if (!b.ok()) die(b.error());
    bridge->start(app);
  }
  ~Stack() {
    bridge->stop();
    server->stop();
  }

  static inline const host::EmbeddedTable no_files{};
  std::unique_ptr<host::BrowserHost> bridge;

  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_keep_alive(true);
    c->set_tcp_nodelay(true);
    c->set_read_timeout(600, 0);
    return c;
  }
  // The page's path: the command's reader, body and reply text. Its room is
  // kept for its next reply, as a carrier keeps it (this thread leaves the
  // bridge's kept room to the bridge: see main).
  std::size_t page(const std::string& name, const json& args) {
    Invoke inv;
    inv.name = name;
    inv.args = args;
    auto r = find_command(name)->run_local(app, inv, nullptr);
    if (!r.ok()) die(name + ": " + r.error());
    const std::size_t size = r.value().size();
    rec::give_back_reply_room(std::move(r).value());
    return size;
  }
  // The same where statements_of traces its statements.
  std::size_t held_page(const std::string& name, const json& args) {
    auto r = bench::held_call(app, name, args);
    if (!r.ok()) die(name + ": " + r.error());
    return r.value().size();
  }
  // The page's call through the command gate, as the window and the bridge
  // deliver it (rights check, the database's turn, a worker), without a carrier.
  std::size_t gate(const std::string& name, const json& args) {
    auto done = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    auto f = done->get_future();
    Invoke inv;
    inv.name = name;
    inv.args = args;
    inv.resolve = [done](bool ok, std::string&& payload) { done->set_value({ok, std::move(payload)}); };
    if (!invoke_gate(app, std::move(inv))) die(name + ": not found");
    auto [ok, text] = f.get();
    if (!ok) die(name + ": " + text);
    return text.size();
  }
  bool http(httplib::Client& c, const std::string& body) const {
    // The reply is received whole into a buffer sized once from its length,
    // as a browser does; the client's own way (4 KB pieces appended to a
    // string that grows by doubling) costs more than the server does for a
    // long reply, and is no part of it.
    std::string received;
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/invoke";
    req.headers = {{"X-Session-Token", token}};
    req.set_header("Content-Type", "application/json");
    req.body = body;
    req.content_receiver = [&](const char* data, std::size_t len, std::uint64_t, std::uint64_t total) {
      if (received.empty() && total > 0) received.reserve(total);
      received.append(data, len);
      return true;
    };
    auto r = c.send(req);
    if (r) r->body = std::move(received);
    // ORV_BENCH_DUMP=folder keeps the last reply of each body, to compare builds.
    if (const char* d = std::getenv("ORV_BENCH_DUMP"); d && r) {
      if (FILE* f = std::fopen((std::string(d) + "/" + std::to_string(std::hash<std::string>{}(body))).c_str(), "w")) {
        std::fwrite(r->body.data(), 1, r->body.size(), f);
        std::fclose(f);
      }
    }
    return r && r->status == 200 && r->body.rfind("{\"success\":true", 0) == 0;
  }
};

// A keep-alive client that reads a reply as a browser does: the head, then
// the body straight into one buffer of its length (a chunked one's chunks
// into one buffer as they come), in reads as long as the socket has data. The library's client reads 4 KB at a time
// with a wait before each read, which for a reply of megabytes costs more than the server's sending and is no part of
// the server.
class WholeReadClient {
 public:
  // The LAN server's invoke route, with a session's token.
  WholeReadClient(std::uint16_t port, const std::string& token)
      : WholeReadClient(port, "/api/invoke", "X-Session-Token: " + token, "{\"success\":true") {}
  // Any route: `credential` is the header line that admits the call, `success` how a good reply begins.
  WholeReadClient(std::uint16_t port, std::string path, std::string credential, std::string success)
      : port_(port), path_(std::move(path)), credential_(std::move(credential)), success_(std::move(success)) {}
  ~WholeReadClient() { disconnect(); }
  WholeReadClient(const WholeReadClient&) = delete;
  WholeReadClient& operator=(const WholeReadClient&) = delete;

  // The reply's body size, or 0 when the reply is not a success. A
  // connection the server ended while it was idle is opened again, as a
  // browser does.
  std::size_t post(const std::string& body) {
    if (fd_ >= 0) {
      char probe;
      if (::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) disconnect();
    }
    if (fd_ < 0) connect();
    const std::string req = "POST " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                            "\r\nConnection: keep-alive\r\nContent-Type: application/json\r\n" + credential_ +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t at = 0; at < req.size();) {
      ssize_t n = ::send(fd_, req.data() + at, req.size() - at, MSG_NOSIGNAL);
      if (n <= 0) die("send");
      at += static_cast<std::size_t>(n);
    }
    std::string head;
    std::size_t end = std::string::npos;
    char buf[65536];
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) die("recv head");
      head.append(buf, static_cast<std::size_t>(n));
    }
    std::size_t length = 0;
    bool closes = false, chunked = false;
    for (std::size_t at = 0; at < end;) {
      const std::size_t eol = head.find("\r\n", at);
      std::string h = head.substr(at, eol - at);
      std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
      if (h.rfind("content-length:", 0) == 0) length = std::stoull(h.substr(15));
      if (h.rfind("connection:", 0) == 0 && h.find("close") != std::string::npos) closes = true;
      if (h.rfind("transfer-encoding:", 0) == 0 && h.find("chunked") != std::string::npos) chunked = true;
      at = eol + 2;
    }
    if (chunked) {
      length = read_chunks(head.substr(end + 4));
    } else {
      room_for(length, 0);
      std::size_t got = std::min(length, head.size() - end - 4);
      std::memcpy(body_.get(), head.data() + end + 4, got);
      while (got < length) {
        ssize_t n = ::recv(fd_, body_.get() + got, length - got, 0);
        if (n <= 0) die("recv body");
        got += static_cast<std::size_t>(n);
      }
    }
    const bool ok = head.rfind("HTTP/1.1 200", 0) == 0 && length >= success_.size() &&
                    std::string_view(body_.get(), success_.size()) == success_;
    if (closes) disconnect();
    return ok ? length : 0;
  }

 private:
  void connect() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) die("connect");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  void disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Room for `length` bytes of body, keeping the first `kept`.
  void room_for(std::size_t length, std::size_t kept) {
    if (length <= room_) return;
    const std::size_t room = std::max(length, room_ * 2);
    std::unique_ptr<char[]> more(new char[room]);
    std::memcpy(more.get(), body_.get(), kept);
    body_ = std::move(more);
    room_ = room;
  }
  // A chunked body, whose first bytes came with the head, gathered into one
  // buffer (kept for the next reply, as its room is); its length.
  std::size_t read_chunks(std::string pending) {
    auto more = [&] {
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) die("recv chunk");
      pending.append(buf, static_cast<std::size_t>(n));
    };
    std::size_t length = 0;
    for (;;) {
      std::size_t eol;
      while ((eol = pending.find("\r\n")) == std::string::npos) more();
      const std::size_t size = std::stoull(pending.substr(0, eol), nullptr, 16);
      pending.erase(0, eol + 2);
      if (size == 0) break;
      room_for(length + size, length);
      const std::size_t first = std::min(size, pending.size());
      std::memcpy(body_.get() + length, pending.data(), first);
      pending.erase(0, first);
      for (std::size_t got = first; got < size;) {
        ssize_t n = ::recv(fd_, body_.get() + length + got, size - got, 0);
        if (n <= 0) die("recv chunk");
        got += static_cast<std::size_t>(n);
      }
      length += size;
      while (pending.size() < 2) more();
      pending.erase(0, 2);
    }
    // No trailers come: the empty line ends the body.
    while (pending.size() < 2) more();
    return length;
  }

  std::uint16_t port_;
  int fd_ = -1;
  std::string path_, credential_, success_;
  std::unique_ptr<char[]> body_;
  std::size_t room_ = 0;
};

// The statements stepped once with every column read once: the floor of a
// listing.
void step_bare(db::DbState& st, const std::vector<std::string>& sqls, std::int64_t bind1 = 0) {
  auto g = st.lock();
  for (const auto& sql : sqls) {
    auto s = g->prepare(sql);
    if (bind1) s.bind(1, bind1);
    bench::step_reading_every_column(s);
  }
}

double bare_sql_ms(db::DbState& st, const std::vector<std::string>& sqls, std::int64_t bind1 = 0) {
  return time_ms(5, [&] { step_bare(st, sqls, bind1); });
}

// The product list's own statements, stepped bare: the products with their
// movement totals, and the profit of every counted sale line.
const std::vector<std::string> kProductsSql = {std::string(orv::products::kProductRowsSql),
                                               std::string(orv::products::kProfitLinesSql)};

void line(const char* figure, double value, double floor, const char* unit = "ms") {
  std::printf("  %-44s %10.2f %s  floor %10.2f %s  ratio %6.2f\n", figure, value, unit, floor, unit, value / floor);
}

// Rounds that time each of `fs` once, in turn, after one untimed round: the
// figures of one round share the machine's load of that moment, so that on
// a machine others use too a ratio compares like with like.
std::vector<std::vector<double>> paired_ms(int runs, const std::vector<std::function<void()>>& fs) {
  for (const auto& f : fs) f();
  std::vector<std::vector<double>> t(fs.size());
  for (int i = 0; i < runs; ++i)
    for (std::size_t k = 0; k < fs.size(); ++k) {
      auto a = Clock::now();
      fs[k]();
      t[k].push_back(ms_since(a));
    }
  return t;
}

// The medians of two paired figures, and the median of their ratios round
// by round.
void paired_line(const char* figure, const std::vector<double>& value, const std::vector<double>& floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < value.size(); ++i) ratios.push_back(value[i] / floor[i]);
  std::printf("  %-44s %10.2f ms  floor %10.2f ms  ratio %6.2f (paired)\n", figure, median(value), median(floor),
              median(ratios));
}

// ---- replies ----------------------------------------------------------------

// A cheap read the page sends on its own connection to the bridge while a
// 100,000-document listing runs on another: its time from sending to its
// reply, against the same read with nothing before it. The read is sent once
// the listing has had 5 ms to take the database; how long it waits is how
// long the listing holds the database in one piece. The same for a cheap
// write (set_setting), which waits for no listing either.
void waiting_read(Stack& s, WholeReadClient& cheap) {
  const std::string listing = json{{"cmd", "get_documents"}, {"args", json::object()}}.dump();
  const int runs = runs_or(5);
  WholeReadClient big(s.bridge->port(), "/__host/invoke", "X-Orvandimax-Token: " + s.bridge->token(), "{\"ok\":true");
  const struct {
    const char* cmd;
    json args;
    const char* figure;
  } calls[] = {
      {"get_setting", {{"key", "bench_key"}}, "cheap read behind the listing / alone"},
      {"set_setting", {{"key", "bench_written"}, {"value", "written"}}, "cheap write behind the listing / alone"},
  };
  for (const auto& c : calls) {
    const std::string body = json{{"cmd", c.cmd}, {"args", c.args}}.dump();
    double alone = time_ms(runs * 4, [&] {
      if (cheap.post(body) == 0) die(std::string("bridge ") + c.cmd);
    });
    std::vector<double> waits;
    double listed = 0;
    for (int i = 0; i < runs; ++i) {
      std::atomic<bool> sent{false};
      std::thread t([&] {
        sent = true;
        auto a = Clock::now();
        if (big.post(listing) == 0) die("bridge get_documents");
        listed = ms_since(a);
      });
      while (!sent) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      auto a = Clock::now();
      if (cheap.post(body) == 0) die(std::string("bridge ") + c.cmd);
      waits.push_back(ms_since(a));
      t.join();
    }
    std::printf("%s on the bridge sent 5 ms into a get_documents of 100,000 documents (%.0f ms)\n", c.cmd, listed);
    line(c.figure, median(waits), alone);
  }
}

void replies() {
  Folder f("replies");
  fs::path file = f.dir / "replies.db";
  std::int64_t product = 0, ledger_account = 0;
  {
    auto c = db::open_database(file);
    if (!c.ok()) die(c.error());
    bench::GenOptions o;
    o.contacts = 100000;
    o.products = 2000;
    o.documents = 100000;
    bench::generate(**c, o);
    db::Tx tx(**c);
    product = (*c)->one_i64("SELECT MIN(id) FROM products").value_or(1);
    for (int i = 0; i < 20000; ++i)
      (*c)->run(
          "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
          "source_type, suggested_sale_price) VALUES (?1, ?2, 3, 2.5, 'purchase', ?3)",
          product, 500 + i % 300, 900 + i % 200);
    tx.commit();
  }
  {
    auto c = db::open_database(file);
    if (!c.ok()) die(c.error());
    // Receipts and payments out, debts and a few cheques of a tenth of the
    // contacts; then one account whose ledger holds the documents' own
    // payments and the receipts, 100,000 rows in all.
    bench::generate_money(**c, {.every_nth_contact = 10});
    db::Tx tx(**c);
    ledger_account =
        (*c)->insert("INSERT INTO financial_accounts (name, account_type, is_active) VALUES ('بانک', 'bank', 1)");
    (*c)->run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "SELECT ?1, payment_date, payment_amount, 'in', 'document_payment', id FROM document_payments "
        "WHERE manual_payment_id IS NULL LIMIT 90000",
        ledger_account);
    (*c)->run(
        "INSERT INTO account_ledger_entries (account_id, entry_date, amount, direction, source_type, source_id) "
        "SELECT ?1, payment_date, amount, 'in', 'manual_payment', id FROM contact_manual_payments "
        "LIMIT 100000 - (SELECT COUNT(*) FROM account_ledger_entries WHERE account_id = ?1)",
        ledger_account);
    (*c)->run(
        "UPDATE financial_accounts SET balance = (SELECT SUM(amount) FROM account_ledger_entries "
        "WHERE account_id = ?1) WHERE id = ?1",
        ledger_account);
    // 50,000 cheques of each kind in every status.
    const char* issued[] = {"issued", "delivered", "cashed", "bounced", "unused"};
    const char* received[] = {"pending", "cashed", "bounced", "transferred"};
    for (int i = 0; i < 50000; ++i) {
      std::string day =
          "2024-" + std::to_string(1 + i % 12 + 100).substr(1) + "-" + std::to_string(1 + i % 28 + 100).substr(1);
      (*c)->run(
          "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, account_number, amount, issue_date, "
          "due_date, payee_name, payee_phone, description, status, sayadi_number, serial_number) "
          "VALUES (?1, 'بانک ملت', 'شعبه مرکزی', '0101010101', ?2, '2024-01-01', ?3, 'گیرنده چک', '09120000000', "
          "'شرح چک صادره', ?4, '1234567890123456', 'A1')",
          "I-" + std::to_string(i), 100000 + i, day, issued[i % 5]);
      (*c)->run(
          "INSERT INTO cheques_received (cheque_number, bank_name, branch_name, account_number, amount, issue_date, "
          "due_date, contact_name, contact_phone, description, status, sayadi_number, serial_number) "
          "VALUES (?1, 'بانک صادرات', 'شعبه بازار', '0202020202', ?2, '2024-01-01', ?3, 'صادرکننده چک', "
          "'09130000000', 'شرح چک دریافتی', ?4, '6543210987654321', 'B2')",
          "R-" + std::to_string(i), 200000 + i, day, received[i % 4]);
    }
    tx.commit();
  }
  Stack s(file);
  auto client = s.client();
  WholeReadClient whole(s.port, s.token);
  WholeReadClient to_bridge(s.bridge->port(), "/__host/invoke", "X-Orvandimax-Token: " + s.bridge->token(),
                            "{\"ok\":true");
  struct Listing {
    const char* name;
    json args;
    std::string body;
    std::vector<std::string> sql;
    std::int64_t bind = 0;
  };
  std::vector<Listing> ls = {
      {"get_contacts (100,000 contacts)",
       json::object(),
       R"({"command":"get_contacts","payload":{}})",
       // The listing's own statements (src/commands/contacts/contacts.cpp).
       {"SELECT id, name, economic_number, national_id, province, city, address_detail, postal_code, "
        "registration_number, COALESCE(NULLIF(TRIM(phone_fax), ''), phone), notes, created_at, created_by "
        "FROM contacts ORDER BY name",
        "SELECT ct.contact_id, t.name FROM contact_tags ct JOIN tags t ON t.id = ct.tag_id "
        "ORDER BY ct.contact_id, ct.slot"}},
      {"get_product_cost_layers (20,000 layers)",
       json{{"productId", product}},
       R"({"command":"get_product_cost_layers","payload":{"product_id":)" + std::to_string(product) + "}}",
       {"SELECT id, product_id, unit_cost, quantity_initial, quantity_remaining, source_type, source_document_id, "
        "COALESCE(suggested_sale_price, 0) AS suggested_sale_price, created_at FROM product_cost_layers "
        "WHERE product_id = ?1 AND quantity_remaining > 0 ORDER BY id ASC"},
       product},
      {"get_products (2,000 products)", json::object(), R"({"command":"get_products","payload":{}})", kProductsSql},
      {"get_documents (100,000 documents)",
       json::object(),
       R"({"command":"get_documents","payload":{}})",
       {std::string(orv::documents::document_list_sql())}},
      // The ledger is read with the statements the command runs, as it ran
      // them (its rows, and the names of what each row came from).
      {"get_account_ledger (100,000 rows)",
       json{{"accountId", ledger_account}},
       R"({"command":"get_account_ledger","payload":{"account_id":)" + std::to_string(ledger_account) + "}}",
       {}},
      {"get_cheques_issued (50,000 cheques)",
       json::object(),
       R"({"command":"get_cheques_issued","payload":{}})",
       {std::string(cheques::cheque_issued_select()) + " WHERE status != 'unused' ORDER BY due_date ASC"}},
      {"get_cheques_received (50,000 cheques)",
       json::object(),
       R"({"command":"get_cheques_received","payload":{}})",
       {std::string(cheques::cheque_received_select()) + " ORDER BY due_date ASC"}},
  };
  // ORV_BENCH_ONLY=text times only the listings whose names hold it (to
  // profile one).
  const char* only = std::getenv("ORV_BENCH_ONLY");
  const int runs = runs_or(5);
  for (auto& l : ls) {
    std::string name = l.name;
    if (only && name.find(only) == std::string::npos) continue;
    std::string cmd = name.substr(0, name.find(' '));
    if (l.sql.empty()) l.sql = bench::statements_of(*s.state, [&] { s.held_page(cmd, l.args); });
    // The bare statements, the page's path on the bridge and the LAN
    // server's, in turn round by round.
    std::size_t bytes = 0;
    const std::string bridge_body = json{{"cmd", cmd}, {"args", l.args}}.dump();
    auto rounds = paired_ms(runs_or(7), {[&] { step_bare(*s.state, l.sql, l.bind); },
                                         [&] {
                                           if (to_bridge.post(bridge_body) == 0) die("bridge " + cmd);
                                         },
                                         [&] {
                                           if ((bytes = whole.post(l.body)) == 0) die("http " + cmd);
                                         }});
    double sql = median(rounds[0]);
    double bridge = median(rounds[1]);
    double page = time_ms(runs, [&] { s.page(cmd, l.args); });
    double gated = time_ms(runs, [&] { s.gate(cmd, l.args); });
    double library = time_ms(runs, [&] {
      if (!s.http(*client, l.body)) die("http " + cmd);
    });
    std::printf("%s, reply %zu bytes\n", l.name, bytes);
    line("in-process call / bare SQL", page, sql);
    paired_line("browser-mode bridge / bare SQL", rounds[1], rounds[0]);
    line("command gate / in-process call", gated, page);
    line("bridge / in-process call", bridge, page);
    paired_line("HTTP / bare SQL", rounds[2], rounds[0]);
    line("HTTP, the library's client / bare SQL", library, sql);
  }
  if (!only || std::string("waiting").find(only) != std::string::npos) waiting_read(s, to_bridge);
}

// ---- lists ------------------------------------------------------------------

// The long lists of the cash flow, the customer relations, the receivables,
// the contact statement, the calendar, the SMS log and campaigns and the
// notifications, at each size: each on the browser-mode bridge
// and over the LAN server (where the command is offered there) against its
// own statements as it ran them, stepped bare, round by round; and its
// growth, the time at one size over the time at the size before, per row.

// A file of `rows` documents, incomes, expenses, CRM tasks and follow-ups,
// SMS log rows and notifications (a tenth as many calendar reminders), with
// a tenth as many contacts, each with its receipts, debts and cheques;
// and a second contact of its own whose statement holds rows/10 documents
// and their payments. Answers that contact.
std::int64_t fill_lists(const fs::path& file, std::int64_t rows) {
  auto c = db::open_database(file);
  if (!c.ok()) die(c.error());
  bench::generate(**c, {.contacts = std::max<std::int64_t>(rows / 10, 10), .documents = rows});
  return bench::add_list_rows(**c, rows);
}

struct Listing {
  std::string cmd;
  json args;
  std::vector<std::string> sql;  // the floor; its statements as the command runs them when empty
};

// One size's figures of one listing: the bridge's and the LAN's medians.
struct ListingFigure {
  double bridge = 0, lan = 0;
};

ListingFigure time_listing(Stack& s, WholeReadClient& whole, WholeReadClient& to_bridge, Listing& l,
                           std::int64_t rows) {
  if (l.sql.empty()) l.sql = bench::statements_of(*s.state, [&] { s.held_page(l.cmd, l.args); });
  const bool remote = find_command(l.cmd)->reach == Reach::everywhere;
  const std::string bridge_body = json{{"cmd", l.cmd}, {"args", l.args}}.dump();
  json remote_args = json::object();
  for (const auto& [k, v] : l.args.items()) {
    std::string snake;
    for (char ch : k)
      snake += std::isupper(static_cast<unsigned char>(ch)) ? std::string("_") + char(ch + 32) : std::string(1, ch);
    remote_args[snake] = v;
  }
  const std::string lan_body = json{{"command", l.cmd}, {"payload", remote_args}}.dump();
  std::size_t bytes = 0;
  // The command in-process too, to tell its own work from the carrier's.
  std::vector<std::function<void()>> fs = {[&] { step_bare(*s.state, l.sql); },
                                           [&] {
                                             if ((bytes = to_bridge.post(bridge_body)) == 0) die("bridge " + l.cmd);
                                           },
                                           [&] { s.page(l.cmd, l.args); }};
  if (remote)
    fs.push_back([&] {
      if (whole.post(lan_body) == 0) die("http " + l.cmd);
    });
  auto rounds = paired_ms(runs_or(7), fs);
  std::printf("%s %s at %lld rows, reply %zu bytes, %zu statements\n", l.cmd.c_str(), l.args.dump().c_str(),
              static_cast<long long>(rows), bytes, l.sql.size());
  paired_line("in-process call / bare SQL", rounds[2], rounds[0]);
  paired_line("browser-mode bridge / bare SQL", rounds[1], rounds[0]);
  ListingFigure f{median(rounds[1]), 0};
  if (remote) {
    paired_line("HTTP / bare SQL", rounds[3], rounds[0]);
    f.lan = median(rounds[3]);
  }
  return f;
}

void lists_section(const std::vector<std::int64_t>& sizes) {
  const char* only = std::getenv("ORV_BENCH_ONLY");
  std::map<std::string, std::vector<std::pair<std::int64_t, ListingFigure>>> seen;
  for (std::int64_t rows : sizes) {
    Folder f(("lists-" + std::to_string(rows)).c_str());
    const std::int64_t contact = fill_lists(f.dir / "lists.db", rows);
    Stack s(f.dir / "lists.db");
    WholeReadClient whole(s.port, s.token);
    WholeReadClient to_bridge(s.bridge->port(), "/__host/invoke", "X-Orvandimax-Token: " + s.bridge->token(),
                              "{\"ok\":true");
    std::vector<Listing> ls = {
        {"get_incomes", json::object(), {}},
        {"get_expenses", json::object(), {}},
        {"get_crm_tasks", json::object(), {}},
        {"get_overdue_crm_tasks", json::object(), {}},
        {"get_crm_interaction_reminders", json::object(), {}},
        {"get_receivables", json::object(), {}},
        {"get_payables", json::object(), {}},
        {"get_contact_transactions", json{{"contactId", contact}}, {}},
        {"get_financial_events", json{{"startDate", "2023-01-01"}, {"endDate", "2025-12-31"}}, {}},
        {"get_calendar_reminders", json{{"startDate", "2023-01-01"}, {"endDate", "2025-12-31"}}, {}},
        {"get_sms_log", json::object(), {}},
        {"get_sms_log", json{{"search", "ویژه"}}, {}},
        {"get_sms_log_count", json::object(), {}},
        {"get_sms_log_count", json{{"search", "ویژه"}}, {}},
        {"get_sms_campaigns", json::object(), {}},
        {"get_notifications", json::object(), {}}};
    for (auto& l : ls) {
      if (only && l.cmd.find(only) == std::string::npos) continue;
      seen[l.cmd + (l.args.empty() ? "" : " " + l.args.dump())].emplace_back(
          rows, time_listing(s, whole, to_bridge, l, rows));
    }
  }
  for (const auto& [cmd, figures] : seen)
    for (std::size_t i = 1; i < figures.size(); ++i) {
      const auto& [small_rows, small] = figures[i - 1];
      const auto& [large_rows, large] = figures[i];
      const double times = static_cast<double>(large_rows) / static_cast<double>(small_rows);
      std::printf("%s growth from %lld to %lld rows: bridge ratio %.2f", cmd.c_str(),
                  static_cast<long long>(small_rows), static_cast<long long>(large_rows),
                  large.bridge / small.bridge / times);
      if (small.lan > 0) std::printf(", LAN ratio %.2f", large.lan / small.lan / times);
      std::printf("\n");
    }
}

// ---- calls -------------------------------------------------------------------

// The fixed cost of one call on each path, from one client that sends its
// next call as soon as the reply has come: get_setting in-process, on the
// bridge and over the LAN server against its one statement stepped bare, in
// rounds of 200 calls of each taking turns. What a path adds above the
// statement is its carrier's own cost, which every call pays, and the LAN
// server's is held against the bridge's.
void calls() {
  Folder f("calls");
  Stack s(f.dir / "calls.db");
  WholeReadClient lan(s.port, s.token);
  WholeReadClient to_bridge(s.bridge->port(), "/__host/invoke", "X-Orvandimax-Token: " + s.bridge->token(),
                            "{\"ok\":true");
  const std::string lan_body = R"({"command":"get_setting","payload":{"key":"bench_key"}})";
  const std::string bridge_body = R"({"cmd":"get_setting","args":{"key":"bench_key"}})";
  const json args = {{"key", "bench_key"}};
  constexpr int kPerRound = 200;
  auto each = [&](const std::function<void()>& one) {
    return [&, one] {
      for (int i = 0; i < kPerRound; ++i) one();
    };
  };
  auto rounds = paired_ms(runs_or(15), {each([&] {
                                          auto g = s.state->lock();
                                          auto st = g->prepare("SELECT value FROM settings WHERE key = ?1");
                                          st.bind(1, std::string("bench_key"));
                                          bench::step_reading_every_column(st);
                                        }),
                                        each([&] { s.page("get_setting", args); }), each([&] {
                                          if (to_bridge.post(bridge_body) == 0) die("bridge get_setting");
                                        }),
                                        each([&] {
                                          if (lan.post(lan_body) == 0) die("http get_setting");
                                        })});
  auto per_call_us = [&](std::size_t k) { return median(rounds[k]) * 1000.0 / kPerRound; };
  const double sql = per_call_us(0);
  std::printf("get_setting from one client, %d calls a round, per call\n", kPerRound);
  line("in-process call / bare SQL", per_call_us(1), sql, "us");
  line("browser-mode bridge / bare SQL", per_call_us(2), sql, "us");
  line("HTTP / bare SQL", per_call_us(3), sql, "us");
  line("LAN above its SQL / bridge above its SQL", per_call_us(3) - sql, per_call_us(2) - sql, "us");
}

// ---- clients ----------------------------------------------------------------

struct Run {
  double per_second = 0, p50 = 0, p99 = 0;
  long failures = 0;
};

Run run_threads(int threads, int calls_each, const std::function<std::function<bool()>()>& make) {
  std::vector<std::vector<double>> lat(threads);
  std::atomic<long> failures{0};
  std::vector<std::function<bool()>> calls;
  for (int t = 0; t < threads; ++t) calls.push_back(make());
  auto start = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int i = 0; i < calls_each; ++i) {
        auto a = Clock::now();
        if (!calls[t]()) ++failures;
        lat[t].push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
      }
    });
  for (auto& th : pool) th.join();
  double secs = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> all;
  for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Run r;
  r.per_second = static_cast<double>(all.size()) / secs;
  r.p50 = all[all.size() / 2];
  r.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  r.failures = failures;
  return r;
}

void clients() {
  Folder f("clients");
  Stack s(f.dir / "clients.db");
  const std::string body = R"({"command":"get_setting","payload":{"key":"bench_key"}})";
  auto in_process = [&] {
    return std::function<bool()>([&] { return s.page("get_setting", json{{"key", "bench_key"}}) > 0; });
  };
  auto over_http = [&] {
    auto c = std::shared_ptr<httplib::Client>(s.client());
    return std::function<bool()>([&s, &body, c] { return s.http(*c, body); });
  };
  // The cheapest fair hand-over there is: the setting's bare statement on the
  // same connection, each thread waiting on its ticket with nothing else to
  // do and never sleeping. What many threads reach this way is what one connection served in
  // call order can give on this machine, whatever the command around it does.
  sqlite3* raw = s.state->lock()->raw();
  sqlite3_stmt* bare_stmt = nullptr;
  if (sqlite3_prepare_v2(raw, "SELECT value FROM settings WHERE key = ?", -1, &bare_stmt, nullptr) != SQLITE_OK)
    die("prepare");
  std::atomic<std::uint64_t> next{0}, serving{0};
  auto bare = [&] {
    return std::function<bool()>([&] {
      const std::uint64_t mine = next.fetch_add(1);
      // Gives the processor up between looks: where threads outnumber
      // processors, a spin that never does leaves the holder waiting to run.
      while (serving.load(std::memory_order_acquire) != mine) sched_yield();
      sqlite3_bind_text(bare_stmt, 1, "bench_key", -1, SQLITE_STATIC);
      bool got = sqlite3_step(bare_stmt) == SQLITE_ROW && sqlite3_column_bytes(bare_stmt, 0) > 0;
      sqlite3_reset(bare_stmt);
      serving.fetch_add(1, std::memory_order_release);
      return got;
    });
  };
  const int total = 64000;
  {
    run_threads(8, 100, bare);
    Run one = run_threads(1, total, bare);
    std::printf("bare statement in ticket order: 1 client %.0f calls/s\n", one.per_second);
    for (int n : {8, 32}) {
      Run r = run_threads(n, total / n, bare);
      char fig[64];
      std::snprintf(fig, sizeof fig, "%d clients: calls/s / 1 client", n);
      line(fig, r.per_second, one.per_second, "/s");
    }
  }
  sqlite3_finalize(bare_stmt);
  for (auto [label, make, calls] : {std::tuple{"in-process", std::function<std::function<bool()>()>(in_process), total},
                                    std::tuple{"HTTP", std::function<std::function<bool()>()>(over_http), total / 8}}) {
    run_threads(8, 100, make);  // warm-up
    Run one = run_threads(1, calls, make);
    std::printf("get_setting %s: 1 client %.0f calls/s, p50 %.1f us, p99 %.1f us\n", label, one.per_second, one.p50,
                one.p99);
    for (int n : {8, 32}) {
      Run r = run_threads(n, calls / n, make);
      char fig[64];
      std::snprintf(fig, sizeof fig, "%d clients: calls/s / 1 client", n);
      line(fig, r.per_second, one.per_second, "/s");
      std::snprintf(fig, sizeof fig, "%d clients: p99 / p50", n);
      line(fig, r.p99, r.p50, "us");
      if (r.failures) std::printf("  failures: %ld\n", r.failures);
    }
  }
}

// ---- products, sale and opening on a generated file ----------------------------

fs::path generated(const Folder& f, std::int64_t documents) {
  fs::path file = f.dir / "generated.db";
  auto c = db::open_database(file);
  if (!c.ok()) die(c.error());
  bench::GenOptions o;
  o.documents = documents;
  o.contacts = 5000;
  o.products = 2000;
  auto t = Clock::now();
  auto n = bench::generate(**c, o);
  std::printf("generated %lld documents, %lld items, %lld payments in %.0f ms\n", static_cast<long long>(n.documents),
              static_cast<long long>(n.items), static_cast<long long>(n.payments), ms_since(t));
  return file;
}

// get_products on a file of each size in turn, in-process and on the
// bridge; its time at each size after the first against the one before.
void products_section(const std::vector<std::int64_t>& sizes) {
  double before = 0;
  std::int64_t before_size = 0;
  for (std::int64_t documents : sizes) {
    Folder f("products");
    fs::path file = generated(f, documents);
    Stack s(file);  // the file's first opening after the generator
    WholeReadClient to_bridge(s.bridge->port(), "/__host/invoke", "X-Orvandimax-Token: " + s.bridge->token(),
                              "{\"ok\":true");
    const std::string body = json{{"cmd", "get_products"}, {"args", json::object()}}.dump();
    double sql = bare_sql_ms(*s.state, kProductsSql);
    double call = time_ms(3, [&] { s.page("get_products", json::object()); });
    double bridge = time_ms(3, [&] {
      if (to_bridge.post(body) == 0) die("bridge get_products");
    });
    std::printf("get_products with 2,000 products at %lld documents: %.1f ms in-process\n",
                static_cast<long long>(documents), call);
    line("in-process call / bare SQL", call, sql);
    line("browser-mode bridge / bare SQL", bridge, sql);
    if (before > 0) {
      char fig[80];
      std::snprintf(fig, sizeof fig, "growth, %.0fx the documents: time / time",
                    double(documents) / double(before_size));
      line(fig, call, before);
    }
    before = call;
    before_size = documents;
  }
}

void sale(std::int64_t used_up) {
  Folder f("sale");
  auto c = db::open_database(f.dir / "sale.db");
  if (!c.ok()) die(c.error());
  db::Connection& db = **c;
  std::int64_t product_a = 0, product_b = 0, doc = 0;
  {
    db::Tx tx(db);
    product_a = db.insert("INSERT INTO products (code, name, sale_price, purchase_price) VALUES ('1', 'a', 1000, 600)");
    product_b = db.insert("INSERT INTO products (code, name, sale_price, purchase_price) VALUES ('2', 'b', 1000, 600)");
    doc = db.insert("INSERT INTO documents (type, document_type, date) VALUES ('purchase', 'purchase', '2024-01-01')");
    // Product a: many used-up layers before its open ones; product b: only open ones.
    for (std::int64_t i = 0; i < used_up; ++i)
      db.run(
          "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
          "source_type, source_document_id) VALUES (?1, 500, 1, 0, 'purchase', ?2)",
          product_a, doc);
    for (auto p : {product_a, product_b})
      for (int i = 0; i < 1000; ++i)
        db.run(
            "INSERT INTO product_cost_layers (product_id, unit_cost, quantity_initial, quantity_remaining, "
            "source_type, source_document_id) VALUES (?1, 500, 1000, 1000, 'purchase', ?2)",
            p, doc);
    db.run("UPDATE products SET current_stock = 1000000");
    tx.commit();
  }
  auto one_unit = [&](std::int64_t product) {
    return time_ms(21, [&] {
      db::Tx tx(db);
      auto sale = db.insert("INSERT INTO documents (type, document_type, date) VALUES ('sale', 'sale', '2024-02-01')");
      auto item = db.insert(
          "INSERT INTO document_items (document_id, product_id, quantity, unit_price) VALUES (?1, ?2, 1, 1000)", sale,
          product);
      cost_layers::apply_document_cost_layers(db, sale, "sale", "invoice", "confirmed",
                                              {{std::nullopt, std::nullopt, item, product, 1.0, 1000}});
      // Rolled back: every run meets the same layers.
    });
  };
  double with = one_unit(product_a), without = one_unit(product_b);
  std::printf("one-unit FIFO sale, %lld used-up layers and 1,000 open ones\n", static_cast<long long>(used_up));
  line("sale / the same sale with none used up", with, without);
}

void opening(std::int64_t documents) {
  Folder f("opening");
  fs::path file = generated(f, documents);
  double first = 0;
  {
    auto t = Clock::now();
    auto c = db::open_database(file);  // the first opening prepares whatever the generator left
    first = ms_since(t);
    if (!c.ok()) die(c.error());
  }
  const int runs = runs_or(7);
  double prepared = time_ms(runs, [&] {
    auto c = db::open_database(file);
    if (!c.ok()) die(c.error());
  });
  double bare = time_ms(runs, [&] {
    sqlite3* h = nullptr;
    sqlite3_open_v2(file.string().c_str(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(h, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  });
  std::printf("opening a file of %lld documents (first opening after the generator %.1f ms)\n",
              static_cast<long long>(documents), first);
  line("prepared file / bare open and schema read", prepared, bare);
}

// ---- memory -----------------------------------------------------------------

std::size_t resident_mib() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0, resident = 0;
  if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

void memory(std::int64_t documents) {
  Folder f("memory");
  fs::path file = f.dir / "memory.db";
  {
    auto c = db::open_database(file);
    if (!c.ok()) die(c.error());
    bench::GenOptions o;
    o.documents = documents;
    o.contacts = 10000;
    o.products = 2000;
    o.items_per_document = 5;
    o.exact_items = true;
    auto t = Clock::now();
    auto n = bench::generate(**c, o);
    std::printf("generated %lld documents, %lld items in %.0f ms\n", static_cast<long long>(n.documents),
                static_cast<long long>(n.items), ms_since(t));
  }
  Stack s(file);
  // The client lives in this process too: it is gone before the figure is read.
  auto whole = std::make_unique<WholeReadClient>(s.port, s.token);
  if (whole->post(R"({"command":"get_setting","payload":{"key":"bench_key"}})") == 0) die("get_setting");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::size_t idle = resident_mib();
  std::atomic<std::size_t> peak{0};
  std::atomic<bool> watching{true};
  std::thread watch([&] {
    while (watching) {
      peak = std::max(peak.load(), resident_mib());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  auto t = Clock::now();
  std::size_t bytes = whole->post(R"({"command":"get_documents","payload":{}})");
  if (bytes == 0) die("get_documents");
  const double took = ms_since(t);
  whole.reset();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const std::size_t after = resident_mib();
  watching = false;
  watch.join();
  std::printf("get_documents of %lld documents over the LAN server: %zu bytes in %.0f ms, resident at most %zu MiB\n",
              static_cast<long long>(documents), bytes, took, peak.load());
  line("resident 5 s after the listing / idle", static_cast<double>(after), static_cast<double>(idle), "MiB");
}

}  // namespace

int main(int argc, char** argv) {
  bound_heap_memory();  // as main does, before any thread starts
  // The in-process calls on this thread do not take the room the bridge keeps
  // for its next long reply, which no thread of the program but the bridge's
  // would take between the page's calls.
  rec::leave_sent_room();
  std::string section = argc > 1 ? argv[1] : "";
  std::int64_t n = argc > 2 ? std::atoll(argv[2]) : 100000;
  std::vector<std::int64_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes.push_back(n);
  if (section == "replies")
    replies();
  else if (section == "lists")
    lists_section(sizes);
  else if (section == "clients")
    clients();
  else if (section == "calls")
    calls();
  else if (section == "products")
    products_section(sizes);
  else if (section == "sale")
    sale(n);
  else if (section == "opening")
    opening(n);
  else if (section == "memory")
    memory(n);
  else
    die("usage: foundation replies|lists|calls|clients|products|sale|opening|memory [documents or used-up layers...]");
  return 0;
}
