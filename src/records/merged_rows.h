#pragma once
// A list merged from several sources of rows while it is written. A listing
// that gathers kinds of row from statements of their own, each reading its
// rows in the list's order already, and that would sort them into one order
// by a text (the calendar's events by day, a contact's statement newest
// first), writes them merged instead: each source holds its next row, the
// one that comes first goes into the reply, and its source reads on. The
// reply is the text of all the sources' rows, one source after another,
// sorted stably by that text (a tie goes to the source added first, and a
// source's own rows keep their order), so long as each source gives its rows
// in that order. Nothing is held but each source's next row, and the reply
// goes out while the statements still step.
//
//   rec::MergedRows<Line, &Line::date> merged(rec::TextOrder::descending);
//   merged.add([&](Store& texts) {               // the source's own store
//     const rec::TextSpan kind = texts.keep("document");  // its fixed texts, kept once
//     return [st, kind](Store& texts, Row& r) {  // its next row; false after its last
//       if (!st->step()) return false;
//       r.set<&Line::kind>(kind);
//       r.set<&Line::date>(texts.keep(db::typed::text_view(*st, 0)));
//       return true;
//     };
//   });
//   return std::move(merged).rows();             // a rec::TextRows<Line>
//
// A source's row is filled anew each time (its texts are let go once it is
// written); a source whose next row is given up on half-filled resets it
// before it fills another. The store may be a CompactRows<R> of the
// listing's own that keeps fixed texts of its own as it is made.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/compact_rows.h"
#include "records/text_rows.h"

namespace orv::rec {

template <class R, auto Key, class Store = CompactRows<R>>
class MergedRows {
 public:
  using Row = typename CompactRows<R>::Row;
  using Next = std::function<bool(Store& texts, Row& row)>;

  explicit MergedRows(TextOrder order) : state_(std::make_shared<State>(order)) {}

  // Adds a source after those added before: `setup(texts)` keeps the
  // source's fixed texts in its store and answers its Next.
  template <class Setup>
  void add(Setup&& setup) {
    auto& s = *state_->sources.emplace_back(std::make_unique<Source>());
    s.next = std::forward<Setup>(setup)(s.texts);
    s.fixed = s.texts.texts_size();
  }

  // Hands the next row of the merge to `take(texts, row)`; false after the
  // last.
  template <class Take>
  bool next(Take&& take) {
    return state_->next([&](Source& s) { take(static_cast<const Store&>(s.texts), static_cast<const Row&>(s.head)); });
  }

  // The merge as a list written a row at a time.
  TextRows<R> rows() && {
    TextRows<R> out;
    std::shared_ptr<State> st = std::move(state_);
    out.write_next = [st](std::string& text, KeyOrder order) {
      return st->next([&](Source& s) {
        if (!s.writer) s.writer.emplace(s.texts, order);
        s.writer->write(text, s.head, false);
      });
    };
    out.pack_next = [st](PackedCells& cells, KeyOrder order) {
      return st->next([&](Source& s) {
        if (!s.writer) s.writer.emplace(s.texts, order);
        s.writer->pack(cells, s.head);
      });
    };
    return out;
  }

 private:
  struct Source {
    Store texts;
    Next next;
    Row head;
    bool has = false;
    std::size_t fixed = 0;  // the size of its fixed texts
    std::optional<typename CompactRows<R>::RowWriter> writer;

    // Its next row, in place of the one written.
    void read() {
      texts.drop_texts_from(fixed);
      head = Row();
      has = next(texts, head);
    }
    std::string_view key() const { return texts.template text<Key>(head); }
  };

  struct State {
    explicit State(TextOrder o) : order(o) {}
    std::vector<std::unique_ptr<Source>> sources;
    TextOrder order;
    bool started = false;
    std::size_t last = 0;  // the source written last, with the key it had
    std::string last_key;

    bool before(std::string_view a, std::string_view b) const { return order == TextOrder::ascending ? a < b : a > b; }

    template <class Take>
    bool next(Take&& take) {
      if (!started) {
        started = true;
        for (auto& s : sources) s->read();
        last = sources.size();
      }
      // The source written last comes first again while its key stays the
      // same: every source before it holds a key past that one, and those
      // after it lose the tie.
      Source* first = nullptr;
      if (last < sources.size() && sources[last]->has && sources[last]->key() == last_key) {
        first = sources[last].get();
      } else {
        for (std::size_t i = 0; i < sources.size(); ++i) {
          Source* s = sources[i].get();
          if (s->has && (!first || before(s->key(), first->key()))) {
            first = s;
            last = i;
          }
        }
      }
      if (!first) return false;
      take(*first);
      last_key.assign(first->key());
      first->read();
      return true;
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace orv::rec
