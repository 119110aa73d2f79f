// The launch sequence: load the configuration, roll in a staged update when
// asked, start the application, and decide the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/appconf.h"
#include "phase/phase.h"
#include "platform/error.h"

namespace launcher {

// The phases the sequence runs, injected so that the sequence itself can be
// exercised without the file system or process creation.
struct LaunchPhases {
  std::function<Result<AppConf>(const std::string& confPath)> readConf;
  std::function<PhaseOutcome(const AppConf&, const LineWriter&)> runUpdateRoll;
  std::function<PhaseOutcome(const AppConf&, const LineWriter&)> startApplication;
};

// The line written, after "read conf \n", when the command line names no
// configuration file.
inline constexpr const char* kNoConfigurationText =
    "no configuration file given: the first argument must be the path of the configuration file";

// Runs the sequence for the split command line `argv` (program name first;
// arguments after the configuration path are ignored) and returns the
// status the process is to end with.
std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out);

}  // namespace launcher
