#include "platform/output_win.h"

#include <climits>
#include <string>

#include "platform/console_rules.h"
#include "platform/handle_win.h"
#include "platform/utf.h"

namespace launcher {

namespace {

HANDLE systemGetStdHandle(DWORD which) { return GetStdHandle(which); }

bool systemDuplicateInheritable(HANDLE source, HANDLE* copy) {
  return DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS) != FALSE;
}

}  // namespace

const StdHandleCalls& systemStdHandleCalls() {
  static constexpr StdHandleCalls calls{systemGetStdHandle, systemDuplicateInheritable};
  return calls;
}

StdHandles readStdHandles(const StdHandleCalls& calls) {
  return {calls.getStdHandle(STD_OUTPUT_HANDLE), calls.getStdHandle(STD_ERROR_HANDLE)};
}

const StdHandles& startupStdHandles() {
  static const StdHandles handles = readStdHandles(systemStdHandleCalls());
  return handles;
}

bool isNoHandle(HANDLE h) { return KernelHandleTraits::isNone(h); }

void writeText(HANDLE h, std::string_view text) {
  if (isNoHandle(h) || text.empty()) return;
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(h, &mode)) {
    const std::u16string wide = utf8ToUtf16(text);
    for (std::u16string_view piece : consoleWritePieces(wide)) {
      WriteConsoleW(h, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
    }
    return;
  }
  if (text.size() > static_cast<size_t>(INT_MAX)) return;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace launcher
