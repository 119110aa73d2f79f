#include "update/roll_lock_win.h"

#include <windows.h>

#include <memory>

#include "platform/named_mutex_win.h"
#include "platform/windows_support_win.h"

namespace launcher {

namespace {

class WindowsRollLock final : public RollLock {
 public:
  explicit WindowsRollLock(CreateMutexCall create) : create_(create) {}

  Result<HeldRollLock> acquire(std::string_view updateDir) override {
    Result<std::string> name = rollMutexName(updateDir);
    if (!name) return name.takeError();
    Result<HeldMutex> mutex = lockNamedMutex(*name, create_);
    if (!mutex) return mutex.takeError();
    // std::function needs a copyable callable, so the owner is shared.
    auto owner = std::make_shared<HeldMutex>(std::move(*mutex));
    return HeldRollLock([owner] { owner->reset(); });
  }

 private:
  CreateMutexCall create_;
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
  Result<std::wstring> full = systemFullPath(*wide, path);
  if (!full) return full.takeError();
  return narrow(*full);
}

RollLock& windowsRollLock() {
  // Never taken down, as the file system: no destructor runs at the end.
  static WindowsRollLock* const lock = new WindowsRollLock(CreateMutexExW);
  return *lock;
}

std::unique_ptr<RollLock> makeWindowsRollLock(CreateMutexCall create) {
  return std::make_unique<WindowsRollLock>(create);
}

}  // namespace launcher
