#pragma once
// Cheque books and their leaves. A book is recorded once; each of its pages is
// written at once as a leaf: a row of cheques_issued with status "unused" and
// the book's id in cheque_book_id. Issuing a cheque on a leaf fills that very
// row (cheques::insert_cheque_issued), after which it counts as spent. A leaf
// is never a cheque in the lists, statistics or reports until it is filled,
// and a book can be deleted only while every one of its leaves is unused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "db/connection.h"
#include "records/json.h"

namespace orv::cheque_books {

struct ChequeBookInput {
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> branch_code;
  std::optional<std::string> c_series;
  std::string start_cheque_num;
  std::optional<std::string> start_sayadi_num;
  std::int32_t page_count = 0;
  std::optional<std::string> account_number;
  std::optional<std::string> sheba_number;
  std::optional<std::string> card_number;
  std::optional<std::string> account_holder;
  std::optional<std::string> description;
};

struct ChequeBookUpdate {
  std::int64_t id = 0;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> branch_code;
  std::optional<std::string> c_series;
  std::optional<std::string> account_number;
  std::optional<std::string> sheba_number;
  std::optional<std::string> card_number;
  std::optional<std::string> account_holder;
  std::optional<std::string> description;
};

struct ChequeBook {
  std::int64_t id = 0;
  std::string bank_name;
  std::optional<std::string> branch_name;
  std::optional<std::string> branch_code;
  std::optional<std::string> c_series;
  std::string start_cheque_num;
  std::optional<std::string> start_sayadi_num;
  std::int64_t page_count = 0;
  std::optional<std::string> account_number;
  std::optional<std::string> sheba_number;
  std::optional<std::string> card_number;
  std::optional<std::string> account_holder;
  std::optional<std::string> description;
  std::string created_at;
  std::int64_t spent_count = 0;
  std::int64_t remaining_count = 0;
};

namespace texts {
inline constexpr std::string_view invalid_start = "شماره شروع چک نامعتبر است";
inline constexpr std::string_view book_has_issued = "این دسته چک دارای چکهای صادر شده است و قابل حذف نیست.";
}  // namespace texts

inline constexpr std::int32_t kMaxLeaves = 500;

// How a book's leaves are numbered: the cheque numbers run from the ASCII
// digits of the typed start, the Sayadi numbers from a start of exactly 16
// ASCII digits (none otherwise). The whole run must fit in 64 bits.
struct LeafNumbering {
  std::uint64_t first_cheque = 0;
  std::optional<std::uint64_t> first_sayadi;
};
// Refuses a start without digits, above 18446744073709551615, or one whose
// last leaf would pass that bound, with the invalid-start text.
Result<LeafNumbering> leaf_numbering(std::string_view start_cheque, const std::optional<std::string>& start_sayadi,
                                     std::int32_t count);
// A leaf's Sayadi number: zero-padded to 16 digits (longer values in full).
std::string sayadi_text(std::uint64_t value);

}  // namespace orv::cheque_books

#define ORV_CB_FIELD(T, name) field(#name, &orv::cheque_books::T::name)

ORV_RECORD(orv::cheque_books::ChequeBookInput, "ChequeBookInput", ORV_CB_FIELD(ChequeBookInput, bank_name),
           ORV_CB_FIELD(ChequeBookInput, branch_name), ORV_CB_FIELD(ChequeBookInput, branch_code),
           ORV_CB_FIELD(ChequeBookInput, c_series), ORV_CB_FIELD(ChequeBookInput, start_cheque_num),
           ORV_CB_FIELD(ChequeBookInput, start_sayadi_num), ORV_CB_FIELD(ChequeBookInput, page_count),
           ORV_CB_FIELD(ChequeBookInput, account_number), ORV_CB_FIELD(ChequeBookInput, sheba_number),
           ORV_CB_FIELD(ChequeBookInput, card_number), ORV_CB_FIELD(ChequeBookInput, account_holder),
           ORV_CB_FIELD(ChequeBookInput, description));

ORV_RECORD(orv::cheque_books::ChequeBookUpdate, "ChequeBookUpdate", ORV_CB_FIELD(ChequeBookUpdate, id),
           ORV_CB_FIELD(ChequeBookUpdate, bank_name), ORV_CB_FIELD(ChequeBookUpdate, branch_name),
           ORV_CB_FIELD(ChequeBookUpdate, branch_code), ORV_CB_FIELD(ChequeBookUpdate, c_series),
           ORV_CB_FIELD(ChequeBookUpdate, account_number), ORV_CB_FIELD(ChequeBookUpdate, sheba_number),
           ORV_CB_FIELD(ChequeBookUpdate, card_number), ORV_CB_FIELD(ChequeBookUpdate, account_holder),
           ORV_CB_FIELD(ChequeBookUpdate, description));

ORV_RECORD(orv::cheque_books::ChequeBook, "ChequeBook", ORV_CB_FIELD(ChequeBook, id),
           ORV_CB_FIELD(ChequeBook, bank_name), ORV_CB_FIELD(ChequeBook, branch_name),
           ORV_CB_FIELD(ChequeBook, branch_code), ORV_CB_FIELD(ChequeBook, c_series),
           ORV_CB_FIELD(ChequeBook, start_cheque_num), ORV_CB_FIELD(ChequeBook, start_sayadi_num),
           ORV_CB_FIELD(ChequeBook, page_count), ORV_CB_FIELD(ChequeBook, account_number),
           ORV_CB_FIELD(ChequeBook, sheba_number), ORV_CB_FIELD(ChequeBook, card_number),
           ORV_CB_FIELD(ChequeBook, account_holder), ORV_CB_FIELD(ChequeBook, description),
           ORV_CB_FIELD(ChequeBook, created_at), ORV_CB_FIELD(ChequeBook, spent_count),
           ORV_CB_FIELD(ChequeBook, remaining_count));

#undef ORV_CB_FIELD
