// Reading a whole file in one operation.
#pragma once

#include <string>

#include "platform/error.h"

namespace launcher {

// The file's bytes, or the file system's error: "open <path>: <message>" when
// it cannot be opened, "read <path>: <message>" when reading fails; the path
// exactly as given. On Windows a path holding a NUL character is refused as
// an invalid name before anything is opened.
Result<std::string> readWholeFile(const std::string& path);

}  // namespace launcher
