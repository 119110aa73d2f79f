// The lookup's file queries answered from a table, for the tests of the
// lookup and of the start plan.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "start/lookup.h"

namespace launcher::testing {

// A file system of named paths. Files carry an identity; two paths with the
// same identity are the same file. Every kind query is recorded.
class FakeFiles : public ProgramFiles {
 public:
  FakeFiles& file(const std::string& path, int id = 0) {
    kinds_[path] = PathKind::File;
    ids_[path] = id != 0 ? id : static_cast<int>(ids_.size()) + 1000;
    return *this;
  }
  FakeFiles& dir(const std::string& path) {
    kinds_[path] = PathKind::Directory;
    return *this;
  }
  PathKind kind(const std::string& path) const override {
    queries.push_back(path);
    auto it = kinds_.find(path);
    return it == kinds_.end() ? PathKind::Missing : it->second;
  }
  bool sameFile(const std::string& a, const std::string& b) const override {
    auto ia = ids_.find(a), ib = ids_.find(b);
    return ia != ids_.end() && ib != ids_.end() && ia->second == ib->second;
  }
  mutable std::vector<std::string> queries;

 private:
  std::map<std::string, PathKind> kinds_;
  std::map<std::string, int> ids_;
};

}  // namespace launcher::testing
