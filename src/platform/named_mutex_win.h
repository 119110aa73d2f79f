// Named mutexes: a lock that the processes of one session share by name.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/error.h"
#include "platform/handle_win.h"

namespace launcher {

// A mutex owned by this thread: released, then closed, when it goes away.
struct HeldMutexTraits : KernelHandleTraits {
  static void close(Handle h) {
    ReleaseMutex(h);
    CloseHandle(h);
  }
};
using HeldMutex = ScopedHandle<HeldMutexTraits>;

// The rights that holding the lock takes: waiting for the mutex and
// releasing it. Asking for no more lets a launch open a mutex that another
// user or an elevated launch made.
constexpr DWORD kMutexLockAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;

// The security of a lock mutex that every launch of the session can share:
// full access for its owner (the OWNER RIGHTS entry) and kMutexLockAccess
// for Authenticated Users, so that a launch of another user, or one with
// another elevation than the launch that made the mutex, waits for it
// instead of being denied access. Owner and group are left to the system
// (the maker's defaults). The descriptor and its access list are built here
// in the documented binary form, so that no security library is loaded.
class SharedMutexSecurity {
 public:
  SharedMutexSecurity();
  SharedMutexSecurity(const SharedMutexSecurity&) = delete;
  SharedMutexSecurity& operator=(const SharedMutexSecurity&) = delete;

  // Not inheritable; points into this object.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  // An access-allowed entry for a SID of one sub-authority: the SID takes
  // the place of the entry's SidStart member.
  struct AllowedAce {
    ACE_HEADER header;
    ACCESS_MASK mask;
    SID sid;
  };
  struct Dacl {
    ACL header;
    AllowedAce aces[2];
  };

  Dacl dacl_;
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

// The call that makes the mutex of a name or opens the existing one, as
// CreateMutexExW takes it. Tests hand in their own.
using CreateMutexCall = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags,
                                        DWORD access);

// Opens the mutex named `name` through `create` with kMutexLockAccess (made
// with SharedMutexSecurity when no process has it open) and waits without a
// time limit until this thread owns it. A mutex whose owner ended without
// releasing it (abandoned) is owned as well. The handle is not inheritable.
// Fails with "CreateMutex <name>: <message>" when the name cannot be opened
// as a mutex (another kind of object holds it, or access is denied), or
// "WaitForSingleObject <name>: <message>".
Result<HeldMutex> lockNamedMutex(std::string_view name, CreateMutexCall create = CreateMutexExW);

}  // namespace launcher
