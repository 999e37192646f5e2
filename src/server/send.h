#pragma once
// Writing a route's Reply into the HTTP library's response, shared by the LAN
// server and the browser-mode bridge.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

#include "server/envelope.h"

namespace orv::server {

// What becomes of a long reply's memory once it is sent.
enum class ReplyRoom {
  given_back,  // kept by this thread for the next reply it writes itself; one
               // longer than kKeptReplyRoom for the next long reply of any thread
  kept,        // another thread wrote it: kept for the next long reply of any thread (rec::keep_sent_room)
};

// The reply goes out as the library's content provider of a known length:
// the library compresses a plain body of a JSON or text type whenever the
// client accepts it (browsers and web views always do), at a quality that
// takes seconds for a list of a few megabytes, and it never compresses a
// provider's. A long reply's text is sent in place, never copied.
void send_reply(httplib::Response& res, Reply r, ReplyRoom room = ReplyRoom::kept);
// The same, with what becomes of a long reply's text once it is sent said by
// the caller.
void send_reply(httplib::Response& res, Reply r, std::function<void(std::string&&)> after_sent);

// A reply at least this long is a long one: it goes out in its pieces, and
// its room is kept for the next long reply once it is sent.
inline constexpr std::size_t kLongReply = 64 * 1024;
// How long the room of a long reply sent by a page's carrier (the bridge,
// the window) is kept while the page calls for nothing: a screen reads its
// lists one after another; after that the listing's memory is freed.
inline constexpr auto kSentRoomKept = std::chrono::seconds(5);
// Above this a reply's room is not kept by its thread for the next reply: it
// would stay resident for good, once per thread.
inline constexpr std::size_t kKeptReplyRoom = 8 * 1024 * 1024;
// How long the LAN server keeps the room of its longest reply once no long
// reply follows: a client's screen reads its lists one after another, and
// the room of a listing of the whole file is not held for long.
inline constexpr auto kLanSentRoomKept = std::chrono::seconds(2);
// Frees a text too large to keep, and gives back to the system the pages it
// and the rows read for it left free.
void free_large_text(std::string&& text);

}  // namespace orv::server
