#pragma once
// A command's outcome: a value or the text the user sees. No error codes cross
// the command boundary; database failures carry the database's own message.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orv {

struct Error {
  std::string text;
};

inline Error err(std::string text) { return Error{std::move(text)}; }
inline Error err(std::string_view text) { return Error{std::string(text)}; }
inline Error err(const char* text) { return Error{text}; }

// Thrown inside a body to abandon it with a text; the command table turns it
// into the error reply and any open transaction guard rolls back on unwind.
struct Failure : std::runtime_error {
  explicit Failure(std::string text) : std::runtime_error(std::move(text)) {}
  explicit Failure(std::string_view text) : std::runtime_error(std::string(text)) {}
  explicit Failure(const char* text) : std::runtime_error(text) {}
};

[[noreturn]] inline void fail(std::string text) { throw Failure(std::move(text)); }
[[noreturn]] inline void fail(std::string_view text) { throw Failure(text); }
[[noreturn]] inline void fail(const char* text) { throw Failure(text); }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}
  template <class U,
            class = std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Error> &&
                                     !std::is_same_v<std::decay_t<U>, T>>>
  Result(U&& u) : v_(std::in_place_index<0>, T(std::forward<U>(u))) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const std::string& error() const { return std::get<1>(v_).text; }
  // The value, or a thrown Failure carrying the error text.
  T take() && {
    if (!ok()) fail(error());
    return std::get<0>(std::move(v_));
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : e_(std::move(e)) {}
  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return e_->text; }
  void take() && {
    if (!ok()) fail(error());
  }

 private:
  std::optional<Error> e_;
};

inline Result<void> ok() { return {}; }

// Runs `f`, answering a thrown failure with its text: the one place where an
// exception becomes the error a caller sees. `on_failure` runs first (a
// rollback, say).
template <class F, class G>
auto catch_text(F&& f, G&& on_failure) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    on_failure();
    return decltype(f())(err(e.what()));
  }
}
template <class F>
auto catch_text(F&& f) -> decltype(f()) {
  return catch_text(std::forward<F>(f), [] {});
}

}  // namespace orv
