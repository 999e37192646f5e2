#pragma once
// Filtered SQL from fixed column names and bound values. Each condition adds
// " WHERE " (the first) or " AND " with the column, its operator and the next
// parameter number ?N, and keeps the value to bind in that place:
//
//   db::Filter q("SELECT id, amount FROM account_ledger_entries");
//   q.equal("source_type", type).equal("source_id", id);
//   if (direction) q.equal("direction", *direction);
//   auto s = q.prepare(db, " ORDER BY id");
//
// Values never reach the SQL text. Column names, operators, fixed conditions
// and the tail are the program's own constants, never text a caller typed.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "db/connection.h"

namespace orv::db {

enum class Op { eq, ne, lt, le, gt, ge };

class Filter {
 public:
  using Value = std::variant<std::int64_t, double, std::string>;

  // `head` is the statement before its conditions ("SELECT ... FROM t",
  // "UPDATE t SET ..."); it binds no parameters of its own.
  explicit Filter(std::string_view head) : sql_(head) {}

  // "column = ?N" with its value.
  template <class T>
  Filter& equal(std::string_view column, T&& value) {
    return compare(column, Op::eq, std::forward<T>(value));
  }
  // "column <op> ?N" with its value.
  template <class T>
  Filter& compare(std::string_view column, Op op, T&& value) {
    add_condition(column);
    sql_ += op_text(op);
    values_.push_back(to_value(std::forward<T>(value)));
    sql_ += "?" + std::to_string(values_.size());
    return *this;
  }
  // A condition that binds nothing, such as "is_active = 1".
  Filter& where(std::string_view condition) {
    add_condition(condition);
    return *this;
  }

  // The statement's text, with `tail` (an ORDER BY, say) after the conditions.
  std::string sql(std::string_view tail = {}) const { return sql_ + std::string(tail); }
  std::size_t value_count() const { return values_.size(); }

  // The prepared statement with every value bound in its place.
  Stmt prepare(Connection& db, std::string_view tail = {}) const {
    Stmt s = db.prepare(sql(tail));
    for (std::size_t i = 0; i < values_.size(); ++i)
      std::visit([&](const auto& x) { s.bind(static_cast<int>(i + 1), x); }, values_[i]);
    return s;
  }
  // Runs a statement that returns no rows; answers the number of rows changed.
  int run(Connection& db, std::string_view tail = {}) const {
    prepare(db, tail).run();
    return db.changes();
  }

 private:
  void add_condition(std::string_view text) {
    sql_ += any_ ? " AND " : " WHERE ";
    sql_ += text;
    any_ = true;
  }
  static const char* op_text(Op op) {
    switch (op) {
      case Op::eq:
        return " = ";
      case Op::ne:
        return " <> ";
      case Op::lt:
        return " < ";
      case Op::le:
        return " <= ";
      case Op::gt:
        return " > ";
      case Op::ge:
        return " >= ";
    }
    return " = ";
  }
  // "= NULL" matches no row, so a missing value is the caller's to leave out:
  // an optional does not compile here.
  template <class T>
  static Value to_value(T&& v) {
    using D = std::decay_t<T>;
    static_assert(std::is_arithmetic_v<D> || std::is_convertible_v<const D&, std::string_view>,
                  "a filter value is a number or a text");
    if constexpr (std::is_same_v<D, bool>)
      return std::int64_t{v ? 1 : 0};
    else if constexpr (std::is_integral_v<D>)
      return static_cast<std::int64_t>(v);
    else if constexpr (std::is_floating_point_v<D>)
      return static_cast<double>(v);
    else
      return std::string(std::string_view(v));
  }

  std::string sql_;
  bool any_ = false;
  std::vector<Value> values_;
};

}  // namespace orv::db
