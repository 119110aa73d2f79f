#include "platform/fs.h"

#include "platform/winpath.h"

namespace launcher {

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
  if (a.hasId() && b.hasId()) return a.idVolume == b.idVolume && a.id == b.id;
  return a.volume == b.volume && a.index == b.index;
}

EntryKind entryKindFromListing(std::uint32_t attributes, std::uint32_t reparseTag) {
  if ((attributes & kAttrReparsePoint) != 0 &&
      (reparseTag == 0 || (reparseTag & kReparseTagNameSurrogateBit) != 0)) {
    return EntryKind::link;
  }
  return (attributes & kAttrDirectory) != 0 ? EntryKind::folder : EntryKind::file;
}

Status makeDirsByWalk(FileSystem& fs, std::string_view path,
                      const std::function<Status(const std::string&)>& makeOne,
                      const std::function<Error(const std::string&)>& fileInTheWay) {
  std::vector<std::string> missing;
  std::string at(path);
  for (;;) {
    Result<PathInfo> info = fs.stat(at);
    if (info) {
      if (!info->isDir()) return fileInTheWay(at);
      break;
    }
    missing.push_back(at);
    std::string cleaned = cleanWindowsPath(at);
    std::string parent = windowsParent(cleaned);
    if (parent == cleaned) break;
    at = std::move(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    Status made = makeOne(*it);
    if (made) continue;
    Result<PathInfo> info = fs.stat(*it);
    if (info && info->isDir()) continue;
    if (info) return fileInTheWay(*it);
    return made;
  }
  return Status::success();
}

Error renameError(std::string_view from, std::string_view to, Error inner) {
  std::string paths(from);
  paths.append(" ").append(to);
  return pathError("rename", paths, std::move(inner));
}

std::string joinEntryPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out.push_back('\\');
  out.append(name);
  return out;
}

}  // namespace launcher
