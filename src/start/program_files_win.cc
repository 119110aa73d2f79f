#include "start/system_win.h"

#include <windows.h>

#include "platform/handle_win.h"
#include "platform/winerror_win.h"
#include "start/child_env.h"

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

std::optional<std::string> environmentVariable(const std::string& name) {
  const std::wstring wideName = widen(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // A value that fits comes back as its length; one that does not, as
    // the size it needs, NUL included. The variable may change in between,
    // so ask again with the size it asked for.
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);
  }
}

LookupEnvironment lookupEnvironment() {
  LookupEnvironment env;
  env.pathExt = environmentVariable("PATHEXT");
  env.path = environmentVariable("path");
  env.noDefaultCurrentDirectory =
      environmentVariable("NoDefaultCurrentDirectoryInExePath").has_value();
  return env;
}

std::vector<std::string> environmentEntries() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* p = block; *p != L'\0';) {
    const std::wstring_view entry(p);
    entries.push_back(narrow(entry));
    p += entry.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

std::string foldEnvironmentName(std::string_view name) {
  const std::wstring wide = widen(name);
  if (wide.empty()) return {};
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return asciiUpper(name);
  std::wstring upper(static_cast<size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                upper.data(), n, nullptr, nullptr, 0);
  return narrow(upper);
}

}  // namespace launcher
