// The Windows file system behind the FileSystem interface.
#pragma once

#include "platform/fs.h"

namespace launcher {

// The process-wide Win32 implementation (wide APIs, long drive-letter paths
// in the extended-length form, paths holding a NUL character refused as
// invalid names).
FileSystem& windowsFileSystem();

}  // namespace launcher
