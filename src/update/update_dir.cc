#include "update/update_dir.h"

#include "platform/winpath.h"

namespace launcher {

std::string joinUpdateDir(std::string_view baseDir) {
  if (baseDir.empty()) return "update";
  std::string joined(baseDir);
  joined.append("/update");
  return cleanSlashPath(joined);
}

}  // namespace launcher
