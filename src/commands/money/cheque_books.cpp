#include "commands/money/cheque_books.h"

#include <fmt/format.h>

#include <limits>
#include <vector>

#include "commands/money/cheques.h"
#include "db/record_row.h"
#include "table/command.h"

namespace orv::cheque_books {

namespace {

// The value of the ASCII digits of `text`, leading zeros dropped; none when
// there is no digit or the value does not fit in 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view text) {
  std::string digits = cheques::digits_only(text);
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (v > (max - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::int32_t clamp_pages(std::int32_t n) { return n < 1 ? 1 : (n > kMaxLeaves ? kMaxLeaves : n); }

}  // namespace

Result<LeafNumbering> leaf_numbering(std::string_view start_cheque, const std::optional<std::string>& start_sayadi,
                                     std::int32_t count) {
  auto first = digits_value(start_cheque);
  // The last leaf's number must fit as well: a start near the top of the
  // range would otherwise wrap round to small numbers.
  const std::uint64_t last_offset = count > 1 ? static_cast<std::uint64_t>(count - 1) : 0;
  if (!first || *first > std::numeric_limits<std::uint64_t>::max() - last_offset)
    return err(std::string(texts::invalid_start));
  LeafNumbering n;
  n.first_cheque = *first;
  if (start_sayadi) {
    std::string digits = cheques::digits_only(*start_sayadi);
    // Sixteen digits stay below 10^16, so 500 leaves never overflow.
    if (digits.size() == 16) n.first_sayadi = digits_value(digits);
  }
  return n;
}

std::string sayadi_text(std::uint64_t value) { return fmt::format("{:016}", value); }

namespace {

// The book, then its leaves, in one transaction: a refused start leaves
// neither.
Result<std::int64_t> create_cheque_book(db::Connection& db, const ChequeBookInput& in) {
  const std::int32_t count = clamp_pages(in.page_count);
  auto numbering = leaf_numbering(in.start_cheque_num, in.start_sayadi_num, count);
  if (!numbering.ok()) return err(numbering.error());
  db::Tx tx(db);
  std::int64_t id = db.insert(
      "INSERT INTO cheque_books (bank_name, branch_name, branch_code, c_series, start_cheque_num, "
      "start_sayadi_num, page_count, account_number, sheba_number, card_number, account_holder, description) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      in.bank_name, in.branch_name, in.branch_code, in.c_series, in.start_cheque_num, in.start_sayadi_num, count,
      in.account_number, in.sheba_number, in.card_number, in.account_holder, in.description);
  const LeafNumbering& n = *numbering;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto step = static_cast<std::uint64_t>(i);
    std::optional<std::string> sayadi;
    if (n.first_sayadi) sayadi = sayadi_text(*n.first_sayadi + step);
    db.run(
        "INSERT INTO cheques_issued (cheque_number, bank_name, branch_name, branch_code, account_number, "
        "account_holder, serial_number, amount, issue_date, due_date, payee_name, sayadi_number, status, "
        "cheque_book_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, date('now'), date('now'), '', ?8, 'unused', ?9)",
        std::to_string(n.first_cheque + step), in.bank_name, in.branch_name, in.branch_code, in.account_number,
        in.account_holder, in.c_series, sayadi, id);
  }
  tx.commit();
  return id;
}

// Counts are of the rows that exist: an imported book has no leaves, and a
// deleted cheque no longer counts; a NULL status counts in neither.
Result<std::vector<ChequeBook>> get_cheque_books(db::Connection& db) {
  auto s = db.prepare(
      "SELECT id, bank_name, branch_name, branch_code, c_series, start_cheque_num, start_sayadi_num, page_count, "
      "account_number, sheba_number, card_number, account_holder, description, created_at, "
      "(SELECT COUNT(*) FROM cheques_issued c WHERE c.cheque_book_id = b.id AND c.status != 'unused') "
      "AS spent_count, "
      "(SELECT COUNT(*) FROM cheques_issued c WHERE c.cheque_book_id = b.id AND c.status = 'unused') "
      "AS remaining_count FROM cheque_books b ORDER BY created_at DESC");
  return db::read_records<ChequeBook>(s);
}

// The book's details are replaced whole (an absent detail clears its column).
// Cheques already written keep the bank details they were written with; the
// series, when given, becomes the serial of every row of the book.
Result<void> update_cheque_book(db::Connection& db, const ChequeBookUpdate& b) {
  db::Tx tx(db);
  db.run(
      "UPDATE cheque_books SET bank_name=?1, branch_name=?2, branch_code=?3, c_series=?4, account_number=?5, "
      "sheba_number=?6, card_number=?7, account_holder=?8, description=?9 WHERE id=?10",
      b.bank_name, b.branch_name, b.branch_code, b.c_series, b.account_number, b.sheba_number, b.card_number,
      b.account_holder, b.description, b.id);
  db.run(
      "UPDATE cheques_issued SET bank_name=?1, branch_name=?2, branch_code=?3, account_number=?4, "
      "account_holder=?5 WHERE cheque_book_id=?6 AND status='unused'",
      b.bank_name, b.branch_name, b.branch_code, b.account_number, b.account_holder, b.id);
  if (b.c_series) db.run("UPDATE cheques_issued SET serial_number=?1 WHERE cheque_book_id=?2", *b.c_series, b.id);
  tx.commit();
  return ok();
}

// Any status but "unused" is a used leaf, cancelled and bounced ones too.
Result<void> delete_cheque_book(db::Connection& db, std::int64_t id) {
  auto used = db.one_i64("SELECT COUNT(*) FROM cheques_issued WHERE cheque_book_id=?1 AND status != 'unused'", id);
  if (used.value_or(0) > 0) return err(std::string(texts::book_has_issued));
  db::Tx tx(db);
  db.run("DELETE FROM cheques_issued WHERE cheque_book_id=?1", id);
  db.run("DELETE FROM cheque_books WHERE id=?1", id);
  tx.commit();
  return ok();
}

// The bank filter is exact; an empty name lists every bank. Cheque numbers
// are text, so "100" comes before "99".
Result<std::vector<cheques::ChequeIssued>> get_unused_cheques(db::Connection& db,
                                                              const std::optional<std::string>& bank_name) {
  std::string q(cheques::cheque_issued_select());
  q += " WHERE status='unused'";
  const bool filtered = bank_name && !bank_name->empty();
  if (filtered) q += " AND bank_name=?1";
  q += " ORDER BY cheque_number ASC";
  auto s = db.prepare(q);
  if (filtered) s.bind(1, *bank_name);
  return db::read_records<cheques::ChequeIssued>(s);
}

Result<std::int64_t> get_pending_cheque_total_by_bank(db::Connection& db, const std::string& bank_name) {
  return db
      .one_i64(
          "SELECT COALESCE(SUM(amount), 0) FROM cheques_issued WHERE bank_name=?1 AND status IN "
          "('issued','delivered')",
          bank_name)
      .value_or(0);
}

const Registration cheque_books_commands{
    command("create_cheque_book", Runs::inline_, create_cheque_book, arg<ChequeBookInput>("input")),
    command("get_cheque_books", Runs::inline_, get_cheque_books),
    command("update_cheque_book", Runs::inline_, update_cheque_book, arg<ChequeBookUpdate>("book")),
    command("delete_cheque_book", Runs::inline_, delete_cheque_book, arg<std::int64_t>("id")),
    command("get_unused_cheques", Runs::inline_, get_unused_cheques, arg<std::optional<std::string>>("bankName")),
    command("get_pending_cheque_total_by_bank", Runs::inline_, get_pending_cheque_total_by_bank,
            arg<std::string>("bankName")),
};

}  // namespace

}  // namespace orv::cheque_books
