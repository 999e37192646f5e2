#pragma once
// Browser mode: when there is no display (or with the host option --browser)
// the page is served on the loopback interface and any local browser shows it.
// The bridge lives under /__host/ and answers only requests that carry this
// run's token, the exact Host of the listening address, and no Origin or our
// own. The page's tasks go to the command gate from the connection that
// read them; its other calls are delivered one at a time from a single
// dispatcher thread, which plays the window's main thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/embedded.h"
#include "core/result.h"
#include "host/bridge.h"
#include "records/keys_once.h"
#include "records/packed_list.h"
#include "records/reply_stream.h"
#include "table/host_api.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace orv::host {

// The form a reader asks a long list in (the header X-Orvandimax-Rows):
// its text, naming its keys once (`keys-once`), or packed (`packed`).
enum class RowsForm { text, keys_once, packed };

struct BrowserOptions {
  std::uint16_t port = 1930;  // 0: any free port
  // Test endpoints under /__host/test/: raise a close request, queue dialog
  // answers, read what would have been opened. Dialogs otherwise answer as
  // cancelled and nothing is queued.
  bool test_hooks = false;
  // The window's own bridge: it serves no page and runs no operation; it
  // hands the window's page the long replies the window holds for it
  // (hold_reply), to this origin alone (the window's page), so that the
  // page reads them while they arrive as browser mode does.
  std::string window_origin;
};

// A long reply of the window's bridge that goes out while its command
// writes it: the pieces wait here for the page's fetch, which sends them as
// they come, and the call's end closes the reply as a whole value or as its
// failure, never as a shorter list.
class StreamedReply : public rec::ReplyStream, public std::enable_shared_from_this<StreamedReply> {
 public:
  // `opened` runs on the writing thread before the first piece is taken, so
  // that the reply can be held and the page told its ticket.
  StreamedReply(std::string ticket, std::function<void(StreamedReply&)> opened);
  const std::string& ticket() const { return ticket_; }

  void piece(std::string_view text) override;
  // The call's end: its text after the last piece (ok), or its error text.
  // False, with nothing done, when no piece went out: the answer then goes
  // as any other.
  bool finish(bool ok, const std::string& payload);
  // The sender's side: waits for what is there to send and moves it into
  // `into`; false once everything has been taken.
  bool take(std::string& into, const std::function<bool()>& stopping);
  // Sends the list naming its keys once (records/keys_once.h), for a reader
  // that asked for it; before the first take.
  void keys_once() { keys_ = std::make_unique<rec::KeysOnce>(); }
  // Sends the list as packed values (records/packed_list.h), for a reader
  // that asked for them; before the first take.
  void packed() {
    keys_ = std::make_unique<rec::PackedList>();
    read_packed_ = true;
  }
  // The page that will fetch the reply reads a list packed: its writer may
  // write it so (the pieces then need no rewrite). Before the command runs.
  void reader_packs() { packs_ = true; }
  bool packs() const override { return packs_; }

 private:
  const std::string ticket_;
  std::function<void(StreamedReply&)> opened_;
  std::mutex m_;
  std::condition_variable cv_;
  std::string waiting_;  // written, not yet sent
  bool started_ = false;
  bool ended_ = false;
  bool sent_head_ = false;
  bool packs_ = false;                      // the writer may write the list packed
  bool pieces_packed_ = false;              // and did
  bool read_packed_ = false;                // the fetch asked for it packed
  std::unique_ptr<rec::ListRewrite> keys_;  // the sender's alone
  std::string taken_;                       // what it took, to be rewritten
  std::size_t taken_at_ = 0;                // how much of it was
  bool taken_last_ = false;                 // it was the rest of the reply
};

class BrowserHost : public Host, public Frontend {
 public:
  BrowserHost(const EmbeddedTable& files, BrowserOptions options);
  ~BrowserHost() override;

  // Binds 127.0.0.1 on the port of the options; the port bound, or why not.
  Result<std::uint16_t> bind();
  // Serves the page and the bridge for `app` from now on; returns at once.
  void start(App& app);
  // Blocks until the page lets the host close (or stop() is called).
  void wait_closed();
  void stop();

  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string origin() const;   // http://127.0.0.1:<port>
  std::string address() const;  // the address to open, with the token in its fragment

  // Keeps a reply's text for the page to fetch once with POST /__host/reply
  // {"ticket": …}; answers the ticket. A reply left unfetched goes after a
  // minute. Any thread.
  std::string hold_reply(std::string&& text);
  // What becomes of a held reply's text once it is sent; kept for the next
  // long reply (rec::keep_sent_room) unless said otherwise.
  void set_after_sent(std::function<void(std::string&&)> after) { after_sent_ = std::move(after); }
  // Holds a reply that is still being written, for the page to fetch once
  // with its ticket as it would a held one; it is sent while it is written.
  void hold_stream(std::shared_ptr<StreamedReply> reply);
  // A new ticket: random, as the run's token.
  static std::string new_ticket();

  // Host
  std::optional<std::string> file_dialog(const DialogRequest& request) override;
  bool open_with_system(const std::string& target) override;
  std::string name() const override { return std::string(kHostName); }

  // Frontend (on the dispatcher thread)
  Result<void> open_web(const std::string& url) override;
  Result<void> set_zoom(double factor) override;
  void message(const std::string& title, const std::string& text, std::function<void()> done) override;
  void confirm(const std::string& title, const std::string& text, std::function<void(bool)> done) override;
  void close() override;

  // A window close: the page is asked when it listens, else the host closes.
  void request_close();
  bool closed() const;

 private:
  struct Subscriber {
    std::deque<std::string> events;
  };
  void install_routes();
  bool admitted(const httplib::Request& req, bool token_in_query) const;
  void post(std::function<void()> job);
  void dispatch_loop();
  void emit(const std::string& event);
  // `form`: the form the reader asked a long list in.
  void run_operation(const std::string& op, const std::string& body, RowsForm form, httplib::Response& res);
  // An invoke of a task whose reply is a list: sent while it is written.
  void send_streamed(json request, RowsForm form, httplib::Response& res);
  void install_reply_routes();
  void send_held(const std::string& body, RowsForm form, httplib::Response& res);

  const EmbeddedTable& files_;
  BrowserOptions options_;
  std::string token_;
  std::uint16_t port_ = 0;
  App* app_ = nullptr;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;

  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool closed_ = false;
  std::thread dispatcher_;
  std::set<std::shared_ptr<Subscriber>> subscribers_;
  std::deque<std::optional<std::string>> dialog_answers_;
  std::vector<std::string> launches_;
  struct Held {
    std::string text;
    std::chrono::steady_clock::time_point since;
  };
  std::map<std::string, Held> held_;
  struct HeldStream {
    std::shared_ptr<StreamedReply> reply;
    std::chrono::steady_clock::time_point since;
  };
  std::map<std::string, HeldStream> streams_;
  std::function<void(std::string&&)> after_sent_;
};

}  // namespace orv::host
