#include "update/roll_lock.h"

#include <cstdio>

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

std::string rollLockName(std::string_view fullPath) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(fnv1a64(rollLockKey(fullPath))));
  return std::string("Local\\launcher-update-roll-") + digits;
}

}  // namespace launcher
