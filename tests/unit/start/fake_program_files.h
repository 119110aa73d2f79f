// The lookup's file queries answered from a table, for the tests of the
// lookup and of the start plan.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"
#include "platform/fs.h"
#include "start/lookup.h"

namespace launcher::testing {

// A file system of named paths. Files carry an identity; two paths with the
// same identity are the same file. Every query of what a path is (stat) is
// recorded.
class FakeFiles : public FileQueries {
 public:
  FakeFiles& file(const std::string& path, int id = 0) {
    kinds_[path] = EntryKind::file;
    ids_[path] = id != 0 ? id : static_cast<int>(ids_.size()) + 1000;
    return *this;
  }
  FakeFiles& dir(const std::string& path) {
    kinds_[path] = EntryKind::folder;
    return *this;
  }
  Result<PathInfo> stat(std::string_view path) override {
    queries.emplace_back(path);
    return lstat(path);
  }
  Result<PathInfo> lstat(std::string_view path) override {
    auto it = kinds_.find(std::string(path));
    if (it == kinds_.end()) return missing(path);
    PathInfo info;
    info.kind = it->second;
    info.dirAttribute = it->second == EntryKind::folder;
    return info;
  }
  Result<FileIdentity> identity(std::string_view path) override { return linkIdentity(path); }
  Result<FileIdentity> linkIdentity(std::string_view path) override {
    auto it = ids_.find(std::string(path));
    if (it == ids_.end()) return missing(path);
    return FileIdentity{1, static_cast<std::uint64_t>(it->second)};
  }
  Result<std::vector<DirEntry>> list(std::string_view dir) override { return missing(dir); }

  std::vector<std::string> queries;

 private:
  static Error missing(std::string_view path) {
    return Error("CreateFile " + std::string(path) + ": not found", kErrorFileNotFound);
  }
  std::map<std::string, EntryKind> kinds_;
  std::map<std::string, int> ids_;
};

}  // namespace launcher::testing
