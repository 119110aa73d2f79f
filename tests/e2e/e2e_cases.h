// Outcomes that cases of several end-to-end tests share, so that a case
// states only what is its own: a launch that goes as far as starting the
// application, a launch that a failed update roll ends, and launchers of
// both builds started at the same moment on one configuration.
#pragma once

#include <string>
#include <vector>

#include "e2e/driver.h"
#include "e2e/harness.h"
#include "platform/winerror_win.h"

namespace launcher::e2e {

// The run line of a configuration with baseDir {APP} and javaExecutable
// {CHILD}, and nothing else for Java.
constexpr const char* kRunLine = "run {CHILD} [-jar  {APP}  ]";

// The lines of a roll that copies the update folder in and removes it.
constexpr const char* kRollAndRemovalLines =
    "update dir at path {APP}/update\nupdate directory deleted {APP}/update\n";

// The launch writes "read conf", then `lines` (each with its line break),
// then kRunLine, starts the application and ends with its status 0.
inline void expectStarts(Case& c, const std::string& lines = "") {
  c.stdoutBytes = "read conf {CONF}\n" + lines + kRunLine;
  c.exitCode = 0;
  c.childRuns = true;
}

// The roll finds the update folder and stops at `error`, the text after
// "update roll error ": nothing starts, and the status is -1.
inline void expectRollError(Case& c, const std::string& error) {
  c.stdoutBytes =
      "read conf {CONF}\nupdate dir at path {APP}/update\nupdate roll error " + error + "\n";
  c.exitCode = 0xFFFFFFFFu;
  c.childRuns = false;
}

// `count` launchers to be started together, the builds taking turns, each on
// the configuration file `conf` with `dir` as its current folder.
inline std::vector<RunRequest> launchersOnOneConfig(int count, const std::string& conf,
                                                    const std::string& dir) {
  const std::vector<LauncherProgram> programs = launcherPrograms();
  std::vector<RunRequest> requests(count);
  for (int k = 0; k < count; ++k) {
    RunRequest& r = requests[k];
    r.program = widen(programs[k % programs.size()].path);
    r.commandLine = quoteArgument(r.program) + L" " + quoteArgument(widen(conf));
    r.currentDirectory = widen(dir);
  }
  return requests;
}

}  // namespace launcher::e2e
