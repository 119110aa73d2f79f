#include "entry/startup_win.h"

#include <cstddef>

#include "entry/split_command_line.h"
#include "platform/winerror_win.h"

// The constructor list that the linker lays out (its symbol __CTOR_LIST__):
// a marker of all bits set, the constructors, a null entry at the end.
extern "C" void (*linkerConstructorList[])() __asm__("__CTOR_LIST__");

namespace launcher {

void runStaticConstructors() {
  std::size_t n = 0;
  while (linkerConstructorList[n + 1] != nullptr) ++n;
  // In reverse, the order in which the start-up code runs them.
  for (; n > 0; --n) linkerConstructorList[n]();
}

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
