#include "update/running_program.h"

#include <vector>

#include "platform/error_codes.h"
#include "platform/winpath.h"
#include "update/copy_tree.h"
#include "update/remove_tree.h"

namespace launcher {

namespace {

constexpr std::string_view kIncomingSuffix = ".replacing";
constexpr std::string_view kMovedAsideSuffix = ".moved-aside-";

// Names tried for the file moved aside before giving up: each of them is
// taken by a program that still runs from it.
constexpr unsigned kMovedAsideNames = 100;

bool nameTaken(const Error& e) {
  return e.code == kErrorAlreadyExists || e.code == kErrorFileExists;
}

// Takes the incoming copy away after a failure; what cannot be removed is
// written over by the next attempt.
void discard(FileSystem& fs, const std::string& incoming) { (void)removeTree(fs, incoming); }

}  // namespace

std::string incomingName(std::string_view dst) {
  std::string name(dst);
  name.append(kIncomingSuffix);
  return name;
}

std::string movedAsideName(std::string_view dst, unsigned n) {
  std::string name(dst);
  name.append(kMovedAsideSuffix).append(std::to_string(n));
  return name;
}

bool isMovedAsideName(std::string_view name) {
  const std::size_t at = name.rfind(kMovedAsideSuffix);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view number = name.substr(at + kMovedAsideSuffix.size());
  if (number.empty()) return false;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

Status replaceRunningFile(FileSystem& fs, std::string_view src, std::string_view dst) {
  const std::string target(dst);
  const std::string incoming = incomingName(dst);
  Status written = copyFile(fs, src, incoming);
  if (!written) {
    discard(fs, incoming);
    return written;
  }
  std::string aside;
  for (unsigned n = 1;; ++n) {
    aside = movedAsideName(dst, n);
    Status moved = fs.rename(target, aside);
    if (moved) break;
    if (!nameTaken(moved.error()) || n == kMovedAsideNames) {
      discard(fs, incoming);
      return moved;
    }
  }
  Status placed = fs.rename(incoming, target);
  if (!placed) {
    // The running file takes its name back; the launcher under that name
    // is the one that was installed.
    (void)fs.rename(aside, target);
    discard(fs, incoming);
  }
  return placed;
}

void removeMovedAsideFiles(FileSystem& fs, std::string_view programFile) {
  const std::string folder = windowsParent(cleanWindowsPath(programFile));
  Result<std::vector<DirEntry>> entries = fs.list(folder);
  if (!entries) return;
  for (const DirEntry& entry : *entries) {
    if (entry.kind != EntryKind::file || !isMovedAsideName(entry.name)) continue;
    (void)removeTree(fs, joinEntryPath(folder, entry.name));
  }
}

}  // namespace launcher
