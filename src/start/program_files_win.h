// The Windows side of the program lookup and of the child's environment:
// file queries, environment variables and the environment block.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "start/lookup.h"

namespace launcher {

// File queries against the real file system.
class WindowsProgramFiles final : public ProgramFiles {
 public:
  PathKind kind(const std::string& path) const override;
  bool sameFile(const std::string& a, const std::string& b) const override;
};

// The value of an environment variable, nullopt when it is unset (a
// variable with an empty value exists). Names match regardless of case.
std::optional<std::string> environmentVariable(const std::string& name);

// The variables the program lookup reads.
LookupEnvironment lookupEnvironment();

// Every entry of the process's environment block, in block order.
std::vector<std::string> environmentEntries();

// Upper-cases a variable name the way Windows compares names, with the
// invariant locale's case mapping.
std::string foldEnvironmentName(std::string_view name);

}  // namespace launcher
