// Merging one folder tree over another, file by file.
#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/fs.h"

namespace launcher {

// Copies the tree of the folder `src` into the folder `dst`, which is made
// with its missing parents. Both paths are cleaned by Windows rules first.
// Entries of each folder are handled in byte order of their UTF-8 names;
// folders are merged, files replaced, links skipped, and whatever only the
// destination has stays. The first error ends the copy; nothing already
// copied is undone. A destination that is the source folder itself or lies
// inside it is refused before anything is written.
Status copyTree(FileSystem& fs, std::string_view src, std::string_view dst);

// Copies the regular file `src` to `dst` (created or truncated), flushes it
// to stable storage and gives it the read-only state of `src`. `dst` is
// closed first and its close error replaces any other result.
Status copyFile(FileSystem& fs, std::string_view src, std::string_view dst);

}  // namespace launcher
