// Merging one folder tree over another, file by file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/fs.h"

namespace launcher {

// How long, in all, an open that another process refuses (a sharing
// violation) is tried again before it counts: scanners and indexers hold
// files for moments.
inline constexpr std::uint32_t kBusyAllowanceMs = 2000;

// What a copy may do beyond the plain merge.
struct CopyOptions {
  // Before the first folder is made or file written, look whether any
  // destination file that the copy would replace is in use by another
  // process; if one is, copy nothing.
  bool deferWhileInUse = false;
  // The identity of the running program's own file. A destination with
  // this identity is replaced beside the running file (replaceRunningFile)
  // instead of being rewritten.
  std::optional<FileIdentity> runningProgram;
};

// A destination file that another process has open: its path and the
// error of the open that was refused.
struct FileInUse {
  std::string path;
  Error error;
};

// How a copy with options ended: the first error, or success; and, when it
// was deferred (with success), the first destination in copy order that
// was in use.
struct CopyOutcome {
  Status status;
  std::optional<FileInUse> deferredBy;
};

// Copies the tree of the folder `src` into the folder `dst`, which is made
// with its missing parents. Both paths are cleaned by Windows rules first.
// Entries of each folder are handled in byte order of their UTF-8 names;
// folders are merged, files replaced, links skipped, and whatever only the
// destination has stays. The first error ends the copy; nothing already
// copied is undone. A destination that is the source folder itself or lies
// inside it is refused before anything is written.
Status copyTree(FileSystem& fs, std::string_view src, std::string_view dst);

// copyTree with `options`. With deferWhileInUse, the destinations are
// looked at after the refusals (source not a folder, copy onto itself) and
// before anything changes: each file of `src` whose destination exists,
// links skipped as the copy skips them, is opened for writing with no
// sharing and closed again, with the allowance for files held a moment;
// the first one refused with a sharing violation defers the copy. Any
// other failure of that look is left to the copy, which meets it again.
CopyOutcome copyTree(FileSystem& fs, std::string_view src, std::string_view dst,
                     const CopyOptions& options);

// Every destination file of a copy of `src` into `dst` (cleaned as copyTree
// cleans them) that another process has open right now, in copy order: the
// look of deferWhileInUse without waiting, changing nothing.
std::vector<FileInUse> destinationFilesInUse(FileSystem& fs, std::string_view src,
                                             std::string_view dst);

// Copies the regular file `src` to `dst` (created or truncated, with no
// sharing; a refusal for a sharing violation is tried again for up to
// kBusyAllowanceMs), flushes it to stable storage and gives it the
// read-only state of `src`. `dst` is closed first and its close error
// replaces any other result.
Status copyFile(FileSystem& fs, std::string_view src, std::string_view dst);

// copyFile, where a `dst` that cannot be created and has the identity
// options.runningProgram is replaced by replaceRunningFile.
Status copyFile(FileSystem& fs, std::string_view src, std::string_view dst,
                const CopyOptions& options);

}  // namespace launcher
