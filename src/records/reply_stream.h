#pragma once
// A long list that goes out while it is written. A listing of a hundred
// thousand rows took its statements' time, then its text's transfer to the
// page, one after the other; with a stream the rows written so far go out
// while the statement steps on, so that the page waits about as long as the
// longer of the two. Only the list that is a reply's whole value streams,
// and only between its rows: what went out always ends after a whole row.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv::rec {

class ReplyStream {
 public:
  virtual ~ReplyStream() = default;
  // The text of the reply's list from where the last piece ended, through
  // the end of a whole row. Never waits for the reader.
  virtual void piece(std::string_view text) = 0;
  // Whether the reply's reader takes a list packed (records/packed_list.h):
  // its writer may then hand the pieces on in that form, from the first
  // piece on (the first byte tells).
  virtual bool packs() const { return false; }
};

// The stream of the calling thread's replies while it lives (none: nothing
// streams).
class StreamScope {
 public:
  explicit StreamScope(ReplyStream* stream);
  ~StreamScope();
  StreamScope(const StreamScope&) = delete;
  StreamScope& operator=(const StreamScope&) = delete;

 private:
  ReplyStream* outer_;
};

// The text being written as a reply's whole value; only a list written into
// it, from its start, may stream.
class ReplyTarget {
 public:
  explicit ReplyTarget(const std::string& out);
  ~ReplyTarget();
  ReplyTarget(const ReplyTarget&) = delete;
  ReplyTarget& operator=(const ReplyTarget&) = delete;

 private:
  const std::string* outer_;
};

// A reply shorter than this never streams; past it the rows go out in
// pieces of about kStreamPiece bytes.
inline constexpr std::size_t kStreamStart = 64 * 1024;
inline constexpr std::size_t kStreamPiece = 256 * 1024;

// Called by a list writer that has just written its opening bracket into
// `out`: true when this list is a streamed reply's value (once per reply).
bool stream_claim(const std::string& out);
// Hands what `out` holds to the stream at once, and empties it: a packed
// list's frames go as they are made (a thousand rows in a few kilobytes,
// which the reader would otherwise wait for after the list's end).
void stream_now(std::string& out);
// Whether the calling thread's stream takes a list packed.
bool stream_packs();
// After a whole row: hands what `out` holds to the stream once it is long
// enough, and empties it.
void stream_rows(std::string& out);

}  // namespace orv::rec
