// Removing a folder with everything beneath it.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/fs.h"

namespace launcher {

// Removes `path` and everything beneath it, depth-first. Every entry of a
// folder is attempted in listing order, also after one failed; the first
// failure is the result once the folder itself cannot be removed. Read-only
// files and folders are made writable and removed; symbolic links and
// junctions are removed themselves, never entered. Whatever is already gone
// counts as removed. Entry paths are the folder's path, "\" and the name.
Status removeTree(FileSystem& fs, std::string_view path);

}  // namespace launcher
