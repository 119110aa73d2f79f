// The roll lock of the Windows launcher: a named mutex per update folder in
// the session's namespace.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "update/roll_lock.h"

namespace launcher {

// The name of the mutex that locks `updateDir`: the folder's full path as
// the system completes it (against the current folder, drive and all),
// then rollLockName. Fails with "GetFullPathName <path>: <message>" or the
// refusal of widenPath.
Result<std::string> rollMutexName(std::string_view updateDir);

// The full path of `path` as the system completes it (GetFullPathName), in
// UTF-8. Fails with "GetFullPathName <path>: <message>" or the refusal of
// widenPath.
Result<std::string> fullPathName(std::string_view path);

// The process-wide lock: rollMutexName, then lockNamedMutex.
RollLock& windowsRollLock();

}  // namespace launcher
