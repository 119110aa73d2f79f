#include "launcher/log_file_win.h"

#include <windows.h>

#include <optional>

#include "platform/env_refs.h"
#include "platform/fs.h"
#include "platform/fs_win.h"
#include "platform/handle_win.h"
#include "platform/named_mutex_win.h"
#include "platform/windows_support_win.h"
#include "start/environment_win.h"
#include "update/roll_lock.h"
#include "update/roll_lock_win.h"

namespace launcher {
namespace {

std::uint64_t ticks(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

LocalTime fromSystemTime(const SYSTEMTIME& t) {
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, 0};
}

// The folder that holds `path`, empty when the path names none.
std::string_view parentFolder(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

OwnedHandle openForAppend(const std::wstring& path) {
  return OwnedHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

class LogFile {
 public:
  LogFile(std::string path, std::optional<std::string> mutexName)
      : path_(std::move(path)), mutexName_(std::move(mutexName)) {}

  void append(std::string_view record) const {
    const Result<std::wstring> wide = widenPath(path_);
    if (!wide) return;
    // Without the lock (its name taken by another kind of object) the
    // record is still appended in one write; only the rotation waits.
    std::optional<Result<HeldMutex>> lock;
    if (mutexName_) lock.emplace(lockNamedMutex(*mutexName_));
    const bool locked = lock && *lock;
    if (locked) rotateWhenFull(*wide);

    OwnedHandle file = openForAppend(*wide);
    if (!file && GetLastError() == ERROR_PATH_NOT_FOUND) {
      const std::string_view folder = parentFolder(path_);
      if (!folder.empty() && windowsFileSystem().makeDirs(folder)) file = openForAppend(*wide);
    }
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
  }

 private:
  static void rotateWhenFull(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size < kLogFileRotationSize) return;
    const std::wstring old = path + L".1";
    MoveFileExW(path.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  std::string path_;
  std::optional<std::string> mutexName_;
};

}  // namespace

LogClock systemLogClock() {
  const auto now = [] {
    FILETIME t{};
    GetSystemTimeAsFileTime(&t);
    return ticks(t);
  };
  const auto toLocal = [](std::uint64_t moment) {
    const FILETIME ticksUtc{static_cast<DWORD>(moment), static_cast<DWORD>(moment >> 32)};
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&ticksUtc, &utc);
    SYSTEMTIME local{};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    const LocalTime utcTime = fromSystemTime(utc);
    LocalTime time = fromSystemTime(local);
    time.offsetMinutes = minutesAhead(time, utcTime);
    return time;
  };
  return {now, toLocal};
}

LaunchLog::Sink logFileSink(std::string_view configured) {
  if (configured.empty()) return nullptr;
  std::string path = expandEnvironmentReferences(
      configured, [](std::string_view name) { return environmentVariable(std::string(name)); });
  std::optional<std::string> mutexName;
  if (Result<std::string> full = fullPathName(path)) {
    mutexName = pathLockName("Local\\launcher-log-", *full);
  }
  return [file = LogFile(std::move(path), std::move(mutexName))](std::string_view record) {
    file.append(record);
  };
}

}  // namespace launcher
