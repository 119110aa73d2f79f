#include "platform/fs_win.h"

#include <windows.h>

#include <limits>
#include <string>
#include <unordered_map>

#include "platform/handle_win.h"
#include "platform/winerror_win.h"
#include "platform/winpath.h"

namespace launcher {

namespace {

// The text handed to Windows for `path`. Windows reads a path only up to a
// NUL character, which would make the call reach another file or folder
// than the one named (a removal could take a parent folder), so such a path
// is refused as an invalid name with the operation's word.
Result<std::wstring> toWide(std::string_view op, std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return fsError(op, path, ERROR_INVALID_NAME);
  return widen(extendedLengthPath(path));
}

// Attributes that SetFileAttributesW accepts and that must survive a change
// of the read-only bit.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the system says about the file or folder a path leads to, links
// followed; failures carry "CreateFile".
Result<BY_HANDLE_FILE_INFORMATION> handleInfo(const std::wstring& wide, std::string_view path) {
  const OwnedHandle h(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h) return fsError("CreateFile", path, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) {
    return fsError("CreateFile", path, GetLastError());
  }
  return info;
}

class WindowsFileSystem final : public FileSystem {
 public:
  Result<PathInfo> stat(std::string_view path) override { return query(path, true); }
  Result<PathInfo> lstat(std::string_view path) override { return query(path, false); }

  Result<FileIdentity> identity(std::string_view path) override {
    Result<std::wstring> wide = toWide("CreateFile", path);
    if (!wide) return wide.takeError();
    Result<BY_HANDLE_FILE_INFORMATION> info = handleInfo(*wide, path);
    if (!info) return info.takeError();
    // Some network file systems report no file index; two such folders
    // must not pass for the same one.
    if (info->nFileIndexHigh == 0 && info->nFileIndexLow == 0) {
      return fsError("CreateFile", path, ERROR_NOT_SUPPORTED);
    }
    return FileIdentity{info->dwVolumeSerialNumber,
                        (std::uint64_t{info->nFileIndexHigh} << 32) | info->nFileIndexLow};
  }

  Result<std::vector<DirEntry>> list(std::string_view dir) override {
    Result<std::wstring> wideDir = toWide("open", dir);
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
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<DirEntry> entries;
    if (find == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND) return entries;  // a volume root without entries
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
      if (!FindNextFileW(find, &data)) {
        DWORD err = GetLastError();
        FindClose(find);
        if (err == ERROR_NO_MORE_FILES) return entries;
        return fsError("FindNextFile", dir, err);
      }
    }
  }

  Status makeDirs(std::string_view path) override {
    return makeDirsByWalk(
        *this, path,
        [](const std::string& dir) {
          Result<std::wstring> wide = toWide("mkdir", dir);
          if (!wide) return Status(wide.takeError());
          if (CreateDirectoryW(wide->c_str(), nullptr)) return Status::success();
          return Status(fsError("mkdir", dir, GetLastError()));
        },
        [](const std::string& file) { return fsError("mkdir", file, ERROR_PATH_NOT_FOUND); });
  }

  Result<FileHandle> openRead(std::string_view path) override {
    Result<std::wstring> wide = toWide("open", path);
    if (!wide) return wide.takeError();
    HANDLE h =
        CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fsError("open", path, GetLastError());
    return track(h, path);
  }

  Result<FileHandle> createAlways(std::string_view path) override {
    Result<std::wstring> widePath = toWide("open", path);
    if (!widePath) return widePath.takeError();
    const std::wstring& wide = *widePath;
    HANDLE h =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_ACCESS_DENIED) {
        DWORD attrs = GetFileAttributesW(wide.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          return pathError("open", path, Error("is a directory", err));
        }
      }
      return fsError("open", path, err);
    }
    return track(h, path);
  }

  Status read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD n = 0;
    if (!ReadFile(handleOf(file), buffer, want, &n, nullptr)) {
      DWORD err = GetLastError();
      got = n;
      if (err == ERROR_HANDLE_EOF) return Status::success();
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
      if (n == 0) return fsError("write", pathOf(file), ERROR_WRITE_FAULT);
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
    auto it = open_.find(file);
    if (it == open_.end()) return Error("close: not an open file", ERROR_INVALID_HANDLE);
    std::string path = std::move(it->second);
    open_.erase(it);
    if (CloseHandle(handleOf(file))) return Status::success();
    return fsError("close", path, GetLastError());
  }

  Status setReadOnly(std::string_view path, bool readOnly) override {
    Result<std::wstring> widePath = toWide("chmod", path);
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
    Result<std::wstring> wide = toWide("remove", path);
    if (!wide) return wide.takeError();
    if (DeleteFileW(wide->c_str())) return Status::success();
    return fsError("remove", path, GetLastError());
  }

  Status removeDir(std::string_view path) override {
    Result<std::wstring> wide = toWide("remove", path);
    if (!wide) return wide.takeError();
    if (RemoveDirectoryW(wide->c_str())) return Status::success();
    return fsError("remove", path, GetLastError());
  }

 private:
  // Metadata of a path. The attribute query is refused with a sharing
  // violation for some system files (the paging file); the directory search
  // still reports them.
  Result<PathInfo> query(std::string_view path, bool followLinks) {
    Result<std::wstring> widePath = toWide("CreateFile", path);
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
      if (err != ERROR_SHARING_VIOLATION) return fsError("CreateFile", path, err);
      WIN32_FIND_DATAW found;
      HANDLE find = FindFirstFileW(wide.c_str(), &found);
      if (find == INVALID_HANDLE_VALUE) return fsError("FindFirstFile", path, GetLastError());
      FindClose(find);
      attrs = found.dwFileAttributes;
      tag = found.dwReserved0;
      haveTag = true;
    }
    if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if (followLinks) {
        Result<BY_HANDLE_FILE_INFORMATION> target = handleInfo(wide, path);
        if (!target) return target.takeError();
        attrs = target->dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_REPARSE_POINT};
      } else if (!haveTag) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(wide.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
          FindClose(find);
          tag = found.dwReserved0;
        }
      }
    }
    PathInfo info;
    info.kind = entryKindFromListing(attrs, tag);
    info.readOnly = (attrs & FILE_ATTRIBUTE_READONLY) != 0;
    info.dirAttribute = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return info;
  }

  FileHandle track(HANDLE h, std::string_view path) {
    FileHandle id = reinterpret_cast<std::uintptr_t>(h);
    open_[id] = std::string(path);
    return id;
  }
  static HANDLE handleOf(FileHandle file) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(file));
  }
  std::string pathOf(FileHandle file) const {
    auto it = open_.find(file);
    return it == open_.end() ? std::string() : it->second;
  }

  std::unordered_map<FileHandle, std::string> open_;
};

}  // namespace

FileSystem& windowsFileSystem() {
  static WindowsFileSystem fs;
  return fs;
}

}  // namespace launcher
