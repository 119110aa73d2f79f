#include "support/fake_fs.h"

#include <algorithm>

#include "platform/error_codes.h"
#include "platform/winpath.h"

namespace launcher::testing {

namespace {

std::string childKey(const std::string& dir, std::string_view name) {
  return joinEntryPath(dir, name);
}

std::string baseName(const std::string& key) {
  std::size_t cut = key.find_last_of('\\');
  return cut == std::string::npos ? key : key.substr(cut + 1);
}

}  // namespace

std::string fakeMessage(std::uint32_t code) {
  switch (code) {
    case kErrorFileNotFound:
      return "The system cannot find the file specified.";
    case kErrorPathNotFound:
      return "The system cannot find the path specified.";
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorInvalidHandle:
      return "The handle is invalid.";
    case kErrorNotReady:
      return "The device is not ready.";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrorBadNetPath:
      return "The network path was not found.";
    case kErrorDiskFull:
      return "There is not enough space on the disk.";
    case kErrorInvalidName:
      return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrorDirNotEmpty:
      return "The directory is not empty.";
    case kErrorAlreadyExists:
      return "Cannot create a file when that file already exists.";
    case kErrorDirectory:
      return "The directory name is invalid.";
    case kErrorUserMappedFile:
      return "The requested operation cannot be performed on a file with a user-mapped section "
             "open.";
    case kErrorFileExists:
      return "The file exists.";
    default:
      return "winapi error #" + std::to_string(code);
  }
}

Error fakeError(std::string_view op, std::string_view path, std::uint32_t code) {
  return pathError(op, path, Error(fakeMessage(code), code));
}

FakeFs::FakeFs(std::string cwd) : cwd_(std::move(cwd)) {
  nodes_["C:\\"] = Node{};
  addDir(cwd_);
}

// True for a drive-letter path that cleaning leaves as it is, the form
// nearly every call uses; cleaning it again is what makes the fake slow.
static bool alreadyClean(std::string_view p) {
  if (p.size() < 4 || p[1] != ':' || p[2] != '\\' || p.back() == '\\') return false;
  if (p.find('/') != std::string_view::npos) return false;
  for (std::size_t i = 2; i + 1 < p.size(); ++i) {
    if (p[i] == '\\' && (p[i + 1] == '\\' || p[i + 1] == '.')) return false;
  }
  return true;
}

std::string FakeFs::canonical(std::string_view path) const {
  if (alreadyClean(path)) return std::string(path);
  std::string p(path);
  if (isAbsoluteWindowsPath(p)) return cleanWindowsPath(p);
  if (!p.empty() && (p[0] == '\\' || p[0] == '/')) return cleanWindowsPath("C:" + p);
  return cleanWindowsPath(cwd_ + "\\" + p);
}

FakeFs::Lookup FakeFs::resolve(std::string_view path, bool followLast) const {
  std::string key = canonical(path);
  if (links_ == 0) {
    // Without links a path leads to itself; only the error code needs its
    // parent.
    if (nodes_.count(key) != 0) return {key, 0};
    auto parent = nodes_.find(windowsParent(key));
    if (parent == nodes_.end() || parent->second.kind != Kind::dir) {
      return {"", kErrorPathNotFound};
    }
    return {key, kErrorFileNotFound};
  }
  for (int depth = 0; depth < 32; ++depth) {
    std::size_t volLen = windowsVolumeLength(key);
    std::string at = key.substr(0, volLen + 1);
    if (nodes_.find(at) == nodes_.end()) return {"", kErrorPathNotFound};
    std::string rest = key.substr(std::min(key.size(), volLen + 1));
    std::vector<std::string> elems;
    for (std::size_t i = 0; i < rest.size();) {
      std::size_t j = rest.find('\\', i);
      if (j == std::string::npos) j = rest.size();
      elems.push_back(rest.substr(i, j - i));
      i = j + 1;
    }
    bool redirected = false;
    for (std::size_t i = 0; i < elems.size(); ++i) {
      bool last = i + 1 == elems.size();
      std::string next = childKey(at, elems[i]);
      auto it = nodes_.find(next);
      if (it == nodes_.end()) return {next, last ? kErrorFileNotFound : kErrorPathNotFound};
      const Node& n = it->second;
      if (n.kind == Kind::file && !last) return {"", kErrorPathNotFound};
      if (n.kind == Kind::link && (!last || followLast)) {
        // Continue from the link's target with the remaining elements.
        std::string target = n.target;
        for (std::size_t k = i + 1; k < elems.size(); ++k) target = childKey(target, elems[k]);
        key = target;
        redirected = true;
        break;
      }
      at = next;
    }
    if (!redirected) return {at, 0};
  }
  return {"", kErrorCantResolveFilename};
}

FakeFs::Node& FakeFs::put(std::string_view path, Node node) {
  std::string key = canonical(path);
  std::string parent = windowsParent(key);
  if (parent != key && nodes_.find(parent) == nodes_.end()) addDir(parent);
  node.id = nextId_++;
  Node& slot = nodes_[key];
  slot = std::move(node);
  return slot;
}

void FakeFs::addDir(std::string_view path, bool readOnly) {
  std::string key = canonical(path);
  auto it = nodes_.find(key);
  if (it != nodes_.end() && it->second.kind == Kind::dir) {
    it->second.readOnly = readOnly;
    return;
  }
  Node n;
  n.readOnly = readOnly;
  put(key, n);
}

void FakeFs::addFile(std::string_view path, std::string data, bool readOnly) {
  Node n;
  n.kind = Kind::file;
  n.data = std::move(data);
  n.readOnly = readOnly;
  put(path, n);
}

void FakeFs::addLink(std::string_view path, std::string_view target, bool toDir,
                     std::uint32_t tag) {
  Node n;
  n.kind = Kind::link;
  n.target = canonical(target);
  n.toDir = toDir;
  n.tag = tag;
  put(path, n);
  ++links_;
}

void FakeFs::addOtherReparse(std::string_view path, bool isDir, std::uint32_t tag,
                             std::string data) {
  Node n;
  n.kind = isDir ? Kind::dir : Kind::file;
  n.tag = tag;
  n.data = std::move(data);
  put(path, n);
}

void FakeFs::holdOpen(std::string_view path) { ++nodes_.at(canonical(path)).heldOpen; }

void FakeFs::holdOpenFor(std::string_view path, std::uint64_t ms) {
  nodes_.at(canonical(path)).heldUntil = now_ + ms;
}

void FakeFs::setProgramFile(std::string_view path) {
  programFile_ = std::string(path);
  nodes_.at(canonical(path)).running = true;
}

void FakeFs::endPrograms() {
  for (auto& [key, node] : nodes_) node.running = false;
}

bool FakeFs::exists(std::string_view path) const { return nodes_.count(canonical(path)) != 0; }

std::optional<std::string> FakeFs::fileData(std::string_view path) const {
  auto it = nodes_.find(canonical(path));
  if (it == nodes_.end() || it->second.kind != Kind::file) return std::nullopt;
  return it->second.data;
}

bool FakeFs::readOnly(std::string_view path) const {
  auto it = nodes_.find(canonical(path));
  return it != nodes_.end() && it->second.readOnly;
}

std::map<std::string, std::string> FakeFs::tree(std::string_view root) const {
  std::string prefix = joinEntryPath(canonical(root), "");
  std::map<std::string, std::string> out;
  for (auto it = nodes_.lower_bound(prefix);
       it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    const Node& n = it->second;
    std::string desc;
    switch (n.kind) {
      case Kind::dir:
        desc = "dir";
        break;
      case Kind::file:
        desc = (n.readOnly ? "ro-file:" : "file:") + n.data;
        break;
      case Kind::link:
        desc = "link:" + n.target;
        break;
    }
    out[it->first.substr(prefix.size())] = desc;
  }
  return out;
}

void FakeFs::closeAll() { handles_.clear(); }

std::uint32_t FakeFs::attributes(const Node& n) const {
  std::uint32_t attrs = 0;
  switch (n.kind) {
    case Kind::dir:
      attrs = kAttrDirectory;
      break;
    case Kind::file:
      attrs = kAttrArchive;
      break;
    case Kind::link:
      attrs = kAttrReparsePoint | (n.toDir ? kAttrDirectory : 0);
      break;
  }
  if (n.tag != 0) attrs |= kAttrReparsePoint;
  if (n.readOnly) attrs |= kAttrReadOnly;
  return attrs;
}

std::vector<std::string> FakeFs::childrenOf(const std::string& key) const {
  std::string prefix = joinEntryPath(key, "");
  std::vector<std::string> out;
  auto it = nodes_.lower_bound(prefix);
  while (it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
    std::size_t cut = it->first.find('\\', prefix.size());
    if (cut == std::string::npos) {
      out.push_back(it->first);
      ++it;
    } else {
      // Skip the whole subtree below that child: ']' follows '\'.
      it = nodes_.lower_bound(it->first.substr(0, cut) + "]");
    }
  }
  return out;
}

// Sharing: a file that a handle (ours or another process's) holds open
// cannot be deleted, since no open shares deletion.
std::uint32_t FakeFs::openCode(const std::string& key) const {
  const Node& n = nodes_.at(key);
  if (n.running) return kErrorAccessDenied;
  if (n.heldOpen > 0 || now_ < n.heldUntil) return kErrorSharingViolation;
  for (const auto& [id, open] : handles_) {
    if (open.key == key) return kErrorSharingViolation;
  }
  return 0;
}

// A running program's file refuses writing as Windows does, with a sharing
// violation; so does a file that anyone else, this process included, has
// open.
std::uint32_t FakeFs::unsharedCode(const std::string& key) const {
  const Node& n = nodes_.at(key);
  if (n.running) return kErrorSharingViolation;
  return openCode(key);
}

Result<PathInfo> FakeFs::stat(std::string_view path) {
  Lookup lk = resolve(path, true);
  if (lk.code != 0) return fakeError("CreateFile", path, lk.code);
  const Node& n = nodes_.at(lk.key);
  PathInfo info;
  info.kind = n.kind == Kind::dir ? EntryKind::folder : EntryKind::file;
  info.readOnly = n.readOnly;
  info.dirAttribute = n.kind == Kind::dir;
  return info;
}

Result<PathInfo> FakeFs::lstat(std::string_view path) {
  Lookup lk = resolve(path, false);
  if (lk.code != 0) return fakeError("CreateFile", path, lk.code);
  const Node& n = nodes_.at(lk.key);
  std::uint32_t attrs = attributes(n);
  PathInfo info;
  info.kind = entryKindFromListing(attrs, n.tag);
  info.readOnly = n.readOnly;
  info.dirAttribute = (attrs & kAttrDirectory) != 0;
  return info;
}

Result<FileIdentity> FakeFs::identity(std::string_view path) {
  Lookup lk = resolve(path, true);
  if (lk.code != 0) return fakeError("CreateFile", path, lk.code);
  return FileIdentity{1, nodes_.at(lk.key).id};
}

Result<FileIdentity> FakeFs::linkIdentity(std::string_view path) {
  Lookup lk = resolve(path, false);
  if (lk.code != 0) return fakeError("CreateFile", path, lk.code);
  return FileIdentity{1, nodes_.at(lk.key).id};
}

Result<std::vector<DirEntry>> FakeFs::list(std::string_view dir) {
  Lookup lk = resolve(dir, true);
  if (lk.code != 0) return fakeError("open", dir, lk.code);
  if (nodes_.at(lk.key).kind != Kind::dir) return fakeError("readdir", dir, kErrorDirectory);
  std::vector<std::string> keys = childrenOf(lk.key);
  // The fake lists in descending byte order, unlike any order the code
  // may rely on.
  std::reverse(keys.begin(), keys.end());
  std::vector<DirEntry> out;
  for (const std::string& key : keys) {
    const Node& n = nodes_.at(key);
    std::uint32_t attrs = attributes(n);
    out.push_back(
        DirEntry{baseName(key), entryKindFromListing(attrs, n.tag), (attrs & kAttrDirectory) != 0});
  }
  return out;
}

Status FakeFs::makeDirs(std::string_view path) {
  return makeDirsByWalk(
      *this, path,
      [this](const std::string& dir) -> Status {
        std::string key = canonical(dir);
        Lookup parent = resolve(windowsParent(key), true);
        if (parent.code != 0 || nodes_.at(parent.key).kind != Kind::dir) {
          return fakeError("mkdir", dir, kErrorPathNotFound);
        }
        std::string target = childKey(parent.key, baseName(key));
        if (nodes_.count(target) != 0) return fakeError("mkdir", dir, kErrorAlreadyExists);
        Node n;
        n.id = nextId_++;
        nodes_[target] = n;
        journal_.push_back("mkdir " + target);
        return Status::success();
      },
      [](const std::string& file) { return fakeError("mkdir", file, kErrorPathNotFound); });
}

Result<FileHandle> FakeFs::openRead(std::string_view path) {
  Lookup lk = resolve(path, true);
  if (lk.code != 0) return fakeError("open", path, lk.code);
  if (nodes_.at(lk.key).kind != Kind::file) return fakeError("open", path, kErrorAccessDenied);
  FileHandle h = nextHandle_++;
  handles_[h] = Open{lk.key, std::string(path), 0};
  return h;
}

Result<FileHandle> FakeFs::createAlways(std::string_view path) {
  Lookup lk = resolve(path, true);
  std::string key;
  if (lk.code == kErrorFileNotFound) {
    std::string wanted = canonical(path);
    Lookup parent = resolve(windowsParent(wanted), true);
    if (parent.code != 0 || nodes_.at(parent.key).kind != Kind::dir) {
      return fakeError("open", path, kErrorPathNotFound);
    }
    key = childKey(parent.key, baseName(wanted));
    Node n;
    n.kind = Kind::file;
    n.id = nextId_++;
    nodes_[key] = n;
  } else if (lk.code != 0) {
    return fakeError("open", path, lk.code);
  } else {
    key = lk.key;
    Node& n = nodes_.at(key);
    if (n.kind == Kind::dir) {
      return pathError("open", path, Error("is a directory", kErrorAccessDenied));
    }
    if (n.readOnly) return fakeError("open", path, kErrorAccessDenied);
    if (std::uint32_t code = unsharedCode(key)) return fakeError("open", path, code);
    n.data.clear();
  }
  journal_.push_back("create " + key);
  FileHandle h = nextHandle_++;
  handles_[h] = Open{key, std::string(path), 0};
  return h;
}

Status FakeFs::read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  auto it = handles_.find(file);
  if (it == handles_.end() || nodes_.count(it->second.key) == 0) {
    return fakeError("read", "?", kErrorInvalidHandle);
  }
  const std::string& data = nodes_.at(it->second.key).data;
  std::size_t pos = std::min(it->second.pos, data.size());
  got = std::min(size, data.size() - pos);
  std::copy_n(data.data() + pos, got, buffer);
  it->second.pos = pos + got;
  return Status::success();
}

Status FakeFs::write(FileHandle file, const char* data, std::size_t size) {
  auto it = handles_.find(file);
  if (it == handles_.end() || nodes_.count(it->second.key) == 0) {
    return fakeError("write", "?", kErrorInvalidHandle);
  }
  std::string& content = nodes_.at(it->second.key).data;
  std::size_t pos = it->second.pos;
  if (content.size() < pos + size) content.resize(pos + size);
  content.replace(pos, size, data, size);
  it->second.pos = pos + size;
  return Status::success();
}

Status FakeFs::flush(FileHandle file) {
  if (handles_.count(file) == 0) return fakeError("sync", "?", kErrorInvalidHandle);
  return Status::success();
}

Status FakeFs::close(FileHandle file) {
  if (handles_.erase(file) == 0) return fakeError("close", "?", kErrorInvalidHandle);
  return Status::success();
}

Status FakeFs::setReadOnly(std::string_view path, bool readOnly) {
  Lookup lk = resolve(path, true);
  if (lk.code != 0) return fakeError("chmod", path, lk.code);
  nodes_.at(lk.key).readOnly = readOnly;
  journal_.push_back(std::string(readOnly ? "set-ro " : "clear-ro ") + lk.key);
  return Status::success();
}

Status FakeFs::deleteFile(std::string_view path) {
  Lookup lk = resolve(path, false);
  if (lk.code != 0) return fakeError("remove", path, lk.code);
  const Node& n = nodes_.at(lk.key);
  if (n.kind == Kind::dir || (n.kind == Kind::link && n.toDir) || n.readOnly) {
    return fakeError("remove", path, kErrorAccessDenied);
  }
  if (std::uint32_t code = openCode(lk.key)) return fakeError("remove", path, code);
  nodes_.erase(lk.key);
  journal_.push_back("delete " + lk.key);
  return Status::success();
}

Status FakeFs::removeDir(std::string_view path) {
  Lookup lk = resolve(path, false);
  if (lk.code != 0) return fakeError("remove", path, lk.code);
  const Node& n = nodes_.at(lk.key);
  if (n.kind == Kind::file || (n.kind == Kind::link && !n.toDir)) {
    return fakeError("remove", path, kErrorDirectory);
  }
  if (n.kind == Kind::dir) {
    if (!childrenOf(lk.key).empty()) return fakeError("remove", path, kErrorDirNotEmpty);
    if (n.readOnly) return fakeError("remove", path, kErrorAccessDenied);
    if (n.heldOpen > 0) return fakeError("remove", path, kErrorSharingViolation);
  }
  nodes_.erase(lk.key);
  journal_.push_back("rmdir " + lk.key);
  return Status::success();
}

Result<FileHandle> FakeFs::openUnshared(std::string_view path) {
  Lookup lk = resolve(path, true);
  if (lk.code != 0) return fakeError("open", path, lk.code);
  const Node& n = nodes_.at(lk.key);
  if (n.kind == Kind::dir || n.readOnly) return fakeError("open", path, kErrorAccessDenied);
  if (std::uint32_t code = unsharedCode(lk.key)) return fakeError("open", path, code);
  FileHandle h = nextHandle_++;
  handles_[h] = Open{lk.key, std::string(path), 0};
  return h;
}

Status FakeFs::rename(std::string_view from, std::string_view to) {
  auto fail = [&](std::uint32_t code) {
    return renameError(from, to, Error(fakeMessage(code), code));
  };
  Lookup source = resolve(from, false);
  if (source.code != 0) return fail(source.code);
  const std::string wanted = canonical(to);
  Lookup parent = resolve(windowsParent(wanted), true);
  if (parent.code != 0 || nodes_.at(parent.key).kind != Kind::dir) return fail(kErrorPathNotFound);
  const std::string target = childKey(parent.key, baseName(wanted));
  if (nodes_.count(target) != 0) return fail(kErrorAlreadyExists);
  if (nodes_.at(source.key).kind == Kind::dir && !childrenOf(source.key).empty()) {
    return fail(kErrorAccessDenied);  // the fake renames files and empty folders only
  }
  if (nodes_.at(source.key).kind == Kind::file && openCode(source.key) == kErrorSharingViolation) {
    return fail(kErrorSharingViolation);  // an open that does not share deletion
  }
  nodes_[target] = std::move(nodes_.at(source.key));
  nodes_.erase(source.key);
  for (auto& [id, open] : handles_) {
    if (open.key == source.key) open.key = target;
  }
  journal_.push_back("rename " + source.key + " " + target);
  return Status::success();
}

Result<std::string> FakeFs::programFile() {
  if (!programFile_) return Error("GetModuleFileName: no program file");
  return *programFile_;
}

// --- FaultFs ---

void FaultFs::failOn(Op op, std::string path, std::uint32_t code, int skip, std::string word) {
  faults_.push_back(Fault{op, std::move(path), code, skip, std::move(word)});
}

namespace {

// The name of an operation in the log, and the operation word its real
// call carries.
struct OpNames {
  const char* name;
  const char* word;
};

OpNames namesOf(Op op) {
  switch (op) {
    case Op::stat:
      return {"stat", "CreateFile"};
    case Op::lstat:
      return {"lstat", "CreateFile"};
    case Op::identity:
      return {"identity", "CreateFile"};
    case Op::linkIdentity:
      return {"linkIdentity", "CreateFile"};
    case Op::list:
      return {"list", "FindNextFile"};
    case Op::makeDirs:
      return {"makeDirs", "mkdir"};
    case Op::openRead:
      return {"openRead", "open"};
    case Op::createAlways:
      return {"createAlways", "open"};
    case Op::read:
      return {"read", "read"};
    case Op::write:
      return {"write", "write"};
    case Op::flush:
      return {"flush", "sync"};
    case Op::close:
      return {"close", "close"};
    case Op::setReadOnly:
      return {"setReadOnly", "chmod"};
    case Op::deleteFile:
      return {"deleteFile", "remove"};
    case Op::removeDir:
      return {"removeDir", "remove"};
    case Op::openUnshared:
      return {"openUnshared", "open"};
    case Op::rename:
      return {"rename", "rename"};
  }
  return {"?", "?"};
}

}  // namespace

void FaultFs::onCall(Op op, std::string path, std::function<void()> action) {
  hooks_.push_back(Hook{op, std::move(path), std::move(action)});
}

std::optional<Error> FaultFs::check(Op op, std::string_view path) {
  for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
    if (it->op != op || it->path != path) continue;
    std::function<void()> action = std::move(it->action);
    hooks_.erase(it);
    action();
    break;
  }
  ++count_;
  if (logging_) log_.push_back(std::string(namesOf(op).name) + " " + std::string(path));
  if (stopped()) return fakeError(namesOf(op).word, path, kErrorNotReady);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->op != op || it->path != path) continue;
    if (it->skip > 0) {
      --it->skip;
      continue;
    }
    Error e = fakeError(it->word.empty() ? namesOf(op).word : it->word, path, it->code);
    faults_.erase(it);
    return e;
  }
  return std::nullopt;
}

Result<PathInfo> FaultFs::stat(std::string_view path) {
  if (auto e = check(Op::stat, path)) return *e;
  return inner_.stat(path);
}

Result<PathInfo> FaultFs::lstat(std::string_view path) {
  if (auto e = check(Op::lstat, path)) return *e;
  return inner_.lstat(path);
}

Result<FileIdentity> FaultFs::identity(std::string_view path) {
  if (auto e = check(Op::identity, path)) return *e;
  return inner_.identity(path);
}

Result<FileIdentity> FaultFs::linkIdentity(std::string_view path) {
  if (auto e = check(Op::linkIdentity, path)) return *e;
  return inner_.linkIdentity(path);
}

Result<std::vector<DirEntry>> FaultFs::list(std::string_view dir) {
  if (auto e = check(Op::list, dir)) return *e;
  return inner_.list(dir);
}

Status FaultFs::makeDirs(std::string_view path) {
  if (auto e = check(Op::makeDirs, path)) return *e;
  return inner_.makeDirs(path);
}

Result<FileHandle> FaultFs::openRead(std::string_view path) {
  if (auto e = check(Op::openRead, path)) return *e;
  Result<FileHandle> h = inner_.openRead(path);
  if (h) paths_[*h] = std::string(path);
  return h;
}

Result<FileHandle> FaultFs::createAlways(std::string_view path) {
  if (auto e = check(Op::createAlways, path)) return *e;
  Result<FileHandle> h = inner_.createAlways(path);
  if (h) paths_[*h] = std::string(path);
  return h;
}

Status FaultFs::read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (auto e = check(Op::read, paths_[file])) return *e;
  return inner_.read(file, buffer, size, got);
}

Status FaultFs::write(FileHandle file, const char* data, std::size_t size) {
  if (auto e = check(Op::write, paths_[file])) return *e;
  return inner_.write(file, data, size);
}

Status FaultFs::flush(FileHandle file) {
  if (auto e = check(Op::flush, paths_[file])) return *e;
  return inner_.flush(file);
}

Status FaultFs::close(FileHandle file) {
  std::optional<Error> e = check(Op::close, paths_[file]);
  Status closed = stopped() ? Status::success() : inner_.close(file);
  paths_.erase(file);
  if (e) return *e;
  return closed;
}

Status FaultFs::setReadOnly(std::string_view path, bool readOnly) {
  if (auto e = check(Op::setReadOnly, path)) return *e;
  return inner_.setReadOnly(path, readOnly);
}

Status FaultFs::deleteFile(std::string_view path) {
  if (auto e = check(Op::deleteFile, path)) return *e;
  return inner_.deleteFile(path);
}

Status FaultFs::removeDir(std::string_view path) {
  if (auto e = check(Op::removeDir, path)) return *e;
  return inner_.removeDir(path);
}

Result<FileHandle> FaultFs::openUnshared(std::string_view path) {
  if (auto e = check(Op::openUnshared, path)) return *e;
  Result<FileHandle> h = inner_.openUnshared(path);
  if (h) paths_[*h] = std::string(path);
  return h;
}

Status FaultFs::rename(std::string_view from, std::string_view to) {
  if (auto e = check(Op::rename, from)) {
    return renameError(from, to, Error(fakeMessage(e->code), e->code));
  }
  return inner_.rename(from, to);
}

}  // namespace launcher::testing
