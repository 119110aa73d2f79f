#include "start/environment_win.h"

#include <windows.h>

#include "platform/ascii.h"
#include "platform/winerror_win.h"

namespace launcher {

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
  if (n <= 0) return asciiUpperCopy(name);
  std::wstring upper(static_cast<size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                upper.data(), n, nullptr, nullptr, 0);
  return narrow(upper);
}

std::string systemDirectory() {
  wchar_t buf[MAX_PATH + 1];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return narrow(std::wstring_view(buf, n));
}

StartEnvironment startEnvironment() {
  return {lookupEnvironment(), environmentEntries(),
          environmentVariable("SYSTEMROOT").value_or(std::string()), foldEnvironmentName,
          systemDirectory()};
}

}  // namespace launcher
