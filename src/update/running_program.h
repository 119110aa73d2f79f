// Updating the running program's own executable file: Windows refuses to
// rewrite a file that a running program was started from, but lets it be
// renamed. The new file is therefore written beside it and the running one
// moved aside, so that the installation never lacks a working program under
// its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/fs.h"

namespace launcher {

// The name under which the new file is written beside `dst` before it takes
// the name: `dst` followed by ".replacing".
std::string incomingName(std::string_view dst);

// The name of the `n`th file moved aside from `dst`: `dst` followed by
// ".moved-aside-" and n in decimal.
std::string movedAsideName(std::string_view dst, unsigned n);

// The names tried for a file moved aside, numbered from 1, before the
// replacement gives up: each of them is taken by a program that still runs
// from it.
inline constexpr unsigned kMovedAsideNames = 100;

// Whether `name` (a name in a folder) is one that movedAsideName gives a
// file named `fileName`: `fileName`, the same but for the case of ASCII
// letters, then ".moved-aside-" and a number from 1 to kMovedAsideNames in
// decimal without leading zeros.
bool isMovedAsideNameOf(std::string_view name, std::string_view fileName);

// The possible file names of the other variant of the launcher named
// `fileName`, by the names the build gives its executables: `<name>.exe`
// runs in the graphical subsystem, `<name>-console.exe` in the console one.
// A name ending in "-console.exe" gives both readings, as the build of a
// product named "x-console" makes "x-console.exe" and "x-console-console.exe";
// a name not ending in ".exe" gives none.
std::vector<std::string> siblingVariantNames(std::string_view fileName);

// Replaces the running file `dst` by a copy of `src`: writes the copy under
// incomingName(dst) (flushed, with the read-only state of `src`), renames
// `dst` to the first free movedAsideName (older ones may still be running),
// then renames the copy to `dst`. The first failure is the result, with its
// operation's word and path; the running file, or the file it was before,
// then still has the name `dst`, and the incoming copy is removed.
Status replaceRunningFile(FileSystem& fs, std::string_view src, std::string_view dst);

// Removes the files that the launcher moved aside in the folder of the
// running program's file `programFile`: those of the program's own file name
// and those of a sibling variant (siblingVariantNames) whose executable is
// in that folder; every other entry stays, whatever its name. One that is
// still running, or that cannot be removed for any other reason, is kept
// without a word, until a later roll.
void removeMovedAsideFiles(FileSystem& fs, std::string_view programFile);

}  // namespace launcher
