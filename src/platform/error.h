// Error values and results. Every fallible operation returns one of these;
// nothing throws across a function boundary.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/error_codes.h"

namespace launcher {

// An error carries the human-readable text that ends up in an output line,
// the Windows error code when the error came from a system call (0 when
// none), and the error it wraps, if any. The "does not exist" test looks at
// the code of the error itself and of the error it wraps, one level deep.
struct Error {
  std::string text;
  std::uint32_t code = 0;
  std::shared_ptr<const Error> wrapped;

  Error() = default;
  explicit Error(std::string t, std::uint32_t c = 0) : text(std::move(t)), code(c) {}
  Error(std::string t, std::uint32_t c, Error inner);
  // Defined once in error.cc: errors pass through every Result and Status,
  // and an inlined copy of each of these takes a string and a shared pointer
  // apart in every function that handles an error.
  Error(const Error&);
  Error(Error&&) noexcept;
  Error& operator=(const Error&);
  Error& operator=(Error&&) noexcept;
  ~Error();
};

// A value or an error. Small on purpose: clang 14 (used for fuzzing) has no
// std::expected.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }
  Error&& takeError() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

// Success or an error, for operations without a value.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : err_(std::move(error)) {}
  static Status success() { return Status(); }

  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }
  Error&& takeError() { return std::move(*err_); }

 private:
  std::optional<Error> err_;
};

// The error of an operation on a path: "<op> <path>: <inner text>". It keeps
// the inner error's code and wraps it.
Error pathError(std::string_view op, std::string_view path, Error inner);

// True when the error says that a path does not exist: file not found, path
// not found or network path not found, on the error itself or on the error
// it wraps.
inline bool isNotExist(const Error& e) {
  auto missing = [](std::uint32_t c) {
    return c == kErrorFileNotFound || c == kErrorPathNotFound || c == kErrorBadNetPath;
  };
  return missing(e.code) || (e.wrapped && missing(e.wrapped->code));
}

}  // namespace launcher
