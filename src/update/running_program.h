// Updating the running program's own executable file: Windows refuses to
// rewrite a file that a running program was started from, but lets it be
// renamed. The new file is therefore written beside it and the running one
// moved aside, so that the installation never lacks a working program under
// its name.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/fs.h"

namespace launcher {

// The name under which the new file is written beside `dst` before it takes
// the name: `dst` followed by ".replacing".
std::string incomingName(std::string_view dst);

// The name of the `n`th file moved aside from `dst`: `dst` followed by
// ".moved-aside-" and n in decimal.
std::string movedAsideName(std::string_view dst, unsigned n);

// Whether `name` (a name in a folder) is that of a moved-aside file.
bool isMovedAsideName(std::string_view name);

// Replaces the running file `dst` by a copy of `src`: writes the copy under
// incomingName(dst) (flushed, with the read-only state of `src`), renames
// `dst` to the first free movedAsideName (older ones may still be running),
// then renames the copy to `dst`. The first failure is the result, with its
// operation's word and path; the running file, or the file it was before,
// then still has the name `dst`, and the incoming copy is removed.
Status replaceRunningFile(FileSystem& fs, std::string_view src, std::string_view dst);

// Removes the moved-aside files in the folder of the running program's
// file `programFile`. One that is still running, or that cannot be removed
// for any other reason, is kept without a word, until a later roll.
void removeMovedAsideFiles(FileSystem& fs, std::string_view programFile);

}  // namespace launcher
