/*
 * Frames a list reply as chunks and pushes them to the connection while the command is still
 * writing it. Each piece goes straight to the connection, bypassing the sink; what is not taken
 * stays in waiting_, already framed, and must leave before anything newer. At the end, send_rest
 * sends that remainder with the closing text and finishes through the sink. Once a piece fails to
 * send, broken_ drops the later ones and makes the end report failure.
 */
#include "server/streamed_body.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

#include "records/contract.h"
#include "records/write.h"
#include "server/connections.h"

namespace orv::server {

bool replies_list(const Command& c) {
  if (!c.reply_type) return false;
  static std::mutex m;
  static std::map<const Command*, bool> known;
  // The lock covers the lookup and the insertion, since several requests may ask at once. The type
  // text is built once per command, and the command's address is the key, so it must stay put.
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

void StreamedBody::add_chunk(std::string_view text) {
  if (text.empty()) return;  // an empty chunk would end the body
  char line[24];
  waiting_.append(chunk_line(line, text.size())).append(text).append(kLineEnd);
}

void StreamedBody::piece(std::string_view text) {
  if (broken_) return;
  if (!started_) {
    started_ = true;
    // The opening is only queued here; it leaves in the same send as the first piece that has
    // text.
    add_chunk(open_);
  }
  if (keys_) {
    scratch_.clear();
    keys_->feed(text, scratch_);
    text = scratch_;
  }
  // A rewrite may give no output for a piece; framed, that would be the empty chunk that ends the
  // body.
  if (text.empty()) return;
  // The piece goes from where it was written: only what the connection
  // does not take at once is copied to wait.
  char line[24];
  const std::string_view parts[] = {std::string_view(waiting_).substr(sent_), chunk_line(line, text.size()), text,
                                    kLineEnd};
  const long n = send_without_waiting(parts);
  if (n < 0) {
    broken_ = true;
    return;
  }
  // With 10 bytes waiting, a text of 100 (line "64\r\n") and 50 taken, 10 come off the waiting
  // bytes, 4 off the line and 36 off the text; the other 64 and the line end are queued.
  std::size_t left = static_cast<std::size_t>(n);
  const std::size_t from_waiting = std::min(left, parts[0].size());
  sent_ += from_waiting;
  left -= from_waiting;
  if (sent_ == waiting_.size()) {
    waiting_.clear();
    sent_ = 0;
  } else if (sent_ > waiting_.size() / 2) {
    waiting_.erase(0, sent_);
    sent_ = 0;
  }
  // This must follow the trimming above: appending earlier would mix new bytes into the count of
  // sent ones. parts[0] is no longer valid here, so the loop starts at 1.
  for (std::size_t i = 1; i < std::size(parts); ++i) {
    const std::size_t k = std::min(left, parts[i].size());
    left -= k;
    waiting_.append(parts[i].substr(k));
  }
}

bool StreamedBody::send_rest(std::initializer_list<std::string_view> last, httplib::DataSink& sink) {
  if (broken_) return false;
  std::size_t size = 0;
  for (std::string_view p : last) size += p.size();
  char line[24];
  std::vector<std::string_view> parts{std::string_view(waiting_).substr(sent_)};
  if (size > 0) {
    parts.push_back(chunk_line(line, size));
    parts.insert(parts.end(), last.begin(), last.end());
    parts.push_back(kLineEnd);
  }
  // On failure sink.done() is not reached, so the body stays without its last chunk.
  if (!send_all_now(parts)) return false;
  waiting_.clear();
  sent_ = 0;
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
