#pragma once
// The outcome of a set-up step (a socket, a private folder, a started
// program): its value, or the reason it did not happen, one line in the
// system's own words for the log. Steps return the reason outwards; the one
// caller that gives up logs it once (g_warning with its area's domain,
// platform/log.h), so every failure reaches the log exactly once.
//
//   platform::Result<int> OpenListener(const std::string& path) {
//     int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
//     if (fd < 0) return platform::Failure::FromErrno("socket");
//     ...
//     return fd;
//   }
//
//   platform::Result<void> Start(const std::string& path) {
//     VELTO_TRY_ASSIGN(const int fd, OpenListener(path));   // returns the failure
//     VELTO_TRY(Watch(fd));
//     return {};
//   }
//
//   if (auto started = Start(path); !started)
//     g_warning("no bridge for the pages: %s", started.reason().c_str());
//
// Lives on the lowest floor so that every floor can return it. Header-only:
// the web process's extension uses it too.
#include <glib.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace platform {

// Failure and Result keep the accessor names of std::optional and
// std::expected (ok, value, value_or, reason, code, failure) so that they
// read like those types; everything else in the tree names methods CamelCase.
// NOLINTBEGIN(readability-identifier-naming)

// Why a step failed: the reason for the log and, where the system gave one,
// its errno (0 otherwise) for callers that tell causes apart.
class Failure {
 public:
  explicit Failure(std::string reason, int code = 0) : reason_(std::move(reason)), code_(code) {}
  // "what: <the system's text for error>", errno by default.
  static Failure FromErrno(std::string_view what, int error = errno) {
    return Failure(std::string(what) + ": " + g_strerror(error), error);
  }

  // The same failure as its caller sees it: "context: reason", code kept.
  Failure Within(std::string_view context) const& {
    return Failure(std::string(context) + ": " + reason_, code_);
  }

  const std::string& reason() const { return reason_; }
  int code() const { return code_; }

 private:
  std::string reason_;
  int code_ = 0;
};

// A value or a Failure. value() of a failed result is a programming error
// (std::bad_variant_access).
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T value_or(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }

  const Failure& failure() const& { return std::get<1>(state_); }
  // "" when the step succeeded.
  const std::string& reason() const { return ok() ? Empty() : failure().reason(); }

 private:
  static const std::string& Empty() {
    static const std::string kEmpty;
    return kEmpty;
  }
  std::variant<T, Failure> state_;
};

// A step with nothing to hand back: `return {};` when it succeeded.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }

  const Failure& failure() const& { return failure_.value(); }
  const std::string& reason() const {
    static const std::string kEmpty;
    return failure_ ? failure_->reason() : kEmpty;
  }

 private:
  std::optional<Failure> failure_;
};

// NOLINTEND(readability-identifier-naming)

}  // namespace platform

// Returns the failure of `expr` (a Result) from the enclosing function, which
// returns a Result of any type; goes on when it succeeded.
#define VELTO_TRY(expr)                                         \
  do {                                                          \
    auto&& velto_try_result_ = (expr);                          \
    if (!velto_try_result_) return velto_try_result_.failure(); \
  } while (0)

// VELTO_TRY for a result with a value: declares `decl` with that value.
#define VELTO_TRY_ASSIGN(decl, expr) \
  VELTO_TRY_ASSIGN_IMPL(decl, expr, VELTO_TRY_CONCAT(velto_try_value_, __LINE__))
#define VELTO_TRY_CONCAT(a, b) VELTO_TRY_CONCAT_INNER(a, b)
#define VELTO_TRY_CONCAT_INNER(a, b) a##b
#define VELTO_TRY_ASSIGN_IMPL(decl, expr, tmp) \
  auto tmp = (expr);                           \
  if (!tmp) return tmp.failure();              \
  decl = std::move(tmp).value()
