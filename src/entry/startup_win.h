// What the launcher sets up and reads from the system before its sequence runs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace launcher {

// The error-mode bits the launcher adds to the mode it inherited, so that
// Windows shows it (and the child that inherits the mode) no critical-error,
// fault or missing-file message box.
inline constexpr UINT kQuietErrorModeBits =
    SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX;

// Runs the constructors of objects with static storage that the linker
// collected, as the C run time's start-up code would. The shipped programs
// start at their own entry point without that code and call this first.
void runStaticConstructors();

// Adds kQuietErrorModeBits to the current error mode, keeping the bits
// already set.
void addQuietErrorMode();

// The full path of the running executable, or an empty text when Windows
// cannot say.
std::string executablePath();

// The process command line, converted to UTF-8 and split into arguments,
// the program name first.
std::vector<std::string> processArguments();

}  // namespace launcher
