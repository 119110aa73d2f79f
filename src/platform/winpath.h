// Path texts by Windows rules and by "/"-only rules. Pure functions: nothing
// on disk is consulted.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

// Length of the volume name at the start of `path`: 2 for a drive letter
// with its colon ("C:"), the length of "\\server\share" for a UNC share
// (either slash form), else 0.
std::size_t windowsVolumeLength(std::string_view path);

// Lexical cleaning by Windows rules: "/" and "\" both separate and the result
// uses "\"; the volume name stays (slashes turned into backslashes); runs of
// separators collapse; "." elements are dropped; ".." removes the element
// before it, is dropped at the root of a rooted path and stays at the start
// of a relative one; a trailing separator is dropped unless the path is a
// volume root; an empty path becomes ".".
std::string cleanWindowsPath(std::string_view path);

// Lexical cleaning with "/" as the only separator (a backslash is an
// ordinary character): runs of "/" collapse, "." elements are dropped, ".."
// removes the element before it (dropped at the root, kept at the start of a
// relative path), a trailing "/" is dropped, an empty path becomes ".".
std::string cleanSlashPath(std::string_view path);

// True for a drive letter followed by a separator ("C:\x", "C:/x") and for a
// UNC share ("\\server\share\x", either slash form).
bool isAbsoluteWindowsPath(std::string_view path);

// The parent folder of a path cleaned by cleanWindowsPath: the path without
// its last element; a volume root, "." and a bare volume ("C:") are their
// own parents, and a single relative element has the parent ".".
std::string windowsParent(std::string_view cleaned);

// The text handed to Windows for a path: drive-letter paths of 248 bytes or
// more are cleaned and given the extended-length prefix "\\?\" so that they
// are not cut at the classic length limit; every other path is unchanged.
std::string extendedLengthPath(std::string_view path);

}  // namespace launcher
