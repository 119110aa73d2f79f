// The door between the launcher's UTF-8 paths and the Win32 calls that take
// them: the one widening of a path, and the queries that several parts
// share. Error texts and the plain UTF-8/UTF-16 conversions are in
// winerror_win.h; handle owners in handle_win.h.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fs.h"
#include "platform/winerror_win.h"

namespace launcher {

// The UTF-16 text handed to Windows for a UTF-8 path: a drive-letter or UNC
// path of 248 bytes or more in the extended-length form (see
// extendedLengthPath), every other path converted as it is. A relative,
// rooted or drive-relative path (isIncompleteWindowsPath) is first completed
// by the system (GetFullPathNameW), since the system applies the classic
// length limit to such a path whatever the prefix; it goes in the
// extended-length form when the completed path is that long, else as it is
// (also when it cannot be completed: the call that uses it then says why).
// Windows reads a path only up to a NUL character, so that the call would
// reach another file or folder than the one named (a removal could take a
// parent folder): a path holding one is refused with the invalid-name error
// (kErrorInvalidName, the system's message, no path).
Result<std::wstring> widenPath(std::string_view path);

// widenPath with the refusal as the error of operation `op` on `path`:
// "<op> <path>: <message>".
Result<std::wstring> widenPathFor(std::string_view op, std::string_view path);

// The full path that the system completes `wide` to against the current
// folder and drive (GetFullPathNameW). Fails with
// "GetFullPathName <path>: <message>", `path` being the UTF-8 text shown.
Result<std::wstring> systemFullPath(const std::wstring& wide, std::string_view path);

// What the system says about the file or folder that `path` leads to,
// through a handle opened for reading attributes only, sharing everything.
// With `followFinalLink` false a final symbolic link or junction is asked
// about itself, else its target. Failures are "CreateFile <path>: <message>".
Result<BY_HANDLE_FILE_INFORMATION> queryHandleInformation(std::string_view path,
                                                          bool followFinalLink);

// The volume serial number and file index of what `path` leads to (see
// queryHandleInformation). Some network file systems report no file index
// (index 0): the caller decides whether such an identity may be compared.
Result<FileIdentity> queryFileIdentity(std::string_view path, bool followFinalLink);

}  // namespace launcher
