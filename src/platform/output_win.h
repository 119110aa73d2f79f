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

// True for a handle that stands for no stream: null or INVALID_HANDLE_VALUE.
bool isNoHandle(HANDLE h);

// Writes `text` (UTF-8) to `h` in a single call: as UTF-16 through
// WriteConsoleW when `h` is a console, else its bytes unchanged through
// WriteFile. The result is ignored; a handle that stands for no stream gets
// nothing.
void writeText(HANDLE h, std::string_view text);

}  // namespace launcher
