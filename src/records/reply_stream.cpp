/*
 * Keeps, for the calling thread, the stream that takes replies and the text that is a reply's
 * whole value, and passes that text on in pieces. A list claims the stream once, then offers its
 * text after whole rows; ending a scope puts the outer pointer back.
 */
#include "records/reply_stream.h"

namespace orv::rec {

namespace {
thread_local ReplyStream* current_stream = nullptr;
thread_local const std::string* current_target = nullptr;
thread_local bool claimed = false;  // by the target's list
thread_local bool started = false;  // a piece has gone out
}  // namespace

StreamScope::StreamScope(ReplyStream* stream) : outer_(current_stream) {
  current_stream = stream;
  claimed = false;
  started = false;
}

StreamScope::~StreamScope() {
  current_stream = outer_;
  claimed = false;
  started = false;
}

ReplyTarget::ReplyTarget(const std::string& out) : outer_(current_target) { current_target = &out; }

ReplyTarget::~ReplyTarget() { current_target = outer_; }

bool stream_claim(const std::string& out) {
  // A size of 1 means that nothing but the opening bracket is written, so a list further into the
  // same text is refused.
  if (!current_stream || claimed || current_target != &out || out.size() != 1) return false;
  claimed = true;
  return true;
}

void stream_now(std::string& out) {
  if (out.empty()) return;
  started = true;
  current_stream->piece(out);
  out.clear();
}

bool stream_packs() { return current_stream && current_stream->packs(); }

void stream_rows(std::string& out) {
  if (out.size() < (started ? kStreamPiece : kStreamStart)) return;
  started = true;
  current_stream->piece(out);
  out.clear();
}

}  // namespace orv::rec
