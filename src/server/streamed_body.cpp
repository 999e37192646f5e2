#include "server/streamed_body.h"

#include <cstdio>
#include <map>
#include <mutex>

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

StreamedBody::StreamedBody(std::string_view open, std::string_view failed, bool keys_once)
    : open_(open), failed_(failed), keys_(keys_once ? std::make_unique<rec::KeysOnce>() : nullptr) {}

void StreamedBody::add_chunk(std::string_view text, std::string_view more, std::string_view last) {
  const std::size_t size = text.size() + more.size() + last.size();
  if (size == 0) return;  // an empty chunk would end the body
  char line[24];
  const int n = std::snprintf(line, sizeof line, "%zx\r\n", size);
  waiting_.reserve(waiting_.size() + static_cast<std::size_t>(n) + size + 2);
  waiting_.append(line, static_cast<std::size_t>(n)).append(text).append(more).append(last).append("\r\n");
}

void StreamedBody::piece(std::string_view text) {
  if (broken_) return;
  if (!started_) {
    started_ = true;
    add_chunk(open_);
  }
  if (keys_) {
    scratch_.clear();
    keys_->feed(text, scratch_);
    add_chunk(scratch_);
  } else {
    add_chunk(text);
  }
  send_some();
}

void StreamedBody::send_some() {
  if (broken_ || sent_ == waiting_.size()) return;
  const long n = send_without_waiting(std::string_view(waiting_).substr(sent_));
  if (n < 0) {
    broken_ = true;
    return;
  }
  sent_ += static_cast<std::size_t>(n);
  if (sent_ == waiting_.size()) {
    waiting_.clear();
    sent_ = 0;
  } else if (sent_ > waiting_.size() / 2) {
    waiting_.erase(0, sent_);
    sent_ = 0;
  }
}

bool StreamedBody::send_rest(httplib::DataSink& sink) {
  if (broken_ || !send_all_now(std::string_view(waiting_).substr(sent_))) return false;
  waiting_.clear();
  sent_ = 0;
  sink.done();
  return true;
}

bool StreamedBody::end(bool ok, std::string_view payload, httplib::DataSink& sink) {
  std::string tail;
  if (ok) {
    tail.reserve(payload.size() + 1);
    tail.append(payload);  // the rest of the list, from the comma before its next row
    tail += '}';
  } else {
    tail.append(failed_);
    rec::write_string(tail, payload);
    tail += '}';
  }
  if (keys_) {
    scratch_.clear();
    keys_->feed(tail, scratch_);
    add_chunk(scratch_);
  } else {
    add_chunk(tail);
  }
  return send_rest(sink);
}

bool StreamedBody::whole(std::string_view before, std::string_view text, std::string_view after,
                         httplib::DataSink& sink) {
  add_chunk(before, text, after);
  return send_rest(sink);
}

}  // namespace orv::server
