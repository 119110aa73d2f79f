// Properties of the lexical path cleaning, for any path text (read from a
// buffer that ends where the input ends):
//
// Windows rules: cleaning is idempotent; the result uses "\" only, has no
// empty element and no "." element (but the path "." itself, and the "."
// that keeps a relative element such as "c:d" from reading as a drive);
// ".." stands only in a leading run of a relative path, so a path that
// starts at a root or at a share never climbs above it; the volume (drive
// or share) is kept, and no path gains one. A path that the "/"-only rules
// see the same way (no backslash, no colon, no leading "//") cleans to the
// same elements by both rules. The parent of a cleaned path is clean, a
// prefix of it, and going up ends at a fixed point.
//
// "/"-only rules: idempotent, no empty or "." element, ".." only leading in
// a relative path and never after the root.
//
// The update folder of a base directory is the "/"-cleaned join, its last
// element is "update", a base directory without "/" is kept as written,
// and where both cleaning rules agree on the base they agree on the join.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/winpath.h"
#include "update/update_dir.h"

namespace {

using launcher::fuzz::check;
using launcher::fuzz::endsWith;
using launcher::fuzz::startsWith;

std::vector<std::string_view> elementsOf(std::string_view path, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t cut = path.find(sep, start);
    out.push_back(path.substr(start, cut == std::string_view::npos ? cut : cut - start));
    if (cut == std::string_view::npos) return out;
    start = cut + 1;
  }
}

// The elements of a cleaned path after its root ("" before a leading
// separator is the root, not an element): none empty, no ".", and ".." only
// in a leading run, never when `rooted`. `leadingDot` allows a first ".".
void checkElements(std::string_view clean, const std::vector<std::string_view>& elems, bool rooted,
                   bool leadingDot) {
  bool dotDotsAllowed = !rooted;
  for (std::size_t i = 0; i < elems.size(); ++i) {
    std::string_view e = elems[i];
    check(!e.empty(), "cleaned path with an empty element", clean);
    check(e != "." || (i == 0 && leadingDot), "cleaned path with a \".\" element", clean);
    if (e == "..") {
      check(dotDotsAllowed, "cleaned path with \"..\" after an element or at a root", clean);
    } else {
      dotDotsAllowed = false;
    }
  }
}

std::string toBackslashes(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

void checkWindowsCleaning(std::string_view path) {
  const std::string clean = launcher::cleanWindowsPath(path);
  check(launcher::cleanWindowsPath(clean) == clean, "windows: cleaning is not idempotent", clean);
  check(clean.find('/') == std::string::npos, "windows: \"/\" in the result", clean);
  check(!clean.empty(), "windows: empty result");

  const std::size_t volLen = launcher::windowsVolumeLength(path);
  const std::string volume = toBackslashes(std::string(path.substr(0, volLen)));
  // No path loses its volume or gains one, so none climbs off its share.
  check(launcher::windowsVolumeLength(clean) == volLen && startsWith(clean, volume),
        "windows: the volume changed", clean);

  std::string_view rest = std::string_view(clean).substr(volLen);
  const bool rooted = !rest.empty() && rest[0] == '\\';
  const bool inputRooted = path.size() > volLen && (path[volLen] == '\\' || path[volLen] == '/');
  check(rooted == inputRooted, "windows: the root changed", clean);
  if (rooted) rest.remove_prefix(1);
  if (rest.empty()) {
    // A volume root or a bare share.
    check(rooted || volLen > 2, "windows: empty relative path", clean);
    return;
  }
  if (rest == ".") return;
  std::vector<std::string_view> elems = elementsOf(rest, '\\');
  // A leading "." only keeps a relative drive-like element from being read
  // as a drive.
  const bool keptDrive = !rooted && volLen == 0 && elems.size() > 1 && elems[0] == "." &&
                         launcher::windowsVolumeLength(elems[1]) == 2;
  checkElements(clean, elems, rooted, keptDrive);
}

void checkSlashCleaning(std::string_view path) {
  const std::string clean = launcher::cleanSlashPath(path);
  check(launcher::cleanSlashPath(clean) == clean, "slash: cleaning is not idempotent", clean);
  check(!clean.empty(), "slash: empty result");
  const bool rooted = !path.empty() && path[0] == '/';
  check(rooted == (clean[0] == '/'), "slash: the root changed", clean);
  std::string_view rest = clean;
  if (rooted) rest.remove_prefix(1);
  if (rest.empty()) return;  // the root itself
  if (rest == ".") {
    check(!rooted, "slash: \".\" at the root", clean);
    return;
  }
  checkElements(clean, elementsOf(rest, '/'), rooted, false);
}

// Paths that the "/"-only rules read as Windows does: nothing there is a
// volume and "\" does not occur.
bool readAlikeByBothRules(std::string_view path) {
  return path.find_first_of("\\:") == std::string_view::npos && !startsWith(path, "//");
}

void checkRulesAgree(std::string_view path) {
  if (!readAlikeByBothRules(path)) return;
  check(launcher::cleanWindowsPath(path) == toBackslashes(launcher::cleanSlashPath(path)),
        "windows and slash cleaning differ on a path both read alike");
}

void checkParents(std::string_view path) {
  std::string at = launcher::cleanWindowsPath(path);
  const std::size_t steps = static_cast<std::size_t>(std::count(at.begin(), at.end(), '\\')) + 2;
  for (std::size_t i = 0;; ++i) {
    check(i <= steps, "parent: going up does not end", at);
    std::string parent = launcher::windowsParent(at);
    check(launcher::cleanWindowsPath(parent) == parent, "parent: not clean", parent);
    // Only the ends of the walk ("." and "C:." for a relative element) are
    // not prefixes.
    check(startsWith(at, parent) || parent == launcher::windowsParent(parent),
          "parent: not a prefix of the path", parent);
    if (parent == at) break;
    at = std::move(parent);
  }
}

void checkUpdateJoin(std::string_view baseDir) {
  const std::string updateDir = launcher::joinUpdateDir(baseDir);
  const std::string joined = baseDir.empty() ? "update" : std::string(baseDir) + "/update";
  check(updateDir == launcher::cleanSlashPath(joined), "join: not the cleaned joined text");
  check(updateDir == "update" || endsWith(updateDir, "/update"),
        "join: the last element is not update", updateDir);
  if (baseDir.find('/') == std::string_view::npos && !baseDir.empty() && baseDir != ".") {
    check(updateDir == std::string(baseDir) + "/update", "join: a base without \"/\" changed");
  }
  if (readAlikeByBothRules(baseDir)) {
    check(launcher::cleanWindowsPath(updateDir) == launcher::cleanWindowsPath(joined),
          "join: the update folder is another folder by Windows rules");
  }
}

void checkExtendedLength(std::string_view path) {
  const std::string handed = launcher::extendedLengthPath(path);
  if (handed == path) return;
  check(startsWith(handed, "\\\\?\\"), "extended: changed without the prefix");
  const std::string_view inner = std::string_view(handed).substr(4);
  check(launcher::isAbsoluteWindowsPath(inner) && launcher::cleanWindowsPath(inner) == inner,
        "extended: not an absolute clean path after the prefix");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  launcher::fuzz::ExactCopy copy(data, size);
  const std::string_view path = copy.view();
  checkWindowsCleaning(path);
  checkSlashCleaning(path);
  checkRulesAgree(path);
  checkParents(path);
  checkUpdateJoin(path);
  checkExtendedLength(path);
  return 0;
}
