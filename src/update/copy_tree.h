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
  // The identity of the running program's own file. A destination with
  // this identity is replaced beside the running file (replaceRunningFile)
  // instead of being rewritten.
  std::optional<FileIdentity> runningProgram;
};

// How a copy with options ended: the first error, or success.
struct CopyOutcome {
  Status status;
};

// Copies the tree of the folder `src` into the folder `dst`, which is made
// with its missing parents. Both paths are cleaned by Windows rules first.
// Entries of each folder are handled in byte order of their UTF-8 names;
// folders are merged, files replaced, links skipped, and whatever only the
// destination has stays. The first error ends the copy; nothing already
// copied is undone. A destination that is the source folder itself or lies
// inside it is refused before anything is written.
Status copyTree(FileSystem& fs, std::string_view src, std::string_view dst);

// copyTree with `options`.
CopyOutcome copyTree(FileSystem& fs, std::string_view src, std::string_view dst,
                     const CopyOptions& options);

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
