#include "platform/winpath.h"

#include <vector>

#include "platform/ascii.h"

namespace launcher {

namespace {

bool isWindowsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits `rest` at any character for which `isSep` holds and resolves "."
// and ".." elements. `rooted` tells whether the path starts at a root, where
// ".." has nowhere to go and is dropped.
template <class IsSep>
std::vector<std::string_view> resolveElements(std::string_view rest, bool rooted, IsSep isSep) {
  std::vector<std::string_view> out;
  std::size_t leadingDotDots = 0;  // ".." kept at the start of a relative path
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSep(rest[i])) ++i;
    std::size_t start = i;
    while (i < rest.size() && !isSep(rest[i])) ++i;
    std::string_view elem = rest.substr(start, i - start);
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      if (out.size() > leadingDotDots) {
        out.pop_back();
      } else if (!rooted) {
        out.push_back(elem);
        ++leadingDotDots;
      }
      continue;
    }
    out.push_back(elem);
  }
  return out;
}

std::string joinElements(const std::vector<std::string_view>& elems, char sep) {
  std::string out;
  for (std::size_t i = 0; i < elems.size(); ++i) {
    if (i > 0) out.push_back(sep);
    out.append(elems[i]);
  }
  return out;
}

}  // namespace

std::size_t windowsVolumeLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0])) return 2;
  // UNC: two separators, a server name, a separator and a share name.
  if (path.size() >= 5 && isWindowsSeparator(path[0]) && isWindowsSeparator(path[1]) &&
      !isWindowsSeparator(path[2])) {
    std::size_t i = 3;
    while (i < path.size() && !isWindowsSeparator(path[i])) ++i;
    if (i >= path.size()) return 0;
    ++i;  // the separator after the server
    if (i >= path.size() || isWindowsSeparator(path[i])) return 0;
    while (i < path.size() && !isWindowsSeparator(path[i])) ++i;
    return i;
  }
  return 0;
}

std::string cleanWindowsPath(std::string_view path) {
  std::size_t volLen = windowsVolumeLength(path);
  std::string vol(path.substr(0, volLen));
  for (char& c : vol) {
    if (c == '/') c = '\\';
  }
  std::string_view rest = path.substr(volLen);
  bool isUnc = volLen > 2;
  if (rest.empty()) {
    // A UNC share on its own is complete; a bare drive ("C:") is the
    // current folder of that drive.
    return isUnc ? vol : vol + ".";
  }
  bool rooted = isWindowsSeparator(rest[0]);
  std::vector<std::string_view> elems = resolveElements(rest, rooted, isWindowsSeparator);
  std::string body = joinElements(elems, '\\');
  if (rooted) return vol + "\\" + body;
  if (body.empty()) return vol + ".";
  // A relative path whose first element reads like a drive ("x/../c:d")
  // must not turn into a drive path when cleaned.
  if (volLen == 0 && windowsVolumeLength(body) == 2) return ".\\" + body;
  return vol + body;
}

std::string cleanSlashPath(std::string_view path) {
  if (path.empty()) return ".";
  bool rooted = path[0] == '/';
  std::vector<std::string_view> elems =
      resolveElements(path, rooted, [](char c) { return c == '/'; });
  std::string body = joinElements(elems, '/');
  if (rooted) return "/" + body;
  return body.empty() ? "." : body;
}

bool isAbsoluteWindowsPath(std::string_view path) {
  std::size_t volLen = windowsVolumeLength(path);
  if (volLen > 2) return true;
  return volLen == 2 && path.size() > 2 && isWindowsSeparator(path[2]);
}

std::string windowsParent(std::string_view cleaned) {
  std::size_t volLen = windowsVolumeLength(cleaned);
  std::string_view rest = cleaned.substr(volLen);
  std::size_t cut = rest.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    // No separator after the volume: a relative element or a bare volume.
    if (rest.empty() || rest == "." || rest == "..") return std::string(cleaned);
    return std::string(cleaned.substr(0, volLen)) + ".";
  }
  if (rest.substr(cut + 1) == "..") return std::string(cleaned);
  if (cut == 0) return std::string(cleaned.substr(0, volLen + 1));  // the root
  return std::string(cleaned.substr(0, volLen + cut));
}

std::string_view windowsLastElement(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool isDeviceOrExtendedPath(std::string_view path) {
  if (path.size() >= 3 && isWindowsSeparator(path[0]) && isWindowsSeparator(path[1]) &&
      (path[2] == '?' || path[2] == '.')) {
    return path.size() == 3 || isWindowsSeparator(path[3]);
  }
  return path.substr(0, 4) == "\\??\\";
}

bool isIncompleteWindowsPath(std::string_view path) {
  return !path.empty() && !isAbsoluteWindowsPath(path) && !isDeviceOrExtendedPath(path);
}

std::string extendedLengthPath(std::string_view path) {
  if (path.size() < kExtendedLengthFrom || isDeviceOrExtendedPath(path) ||
      !isAbsoluteWindowsPath(path)) {
    return std::string(path);
  }
  const std::string clean = cleanWindowsPath(path);
  if (windowsVolumeLength(clean) == 2) return "\\\\?\\" + clean;
  return "\\\\?\\UNC" + clean.substr(1);  // "\\server\share\x" loses one "\"
}

}  // namespace launcher
