#pragma once

// What the WebAssembly toolchain's C++ library (libc++ 13) lacks of the C++20 the code is written
// in, given in its standard names. The wasm build includes this header first in every file and
// finds an empty <coroutine> and <linux/openat2.h> in its own include folder; nothing else
// differs from the native build.

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace std {

// ---- coroutines: the compiler's builtins, as <coroutine> wraps them ---------------------------

template <class Result, class... Args>
struct coroutine_traits {
  using promise_type = typename Result::promise_type;
};

template <class Promise = void>
struct coroutine_handle;

template <>
struct coroutine_handle<void> {
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(nullptr_t) noexcept {}
  static coroutine_handle from_address(void* address) noexcept {
    coroutine_handle h;
    h.frame_ = address;
    return h;
  }
  constexpr void* address() const noexcept { return frame_; }
  constexpr explicit operator bool() const noexcept { return frame_ != nullptr; }
  bool done() const { return __builtin_coro_done(frame_); }
  void operator()() const { resume(); }
  void resume() const { __builtin_coro_resume(frame_); }
  void destroy() const { __builtin_coro_destroy(frame_); }
  friend constexpr bool operator==(coroutine_handle a, coroutine_handle b) noexcept {
    return a.frame_ == b.frame_;
  }

 protected:
  void* frame_ = nullptr;
};

template <class Promise>
struct coroutine_handle : coroutine_handle<> {
  constexpr coroutine_handle() noexcept = default;
  constexpr coroutine_handle(nullptr_t) noexcept {}
  static coroutine_handle from_address(void* address) noexcept {
    coroutine_handle h;
    h.frame_ = address;
    return h;
  }
  static coroutine_handle from_promise(Promise& promise) noexcept {
    return from_address(__builtin_coro_promise(std::addressof(promise), alignof(Promise), true));
  }
  Promise& promise() const {
    return *static_cast<Promise*>(__builtin_coro_promise(frame_, alignof(Promise), false));
  }
};

struct suspend_always {
  constexpr bool await_ready() const noexcept { return false; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};

struct suspend_never {
  constexpr bool await_ready() const noexcept { return true; }
  constexpr void await_suspend(coroutine_handle<>) const noexcept {}
  constexpr void await_resume() const noexcept {}
};

// ---- std::bit_cast --------------------------------------------------------------------------

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

// ---- std::from_chars for floating point: strtod on a bounded copy ---------------------------
// The module runs in the "C" locale, so strtod reads what from_chars reads, except that
// from_chars takes no leading whitespace, no "+" and (in fixed) no exponent: refused here too.

namespace compat_detail {
template <class T>
from_chars_result FloatFromChars(const char* first, const char* last, T& value,
                                 chars_format format) {
  auto fail = from_chars_result{first, errc::invalid_argument};
  if (first == last || *first == '+' || *first == ' ' || *first == '\t' || *first == '\n') {
    return fail;
  }
  string text(first, last);
  if (format == chars_format::fixed) {
    const auto exponent = text.find_first_of("eE");
    if (exponent != string::npos) text.resize(exponent);
  }
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.resize(1);  // from_chars reads the "0" alone
  }
  char* end = nullptr;
  errno = 0;
  const double parsed = strtod(text.c_str(), &end);
  if (end == text.c_str()) return fail;
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, errc::result_out_of_range};
  value = static_cast<T>(parsed);
  return {stop, errc{}};
}
}  // namespace compat_detail

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
  return compat_detail::FloatFromChars(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
  return compat_detail::FloatFromChars(first, last, value, format);
}

}  // namespace std

// ---- system calls: the module's system has none beyond its C library -------------------------
// Each asks for a call the system does not have (ENOSYS), so the callers take their portable
// way (opening a path beneath a folder one part at a time).

struct open_how {
  std::uint64_t flags;
  std::uint64_t mode;
  std::uint64_t resolve;
};
inline constexpr std::uint64_t RESOLVE_NO_SYMLINKS = 0x04;
inline constexpr std::uint64_t RESOLVE_BENEATH = 0x08;
inline constexpr long SYS_openat2 = 437;

inline long syscall(long, ...) {
  errno = ENOSYS;
  return -1;
}

// A rename that refuses to replace: the callers check the target themselves when it is missing.
inline constexpr unsigned RENAME_NOREPLACE = 1;
inline int renameat2(int, const char*, int, const char*, unsigned) {
  errno = ENOSYS;
  return -1;
}
