#include "platform/named_mutex_win.h"

#include <string>

#include "platform/winerror_win.h"

namespace launcher {

Result<HeldMutex> lockNamedMutex(std::string_view name) {
  const std::wstring wide = widen(name);
  OwnedHandle mutex(CreateMutexW(nullptr, FALSE, wide.c_str()));
  if (!mutex) return fsError("CreateMutex", name, GetLastError());
  switch (WaitForSingleObject(mutex.get(), INFINITE)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // its owner ended while holding it: ours now
      return HeldMutex(mutex.release());
    case WAIT_FAILED:
      return fsError("WaitForSingleObject", name, GetLastError());
    default:  // no time limit, so no other outcome is expected
      return fsError("WaitForSingleObject", name, ERROR_INVALID_FUNCTION);
  }
}

}  // namespace launcher
