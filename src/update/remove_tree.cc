#include "update/remove_tree.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_codes.h"

namespace launcher {

namespace {

// Relisting a folder whose removal failed although all its entries went
// only helps against entries that appeared meanwhile; a folder that keeps
// filling up is given up on after this many listings.
constexpr int kMaxListings = 64;

bool goneOrDone(const Status& s) { return s.ok() || isNotExist(s.error()); }

// The outcome of a removal, where an entry that is already gone counts as
// removed.
Status goneCountsAsRemoved(Status s) { return goneOrDone(s) ? Status::success() : std::move(s); }

// Deletes a file; a read-only one is made writable first when the plain
// delete is refused.
Status removeFile(FileSystem& fs, const std::string& path) {
  Status deleted = fs.deleteFile(path);
  if (goneOrDone(deleted)) return Status::success();
  if (deleted.error().code != kErrorAccessDenied) return deleted;
  Result<PathInfo> info = fs.lstat(path);
  if (!info) {
    if (isNotExist(info.error())) return Status::success();
    return info.takeError();
  }
  if (!info->readOnly || !fs.setReadOnly(path, false)) return deleted;
  return goneCountsAsRemoved(fs.deleteFile(path));
}

// A link is removed as what the system sees: a folder link with the folder
// removal, a file link with the file deletion.
Status removeLink(FileSystem& fs, const std::string& path, bool dirAttribute) {
  return goneCountsAsRemoved(dirAttribute ? fs.removeDir(path) : fs.deleteFile(path));
}

// One folder on the way down. Folders are walked with an explicit stack so
// that deep trees cannot exhaust the thread's stack.
struct Frame {
  explicit Frame(std::string p) : path(std::move(p)) {}
  std::string path;
  std::vector<DirEntry> entries;
  std::size_t next = 0;
  bool listed = false;
  int listings = 0;
  std::optional<Error> firstError;
};

// The removal of a folder once all its entries were tried: its result, or
// nullopt when the folder is to be listed again.
std::optional<Status> finishFolder(FileSystem& fs, Frame& frame) {
  Status removed = fs.removeDir(frame.path);
  if (goneOrDone(removed)) return Status::success();
  if (frame.firstError) return Status(*frame.firstError);
  if (!frame.entries.empty() && frame.listings < kMaxListings) return std::nullopt;
  if (frame.entries.empty() && removed.error().code == kErrorAccessDenied &&
      fs.setReadOnly(frame.path, false)) {
    return goneCountsAsRemoved(fs.removeDir(frame.path));
  }
  return removed;
}

Status removeFolder(FileSystem& fs, const std::string& top) {
  std::vector<Frame> stack;
  stack.emplace_back(top);
  Status result;
  // Ends the top frame with `s`, handing a failure to the folder above.
  auto finish = [&](Status s) {
    stack.pop_back();
    if (stack.empty()) {
      result = std::move(s);
    } else if (!s && !stack.back().firstError) {
      stack.back().firstError = s.takeError();
    }
  };
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (!frame.listed) {
      Result<std::vector<DirEntry>> listing = fs.list(frame.path);
      if (!listing) {
        if (isNotExist(listing.error())) {
          finish(Status::success());
        } else {
          // An unlistable folder may still be removable when it is empty.
          Status removed = fs.removeDir(frame.path);
          finish(goneOrDone(removed) ? Status::success() : Status(listing.takeError()));
        }
        continue;
      }
      frame.entries = std::move(*listing);
      frame.next = 0;
      frame.listed = true;
      ++frame.listings;
      continue;
    }
    if (frame.next < frame.entries.size()) {
      const DirEntry& entry = frame.entries[frame.next++];
      std::string path = joinEntryPath(frame.path, entry.name);
      if (entry.kind == EntryKind::folder) {
        stack.emplace_back(std::move(path));  // `frame` is invalid from here
        continue;
      }
      Status removed = entry.kind == EntryKind::link ? removeLink(fs, path, entry.dirAttribute)
                                                     : removeFile(fs, path);
      if (!removed && !frame.firstError) frame.firstError = removed.takeError();
      continue;
    }
    std::optional<Status> done = finishFolder(fs, frame);
    if (done) {
      finish(std::move(*done));
    } else {
      frame.listed = false;
    }
  }
  return result;
}

}  // namespace

Status removeTree(FileSystem& fs, std::string_view path) {
  std::string top(path);
  Result<PathInfo> info = fs.lstat(top);
  if (!info) {
    if (isNotExist(info.error())) return Status::success();
    return info.takeError();
  }
  switch (info->kind) {
    case EntryKind::link:
      return removeLink(fs, top, info->dirAttribute);
    case EntryKind::file:
      return removeFile(fs, top);
    case EntryKind::folder:
      break;
  }
  return removeFolder(fs, top);
}

}  // namespace launcher
