// What a launch would start, as the configuration check reports it: the
// file the start plan finds, or why nothing would be started, or that the
// answer lies in files this system cannot see.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/appconf.h"
#include "start/lookup.h"
#include "start/start_plan.h"

namespace launcher {

struct ProgramVerdict {
  enum class Kind {
    Found,        // `text` is the file that would be started
    NotStarted,   // `text` says why nothing would be started
    NotLookedUp,  // the answer depends on files that were not looked at
  };
  ProgramVerdict() = default;
  ProgramVerdict(Kind k, std::string t, std::string line = {}, std::string by = {})
      : kind(k), text(std::move(t)), commandLine(std::move(line)), runBy(std::move(by)) {}

  Kind kind = Kind::NotLookedUp;
  std::string text;
  // Found: the command line the start would use, when the start plan made
  // one.
  std::string commandLine;
  // Found: the application name when it is not `text` (cmd.exe running a
  // batch program), else empty.
  std::string runBy;
};

// The start plan's verdict for `conf` and its arguments `args` with the
// environment `env` and the file queries `files`.
ProgramVerdict plannedProgram(const AppConf& conf, const std::vector<JavaArgument>& args,
                              const StartEnvironment& env, const ProgramFiles& files);

// The verdict on a system without the launcher's files: why nothing would be
// started where the start plan decides that without asking about any file
// (an empty program text, a NUL character in a text), else NotLookedUp.
ProgramVerdict programWithoutFiles(const AppConf& conf, const std::vector<JavaArgument>& args);

}  // namespace launcher
