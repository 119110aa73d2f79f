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

// Opens the mutex named `name` (made when no process has it open) and waits
// without a time limit until this thread owns it. A mutex whose owner ended
// without releasing it (abandoned) is owned as well. The handle is not
// inheritable. Fails with "CreateMutex <name>: <message>" when the name
// cannot be opened as a mutex (another kind of object holds it, or access
// is denied), or "WaitForSingleObject <name>: <message>".
Result<HeldMutex> lockNamedMutex(std::string_view name);

}  // namespace launcher
