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

// The last element of a path: what follows its last separator ('\\' or
// '/'), the whole path when it has none.
std::string_view windowsLastElement(std::string_view path);

// True for a path in a device or extended form, which Windows takes as
// written: "\\?\" (extended length), "\\.\" (device namespace), either
// of them with "/" for the separators, "\\?" and "\\." alone, and the
// object-manager prefix "\??\".
bool isDeviceOrExtendedPath(std::string_view path);

// True for a path that Windows completes against the current folder or the
// current drive before use: a relative one ("lib\a.jar", "."), a rooted one
// ("\App") and a drive-relative one ("C:App"). Absolute paths (see
// isAbsoluteWindowsPath), device and extended forms and the empty path are
// not completed.
bool isIncompleteWindowsPath(std::string_view path);

// The length from which a path goes to Windows in the extended-length form:
// from 248 bytes on, a folder's path no longer leaves room for a file name
// within the classic limit of 260 characters.
constexpr std::size_t kExtendedLengthFrom = 248;

// The text handed to Windows for a path as completed by the system (see
// isIncompleteWindowsPath): a drive-letter path ("C:\x") or a UNC path
// ("\\server\share\x", either slash form) of kExtendedLengthFrom bytes or
// more is cleaned and given the extended-length prefix, "\\?\C:\x" and
// "\\?\UNC\server\share\x", so that it is not cut at the classic length
// limit; every other path, one already in a device or extended form
// included, is unchanged.
std::string extendedLengthPath(std::string_view path);

}  // namespace launcher
