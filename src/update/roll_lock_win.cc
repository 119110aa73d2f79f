#include "update/roll_lock_win.h"

#include <windows.h>

#include <memory>

#include "platform/named_mutex_win.h"
#include "platform/windows_support_win.h"

namespace launcher {

namespace {

class WindowsRollLock final : public RollLock {
 public:
  Result<HeldRollLock> acquire(std::string_view updateDir) override {
    Result<std::string> name = rollMutexName(updateDir);
    if (!name) return name.takeError();
    Result<HeldMutex> mutex = lockNamedMutex(*name);
    if (!mutex) return mutex.takeError();
    // std::function needs a copyable callable, so the owner is shared.
    auto owner = std::make_shared<HeldMutex>(std::move(*mutex));
    return HeldRollLock([owner] { owner->reset(); });
  }
};

}  // namespace

Result<std::string> rollMutexName(std::string_view updateDir) {
  Result<std::string> full = fullPathName(updateDir);
  if (!full) return full.takeError();
  return rollLockName(*full);
}

Result<std::string> fullPathName(std::string_view path) {
  Result<std::wstring> wide = widenPathFor("GetFullPathName", path);
  if (!wide) return wide.takeError();
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD n =
        GetFullPathNameW(wide->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return fsError("GetFullPathName", path, GetLastError());
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);  // n counts the terminating NUL when the buffer was short
  }
  return narrow(full);
}

RollLock& windowsRollLock() {
  // Never taken down, as the file system: no destructor runs at the end.
  static WindowsRollLock* const lock = new WindowsRollLock;
  return *lock;
}

}  // namespace launcher
