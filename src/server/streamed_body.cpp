#include "server/streamed_body.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "records/contract.h"
#include "records/write.h"
#include "server/connections.h"

namespace orv::server {

bool replies_list(const Command& c) {
  if (!c.reply_type) return false;
  static std::mutex m;
  static std::map<const Command*, bool> known;
  std::lock_guard<std::mutex> l(m);
  auto it = known.find(&c);
  if (it == known.end()) {
    rec::TsTypes types;
    it = known.emplace(&c, c.reply_type(types).rfind("Array<", 0) == 0).first;
  }
  return it->second;
}

StreamedBody::StreamedBody(std::string_view open, std::string_view failed, std::unique_ptr<rec::ListRewrite> rewrite)
    : open_(open), failed_(failed), keys_(std::move(rewrite)) {}

namespace {

// The line that opens a chunk of `size` bytes.
std::string_view chunk_line(char (&line)[24], std::size_t size) {
  const int n = std::snprintf(line, sizeof line, "%zx\r\n", size);
  return {line, static_cast<std::size_t>(n)};
}

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void StreamedBody::piece(std::string_view text) {
  if (broken_) return;
  std::string_view open;
  if (!started_) {
    started_ = true;
    // Broken until the sender stands: without it (its thread may fail to
    // start) the reply ends without its last chunk.
    broken_ = true;
    sender_ = ReplySender::for_this_reply();
    if (!sender_) return;
    broken_ = false;
    open = open_;
  }
  if (keys_) {
    scratch_.clear();
    keys_->feed(text, scratch_);
    text = scratch_;
  }
  // The reply's opening and this piece, each its own chunk (an empty chunk
  // would end the body).
  char open_line[24], line[24];
  std::string_view parts[6];
  std::size_t n = 0;
  auto frame = [&](std::string_view t, char(&l)[24]) {
    if (t.empty()) return;
    parts[n++] = chunk_line(l, t.size());
    parts[n++] = t;
    parts[n++] = kLineEnd;
  };
  frame(open, open_line);
  frame(text, line);
  if (n > 0 && !sender_->add(std::span(parts, n))) broken_ = true;
}

bool StreamedBody::send_rest(std::initializer_list<std::string_view> last, httplib::DataSink& sink) {
  if (broken_) return false;
  std::size_t size = 0;
  for (std::string_view p : last) size += p.size();
  char line[24];
  std::vector<std::string_view> parts;
  if (size > 0) {
    parts.push_back(chunk_line(line, size));
    parts.insert(parts.end(), last.begin(), last.end());
    parts.push_back(kLineEnd);
  }
  // Everything goes through the sender once it has started, so that the
  // bytes keep their order; its thread has ended before the last chunk.
  const bool sent = sender_ ? sender_->add(parts) && sender_->finish() : send_all_now(parts);
  sender_.reset();
  if (!sent) {
    broken_ = true;
    return false;
  }
  sink.done();
  return true;
}

bool StreamedBody::end(bool ok, std::string_view payload, httplib::DataSink& sink) {
  std::string tail;
  if (!ok) {
    tail.append(failed_);
    rec::write_string(tail, payload);
    tail += '}';
  }
  if (keys_) {
    // The rest of the list, from the comma before its next row, and the close.
    if (ok) tail.append(payload).append("}");
    scratch_.clear();
    keys_->feed(tail, scratch_);
    return send_rest({scratch_}, sink);
  }
  if (ok) return send_rest({payload, "}"}, sink);
  return send_rest({tail}, sink);
}

bool StreamedBody::whole(std::string_view before, std::string_view text, std::string_view after,
                         httplib::DataSink& sink) {
  return send_rest({before, text, after}, sink);
}

}  // namespace orv::server
