// Browser mode over real HTTP: the page with its policy header, the bridge's
// refusals (token, Host, Origin) that run nothing, the one dispatcher thread,
// the close request and the test endpoints.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "host/browser_host.h"
#include "host/raw_http.h"
#include "host/serve.h"
#include "support/packed_list.h"
#include "support/test_app.h"
#include "table/command.h"

extern const orv::host::EmbeddedTable orv_fixture_table;

namespace orv::host {
namespace {

std::atomic<int> probe_runs{0};
std::atomic<int> probe_in_flight{0};
std::atomic<int> probe_overlaps{0};
std::mutex probe_m;
std::set<std::thread::id> probe_threads;

Result<std::int64_t> host_test_probe(App&, std::int64_t n) {
  if (++probe_in_flight > 1) ++probe_overlaps;
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  {
    std::lock_guard<std::mutex> l(probe_m);
    probe_threads.insert(std::this_thread::get_id());
  }
  ++probe_runs;
  --probe_in_flight;
  return n * 2;
}
// An inline command that runs until the test lets it go (or a few seconds pass).
std::mutex hold_m;
std::condition_variable hold_cv;
bool hold_entered = false, hold_released = false;
Result<std::int64_t> host_test_hold(App&) {
  std::unique_lock<std::mutex> l(hold_m);
  hold_entered = true;
  hold_cv.notify_all();
  hold_cv.wait_for(l, std::chrono::seconds(5), [] { return hold_released; });
  return 1;
}
std::set<std::thread::id> task_threads;
Result<std::int64_t> host_test_task(App&, std::int64_t n) {
  std::lock_guard<std::mutex> l(probe_m);
  task_threads.insert(std::this_thread::get_id());
  return n + 1;
}
// `n` records, a day the same for a hundred of them.
Result<json> host_test_list(App&, std::int64_t n) {
  json rows = json::array();
  for (std::int64_t i = 0; i < n; ++i) rows.push_back({{"id", i}, {"day", "1403-01-" + std::to_string(10 + i / 100)}});
  return rows;
}

// Everything a streamed reply sends, taken as a reader that never goes away
// would take it; `chunks` counts the pieces.
std::string drain(StreamedReply& stream, int* chunks = nullptr) {
  std::string sent;
  for (bool more = true; more;) {
    std::string chunk;
    more = stream.take(chunk, [] { return false; });
    sent += chunk;
    if (chunks) ++*chunks;
  }
  return sent;
}

const Registration host_probes{command("host_test_probe", Runs::inline_, host_test_probe, arg<std::int64_t>("n")),
                               command("host_test_list", Runs::inline_, host_test_list, arg<std::int64_t>("n")),
                               command("host_test_hold", Runs::inline_, host_test_hold),
                               command("host_test_task", Runs::task, host_test_task, arg<std::int64_t>("n"))};

class Browser : public ::testing::Test {
 protected:
  void start(bool hooks) {
    host = std::make_unique<BrowserHost>(orv_fixture_table, BrowserOptions{0, hooks});
    auto bound = host->bind();
    ASSERT_TRUE(bound.ok()) << bound.error();
    t.app.host = host.get();
    host->start(t.app);
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    probe_runs = 0;
  }
  void TearDown() override {
    client.reset();
    if (host) host->stop();
  }
  httplib::Headers good() const { return {{"X-Orvandimax-Token", host->token()}}; }
  httplib::Result post(const std::string& path, const json& body, httplib::Headers headers) {
    return client->Post(path.c_str(), headers, body.dump(), "application/json");
  }
  json value_of(const httplib::Result& r) { return json::parse(r->body); }

  test::TestApp t;
  std::unique_ptr<BrowserHost> host;
  std::unique_ptr<httplib::Client> client;
};

// The window's bridge hands out the replies the window holds, once each, to
// the window's page alone: with the token, from its origin or none, and to
// the browser's question before such a request only for that origin. It
// serves no page and runs no operation.
TEST(WindowBridge, HandsHeldRepliesToTheWindowsPageAlone) {
  test::TestApp t;
  BrowserHost bridge(orv_fixture_table, BrowserOptions{0, false, "orvandimax://localhost"});
  ASSERT_TRUE(bridge.bind().ok());
  bridge.start(t.app);
  httplib::Client c("127.0.0.1", bridge.port());
  const std::string text = "[" + std::string(100000, '1') + "]";
  auto fetch = [&](const std::string& ticket, httplib::Headers h) {
    return c.Post("/__host/reply", h, json{{"ticket", ticket}}.dump(), "application/json");
  };
  const httplib::Headers page{{"X-Orvandimax-Token", bridge.token()}, {"Origin", "orvandimax://localhost"}};

  const std::string ticket = bridge.hold_reply(std::string(text));
  for (const httplib::Headers& h :
       {httplib::Headers{{"Origin", "orvandimax://localhost"}},
        httplib::Headers{{"X-Orvandimax-Token", bridge.token()}, {"Origin", "http://example.org"}}}) {
    auto r = fetch(ticket, h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
  }
  auto r = fetch(ticket, page);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"ok":true,"value":)" + text + "}");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "orvandimax://localhost");
  auto again = fetch(ticket, page);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 404);

  // A held list of records asked for naming its keys once goes in that form,
  // the same as if it had been rewritten whole, though it goes in pieces.
  std::string records = "[";
  for (int i = 0; i < 12000; ++i)
    records += (i ? "," : "") + json{{"id", i}, {"day", "1403-01-" + std::to_string(10 + i / 1000)}}.dump();
  records += "]";
  ASSERT_GT(records.size(), rec::kStreamPiece);
  httplib::Headers keyed = page;
  keyed.emplace("X-Orvandimax-Rows", "keys-once");
  auto once = fetch(bridge.hold_reply(std::string(records)), keyed);
  ASSERT_TRUE(once);
  EXPECT_EQ(once->status, 200);
  std::string whole = R"({"ok":true,)";
  rec::KeysOnce().feed(records, whole);
  EXPECT_EQ(once->body, whole + "}");
  EXPECT_EQ(once->body.find("{\"ok\":true,\"keys\":[\"day\",\"id\"],\"value\":[\n[\"1403-01-10\",0],\n[,1],"), 0u);

  httplib::Headers ask{{"Origin", "orvandimax://localhost"}, {"Access-Control-Request-Method", "POST"}};
  auto asked = c.Options("/__host/reply", ask);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->status, 204);
  EXPECT_EQ(asked->get_header_value("Access-Control-Allow-Origin"), "orvandimax://localhost");
  EXPECT_NE(asked->get_header_value("Access-Control-Allow-Headers").find("X-Orvandimax-Token"), std::string::npos);
  auto stranger = c.Options("/__host/reply", {{"Origin", "http://example.org"}});
  ASSERT_TRUE(stranger);
  EXPECT_EQ(stranger->status, 403);
  EXPECT_EQ(stranger->get_header_value("Access-Control-Allow-Origin"), "");

  httplib::Headers token{{"X-Orvandimax-Token", bridge.token()}};
  auto page_file = c.Get("/", token);
  ASSERT_TRUE(page_file);
  EXPECT_EQ(page_file->status, 404);
  auto op = c.Post("/__host/invoke", token, R"({"cmd":"host_test_probe","args":{"n":1}})", "application/json");
  ASSERT_TRUE(op);
  EXPECT_EQ(op->status, 404);
  bridge.stop();
}

// A list still being written goes out to the page as it comes, whole and in
// order, under the same checks as a held reply; a failure after some rows
// closes it as a failure that a reader of the whole text and the page's list
// reader both see, never as a shorter list.
TEST(WindowBridge, StreamsAListWhileItIsWrittenAndEndsItAsItsOutcome) {
  test::TestApp t;
  BrowserHost bridge(orv_fixture_table, BrowserOptions{0, false, "orvandimax://localhost"});
  ASSERT_TRUE(bridge.bind().ok());
  bridge.start(t.app);
  const httplib::Headers page{{"X-Orvandimax-Token", bridge.token()}, {"Origin", "orvandimax://localhost"}};
  const std::string host = "127.0.0.1:" + std::to_string(bridge.port());

  for (const bool fails : {false, true})
    for (const std::string_view form : {"", "keys-once", "packed"}) {
      SCOPED_TRACE(fails ? "failing" : "complete");
      SCOPED_TRACE(form.empty() ? "records" : form);
      const bool keys_once = form == "keys-once";
      std::promise<std::string> opened;
      auto stream = std::make_shared<StreamedReply>(BrowserHost::new_ticket(), [&](StreamedReply& r) {
        bridge.hold_stream(r.shared_from_this());
        opened.set_value(r.ticket());
      });
      // The writer goes on only once the page has begun to read: what it has
      // read by then went out before the list was whole.
      std::promise<void> reading;
      std::thread writer([&, stream] {
        std::string rows = "[";
        for (int i = 0; i < 3000; ++i) {
          if (i) rows += ',';
          rows += json{{"id", i}, {"name", "ردیف " + std::to_string(i) + " \"،\""}}.dump();
          if (i % 500 == 499) {
            stream->piece(rows);
            rows.clear();
            if (i == 499) reading.get_future().wait_for(std::chrono::seconds(10));
          }
        }
        if (fails)
          stream->finish(false, "پایگاه داده در دست برنامه دیگری است");
        else
          stream->finish(true, rows + "]");
      });
      const std::string ticket = opened.get_future().get();
      httplib::Client c("127.0.0.1", bridge.port());
      for (const httplib::Headers& h :
           {httplib::Headers{{"Origin", "orvandimax://localhost"}},
            httplib::Headers{{"X-Orvandimax-Token", bridge.token()}, {"Origin", "http://example.org"}},
            httplib::Headers{{"X-Orvandimax-Token", bridge.token()}, {"Host", "localhost:" + host.substr(10)}}}) {
        auto r = c.Post("/__host/reply", h, json{{"ticket", ticket}}.dump(), "application/json");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
      }
      std::string body;
      bool early = false;
      httplib::Request req;
      req.method = "POST";
      req.path = "/__host/reply";
      req.headers = page;
      req.set_header("Accept-Encoding", "gzip, deflate, br");
      req.set_header("Content-Type", "application/json");
      if (!form.empty()) req.set_header("X-Orvandimax-Rows", std::string(form));
      req.body = json{{"ticket", ticket}}.dump();
      req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
        body.append(data, n);
        if (!early) {
          early = true;
          reading.set_value();
        }
        return true;
      };
      httplib::Response res;
      httplib::Error error = httplib::Error::Success;
      const bool sent = c.send(req, res, error);
      writer.join();
      ASSERT_TRUE(sent) << httplib::to_string(error);
      EXPECT_EQ(res.status, 200);
      EXPECT_TRUE(early);
      EXPECT_EQ(res.get_header_value("Content-Encoding"), "");
      EXPECT_EQ(res.get_header_value("Access-Control-Allow-Origin"), "orvandimax://localhost");
      if (form == "packed") {
        const std::string_view open = R"({"ok":true,)";
        ASSERT_EQ(body.find(open), 0u);
        auto read = test::read_packed(std::string_view(body).substr(open.size()));
        ASSERT_TRUE(read) << "not packed";
        EXPECT_EQ(read->after, fails ? R"(,"ok":false,"error":"پایگاه داده در دست برنامه دیگری است"})" : "}");
        // the rows that came before a failure count for nothing to the reader
        if (!fails) {
          ASSERT_EQ(read->rows.size(), 3000u);
          for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(read->rows[i], (ojson{{"id", i}, {"name", "ردیف " + std::to_string(i) + " \"،\""}}));
        }
        EXPECT_GT(read->frames, 3u);
        auto again = c.Post("/__host/reply", page, json{{"ticket", ticket}}.dump(), "application/json");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 404);
        continue;
      }
      json got = json::parse(body);
      // Asked for, the rows come as their values under keys named once, each
      // on a line of its own.
      EXPECT_EQ(body.find(keys_once ? "{\"ok\":true,\"keys\":[\"id\",\"name\"],\"value\":[\n[0,"
                                    : R"({"ok":true,"value":[{"id":0,)"),
                0u);
      if (keys_once) {
        EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 3000);
      }
      if (fails) {
        EXPECT_EQ(got["ok"], false);
        EXPECT_EQ(got["error"], "پایگاه داده در دست برنامه دیگری است");
      } else {
        EXPECT_EQ(got["ok"], true);
        ASSERT_EQ(got["value"].size(), 3000u);
        for (int i = 0; i < 3000; ++i) {
          const json& row = got["value"][i];
          ASSERT_EQ(keys_once ? row[0] : row["id"], i);
        }
        EXPECT_EQ(keys_once ? got["value"][2999][1] : got["value"][2999]["name"], "ردیف 2999 \"،\"");
      }
      auto again = c.Post("/__host/reply", page, json{{"ticket", ticket}}.dump(), "application/json");
      ASSERT_TRUE(again);
      EXPECT_EQ(again->status, 404);
    }
  // A call whose reply never reached a piece is no stream: it is answered as ever.
  StreamedReply idle(BrowserHost::new_ticket(), nullptr);
  EXPECT_FALSE(idle.finish(true, "[1]"));
  bridge.stop();
}

// A list whose rows all came at once goes out rewritten a piece at a time,
// the same text as if it had been rewritten whole.
TEST(WindowBridge, AListThatCameAtOnceGoesNamingItsKeysOnceInPieces) {
  StreamedReply stream(BrowserHost::new_ticket(), nullptr);
  stream.keys_once();
  std::string rows = "[";
  for (int i = 0; i < 20000; ++i)
    rows += (i ? "," : "") + json{{"id", i}, {"name", "ردیف " + std::to_string(i)}, {"none", nullptr}}.dump();
  stream.piece(rows);
  ASSERT_TRUE(stream.finish(true, "]"));
  int chunks = 0;
  const std::string sent = drain(stream, &chunks);
  std::string whole = R"({"ok":true,)";
  rec::KeysOnce().feed(rows + "]}", whole);
  EXPECT_EQ(sent, whole);
  EXPECT_GT(chunks, 2);
}

// A list its writer wrote packed, for a page that said it reads it so, goes
// out as it came, after the reply's opening; a failure after its rows ends
// the list first. A fetch that asks for another form gets a failure in
// Persian instead of bytes it cannot read.
TEST(WindowBridge, AListWrittenPackedGoesAsItCameAndEndsAsItsOutcome) {
  std::string list = "[";
  for (int i = 0; i < 3000; ++i)
    list += (i ? "," : "") + json{{"id", i}, {"name", "ردیف \"" + std::to_string(i)}}.dump();
  list += "]";
  std::string packed;
  rec::PackedList().feed(list, packed);
  ASSERT_EQ(packed[0], static_cast<char>(rec::packed::kStart));
  // The writer hands on whole frames: the first piece is the list's head and its first frame.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v * 256 + static_cast<unsigned char>(packed[at + k]);
    return v;
  };
  const std::size_t first_frame = 5 + u32(1);
  ASSERT_EQ(packed[first_frame], static_cast<char>(rec::packed::kFrame));
  const std::size_t cut = first_frame + 5 + u32(first_frame + 1);
  ASSERT_LT(cut, packed.size() - 1);
  for (const bool fails : {false, true})
    for (const bool reads_packed : {true, false}) {
      SCOPED_TRACE(fails ? "failing" : "complete");
      SCOPED_TRACE(reads_packed ? "read packed" : "read as text");
      StreamedReply stream(BrowserHost::new_ticket(), nullptr);
      stream.reader_packs();
      EXPECT_TRUE(stream.packs());
      if (reads_packed) stream.packed();
      stream.piece(std::string_view(packed).substr(0, cut));
      if (fails) {
        ASSERT_TRUE(stream.finish(false, "پایگاه داده در دست برنامه دیگری است"));
      } else {
        // the rest of the list and its end, as the writer left them
        ASSERT_TRUE(stream.finish(true, packed.substr(cut)));
      }
      const std::string sent = drain(stream);
      if (!reads_packed) {
        EXPECT_EQ(
            json::parse(sent),
            (json{{"ok", false}, {"error", "پاسخ برنامه برای این صفحه خوانده نشد. صفحه را دوباره بارگذاری کنید."}}));
        continue;
      }
      const std::string_view open = R"({"ok":true,)";
      ASSERT_EQ(sent.find(open), 0u);
      auto read = test::read_packed(std::string_view(sent).substr(open.size()));
      ASSERT_TRUE(read) << "not packed";
      if (fails) {
        EXPECT_EQ(read->after, R"(,"ok":false,"error":"پایگاه داده در دست برنامه دیگری است"})");
      } else {
        EXPECT_EQ(read->after, "}");
        EXPECT_EQ(read->rows, ojson::parse(list));
      }
    }
  // A list written as its text for such a page is rewritten as ever.
  StreamedReply text(BrowserHost::new_ticket(), nullptr);
  text.reader_packs();
  text.packed();
  text.piece(list.substr(0, list.size() - 1));
  ASSERT_TRUE(text.finish(true, "]"));
  const std::string sent = drain(text);
  std::string want = R"({"ok":true,)";
  rec::PackedList().feed(list + "}", want);
  EXPECT_EQ(sent, want);
}

TEST_F(Browser, CommandRepliesAreNotCompressedForBrowsersThatAcceptBrotli) {
  start(false);
  client->set_decompress(false);
  auto h = good();
  h.emplace("Accept-Encoding", "gzip, deflate, br");
  auto r = post("/__host/invoke", {{"cmd", "host_test_probe"}, {"args", {{"n", 21}}}}, h);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(value_of(r)["value"], 42) << r->body;
}

// A long list goes to a reader that asks for it naming its keys once, as the
// window's replies do; a short one, and one for any other reader, as ever.
TEST_F(Browser, ALongListGoesNamingItsKeysOnceToAReaderThatAsks) {
  start(false);
  auto keyed = good();
  keyed.emplace("X-Orvandimax-Rows", "keys-once");
  auto list = [&](int n, const httplib::Headers& h) {
    auto r = post("/__host/invoke", {{"cmd", "host_test_list"}, {"args", {{"n", n}}}}, h);
    EXPECT_TRUE(r && r->status == 200);
    return r ? r->body : std::string();
  };
  const std::string plain = list(4000, good());
  const std::string_view before = R"({"ok":true,"value":)";
  ASSERT_EQ(plain.find(before), 0u);
  ASSERT_EQ(json::parse(plain)["value"].size(), 4000u);
  std::string once = R"({"ok":true,)";
  rec::KeysOnce().feed(std::string_view(plain).substr(before.size(), plain.size() - before.size() - 1), once);
  EXPECT_EQ(list(4000, keyed), once + "}");
  EXPECT_EQ(once.find("{\"ok\":true,\"keys\":[\"day\",\"id\"],\"value\":[\n[\"1403-01-10\",0],\n[,1],"), 0u);
  EXPECT_EQ(list(3, keyed), list(3, good()));
  EXPECT_EQ(list(3, good()).find(R"({"ok":true,"value":[{"day":)"), 0u);
  // and packed to one that asks for that
  auto packed = good();
  packed.emplace("X-Orvandimax-Rows", "packed");
  const std::string sent = list(4000, packed);
  ASSERT_EQ(sent.find(R"({"ok":true,)"), 0u);
  auto read = test::read_packed(std::string_view(sent).substr(std::string_view(R"({"ok":true,)").size()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->rows, ojson::parse(plain)["value"]);
  EXPECT_EQ(read->after, "}");
  EXPECT_EQ(list(3, packed), list(3, good()));
}

// Small calls on a kept connection answer at once: a reply whose header and
// body went out as two writes used to wait for the browser's delayed
// acknowledgement, about 40 ms, on most calls.
TEST_F(Browser, SmallCallsOnAKeptConnectionDoNotWaitForAcknowledgements) {
  start(false);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);  // as a browser does: the request itself goes out at once
  auto call = [&] {
    auto started = std::chrono::steady_clock::now();
    auto r = post("/__host/zoom", {{"factor", 1}}, good());
    EXPECT_TRUE(r && r->status == 200 && r->body == R"({"ok":true,"value":null})");
    return std::chrono::steady_clock::now() - started;
  };
  call();  // the connection is made
  // Without TCP_NODELAY most small replies wait for the client's delayed
  // acknowledgement, about 40 ms; a loaded machine delays a call now and then,
  // but not most of them.
  int stalled = 0;
  for (int i = 0; i < 10; ++i)
    if (call() >= std::chrono::milliseconds(35)) ++stalled;
  EXPECT_LE(stalled, 2) << "calls of 35 ms or more, of 10";
}

TEST_F(Browser, ThePageIsServedWithItsPolicyHeader) {
  start(false);
  auto r = client->Get("/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html");
  EXPECT_EQ(r->get_header_value("Content-Security-Policy"), kContentSecurityPolicy);
  EXPECT_NE(r->body.find("<div id=\"root\"></div>"), std::string::npos);

  auto route = client->Get("/documents/5");  // a client-side route: the entry page
  ASSERT_TRUE(route);
  EXPECT_EQ(route->body, r->body);
  auto font = client->Get("/assets/fonts/Sample%20Font.ttf");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->get_header_value("Content-Type"), "font/ttf");
  EXPECT_EQ(font->get_header_value("Content-Security-Policy"), kContentSecurityPolicy);
  EXPECT_EQ(font->body, serve_path(orv_fixture_table, "/assets/fonts/Sample Font.ttf")->body);
  auto js = client->Get("/assets/app.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript");
}

// The page's files go out as the table keeps them to a browser that reads
// brotli, and plain to one that does not: compressed again on every request,
// the main script took seconds before the page could start.
TEST_F(Browser, PageFilesGoOutAsStoredToBrowsersThatReadBrotli) {
  start(false);
  client->set_decompress(false);
  const EmbeddedFile* stored = resolve_path(orv_fixture_table, "/assets/app.js");
  ASSERT_NE(stored, nullptr);
  const std::string kept(reinterpret_cast<const char*>(stored->data), stored->size);
  const std::string plain = serve_path(orv_fixture_table, "/assets/app.js")->body;
  ASSERT_NE(kept, plain);

  auto br = client->Get("/assets/app.js", {{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  ASSERT_TRUE(br);
  EXPECT_EQ(br->status, 200);
  EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(br->get_header_value("Vary"), "Accept-Encoding");
  EXPECT_EQ(br->get_header_value("Content-Type"), "text/javascript");
  EXPECT_EQ(br->get_header_value("Content-Security-Policy"), kContentSecurityPolicy);
  EXPECT_EQ(br->body, kept);
  auto decoded = brotli_decompress(reinterpret_cast<const unsigned char*>(br->body.data()), br->body.size());
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, plain);

  // a client-side route answers with the entry page, stored as it is too
  auto route = client->Get("/documents", {{"Accept-Encoding", "br"}});
  ASSERT_TRUE(route);
  const EmbeddedFile* entry = resolve_path(orv_fixture_table, "/index.html");
  EXPECT_EQ(route->body, std::string(reinterpret_cast<const char*>(entry->data), entry->size));

  auto identity = client->Get("/assets/app.js", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(identity->get_header_value("Vary"), "Accept-Encoding");
  EXPECT_EQ(identity->body, plain);
}

TEST_F(Browser, BridgeRequestsWithoutTokenHostOrOwnOriginRunNothing) {
  start(true);
  const std::string own_host = "127.0.0.1:" + std::to_string(host->port());
  const std::string own_origin = host->origin();
  struct Case {
    std::string_view what;
    httplib::Headers headers;
  } refused[] = {
      {"no token", {}},
      {"wrong token", {{"X-Orvandimax-Token", std::string(host->token()).replace(0, 1, "x")}}},
      {"short token", {{"X-Orvandimax-Token", host->token().substr(0, 10)}}},
      {"other Host", {{"X-Orvandimax-Token", host->token()}, {"Host", "localhost:" + std::to_string(host->port())}}},
      {"rebound Host", {{"X-Orvandimax-Token", host->token()}, {"Host", "evil.example"}}},
      {"other port", {{"X-Orvandimax-Token", host->token()}, {"Host", "127.0.0.1:1"}}},
      {"foreign Origin", {{"X-Orvandimax-Token", host->token()}, {"Origin", "http://evil.example"}}},
      {"null Origin", {{"X-Orvandimax-Token", host->token()}, {"Origin", "null"}}},
      {"sibling Origin",
       {{"X-Orvandimax-Token", host->token()}, {"Origin", "http://localhost:" + std::to_string(host->port())}}},
  };
  for (const auto& c : refused) {
    auto a = post("/__host/invoke", {{"cmd", "host_test_probe"}, {"args", {{"n", 1}}}}, c.headers);
    auto b = post("/__host/open", {{"url", "https://example.org/x"}}, c.headers);
    auto d = post("/__host/test/request-close", json::object(), c.headers);
    auto e = client->Get("/__host/test/launches", c.headers);
    for (auto* r : {&a, &b, &d, &e}) {
      ASSERT_TRUE(*r) << c.what;
      EXPECT_EQ((*r)->status, 403) << c.what;
    }
  }
  // The token only counts in the query for the event stream.
  auto q = client->Post(("/__host/invoke?token=" + host->token()).c_str(),
                        json{{"cmd", "host_test_probe"}, {"args", {{"n", 1}}}}.dump(), "application/json");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->status, 403);

  EXPECT_EQ(probe_runs, 0);
  EXPECT_FALSE(host->closed());
  auto launches = client->Get("/__host/test/launches", good());
  ASSERT_TRUE(launches);
  EXPECT_EQ(value_of(launches)["value"], json::array());

  // Without an Origin, or with our own, the same requests run.
  auto plain = post("/__host/invoke", {{"cmd", "host_test_probe"}, {"args", {{"n", 21}}}}, good());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 200);
  EXPECT_EQ(value_of(plain), (json{{"ok", true}, {"value", 42}}));
  auto own = post("/__host/open", {{"url", "https://example.org/x"}},
                  {{"X-Orvandimax-Token", host->token()}, {"Origin", own_origin}, {"Host", own_host}});
  ASSERT_TRUE(own);
  EXPECT_EQ(value_of(own), (json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(value_of(client->Get("/__host/test/launches", good()))["value"], json::array({"https://example.org/x"}));
  EXPECT_EQ(probe_runs, 1);
}

// A second instance on the same port must not share it (and take half of
// the first one's calls): it cannot bind, and says why.
TEST_F(Browser, ASecondHostCannotTakeTheSamePort) {
  start(false);
  BrowserHost second(orv_fixture_table, BrowserOptions{host->port(), false});
  auto bound = second.bind();
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error(), "cannot listen on 127.0.0.1:" + std::to_string(host->port()) + ": Address already in use");
  auto r = post("/__host/invoke", {{"cmd", "host_test_probe"}, {"args", {{"n", 4}}}}, good());
  ASSERT_TRUE(r);
  EXPECT_EQ(value_of(r), (json{{"ok", true}, {"value", 8}}));
}

TEST_F(Browser, InlineCommandsRunOneAtATimeOnTheDispatcherThread) {
  start(false);
  {
    std::lock_guard<std::mutex> l(probe_m);
    probe_threads.clear();
  }
  probe_overlaps = 0;
  std::vector<std::future<json>> replies;
  for (int i = 0; i < 8; ++i)
    replies.push_back(std::async(std::launch::async, [this, i] {
      httplib::Client c("127.0.0.1", host->port());
      auto r = c.Post("/__host/invoke", good(), json{{"cmd", "host_test_probe"}, {"args", {{"n", i}}}}.dump(),
                      "application/json");
      return r ? json::parse(r->body) : json();
    }));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(replies[i].get(), (json{{"ok", true}, {"value", 2 * i}}));
  EXPECT_EQ(probe_overlaps, 0);
  std::lock_guard<std::mutex> l(probe_m);
  EXPECT_EQ(probe_threads.size(), 1u);
  EXPECT_EQ(probe_threads.count(std::this_thread::get_id()), 0u);
}

// A task goes to the gate from the connection that read it: it is answered
// while an inline command holds the dispatcher, which it used to wait for.
TEST_F(Browser, TasksDoNotWaitBehindAnInlineCommand) {
  start(false);
  {
    std::lock_guard<std::mutex> l(hold_m);
    hold_entered = hold_released = false;
  }
  auto release = [] {
    std::lock_guard<std::mutex> l(hold_m);
    hold_released = true;
    hold_cv.notify_all();
  };
  auto held = std::async(std::launch::async, [this] {
    httplib::Client c("127.0.0.1", host->port());
    auto r = c.Post("/__host/invoke", good(), R"({"cmd":"host_test_hold"})", "application/json");
    return r ? json::parse(r->body) : json();
  });
  {
    std::unique_lock<std::mutex> l(hold_m);
    ASSERT_TRUE(hold_cv.wait_for(l, std::chrono::seconds(5), [] { return hold_entered; }));
  }
  client->set_read_timeout(2, 0);
  auto r = post("/__host/invoke", {{"cmd", "host_test_task"}, {"args", {{"n", 41}}}}, good());
  const bool still_held = held.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  release();
  ASSERT_TRUE(r);
  EXPECT_EQ(value_of(r), (json{{"ok", true}, {"value", 42}}));
  EXPECT_TRUE(still_held);
  EXPECT_EQ(held.get(), (json{{"ok", true}, {"value", 1}}));
}

// A page's calls keep their connection: every call on it is answered on it,
// with no reply that ends it after a few calls (each new connection costs
// the page a connect and the host a hand-over).
TEST_F(Browser, AKeptConnectionCarriesEveryCall) {
  start(false);
  test::RawConnection c(host->port(), 5);
  ASSERT_TRUE(c.connected());
  for (int i = 0; i < 40; ++i) {
    const std::string body = json{{"cmd", i % 2 ? "host_test_task" : "host_test_probe"}, {"args", {{"n", i}}}}.dump();
    ASSERT_TRUE(c.post("/__host/invoke", "X-Orvandimax-Token: " + host->token(), body, true));
    const test::RawReply r = c.next_reply();
    ASSERT_TRUE(r.whole) << "the connection ended after " << i << " calls";
    EXPECT_EQ(r.status, 200) << r.head;
    EXPECT_EQ(r.chunks, -1) << r.head;
    EXPECT_EQ(r.head.find("Connection: close"), std::string::npos) << "call " << i << ": " << r.head;
    EXPECT_EQ(json::parse(r.body), (json{{"ok", true}, {"value", i % 2 ? i + 1 : 2 * i}}));
  }
}

TEST_F(Browser, MalformedAndUnknownRequestsAreRefused) {
  start(false);
  auto bad = client->Post("/__host/invoke", good(), "{not json", "application/json");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_FALSE(value_of(bad)["ok"]);
  auto arr = client->Post("/__host/invoke", good(), "[1]", "application/json");
  ASSERT_TRUE(arr);
  EXPECT_EQ(arr->status, 400);
  auto unknown = post("/__host/launch", json::object(), good());
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  auto get_bridge = client->Get("/__host/invoke", good());  // never the entry page under /__host/
  ASSERT_TRUE(get_bridge);
  EXPECT_EQ(get_bridge->status, 404);
  auto not_found = post("/__host/invoke", {{"cmd", "no_such_command"}}, good());
  ASSERT_TRUE(not_found);
  EXPECT_EQ(value_of(not_found), (json{{"ok", false}, {"error", "Command no_such_command not found"}}));
  auto acl = post("/__host/invoke", {{"cmd", "plugin:sql|select"}}, good());
  ASSERT_TRUE(acl);
  EXPECT_EQ(value_of(acl)["error"], "Command plugin:sql|select not allowed by ACL");
  EXPECT_EQ(probe_runs, 0);
}

// The bridge reads its calls as the LAN server reads its bodies: a nesting
// past the limit and a body past the size limit are refused with the same
// texts, and the host goes on.
TEST_F(Browser, DeepNestingAndOversizedBodiesAreRefused) {
  start(false);
  std::string deep =
      R"({"cmd":"host_test_probe","args":{"n":1,"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
  auto nested = client->Post("/__host/invoke", good(), deep, "application/json");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->status, 400);
  std::string path = "args.x";
  for (int k = 0; k < 125; ++k) path += "[0]";
  EXPECT_EQ(value_of(nested)["error"],
            "Failed to parse the request body as JSON: " + path + ": recursion limit exceeded at line 1 column 169");
  // A body that is no UTF-8 text is refused in a sentence the user can read.
  auto broken = client->Post("/__host/invoke", good(), "{\"cmd\":\"host_test_probe\",\"args\":{\"n\":\"\xff\"}}",
                             "application/json");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 400);
  EXPECT_EQ(
      value_of(broken)["error"],
      "درخواست پذیرفته نشد: متن آن نویسه‌هایی دارد که UTF-8 معتبر نیستند");
  std::string ok_depth =
      R"({"cmd":"host_test_probe","args":{"n":3,"x":)" + std::string(100, '[') + std::string(100, ']') + "}}";
  auto fine = client->Post("/__host/invoke", good(), ok_depth, "application/json");
  ASSERT_TRUE(fine);
  EXPECT_EQ(value_of(fine), (json{{"ok", true}, {"value", 6}}));

  // Announced larger than the limit: refused before a byte of it is read.
  test::RawConnection c(host->port(), 10);
  ASSERT_TRUE(c.send_bytes("POST /__host/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host->port()) +
                           "\r\nX-Orvandimax-Token: " + host->token() +
                           "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: "
                           "629145600\r\n\r\n{"));
  const test::RawReply reply = c.next_reply();
  EXPECT_EQ(reply.status, 413) << reply.head;
  ASSERT_TRUE(reply.whole) << reply.head;
  EXPECT_EQ(json::parse(reply.body),
            (json{{"ok", false}, {"error", "Failed to buffer the request body: length limit exceeded"}}));
  EXPECT_EQ(probe_runs, 1);
}

TEST_F(Browser, TestEndpointsExistOnlyWithTheOption) {
  start(false);
  for (auto path : {"/__host/test/request-close", "/__host/test/dialog-answers"}) {
    auto r = post(path, {{"answers", {"/tmp/x"}}}, good());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
  }
  EXPECT_FALSE(host->closed());
  EXPECT_EQ(host->file_dialog({}), std::nullopt);  // nobody can answer: cancelled
  // Without the hooks, opening goes to the system; a relative target is never passed on.
  EXPECT_FALSE(host->open_with_system("--help"));
  EXPECT_FALSE(host->open_with_system("relative/file.pdf"));
}

TEST_F(Browser, DialogAnswersComeFromTheQueueInOrder) {
  start(true);
  auto r = post("/__host/test/dialog-answers", {{"answers", {"/tmp/a.db", nullptr, "/tmp/b.xlsx"}}}, good());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(host->file_dialog({}), "/tmp/a.db");
  EXPECT_EQ(host->file_dialog({}), std::nullopt);
  EXPECT_EQ(host->file_dialog({}), "/tmp/b.xlsx");
  EXPECT_EQ(host->file_dialog({}), std::nullopt);
  auto bad = post("/__host/test/dialog-answers", {{"answers", {1, 2}}}, good());
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(host->file_dialog({}), std::nullopt);
}

TEST_F(Browser, CloseRequestGoesToAListeningPageWhichEndsIt) {
  start(true);
  // Nobody listens yet: a close request would end the host, so listen first.
  std::promise<void> connected;
  std::promise<std::string> event;
  bool connected_set = false, event_set = false;
  std::thread stream([&] {
    httplib::Client c("127.0.0.1", host->port());
    c.set_read_timeout(20, 0);
    std::string seen;
    c.Get(("/__host/events?token=" + host->token()).c_str(), [&](const char* data, size_t n) {
      seen.append(data, n);
      if (!connected_set && seen.find(": connected") != std::string::npos) {
        connected_set = true;
        connected.set_value();
      }
      auto at = seen.find("event: ");
      if (!event_set && at != std::string::npos && seen.find("\n\n", at) != std::string::npos) {
        event_set = true;
        event.set_value(seen.substr(at, seen.find("\n\n", at) - at));
        return false;
      }
      return true;
    });
  });
  ASSERT_EQ(connected.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto r = post("/__host/test/request-close", json::object(), good());
  ASSERT_TRUE(r);
  auto ev = event.get_future();
  ASSERT_EQ(ev.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(ev.get(), "event: close-requested\ndata: {}");
  stream.join();
  EXPECT_FALSE(host->closed());  // held until the page answers

  auto c = post("/__host/close", json::object(), good());
  ASSERT_TRUE(c);
  EXPECT_EQ(value_of(c), (json{{"ok", true}, {"value", nullptr}}));
  host->wait_closed();
  EXPECT_TRUE(host->closed());
}

TEST_F(Browser, CloseRequestWithNoPageListeningClosesAtOnce) {
  start(true);
  auto r = post("/__host/test/request-close", json::object(), good());
  ASSERT_TRUE(r);
  host->wait_closed();
  EXPECT_TRUE(host->closed());
}

TEST_F(Browser, TheEventStreamWantsTheTokenToo) {
  start(true);
  auto r = client->Get("/__host/events?token=nope");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  // Refused at once; an admitted stream would stay open past the read time-out.
  auto o = client->Get(("/__host/events?token=" + host->token()).c_str(), {{"Origin", "http://evil.example"}});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->status, 403);
  // No stream was opened: a close request closes at once.
  post("/__host/test/request-close", json::object(), good());
  host->wait_closed();
  EXPECT_TRUE(host->closed());
}

}  // namespace
}  // namespace orv::host
