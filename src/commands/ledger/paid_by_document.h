#pragma once
// What the payments of each document add up to, read alongside a walk over
// the documents in id order. The sums come grouped from one pass over the
// payments' sum index in document order, so a listing of every open document
// costs one read of each table, not a search of the payments per document.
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
                            "ORDER BY document_id")) {
    advance();
  }

  // The sum for `document`, 0 when it has no payment. Documents must be asked
  // for in ascending id order. A sum that is not an integer (a payment stored
  // as a real) throws the strict read's text, as reading it in the document's
  // own row would.
  std::int64_t paid(std::int64_t document) {
    while (has_ && id_ < document) advance();
    if (!has_ || id_ != document) return 0;
    return db::typed::i64(s_, 1);
  }

  // The same, answering none for a sum that does not read as an integer.
  std::optional<std::int64_t> paid_if_integer(std::int64_t document) {
    while (has_ && id_ < document) advance();
    if (!has_ || id_ != document) return 0;
    if (s_.type(1) != SQLITE_INTEGER) return std::nullopt;
    return s_.i64(1);
  }

 private:
  void advance() {
    has_ = s_.step();
    while (has_ && s_.type(0) != SQLITE_INTEGER) has_ = s_.step();
    if (has_) id_ = s_.i64(0);
  }
  db::Stmt s_;
  bool has_ = false;
  std::int64_t id_ = 0;
};

}  // namespace orv::ledger
