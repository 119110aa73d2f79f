// The file queries of the program lookup, against the real file system.
#pragma once

#include <string>

#include "start/lookup.h"

namespace launcher {

class WindowsProgramFiles final : public ProgramFiles {
 public:
  PathKind kind(const std::string& path) const override;
  bool sameFile(const std::string& a, const std::string& b) const override;
};

}  // namespace launcher
