#include "platform/fs_win.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_codes.h"
#include "platform/handle_win.h"
#include "platform/windows_support_win.h"

namespace launcher {

namespace {

// Attributes that SetFileAttributesW accepts and that must survive a change
// of the read-only bit.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The directory search's data for one path (no wildcards), as the fallback
// for an attribute query that the system refuses. False with the system's
// error code set when the search fails.
bool findOne(const std::wstring& wide, WIN32_FIND_DATAW& found) {
  return static_cast<bool>(FindHandle(FindFirstFileW(wide.c_str(), &found)));
}

// Hands the widened path to a Win32 call that reports success as non-zero;
// a failure is the error of `op` on `path`.
template <class Call>
Status callOnPath(std::string_view op, std::string_view path, Call call) {
  Result<std::wstring> wide = widenPathFor(op, path);
  if (!wide) return wide.takeError();
  if (call(wide->c_str())) return Status::success();
  return fsError(op, path, GetLastError());
}

class WindowsFileSystem final : public FileSystem {
 public:
  Result<PathInfo> stat(std::string_view path) override { return query(path, true); }
  Result<PathInfo> lstat(std::string_view path) override { return query(path, false); }

  Result<FileIdentity> identity(std::string_view path) override {
    return comparableIdentity(path, true);
  }
  Result<FileIdentity> linkIdentity(std::string_view path) override {
    return comparableIdentity(path, false);
  }

  Result<std::vector<DirEntry>> list(std::string_view dir) override {
    Result<std::wstring> wideDir = widenPathFor("open", dir);
    if (!wideDir) return wideDir.takeError();
    const std::wstring& wide = *wideDir;
    if (!OwnedHandle(CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))) {
      return fsError("open", dir, GetLastError());
    }

    std::wstring pattern = wide;
    if (pattern.empty() || (pattern.back() != L'\\' && pattern.back() != L'/')) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
    std::vector<DirEntry> entries;
    if (!find) {
      DWORD err = GetLastError();
      if (err == kErrorFileNotFound) return entries;  // a volume root without entries
      return fsError("readdir", dir, err);
    }
    for (;;) {
      std::wstring_view name(data.cFileName);
      if (name != L"." && name != L"..") {
        DWORD attrs = data.dwFileAttributes;
        DWORD tag = (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
        entries.push_back(DirEntry{narrow(name), entryKindFromListing(attrs, tag),
                                   (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0});
      }
      if (!FindNextFileW(find.get(), &data)) {
        DWORD err = GetLastError();
        if (err == kErrorNoMoreFiles) return entries;
        return fsError("FindNextFile", dir, err);
      }
    }
  }

  Status makeDirs(std::string_view path) override {
    return makeDirsByWalk(
        *this, path,
        [](const std::string& dir) {
          return callOnPath("mkdir", dir,
                            [](const wchar_t* wide) { return CreateDirectoryW(wide, nullptr); });
        },
        [](const std::string& file) { return fsError("mkdir", file, kErrorPathNotFound); });
  }

  Result<FileHandle> openRead(std::string_view path) override {
    Result<std::wstring> wide = widenPathFor("open", path);
    if (!wide) return wide.takeError();
    HANDLE h =
        CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fsError("open", path, GetLastError());
    return track(h, path);
  }

  Result<FileHandle> createAlways(std::string_view path) override {
    Result<std::wstring> widePath = widenPathFor("open", path);
    if (!widePath) return widePath.takeError();
    const std::wstring& wide = *widePath;
    // No sharing: a file that another process has open (the Java runtime
    // reading its archives) is refused with a sharing violation, not
    // truncated under its reader.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == kErrorAccessDenied) {
        DWORD attrs = GetFileAttributesW(wide.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          return pathError("open", path, Error("is a directory", err));
        }
      }
      return fsError("open", path, err);
    }
    return track(h, path);
  }

  Result<FileHandle> openUnshared(std::string_view path) override {
    Result<std::wstring> wide = widenPathFor("open", path);
    if (!wide) return wide.takeError();
    HANDLE h = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fsError("open", path, GetLastError());
    return track(h, path);
  }

  Status read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD n = 0;
    if (!ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
      DWORD err = GetLastError();
      got = n;
      if (err == kErrorHandleEof) return Status::success();
      return fsError("read", pathOf(file), err);
    }
    got = n;
    return Status::success();
  }

  Status write(FileHandle file, const char* data, std::size_t size) override {
    while (size > 0) {
      DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
      DWORD n = 0;
      if (!WriteFile(handleOf(file), data, chunk, &n, nullptr)) {
        return fsError("write", pathOf(file), GetLastError());
      }
      if (n == 0) return fsError("write", pathOf(file), kErrorWriteFault);
      data += n;
      size -= n;
    }
    return Status::success();
  }

  Status flush(FileHandle file) override {
    if (FlushFileBuffers(handleOf(file))) return Status::success();
    return fsError("sync", pathOf(file), GetLastError());
  }

  Status close(FileHandle file) override {
    auto it = findOpen(file);
    if (it == open_.end()) return Error("close: not an open file", kErrorInvalidHandle);
    std::string path = std::move(it->second);
    open_.erase(it);
    if (CloseHandle(handleOf(file))) return Status::success();
    return fsError("close", path, GetLastError());
  }

  Status setReadOnly(std::string_view path, bool readOnly) override {
    Result<std::wstring> widePath = widenPathFor("chmod", path);
    if (!widePath) return widePath.takeError();
    const std::wstring& wide = *widePath;
    DWORD attrs = GetFileAttributesW(wide.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return fsError("chmod", path, GetLastError());
    DWORD wanted =
        readOnly ? (attrs | FILE_ATTRIBUTE_READONLY) : (attrs & ~FILE_ATTRIBUTE_READONLY);
    if (wanted == attrs) return Status::success();
    wanted &= kSettableAttributes;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (SetFileAttributesW(wide.c_str(), wanted)) return Status::success();
    return fsError("chmod", path, GetLastError());
  }

  Status deleteFile(std::string_view path) override {
    return callOnPath("remove", path, DeleteFileW);
  }

  Status removeDir(std::string_view path) override {
    return callOnPath("remove", path, RemoveDirectoryW);
  }

  Status rename(std::string_view from, std::string_view to) override {
    Result<std::wstring> wideFrom = widenPath(from);
    if (!wideFrom) return renameError(from, to, wideFrom.takeError());
    Result<std::wstring> wideTo = widenPath(to);
    if (!wideTo) return renameError(from, to, wideTo.takeError());
    if (MoveFileExW(wideFrom->c_str(), wideTo->c_str(), 0)) return Status::success();
    return renameError(from, to, winError(GetLastError()));
  }

  Result<std::string> programFile() override {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (n == 0) {
        const DWORD err = GetLastError();
        return Error("GetModuleFileName: " + winError(err).text, err);
      }
      if (n < path.size()) {
        path.resize(n);
        return narrow(path);
      }
      path.resize(path.size() * 2);
    }
  }

  std::uint64_t monotonicMs() override { return GetTickCount64(); }
  void sleepMs(std::uint32_t ms) override { Sleep(ms); }

 private:
  // Metadata of a path. The attribute query is refused with a sharing
  // violation for some system files (the paging file); the directory search
  // still reports them.
  Result<PathInfo> query(std::string_view path, bool followLinks) {
    Result<std::wstring> widePath = widenPathFor("CreateFile", path);
    if (!widePath) return widePath.takeError();
    const std::wstring& wide = *widePath;
    DWORD attrs = 0;
    DWORD tag = 0;
    bool haveTag = false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
      attrs = data.dwFileAttributes;
    } else {
      DWORD err = GetLastError();
      if (err != kErrorSharingViolation) return fsError("CreateFile", path, err);
      WIN32_FIND_DATAW found;
      if (!findOne(wide, found)) return fsError("FindFirstFile", path, GetLastError());
      attrs = found.dwFileAttributes;
      tag = found.dwReserved0;
      haveTag = true;
    }
    if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (followLinks) {
        Result<BY_HANDLE_FILE_INFORMATION> target = queryHandleInformation(path, true);
        if (!target) return target.takeError();
        attrs = target->dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_REPARSE_POINT};
      } else if (!haveTag) {
        WIN32_FIND_DATAW found;
        if (findOne(wide, found)) tag = found.dwReserved0;
      }
    }
    PathInfo info;
    info.kind = entryKindFromListing(attrs, tag);
    info.readOnly = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
    info.dirAttribute = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return info;
  }

  static Result<FileIdentity> comparableIdentity(std::string_view path, bool followFinalLink) {
    Result<FileIdentity> id = queryFileIdentity(path, followFinalLink);
    if (!id) return id;
    // Some network file systems report no file index; two such files must
    // not pass for the same one.
    if (!id->known()) return fsError("CreateFile", path, kErrorNotSupported);
    return id;
  }

  FileHandle track(HANDLE h, std::string_view path) {
    FileHandle id = reinterpret_cast<std::uintptr_t>(h);
    open_.emplace_back(id, std::string(path));
    return id;
  }
  static HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(file));
  }
  using OpenFiles = std::vector<std::pair<FileHandle, std::string>>;
  OpenFiles::iterator findOpen(FileHandle file) {
    return std::find_if(open_.begin(), open_.end(),
                        [file](const OpenFiles::value_type& f) { return f.first == file; });
  }
  std::string pathOf(FileHandle file) {
    auto it = findOpen(file);
    return it == open_.end() ? std::string() : it->second;
  }

  // The open files and their paths, for the errors of later operations on
  // them. A copy holds two at a time, so a list serves.
  OpenFiles open_;
};

}  // namespace

FileSystem& windowsFileSystem() {
  // Made on first use and never taken down: nothing is left to do when the
  // process ends, so no destructor is registered to run then.
  static WindowsFileSystem* const fs = new WindowsFileSystem;
  return *fs;
}

}  // namespace launcher
