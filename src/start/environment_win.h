// The launcher's environment as the program lookup and the child's
// environment read it: single variables and the whole environment block.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "start/lookup.h"
#include "start/start_plan.h"

namespace launcher {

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

// The system folder (GetSystemDirectoryW), empty when it cannot be had.
std::string systemDirectory();

// The launcher's environment at this moment, as the start reads it.
StartEnvironment startEnvironment();

}  // namespace launcher
