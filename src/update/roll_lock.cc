#include "update/roll_lock.h"

#include <cstdint>

#include "platform/ascii.h"
#include "platform/winpath.h"

namespace launcher {

std::uint64_t fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string rollLockKey(std::string_view fullPath) {
  std::string path(fullPath);
  if (startsWithIgnoreAsciiCase(path, "\\\\?\\UNC\\")) {
    path = "\\\\" + path.substr(8);
  } else if (path.starts_with("\\\\?\\")) {
    path = path.substr(4);
  }
  return asciiLowerCopy(cleanWindowsPath(path));
}

std::string pathLockName(std::string_view prefix, std::string_view fullPath) {
  // Sixteen lower-case hex digits, written by hand: the formatted-output
  // machinery would more than double the launcher's C runtime.
  std::uint64_t hash = fnv1a64(rollLockKey(fullPath));
  std::string name = std::string(prefix) + "0000000000000000";
  for (std::size_t i = name.size(); hash != 0; hash >>= 4) {
    name[--i] = "0123456789abcdef"[hash & 0xF];
  }
  return name;
}

std::string rollLockName(std::string_view fullPath) {
  return pathLockName("Local\\launcher-update-roll-", fullPath);
}

}  // namespace launcher
