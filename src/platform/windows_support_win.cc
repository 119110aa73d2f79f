#include "platform/windows_support_win.h"

#include "platform/error_codes.h"
#include "platform/handle_win.h"
#include "platform/winpath.h"

namespace launcher {

// The portable names stand for the system's numbers.
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorNoMoreFiles == ERROR_NO_MORE_FILES);
static_assert(kErrorNotReady == ERROR_NOT_READY);
static_assert(kErrorWriteFault == ERROR_WRITE_FAULT);
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kErrorHandleEof == ERROR_HANDLE_EOF);
static_assert(kErrorNotSupported == ERROR_NOT_SUPPORTED);
static_assert(kErrorBadNetPath == ERROR_BAD_NETPATH);
static_assert(kErrorDiskFull == ERROR_DISK_FULL);
static_assert(kErrorInvalidName == ERROR_INVALID_NAME);
static_assert(kErrorDirNotEmpty == ERROR_DIR_NOT_EMPTY);
static_assert(kErrorAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(kErrorDirectory == ERROR_DIRECTORY);
static_assert(kErrorCantResolveFilename == ERROR_CANT_RESOLVE_FILENAME);

Result<std::wstring> widenPath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return winError(kErrorInvalidName);
  if (!isIncompleteWindowsPath(path)) return widen(extendedLengthPath(path));
  std::wstring wide = widen(path);
  const Result<std::wstring> full = systemFullPath(wide, path);
  if (!full) return wide;
  const std::string completed = narrow(*full);
  const std::string extended = extendedLengthPath(completed);
  // A completed path that UTF-8 cannot carry exactly (a lone surrogate in
  // the current folder's name) goes as it is, as does a short one.
  if (extended == completed || widen(completed) != *full) return wide;
  return widen(extended);
}

Result<std::wstring> widenPathFor(std::string_view op, std::string_view path) {
  Result<std::wstring> wide = widenPath(path);
  if (!wide) return pathError(op, path, wide.takeError());
  return wide;
}

Result<std::wstring> systemFullPath(const std::wstring& wide, std::string_view path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return fsError("GetFullPathName", path, GetLastError());
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);  // n counts the terminating NUL when the buffer was short
  }
}

Result<BY_HANDLE_FILE_INFORMATION> queryHandleInformation(std::string_view path,
                                                          bool followFinalLink) {
  constexpr std::string_view kOp = "CreateFile";
  Result<std::wstring> wide = widenPathFor(kOp, path);
  if (!wide) return wide.takeError();
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;  // folders open too
  if (!followFinalLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  const OwnedHandle h(CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr));
  if (!h) return fsError(kOp, path, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return fsError(kOp, path, GetLastError());
  return info;
}

Result<FileIdentity> queryFileIdentity(std::string_view path, bool followFinalLink) {
  Result<BY_HANDLE_FILE_INFORMATION> info = queryHandleInformation(path, followFinalLink);
  if (!info) return info.takeError();
  return FileIdentity{info->dwVolumeSerialNumber,
                      (std::uint64_t{info->nFileIndexHigh} << 32) | info->nFileIndexLow};
}

}  // namespace launcher
