#include "start/program_files_win.h"

#include <windows.h>

#include <optional>

#include "platform/handle_win.h"
#include "platform/winerror_win.h"

namespace launcher {
namespace {

// Opens `path` for querying its metadata only, sharing everything, also
// when it is a folder. With `ownLink` a final symbolic link itself is
// opened, else its target.
HANDLE openForQuery(const std::wstring& path, bool ownLink) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (ownLink) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

std::optional<BY_HANDLE_FILE_INFORMATION> queryInformation(const std::string& path, bool ownLink) {
  const std::wstring wide = widen(path);
  if (wide.find(L'\0') != std::wstring::npos) return std::nullopt;
  const OwnedHandle h(openForQuery(wide, ownLink));
  if (!h) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  return info;
}

}  // namespace

PathKind WindowsProgramFiles::kind(const std::string& path) const {
  const std::wstring wide = widen(path);
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos) return PathKind::Missing;
  DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The attributes are the link's own: what counts is its target.
    const auto target = queryInformation(path, false);
    if (!target) return PathKind::Missing;
    attrs = target->dwFileAttributes;
  }
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::File;
}

bool WindowsProgramFiles::sameFile(const std::string& a, const std::string& b) const {
  const auto ia = queryInformation(a, true);
  const auto ib = queryInformation(b, true);
  return ia && ib && ia->dwVolumeSerialNumber == ib->dwVolumeSerialNumber &&
         ia->nFileIndexHigh == ib->nFileIndexHigh && ia->nFileIndexLow == ib->nFileIndexLow;
}

}  // namespace launcher
