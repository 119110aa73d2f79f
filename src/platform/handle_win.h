// Ownership of Windows handles: one owner template for every kind of handle,
// told by its traits how to close it.
#pragma once

#include <windows.h>

namespace launcher {

// Owns one handle and closes it with Traits::close when it goes away. The
// traits say which values stand for no handle (Traits::isNone); an owner of
// such a value owns nothing and get() returns Traits::none().
//
//   struct Traits {
//     using Handle = ...;
//     static Handle none();
//     static bool isNone(Handle h);
//     static void close(Handle h);
//   };
template <class Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  explicit ScopedHandle(Handle h) : h_(Traits::isNone(h) ? Traits::none() : h) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : h_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.release();
    }
    return *this;
  }
  ~ScopedHandle() { reset(); }

  Handle get() const { return h_; }
  explicit operator bool() const { return !Traits::isNone(h_); }

  // Closes the handle owned, if any; owns nothing afterwards.
  void reset() {
    if (!Traits::isNone(h_)) Traits::close(h_);
    h_ = Traits::none();
  }
  // Gives the handle up without closing it; owns nothing afterwards.
  [[nodiscard]] Handle release() {
    Handle h = h_;
    h_ = Traits::none();
    return h;
  }

 private:
  Handle h_ = Traits::none();
};

// Kernel handles (files, processes, threads...): closed with CloseHandle.
// Functions report failure with either a null handle or
// INVALID_HANDLE_VALUE, so both mean "no handle".
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle none() { return nullptr; }
  static bool isNone(Handle h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
  static void close(Handle h) { CloseHandle(h); }
};

// Directory searches of FindFirstFileW and FindFirstFileExW: closed with
// FindClose.
struct FindHandleTraits : KernelHandleTraits {
  static void close(Handle h) { FindClose(h); }
};

using OwnedHandle = ScopedHandle<KernelHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;

}  // namespace launcher
