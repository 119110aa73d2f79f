#include "update/running_program.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/error_codes.h"
#include "platform/winpath.h"
#include "update/copy_tree.h"
#include "update/remove_tree.h"

namespace launcher {

namespace {

constexpr std::string_view kIncomingSuffix = ".replacing";
constexpr std::string_view kMovedAsideSuffix = ".moved-aside-";

constexpr std::string_view kExeSuffix = ".exe";
constexpr std::string_view kConsoleExeSuffix = "-console.exe";

// Whether `digits` is a number that movedAsideName writes: 1 to
// kMovedAsideNames, no sign, no leading zero.
bool isMovedAsideNumber(std::string_view digits) {
  const std::size_t longest = std::to_string(kMovedAsideNames).size();
  if (digits.empty() || digits.size() > longest || digits[0] == '0') return false;
  unsigned n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n <= kMovedAsideNames;
}

// Whether a folder's entries hold a file named `name`, but for the case of
// ASCII letters.
bool holdsFile(const std::vector<DirEntry>& entries, std::string_view name) {
  return std::any_of(entries.begin(), entries.end(), [&](const DirEntry& entry) {
    return entry.kind == EntryKind::file && equalsIgnoreAsciiCase(entry.name, name);
  });
}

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

bool isMovedAsideNameOf(std::string_view name, std::string_view fileName) {
  if (fileName.empty() || !startsWithIgnoreAsciiCase(name, fileName)) return false;
  const std::string_view rest = name.substr(fileName.size());
  return rest.substr(0, kMovedAsideSuffix.size()) == kMovedAsideSuffix &&
         isMovedAsideNumber(rest.substr(kMovedAsideSuffix.size()));
}

std::vector<std::string> siblingVariantNames(std::string_view fileName) {
  std::vector<std::string> names;
  if (!endsWithIgnoreAsciiCase(fileName, kExeSuffix)) return names;
  const std::string_view stem = fileName.substr(0, fileName.size() - kExeSuffix.size());
  if (endsWithIgnoreAsciiCase(fileName, kConsoleExeSuffix)) {
    // The console variant of the product named by what comes before.
    const std::string_view product = fileName.substr(0, fileName.size() - kConsoleExeSuffix.size());
    if (!product.empty()) names.push_back(std::string(product).append(kExeSuffix));
  }
  if (!stem.empty()) names.push_back(std::string(stem).append(kConsoleExeSuffix));
  return names;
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
  const std::string program = cleanWindowsPath(programFile);
  const std::string folder = windowsParent(program);
  Result<std::vector<DirEntry>> entries = fs.list(folder);
  if (!entries) return;

  // Whose moved-aside files go: the program's own, and a sibling variant's
  // only while that variant is installed here, so that a name that merely
  // looks like one is not taken for it.
  std::vector<std::string> owners{std::string(windowsLastElement(program))};
  for (std::string& sibling : siblingVariantNames(owners.front())) {
    if (holdsFile(*entries, sibling)) owners.push_back(std::move(sibling));
  }

  for (const DirEntry& entry : *entries) {
    if (entry.kind != EntryKind::file) continue;
    const bool moved = std::any_of(owners.begin(), owners.end(), [&](const std::string& owner) {
      return isMovedAsideNameOf(entry.name, owner);
    });
    if (moved) (void)removeTree(fs, joinEntryPath(folder, entry.name));
  }
}

}  // namespace launcher
