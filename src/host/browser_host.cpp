#include "host/browser_host.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string_view>

#include "core/console.h"
#include "db/text.h"
#include "host/serve.h"
#include "records/write.h"
#include "server/body.h"
#include "server/connections.h"
#include "server/envelope.h"
#include "server/send.h"
#include "server/streamed_body.h"

namespace orv::host {

namespace {

constexpr std::string_view kTokenHeader = "X-Orvandimax-Token";
constexpr std::string_view kNotUtf8Body =
    "درخواست پذیرفته نشد: متن آن نویسه‌هایی دارد که UTF-8 معتبر نیستند";
constexpr std::size_t kMaxBody = 256u * 1024 * 1024;  // write_file_bytes carries whole PDFs as numbers

std::string random_token() {
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random source for the bridge token");
  constexpr std::string_view hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

bool same_secret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void page_headers(httplib::Response& res) {
  res.set_header("Content-Security-Policy", kContentSecurityPolicy);
  res.set_header("X-Content-Type-Options", "nosniff");
}

// Sent as the LAN server sends its replies (server/send.h): uncompressed,
// and a long text in place.
void json_reply(httplib::Response& res, server::Reply reply) {
  page_headers(res);
  res.set_header("Cache-Control", "no-store");
  server::send_reply(res, std::move(reply));
}

void json_reply(httplib::Response& res, int status, std::string body) {
  json_reply(res, server::Reply{status, std::string(server::kJsonContentType), std::move(body)});
}

// An answer of the bridge: a value's text goes out as the command wrote it,
// with the answer's record around it.
constexpr std::string_view kValueBefore = R"({"ok":true,"value":)";
constexpr std::string_view kReplyOpen = R"({"ok":true,)";
RowsForm rows_form(const httplib::Request& req) {
  const std::string* form = server::find_header(req.headers, "X-Orvandimax-Rows");
  if (!form) return RowsForm::text;
  return *form == "packed" ? RowsForm::packed : *form == "keys-once" ? RowsForm::keys_once : RowsForm::text;
}

std::unique_ptr<rec::ListRewrite> rewrite_for(RowsForm form) {
  if (form == RowsForm::packed) return std::make_unique<rec::PackedList>();
  return std::make_unique<rec::KeysOnce>();
}

// A reply's value sent for a reader that asked for a list in another form
// than its text (records/keys_once.h, records/packed_list.h), rewritten a
// piece at a time as it goes, so that its first rows are on their way while
// the rest is rewritten; then handed to `after`.
void send_rewritten(httplib::Response& res, std::string&& value, RowsForm form,
                    std::function<void(std::string&&)> after) {
  struct Rewrite {
    Rewrite(std::string&& v, RowsForm form) : value(std::move(v)), keys(rewrite_for(form)) {}
    std::string value;
    std::size_t at = 0;
    std::unique_ptr<rec::ListRewrite> keys;
    std::string chunk;
  };
  auto w = std::make_shared<Rewrite>(std::move(value), form);
  page_headers(res);
  res.set_header("Cache-Control", "no-store");
  // Not of a JSON type, for the reason the streamed replies give.
  res.set_chunked_content_provider(
      "application/octet-stream", [w, after = std::move(after)](std::size_t, httplib::DataSink& sink) {
        w->chunk.clear();
        if (w->at == 0) w->chunk = kReplyOpen;
        const std::size_t n = std::min(rec::kStreamPiece, w->value.size() - w->at);
        w->keys->feed(std::string_view(w->value).substr(w->at, n), w->chunk);
        w->at += n;
        const bool end = w->at == w->value.size();
        if (end) w->chunk += '}';
        if (!w->chunk.empty() && !(sink.write(w->chunk.data(), w->chunk.size()) && server::send_written_now()))
          return false;
        if (end) {
          sink.done();
          if (after) after(std::move(w->value));
        }
        return true;
      });
}

void answer_reply(httplib::Response& res, bool ok, std::string&& payload, RowsForm form = RowsForm::text) {
  if (!ok) return json_reply(res, 200, answer_json(false, payload));
  // A long list of browser mode's goes as the window's do.
  if (form != RowsForm::text && payload.size() >= server::kLongReply)
    return send_rewritten(res, std::move(payload), form, [](std::string&& t) { rec::keep_sent_room(std::move(t)); });
  server::Reply r{200, std::string(server::kJsonContentType), std::move(payload)};
  r.before = kValueBefore;
  r.after = "}";
  json_reply(res, std::move(r));
}

// The page's carrier is the LAN server's (server/connections.h): workers
// that wait on every connection at once and serve a request where it was
// read, with a short reply's header and body in one send. Every connection
// comes from this machine, the browser's few and the events stream, so the
// count per address is the old pool's; a request has a minute to arrive
// whole, which the longest body allowed takes a fraction of on loopback.
std::unique_ptr<httplib::Server> make_server() {
  server::ConnectionLimits limits;
  limits.per_address = 64;
  limits.request_deadline = std::chrono::minutes(1);
  // The page's calls run on the workers; a screen reads its lists one after
  // another, each written into the room the one before it was sent from.
  limits.sent_room_kept = server::kSentRoomKept;
  return std::make_unique<server::GuardedServer>(limits);
}
constexpr std::size_t kCallsPerConnection = 1000;

bool is_bridge_path(const std::string& path) { return path == "/__host" || path.rfind("/__host/", 0) == 0; }

// A route that reads its body itself, as the LAN server's do: at most
// kMaxBody bytes, and a longer or broken one refused with the server's texts.
using BodyHandler = std::function<void(const httplib::Request&, const std::string&, httplib::Response&)>;
httplib::Server::HandlerWithContentReader with_body(BodyHandler handler) {
  return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    server::BodyRead read = server::read_limited_body(req, reader, kMaxBody);
    if (read.close_connection) res.set_header("Connection", "close");
    if (read.refusal) {
      json_reply(res, read.refusal->status, answer_json(false, read.refusal->text));
      return;
    }
    handler(req, *read.body, res);
  };
}

}  // namespace

BrowserHost::BrowserHost(const EmbeddedTable& files, BrowserOptions options)
    : files_(files), options_(options), token_(random_token()), server_(make_server()) {
  // The library's default adds SO_REUSEPORT, with which a second instance
  // would share the port and take half of this one's calls; without it the
  // second one cannot bind and says so.
  server_->set_socket_options([](int sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_->set_payload_max_length(kMaxBody);
  // A reply's header and body are two writes; without this the second
  // waits for the browser's delayed acknowledgement of the first.
  server_->set_tcp_nodelay(true);
  // A page's calls reuse their connections; a new one for every few calls
  // costs a connect and a worker's hand-over each time.
  server_->set_keep_alive_max_count(kCallsPerConnection);
  if (options_.window_origin.empty())
    install_routes();
  else
    install_reply_routes();
}

BrowserHost::~BrowserHost() { stop(); }

std::string BrowserHost::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string BrowserHost::address() const { return origin() + "/#token=" + token_; }

Result<std::uint16_t> BrowserHost::bind() {
  errno = 0;
  if (options_.port == 0) {
    int p = server_->bind_to_any_port("127.0.0.1");
    if (p <= 0) return err(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
    port_ = static_cast<std::uint16_t>(p);
  } else {
    if (!server_->bind_to_port("127.0.0.1", options_.port))
      return err("cannot listen on 127.0.0.1:" + std::to_string(options_.port) + ": " +
                 (errno ? std::strerror(errno) : "the port is in use"));
    port_ = options_.port;
  }
  return port_;
}

void BrowserHost::start(App& app) {
  app_ = &app;
  // The window's bridge runs no operation: its page's calls go to the window.
  if (options_.window_origin.empty()) dispatcher_ = std::thread([this] { dispatch_loop(); });
  listener_ = std::thread([this] { server_->listen_after_bind(); });
}

void BrowserHost::wait_closed() {
  std::unique_lock<std::mutex> l(m_);
  cv_.wait(l, [&] { return closed_ || stopping_; });
}

void BrowserHost::stop() {
  {
    std::lock_guard<std::mutex> l(m_);
    if (stopping_) return;
    stopping_ = true;
  }
  cv_.notify_all();
  server_->stop();
  if (listener_.joinable()) listener_.join();
  // The requests in hand are answered and the workers end.
  static_cast<server::GuardedServer&>(*server_).halt();
  if (dispatcher_.joinable()) dispatcher_.join();
}

bool BrowserHost::closed() const {
  std::lock_guard<std::mutex> l(m_);
  return closed_;
}

void BrowserHost::post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> l(m_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_all();
}

void BrowserHost::dispatch_loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait(l, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void BrowserHost::emit(const std::string& event) {
  {
    std::lock_guard<std::mutex> l(m_);
    for (auto& s : subscribers_) s->events.push_back(event);
  }
  cv_.notify_all();
}

void BrowserHost::request_close() {
  bool listening;
  {
    std::lock_guard<std::mutex> l(m_);
    listening = !subscribers_.empty();
  }
  if (listening)
    emit("close-requested");
  else
    close();
}

bool BrowserHost::admitted(const httplib::Request& req, bool token_in_query) const {
  const std::string* host = server::find_header(req.headers, "Host");
  if (!host || *host != "127.0.0.1:" + std::to_string(port_)) return false;
  const std::string* from = server::find_header(req.headers, "Origin");
  if (from && *from != origin() && (options_.window_origin.empty() || *from != options_.window_origin)) return false;
  const std::string* sent = server::find_header(req.headers, kTokenHeader);
  std::string token = sent ? *sent : std::string();
  if (token.empty() && token_in_query) token = req.get_param_value("token");
  return same_secret(token, token_);
}

void BrowserHost::run_operation(const std::string& op, const std::string& body, RowsForm form, httplib::Response& res) {
  json request = json::object();
  if (!body.empty()) {
    auto decoded = server::decode_json_value(body);
    if (auto* r = std::get_if<server::BodyRejection>(&decoded)) {
      // A body that is no UTF-8 text gets a sentence the user can read; the
      // reader's own words go to the log.
      if (!db::valid_utf8(body)) {
        print_error_line("bridge: " + r->text);
        json_reply(res, r->status, answer_json(false, std::string(kNotUtf8Body)));
        return;
      }
      json_reply(res, r->status, answer_json(false, r->text));
      return;
    }
    request = std::move(std::get<json>(decoded));
    if (!request.is_object()) {
      json_reply(res, 400, answer_json(false, "Malformed request: the body must be a JSON object"));
      return;
    }
  }
  if (invoke_lists_where_read(op, request)) return send_streamed(std::move(request), form, res);
  auto answer = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  auto fut = answer->get_future();
  Answer done = [answer](bool ok, std::string&& payload) { answer->set_value({ok, std::move(payload)}); };
  // The page's tasks go to the gate from here, each taking its turn for the
  // database as it arrives (calls on separate connections have no other
  // order); the rest wait for the dispatcher, which plays the window's main
  // thread.
  if (!invoke_where_read(*app_, op, request, done))
    post([this, op, request = std::move(request), done = std::move(done)]() mutable {
      handle_operation(*app_, *this, op, request, std::move(done));
    });
  // A call that never answers (force_exit) keeps its connection until the process ends.
  while (fut.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    std::lock_guard<std::mutex> l(m_);
    if (stopping_) {
      json_reply(res, 503, answer_json(false, "The host is shutting down"));
      return;
    }
  }
  auto [ok, payload] = fut.get();
  answer_reply(res, ok, std::move(payload), form);
}

// A task's list goes out while the command writes it
// (server/streamed_body.h): the command runs on this worker once the reply's
// head is on its way, as a task read here runs anyway.
void BrowserHost::send_streamed(json request, RowsForm form, httplib::Response& res) {
  page_headers(res);
  res.set_header("Cache-Control", "no-store");
  auto call = std::make_shared<json>(std::move(request));
  // A list in another form than its text is not of a JSON type, for the
  // reason the streamed replies give.
  const bool rewritten = form != RowsForm::text;
  res.set_chunked_content_provider(rewritten ? "application/octet-stream" : std::string(server::kStreamedJsonType),
                                   [this, call, form, rewritten](std::size_t, httplib::DataSink& sink) {
                                     auto body = std::make_shared<server::StreamedBody>(
                                         rewritten ? kReplyOpen : kValueBefore, R"(],"ok":false,"error":)",
                                         rewritten ? rewrite_for(form) : nullptr);
                                     struct Outcome {
                                       bool answered = false, ok = false;
                                       std::string payload;
                                     };
                                     auto out = std::make_shared<Outcome>();
                                     Answer done = [out](bool ok, std::string&& payload) {
                                       out->answered = true;
                                       out->ok = ok;
                                       out->payload = std::move(payload);
                                     };
                                     // A task read here runs on this thread: it has answered on return.
                                     if (!invoke_where_read(*app_, "invoke", *call, done, body) || !out->answered) {
                                       out->ok = false;
                                       out->payload = "The host is shutting down";
                                     }
                                     if (body->started()) {
                                       const bool sent = body->end(out->ok, out->payload, sink);
                                       if (out->ok) rec::keep_sent_room(std::move(out->payload));
                                       return sent;
                                     }
                                     if (!out->ok) return body->whole(answer_json(false, out->payload), {}, {}, sink);
                                     // As the whole reply goes (answer_reply): a long one in the form
                                     // asked for.
                                     if (rewritten && out->payload.size() >= server::kLongReply) {
                                       std::string text(kReplyOpen);
                                       out->payload += '}';
                                       rewrite_for(form)->feed(out->payload, text);
                                       return body->whole(text, {}, {}, sink);
                                     }
                                     return body->whole(kValueBefore, out->payload, "}", sink);
                                   });
}

void BrowserHost::install_routes() {
  using httplib::Request;
  using httplib::Response;
  auto& s = *server_;

  s.set_pre_routing_handler([this](const Request& req, Response& res) {
    if (!is_bridge_path(req.path)) return httplib::Server::HandlerResponse::Unhandled;
    if (!admitted(req, req.path == "/__host/events")) {
      if (server::carries_body(req)) res.set_header("Connection", "close");  // the body stays unread
      json_reply(res, 403, answer_json(false, "Forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get("/__host/events", [this](const Request&, Response& res) {
    auto sub = std::make_shared<Subscriber>();
    {
      std::lock_guard<std::mutex> l(m_);
      subscribers_.insert(sub);
    }
    page_headers(res);
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, sub](std::size_t offset, httplib::DataSink& sink) {
          // Each piece goes out as it is written, not with the reply's end.
          if (offset == 0) {
            const std::string hello = ": connected\n\n";
            return sink.write(hello.data(), hello.size()) && server::send_written_now();
          }
          std::string chunk;
          {
            std::unique_lock<std::mutex> l(m_);
            cv_.wait_for(l, std::chrono::seconds(10), [&] { return stopping_ || !sub->events.empty(); });
            if (stopping_) {
              l.unlock();
              sink.done();
              return true;
            }
            if (sub->events.empty()) {
              chunk = ": ping\n\n";  // also finds out that a browser went away
            } else {
              chunk = "event: " + sub->events.front() + "\ndata: {}\n\n";
              sub->events.pop_front();
            }
          }
          return sink.write(chunk.data(), chunk.size()) && server::send_written_now();
        },
        [this, sub](bool) {
          std::lock_guard<std::mutex> l(m_);
          subscribers_.erase(sub);
        });
  });

  if (options_.test_hooks) {
    s.Post("/__host/test/request-close", with_body([this](const Request&, const std::string&, Response& res) {
             json_reply(res, 200, answer_json(true, "null"));
             request_close();
           }));
    s.Post(
        "/__host/test/dialog-answers", with_body([this](const Request&, const std::string& text, Response& res) {
          json body = json::parse(text, nullptr, false);
          auto it = body.is_object() ? body.find("answers") : body.end();
          bool valid = it != body.end() && it->is_array();
          if (valid)
            for (auto& a : *it) valid = valid && (a.is_null() || a.is_string());
          if (!valid) {
            json_reply(res, 400, answer_json(false, "answers must be a list of paths or nulls"));
            return;
          }
          {
            std::lock_guard<std::mutex> l(m_);
            for (auto& a : *it)
              dialog_answers_.push_back(a.is_null() ? std::nullopt : std::optional<std::string>(a.get<std::string>()));
          }
          json_reply(res, 200, answer_json(true, "null"));
        }));
    s.Get("/__host/test/launches", [this](const Request&, Response& res) {
      std::lock_guard<std::mutex> l(m_);
      json_reply(res, 200, answer_json(true, json(launches_).dump()));
    });
  }

  s.Post(R"(/__host/(invoke|open|zoom|message|confirm|close))",
         with_body([this](const Request& req, const std::string& body, Response& res) {
           run_operation(req.matches[1].str(), body, rows_form(req), res);
         }));
  // Every other body is taken off the connection, within the same limit,
  // before the request is answered as not found: left to the library, a
  // chunked body would be read whole, however long.
  auto elsewhere = with_body([](const Request&, const std::string&, Response& res) { res.status = 404; });
  s.Post(".*", elsewhere);
  s.Put(".*", elsewhere);
  s.Patch(".*", elsewhere);
  s.Delete(".*", elsewhere);

  auto page = [this](const Request& req, Response& res) {
    if (is_bridge_path(req.path)) {
      json_reply(res, 404, answer_json(false, "Not found"));
      return;
    }
    // The raw target keeps the percent escapes, which the table's lookup decodes itself.
    std::string target = req.target.empty() ? req.path : req.target;
    page_headers(res);
    res.set_header("Vary", "Accept-Encoding");
    // A browser that reads brotli gets the stored bytes as they are. Given
    // the plain file, the library would compress it again at brotli's
    // slowest setting, seconds for the page's main script, on every start.
    // The known length keeps the library from compressing these bytes again.
    const EmbeddedFile* stored = resolve_path(files_, target);
    if (stored && accepts_brotli(req.get_header_value("Accept-Encoding"))) {
      res.set_header("Content-Encoding", "br");
      res.set_content_provider(stored->size, content_type_for(stored->key),
                               [stored](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(reinterpret_cast<const char*>(stored->data) + offset, length);
                               });
      return;
    }
    auto r = serve_path(files_, target);
    if (!r.ok()) {
      res.status = 500;
      res.set_content(r.error(), "text/plain; charset=utf-8");
      return;
    }
    res.set_content(std::move(r->body), r->content_type);
  };
  s.Get(".*", page);

  s.set_error_handler([](const Request& req, Response& res) {
    if (res.status == 404 && res.body.empty() && is_bridge_path(req.path))
      json_reply(res, 404, answer_json(false, "Not found"));
  });
}

namespace {
constexpr auto kHeldReplyKept = std::chrono::minutes(1);
constexpr std::string_view kReplyGoneText = "پاسخ برنامه دیگر در دسترس نیست. دوباره تلاش کنید.";
constexpr std::string_view kReplyFormText = "پاسخ برنامه برای این صفحه خوانده نشد. صفحه را دوباره بارگذاری کنید.";
}  // namespace

std::string BrowserHost::hold_reply(std::string&& text) {
  std::string ticket = random_token();
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::string> gone;  // freed outside the lock
  {
    std::lock_guard<std::mutex> l(m_);
    for (auto it = held_.begin(); it != held_.end();) {
      if (now - it->second.since > kHeldReplyKept) {
        gone.push_back(std::move(it->second.text));
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
    held_[ticket] = Held{std::move(text), now};
  }
  return ticket;
}

std::string BrowserHost::new_ticket() { return random_token(); }

StreamedReply::StreamedReply(std::string ticket, std::function<void(StreamedReply&)> opened)
    : ticket_(std::move(ticket)), opened_(std::move(opened)) {}

void StreamedReply::piece(std::string_view text) {
  bool first = false;
  {
    std::lock_guard<std::mutex> l(m_);
    if (ended_) return;
    first = !started_;
    if (first) pieces_packed_ = !text.empty() && text[0] == static_cast<char>(rec::packed::kStart);
    started_ = true;
    waiting_.append(text);
  }
  if (first && opened_) opened_(*this);
  cv_.notify_all();
}

bool StreamedReply::finish(bool ok, const std::string& payload) {
  {
    std::lock_guard<std::mutex> l(m_);
    if (!started_ || ended_) return started_;
    if (ok) {
      waiting_ += payload;  // the rest of the list, from the comma before its next row
      waiting_ += '}';
    } else {
      // The rows sent stay in a whole JSON text whose last word is the
      // failure: a reader that takes the text whole reads "ok": false, and
      // the page's list reader finds the failure after the list.
      if (pieces_packed_)
        waiting_ += static_cast<char>(rec::packed::kEnd);
      else
        waiting_ += ']';
      waiting_ += R"(,"ok":false,"error":)";
      waiting_ += json(payload).dump(-1, ' ', false, json::error_handler_t::replace);
      waiting_ += '}';
    }
    ended_ = true;
  }
  cv_.notify_all();
  return true;
}

bool StreamedReply::take(std::string& into, const std::function<bool()>& stopping) {
  into.clear();
  if (!keys_ || taken_at_ == taken_.size()) {
    std::unique_lock<std::mutex> l(m_);
    while (waiting_.empty() && !ended_) {
      if (stopping()) return false;
      cv_.wait_for(l, std::chrono::milliseconds(200));
    }
    if (pieces_packed_ && !read_packed_) {
      // Written packed for a reader that now asks for another form (a page
      // whose reply worker failed): the list is not sent at all.
      into = answer_json(false, std::string(kReplyFormText));
      ended_ = true;
      return false;
    }
    if (!keys_ || pieces_packed_) {
      into.swap(waiting_);
      if (!sent_head_) {
        into.insert(0, pieces_packed_ ? kReplyOpen : kValueBefore);
        sent_head_ = true;
      }
      return !ended_;
    }
    taken_.clear();
    taken_.swap(waiting_);
    taken_at_ = 0;
    taken_last_ = ended_;
  }
  // Rewritten off the lock, the command writing on meanwhile, and a piece at
  // a time: a list whose rows all came at once (a command that reads them
  // all before it writes any) is on its way while the rest is rewritten.
  if (!sent_head_) {
    into = kReplyOpen;
    sent_head_ = true;
  }
  const std::size_t n = std::min(rec::kStreamPiece, taken_.size() - taken_at_);
  keys_->feed(std::string_view(taken_).substr(taken_at_, n), into);
  taken_at_ += n;
  return taken_at_ < taken_.size() || !taken_last_;
}

void BrowserHost::hold_stream(std::shared_ptr<StreamedReply> reply) {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<StreamedReply>> gone;  // let go of outside the lock
  std::lock_guard<std::mutex> l(m_);
  for (auto it = streams_.begin(); it != streams_.end();) {
    if (now - it->second.since > kHeldReplyKept) {
      gone.push_back(std::move(it->second.reply));
      it = streams_.erase(it);
    } else {
      ++it;
    }
  }
  std::string ticket = reply->ticket();
  streams_[std::move(ticket)] = HeldStream{std::move(reply), now};
}

void BrowserHost::send_held(const std::string& body, RowsForm form, httplib::Response& res) {
  json request = json::parse(body, nullptr, false);
  auto it = request.is_object() ? request.find("ticket") : request.end();
  if (it == request.end() || !it->is_string()) {
    json_reply(res, 400, answer_json(false, "Malformed request: `ticket` must be a text"));
    return;
  }
  std::optional<std::string> text;
  std::shared_ptr<StreamedReply> stream;
  {
    std::lock_guard<std::mutex> l(m_);
    const std::string& ticket = it->get_ref<const std::string&>();
    if (auto h = held_.find(ticket); h != held_.end()) {
      text = std::move(h->second.text);
      held_.erase(h);
    } else if (auto st = streams_.find(ticket); st != streams_.end()) {
      stream = std::move(st->second.reply);
      streams_.erase(st);
    }
  }
  if (stream) {
    if (form == RowsForm::keys_once) stream->keys_once();
    if (form == RowsForm::packed) stream->packed();
    page_headers(res);
    res.set_header("Cache-Control", "no-store");
    // Sent in chunks as the command writes them. Not of a JSON type: the
    // library compresses a chunked reply of one whenever the reader accepts
    // it, which would cost more than the transfer it saves on loopback.
    auto chunk = std::make_shared<std::string>();
    res.set_chunked_content_provider(
        "application/octet-stream", [this, stream, chunk](std::size_t, httplib::DataSink& sink) {
          bool stopped = false;
          const bool more = stream->take(*chunk, [&] {
            std::lock_guard<std::mutex> l(m_);
            return stopped = stopping_;
          });
          // A host that stops ends the connection without the last chunk:
          // the reader sees a broken reply.
          if (stopped) return false;
          // Each part goes out as it comes: the server otherwise gathers a
          // small one until the reply ends.
          if (!chunk->empty() && !(sink.write(chunk->data(), chunk->size()) && server::send_written_now()))
            return false;
          if (!more) sink.done();
          return true;
        });
    return;
  }
  if (!text) {
    json_reply(res, 404, answer_json(false, std::string(kReplyGoneText)));
    return;
  }
  auto after = after_sent_;
  if (!after) after = [](std::string&& t) { rec::keep_sent_room(std::move(t)); };
  if (form != RowsForm::text) return send_rewritten(res, std::move(*text), form, std::move(after));
  server::Reply r{200, std::string(server::kJsonContentType), std::move(*text)};
  r.before = kValueBefore;
  r.after = "}";
  page_headers(res);
  res.set_header("Cache-Control", "no-store");
  server::send_reply(res, std::move(r), std::move(after));
}

// The window's bridge: its page's origin may read what it sends (the page
// is of another origin than the bridge), and the browser's question before
// a request with the token is answered for that origin alone.
void BrowserHost::install_reply_routes() {
  using httplib::Request;
  using httplib::Response;
  auto& s = *server_;
  const std::string allowed = options_.window_origin;
  auto for_page = [allowed](const Request& req, Response& res) {
    if (req.get_header_value("Origin") != allowed) return false;
    res.set_header("Access-Control-Allow-Origin", allowed);
    res.set_header("Vary", "Origin");
    return true;
  };
  s.set_pre_routing_handler([this, for_page](const Request& req, Response& res) {
    if (req.method == "OPTIONS") {
      if (req.path == "/__host/reply" && req.get_header_value("Host") == "127.0.0.1:" + std::to_string(port_) &&
          for_page(req, res)) {
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Orvandimax-Token, X-Orvandimax-Rows");
        res.set_header("Access-Control-Max-Age", "600");
        res.status = 204;
      } else {
        res.status = 403;
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    for_page(req, res);
    if (!admitted(req, false)) {
      if (server::carries_body(req)) res.set_header("Connection", "close");
      json_reply(res, 403, answer_json(false, "Forbidden"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.Post("/__host/reply", with_body([this](const Request& req, const std::string& body, Response& res) {
           send_held(body, rows_form(req), res);
         }));
  auto elsewhere = with_body(
      [](const Request&, const std::string&, Response& res) { json_reply(res, 404, answer_json(false, "Not found")); });
  s.Post(".*", elsewhere);
  s.Get(".*", [](const Request&, Response& res) { json_reply(res, 404, answer_json(false, "Not found")); });
}

std::optional<std::string> BrowserHost::file_dialog(const DialogRequest&) {
  std::lock_guard<std::mutex> l(m_);
  if (dialog_answers_.empty()) return std::nullopt;  // no one to ask: cancelled
  auto a = dialog_answers_.front();
  dialog_answers_.pop_front();
  return a;
}

bool BrowserHost::open_with_system(const std::string& target) {
  if (!is_openable_target(target)) return false;
  if (options_.test_hooks) {
    std::lock_guard<std::mutex> l(m_);
    launches_.push_back(target);
    return true;
  }
  return spawn_detached({"xdg-open", target});
}

Result<void> BrowserHost::open_web(const std::string& url) {
  if (open_with_system(url)) return ok();
  return err("Could not open " + url + " with the system");
}

Result<void> BrowserHost::set_zoom(double) { return ok(); }  // the browser's own zoom applies

void BrowserHost::message(const std::string&, const std::string&, std::function<void()> done) { done(); }

void BrowserHost::confirm(const std::string&, const std::string&, std::function<void(bool)> done) { done(false); }

void BrowserHost::close() {
  {
    std::lock_guard<std::mutex> l(m_);
    closed_ = true;
  }
  cv_.notify_all();
}

}  // namespace orv::host
