// Process creation for the test drivers.
#pragma once

#include <windows.h>

namespace launcher::testing {

// CreateProcessW, tried again when it fails with ERROR_INTERNAL_ERROR.
// Wine reports that error when the new process dies while Wine itself
// brings it up (several processes started at once on a busy machine make it
// happen now and then). Nothing of the program has run by then, so starting
// it again is the same start; Windows does not fail a start this way. Every
// other failure is reported at once.
inline BOOL createProcessRetryingWineStart(const wchar_t* program, wchar_t* commandLine,
                                           BOOL inheritHandles, DWORD flags, void* environment,
                                           const wchar_t* currentDirectory,
                                           STARTUPINFOW* startupInfo, PROCESS_INFORMATION* info) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(program, commandLine, nullptr, nullptr, inheritHandles, flags, environment,
                       currentDirectory, startupInfo, info)) {
      return TRUE;
    }
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kAttempts) return FALSE;
    Sleep(static_cast<DWORD>(50 * attempt));
  }
}

}  // namespace launcher::testing
