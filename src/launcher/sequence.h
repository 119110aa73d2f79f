// The launch sequence: load the configuration, roll in a staged update when
// asked, start the application, and decide the exit status.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
  // Given the launcher's arguments after the configuration path.
  std::function<PhaseOutcome(const AppConf&, const std::vector<std::string>&, const LineWriter&)>
      startApplication;
};

// The line written, after "read conf \n", when the command line names no
// configuration file.
inline constexpr const char* kNoConfigurationText =
    "no configuration file given: the first argument must be the path of the configuration file";

// Why a launch did not reach the application: the configuration could not
// be read or was rejected, the roll or the removal failed, or no program
// could be found or started.
struct LaunchFailure {
  // The launcher's own settings, when the configuration was read.
  std::optional<LauncherSection> settings;
  // The error line (without its line break), or why the start failed.
  std::string detail;
};

// Runs the sequence for the split command line `argv` (program name first;
// the arguments after the configuration path go to startApplication, which
// passes them on only when the configuration asks for it) and returns the
// status the process is to end with. When the launch did not reach the
// application and `failure` is given, *failure says why.
//
// When the application ends with exactly the status that the
// configuration's Update.RestartExitCode names (as its 32-bit pattern), the
// whole launch runs again from the first line, the configuration read anew.
// An application started by such a restart that ends with that status again
// within kRestartRepeatMs of its start ends the launch with it. Without a
// clock (this overload) every run counts as that short: the launch is run
// again at most once.
std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out,
                               std::optional<LaunchFailure>* failure = nullptr);

// Milliseconds of a clock that only moves forwards.
using MonotonicMs = std::function<std::uint64_t()>;

inline constexpr std::uint64_t kRestartRepeatMs = 10000;

// The sequence with the clock that times the application's runs.
std::int32_t runLaunchSequence(const std::vector<std::string>& argv, const LaunchPhases& phases,
                               const LineWriter& out, const MonotonicMs& clock,
                               std::optional<LaunchFailure>* failure = nullptr);

}  // namespace launcher
