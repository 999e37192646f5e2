#pragma once
// What the payments of each document add up to, read alongside a walk over
// the documents in id order. The sums come grouped from one pass over the
// payments' sum index in document order, so a listing of every open document
// costs one read of each table, not a search of the payments per document.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "db/connection.h"
#include "db/typed_read.h"

namespace orv::ledger {

class PaidByDocument {
 public:
  enum class Which { all, completed };

  PaidByDocument(db::Connection& db, Which which)
      : s_(db.prepare(which == Which::all
                          ? "SELECT document_id, SUM(payment_amount) FROM document_payments "
                            "WHERE document_id IS NOT NULL GROUP BY document_id ORDER BY document_id"
                          : "SELECT document_id, SUM(payment_amount) FROM document_payments "
                            "WHERE document_id IS NOT NULL AND status = 'completed' GROUP BY document_id "
                            "ORDER BY document_id")) {}

  // The sum for `document`, 0 when it has no payment. Documents must be asked
  // for in ascending id order. A sum that is not an integer (a payment stored
  // as a real) throws the strict read's text, as reading it in the document's
  // own row would.
  std::int64_t paid(std::int64_t document) {
    if (const std::optional<std::int64_t> sum = paid_if_integer(document)) return *sum;
    return db::typed::i64(s_, 1);
  }

  // The same, answering none for a sum that does not read as an integer.
  std::optional<std::int64_t> paid_if_integer(std::int64_t document) {
    switch (seek(document)) {
      case Found::none:
        return 0;
      case Found::taken:
        return sums_[at_];
      case Found::on_row:
        break;
    }
    return std::nullopt;
  }

 private:
  // The sums are taken from the statement a batch at a time rather than a
  // row for each document: stepping two statements in turn, a row each, costs
  // both of them more than their rows stepped in runs. A batch ends early at
  // a sum that is not an integer, which is read from the statement's own row
  // when it is asked for.
  static constexpr std::size_t kBatch = 256;
  enum class Found { none, taken, on_row };

  Found seek(std::int64_t document) {
    for (;;) {
      while (at_ < count_ && ids_[at_] < document) ++at_;
      if (at_ < count_) return ids_[at_] == document ? Found::taken : Found::none;
      if (held_) {
        if (held_id_ > document) return Found::none;
        if (held_id_ == document) return Found::on_row;
        held_ = false;
      }
      if (done_) return Found::none;
      fill();
    }
  }
  void fill() {
    count_ = at_ = 0;
    while (count_ < kBatch) {
      if (!s_.step()) {
        done_ = true;
        return;
      }
      if (s_.type(0) != SQLITE_INTEGER) continue;
      const std::int64_t id = s_.i64(0);
      if (s_.type(1) != SQLITE_INTEGER) {
        held_ = true;
        held_id_ = id;
        return;
      }
      ids_[count_] = id;
      sums_[count_] = s_.i64(1);
      ++count_;
    }
  }

  db::Stmt s_;
  std::int64_t ids_[kBatch], sums_[kBatch];
  std::size_t count_ = 0, at_ = 0;
  bool held_ = false;  // the statement is on a row whose sum is not an integer
  std::int64_t held_id_ = 0;
  bool done_ = false;
};

}  // namespace orv::ledger
