#include "start/program_files_win.h"

#include <windows.h>

#include "platform/windows_support_win.h"

namespace launcher {

PathKind WindowsProgramFiles::kind(const std::string& path) const {
  const Result<std::wstring> wide = widenPath(path);
  if (!wide) return PathKind::Missing;
  DWORD attrs = GetFileAttributesW(wide->c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The attributes are the link's own: what counts is its target.
    const Result<BY_HANDLE_FILE_INFORMATION> target = queryHandleInformation(path, true);
    if (!target) return PathKind::Missing;
    attrs = target->dwFileAttributes;
  }
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::File;
}

bool WindowsProgramFiles::sameFile(const std::string& a, const std::string& b) const {
  // Without a file index the volume cannot say whether two paths meet, so
  // such files count as different, like those that cannot be queried.
  const Result<FileIdentity> ia = queryFileIdentity(a, false);
  const Result<FileIdentity> ib = queryFileIdentity(b, false);
  return ia && ib && ia->hasIndex() && *ia == *ib;
}

}  // namespace launcher
