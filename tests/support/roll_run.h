// One update roll over a test's file system, with the lines it wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/appconf.h"
#include "phase/phase.h"
#include "platform/fs.h"
#include "update/update_roll.h"

namespace launcher::testing {

struct RollRun {
  std::vector<std::string> lines;  // each write, as written
  PhaseOutcome outcome;
};

// The configuration of a launch that rolls the update beneath C:\App in and
// removes the folder afterwards.
inline AppConf rollingConf() {
  AppConf conf;
  conf.BaseDir = "C:\\App";
  conf.Update.RollUpdate = true;
  conf.Update.CleanAfterUpdate = true;
  return conf;
}

// The roll of a launch alone with its update folder.
inline RollRun runRoll(const AppConf& conf, FileSystem& fs) {
  RollRun run;
  run.outcome = runUpdateRoll(
      conf, [&](std::string_view line) { run.lines.emplace_back(line); }, fs);
  return run;
}

// The lines of a roll that copied the update beneath C:\App and removed it.
inline const std::vector<std::string> kRolledLines = {"update dir at path C:\\App/update\n",
                                                      "update directory deleted C:\\App/update\n"};

}  // namespace launcher::testing
