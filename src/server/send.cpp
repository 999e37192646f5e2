/*
 * Turns a Reply into status, headers and a content provider that the HTTP library calls after the
 * handler has returned. The overload taking a ReplyRoom only picks what happens to the text
 * afterwards and passes that on as a callback.
 */
#include "server/send.h"

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "records/write.h"

namespace orv::server {

void free_large_text(std::string&& text) {
  // The temporary takes the buffer and frees it at the end of this statement, so the trim below
  // can hand those pages back; clear() would keep the capacity.
  std::string().swap(text);
  ::malloc_trim(0);
}

void send_reply(httplib::Response& res, Reply r, ReplyRoom room) {
  send_reply(res, std::move(r), [room](std::string&& text) {
    if (room == ReplyRoom::given_back && text.capacity() <= kKeptReplyRoom)
      rec::give_back_reply_room(std::move(text));
    else
      rec::keep_sent_room(std::move(text));
  });
}

void send_reply(httplib::Response& res, Reply r, std::function<void(std::string&&)> after_sent) {
  res.status = r.status;
  if (r.content_type.empty()) return;
  auto types = res.headers.equal_range("Content-Type");
  // The library's set_header adds rather than replaces, so an earlier Content-Type would go out
  // twice.
  res.headers.erase(types.first, types.second);
  const std::size_t size = r.size();
  if (size == 0) {
    res.set_header("Content-Type", r.content_type);
    return;
  }
  // A short reply's envelope and text are joined, so that the body is one
  // write; a long one's pieces go out as they are.
  if (size < kLongReply) {
    r.body = std::move(r).joined();
    // Already part of the joined body; left set, they would be sent twice.
    r.before = r.after = {};
  }
  // Shared because the provider reads the text and the releaser later moves it out.
  auto text = std::make_shared<std::string>(std::move(r.body));
  const bool long_reply = size >= kLongReply;
  res.set_content_provider(
      size, r.content_type,
      [text, before = r.before, after = r.after](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // Whatever the library asks for from `offset` on, in at most three writes.
        const std::string_view pieces[] = {before, *text, after};
        std::size_t at = 0;
        for (std::string_view p : pieces) {
          if (offset < at + p.size() && length > 0) {
            // With pieces of 20, 100 and 2 bytes, offset 50 and length 72 skip the first, write 70
            // bytes from 30 in the second, then both of the third.
            const std::size_t from = offset - at;
            const std::size_t n = std::min(p.size() - from, length);
            if (!sink.write(p.data() + from, n)) return false;
            offset += n;
            length -= n;
          }
          at += p.size();
        }
        return true;
      },
      [text, long_reply, after_sent = std::move(after_sent)](bool) {
        // Runs whether or not sending succeeded; a short reply's text is simply freed with its
        // last owner.
        if (long_reply && after_sent) after_sent(std::move(*text));
      });
}

}  // namespace orv::server
