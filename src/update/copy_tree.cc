#include "update/copy_tree.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/error_codes.h"
#include "platform/winpath.h"
#include "update/running_program.h"

namespace launcher {

namespace {

constexpr std::size_t kCopyBufferSize = std::size_t{32} * 1024;
// The pause between two tries of an open refused for a sharing violation.
constexpr std::uint32_t kBusyPauseMs = 50;

// One folder being copied: its paths and its sorted listing. Only the
// folders on the way from the top to the current entry are held.
struct Level {
  std::string src;
  std::string dst;
  std::vector<DirEntry> entries;
  std::size_t next = 0;
};

Error selfCopyError(std::string_view src, std::string_view dst, std::string_view what) {
  std::string text = "copy ";
  text.append(src).append(" ").append(dst).append(": ").append(what);
  return Error(std::move(text));
}

constexpr std::string_view kIsSource = "destination is the source folder";
constexpr std::string_view kInsideSource = "destination is inside the source folder";

// The copy as a whole, for the checks that keep it from copying a folder
// onto itself: that would truncate each file before reading it, or never
// end.
struct Walk {
  std::string src;
  std::string dst;
  std::optional<FileIdentity> dstId;  // once the destination exists
  std::vector<Level> levels;
  CopyOptions options;
  std::optional<FileInUse> deferredBy;
};

// Where the volume reports no identities, the cleaned texts still show a
// destination that is the source folder or lies beneath it as spelt.
Status checkDestinationTextOutsideSource(const Walk& walk) {
  const std::string& src = walk.src;
  const std::string& dst = walk.dst;
  if (equalsIgnoreAsciiCase(dst, src)) return selfCopyError(src, dst, kIsSource);
  std::string below = joinEntryPath(src, "");
  if (dst.size() > below.size() && startsWithIgnoreAsciiCase(dst, below)) {
    return selfCopyError(src, dst, kInsideSource);
  }
  return Status::success();
}

// Before anything is made: the destination and its existing parents must
// not be the source folder (found through identities, so that links and
// other spellings of the same folder count too).
Status checkDestinationOutsideSource(FileSystem& fs, const Walk& walk) {
  Result<FileIdentity> srcId = fs.identity(walk.src);
  if (!srcId) return checkDestinationTextOutsideSource(walk);
  std::string at = walk.dst;
  for (;;) {
    Result<FileIdentity> id = fs.identity(at);
    if (id && *id == *srcId) {
      return selfCopyError(walk.src, walk.dst, at == walk.dst ? kIsSource : kInsideSource);
    }
    std::string parent = windowsParent(at);
    if (parent == at) return Status::success();
    at = std::move(parent);
  }
}

// Deeper down, links can still lead the walk into the destination (it lies
// inside the source after all) or make a destination folder the source
// folder it is copied from.
Status checkLevel(FileSystem& fs, const Walk& walk, const std::string& src,
                  const std::string& dst) {
  Result<FileIdentity> srcId = fs.identity(src);
  if (!srcId) return Status::success();
  if (walk.dstId && *srcId == *walk.dstId) {
    return selfCopyError(walk.src, walk.dst, kInsideSource);
  }
  Result<FileIdentity> dstId = fs.identity(dst);
  if (dstId && *dstId == *srcId) return selfCopyError(src, dst, kIsSource);
  return Status::success();
}

// The complete listing of `dir`, sorted by name. std::string compares as
// unsigned bytes: UTF-8 byte order, code-point order, case-sensitive. The
// names of one folder differ, so any sort gives this order; the heap sort is
// the smallest in code.
Result<std::vector<DirEntry>> sortedListing(FileSystem& fs, const std::string& dir) {
  Result<std::vector<DirEntry>> listing = fs.list(dir);
  if (!listing) return listing;
  std::vector<DirEntry>& entries = *listing;
  auto before = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
  std::make_heap(entries.begin(), entries.end(), before);
  std::sort_heap(entries.begin(), entries.end(), before);
  return listing;
}

bool isBusy(const Error& e) { return e.code == kErrorSharingViolation; }

// `open` again while it is refused for a sharing violation, pausing between
// tries, until it succeeds, fails otherwise, or `allowanceMs` have passed
// since the refusal `first`.
template <class Open>
Result<FileHandle> tryAgainWhileBusy(FileSystem& fs, std::uint32_t allowanceMs,
                                     Result<FileHandle> first, const Open& open) {
  Result<FileHandle> opened = std::move(first);
  const std::uint64_t since = fs.monotonicMs();
  while (!opened && isBusy(opened.error())) {
    const std::uint64_t spent = fs.monotonicMs() - since;
    if (spent >= allowanceMs) break;
    fs.sleepMs(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(kBusyPauseMs, allowanceMs - spent)));
    opened = open();
  }
  return opened;
}

// Whether `path` is the running program's own file (by identity, so that
// any spelling of its path counts).
bool isRunningProgram(FileSystem& fs, const std::string& path, const CopyOptions& options) {
  if (!options.runningProgram) return false;
  Result<FileIdentity> id = fs.identity(path);
  return id && *id == *options.runningProgram;
}

// The error of the unshared open of the destination `dst` when another
// process has it open for longer than `allowanceMs`; nothing when it opens,
// when it fails for another reason (the copy meets that again), or when it
// is the running program's own file (which the copy replaces beside it).
std::optional<Error> inUseError(FileSystem& fs, const std::string& dst, const CopyOptions& options,
                                std::uint32_t allowanceMs) {
  auto open = [&] { return fs.openUnshared(dst); };
  Result<FileHandle> opened = open();
  if (!opened && isBusy(opened.error())) {
    if (isRunningProgram(fs, dst, options)) return std::nullopt;
    opened = tryAgainWhileBusy(fs, allowanceMs, std::move(opened), open);
  }
  if (opened) {
    (void)fs.close(*opened);
    return std::nullopt;
  }
  if (isBusy(opened.error())) return opened.takeError();
  return std::nullopt;
}

// The destination files beneath `dst` that a copy of `src` would replace
// and that are in use, in copy order: folders entered and links skipped as
// the copy does. A folder that cannot be listed is passed over (the copy
// meets it again). With `firstOnly` the walk ends at the first one.
std::vector<FileInUse> filesInUse(FileSystem& fs, const std::string& src, const std::string& dst,
                                  const CopyOptions& options, std::uint32_t allowanceMs,
                                  bool firstOnly) {
  std::vector<FileInUse> found;
  std::vector<Level> levels;
  auto enter = [&](std::string from, std::string to) {
    Result<std::vector<DirEntry>> entries = sortedListing(fs, from);
    if (entries) levels.push_back(Level{std::move(from), std::move(to), std::move(*entries), 0});
  };
  enter(src, dst);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const DirEntry& entry = level.entries[level.next++];
    if (entry.kind == EntryKind::link) continue;
    std::string srcPath = joinEntryPath(level.src, entry.name);
    std::string dstPath = joinEntryPath(level.dst, entry.name);
    if (entry.kind == EntryKind::folder) {
      enter(std::move(srcPath), std::move(dstPath));  // `level` may move
      continue;
    }
    std::optional<Error> busy = inUseError(fs, dstPath, options, allowanceMs);
    if (!busy) continue;
    found.push_back(FileInUse{std::move(dstPath), std::move(*busy)});
    if (firstOnly) break;
  }
  return found;
}

// Steps for one folder before its entries: it must be a folder, the
// destination is made, and the listing is read completely and sorted.
Status enterFolder(FileSystem& fs, std::string src, std::string dst, Walk& walk) {
  const bool top = walk.levels.empty();
  Result<PathInfo> info = fs.stat(src);
  if (!info) return info.takeError();
  if (!info->isDir()) return Error("source is not a directory");
  if (top) {
    Status outside = checkDestinationOutsideSource(fs, walk);
    if (!outside) return outside;
    if (walk.options.deferWhileInUse) {
      std::vector<FileInUse> busy =
          filesInUse(fs, walk.src, walk.dst, walk.options, kBusyAllowanceMs, true);
      if (!busy.empty()) {
        walk.deferredBy = std::move(busy.front());
        return Status::success();
      }
    }
  }
  Status made = fs.makeDirs(dst);
  if (!made) return made;
  if (top) {
    Result<FileIdentity> dstId = fs.identity(dst);
    if (dstId) walk.dstId = *dstId;
  } else {
    Status level = checkLevel(fs, walk, src, dst);
    if (!level) return level;
  }
  Result<std::vector<DirEntry>> entries = sortedListing(fs, src);
  if (!entries) return entries.takeError();
  walk.levels.push_back(Level{std::move(src), std::move(dst), std::move(*entries), 0});
  return Status::success();
}

Status copyContents(FileSystem& fs, FileHandle in, FileHandle out, std::string_view src,
                    std::string_view dst) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
  for (;;) {
    std::size_t got = 0;
    Status readStatus = fs.read(in, buffer.get(), kCopyBufferSize, got);
    if (got > 0) {
      Status written = fs.write(out, buffer.get(), got);
      if (!written) return written;
    }
    if (!readStatus) return readStatus;
    if (got == 0) break;
  }
  Status flushed = fs.flush(out);
  if (!flushed) return flushed;
  Result<PathInfo> info = fs.stat(src);
  if (!info) return info.takeError();
  // The create step has left `dst` writable (an existing read-only file
  // refuses it), so only a read-only source has anything to apply; this
  // spares a path query per file.
  if (!info->readOnly) return Status::success();
  return fs.setReadOnly(dst, true);
}

}  // namespace

Status copyFile(FileSystem& fs, std::string_view src, std::string_view dst) {
  return copyFile(fs, src, dst, CopyOptions{});
}

Status copyFile(FileSystem& fs, std::string_view src, std::string_view dst,
                const CopyOptions& options) {
  Result<FileHandle> in = fs.openRead(src);
  if (!in) return in.takeError();
  auto create = [&] { return fs.createAlways(dst); };
  Result<FileHandle> out = create();
  if (!out && isRunningProgram(fs, std::string(dst), options)) {
    (void)fs.close(*in);
    return replaceRunningFile(fs, src, dst);
  }
  if (!out && isBusy(out.error()))
    out = tryAgainWhileBusy(fs, kBusyAllowanceMs, std::move(out), create);
  if (!out) {
    (void)fs.close(*in);
    return out.takeError();
  }
  Status result = copyContents(fs, *in, *out, src, dst);
  Status closed = fs.close(*out);
  (void)fs.close(*in);
  if (!closed) return closed;
  return result;
}

Status copyTree(FileSystem& fs, std::string_view src, std::string_view dst) {
  return copyTree(fs, src, dst, CopyOptions{}).status;
}

CopyOutcome copyTree(FileSystem& fs, std::string_view src, std::string_view dst,
                     const CopyOptions& options) {
  Walk walk;
  walk.src = cleanWindowsPath(src);
  walk.dst = cleanWindowsPath(dst);
  walk.options = options;
  Status entered = enterFolder(fs, walk.src, walk.dst, walk);
  if (!entered || walk.deferredBy)
    return CopyOutcome{std::move(entered), std::move(walk.deferredBy)};
  while (!walk.levels.empty()) {
    Level& level = walk.levels.back();
    if (level.next == level.entries.size()) {
      walk.levels.pop_back();
      continue;
    }
    const DirEntry& entry = level.entries[level.next++];
    if (entry.kind == EntryKind::link) continue;
    std::string srcPath = joinEntryPath(level.src, entry.name);
    std::string dstPath = joinEntryPath(level.dst, entry.name);
    // `level` may move once enterFolder adds a level.
    Status done = entry.kind == EntryKind::folder
                      ? enterFolder(fs, std::move(srcPath), std::move(dstPath), walk)
                      : copyFile(fs, srcPath, dstPath, walk.options);
    if (!done) return CopyOutcome{std::move(done), std::nullopt};
  }
  return CopyOutcome{};
}

std::vector<FileInUse> destinationFilesInUse(FileSystem& fs, std::string_view src,
                                             std::string_view dst) {
  return filesInUse(fs, cleanWindowsPath(src), cleanWindowsPath(dst), CopyOptions{}, 0, false);
}

}  // namespace launcher
