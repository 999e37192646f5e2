#pragma once
// The kind of a cashflow record, on its own so that the family's helpers (the
// numbering) take it without the whole family: cashflow.h and numbering.h both
// include this header, and neither includes the other.
#include <string_view>

namespace orv::cashflow {

// Everything that tells an income from an expense. The table and column names
// are written into statements, so they are only ever these constants.
struct CashflowKind {
  std::string_view table;
  std::string_view category_table;
  std::string_view number_column;
  std::string_view date_column;
  std::string_view party_prefix;  // of the three counterparty columns
  std::string_view number_prefix;
  std::string_view default_status;
  std::string_view direction;    // of its ledger row
  std::string_view source_type;  // of its ledger row
  std::string_view date_required;
  std::string_view number_required;
  std::string_view not_found;
};

extern const CashflowKind income_kind;
extern const CashflowKind expense_kind;

}  // namespace orv::cashflow
