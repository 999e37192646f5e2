#pragma once
// A list reply that goes out while its command writes it, for the carriers
// whose clients wait on the connection for the reply (the LAN server and
// the browser-mode bridge). Sent whole, a listing of a hundred thousand rows
// reached its reader after its command and then its transfer; sent this
// way the transfer runs beside the stepping.
//
// The reply is an HTTP/1.1 chunked body, which every HTTP client reads. Its
// text is the same as the whole reply's, byte for byte, when the command
// succeeds. When the command fails after rows went out, the list is closed
// and the failure follows as the reply record's last word, e.g.
//
//   {"success":true,"data":[{…},{…}],"success":false,"error":"<text>"}
//
// A reader that takes the text whole (JSON.parse, nlohmann::json) keeps a
// key's last value, so it reads a failure and its text, never a short list.
// A connection that fails ends without the chunked body's last chunk, which
// any client sees as a broken reply.
//
// Everything here runs on the worker that serves the request, inside the
// reply's content provider: the command runs there with this as its
// stream (rec::StreamScope), and each piece is sent at once as far as the
// connection takes it without waiting; what it does not take yet waits in
// memory for the next piece or the end, so a slow reader never holds up the
// command or the database lock it may hold.
#include <httplib.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "records/list_rewrite.h"
#include "records/reply_stream.h"
#include "table/command.h"

namespace orv::server {

// Whether the command's reply is a list, the only reply that may stream
// (the page's contract names its type as an array).
bool replies_list(const Command& c);

// The type of a streamed reply. The library compresses a chunked reply of
// the bare JSON type whenever the client accepts it, at a cost far above the
// transfer it saves on a LAN or loopback; it knows that type only as it is
// spelt, and a reply that names its charset is JSON to every client and is
// sent as it is written.
inline constexpr std::string_view kStreamedJsonType = "application/json; charset=utf-8";

class StreamedBody final : public rec::ReplyStream {
 public:
  // `open`: the reply's text before its value; `failed`: what closes the
  // list and names the failure, followed by the error as a JSON text and the
  // closing brace. With `rewrite` the list goes in the form it writes
  // (records/keys_once.h, records/packed_list.h), and `open` is the text
  // before that form.
  StreamedBody(std::string_view open, std::string_view failed, std::unique_ptr<rec::ListRewrite> rewrite = nullptr);

  void piece(std::string_view text) override;
  // A piece went out (or waits to): the reply is a stream, ended by end().
  bool started() const { return started_; }
  // The call's end after pieces: ok, `payload` is the rest of the list and
  // the closing brace follows; else `payload` is the error text. Sends it
  // all, then the chunked body's last chunk through `sink`; false when the
  // connection failed.
  bool end(bool ok, std::string_view payload, httplib::DataSink& sink);
  // A reply that never streamed: its whole text in one chunk, then the last
  // chunk; false when the connection failed.
  // (`before`, `text` and `after` one after the other.)
  bool whole(std::string_view before, std::string_view text, std::string_view after, httplib::DataSink& sink);

 private:
  // Frames `text` as one chunk behind what waits to be sent.
  void add_chunk(std::string_view text);
  // Sends everything that waits, then `last` as one chunk (none when it is
  // empty), then the body's last chunk.
  bool send_rest(std::initializer_list<std::string_view> last, httplib::DataSink& sink);

  std::string_view open_, failed_;
  std::unique_ptr<rec::ListRewrite> keys_;
  std::string scratch_;  // a piece rewritten in the reader's form
  std::string waiting_;  // framed, not taken by the connection at once; sent up to sent_
  std::size_t sent_ = 0;
  bool started_ = false;
  bool broken_ = false;  // the connection failed: nothing more is sent
};

}  // namespace orv::server
