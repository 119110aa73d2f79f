// Pieces of the C++ runtime that the launcher defines itself, because it is
// built without exceptions and without RTTI.
//
// The launcher's code is compiled with -fno-exceptions: errors are values.
// The static libstdc++ it links was compiled with exceptions, and the
// headers still call into it where a precondition fails: the
// std::__throw_* helpers (a string beyond max_size(), an empty
// std::function called, a bad array length), operator new when memory runs
// out (it throws std::bad_alloc), and the default terminate handler, which
// names the active exception's type through the demangler and writes it to
// standard error. Linked from the library, these bring the exception
// runtime, the demangler, printf formatting and the threads library with
// them, most of the executable's size.
//
// Defined here, the library's own versions are never linked. Every one of
// them ends the process at once with status 3 (the status of the C
// runtime's abort), running nothing more of it, writing nothing and
// opening no window. A correct run reaches none of them; each stands where
// an exception would have ended the process anyway.
//
// They share this one file on purpose: a member of a static library joins
// the link only for a symbol that is still missing, and operator new, which
// every program calls, brings the file in before libstdc++ is searched. The
// terminate handler, which only the library refers to, comes along with it.
#include <windows.h>

#include <bits/functexcept.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

namespace {

constexpr UINT kAbnormalEndStatus = 3;

[[noreturn]] void endAbnormally() {
  TerminateProcess(GetCurrentProcess(), kAbnormalEndStatus);
  // TerminateProcess does not return for the calling process.
  __builtin_unreachable();
}

}  // namespace

// The library's default terminate handler: std::terminate calls it unless a
// handler was set, and std::set_terminate(nullptr) installs it again.
namespace __gnu_cxx {
void __verbose_terminate_handler() { endAbnormally(); }
}  // namespace __gnu_cxx

// Every helper of <bits/functexcept.h> that the library defines in one unit
// with the ones the launcher's code calls, so that unit is never needed.
namespace std {
void __throw_bad_exception() { endAbnormally(); }
void __throw_bad_alloc() { endAbnormally(); }
void __throw_bad_array_new_length() { endAbnormally(); }
void __throw_bad_cast() { endAbnormally(); }
void __throw_bad_typeid() { endAbnormally(); }
void __throw_logic_error(const char*) { endAbnormally(); }
void __throw_domain_error(const char*) { endAbnormally(); }
void __throw_invalid_argument(const char*) { endAbnormally(); }
void __throw_length_error(const char*) { endAbnormally(); }
void __throw_out_of_range(const char*) { endAbnormally(); }
void __throw_out_of_range_fmt(const char*, ...) { endAbnormally(); }
void __throw_runtime_error(const char*) { endAbnormally(); }
void __throw_range_error(const char*) { endAbnormally(); }
void __throw_overflow_error(const char*) { endAbnormally(); }
void __throw_underflow_error(const char*) { endAbnormally(); }
void __throw_bad_function_call() { endAbnormally(); }
}  // namespace std

// The replaceable allocation functions. The launcher installs no
// new-handler, so a failed allocation has nothing to retry: the throwing
// forms end the process, the nothrow forms return null.
namespace {

void* allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* allocateOrEnd(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) endAbnormally();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrEnd(size); }
void* operator new[](std::size_t size) { return allocateOrEnd(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Without RTTI, the control block of std::make_shared answers get_deleter
// through this library function, which shares its unit with the mutexes of
// the atomic shared_ptr operations and their exceptions. get_deleter needs
// typeid, which the launcher's code cannot use, so the only type_info that
// can arrive is the tag's own stand-in.
bool std::_Sp_make_shared_tag::_S_eq(const std::type_info& ti) noexcept { return &ti == &_S_ti(); }
