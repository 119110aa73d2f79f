#include "launcher/startup_win.h"

#include "launcher/split_command_line.h"
#include "platform/winerror_win.h"

namespace launcher {

void addQuietErrorMode() { SetErrorMode(GetErrorMode() | kQuietErrorModeBits); }

std::string executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A full buffer means the path may have been cut short: try a larger one.
    if (n < buffer.size()) {
      buffer.resize(n);
      return narrow(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> processArguments() {
  const wchar_t* line = GetCommandLineW();
  const std::string utf8 = line != nullptr ? narrow(line) : std::string();
  if (!utf8.empty()) return splitCommandLine(utf8, {});
  return splitCommandLine(utf8, executablePath());
}

}  // namespace launcher
