// Windows error codes as error values.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/error.h"

namespace launcher {

// The system's message for a Windows error code: US English where the
// system has it, else the default language, trailing line breaks removed;
// "winapi error #<code>" when Windows has no text for it.
std::string systemMessage(DWORD code);

// An error with the system's message for the code, carrying the code.
Error winError(DWORD code);

// "<op> <path>: <system message>", carrying the code.
Error fsError(std::string_view op, std::string_view path, DWORD code);

// UTF-8 <-> wide strings for Win32 calls.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace launcher
