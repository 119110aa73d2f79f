// Reading a whole file on Windows.
#include <windows.h>

#include <limits>

#include "platform/file_read.h"
#include "platform/handle_win.h"
#include "platform/windows_support_win.h"

namespace launcher {

Result<std::string> readWholeFile(const std::string& path) {
  Result<std::wstring> wide = widenPathFor("open", path);
  if (!wide) return wide.takeError();
  // Any sharing, so that other programs may keep the file open, write to it
  // or rename it while it is read.
  const OwnedHandle file(CreateFileW(wide->c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return fsError("open", path, GetLastError());
  const HANDLE h = file.get();
  std::string data;
  LARGE_INTEGER size;
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) <
          std::numeric_limits<std::size_t>::max() / 2) {
    data.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  // Read until the end, whatever the size said: the file may change while
  // it is read, and some files report no size at all.
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      return fsError("read", path, GetLastError());
    }
    if (got == 0) break;
    data.append(buf, got);
  }
  return data;
}

}  // namespace launcher
