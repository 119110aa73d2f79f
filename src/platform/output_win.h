// Writing the launcher's lines to standard output.
#pragma once

#include <windows.h>

#include <string_view>

namespace launcher {

// The standard output and standard error handles as the process received
// them. They are taken from the system once, on the first call (the entry
// point calls this first thing), and never again: the same handles go to the
// output lines and to the child process.
struct StdHandles {
  HANDLE output;
  HANDLE error;
};
const StdHandles& startupStdHandles();

// The system calls behind the standard handles: reading one as the process
// received it, and making an inheritable copy of one (same access, in this
// process) for a child. Tests hand in their own to give the start a value
// that is no handle, as Windows hands out to a program started from the
// taskbar (a monitor handle) or by a parent that left stale values.
struct StdHandleCalls {
  HANDLE (*getStdHandle)(DWORD which);
  // False, with the thread's last error set, when no copy could be made.
  bool (*duplicateInheritable)(HANDLE source, HANDLE* copy);
};
const StdHandleCalls& systemStdHandleCalls();

// The standard output and error as `calls` read them.
StdHandles readStdHandles(const StdHandleCalls& calls);

// True for a handle that stands for no stream: null or INVALID_HANDLE_VALUE.
bool isNoHandle(HANDLE h);

// Writes `text` (UTF-8) to `h`: as UTF-16 through WriteConsoleW when `h` is
// a console, one call per piece of consoleWritePieces (one call unless the
// text is longer than kConsoleWriteLimit units), else its bytes unchanged
// through WriteFile in a single call. The result is ignored; a handle that
// stands for no stream gets nothing.
void writeText(HANDLE h, std::string_view text);

}  // namespace launcher
